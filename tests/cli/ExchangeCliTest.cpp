/*
 * Tests kelvo-cli's PRZM commands end to end by running the built program as a child process on
 * the test installation. Cli starts it with --install-dir and, optionally, a locale environment.
 * Ok adds the exit-code check, and Json parses --json output. DataFile and PutDataFile read and
 * replace the PRZM chemical data file, so a test can append a record from NewRecord or damage the
 * file before import, write or records runs. Results are checked on the file's bytes, on substance
 * show output and on database tables read directly through TConnection.
 */
#include "support/KelvoTest.h"

#include "export/PRZMSubstance.h"
#include "store/Connection.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>

using namespace Qt::Literals::StringLiterals;

namespace {

// exitCode stays -1 when the process did not exit normally, so a crash never reads as success or
// as an ordinary failure code.
struct TRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// kelvo-cli przm records, exchange import and exchange write on the test installation, whose chemical
// data file holds EXAMPLE_P with EXAMPLE_M1.
class ExchangeCliTest : public TInstallationTest {
protected:
    // Runs kelvo-cli, in a process whose regional settings are those of the locale name when one is given.
    TRun Cli(const QStringList& arguments, const QString& localeName = {}) {
        QProcess process;
        // With no locale name the child inherits this process's environment unchanged.
        if (!localeName.isEmpty()) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            // All three variables get the name, so the numeric format follows it whatever the
            // inherited environment sets.
            for (const QString& name : {u"LANG"_s, u"LC_ALL"_s, u"LC_NUMERIC"_s})
                environment.insert(name, localeName);
            process.setProcessEnvironment(environment);
        }
        process.start(QString::fromUtf8(KELVO_CLI),
                      QStringList{u"--install-dir"_s, InstallDir()} + arguments);
        // A timeout of 60 seconds is reported as a failure, but whatever output there is is still
        // collected below.
        EXPECT_TRUE(process.waitForFinished(60000)) << "kelvo-cli did not end";
        TRun run;
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }
    TRun Ok(const QStringList& arguments, const QString& localeName = {}) {
        const TRun run = Cli(arguments, localeName);
        EXPECT_EQ(0, run.exitCode) << arguments.join(u' ').toStdString() << ": " << run.err.toStdString();
        return run;
    }
    QJsonObject Json(const QStringList& arguments) {
        // Output that is not a JSON object parses to an empty object, so the callers' field checks
        // fail instead of crashing.
        return QJsonDocument::fromJson(Ok(arguments + QStringList{u"--json"_s}).out.toUtf8()).object();
    }

