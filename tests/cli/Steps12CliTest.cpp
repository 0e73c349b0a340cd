/*
 * Runs the kelvo-cli executable of an installation as a child process and checks its Steps 1-2
 * command against the calculation library. Each test launches the command through Cli, or through
 * Json when it needs the parsed output. It then compares the fields with CalculateSteps12 run
 * in-process on reference tables loaded from the same database file, or with figures worked by
 * hand. Helpers open their own connection for each read or write, so they see what the command
 * committed and the command sees what they changed. Refusals are checked by exit code, empty
 * standard output and a one-line message.
 */
#include "steps12/ReferenceTablesReader.h"
#include "steps12/Steps12Calculation.h"
#include "store/Connection.h"
#include "support/KelvoTest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// Exit code of a normal exit, or -1 when the process crashed, with both output streams decoded
// from UTF-8.
struct TRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// The shipped example parent and its metabolite, as their rows in the example substances hold them.
TSteps12Substance ExampleParent() {
    // Fields left unset keep the defaults of TSteps12Substance; any set value that differs from
    // the stored row makes the first test's comparison with the command fail.
    TSteps12Substance parent;
    parent.Code = u"EXAMPLE_P"_s;
    parent.Koc = 172.4;
    parent.DT50System = 20;
    parent.DT50Soil = 20;
    parent.DT50Water = 10;
    parent.DT50Sediment = 30;
    parent.Solubility = 100;
    parent.MolarMass = 300;
    return parent;
}

TSteps12Metabolite ExampleMetabolite() {
    // Only Koc, DT50System, solubility and molar mass are set on the metabolite's substance, plus
    // MaxWaterSediment and MaxSoil on the metabolite itself.
    TSteps12Metabolite metabolite;
    metabolite.Substance.Code = u"EXAMPLE_M1"_s;
    metabolite.Substance.Koc = 86.2;
    metabolite.Substance.DT50System = 40;
    metabolite.Substance.Solubility = 500;
    metabolite.Substance.MolarMass = 200;
    metabolite.MaxWaterSediment = 15;
    metabolite.MaxSoil = 20;
    return metabolite;
}

// Returns the key names of a JSON object, sorted; a value that is not an object gives an empty
// list, so a missing section fails the key comparison instead of crashing.
QStringList Keys(const QJsonValue& value) {
    QStringList keys = value.toObject().keys();
    keys.sort();
    return keys;
}

// Sorts a list given in any order, so expected key sets can be written readably and still compare
// equal with Keys.
QStringList Sorted(QStringList keys) {
    keys.sort();
    return keys;
}

// Sizes must agree before any row is read. Then, for each day, the day number and both PECs must
// match, and each TWA must be JSON null exactly when the calculation has none, with its value
// compared only when present.
void ExpectTable(const QJsonValue& json, const QVector<TDayRow>& table) {
    const QJsonArray rows = json.toArray();
    ASSERT_EQ(rows.size(), table.size());
    for (qsizetype i = 0; i < table.size(); ++i) {
        // Labels each failure with its day, so a mismatch deep in a long table can be found.
        SCOPED_TRACE("day " + std::to_string(table[i].Day));
        const QJsonObject row = rows[i].toObject();
        EXPECT_EQ(row[u"day"_s].toInt(), table[i].Day);
        EXPECT_DOUBLE_EQ(row[u"PECsw"_s].toDouble(), table[i].PecWater);
        EXPECT_DOUBLE_EQ(row[u"PECsed"_s].toDouble(), table[i].PecSediment);
        EXPECT_EQ(row[u"TWAsw"_s].isNull(), !table[i].TwaWater);
        EXPECT_EQ(row[u"TWAsed"_s].isNull(), !table[i].TwaSediment);
        if (table[i].TwaWater) {
            EXPECT_DOUBLE_EQ(row[u"TWAsw"_s].toDouble(), *table[i].TwaWater);
        }
        if (table[i].TwaSediment) {
            EXPECT_DOUBLE_EQ(row[u"TWAsed"_s].toDouble(), *table[i].TwaSediment);
        }
    }
}

