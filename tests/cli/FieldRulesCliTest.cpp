/*
 * Checks that kelvo-cli applies one field rule to a value whichever way it arrives: substance set,
 * substance import of an edited CSV or JSON file, run set or defaults set. SetUp copies EXAMPLE_P
 * to CHK, clears its comment and exports it to chk.csv, keeping that file's lines. EditedFile then
 * changes one cell of the data row to make a file to import. Each case compares the exit codes and
 * the last line of stderr. It also compares substance show output before and after, to prove that
 * a refused value stores nothing.
 */
#include "support/KelvoTest.h"

#include <QFile>
#include <QRegularExpression>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

using namespace Qt::Literals::StringLiterals;

namespace {

struct TRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// The range message kelvo-cli gives for a value outside a field's bounds.
QString Range(const QString& value, const QString& field, const QString& low, const QString& high) {
    return u"%1 is not a valid value for field '%2'. The allowed range is %3 to %4"_s.arg(value, field, low, high);
}

// The cells of one line of a substance file, quotes kept as they stand.
QStringList SplitLine(const QString& line) {
    // Starts with one empty cell, so a line without commas gives one cell and an empty line gives
    // one empty cell.
    QStringList cells{QString()};
    bool quoted = false;
    for (const QChar c : line) {
        // Quotes toggle the quoted state and are kept in the cell; a doubled quote toggles twice
        // and stays inside. For example `"a,b",c` splits into `"a,b"` and `c`.
        if (c == u'"') quoted = !quoted;
        if (c == u',' && !quoted)
            cells << QString();
        else
            cells.last() += c;
    }
    return cells;
}

// A value given to kelvo-cli's substance set, read from a substance file by substance import, or given
// to run set and defaults set meets the same field rule, with the same verdict and message.
class FieldRulesCliTest : public TInstallationTest {
protected:
    void SetUp() override {
        TInstallationTest::SetUp();
        // If the base SetUp failed, no kelvo-cli command is run.
        if (HasFatalFailure()) return;
        Ok({u"substance"_s, u"copy"_s, u"EXAMPLE_P"_s, u"CHK"_s, u"checked"_s});
        Ok({u"--yes"_s, u"substance"_s, u"set"_s, u"CHK"_s, u"Comment="_s});
        Ok({u"substance"_s, u"export"_s, u"CHK"_s, File(u"chk.csv"_s)});
        QFile file(File(u"chk.csv"_s));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        lines = QString::fromUtf8(file.readAll()).split(u'\n');
        ASSERT_GE(lines.size(), 3);
        ASSERT_TRUE(lines[1].startsWith(u"SubstanceCode,"_s));
    }

    TRun Cli(const QStringList& arguments) {
        QProcess process;
        process.start(QString::fromUtf8(KELVO_CLI), QStringList{u"--install-dir"_s, InstallDir()} + arguments);
        // Each kelvo-cli run gets up to 120 seconds; a timeout is reported with the command line
        // and Qt's error text.
        EXPECT_TRUE(process.waitForFinished(120000)) << arguments.join(u' ').toStdString() << ": " << process.errorString().toStdString();
        TRun run;
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }
    TRun Ok(const QStringList& arguments) {
        const TRun run = Cli(arguments);
        EXPECT_EQ(0, run.exitCode) << arguments.join(u' ').toStdString() << ": " << run.err.toStdString();
        return run;
    }
    QString File(const QString& name) const { return projectsDir.filePath(name); }
    QString Shown() { return Ok({u"--json"_s, u"substance"_s, u"show"_s, u"CHK"_s}).out; }