    QString DataFileName() const { return InstallDir() + u"PRZM/wpic/chmdat.dat"_s; }
    QByteArray DataFile() const {
        QFile file(DataFileName());
        // A missing or unreadable file reads as empty bytes.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void PutDataFile(const QByteArray& bytes) const {
        QFile file(DataFileName());
        // A failed open ends only this helper, not the calling test.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A record of a new parent with one metabolite, as PRZM would hold it.
    static QByteArray NewRecord() {
        TPRZM_Substance record;
        record.key = u"CLIP"_s;
        record.icombo3 = 2;
        record.iset1 = record.iset2 = record.iset3 = 2;
        for (int j = 1; j <= 2; ++j) {
            TPRZMChemical& c = record.Chemical(j);
            c.name = j == 1 ? u"CLIP"_s : u"CLIM"_s;
            c.kdtyp = 1;
            c.kdsp = 172.4;
            c.drate1a = 30;
            c.fextrc = 0.5;
            c.solub = 12.5;
            c.mwght = j == 1 ? 250 : 125;
            c.vapourPressure = 0.2;
            c.enthalpy = 397.1;
            c.airDiffusion = 4300;
        }
        // The third chemical copies the parent with a blank name, the same shape as the installed
        // record, whose third chemical has a blank name but carries values (see the listing test).
        record.Chemical(3) = record.Chemical(1);
        record.Chemical(3).name.clear();
        // The bytes of one whole record, ready to append to the data file.
        return record.ToRecord();
    }
};

TEST_F(ExchangeCliTest, RecordsAreListedAsTheSystemReadsThem) {
    const QJsonObject listed = Json({u"przm"_s, u"records"_s});
    EXPECT_EQ(DataFileName(), listed[u"file"_s].toString());
    const QJsonArray records = listed[u"records"_s].toArray();
    ASSERT_EQ(1, records.size());
    const QJsonObject record = records[0].toObject();
    // Keys and names keep their fixed width of 20 characters as stored in the file: nine letters
    // plus eleven spaces here.
    EXPECT_EQ(u"EXAMPLE_P           "_s, record[u"key"_s].toString());
    EXPECT_EQ(2, record[u"icombo3"_s].toInt());
    EXPECT_EQ(2, record[u"iset3"_s].toInt());
    const QJsonArray chemicals = record[u"chemicals"_s].toArray();
    ASSERT_EQ(3, chemicals.size());
    EXPECT_EQ(u"EXAMPLE_M1          "_s, chemicals[1][u"name"_s].toString());
    EXPECT_DOUBLE_EQ(86.2, chemicals[1][u"kdsp"_s].toDouble());
    EXPECT_EQ(QString(20, u' '), chemicals[2][u"name"_s].toString());
    EXPECT_DOUBLE_EQ(397.1, chemicals[2][u"enthalpy"_s].toDouble());
    // Each chemical carries its spare reals too, five of them.
    EXPECT_EQ(5, chemicals[0][u"spareReals"_s].toArray().size());

    const TRun text = Ok({u"przm"_s, u"records"_s});
    // The text listing starts with the record's three chemical names at full width, joined by " -
    // ", the blank third one included.
    EXPECT_TRUE(
        text.out.startsWith(u"EXAMPLE_P            - EXAMPLE_M1           - "_s + QString(20, u' ') + u'\n'))
        << text.out.toStdString();
    // The listing ends with a count of records and the file it read.
    EXPECT_TRUE(text.out.endsWith(u"1 records in %1\n"_s.arg(DataFileName()))) << text.out.toStdString();
}

TEST_F(ExchangeCliTest, ImportTakesNewSubstancesOverAndWriteRewritesTheFile) {
    // The installed record plus the appended one makes the 2 records the import reports.
    PutDataFile(DataFile() + NewRecord());
    EXPECT_EQ(u"PRZM: read 2 records from %1; new substances: CLIP, CLIM"_s.arg(DataFileName()),
              Ok({u"exchange"_s, u"import"_s}).out.section(u'\n', 0, 0));
    const QJsonObject shown = Json({u"substance"_s, u"show"_s, u"CLIP"_s});
    // The imported parent gets subSource 3 and names the file's second chemical as its first
    // metabolite.
    EXPECT_EQ(3, shown[u"Substances"_s][u"subSource"_s].toInt())
        << QJsonDocument(shown).toJson().toStdString();
    EXPECT_EQ(u"CLIM"_s, shown[u"Substances"_s][u"MetSubCode1"_s].toString());

    // A second import of the same file finds nothing new but still reads both records.
    const QJsonObject again = Json({u"exchange"_s, u"import"_s});
    EXPECT_EQ(QJsonArray(), again[u"PRZM"_s][u"newSubstances"_s].toArray());
    EXPECT_EQ(2, again[u"PRZM"_s][u"records"_s].toInt());

    const QByteArray before = DataFile();
    // Emptying the file makes write rebuild it in full; equal bytes afterwards show that write
    // reproduces exactly what import read.
    PutDataFile(QByteArray());
    EXPECT_EQ(u"PRZM: wrote 2 records to %1"_s.arg(DataFileName()),
              Ok({u"exchange"_s, u"write"_s}).out.section(u'\n', 1, 1));
    EXPECT_EQ(before, DataFile());
}

// A substance of the file that lost its PRZM row (an earlier import stopped half-way) gets it back.
TEST_F(ExchangeCliTest, TheNextImportRepairsASubstanceWithoutItsPrzmRow) {
    PutDataFile(DataFile() + NewRecord());
    Ok({u"exchange"_s, u"import"_s});
    // Each call opens its own connection, so it sees what the kelvo-cli process before it left in
    // the database.
    const auto przmRows = [&] {
        TConnection db;
        db.Open(DatabaseFile());
        return db.Select(u"SELECT count(*) FROM Substance_PRZM WHERE SubstanceCode = 'CLIP'"_s).rows[0][0].toInt();
    };
    ASSERT_EQ(przmRows(), 1);
    {
        // The deletion runs in its own block, so this connection is out of scope before kelvo-cli
        // runs again.
        TConnection db;
        db.Open(DatabaseFile());
        db.Execute(u"DELETE FROM Substance_PRZM WHERE SubstanceCode = 'CLIP'"_s);
    }
    ASSERT_EQ(przmRows(), 0);
    // The second import finds CLIP already known but without its PRZM row, and rebuilds the row
    // from the file.
    Ok({u"exchange"_s, u"import"_s});
    EXPECT_EQ(przmRows(), 1);
    EXPECT_DOUBLE_EQ(Json({u"substance"_s, u"show"_s, u"CLIP"_s})[u"Substance_PRZM"_s][u"kdsp"_s].toDouble(), 172.4)
        << "the row carries the file's values";
}

TEST_F(ExchangeCliTest, ACommaDecimalProcessWritesAndReadsWithPointsAndShowsCommas) {
    PutDataFile(DataFile() + NewRecord());
    // Importing in a decimal-comma locale must still read the file's points: 12.5 and 172.4 arrive
    // intact.
    Ok({u"exchange"_s, u"import"_s}, u"de_DE.UTF-8"_s);
    const QJsonObject shown = Json({u"substance"_s, u"show"_s, u"CLIP"_s});
    EXPECT_DOUBLE_EQ(12.5, shown[u"Substances"_s][u"SlbWatRef"_s].toDouble());
    EXPECT_DOUBLE_EQ(172.4, shown[u"Substances"_s][u"KocSol"_s].toDouble());

    Ok({u"exchange"_s, u"write"_s});
    const QByteArray english = DataFile();
    // Writing in the German locale gives the same bytes as writing without it, so the file always
    // gets points.
    Ok({u"exchange"_s, u"write"_s}, u"de_DE.UTF-8"_s);
    EXPECT_EQ(english, DataFile());

    // The listing shows numbers in the user's format, which is back in force after the reading.
    const TRun german = Ok({u"przm"_s, u"records"_s}, u"de_DE.UTF-8"_s);
    // Only the listing follows the locale: 172.4 shows as "172,4".
    EXPECT_TRUE(german.out.contains(u" kdsp=172,4 "_s)) << german.out.toStdString();
    EXPECT_TRUE(german.out.contains(u" solub=12,5 "_s)) << german.out.toStdString();
}

TEST_F(ExchangeCliTest, ADamagedFileIsReportedAndNothingIsImported) {
    // The one-record file plus 100 spaces gives the 860 bytes of the message; one record is
    // therefore 760 bytes, and 860 is not a multiple of it.
    PutDataFile(DataFile() + QByteArray(100, ' '));
    const QString message =
        u"The PRZM chemical data file %1 is damaged: its size of 860 bytes is not a multiple of 760"_s.arg(
            DataFileName());
    const TRun import = Cli({u"exchange"_s, u"import"_s});
    EXPECT_EQ(1, import.exitCode);
    // Import exits with 1 and reports PRZM as not available, so nothing of the file is taken over.
    EXPECT_EQ(u"PRZM: not available"_s, import.out.section(u'\n', 0, 0));
    EXPECT_TRUE(import.err.contains(message)) << import.err.toStdString();

    const TRun records = Cli({u"przm"_s, u"records"_s});
    EXPECT_EQ(1, records.exitCode);
    EXPECT_TRUE(records.err.contains(message)) << records.err.toStdString();
}

TEST_F(ExchangeCliTest, AnIncompleteSubstanceLeftOutOfTheModelsIsNamedWithWhatItMisses) {
    // --yes answers whatever substance new asks; HALF is left with only its code and description,
    // so it is incompletely defined.
    Ok({u"--yes"_s, u"substance"_s, u"new"_s, u"HALF"_s, u"half done"_s});
    // The third line of write's output names the substances left out.
    const QString line = Ok({u"exchange"_s, u"write"_s}).out.section(u'\n', 2, 2);
    EXPECT_TRUE(line.startsWith(u"Not written, incompletely defined: HALF (missing: "_s)) << line.toStdString();
    EXPECT_TRUE(line.contains(u"Soil Half-life time (d)"_s)) << line.toStdString();
    const QJsonArray incomplete = Json({u"exchange"_s, u"write"_s})[u"incomplete"_s].toArray();
    ASSERT_EQ(incomplete.size(), 1);
    // The JSON entry is the text after the first ": ", that is "HALF (missing: ...)".
    EXPECT_EQ(incomplete[0].toString(), line.section(u": "_s, 1));
}

// A value that does not fit PRZM's file is found before either model is written: MACRO keeps its rows too.
TEST_F(ExchangeCliTest, AWriteThatFailsLeavesTheFileAndSaysWhy) {
    const QByteArray before = DataFile();
    // Dumps MACRO's compound and metab tables as sorted "|"-joined rows, so two snapshots can be
    // compared as lists.
    const auto macroRows = [&] {
        TConnection macro;
        macro.Open(InstallDir() + u"MACRO/pest_focus.sqlite"_s);
        QStringList rows;
        for (const char* table : {"compound", "metab"})
            for (const TSqlRow& row :
                 macro.Select(u"SELECT * FROM %1 ORDER BY 1"_s.arg(QString::fromLatin1(table))).rows) {
                QStringList values;
                for (const QVariant& value : row)
                    values << value.toString();
                rows << values.join(u'|');
            }
        return rows;
    };
    // A copy of EXAMPLE_P gives a complete substance whose PRZM row can then be spoiled.
    Ok({u"--yes"_s, u"substance"_s, u"copy"_s, u"EXAMPLE_P"_s, u"COPYP"_s, u"Copy"_s});
    // Stored before the field refused such a value (an older Kelvo's database): the writer still refuses it.
    {
        TConnection db;
        db.Open(InstallDir() + u"data/kelvo_db.sqlite"_s);
        // Written straight into the database, past the field's check: 1234 has four digits where
        // the file's field has three characters.
        db.Execute(u"UPDATE Substance_PRZM SET dknum = 1234 WHERE SubstanceCode = 'COPYP'"_s);
    }
    const QStringList macroBefore = macroRows();
    // --json goes before the command here, so "done" flags can be read for each model.
    const TRun write = Cli({u"--json"_s, u"exchange"_s, u"write"_s});
    EXPECT_EQ(1, write.exitCode);
    EXPECT_FALSE(QJsonDocument::fromJson(write.out.toUtf8())[u"PRZM"_s][u"done"_s].toBool());
    EXPECT_TRUE(
        write.err.contains(u"Substance COPYP: the value 1234 of dknum [1] does not fit its field of 3 "
                           "characters in the PRZM chemical data file"_s))
        << write.err.toStdString();
    // The refusal comes before anything is written: the PRZM file keeps its bytes and MACRO keeps
    // its rows.
    EXPECT_EQ(before, DataFile());
    EXPECT_EQ(macroRows(), macroBefore);
    EXPECT_FALSE(QJsonDocument::fromJson(write.out.toUtf8())[u"MACRO"_s][u"done"_s].toBool());
}

} // namespace