// A Step 1 block holds the two maximum PECs, both loadings, the solubility flag and the full day
// table, all compared with the in-process result.
void ExpectStep1(const QJsonValue& json, const TStep1Result& step1) {
    EXPECT_DOUBLE_EQ(json[u"maxPECsw"_s].toDouble(), step1.MaxPecWater);
    EXPECT_DOUBLE_EQ(json[u"maxPECsed"_s].toDouble(), step1.MaxPecSediment);
    EXPECT_DOUBLE_EQ(json[u"driftLoading"_s].toDouble(), step1.DriftLoading);
    EXPECT_DOUBLE_EQ(json[u"runoffLoading"_s].toDouble(), step1.RunoffLoading);
    EXPECT_EQ(json[u"solubilityExceeded"_s].toBool(), step1.SolubilityExceeded);
    ExpectTable(json[u"table"_s], step1.Table);
}

// One Step 2 run, multiple or single application, also carries the day of its maximum and the
// runoff day, both compared as whole numbers.
void ExpectRun(const QJsonValue& json, const TStep2Run& run) {
    EXPECT_DOUBLE_EQ(json[u"maxPECsw"_s].toDouble(), run.MaxPecWater);
    EXPECT_DOUBLE_EQ(json[u"maxPECsed"_s].toDouble(), run.MaxPecSediment);
    EXPECT_EQ(json[u"maxDay"_s].toInt(), run.MaxDay);
    EXPECT_DOUBLE_EQ(json[u"driftLoading"_s].toDouble(), run.DriftLoading);
    EXPECT_DOUBLE_EQ(json[u"runoffLoading"_s].toDouble(), run.RunoffLoading);
    EXPECT_EQ(json[u"runoffDay"_s].toInt(), run.RunoffDay);
    ExpectTable(json[u"table"_s], run.Table);
}

// kelvo-cli steps12 computes Steps 1-2 from the library's values of a parent and its metabolites, refuses bad
// input with one message naming field and value, and keeps assessments by name, inputs only.
class Steps12CliTest : public TInstallationTest {
protected:
    // Sets LANG, LC_ALL and LC_NUMERIC to the given locale, default C, so the command reads
    // numbers only as a test asks; the rest of the environment is inherited. Every call passes
    // --install-dir for this test's installation. A run past 120 seconds fails the expectation,
    // yet the output read so far is still returned.
    TRun Cli(const QStringList& arguments, const QString& localeName = u"C"_s) const {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString& name : {u"LANG"_s, u"LC_ALL"_s, u"LC_NUMERIC"_s})
            environment.insert(name, localeName);
        process.setProcessEnvironment(environment);
        process.start(QString::fromUtf8(KELVO_CLI), QStringList{u"--install-dir"_s, InstallDir()} + arguments);
        EXPECT_TRUE(process.waitForFinished(120000)) << arguments.join(u' ').toStdString();
        TRun run;
        // A crash leaves exitCode meaningless, so -1 is stored instead, a code no case expects.
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }
    // Prepends --json, expects exit code 0 with the stderr text in the failure message, and parses
    // stdout. Output that is not a JSON object yields an empty object, so later field checks fail
    // rather than crash.
    QJsonObject Json(const QStringList& arguments, const QString& localeName = u"C"_s) const {
        const TRun run = Cli(QStringList{u"--json"_s} + arguments, localeName);
        EXPECT_EQ(run.exitCode, 0) << arguments.join(u' ').toStdString() << ": " << run.err.toStdString();
        return QJsonDocument::fromJson(run.out.toUtf8()).object();
    }
    // Counts saved assessments directly in the database, to show that refused or deleted commands
    // left no row.
    int StoredAssessments() const {
        TConnection c;
        c.Open(DatabaseFile());
        return c.Select(u"SELECT COUNT(*) FROM Steps12Assessments"_s).rows[0][0].toInt();
    }
    // Loads the reference tables from the installation's own database, so the in-process
    // calculation reads the same tables the command reads.
    TSteps12Tables Tables() const {
        TConnection c;
        c.Open(DatabaseFile());
        return LoadSteps12Tables(c);
    }
    // Runs raw SQL against the installation's database, bypassing the command, to change library
    // values between runs.
    void Execute(const QString& sql) const {
        TConnection c;
        c.Open(DatabaseFile());
        c.Execute(sql);
    }
};

