// kelvo-cli project: the dispatcher of the project actions and what they share.

#include "cli/ProjectCommand.h"

#include "cli/ScenarioArguments.h"
#include "domain/Project.h"
#include "foundation/Errors.h"
#include "foundation/UserInterface.h"

#include <QDir>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// The list is a function-local static so that registrars in other files, which run during static
// initialisation in no fixed order, always find it constructed before they append.
QVector<TProjectAction>& Actions() {
    static QVector<TProjectAction> actions;
    return actions;
}

// The first argument names the action and is compared exactly, with letter case counting. The
// remaining arguments go to that action. An unknown name raises a usage error that lists every
// registered action, sorted.
int RunProject(QStringList arguments, TCliContext& context) {
    const QString name = TakeArgument(arguments, u"ACTION"_s);
    // If two actions were registered under one name, only the first one registered is ever run,
    // because the loop returns on the first match.
    for (const TProjectAction& action : Actions())
        if (action.name == name) return action.run(arguments, context);
    QStringList known;
    for (const TProjectAction& action : Actions())
        known << action.name;
    known.sort();
    throw TUsageError(u"Unknown project action: %1 (known: %2)"_s.arg(name, known.join(u", "_s)));
}

const TCliCommandRegistrar projectRegistrar(
    {u"project"_s, u"ACTION ..."_s,
     u"create --substance CODE --name NAME [--description TEXT] [--root DIR] and --crop NAME or "
     "--crops NAME,... --waterbodies ditch,pond,stream --scenarios D1,R1,... | list [--json] | "
     "runs NAME [--json] | show NAME [--json] | copy NAME NEWNAME [--description TEXT] [--root DIR] | "
     "delete NAME [--keep-files] | export NAME [--no-report] [--no-przm] [--no-macro] | "
     "archive NAME [FILE] [--force] | restore FILE [--name NEW] [--root DIR] [--rename] | "
     "mitigate NAME --mitigation METRES|focus [--reduction PERCENT] [--water TYPE] [--run ID ...]"_s,
     RunProject});

} // namespace

TProjectActionRegistrar::TProjectActionRegistrar(TProjectAction action) {
    Actions().append(std::move(action));
}

// Any failure to open the database or the tables aborts. The projects query is walked until the
// first row whose name matches in any letter case. Reaching the end means no match, which is
// refused. The runs are opened and refreshed only after the project row has been made current.
TCliProject::TCliProject(const QString& name) {
    if (!dm.OpenDatabase()) Abort();
    if (!dm.OpenProjects()) {
        ShowMessage(u"Failed to open Project/Runs."_s);
        Abort();
    }
    TQuery& projects = dm.qryProjects;
    for (projects.first(); !projects.eof(); projects.next())
        if (projects.fieldByName(u"Name"_s).asString().compare(name, Qt::CaseInsensitive) == 0) break;
    if (projects.eof()) throw EKelvoError(u"Project not found: %1"_s.arg(name));
    if (!dm.OpenRuns()) {
        ShowMessage(u"Failed to open Project/Runs."_s);
        Abort();
    }
    dm.RefreshRuns();
}

// An argument that starts with "--" counts as missing. Callers therefore take their options and
// flags before their positional arguments.
QString TakeArgument(QStringList& arguments, const QString& name) {
    if (arguments.isEmpty() || arguments.first().startsWith(u"--"_s))
        throw TUsageError(u"%1 is missing"_s.arg(name));
    return arguments.takeFirst();
}

// --root DIR: the projects root for this command, made when it is missing (as a directory chooser
// would only offer an existing one).
void TakeProjectRoot(QStringList& arguments) {
    const auto root = TakeOption(arguments, u"--root"_s);
    if (!root) return;
    // A relative root is made absolute against the working directory and cleaned, so "a/../b"
    // becomes ".../b".
    const QString directory = QDir::cleanPath(QDir(*root).absolutePath());
    // A root that is refused is never made.
    if (const QString refusal = ProjectRootRefusal(directory); !refusal.isEmpty()) throw EKelvoError(refusal);
    // mkpath also creates missing parent directories, and it succeeds when the directory already
    // exists.
    if (!QDir().mkpath(directory))
        throw EKelvoError(u"Cannot create the projects root directory: "_s + directory);
    SetDefaultProjectRoot(directory);
}

// With valid entries "Cereals, winter" and "Maize", the list "cereals, winter,Maize" splits into
// three parts. From part 0, the longest known run is the first two parts, "cereals, winter". From
// part 2, the run is "Maize". When no run is known, end stops at a single part, and FindListed
// refuses that part by name.
QStringList SplitListed(const QStringList& valid, const QString& list, const QString& what) {
    const QStringList parts = list.split(u',');
    const auto known = [&valid](const QString& text) {
        return std::any_of(valid.begin(), valid.end(), [&text](const QString& entry) {
            return entry.compare(text, Qt::CaseInsensitive) == 0;
        });
    };
    QStringList entries;
    for (qsizetype i = 0; i < parts.size();) {
        qsizetype end = parts.size();
        while (end > i + 1 && !known(parts.mid(i, end - i).join(u',').trimmed()))
            --end;
        entries << FindListed(valid, parts.mid(i, end - i).join(u',').trimmed(), what);
        i = end;
    }
    return entries;
}

