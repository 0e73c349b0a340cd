/*
 * Sets, copies, exports and imports the Steps 1-2 values of a substance through kelvo-cli. SetUp
 * copies EXAMPLE_M1 to an editable substance CHK. The tests change CHK with substance set and read
 * it back from the Substance_Steps12 object of substance show --json. StoredRows counts that
 * table's rows directly in the database. Refusals are compared with texts built by Range or held
 * in LockedText.
 */
#include "store/Connection.h"
#include "support/KelvoTest.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

namespace {

// Exit code of a normal exit, or -1 when the process crashed, with both output streams decoded
// from UTF-8.
struct TRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Example: Range("-1", "Koc", "0", "17240000") gives "-1 is not a valid value for field 'Koc'. The
// allowed range is 0 to 17240000".
QString Range(const QString& value, const QString& field, const QString& low, const QString& high) {
    return u"%1 is not a valid value for field '%2'. The allowed range is %3 to %4"_s.arg(value, field, low, high);
}

// Tests look for this text in stderr when a set is attempted on a predefined substance.
const QString LockedText = u"Record is locked because it is a FOCUS predefined record"_s;

// The Steps 1-2 values of a substance are set through kelvo-cli as every other value: by the field's rule,
// refused with the same message, and never on a predefined substance.
class Steps12FieldsCliTest : public TInstallationTest {
protected:
    void SetUp() override {
        TInstallationTest::SetUp();
        // The copy runs only when the base setup succeeded; a failed copy then fails the test
        // through Ok.
        if (HasFatalFailure()) return;
        Ok({u"substance"_s, u"copy"_s, u"EXAMPLE_M1"_s, u"CHK"_s, u"checked"_s});
    }