// For each case the command's JSON must equal, field by field, CalculateSteps12 on the same
// substance values and pattern: parent Step 1, the one metabolite's Step 1, and every Step 2
// region/season in order.
TEST_F(Steps12CliTest, TheExamplesComputeAsTheCalculationDoesOnTheSameValues) {
    struct TCase {
        QStringList options;
        TSteps12Pattern pattern;
    };
    // Two applications 14 days apart under average cover. Neither the pattern nor the command
    // names seasons, so their Step 2 lists must still have the same length.
    TSteps12Pattern two;
    two.Rate = 200;
    two.Applications = 2;
    two.Interval = 14;
    two.Crop = u"pome / stone fruit, early applns"_s;
    two.CropCover = u"average"_s;
    // One application with cover none, limited to two region/seasons. The command gets neither
    // --apps nor --cover and spells the crop Maize, so it matches only if its defaults and that
    // spelling lead to the same inputs as this pattern.
    TSteps12Pattern one;
    one.Rate = 1000;
    one.Crop = u"maize"_s;
    one.CropCover = u"none"_s;
    one.RegionSeasons = {u"south-mar-may"_s, u"no-runoff"_s};
    const TCase cases[] = {
        {{u"--crop"_s, u"pome / stone fruit, early applns"_s, u"--rate"_s, u"200"_s, u"--apps"_s, u"2"_s,
          u"--interval"_s, u"14"_s, u"--cover"_s, u"average"_s},
         two},
        {{u"--crop"_s, u"Maize"_s, u"--rate"_s, u"1000"_s, u"--seasons"_s, u"south-mar-may,no-runoff"_s}, one},
    };
    // Loaded once before the loop; neither case writes to the database.
    const TSteps12Tables tables = Tables();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.options.join(u' ').toStdString());
        const QJsonObject json = Json(QStringList{u"steps12"_s, u"EXAMPLE_P"_s} + c.options);
        const TSteps12Result expected =
            CalculateSteps12(tables, ExampleParent(), {ExampleMetabolite()}, c.pattern);
        EXPECT_EQ(json[u"substance"_s].toString(), u"EXAMPLE_P"_s);
        ExpectStep1(json[u"step1"_s], expected.Step1);
        const QJsonArray metabolites = json[u"metabolites"_s].toArray();
        ASSERT_EQ(metabolites.size(), 1);
        EXPECT_EQ(metabolites[0][u"substance"_s].toString(), u"EXAMPLE_M1"_s);
        ExpectStep1(metabolites[0][u"step1"_s], expected.Metabolites[0].Step1);
        const QJsonArray step2 = json[u"step2"_s].toArray();
        ASSERT_EQ(step2.size(), expected.Step2.size());
        for (qsizetype i = 0; i < step2.size(); ++i) {
            const TStep2Result& entry = expected.Step2[i];
            SCOPED_TRACE(entry.RegionSeason.Key().toStdString());
            EXPECT_EQ(step2[i][u"region"_s].toString(), entry.RegionSeason.Region);
            EXPECT_EQ(step2[i][u"season"_s].toString(), entry.RegionSeason.Season);
            // The top-level figures of a Step 2 entry are those of its governing run, and
            // "governing" names which run that is: single when SingleGoverns holds, else multiple.
            EXPECT_EQ(step2[i][u"governing"_s].toString(), entry.SingleGoverns ? u"single"_s : u"multiple"_s);
            EXPECT_DOUBLE_EQ(step2[i][u"maxPECsw"_s].toDouble(), entry.Governing().MaxPecWater);
            EXPECT_DOUBLE_EQ(step2[i][u"maxPECsed"_s].toDouble(), entry.Governing().MaxPecSediment);
            EXPECT_EQ(step2[i][u"maxDay"_s].toInt(), entry.Governing().MaxDay);
            ExpectTable(step2[i][u"table"_s], entry.Governing().Table);
            ExpectRun(step2[i][u"multiple"_s], entry.Multiple);
            // single must be JSON null exactly when the calculation made no single-application
            // run.
            EXPECT_EQ(step2[i][u"single"_s].isNull(), !entry.Single);
            if (entry.Single) {
                ExpectRun(step2[i][u"single"_s], *entry.Single);
            }
        }
    }
}

