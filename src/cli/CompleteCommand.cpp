// kelvo-cli complete WORD...: the candidates for the last word of a command line being typed, one per line,
// for the shells' completion scripts: commands, actions, options, and the project names, substance codes,
// crop names and water body types of the working installation. Never makes or changes anything.

#include "cli/CliCommand.h"
#include "foundation/Errors.h"
#include "foundation/Installation.h"
#include "steps12/ReferenceTablesReader.h"
#include "store/Connection.h"
#include "store/DataModuleKelvoADO.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

namespace {

const QStringList GlobalOptions = {u"--install-dir"_s, u"--json"_s, u"--yes"_s, u"--no"_s, u"--help"_s,
                                   u"--version"_s};

// The first column of a query on the scenario database; nothing while there is none or it cannot be read.
QStringList Column(const QString& sql) {
    const QString file = TdmKelvoADO::DatabaseFile();
    if (!QFileInfo(file).isFile()) return {};
    try {
        TConnection db;
        db.Open(file);
        QStringList values;
        for (const TSqlRow& row : db.Select(sql).rows)
            values << row[0].toString();
        return values;
    } catch (const EKelvoError&) {
        return {};
    }
}

// The keys of the Steps 1-2 regions and seasons, after "all"; none while the database cannot be read.
QStringList RegionSeasonKeys() {
    const QString file = TdmKelvoADO::DatabaseFile();
    if (!QFileInfo(file).isFile()) return {};
    try {
        TConnection db;
        db.Open(file);
        QStringList keys{u"all"_s};
        for (const TRegionSeason& regionSeason : LoadSteps12Tables(db).RegionSeasons)
            keys << regionSeason.Key();
        return keys;
    } catch (const EKelvoError&) {
        return {};
    }
}

// steps12: an action or a parent's code, then an assessment's name to show or delete, or after save's name
// the parent's code.
QStringList Steps12Positional(const QStringList& before) {
    const QString parents = u"SELECT SubstanceCode FROM Substances WHERE IsParent ORDER BY SubstanceCode"_s;
    if (before.isEmpty()) return QStringList{u"save"_s, u"list"_s, u"show"_s, u"delete"_s} + Column(parents);
    const QString action = before.first();
    if (before.size() == 1 && (action == u"show"_s || action == u"delete"_s))
        return Column(u"SELECT Name FROM Steps12Assessments ORDER BY Name"_s);
    if (before.size() == 2 && action == u"save"_s) return Column(parents);
    return {};
}

// The words an argument position takes: actions after a command, then names of what the action acts on.
QStringList Positional(const QString& command, const QStringList& before) {
    static const QHash<QString, QStringList> actions = {
        {u"project"_s, {u"create"_s, u"list"_s, u"runs"_s, u"show"_s, u"copy"_s, u"delete"_s, u"export"_s,
                         u"archive"_s, u"restore"_s}},
        {u"substance"_s, {u"show"_s, u"new"_s, u"set"_s, u"copy"_s, u"delete"_s, u"metabolites"_s, u"export"_s,
                           u"import"_s}},
        {u"run"_s, {u"set"_s, u"select"_s, u"copy-pattern"_s}},
        {u"defaults"_s, {u"list"_s, u"set"_s, u"delete"_s}},
        {u"exchange"_s, {u"import"_s, u"write"_s}},
        {u"przm"_s, {u"records"_s}},
        {u"archive"_s, {u"verify"_s}},
    };
    if (command == u"steps12"_s) return Steps12Positional(before);
    if (actions.contains(command) && before.isEmpty()) return actions.value(command);
    if (before.size() != 1) return {};
    const QString action = before.first();
    if (command == u"run"_s || (command == u"project"_s && action != u"create"_s && action != u"list"_s &&
                                 action != u"restore"_s))
        return Column(u"SELECT Name FROM Projects ORDER BY Name"_s);
    if ((command == u"substance"_s && action != u"new"_s) || command == u"defaults"_s)
        return Column(u"SELECT SubstanceCode FROM Substances ORDER BY SubstanceCode"_s);
    return {};
}

// The choices a usage lists for an option ("--cover none|minimal|average|full").
QStringList ListedChoices(const TCliCommand& command, const QString& option) {
    const QRegularExpression listed(QRegularExpression::escape(option) + u" ([a-z]+(?:\\|[a-z]+)+)"_s);
    const QRegularExpressionMatch match = listed.match(command.arguments + u' ' + command.summary);
    return match.hasMatch() ? match.captured(1).split(u'|') : QStringList{};
}

// The values an option takes: the choices its usage lists, and for the options naming what the installation
// holds, those names.
QStringList OptionValues(const TCliCommand& command, const QString& option) {
    if (const QStringList choices = ListedChoices(command, option); !choices.isEmpty()) return choices;
    if (command.name == u"steps12"_s) {
        if (option == u"--crop"_s) return Column(u"SELECT crop FROM Steps12Crops ORDER BY app_type"_s);
        if (option == u"--seasons"_s) return RegionSeasonKeys();
    }
    if (option == u"--crop"_s) return Column(u"SELECT CropCode FROM Crops ORDER BY CropCode"_s);
    if (option == u"--substance"_s)
        return Column(u"SELECT SubstanceCode FROM Substances WHERE IsParent ORDER BY SubstanceCode"_s);
    if (option == u"--water"_s) return Column(u"SELECT WaterbodyCode FROM WaterBodies ORDER BY 1"_s);
    return {};
}

// The options of a command that take a value: those its usage writes with a placeholder ("--crop NAME") or
// with the choices it takes ("--cover none|minimal").
QStringList ValueOptions(const TCliCommand& command) {
    static const QRegularExpression option(u"(--[a-z0-9-]+)[ =](?:[A-Z]|[a-z]+\\|)"_s);
    QStringList options{u"--install-dir"_s};
    for (auto it = option.globalMatch(command.arguments + u' ' + command.summary); it.hasNext();)
        options << it.next().captured(1);
    return options;
}

int RunComplete(QStringList words, TCliContext&) {
    const QString current = words.isEmpty() ? QString() : words.takeLast();
    const QVector<TCliCommand> commands = CliCommands();
    // The names come from the working installation the line names.
    if (const qsizetype dir = words.indexOf(u"--install-dir"_s); dir >= 0 && dir + 1 < words.size())
        SetInstallationDir(words[dir + 1]);
    // The global options before the command are passed over.
    qsizetype at = 0;
    while (at < words.size() && words[at].startsWith(u'-'))
        at += words[at] == u"--install-dir"_s ? 2 : 1;
    QStringList candidates;
    if (at >= words.size()) {
        if (!words.isEmpty() && words.last() == u"--install-dir"_s) return 0; // a folder: the shell's own
        for (const TCliCommand& command : commands)
            if (!command.hidden) candidates << command.name;
        candidates << GlobalOptions;
    } else {
        const QString name = words[at];
        const auto command = std::find_if(commands.begin(), commands.end(),
                                          [&name](const TCliCommand& c) { return c.name == name; });
        if (command == commands.end()) return 0;
        const QStringList after = words.mid(at + 1);
        const QStringList valueOptions = ValueOptions(*command);
        if (!after.isEmpty() && valueOptions.contains(after.last())) {
            candidates = OptionValues(*command, after.last());
        } else if (current.startsWith(u'-')) {
            static const QRegularExpression option(u"--[a-z0-9-]+"_s);
            for (auto it = option.globalMatch(command->arguments + u' ' + command->summary); it.hasNext();)
                candidates << it.next().captured();
            candidates << GlobalOptions;
        } else {
            QStringList positional;
            for (qsizetype i = 0; i < after.size(); ++i)
                if (valueOptions.contains(after[i]))
                    ++i; // an option and its value
                else if (!after[i].startsWith(u"--"_s))
                    positional << after[i];
            candidates = Positional(name, positional);
        }
    }
    candidates.removeDuplicates();
    QTextStream out(stdout);
    for (const QString& candidate : std::as_const(candidates))
        if (candidate.startsWith(current)) out << candidate << u'\n';
    out.flush();
    return 0;
}

const TCliCommandRegistrar registrar({u"complete"_s, u"WORD..."_s,
                                      u"the candidates for the last word of a command line (for the shells)"_s,
                                      RunComplete, true});

} // namespace
