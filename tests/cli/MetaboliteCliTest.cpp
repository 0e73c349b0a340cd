/*
 * Runs the kelvo-cli substance metabolites command as a child process against a database seeded
 * with a parent and two metabolites, then reads the stored columns back through its own connection
 * to check what the command kept. SetUp copies example rows under new codes into three tables. Cli
 * runs one process and collects its exit code and output, and Json wraps Cli with --yes and --json
 * and parses the reply. Stored reads one cell, and Rows snapshots every row of the three tables so
 * that a refused command can be shown to have changed nothing.
 */
#include "support/KelvoTest.h"

#include "store/Connection.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

using namespace Qt::Literals::StringLiterals;

namespace {

// Outcome of one process; err holds stderr split into non-empty lines, so a single message
// compares as a one-element list.
struct TRun {
    // Stays -1 when the process did not end normally, so a crash never passes for exit code 0, 1
    // or 2.
    int exitCode = -1;
    QString out;
    QStringList err;
};

// kelvo-cli substance metabolites on a parent PAR of 300 g/mol with free metabolites M100 and M150.
class MetaboliteCliTest : public TInstallationTest {
protected:
    // Gives each of PAR, M100 and M150 a full copy of an example substance's rows, EXAMPLE_P's for
    // the parent and EXAMPLE_M1's for the metabolites, in each of the three substance tables.
    void SetUp() override {
        TInstallationTest::SetUp();
        // Without the base fixture's installation there is no database to open, so the seeding is
        // skipped.
        if (HasFatalFailure()) return;
        db.Open(DatabaseFile());
        // The tuple holds the code, whether the row is cloned from the parent example, and the
        // molar mass later written into Substances.
        for (const auto& [code, parent, mass] :
             {std::tuple{u"PAR"_s, true, 300.0}, {u"M100"_s, false, 100.0}, {u"M150"_s, false, 150.0}}) {
            for (const QString& table : {u"Substances"_s, u"Substance_Macro"_s, u"Substance_PRZM"_s}) {
                // SELECT * into a temporary table copies every column without naming them, so the
                // clone follows the table's layout whatever columns it has.
                db.Execute(
                    u"CREATE TEMP TABLE Clone AS SELECT * FROM %1 WHERE SubstanceCode = ?"_s.arg(table),
                    {parent ? u"EXAMPLE_P"_s : u"EXAMPLE_M1"_s});
                // The code is changed in the copy before it goes back, so the INSERT adds rows
                // under the new code and leaves the example rows untouched.
                db.Execute(u"UPDATE Clone SET SubstanceCode = ?"_s, {code});
                db.Execute(u"INSERT INTO %1 SELECT * FROM Clone"_s.arg(table));
                // Dropped each round because the next CREATE TEMP TABLE Clone would fail if a
                // table of that name were still there.
                db.Execute(u"DROP TABLE Clone"_s);
            }
            // Runs once per substance after its three tables are filled; it clears Locked and
            // MetSubCode1 and sets MolMass, the mass that the first test's fraction conversions
            // use.
            db.Execute(
                u"UPDATE Substances SET Locked = 0, MetSubCode1 = NULL, MolMass = ? WHERE SubstanceCode = ?"_s,
                {mass, code});
        }
    }

    void TearDown() override {
        db.Close();
        TInstallationTest::TearDown();
    }

    // Every call is given the fixture's installation through --install-dir, so the process works
    // on the database this test seeded.
    TRun Cli(const QStringList& arguments) {
        QProcess process;
        process.start(QString::fromUtf8(KELVO_CLI),
                      QStringList{u"--install-dir"_s, InstallDir()} + arguments);
        // A process still running after 60 s is reported here, and what it has written so far is
        // still read below.
        EXPECT_TRUE(process.waitForFinished(60000)) << "kelvo-cli did not end";
        TRun run;
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
        return run;
    }

