// kelvo-cli: Kelvo's operations without windows, for batch work and end-to-end tests.

#include "cli/CliCommand.h"
#include "cli/ConsoleUserInterface.h"
#include "foundation/Errors.h"
#include "foundation/Installation.h"
#include "foundation/OutsideFiles.h"
#include "store/ScenarioSchema.h"
#include "store/WorkingInstallation.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

namespace {

// Builds the general help: the options, then one line for each command that is not hidden. The
// call is padded to 17 characters so the summaries line up. A longer call is not cut short; it
// pushes its summary to the right instead.
QString Usage() {
    QString text =
        u"Usage: kelvo-cli [--install-dir DIR] [--json] [--yes|--no] COMMAND [ARGUMENTS]\n"
        u"\n"
        u"Runs Kelvo's operations on the working installation in DIR (default: $KELVO_HOME, or else\n"
        u"~/.local/share/Kelvo), which is made from the program's templates when it has no database yet.\n"
        u"\n"
        u"Options:\n"
        u"  --install-dir DIR  the working installation to work on\n"
        u"  --json             print the result as one JSON document on stdout\n"
        u"  --yes, --no        answer every question Yes or No; without them a question is\n"
        u"                     refused (answered No) and named on stderr\n"
        u"  --version          show the version and the scenario database's schema version\n"
        u"  --help             show this help\n"
        u"\n"
        u"Commands:\n"_s;
    for (const TCliCommand& command : CliCommands()) {
        if (command.hidden) continue;
        const QString call = (command.name + u' ' + command.arguments).trimmed();
        text += u"  %1  %2\n"_s.arg(call.leftJustified(17), command.summary);
    }
    text += u"\nExit codes: 0 success, 1 refused (the reason is on stderr), 2 bad usage.\n"_s;
    return text;
}

// The help of one command: its call, then what it does, each action of a command with actions on a line
// of its own.
QString CommandUsage(const TCliCommand& command) {
    QString text = u"Usage: kelvo-cli [--install-dir DIR] [--json] [--yes|--no] %1\n\n"_s.arg(
        (command.name + u' ' + command.arguments).trimmed());
    // A command whose arguments start with ACTION keeps its actions in the summary, separated by "
    // | ". For name "substance" and summary "export FILE | import FILE", two lines follow:
    // "substance export FILE" and "substance import FILE".
    if (command.arguments.startsWith(u"ACTION"_s)) {
        for (const QString& action : command.summary.split(u" | "_s))
            text += u"  %1 %2\n"_s.arg(command.name, action);
    } else {
        text += u"  %1\n"_s.arg(command.summary);
    }
    if (!command.details.isEmpty()) text += u"\n"_s + command.details;
    text += u"\nkelvo-cli --help shows the options and every command.\n"_s;
    return text;
}

// Prints the message, a blank line and the full help to stderr, then returns 2, the exit code for
// bad usage.
int BadUsage(const QString& message) {
    QTextStream(stderr) << message << u"\n\n"_s << Usage() << Qt::flush;
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Drops the program's own name.
    QStringList arguments = app.arguments().mid(1);

    TCliContext context;
    bool help = false;
    TCliAnswer answer = TCliAnswer::Refuse;
    QString installDir;
    QStringList rest;
    try {
        // Global options may stand anywhere before a "--"; what follows "--" goes to the command as is.
        const qsizetype end = arguments.indexOf(u"--"_s);
        // Only the part before the first "--" is searched for global options. For "--json export
        // -- --force x", options becomes [--json, export] and rest becomes [export, --force, x],
        // so --force reaches the command untouched.
        QStringList options = end < 0 ? arguments : arguments.mid(0, end);
        if (const auto dir = TakeOption(options, u"--install-dir"_s)) installDir = *dir;
        // The bitwise | makes both calls run, so -h is taken out of the options even when --help
        // is there too; || would leave -h behind as an argument.
        help = TakeFlag(options, u"--help"_s) | TakeFlag(options, u"-h"_s);
        // --version exits with 0 before --json, --yes and --no are read, so those flags have no
        // effect alongside it.
        if (TakeFlag(options, u"--version"_s)) {
            QTextStream(stdout) << VersionLine(u"kelvo-cli"_s) << Qt::endl;
            return 0;
        }
        context.json = TakeFlag(options, u"--json"_s);
        const bool yes = TakeFlag(options, u"--yes"_s);
        const bool no = TakeFlag(options, u"--no"_s);
        if (yes && no) return BadUsage(u"--yes and --no exclude each other"_s);
        // With neither flag given, each question is refused.
        answer = yes ? TCliAnswer::Yes : (no ? TCliAnswer::No : TCliAnswer::Refuse);
        rest = options + (end < 0 ? QStringList() : arguments.mid(end + 1));
    } catch (const TUsageError& e) {
        return BadUsage(e.Message());
    }

    const QVector<TCliCommand> commands = CliCommands();
    const auto find = [&commands](const QString& name) {
        return std::find_if(commands.begin(), commands.end(),
                            [&name](const TCliCommand& c) { return c.name == name; });
    };
    // "--help", "help", "COMMAND --help" and "help COMMAND".
    if (help || rest.value(0) == u"help"_s) {
        // After "help", the command name is the second word; otherwise it is the first word left.
        // An unknown or absent name prints the general help, so "help nosuch" still exits with 0.
        const auto command = find(rest.value(rest.value(0) == u"help"_s ? 1 : 0));
        QTextStream(stdout) << (command == commands.end() ? Usage() : CommandUsage(*command)) << Qt::flush;
        return 0;
    }
    if (rest.isEmpty()) return BadUsage(u"No command given"_s);
    const QString name = rest.takeFirst();
    const auto command = find(name);
    if (command == commands.end()) return BadUsage(u"Unknown command: %1"_s.arg(name));

    // The directory is set only once the command is known, so help and unknown commands never
    // touch an installation.
    if (!installDir.isEmpty()) SetInstallationDir(installDir);
    TConsoleUserInterface console(answer);
    // The console answers the command's questions. It is removed before main returns, so no
    // pointer to this local is left installed.
    InstallUserInterface(&console);
    int exitCode = 1;
    try {
        // info and complete only look: they report (or pass over) a missing installation rather than
        // making one.
        if (command->name != u"info"_s && command->name != u"complete"_s) MakeWorkingInstallation();
        // rest now holds only the command's own arguments.
        exitCode = command->run(rest, context);
    } catch (const TRefusedValue& e) {
        // A refused value exits with 2 and prints only its message, without the full help that a
        // usage error gets.
        QTextStream(stderr) << e.Message() << u'\n' << Qt::flush;
        exitCode = 2;
    } catch (const TUsageError& e) {
        exitCode = BadUsage(e.Message());
    } catch (const EAbort&) {
        // An abort sets exit 1 and prints nothing more here.
        exitCode = 1;
    } catch (const EOutputFileExists& e) {
        // This is caught ahead of the general EKelvoError handler, so an existing output file gets
        // the --force hint.
        ShowError(e.Message() + u"; give --force to replace it"_s);
        exitCode = 1;
    } catch (const EKelvoError& e) {
        ShowError(e.Message());
        exitCode = 1;
    } catch (const std::bad_alloc&) {
        // The message names the command that ran out of memory.
        ShowError(u"Not enough memory: kelvo-cli %1 stopped"_s.arg(name));
        exitCode = 1;
    }
    InstallUserInterface(nullptr);
    return exitCode;
}
