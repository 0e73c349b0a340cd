/*
 * Resolves paths and tells whether one directory holds another, for checks against Kelvo's own
 * directories.
 */
#include "foundation/KelvoDirectories.h"

#include "foundation/Installation.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

// A path that does not exist has no canonical form, so the cleaned absolute path stands in for it.
QString ResolvedPath(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QDir(path).absolutePath()) : canonical;
}

// A '/' is added before the prefix test, so "/a/b" holds "/a/b/c" but not "/a/bc". A directory
// already ending in '/', such as "/", is used as it is.
bool IsOrContains(const QString& directory, const QString& other) {
    return other == directory || other.startsWith(directory.endsWith(u'/') ? directory : directory + u'/');
}

QVector<TKelvoDirectory> KelvoDirectories() {
    return {{ResolvedPath(InstallationDir()), u"the working installation"_s},
            {ResolvedPath(ProgramDir()), u"the program directory"_s}};
}