    // The environment, locale included, is inherited unchanged, and --install-dir points the
    // command at this test's installation.
    TRun Cli(const QStringList& arguments) {
        QProcess process;
        process.start(QString::fromUtf8(KELVO_CLI), QStringList{u"--install-dir"_s, InstallDir()} + arguments);
        EXPECT_TRUE(process.waitForFinished(120000)) << arguments.join(u' ').toStdString();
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
    // An absent Substance_Steps12 object gives an empty QJsonObject, so a missing row compares
    // unequal to any stored one.
    QJsonObject Steps12Row(const QString& code) {
        const QString shown = Ok({u"--json"_s, u"substance"_s, u"show"_s, code}).out;
        return QJsonDocument::fromJson(shown.toUtf8()).object()[u"Substance_Steps12"_s].toObject();
    }
    int StoredRows(const QString& code) {
        TConnection c;
        c.Open(DatabaseFile());
        // The code is passed as a bound parameter rather than written into the SQL.
        return c.Select(u"SELECT COUNT(*) FROM Substance_Steps12 WHERE SubstanceCode = ?"_s, {code}).rows[0][0].toInt();
    }
};

TEST_F(Steps12FieldsCliTest, ValuesTakenWithinTheirRangesAndRefusedBeyond) {
    struct TCase {
        QString field;
        QString value;
        QString refusal; // empty: taken
    };
    // The cases run in order against the same CHK, so each taken value stays in place for the
    // cases after it.
    const TCase cases[] = {
        {u"Koc"_s, u"-1"_s, Range(u"-1"_s, u"Koc"_s, u"0"_s, u"17240000"_s)},
        {u"Koc"_s, u"17240001"_s, Range(u"17240001"_s, u"Koc"_s, u"0"_s, u"17240000"_s)},
        {u"DT50System"_s, u"0"_s, Range(u"0"_s, u"DT50System"_s, u"0.001"_s, u"1000000"_s)},
        {u"DT50Soil"_s, u"1000001"_s, Range(u"1000001"_s, u"DT50Soil"_s, u"0.001"_s, u"1000000"_s)},
        {u"DT50Water"_s, u"-2"_s, Range(u"-2"_s, u"DT50Water"_s, u"0.001"_s, u"1000000"_s)},
        {u"DT50Sediment"_s, u"0.0005"_s, Range(u"0.0005"_s, u"DT50Sediment"_s, u"0.001"_s, u"1000000"_s)},
        {u"MaxWaterSediment"_s, u"100.5"_s, Range(u"100.5"_s, u"MaxWaterSediment"_s, u"0"_s, u"100"_s)},
        {u"MaxSoil"_s, u"-1"_s, Range(u"-1"_s, u"MaxSoil"_s, u"0"_s, u"100"_s)},
        // The ends of the ranges are taken.
        {u"Koc"_s, u"0"_s, {}},
        {u"Koc"_s, u"17240000"_s, {}},
        {u"DT50System"_s, u"0.001"_s, {}},
        {u"DT50Soil"_s, u"1000000"_s, {}},
        {u"DT50Water"_s, u"12.5"_s, {}},
        {u"DT50Sediment"_s, u"80"_s, {}},
        {u"MaxWaterSediment"_s, u"0"_s, {}},
        {u"MaxSoil"_s, u"100"_s, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE((c.field + u'=' + c.value).toStdString());
        const QJsonObject before = Steps12Row(u"CHK"_s);
        const TRun set =
            Cli({u"--yes"_s, u"substance"_s, u"set"_s, u"CHK"_s, u"Substance_Steps12.%1=%2"_s.arg(c.field, c.value)});
        const QJsonObject after = Steps12Row(u"CHK"_s);
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(0, set.exitCode) << set.err.toStdString();
            // A taken value must change that field alone: the row equals the earlier one with just
            // this field replaced and the code CHK.
            EXPECT_EQ(c.value.toDouble(), after[c.field].toDouble());
            QJsonObject expected = before;
            expected.insert(c.field, c.value.toDouble());
            expected.insert(u"SubstanceCode"_s, u"CHK"_s);
            EXPECT_EQ(after, expected);
        } else {
            // A refused value exits with 1, contains the range text and leaves the row as it was.
            EXPECT_EQ(1, set.exitCode);
            EXPECT_TRUE(set.err.contains(c.refusal)) << set.err.toStdString();
            EXPECT_EQ(after, before);
        }
        // Setting a value never adds a second row for the substance.
        EXPECT_LE(StoredRows(u"CHK"_s), 1);
    }
    EXPECT_EQ(StoredRows(u"CHK"_s), 1);
    // A value is cleared by giving none.
    Ok({u"--yes"_s, u"substance"_s, u"set"_s, u"CHK"_s, u"Substance_Steps12.MaxSoil="_s});
    EXPECT_TRUE(Steps12Row(u"CHK"_s)[u"MaxSoil"_s].isNull());
}

// A predefined substance keeps its Steps 1-2 row as shipped, and one without a row gets none.
TEST_F(Steps12FieldsCliTest, PredefinedSubstancesRefuseEdits) {
    {
        TConnection c;
        c.Open(DatabaseFile());
        // Removing EXAMPLE_M1's row directly covers a predefined substance that has no row at all.
        c.Execute(u"DELETE FROM Substance_Steps12 WHERE SubstanceCode = 'EXAMPLE_M1'"_s);
    }
    const QJsonObject parent = Steps12Row(u"EXAMPLE_P"_s);
    ASSERT_EQ(parent[u"Koc"_s].toDouble(), 172.4);
    for (const QString& code : {u"EXAMPLE_P"_s, u"EXAMPLE_M1"_s}) {
        SCOPED_TRACE(code.toStdString());
        // Setting Koc=10 is refused on both the parent, which has a row, and EXAMPLE_M1, which has
        // none.
        const TRun set = Cli({u"--yes"_s, u"substance"_s, u"set"_s, code, u"Substance_Steps12.Koc=10"_s});
        EXPECT_EQ(1, set.exitCode);
        EXPECT_TRUE(set.err.contains(LockedText)) << set.err.toStdString();
    }
    EXPECT_EQ(Steps12Row(u"EXAMPLE_P"_s), parent);
    // The refusal must not create a row for the substance that lacked one.
    EXPECT_EQ(StoredRows(u"EXAMPLE_M1"_s), 0);
}

// A copy takes the source's Steps 1-2 values; a substance without them is copied without them.
TEST_F(Steps12FieldsCliTest, CopiesCarryTheValues) {
    // CHK was copied from EXAMPLE_M1 in SetUp; with its code replaced, its row must equal the
    // source's.
    QJsonObject copied = Steps12Row(u"CHK"_s);
    EXPECT_EQ(copied[u"MaxWaterSediment"_s].toDouble(), 15);
    copied.insert(u"SubstanceCode"_s, u"EXAMPLE_M1"_s);
    EXPECT_EQ(copied, Steps12Row(u"EXAMPLE_M1"_s));
    {
        TConnection c;
        c.Open(DatabaseFile());
        // Once CHK's row is dropped, copying CHK to CHK2 must produce no row for CHK2.
        c.Execute(u"DELETE FROM Substance_Steps12 WHERE SubstanceCode = 'CHK'"_s);
    }
    Ok({u"substance"_s, u"copy"_s, u"CHK"_s, u"CHK2"_s, u"checked_again"_s});
    EXPECT_EQ(StoredRows(u"CHK2"_s), 0);
}

} // namespace

// Exported and imported again, in either format, the values come back as they were set.
TEST_F(Steps12FieldsCliTest, ExportAndImportCarryTheValues) {
    // One set both sets Koc and clears DT50Water, so export and import must carry a value and a
    // null.
    Ok({u"--yes"_s, u"substance"_s, u"set"_s, u"CHK"_s, u"Substance_Steps12.Koc=98.7"_s,
        u"Substance_Steps12.DT50Water="_s});
    const QJsonObject set = Steps12Row(u"CHK"_s);
    ASSERT_EQ(set[u"Koc"_s].toDouble(), 98.7);
    const QTemporaryDir files;
    // For each format the file is exported, CHK is deleted, and the file is imported again. The
    // deletion, checked by zero rows, makes sure the row compared afterwards came from the file.
    for (const QString& format : {u"csv"_s, u"json"_s}) {
        SCOPED_TRACE(format.toStdString());
        const QString file = files.filePath(u"chk."_s + format);
        Ok({u"substance"_s, u"export"_s, u"CHK"_s, file});
        Ok({u"--yes"_s, u"substance"_s, u"delete"_s, u"CHK"_s});
        EXPECT_EQ(StoredRows(u"CHK"_s), 0);
        Ok({u"substance"_s, u"import"_s, file});
        EXPECT_EQ(Steps12Row(u"CHK"_s), set);
    }
}
