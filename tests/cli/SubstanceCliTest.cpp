/*
 * Drives kelvo-cli as a separate process against the test installation and checks what it prints
 * and stores when substances and default application patterns are created, edited, copied and
 * deleted. Each fixture helper launches one run through Cli, which always puts --install-dir
 * first. Ok and Refused add the expected exit code, and Json adds --json and parses standard
 * output. Substance, Listed and Defaults read state back through the same command line. Because
 * later steps in a test depend on what earlier runs stored, the order of runs inside each test
 * matters.
 */
#include "support/KelvoTest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace {

// Result of one kelvo-cli run, with both output streams decoded as UTF-8.
struct TRun {
    // Stays -1 when the process crashed or was killed, so no real exit status can be mistaken for
    // it.
    int exitCode = -1;
    QString out;
    QString err;
};

// kelvo-cli on the test installation: substances, one substance and default patterns, edited and read
// back as a user of the command line would.
class SubstanceCliTest : public TInstallationTest {
protected:
    // Starts the executable named by KELVO_CLI with --install-dir ahead of the caller's arguments,
    // so global options such as --yes come after it.
    TRun Cli(const QStringList& arguments) {
        QProcess process;
        process.start(QString::fromUtf8(KELVO_CLI),
                      QStringList{u"--install-dir"_s, InstallDir()} + arguments);
        // A run still going after 60 s only fails the expectation; the output read so far is
        // returned all the same.
        EXPECT_TRUE(process.waitForFinished(60000)) << "kelvo-cli did not end";
        TRun run;
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    // Runs a command that must succeed.
    TRun Ok(const QStringList& arguments) {
        const TRun run = Cli(arguments);
        EXPECT_EQ(0, run.exitCode) << arguments.join(u' ').toStdString() << ": " << run.err.toStdString();
        return run;
    }

    // Runs a command that must be refused; answers its messages.
    QStringList Refused(const QStringList& arguments, int exitCode = 1) {
        const TRun run = Cli(arguments);
        EXPECT_EQ(exitCode, run.exitCode) << arguments.join(u' ').toStdString();
        // Returns the standard error lines without empty ones, so tests can compare the messages
        // as an exact list in their printed order.
        return run.err.split(u'\n', Qt::SkipEmptyParts);
    }

    // Appends --json and expects success. A parse failure is reported with the raw output, and a
    // document that is not an object yields an empty object.
    QJsonObject Json(const QStringList& arguments) {
        const TRun run = Ok(arguments + QStringList{u"--json"_s});
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(run.out.toUtf8(), &error);
        EXPECT_EQ(QJsonParseError::NoError, error.error) << run.out.toStdString();
        return document.object();
    }

    QJsonObject Substance(const QString& code) { return Json({u"substance"_s, u"show"_s, code}); }

    // Looks up one code in the full substances listing and answers an empty object when it is
    // absent, which tests use to check that a row is gone.
    QJsonObject Listed(const QString& code) {
        for (const QJsonValue& s : Json({u"substances"_s})[u"substances"_s].toArray())
            if (s[u"code"_s].toString() == code) return s.toObject();
        return {};
    }

    QJsonArray Defaults(const QString& code) {
        return Json({u"defaults"_s, u"list"_s, code})[u"defaults"_s].toArray();
    }
};

TEST_F(SubstanceCliTest, NewSubstanceIsEditedThroughTheRulesAndReadBack) {
    Ok({u"substance"_s, u"new"_s, u"NEWP"_s, u"New parent"_s});
    QJsonObject listed = Listed(u"NEWP"_s);
    EXPECT_EQ(u"New parent"_s, listed[u"name"_s].toString());
    EXPECT_TRUE(listed[u"isParent"_s].toBool());
    EXPECT_FALSE(listed[u"locked"_s].toBool());
    EXPECT_EQ(u"user"_s, listed[u"origin"_s].toString());
    EXPECT_FALSE(listed[u"complete"_s].toBool());
    EXPECT_EQ(u"system"_s, Listed(u"EXAMPLE_P"_s)[u"origin"_s].toString()) << "a predefined record shipped with Kelvo";

    // Without an answer the question is refused; the required values are checked in order.
    const QStringList set = {u"substance"_s, u"set"_s, u"NEWP"_s, u"MolMass=250"_s};
    // Without --yes the confirmation is refused, so nothing is validated or saved yet.
    EXPECT_EQ((QStringList{u"Refused: \"Save changes?\" (answer with --yes)"_s}), Refused(set));
    // With --yes the question is answered and the rules then run, stopping at the first required
    // value that is missing.
    EXPECT_EQ((QStringList{u"Answered Yes: \"Save changes?\""_s, u"Solubility in water is required."_s}),
              Refused(QStringList{u"--yes"_s} + set));
    // The refused set above wrote nothing, so MolMass is still null.
    EXPECT_TRUE(Substance(u"NEWP"_s)[u"Substances"_s][u"MolMass"_s].isNull());
    EXPECT_EQ((QStringList{
                  u"250000 is not a valid value for field 'MolMass'. The allowed range is 10 to 9999.99"_s}),
              Refused({u"--yes"_s, u"substance"_s, u"set"_s, u"NEWP"_s, u"MolMass=250000"_s}));

    // A bare field name such as halflife lands in the table that holds it (Substance_Macro,
    // checked below), while Substance_PRZM.fextrc names its table explicitly.
    Ok({u"--yes"_s, u"substance"_s, u"set"_s, u"NEWP"_s, u"MolMass=250"_s, u"SlbWatRef=12"_s,
        u"DT50WatRef=3"_s, u"DT50SedRef=30"_s, u"vap=0.01"_s, u"halflife=7"_s, u"Substance_PRZM.fextrc=0.4"_s,
        u"Comment=from the cli"_s, u"DetailedSorption=true"_s});
    const QJsonObject shown = Substance(u"NEWP"_s);
    EXPECT_EQ(250.0, shown[u"Substances"_s][u"MolMass"_s].toDouble());
    EXPECT_EQ(u"from the cli"_s, shown[u"Substances"_s][u"Comment"_s].toString());
    EXPECT_TRUE(shown[u"Substances"_s][u"DetailedSorption"_s].toBool());
    EXPECT_EQ(7.0, shown[u"Substance_Macro"_s][u"halflife"_s].toDouble());
    EXPECT_EQ(0.4, shown[u"Substance_PRZM"_s][u"fextrc"_s].toDouble());
    // The substance name is carried into Substance_Macro.inform even though no inform value was
    // given.
    EXPECT_EQ(u"New parent"_s, shown[u"Substance_Macro"_s][u"inform"_s].toString());
    // icombo3 is 1 while IsParent is true and becomes 0 once the parent box is unticked (checked
    // further down).
    EXPECT_EQ(1, shown[u"Substance_PRZM"_s][u"icombo3"_s].toInt());
    // Counts every field the show command reports for Substance_PRZM, so a change to that table's
    // columns changes this number.
    EXPECT_EQ(45, shown[u"Substance_PRZM"_s].toObject().size());

    // Unticking the parent box runs its rule; an empty value clears a field.
    Ok({u"--yes"_s, u"substance"_s, u"set"_s, u"NEWP"_s, u"IsParent=false"_s, u"Comment="_s});
    const QJsonObject metabolite = Substance(u"NEWP"_s);
    EXPECT_FALSE(metabolite[u"Substances"_s][u"IsParent"_s].toBool());
    EXPECT_TRUE(metabolite[u"Substances"_s][u"Comment"_s].isNull());
    EXPECT_EQ(0, metabolite[u"Substance_PRZM"_s][u"icombo3"_s].toInt());
}

TEST_F(SubstanceCliTest, DefaultPatternsAreEditedThroughTheRulesAndReadBack) {
    // Key order is substance code, crop, scenario, then application slot.
    const QStringList key = {u"defaults"_s, u"set"_s, u"EXAMPLE_M1"_s, u"Potatoes"_s, u"D6"_s, u"1st"_s};
    const QStringList values = {u"DefAppMethod=ground spray"_s, u"DefNumberOfApps=2"_s,
                                u"DefMinIntervalApps=10"_s, u"DefFirstDayYrApp=100"_s, u"DefRate=0.5"_s};
    // The FOCUS lock is checked before any value, so an otherwise valid pattern is refused for a
    // predefined substance.
    EXPECT_EQ(
        (QStringList{
            u"Predefined FOCUS substance. It is not allowed to change the default application pattern."_s}),
        Refused(key + values + QStringList{u"DefLastDayYrApp=140"_s}));

    // A user substance without patterns, so the rules below are reached past the lock.
    Ok({u"substance"_s, u"new"_s, u"PAT"_s, u"patterns"_s});
    QStringList pattern = key;
    // Swaps only the substance code in the key and keeps Potatoes/D6/1st.
    pattern[2] = u"PAT"_s;
    // First day 100, two applications and a 10-day interval give 30 + (2 − 1) × 10 = 40 in the
    // message's formula. Last day 139 is refused and 140 is taken.
    EXPECT_EQ((QStringList{
                  u"application window too small: it must be > 30 d + ((no_of_appl -1) * min. interval)"_s}),
              Refused(pattern + values + QStringList{u"DefLastDayYrApp=139"_s}));
    // The refused pattern added no row.
    EXPECT_TRUE(Defaults(u"PAT"_s).isEmpty());
    Ok(pattern + values + QStringList{u"DefLastDayYrApp=140"_s});
    const QStringList repeated = {u"defaults"_s, u"set"_s, u"PAT"_s, u"Cereals, spring"_s, u"R2"_s, u"1st"_s};
    // This crop and scenario pair is refused before the window rule is looked at.
    EXPECT_EQ((QStringList{u"Invalid Crop - Scenario combination."_s}),
              Refused(repeated + values + QStringList{u"DefLastDayYrApp=140"_s}));
    // The same key edits the row; a last day before the first wraps to next year with a warning.
    const TRun wrapped = Ok(pattern + QStringList{u"DefLastDayYrApp=20"_s});
    // The wrap warning goes to standard error while the run still exits with 0.
    EXPECT_TRUE(wrapped.err.contains(
        u"Last day should always be later than First day, so Last day is assigned to next year."_s));

    const QJsonArray rows = Defaults(u"PAT"_s);
    ASSERT_EQ(1, rows.size());
    const QJsonObject row = rows[0].toObject();
    EXPECT_EQ(u"Potatoes"_s, row[u"CropCode"_s].toString());
    EXPECT_EQ(u"ground spray"_s, row[u"DefAppMethod"_s].toString());
    EXPECT_EQ(2, row[u"DefNumberOfApps"_s].toInt());
    EXPECT_EQ(100, row[u"DefFirstDayYrApp"_s].toInt());
    EXPECT_EQ(20, row[u"DefLastDayYrApp"_s].toInt());
    EXPECT_EQ(0.5, row[u"DefRate"_s].toDouble());
    // The First column is filled in by the tool; only the fact that it is not empty is checked.
    EXPECT_FALSE(row[u"First"_s].toString().isEmpty());

    const QStringList remove = {u"defaults"_s, u"delete"_s, u"PAT"_s, u"Potatoes"_s, u"D6"_s, u"1st"_s};
    // --no answers the delete question, the run exits with 1, and the row count below stays at 1.
    EXPECT_EQ((QStringList{u"Answered No: \"Delete record ?\""_s}), Refused(QStringList{u"--no"_s} + remove));
    EXPECT_EQ(1, Defaults(u"PAT"_s).size());
    Ok(QStringList{u"--yes"_s} + remove);
    EXPECT_TRUE(Defaults(u"PAT"_s).isEmpty());
    EXPECT_EQ((QStringList{u"Record is locked because it is a FOCUS predefined record"_s}),
              Refused({u"--yes"_s, u"defaults"_s, u"delete"_s, u"EXAMPLE_P"_s, u"Cereals, winter"_s, u"D1"_s,
                       u"1st"_s}));
}

TEST_F(SubstanceCliTest, CopyCarriesPatternsAndDeletionFollowsItsChecks) {
    // Arguments are the source code, the new code, then the new name.
    Ok({u"substance"_s, u"copy"_s, u"EXAMPLE_P"_s, u"cEXAMPLE_P"_s, u"copy_of_EXAMPLE_P"_s});
    const QJsonObject copy = Substance(u"cEXAMPLE_P"_s)[u"Substances"_s].toObject();
    EXPECT_EQ(u"copy_of_EXAMPLE_P"_s, copy[u"Name"_s].toString());
    // The copy is unlocked, so it can be edited and deleted, unlike the predefined source.
    EXPECT_FALSE(copy[u"Locked"_s].toBool());
    // Metabolite links are not carried into the copy.
    EXPECT_TRUE(copy[u"MetSubCode1"_s].isNull());
    EXPECT_EQ(300.0, copy[u"MolMass"_s].toDouble());
    EXPECT_TRUE(Listed(u"cEXAMPLE_P"_s)[u"complete"_s].toBool());
    // All nine default pattern rows of the source come with the copy.
    EXPECT_EQ(9, Defaults(u"cEXAMPLE_P"_s).size());

    EXPECT_EQ((QStringList{u"Record is locked because it is a FOCUS predefined record"_s}),
              Refused({u"--yes"_s, u"substance"_s, u"delete"_s, u"EXAMPLE_M1"_s}));
    // M is made a metabolite of the copy, so deleting M must now be refused.
    Ok({u"substance"_s, u"new"_s, u"M"_s, u"metabolite"_s});
    Ok({u"--yes"_s, u"substance"_s, u"set"_s, u"cEXAMPLE_P"_s, u"MetSubCode1=M"_s});
    // The question is answered first, then the metabolite check refuses the delete.
    EXPECT_EQ((QStringList{u"Answered Yes: \"Delete record ?\""_s,
                           u"Substance is a metabolite. Remove parent substance first."_s}),
              Refused({u"--yes"_s, u"substance"_s, u"delete"_s, u"M"_s}));
    EXPECT_EQ((QStringList{u"Refused: \"Delete record ?\" (answer with --yes)"_s}),
              Refused({u"substance"_s, u"delete"_s, u"cEXAMPLE_P"_s}));
    Ok({u"--yes"_s, u"substance"_s, u"delete"_s, u"cEXAMPLE_P"_s});
    EXPECT_TRUE(Listed(u"cEXAMPLE_P"_s).isEmpty());
    // Once the substance is deleted, its patterns can no longer be listed under that code.
    EXPECT_EQ((QStringList{u"Substance: cEXAMPLE_P not found"_s}),
              Refused({u"defaults"_s, u"list"_s, u"cEXAMPLE_P"_s}));
}

// The copy completes each detailed sorption pair, as the substance editor's Copy does (the same core job):
// a Kom stored without its Koc gets the Koc, a Koc without its Kom the Kom.
TEST_F(SubstanceCliTest, CopyCompletesTheDetailedSorptionPairs) {
    // Works on a copy because the predefined source is locked against edits.
    Ok({u"substance"_s, u"copy"_s, u"EXAMPLE_M1"_s, u"SRC"_s, u"Source"_s});
    {
        // Writes straight into the database through a separate named connection, storing
        // half-pairs that the CLI's own rules would have completed.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"edit"_s);
        db.setDatabaseName(DatabaseFile());
        ASSERT_TRUE(db.open());
        ASSERT_TRUE(QSqlQuery(db).exec(u"UPDATE Substances SET KomSus = 20, KocSus = NULL, KomSed = NULL, "
                                       u"KocSed = 17.24 WHERE SubstanceCode = 'SRC'"_s));
        // The block ends so that db is destroyed before removeDatabase runs; Qt warns when a
        // connection is removed while still in use.
        db.close();
    }
    QSqlDatabase::removeDatabase(u"edit"_s);
    // Copying from a source that holds half-pairs is what fills in the missing halves.
    Ok({u"substance"_s, u"copy"_s, u"SRC"_s, u"CPY"_s, u"Copy"_s});
    const QJsonObject copy = Substance(u"CPY"_s)[u"Substances"_s].toObject();
    // KocSus = KomSus × 1.724 = 20 × 1.724 = 34.48.
    EXPECT_NEAR(copy[u"KocSus"_s].toDouble(), 34.48, 1e-9);
    // KomSed = KocSed ÷ 1.724 = 17.24 ÷ 1.724 = 10.
    EXPECT_NEAR(copy[u"KomSed"_s].toDouble(), 10, 1e-9);
    const QJsonObject source = Substance(u"SRC"_s)[u"Substances"_s].toObject();
    EXPECT_TRUE(source[u"KocSus"_s].isNull()) << "the source stays as it was";
}

// Setting one of a pair of coupled values sets the other as the editor does.
TEST_F(SubstanceCliTest, SetKeepsCoupledValuesConsistent) {
    Ok({u"substance"_s, u"copy"_s, u"EXAMPLE_P"_s, u"PAR"_s, u"Parent"_s});
    // Each value given sets its partner: fext 0.04 gives fextrc 0.4, q10fac 0 gives iqfac 0, and
    // Kom 50 gives Koc 50 × 1.724 = 86.2.
    Ok({u"--yes"_s, u"substance"_s, u"set"_s, u"PAR"_s, u"fext=0.04"_s, u"q10fac=0"_s, u"Kom=50"_s});
    QJsonObject shown = Substance(u"PAR"_s);
    EXPECT_DOUBLE_EQ(0.4, shown[u"Substance_PRZM"_s][u"fextrc"_s].toDouble());
    EXPECT_EQ(0, shown[u"Substance_PRZM"_s][u"iqfac"_s].toInt());
    EXPECT_NEAR(86.2, shown[u"Substance_Macro"_s][u"Koc"_s].toDouble(), 1e-12);
    // The reverse direction: fextrc 0.2 gives fext 0.02, q10fac 1 gives iqfac 1, and KocSed 17.24
    // gives KomSed 10.
    Ok({u"--yes"_s, u"substance"_s, u"set"_s, u"PAR"_s, u"Substance_PRZM.fextrc=0.2"_s, u"q10fac=1"_s,
        u"KocSed=17.24"_s});
    shown = Substance(u"PAR"_s);
    EXPECT_DOUBLE_EQ(0.02, shown[u"Substance_Macro"_s][u"fext"_s].toDouble());
    EXPECT_EQ(1, shown[u"Substance_PRZM"_s][u"iqfac"_s].toInt());
    EXPECT_NEAR(10, shown[u"Substances"_s][u"KomSed"_s].toDouble(), 1e-12);
}

TEST_F(SubstanceCliTest, NewSubstanceDialogChecks) {
    struct TCase {
        QString code;
        QString name;
        QString message;
    };
    const TCase cases[] = {
        {u"  "_s, u"x"_s, u"Enter a substance code"_s},
        {u"A.B"_s, u"x"_s, u"invalid character (<space> , . / \\ ( ) : ? \" < > | *)"_s},
        {u"A B"_s, u"x"_s, u"invalid character (<space> , . / \\ ( ) : ? \" < > | *)"_s},
        {u"EXAMPLE_P"_s, u"x"_s, u"EXAMPLE_P is not a unique substance code"_s},
        {u" NEW "_s, u" "_s, u"Enter a substance name"_s},
        // Codes that differ only in letter case are one key for the database and the models.
        {u"example_p"_s, u"x"_s, u"example_p is not a unique substance code"_s},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        const QStringList shown = Refused({u"substance"_s, u"new"_s, c.code, c.name});
        ASSERT_FALSE(shown.isEmpty());
        // Only the last message line is compared, since other lines may come before it.
        EXPECT_EQ(c.message, shown.last());
    }
    // A 21-character code exits with 2, unlike the exit code 1 of the dialog checks above; its
    // message is not checked.
    Refused({u"substance"_s, u"new"_s, u"C23456789012345678901"_s, u"x"_s}, 2);
    // The case with code " NEW " was refused on its blank name, so no NEW row exists.
    EXPECT_TRUE(Listed(u"NEW"_s).isEmpty());
    // None of the refused attempts added a substance, so the listing still holds exactly its two
    // rows.
    EXPECT_EQ(2, Json({u"substances"_s})[u"substances"_s].toArray().size());
}

} // namespace