    // --yes answers the save question, so a valid scheme is stored; --json makes the reply
    // parseable.
    QJsonObject Json(const QStringList& arguments) {
        const TRun run =
            Cli(QStringList{u"--yes"_s, u"--json"_s, u"substance"_s, u"metabolites"_s} + arguments);
        EXPECT_EQ(0, run.exitCode) << run.err.join(u'\n').toStdString();
        // Output that is not a JSON object yields an empty object, so the field checks that follow
        // fail instead of crashing.
        return QJsonDocument::fromJson(run.out.toUtf8()).object();
    }

    // Reads the first matching row's column; with no row it returns an invalid QVariant, which
    // converts to 0 or an empty string.
    QVariant Stored(const QString& table, const QString& code, const QString& column) {
        const TSqlResult result =
            db.Select(u"SELECT \"%1\" FROM %2 WHERE SubstanceCode = ?"_s.arg(column, table), {code});
        return result.rows.isEmpty() ? QVariant() : result.rows[0][0];
    }

    // One string per row, with the values joined by '|', taken table by table in SubstanceCode
    // order, so two snapshots compare equal only if no value in the three tables changed.
    QStringList Rows() {
        QStringList rows;
        for (const QString& table : {u"Substances"_s, u"Substance_Macro"_s, u"Substance_PRZM"_s})
            for (const TSqlRow& r : db.Select(u"SELECT * FROM %1 ORDER BY SubstanceCode"_s.arg(table)).rows) {
                QStringList values;
                for (const QVariant& v : r)
                    values << v.toString();
                rows << values.join(u'|');
            }
        return rows;
    }

