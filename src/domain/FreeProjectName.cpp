#include "domain/FreeProjectName.h"

#include "domain/Project.h"

using namespace Qt::Literals::StringLiterals;

QString FreeProjectName(const QString& name) {
    if (name.isEmpty() || !ProjectNameTextRefusal(name).isEmpty()) return {};
    if (ProjectNameRefusal(name).isEmpty()) return name;
    // Each number names another candidate and the projects are finitely many: the search ends.
    for (int number = 2;; ++number) {
        const QString suffix = u"_%1"_s.arg(number);
        const QString candidate = name.left(MaxProjectNameLength - suffix.size()) + suffix;
        if (ProjectNameRefusal(candidate).isEmpty()) return candidate;
    }
}