// Works one Step 1 figure by hand and pins the JSON key set of every level, so a renamed, added or
// dropped key fails.
TEST_F(Steps12CliTest, OneFigureByHandAndTheKeysAsFixed) {
    const QJsonObject json = Json({u"steps12"_s, u"EXAMPLE_P"_s, u"--crop"_s, u"Maize"_s, u"--rate"_s, u"1000"_s,
                                   u"--seasons"_s, u"north-oct-feb"_s});
    // One application of 1000 g/ha on maize: drift 2.759 % of it, runoff/drainage 10 % of it onto 1/10 of the
    // field's area, the runoff load at Koc 172.4 partitioned on arrival.
    const double waterShare = 0.3 / (0.3 + 0.0004 * 172.4);
    // Traced: 0.0004 × 172.4 = 0.06896, so waterShare = 0.3 / 0.36896 ≈ 0.8131. That gives
    // maxPECsw ≈ (2.759 + 81.31) / 0.3 ≈ 280.2.
    EXPECT_NEAR(json[u"step1"_s][u"maxPECsw"_s].toDouble(), (2.759 + 100 * waterShare) / 0.3, 1e-9);
    // The two loadings are the two terms of that expected maxPECsw before partitioning and
    // division: drift 2.759 and runoff 100.
    EXPECT_NEAR(json[u"step1"_s][u"driftLoading"_s].toDouble(), 2.759, 1e-12);
    EXPECT_NEAR(json[u"step1"_s][u"runoffLoading"_s].toDouble(), 100, 1e-12);

    // The top level holds exactly these four keys; the per-level key lists below are compared the
    // same way.
    EXPECT_EQ(Keys(json), Sorted({u"substance"_s, u"step1"_s, u"metabolites"_s, u"step2"_s}));
    const QStringList step1Keys = Sorted(
        {u"maxPECsw"_s, u"maxPECsed"_s, u"driftLoading"_s, u"runoffLoading"_s, u"solubilityExceeded"_s, u"table"_s});
    const QStringList rowKeys = Sorted({u"day"_s, u"PECsw"_s, u"TWAsw"_s, u"PECsed"_s, u"TWAsed"_s});
    EXPECT_EQ(Keys(json[u"step1"_s]), step1Keys);
    EXPECT_EQ(Keys(json[u"step1"_s][u"table"_s][0]), rowKeys);
    // The first table row carries null TWAs and the second a number, so both shapes of a row are
    // covered.
    EXPECT_TRUE(json[u"step1"_s][u"table"_s][0][u"TWAsw"_s].isNull());
    EXPECT_TRUE(json[u"step1"_s][u"table"_s][0][u"TWAsed"_s].isNull());
    EXPECT_FALSE(json[u"step1"_s][u"table"_s][1][u"TWAsw"_s].isNull());
    // A metabolite entry holds only its code and its Step 1 block, with no Step 2.
    EXPECT_EQ(Keys(json[u"metabolites"_s][0]), Sorted({u"substance"_s, u"step1"_s}));
    EXPECT_EQ(Keys(json[u"metabolites"_s][0][u"step1"_s]), step1Keys);
    const QJsonValue entry = json[u"step2"_s][0];
    EXPECT_EQ(Keys(entry), Sorted({u"region"_s, u"season"_s, u"governing"_s, u"maxPECsw"_s, u"maxPECsed"_s,
                                   u"maxDay"_s, u"table"_s, u"multiple"_s, u"single"_s}));
    // The chosen key north-oct-feb comes back split into region north and season spelled Oct-Feb.
    EXPECT_EQ(entry[u"region"_s].toString(), u"north"_s);
    EXPECT_EQ(entry[u"season"_s].toString(), u"Oct-Feb"_s);
    EXPECT_EQ(entry[u"governing"_s].toString(), u"multiple"_s);
    EXPECT_TRUE(entry[u"single"_s].isNull()); // one application: no single-application run
    EXPECT_EQ(Keys(entry[u"table"_s][0]), rowKeys);
    EXPECT_EQ(Keys(entry[u"multiple"_s]),
              Sorted({u"applications"_s, u"maxPECsw"_s, u"maxPECsed"_s, u"maxDay"_s, u"driftLoading"_s,
                      u"runoffLoading"_s, u"runoffDay"_s, u"solubilityExceeded"_s, u"table"_s}));
    // Naming one region/season yields one entry; leaving --seasons out yields seven.
    EXPECT_EQ(json[u"step2"_s].toArray().size(), 1);
    // Every region/season unless chosen.
    EXPECT_EQ(Json({u"steps12"_s, u"EXAMPLE_P"_s, u"--crop"_s, u"Maize"_s, u"--rate"_s, u"1000"_s})[u"step2"_s]
                  .toArray()
                  .size(),
              7);
}