    // The exported substance with one cell changed, written as a file to import.
    QString EditedFile(const QString& field, const QString& value) {
        // Header and row are split the same way, so the header's index of the field is the row's
        // cell for it.
        const QStringList header = SplitLine(lines[1]);
        QStringList row = SplitLine(lines[2]);
        const qsizetype at = header.indexOf(field);
        EXPECT_GE(at, 0) << field.toStdString();
        row[at] = value;
        QStringList edited = lines;
        // Joining with commas rebuilds the line exactly, since SplitLine keeps the quotes.
        edited[2] = row.join(u',');
        const QString name = File(u"edited.csv"_s);
        // Each case starts from a new edited.csv, holding only its own change.
        QFile::remove(name);
        QFile file(name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(edited.join(u'\n').toUtf8());
        return name;
    }

    QStringList lines;
};

TEST_F(FieldRulesCliTest, SubstanceSetAndImportGiveOneVerdictAndOneMessage) {
    struct TCase {
        QString field;
        QString value;
        QString refusal; // empty: taken
    };
    const TCase cases[] = {
        {u"drate1a"_s, u"-1"_s, Range(u"-1"_s, u"drate1a"_s, u"0"_s, u"1000"_s)},
        {u"drate1a"_s, u"1e308"_s, Range(u"1E308"_s, u"drate1a"_s, u"0"_s, u"1000"_s)},
        {u"drate1a"_s, u"1e-320"_s, u"'1e-320' is not a valid value for field 'drate1a'"_s},
        {u"halflife"_s, u"1e-320"_s, u"'1e-320' is not a valid value for field 'halflife'"_s},
        {u"halflife"_s, u"1000.5"_s, Range(u"1000.5"_s, u"halflife"_s, u"0"_s, u"1000"_s)},
        {u"q10fac"_s, u"-1"_s, Range(u"-1"_s, u"q10fac"_s, u"0"_s, u"9999.99"_s)},
        {u"q10fac"_s, u"10000"_s, Range(u"10000"_s, u"q10fac"_s, u"0"_s, u"9999.99"_s)},
        {u"napp"_s, u"-5"_s, Range(u"-5"_s, u"napp"_s, u"0"_s, u"8"_s)},
        {u"napp"_s, u"9"_s, Range(u"9"_s, u"napp"_s, u"0"_s, u"8"_s)},
        {u"kdtyp"_s, u"99"_s, Range(u"99"_s, u"kdtyp"_s, u"0"_s, u"9"_s)},
        {u"dknum"_s, u"1000"_s, Range(u"1000"_s, u"dknum"_s, u"0"_s, u"999"_s)},
        {u"iset1"_s, u"-1"_s, Range(u"-1"_s, u"iset1"_s, u"0"_s, u"9"_s)},
        {u"icombo3"_s, u"7"_s, Range(u"7"_s, u"icombo3"_s, u"0"_s, u"4"_s)},
        {u"iqfac"_s, u"2"_s, Range(u"2"_s, u"iqfac"_s, u"0"_s, u"1"_s)},
        {u"subSource"_s, u"9"_s, Range(u"9"_s, u"SubSource"_s, u"1"_s, u"3"_s)},
        {u"pf"_s, u"-1"_s, Range(u"-1"_s, u"pf"_s, u"0"_s, u"7"_s)},
        {u"CofDifAirRef"_s, u"1.5"_s, Range(u"1.5"_s, u"CofDifAirRef"_s, u"0"_s, u"0.9999999"_s)},
        {u"fconvert"_s, u"2"_s, Range(u"2"_s, u"fconvert"_s, u"0"_s, u"1.0005"_s)},
        {u"mslab"_s, u"-0.5"_s, Range(u"-0.5"_s, u"mslab"_s, u"0"_s, u"100"_s)},
        // The ends of the ranges are taken, by both.
        {u"q10fac"_s, u"9999.99"_s, {}},
        {u"dknum"_s, u"999"_s, {}},
        {u"drate1a"_s, u"1000"_s, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE((c.field + u'=' + c.value).toStdString());
        // Snapshots before and after each step tell whether set or import stored anything.
        const QString before = Shown();
        // Both set and import run for every case, with import starting from whatever set left.
        const TRun set = Cli({u"--yes"_s, u"substance"_s, u"set"_s, u"CHK"_s, c.field + u'=' + c.value});
        const QString afterSet = Shown();
        const QString file = EditedFile(c.field, c.value);
        const TRun imported = Cli({u"substance"_s, u"import"_s, u"--replace"_s, file});
        const QString afterImport = Shown();
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(0, set.exitCode) << set.err.toStdString();
            EXPECT_EQ(0, imported.exitCode) << imported.err.toStdString();
            const QJsonObject shown = QJsonDocument::fromJson(afterImport.toUtf8()).object();
            bool found = false;
            // The field is searched for in every table of the show output and compared as a
            // number, so "1000" matches 1000.
            for (const QJsonValue& table : shown)
                if (table.isObject() && table.toObject().contains(c.field)) {
                    EXPECT_EQ(c.value.toDouble(), table[c.field].toDouble());
                    found = true;
                }
            EXPECT_TRUE(found);
            continue;
        }
        EXPECT_EQ(1, set.exitCode);
        // Only the last line of stderr is compared: it carries the field's own message.
        EXPECT_EQ(c.refusal, set.err.trimmed().split(u'\n').last());
        EXPECT_EQ(1, imported.exitCode);
        // The place of the value, then the field's own message.
        const QString message = imported.err.trimmed().split(u'\n').last();
        EXPECT_TRUE(message.startsWith(u"%1, line 3, field %2, value "_s.arg(file, c.field))) << message.toStdString();
        EXPECT_TRUE(message.endsWith(u"\": "_s + c.refusal)) << message.toStdString();
        EXPECT_EQ(before, afterSet) << "a refused value stores nothing";
        EXPECT_EQ(before, afterImport) << "a refused file stores nothing";
    }
}

// The interval between applications meets one range in a run and in a default pattern; the window rule
// alone let a run of one application take any interval.
TEST_F(FieldRulesCliTest, AnIntervalIsCheckedByItsRangeInRunsAndDefaultPatterns) {
    // Project R, with runs to change, is made under the projects root for Maize with EXAMPLE_P.
    Ok({u"project"_s, u"create"_s, u"--substance"_s, u"EXAMPLE_P"_s, u"--name"_s, u"R"_s, u"--root"_s,
        ProjectsRoot() + u"/root"_s, u"--crop"_s, u"Maize"_s});
    // A one-application default pattern for CHK gives defaults set a pattern whose interval can be
    // changed.
    Ok({u"--yes"_s, u"defaults"_s, u"set"_s, u"CHK"_s, u"Potatoes"_s, u"D6"_s, u"1st"_s, u"DefAppMethod=ground spray"_s,
        u"DefNumberOfApps=1"_s, u"DefMinIntervalApps=10"_s, u"DefFirstDayYrApp=100"_s, u"DefLastDayYrApp=140"_s,
        u"DefRate=0.5"_s});
    struct TCase {
        QString interval;
        QString refusal; // empty: taken
    };
    const TCase cases[] = {
        {u"-3"_s, u"-3 is not a valid value for field '%1'. The allowed range is 0 to 365"_s},
        {u"100000"_s, u"100000 is not a valid value for field '%1'. The allowed range is 0 to 365"_s},
        {u"366"_s, u"366 is not a valid value for field '%1'. The allowed range is 0 to 365"_s},
        {u"365"_s, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.interval.toStdString());
        const QString runs = Ok({u"--json"_s, u"project"_s, u"runs"_s, u"R"_s}).out;
        const QString defaults = Ok({u"--json"_s, u"defaults"_s, u"list"_s, u"CHK"_s}).out;
        // The run and the pattern get the same interval.
        const TRun run = Cli({u"run"_s, u"set"_s, u"R"_s, u"00002p_pa"_s, u"--interval"_s, c.interval});
        const TRun pattern = Cli({u"defaults"_s, u"set"_s, u"CHK"_s, u"Potatoes"_s, u"D6"_s, u"1st"_s,
                                  u"DefMinIntervalApps="_s + c.interval});
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(0, run.exitCode) << run.err.toStdString();
            EXPECT_EQ(0, pattern.exitCode) << pattern.err.toStdString();
            const QJsonObject shown =
                QJsonDocument::fromJson(Ok({u"--json"_s, u"project"_s, u"runs"_s, u"R"_s}).out.toUtf8()).object();
            for (const QJsonValue& r : shown[u"runs"_s].toArray())
                if (r[u"runId"_s].toString() == u"00002p_pa"_s) EXPECT_EQ(365, r[u"interval"_s].toInt());
            continue;
        }
        EXPECT_EQ(1, run.exitCode);
        // Run set names the field MinIntervalApps and defaults set names it DefMinIntervalApps;
        // both give the same range of 0 to 365.
        EXPECT_EQ(c.refusal.arg(u"MinIntervalApps"_s), run.err.trimmed().split(u'\n').last());
        EXPECT_EQ(1, pattern.exitCode);
        EXPECT_EQ(c.refusal.arg(u"DefMinIntervalApps"_s), pattern.err.trimmed().split(u'\n').last());
        // After a refusal the run listing and the defaults listing are unchanged.
        EXPECT_EQ(runs, Ok({u"--json"_s, u"project"_s, u"runs"_s, u"R"_s}).out);
        EXPECT_EQ(defaults, Ok({u"--json"_s, u"defaults"_s, u"list"_s, u"CHK"_s}).out);
    }
}

// A substance file that names a column twice is refused before anything is read from it: a CSV
// header, or a JSON object whose reader would otherwise keep only the last of the two (in any case).
TEST_F(FieldRulesCliTest, AColumnNamedTwiceIsRefused) {
    const QString before = Shown();
    QStringList edited = lines;
    // KOM is added beside the existing Kom column, so a name differing only in case counts as the
    // same.
    edited[1] += u",KOM"_s;
    edited[2] += u",5"_s;
    const QString csv = File(u"twice.csv"_s);
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(edited.join(u'\n').toUtf8());
    file.close();

    const QString json = File(u"twice.json"_s);
    Ok({u"substance"_s, u"export"_s, u"CHK"_s, json});
    QFile exported(json);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    QStringList jsonLines = QString::fromUtf8(exported.readAll()).split(u'\n');
    exported.close();
    // Finds the exported "Kom" line; it ends in a comma, so inserting "KOM": 5, after it keeps the
    // JSON valid.
    const qsizetype kom = jsonLines.indexOf(QRegularExpression(u"^\\s*\"Kom\": .*,$"_s));
    ASSERT_GE(kom, 0);
    jsonLines.insert(kom + 1, u"      \"KOM\": 5,"_s);
    ASSERT_TRUE(exported.open(QIODevice::WriteOnly | QIODevice::Truncate));
    exported.write(jsonLines.join(u'\n').toUtf8());
    exported.close();

    for (const auto& [name, refusal] : {std::pair{csv, u"line 2: column KOM is named twice"_s},
                                        std::pair{json, u"line %1: key KOM is named twice"_s.arg(kom + 2)}}) {
        SCOPED_TRACE(name.toStdString());
        const TRun imported = Cli({u"substance"_s, u"import"_s, u"--replace"_s, name});
        EXPECT_EQ(1, imported.exitCode);
        EXPECT_EQ(name + u", "_s + refusal, imported.err.trimmed().split(u'\n').last());
        EXPECT_EQ(before, Shown());
    }
}

} // namespace