    // The test's own connection, opened in SetUp after the installation exists and closed in
    // TearDown before the base fixture removes it.
    TConnection db;
};

TEST_F(MetaboliteCliTest, FractionGivenOnOneBasisIsConvertedAndStored) {
    // Scheme 3 with M150 given by its PRZM fraction and M100 by its Macro fraction; the command
    // derives the other basis of each from the molar masses.
    QJsonObject shown = Json({u"PAR"_s, u"--scheme"_s, u"3"_s, u"--m1"_s, u"M150"_s, u"--przm1"_s, u"0.4"_s,
                              u"--m2"_s, u"M100"_s, u"--macro2"_s, u"0.05"_s});
    EXPECT_EQ(3, shown[u"scheme"_s].toInt());
    EXPECT_EQ(u"0.400"_s, shown[u"przm1"_s].toString());
    // 0.4 × 150 g/mol ÷ 300 g/mol = 0.200: the PRZM fraction of M150 converted to the Macro basis.
    EXPECT_EQ(u"0.200"_s, shown[u"macro1"_s].toString());
    // 0.05 × 300 g/mol ÷ 100 g/mol = 0.150: the Macro fraction of M100 converted back to the PRZM
    // basis.
    EXPECT_EQ(u"0.150"_s, shown[u"przm2"_s].toString());
    EXPECT_EQ(u"0.050"_s, shown[u"macro2"_s].toString());
    // The parent's PRZM row keeps the scheme number and the PRZM fractions of steps 1 and 2, and
    // each metabolite's Macro row keeps its own conversion factor.
    EXPECT_EQ(3, Stored(u"Substance_PRZM"_s, u"PAR"_s, u"icombo3"_s).toInt());
    EXPECT_EQ(0.4, Stored(u"Substance_PRZM"_s, u"PAR"_s, u"dtr121a"_s).toDouble());
    EXPECT_EQ(0.15, Stored(u"Substance_PRZM"_s, u"PAR"_s, u"dtr131a"_s).toDouble());
    EXPECT_EQ(u"M100"_s, Stored(u"Substances"_s, u"PAR"_s, u"MetSubCode2"_s).toString());
    EXPECT_EQ(0.2, Stored(u"Substance_Macro"_s, u"M150"_s, u"fconvert"_s).toDouble());
    EXPECT_EQ(0.05, Stored(u"Substance_Macro"_s, u"M100"_s, u"fconvert"_s).toDouble());

    // The chain keeps the first step as it was when only the second one is given.
    shown = Json({u"PAR"_s, u"--scheme"_s, u"4"_s, u"--m2"_s, u"M100"_s, u"--przm2"_s, u"0.7"_s});
    EXPECT_EQ(u"M150"_s, shown[u"metabolite1"_s].toString());
    EXPECT_EQ(u"0.400"_s, shown[u"przm1"_s].toString());
    EXPECT_EQ(u"0.700"_s, shown[u"przm2"_s].toString());
    // Scheme 4 takes no --macro2, so M100's factor and dtr131a are stored as 0 rather than left at
    // their scheme 3 values.
    EXPECT_EQ(0.0, Stored(u"Substance_Macro"_s, u"M100"_s, u"fconvert"_s).toDouble());
    EXPECT_EQ(0.0, Stored(u"Substance_PRZM"_s, u"PAR"_s, u"dtr131a"_s).toDouble());
}

// Nothing is stored when the scheme is refused or its saving is not confirmed, not even the conversion
// factors that the scheme stores at once.
TEST_F(MetaboliteCliTest, RefusedOrUnconfirmedSchemeChangesNothing) {
    // Scheme 3 as the first test gives it; each call below adds a different flaw or drops the
    // confirmation.
    const QStringList scheme = {u"substance"_s, u"metabolites"_s, u"PAR"_s,     u"--scheme"_s, u"3"_s,
                                u"--m1"_s,      u"M150"_s,        u"--przm1"_s, u"0.4"_s,      u"--m2"_s,
                                u"M100"_s,      u"--przm2"_s,     u"0.1"_s};
    const QStringList before = Rows();
    // A non-numeric Macro fraction is refused with exit code 1 before anything is written.
    TRun run = Cli(QStringList{u"--yes"_s} + scheme + QStringList{u"--macro2"_s, u"abc"_s});
    EXPECT_EQ(1, run.exitCode);
    EXPECT_EQ(run.err, QStringList{u"Invalid fraction. Enter a correct numeric value"_s});
    EXPECT_EQ(before, Rows());

    // Without --yes the save question is answered No, which also ends with exit code 1.
    run = Cli(scheme);
    EXPECT_EQ(1, run.exitCode);
    EXPECT_EQ(run.err, QStringList{u"Refused: \"Save changes?\" (answer with --yes)"_s});
    EXPECT_EQ(before, Rows());

    // mid(0, 5) keeps everything up to "--scheme 3", and the example metabolite is named as the
    // first metabolite instead.
    run = Cli(QStringList{u"--yes"_s} + scheme.mid(0, 5) + QStringList{u"--m1"_s, u"EXAMPLE_M1"_s});
    EXPECT_EQ(1, run.exitCode);
    EXPECT_EQ(run.err, QStringList{u"EXAMPLE_M1 cannot be a metabolite of PAR"_s});
    EXPECT_EQ(before, Rows());
}

// A scheme is checked by its one rule whether it is confirmed through substance metabolites or read from a
// substance file: an empty or out-of-range fraction that the command refuses is refused by the import with
// the same message (it checked other columns than those the scheme stores its fractions in).
TEST_F(MetaboliteCliTest, AnImportedSchemeIsCheckedAsAConfirmedOne) {
    const QStringList scheme = {u"--yes"_s, u"substance"_s, u"metabolites"_s, u"PAR"_s, u"--scheme"_s, u"2"_s,
                                u"--m1"_s, u"M150"_s, u"--przm1"_s};
    // A valid scheme is stored first, so the exported file carries a dtr121a value that each case
    // then replaces.
    ASSERT_EQ(Cli(scheme + QStringList{u"0.4"_s}).exitCode, 0);
    // A comment without commas keeps the file's cells where a plain split finds them.
    ASSERT_EQ(Cli({u"--yes"_s, u"substance"_s, u"set"_s, u"PAR"_s, u"Comment=plain"_s}).exitCode, 0);
    // projectsDir belongs to the fixture, so the file is written outside the installation's own
    // directories.
    const QString file = projectsDir.filePath(u"scheme.csv"_s);
    ASSERT_EQ(Cli({u"substance"_s, u"export"_s, u"PAR"_s, u"M150"_s, file}).exitCode, 0);
    QFile exported(file);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(exported.readAll()).split(u'\n');
    exported.close();
    // The column headers are taken from the second line, and dtr121a's index among them is the
    // cell edited in every PAR row.
    const qsizetype column = lines[1].split(u',').indexOf(u"dtr121a"_s);
    // Index 0 is excluded as well as -1 (not found), since the first cell of a PAR row is its
    // code.
    ASSERT_GT(column, 0);
    // Each fraction is paired with the message both the command and the import must give for it;
    // the empty fraction tests a missing value.
    const struct {
        QString fraction;
        QString refusal;
    } cases[] = {{QString(), u"First enter a fraction."_s},
                 {u"-0.5"_s, u"Invalid fraction. Enter a number between 0 and 1."_s},
                 {u"2"_s, u"Invalid fraction. Enter a number between 0 and 1."_s}};
    // Taken once, after the valid scheme is stored, so each refused case must leave exactly this
    // state.
    const QStringList before = Rows();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fraction.toStdString());
        // The fraction goes right after --przm1, the last element of scheme.
        const TRun confirmed = Cli(scheme + QStringList{c.fraction});
        EXPECT_EQ(confirmed.exitCode, 1);
        EXPECT_EQ(confirmed.err, QStringList{c.refusal});
        QStringList edited = lines;
        for (qsizetype i = 2; i < edited.size(); ++i)
            if (edited[i].startsWith(u"PAR,"_s)) {
                // A plain comma split works because the Comment was set to a value without commas
                // before the export.
                QStringList cells = edited[i].split(u',');
                cells[column] = c.fraction;
                edited[i] = cells.join(u',');
            }
        // Removed first so the file is written anew rather than over the exported content.
        QFile::remove(file);
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(edited.join(u'\n').toUtf8());
        out.close();
        // --replace makes the import overwrite the existing substances, so the only refusal left
        // is the edited fraction.
        const TRun imported = Cli({u"substance"_s, u"import"_s, u"--replace"_s, file});
        EXPECT_EQ(imported.exitCode, 1);
        ASSERT_FALSE(imported.err.isEmpty());
        // The last stderr line must end with the same refusal as the command's and name dtr121a.
        EXPECT_TRUE(imported.err.last().endsWith(c.refusal)) << imported.err.join(u'|').toStdString();
        EXPECT_TRUE(imported.err.last().contains(u"dtr121a"_s)) << imported.err.join(u'|').toStdString();
        EXPECT_EQ(before, Rows());
    }
}