// Each bad case runs both as a plain computation and as a save under the name Refused. Both must
// fail the same way, print nothing on stdout and one line on stderr, and no assessment may be
// stored at the end.
TEST_F(Steps12CliTest, BadInputIsRefusedNamingFieldAndValueAndNothingIsStored) {
    struct TCase {
        QStringList options; // after the substance code
        // 1 for a value outside its rule, 2 for text the option cannot read as its type, such as
        // --rate much or --apps 1.5.
        int exitCode;
        QString message; // the whole message, or its start where it lists the choices
        QString listed;  // a choice the message lists
    };
    const QStringList maize = {u"--crop"_s, u"Maize"_s};
    // With --apps -2 and --interval 7 the message names the count, so the number of applications
    // is checked before the interval.
    const TCase cases[] = {
        {maize + QStringList{u"--rate"_s, u"0"_s}, 1, u"The rate (g/ha) is 0: it must be a positive number"_s, {}},
        {maize + QStringList{u"--rate"_s, u"-5"_s}, 1, u"The rate (g/ha) is -5: it must be a positive number"_s, {}},
        {maize + QStringList{u"--rate"_s, u"much"_s}, 2, u"--rate takes a number: much"_s, {}},
        {maize + QStringList{u"--rate"_s, u"100"_s, u"--apps"_s, u"0"_s}, 1,
         u"The number of applications is 0: it must be a positive number"_s, {}},
        {maize + QStringList{u"--rate"_s, u"100"_s, u"--apps"_s, u"-2"_s, u"--interval"_s, u"7"_s}, 1,
         u"The number of applications is -2: it must be a positive number"_s, {}},
        {maize + QStringList{u"--rate"_s, u"100"_s, u"--apps"_s, u"1.5"_s}, 2, u"--apps takes a whole number: 1.5"_s, {}},
        {maize + QStringList{u"--rate"_s, u"100"_s, u"--apps"_s, u"2"_s, u"--interval"_s, u"0"_s}, 1,
         u"The interval (days) is 0: it must be a positive number"_s, {}},
        {maize + QStringList{u"--rate"_s, u"100"_s, u"--apps"_s, u"2"_s, u"--interval"_s, u"-7"_s}, 1,
         u"The interval (days) is -7: it must be a positive number"_s, {}},
        {maize + QStringList{u"--rate"_s, u"100"_s, u"--interval"_s, u"7"_s}, 1,
         u"The interval (days) is 7 for one application: give none"_s, {}},
        {maize + QStringList{u"--rate"_s, u"100"_s, u"--apps"_s, u"3"_s}, 1,
         u"The interval (days) is missing for 3 applications: give the days between them"_s, {}},
        {{u"--crop"_s, u"Bananas"_s, u"--rate"_s, u"100"_s}, 1,
         u"The crop \"Bananas\" is not known: give a crop of the Steps 1-2 crop list ("_s, u"appln, aerial"_s},
        {maize + QStringList{u"--rate"_s, u"100"_s, u"--cover"_s, u"half"_s}, 1,
         u"The crop cover \"half\" is not known: give none, minimal, average or full"_s, {}},
        {maize + QStringList{u"--rate"_s, u"100"_s, u"--seasons"_s, u"north-oct-feb,east-mar-may"_s}, 1,
         u"The region/season \"east-mar-may\" is not known: give one of "_s, u"south-jun-sep, no-runoff"_s},
    };
    // Every case runs under both commands, so save applies the same checks before anything else.
    for (const TCase& c : cases) {
        for (const QStringList& command : {QStringList{u"steps12"_s, u"EXAMPLE_P"_s},
                                           QStringList{u"steps12"_s, u"save"_s, u"Refused"_s, u"EXAMPLE_P"_s}}) {
            SCOPED_TRACE((command + c.options).join(u' ').toStdString());
            const TRun run = Cli(command + c.options);
            EXPECT_EQ(run.exitCode, c.exitCode);
            EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
            const QString message = run.err.trimmed();
            EXPECT_FALSE(message.contains(u'\n')) << message.toStdString();
            // With nothing listed the whole message must match; otherwise only its start and one
            // listed choice are checked, since the list runs long.
            if (c.listed.isEmpty()) {
                EXPECT_EQ(message, c.message);
            } else {
                EXPECT_TRUE(message.startsWith(c.message)) << message.toStdString();
                EXPECT_TRUE(message.contains(c.listed)) << message.toStdString();
            }
        }
    }
    // No row after all the save runs shows that save refuses before it writes.
    EXPECT_EQ(StoredAssessments(), 0);
}

