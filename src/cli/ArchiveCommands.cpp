// kelvo-cli project archive, project restore and archive verify: a project taken to another working
// installation through one file.

#include "cli/CliScenario.h"
#include "cli/JsonOutput.h"
#include "cli/ProjectCommand.h"
#include "domain/ProjectArchive.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

namespace {

// The flag is taken out before NAME, so --force may stand anywhere on the line. FILE is optional:
// with none left, an empty string goes to WriteProjectArchive, and the path printed is the one it
// answers, not the argument.
int ArchiveProject(QStringList arguments, TCliContext& context) {
    const bool force = TakeFlag(arguments, u"--force"_s);
    const QString name = TakeArgument(arguments, u"NAME"_s);
    const QString file = arguments.isEmpty() ? QString() : arguments.takeFirst();
    RequireNoArguments(arguments);
    // The scenario is made only after every argument is checked, so a usage error is raised before
    // it exists.
    TCliScenario scenario;
    const QString written =
        WriteProjectArchive(scenario.dm, name, file, force ? TExistingOutput::Replace : TExistingOutput::Refuse);
    if (context.json)
        PrintJson(QJsonObject{{u"project"_s, name}, {u"file"_s, written}});
    else
        QTextStream(stdout) << u"Archived project %1 in %2"_s.arg(name, written) << Qt::endl;
    return 0;
}

int RestoreProject(QStringList arguments, TCliContext& context) {
    TRestoreOptions options;
    // Options are removed before FILE is taken, so they may come before or after it.
    if (const auto name = TakeOption(arguments, u"--name"_s)) options.name = *name;
    options.renameSubstances = TakeFlag(arguments, u"--rename"_s);
    // The project is restored into the root given; the default root stays as it is.
    if (const auto root = TakeOption(arguments, u"--root"_s)) options.root = QDir(*root).absolutePath();
    const QString file = TakeArgument(arguments, u"FILE"_s);
    RequireNoArguments(arguments);
    const TProjectArchive archive = ReadProjectArchive(file);
    TCliScenario scenario;
    // The name printed is the one RestoreProjectArchive answers, which --name can make differ from
    // the archive's own.
    const QString restored = RestoreProjectArchive(scenario.dm, archive, options);
    if (context.json)
        PrintJson(QJsonObject{{u"project"_s, restored}, {u"file"_s, file}});
    else
        QTextStream(stdout) << u"Restored project %1 from %2"_s.arg(restored, file) << Qt::endl;
    return 0;
}

int RunArchive(QStringList arguments, TCliContext& context) {
    const QString action = TakeArgument(arguments, u"ACTION"_s);
    // Only "verify" is known; any other action is a usage error (exit 2).
    if (action != u"verify"_s) throw TUsageError(u"Unknown archive action: %1"_s.arg(action));
    const QString file = TakeArgument(arguments, u"FILE"_s);
    RequireNoArguments(arguments);
    // Reading the archive is the whole check: nothing else is tested before "ok" or "every
    // checksum right" is printed.
    const TProjectArchive archive = ReadProjectArchive(file);
    if (context.json) {
        PrintJson(QJsonObject{{u"file"_s, file},
                              {u"ok"_s, true},
                              {u"manifest"_s, QJsonDocument::fromJson(archive.manifest).object()}});
        return 0;
    }
    QTextStream(stdout) << u"%1: project %2, %3 files, every checksum right"_s.arg(file, archive.projectName())
                               .arg(archive.files.size())
                        << Qt::endl;
    return 0;
}

// project archive and project restore are actions of the project command; archive verify is a
// command of its own.
const TProjectActionRegistrar archiveAction({u"archive"_s, ArchiveProject});
const TProjectActionRegistrar restoreAction({u"restore"_s, RestoreProject});
const TCliCommandRegistrar archiveRegistrar(
    {u"archive"_s, u"ACTION ..."_s,
     u"verify FILE [--json]: checks a project archive's manifest and every file's checksum"_s, RunArchive});

} // namespace
