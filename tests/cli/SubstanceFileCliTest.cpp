/*
 * Checks kelvo-cli substance export and import against real files in the projects directory. It
 * covers code validation shared by typing a new code and importing one, byte-identical round trips
 * in CSV and JSON, and a semicolon-separated file with decimal commas. The Cli and Ok helpers work
 * as in the other CLI tests, and File and Write place fixture files under projectsDir. Each test
 * builds its input files first and then reads back what the CLI stored.
 */
#include "support/KelvoTest.h"

#include <QFile>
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

// Answers an empty array when the file cannot be opened, so a missing export shows up as a content
// mismatch.
QByteArray ReadAll(const QString& fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// kelvo-cli substance export and import on real files, as a scientist moves substances between a
// spreadsheet and Kelvo.
class SubstanceFileCliTest : public TInstallationTest {
protected:
    TRun Cli(const QStringList& arguments) {
        QProcess process;
        process.start(QString::fromUtf8(KELVO_CLI), QStringList{u"--install-dir"_s, InstallDir()} + arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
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
    // The ASSERT only ends this helper on failure; the calling test goes on.
    void Write(const QString& name, const QByteArray& bytes) {
        QFile file(File(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
};

// A code is taken or refused by one rule, with one message, whether typed for a new substance or read
// from a substance file.
TEST_F(SubstanceFileCliTest, ANewCodeIsCheckedByOneRuleTypedOrImported) {
    const QString invalid = u"invalid character (<space> , . / \\ ( ) : ? \" < > | *)"_s;
    struct TCase {
        QString code;
        QString refusal; // empty: taken
    } cases[] = {
        {u"A B"_s, invalid},
        {u"A.B"_s, invalid},
        {u"A*B"_s, invalid},
        {u"A:B"_s, invalid},
        {u"A\u0100B"_s, u"Substance Code 'A\u0100B' holds the character '\u0100', which the PRZM files cannot hold: "
                         u"use letters, digits and signs of Western European languages."_s},
        {u"GOOD_1"_s, {}},
        {u"\u00c9T\u00c9"_s, {}},
    };
    // The export of EXAMPLE_M1 is the template for every imported file.
    Ok({u"substance"_s, u"export"_s, u"EXAMPLE_M1"_s, File(u"one.csv"_s)});
    const QString exported = QString::fromUtf8(ReadAll(File(u"one.csv"_s)));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        // The same code is tried both ways: as a typed new substance and, below, as an imported
        // file.
        const TRun typed = Cli({u"substance"_s, u"new"_s, c.code, u"typed"_s});
        const QString file = File(u"import.csv"_s);
        QFile::remove(file);
        // Replaces every occurrence of EXAMPLE_M1 in the export with the case's code, then writes
        // the result as UTF-8.
        Write(u"import.csv"_s, QString(exported).replace(u"EXAMPLE_M1"_s, c.code).toUtf8());
        // --rename lets an accepted code that is already taken come in under another code instead
        // of being refused.
        const TRun imported = Cli({u"substance"_s, u"import"_s, u"--rename"_s, file});
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(typed.exitCode, 0) << typed.err.toStdString();
            EXPECT_EQ(imported.exitCode, 0) << imported.err.toStdString();
            continue;
        }
        EXPECT_EQ(typed.exitCode, 1);
        // For a typed code the refusal is the whole last line of standard error.
        EXPECT_EQ(typed.err.trimmed().split(u'\n').last(), c.refusal);
        EXPECT_EQ(imported.exitCode, 1);
        // For an import the refusal ends the message, which may begin with the file's position as
        // in the other import messages.
        EXPECT_TRUE(imported.err.trimmed().endsWith(c.refusal)) << imported.err.toStdString();
    }
}

TEST_F(SubstanceFileCliTest, ExportDeleteImportGivesTheSameFiles) {
    Ok({u"substance"_s, u"copy"_s, u"EXAMPLE_P"_s, u"CLIP"_s, u"Cli_parent"_s});
    Ok({u"substance"_s, u"copy"_s, u"EXAMPLE_M1"_s, u"CLIM"_s, u"Cli_metabolite"_s});
    // Scheme 2 with CLIM as the first metabolite and a PRZM fraction of 0.35, which must survive
    // the round trip.
    Ok({u"--yes"_s, u"substance"_s, u"metabolites"_s, u"CLIP"_s, u"--scheme"_s, u"2"_s, u"--m1"_s, u"CLIM"_s,
        u"--przm1"_s, u"0.35"_s});
    // Each format runs the full export, delete both, import, re-export cycle, so the second format
    // starts from the reimported rows of the first.
    for (const QString& format : {u"csv"_s, u"json"_s}) {
        const QString first = File(u"first."_s + format);
        const QString second = File(u"second."_s + format);
        Ok({u"substance"_s, u"export"_s, u"CLIP"_s, u"CLIM"_s, u"--format"_s, format, first});
        Ok({u"--yes"_s, u"substance"_s, u"delete"_s, u"CLIP"_s});
        Ok({u"--yes"_s, u"substance"_s, u"delete"_s, u"CLIM"_s});
        // With --json the import reports the added codes as an array.
        const QJsonObject imported =
            QJsonDocument::fromJson(Ok({u"--json"_s, u"substance"_s, u"import"_s, first}).out.toUtf8()).object();
        EXPECT_EQ(2, imported[u"added"_s].toArray().size()) << format.toStdString();
        Ok({u"substance"_s, u"export"_s, u"CLIP"_s, u"CLIM"_s, u"--format"_s, format, second});
        // The re-export must match the first export byte for byte.
        EXPECT_EQ(ReadAll(first), ReadAll(second)) << format.toStdString();
        EXPECT_TRUE(ReadAll(second).contains("0.35")) << "the metabolite scheme travels with the parent";
    }
    // A second import: refused, then skipped, then renamed.
    const TRun refused = Cli({u"substance"_s, u"import"_s, File(u"first.json"_s)});
    // A code that is already present is refused without --skip or --rename, and the path to the
    // conflicting value is named.
    EXPECT_EQ(1, refused.exitCode);
    EXPECT_EQ(File(u"first.json"_s) + u", $.substances[0].SubstanceCode, value \"CLIP\": the library has a substance "
                                      u"CLIP already: replace, skip or rename it\n"_s,
              refused.err);
    EXPECT_TRUE(Ok({u"substance"_s, u"import"_s, File(u"first.json"_s), u"--skip"_s}).out.contains(u"skipped CLIP, CLIM"_s));
    // The renamed copy gets the c2_ prefix.
    EXPECT_TRUE(Ok({u"substance"_s, u"import"_s, File(u"first.json"_s), u"--rename"_s}).out.contains(u"Renamed CLIP to c2_CLIP"_s));
    // --skip and --rename together exit with 2.
    EXPECT_EQ(2, Cli({u"substance"_s, u"import"_s, File(u"first.json"_s), u"--skip"_s, u"--rename"_s}).exitCode);
}

TEST_F(SubstanceFileCliTest, SpreadsheetFileWithSemicolonsDecimalCommasAndByteOrderMark) {
    // The file starts with a UTF-8 byte order mark, uses CRLF line ends and semicolons, and writes
    // numbers with decimal commas.
    Write(u"sheet.csv"_s, "\xEF\xBB\xBFSubstanceCode;Name;MolMass;SlbWatRef;DT50WatRef;DT50SedRef;vap;halflife;Kom;fext\r\n"
                          "SHEET;From a sheet;250,5;1,25;10;40;1,5e-05;20;55,5;0,04\r\n");
    Ok({u"substance"_s, u"import"_s, File(u"sheet.csv"_s)});
    const QJsonObject shown =
        QJsonDocument::fromJson(Ok({u"--json"_s, u"substance"_s, u"show"_s, u"SHEET"_s}).out.toUtf8()).object();
    EXPECT_EQ(250.5, shown[u"Substances"_s][u"MolMass"_s].toDouble());
    // Kom 55.5 sets Koc = 55.5 × 1.724, the same coupling as a typed value.
    EXPECT_EQ(55.5 * 1.724, shown[u"Substance_Macro"_s][u"Koc"_s].toDouble()) << "Koc follows Kom as when typed";
    // fext 0.04 gives fextrc 0.4, as with a typed value.
    EXPECT_EQ(0.4, shown[u"Substance_PRZM"_s][u"fextrc"_s].toDouble()) << "the wash-off factor for PRZM follows";

    // The data line has two values for three header columns.
    Write(u"short.csv"_s, "SubstanceCode;Name;MolMass\nSHORT;x\n");
    const TRun refused = Cli({u"substance"_s, u"import"_s, File(u"short.csv"_s)});
    EXPECT_EQ(1, refused.exitCode);
    // The message reports the dialect that was detected, which tells the user how the file was
    // read.
    EXPECT_EQ(File(u"short.csv"_s) + u", line 2: 2 values where the header has 3 (read as semicolon separated, "
                                      u"decimal comma)\n"_s,
              refused.err);
}

} // namespace