TEST_F(Steps12CliTest, AMissingValueAndAMetaboliteAreRefusedByName) {
    const QStringList use = {u"--crop"_s, u"Maize"_s, u"--rate"_s, u"100"_s};
    struct TCase {
        QString sql; // run before, undone by none: the cases build on each other
        QString code;
        QString message;
    };
    // The cases run in order. With DT50Soil of EXAMPLE_P cleared, MaxSoil of EXAMPLE_M1 is still
    // missing, yet the message names EXAMPLE_P, so the parent's values are checked before its
    // metabolite's. Once the parent's row is deleted, every value is missing and the message names
    // Koc. Clearing MetSubCode1 leaves EXAMPLE_M1 named by no parent.
    const TCase cases[] = {
        {{}, u"EXAMPLE_M1"_s,
         u"EXAMPLE_M1 is a metabolite: Steps 1-2 assess a metabolite with the parent that forms it; give the "
         u"parent's code (EXAMPLE_P)"_s},
        {u"UPDATE Substance_Steps12 SET MaxSoil = NULL WHERE SubstanceCode = 'EXAMPLE_M1'"_s, u"EXAMPLE_P"_s,
         u"EXAMPLE_M1: Steps 1-2 value MaxSoil is missing"_s},
        {u"UPDATE Substance_Steps12 SET DT50Soil = NULL WHERE SubstanceCode = 'EXAMPLE_P'"_s, u"EXAMPLE_P"_s,
         u"EXAMPLE_P: Steps 1-2 value DT50Soil is missing"_s},
        {u"DELETE FROM Substance_Steps12 WHERE SubstanceCode = 'EXAMPLE_P'"_s, u"EXAMPLE_P"_s,
         u"EXAMPLE_P: Steps 1-2 value Koc is missing"_s},
        {u"UPDATE Substances SET MetSubCode1 = NULL WHERE SubstanceCode = 'EXAMPLE_P'"_s, u"EXAMPLE_M1"_s,
         u"EXAMPLE_M1 is a metabolite without its parent: Steps 1-2 assess a metabolite with the parent that "
         u"forms it, and no parent of the library names EXAMPLE_M1 in its metabolite scheme"_s},
        {{}, u"NO_SUCH"_s, u"The substance \"NO_SUCH\" is not in the library"_s},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        // The change is applied once, before both commands of its case, and stays for all later
        // cases.
        if (!c.sql.isEmpty()) Execute(c.sql);
        for (const QStringList& command :
             {QStringList{u"steps12"_s, c.code}, QStringList{u"steps12"_s, u"save"_s, u"Refused"_s, c.code}}) {
            const TRun run = Cli(command + use);
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_EQ(run.err.trimmed(), c.message);
        }
    }
    EXPECT_EQ(StoredAssessments(), 0);
}