// Each option not used by the chosen scheme, a scheme out of range and a missing scheme are usage
// errors, ended with exit code 2 before any database change.
TEST_F(MetaboliteCliTest, OptionsMustFitTheScheme) {
    const struct {
        QStringList options;
        QString refusal;
    } cases[] = {
        {{u"--scheme"_s, u"1"_s, u"--m1"_s, u"M150"_s}, u"--m1 is not used in scheme 1"_s},
        {{u"--scheme"_s, u"2"_s, u"--przm2"_s, u"0.1"_s}, u"--przm2 is not used in scheme 2"_s},
        {{u"--scheme"_s, u"4"_s, u"--macro2"_s, u"0.1"_s}, u"--macro2 is not used in scheme 4"_s},
        {{u"--scheme"_s, u"5"_s}, u"--scheme is 1, 2, 3 or 4"_s},
        {{}, u"--scheme is missing"_s},
    };
    for (const auto& c : cases) {
        const TRun run = Cli(QStringList{u"substance"_s, u"metabolites"_s, u"PAR"_s} + c.options);
        EXPECT_EQ(2, run.exitCode);
        // value(0) yields an empty string when nothing was written to stderr, so a silent refusal
        // fails the comparison instead of indexing out of range.
        EXPECT_EQ(c.refusal, run.err.value(0));
    }
}

} // namespace