// A plain run reads 1000.5 in the C locale. Under de_DE both 1000,5 and 1000.5 must give the same
// maxPECsw in Step 1 and in the first Step 2 entry.
TEST_F(Steps12CliTest, NumbersAreTypedInTheUsersFormat) {
    const QStringList written = {u"steps12"_s, u"EXAMPLE_P"_s, u"--crop"_s, u"Maize"_s, u"--apps"_s, u"2"_s,
                                 u"--interval"_s, u"7"_s, u"--seasons"_s, u"no-runoff"_s, u"--rate"_s};
    const QJsonObject plain = Json(written + QStringList{u"1000.5"_s});
    for (const QString& rate : {u"1000,5"_s, u"1000.5"_s}) {
        SCOPED_TRACE(rate.toStdString());
        const QJsonObject german = Json(written + QStringList{rate}, u"de_DE.UTF-8"_s);
        EXPECT_DOUBLE_EQ(german[u"step1"_s][u"maxPECsw"_s].toDouble(), plain[u"step1"_s][u"maxPECsw"_s].toDouble());
        EXPECT_DOUBLE_EQ(german[u"step2"_s][0][u"maxPECsw"_s].toDouble(),
                         plain[u"step2"_s][0][u"maxPECsw"_s].toDouble());
    }
    // Two applications of 1000.5 g/ha: 2 × 2.759 × 1000.5 / 1000 = 5.520759, so the Step 1 drift
    // loading grows with both the rate and the count.
    EXPECT_DOUBLE_EQ(plain[u"step1"_s][u"driftLoading"_s].toDouble(), 2 * 2.759 * 1000.5 / 1000);
    // A group separator never scales a number.
    const TRun grouped = Cli(written + QStringList{u"1.000,5"_s}, u"de_DE.UTF-8"_s);
    // 1.000,5 is refused with exit code 2, neither read as 1000.5 nor as 1.0005.
    EXPECT_EQ(grouped.exitCode, 2);
    EXPECT_EQ(grouped.err.trimmed(), u"--rate takes a number: 1.000,5"_s);
    // The interval too.
    const QJsonObject interval = Json({u"steps12"_s, u"EXAMPLE_P"_s, u"--crop"_s, u"Maize"_s, u"--apps"_s, u"2"_s,
                                       u"--interval"_s, u"7,0"_s, u"--seasons"_s, u"no-runoff"_s, u"--rate"_s, u"1000,5"_s},
                                      u"de_DE.UTF-8"_s);
    // The interval 7,0 must read as 7 under de_DE and give the plain run's Step 2 maximum.
    EXPECT_DOUBLE_EQ(interval[u"step2"_s][0][u"maxPECsw"_s].toDouble(), plain[u"step2"_s][0][u"maxPECsw"_s].toDouble());
}

TEST_F(Steps12CliTest, AnAssessmentIsSavedListedShownAndDeleted) {
    const QStringList use = {u"EXAMPLE_P"_s, u"--crop"_s, u"pome / stone fruit, early applns"_s, u"--rate"_s,
                             u"200"_s,       u"--apps"_s, u"2"_s,          u"--interval"_s,
                             u"14"_s,        u"--cover"_s, u"average"_s,   u"--seasons"_s,
                             u"north-oct-feb,no-runoff"_s};
    // Seasons given as north-oct-feb,no-runoff are stored and listed in that order.
    EXPECT_EQ(Cli(QStringList{u"steps12"_s, u"save"_s, u"Orchard"_s} + use).exitCode, 0);
    const TRun again = Cli(QStringList{u"steps12"_s, u"save"_s, u"ORCHARD"_s} + use);
    // Names collide without regard to case: ORCHARD is refused while Orchard exists, and only one
    // assessment stays stored.
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(again.err.trimmed(), u"The assessment name \"ORCHARD\" is in use: give another name"_s);
    EXPECT_EQ(StoredAssessments(), 1);

    const QJsonArray listed = Json({u"steps12"_s, u"list"_s})[u"assessments"_s].toArray();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0][u"name"_s].toString(), u"Orchard"_s);
    EXPECT_EQ(listed[0][u"substance"_s].toString(), u"EXAMPLE_P"_s);
    EXPECT_EQ(listed[0][u"crop"_s].toString(), u"pome / stone fruit, early applns"_s);
    EXPECT_EQ(listed[0][u"rate"_s].toDouble(), 200);
    EXPECT_EQ(listed[0][u"applications"_s].toInt(), 2);
    EXPECT_EQ(listed[0][u"interval"_s].toDouble(), 14);
    // The cover given as average is listed as "average crop cover".
    EXPECT_EQ(listed[0][u"cover"_s].toString(), u"average crop cover"_s);
    EXPECT_EQ(listed[0][u"seasons"_s].toArray(), (QJsonArray{u"north-oct-feb"_s, u"no-runoff"_s}));
    // The text output, without --json, also names the assessment.
    EXPECT_TRUE(Cli({u"steps12"_s, u"list"_s}).out.contains(u"Orchard"_s));

    // Shown, the results are computed again: as the command computes them now.
    QJsonObject shown = Json({u"steps12"_s, u"show"_s, u"orchard"_s});
    // show finds Orchard by the lower-case name. Once take removes its "assessment" block, which
    // must equal the list entry, the rest must equal a fresh computation with the same options.
    EXPECT_EQ(shown.take(u"assessment"_s).toObject(), listed[0].toObject());
    EXPECT_EQ(shown, Json(QStringList{u"steps12"_s} + use));
    // A changed substance value changes what is shown, never a stored result.
    Execute(u"UPDATE Substance_Steps12 SET Koc = 500 WHERE SubstanceCode = 'EXAMPLE_P'"_s);
    // After Koc is set to 500 directly, show gives a different maxPECsw, so it recomputes from
    // stored inputs rather than returning stored results.
    EXPECT_NE(Json({u"steps12"_s, u"show"_s, u"Orchard"_s})[u"step1"_s][u"maxPECsw"_s].toDouble(),
              shown[u"step1"_s][u"maxPECsw"_s].toDouble());
    EXPECT_TRUE(Cli({u"steps12"_s, u"show"_s, u"Orchard"_s}).out.contains(u"Assessment: Orchard"_s));

    // delete also matches the name without regard to case and removes the row.
    EXPECT_EQ(Cli({u"steps12"_s, u"delete"_s, u"ORCHARD"_s}).exitCode, 0);
    EXPECT_EQ(StoredAssessments(), 0);
    EXPECT_TRUE(Json({u"steps12"_s, u"list"_s})[u"assessments"_s].toArray().isEmpty());
    // Once the assessment is deleted, show and delete both exit 1 with the same message.
    for (const QString& action : {u"show"_s, u"delete"_s}) {
        const TRun gone = Cli({u"steps12"_s, action, u"Orchard"_s});
        EXPECT_EQ(gone.exitCode, 1);
        EXPECT_EQ(gone.err.trimmed(), u"No Steps 1-2 assessment is named \"Orchard\""_s);
    }
}

} // namespace
