/*
 * Checks how substance files are written and read. A comment that a spreadsheet would take for a
 * formula is exported with a leading quote, yet comes back unchanged from both CSV and JSON. A
 * file that fails as UTF-8 is read as Latin-1 with one warning. Anything that is not a regular
 * file within the size limit is refused with a message naming the reason. Each test works on the
 * fixture's data module and, for files on disk, on its projectsDir folder.
 */
#include "domain/SubstanceExchangeFormat.h"
#include "foundation/Errors.h"
#include "foundation/OutsideFiles.h"
#include "store/CsvReader.h"
#include "support/DataModuleTest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Writes bytes to path, replacing any file there. ASSERT_* in a void helper returns only from Put,
// so after a failed write the calling test keeps running but is marked as failed.
void Put(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

class SubstanceFileSafetyTest : public TDataModuleTest {};

// What a spreadsheet would run as a formula is written with a leading quote, and read back without it:
// every text comes back byte for byte, one beginning with a quote too; numbers stay as they are.
TEST_F(SubstanceFileSafetyTest, FormulaLikeTextsAreQuotedForSpreadsheetsAndComeBackWhole) {
    // cell is the expected text of the Comment column. A quote is put before text starting with =,
    // +, -, @, tab, CR or a quote, but not before a whole number such as -1.5, -3e-5 or +2.
    const struct {
        QString text;
        QString cell; // as a spreadsheet reads the cell
    } cases[] = {
        {u"=1+2"_s, u"'=1+2"_s},
        {u"=HYPERLINK(\"http://x\")"_s, u"'=HYPERLINK(\"http://x\")"_s},
        {u"+x"_s, u"'+x"_s},
        {u"-x"_s, u"'-x"_s},
        {u"@x"_s, u"'@x"_s},
        {u"\tx"_s, u"'\tx"_s},
        {u"\rx"_s, u"'\rx"_s},
        {u"'x"_s, u"''x"_s},
        {u"''x"_s, u"'''x"_s},
        {u"'-1.5"_s, u"''-1.5"_s},
        {u"'"_s, u"''"_s},
        {u"-1.5"_s, u"-1.5"_s},
        {u"-3e-5"_s, u"-3e-5"_s},
        {u"+2"_s, u"+2"_s},
        {u"plain"_s, u"plain"_s},
        {u"x=1"_s, u"x=1"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Each case overwrites the same Comment of EXAMPLE_P, so the exports below see only this
        // case's text.
        dm->dbKelvoADO.Execute(u"UPDATE Substances SET Comment = ? WHERE SubstanceCode = 'EXAMPLE_P'"_s, {c.text});
        const QByteArray exported = ExportSubstances(*dm, {u"EXAMPLE_P"_s}, TSubstanceFileFormat::Csv);

        const QString text = QString::fromUtf8(exported);
        // Everything up to the first newline is dropped before splitting, so the export's first
        // line is not parsed. The rest must split into exactly a header row and one substance row.
        const QVector<TCsvRow> rows = SplitCsvRows(text.mid(text.indexOf(u'\n') + 1), u"export"_s);
        ASSERT_EQ(rows.size(), 2);
        // The column is found by its header name, so the check does not depend on column order.
        const qsizetype comment = rows[0].cells.indexOf(u"Comment"_s);
        ASSERT_GE(comment, 0);
        EXPECT_EQ(rows[1].cells.value(comment), c.cell);

        // Both formats must restore the text as typed: "'x" is exported as "''x" in CSV and read
        // back as "'x".
        for (const TSubstanceFileFormat format : {TSubstanceFileFormat::Csv, TSubstanceFileFormat::Json}) {
            const TSubstanceFile file =
                ReadSubstanceFile(ExportSubstances(*dm, {u"EXAMPLE_P"_s}, format), u"export"_s);
            ASSERT_EQ(file.records.size(), 1);
            const TSubstanceValue* read = file.records[0].find(u"Comment"_s);
            ASSERT_NE(read, nullptr);
            EXPECT_EQ(read->value.toString(), c.text) << int(format);
        }
    }
}

// A file that is not UTF-8 is Latin-1 from an older spreadsheet: read so, with a warning, never with
// replacement characters; UTF-8 with or without a byte order mark is read as it is.
TEST_F(SubstanceFileSafetyTest, ALatin1FileIsReadAsLatin1WithAWarning) {
    const QByteArray header = "SubstanceCode,IsParent,Name\n";
    // latin1 says whether the reader must report the file as Latin-1. utf8.csv and bom.csv hold
    // the same name as UTF-8, the second behind a UTF-8 byte order mark, and both must read
    // without a warning.
    const struct {
        const char* name;
        QByteArray bytes;
        bool latin1;
    } cases[] = {
        {"latin1.csv", header + "L1,1,Pestizid M\xE4rz \xB5g\n", true},
        {"utf8.csv", header + "L1,1,Pestizid M\xC3\xA4rz \xC2\xB5g\n", false},
        {"bom.csv", "\xEF\xBB\xBF" + header + "L1,1,Pestizid M\xC3\xA4rz \xC2\xB5g\n", false},
        {"latin1.json",
         "{\"format\": \"kelvo-substances\", \"version\": 1, \"substances\": [{\"SubstanceCode\": \"L1\", "
         "\"Name\": \"Pestizid M\xE4rz \xB5g\"}]}",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = projectsDir.filePath(QString::fromLatin1(c.name));
        Put(path, c.bytes);
        // Reads from the path, so decoding and the warning go through the file reader rather than
        // the byte reader used in the first test.
        const TSubstanceFile file = ReadSubstanceFileFrom(path);
        EXPECT_EQ(file.latin1, c.latin1);
        ASSERT_EQ(file.records.size(), 1);
        const QString name = file.records[0].find(u"Name"_s)->value.toString();
        EXPECT_EQ(name, u"Pestizid M\u00e4rz \u00b5g"_s);
        EXPECT_FALSE(name.contains(QChar::ReplacementCharacter));
        // The warning names the full path. It must appear once for a Latin-1 file, and a UTF-8
        // file must produce no text at all.
        const QStringList expected{path + u" is not UTF-8 text: it was read as Latin-1 (ISO 8859-1)."_s};
        EXPECT_EQ(ui.TakeTexts(), c.latin1 ? expected : QStringList());
    }
}

// What is not a regular file within 50 MB is refused before it is read.
TEST_F(SubstanceFileSafetyTest, OnlyARegularFileWithinTheLimitIsRead) {
    const QDir dir(projectsDir.path());
    // A directory named like a CSV file shows that the extension alone does not let anything
    // through.
    ASSERT_TRUE(dir.mkpath(u"folder.csv"_s));
    // Opening a named pipe for reading blocks until a writer appears, so the reader must refuse it
    // by its type, or this test would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(u"fifo.csv"_s)).constData(), 0644), 0);
    {
        QFile sparse(dir.filePath(u"sparse.csv"_s));
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
        // Resizing extends the file without writing data, so it is cheap to make yet over the
        // limit. 51 × 1024 × 1024 bytes must be reported as 51.0 MB.
        ASSERT_TRUE(sparse.resize(51LL * 1024 * 1024));
    }
    const struct {
        QString path;
        QString reason;
    } cases[] = {
        {dir.filePath(u"fifo.csv"_s), u"it is a FIFO (named pipe)"_s},
        {u"/dev/zero"_s, u"it is a device"_s},
        {dir.filePath(u"folder.csv"_s), u"it is a directory"_s},
        {dir.filePath(u"sparse.csv"_s), u"it is 51.0 MB, more than the 50.0 MB Kelvo reads from such a file"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Any normal return fails the case. Only an EKelvoError with the exact message passes, and
        // any other exception escapes the test.
        try {
            ReadSubstanceFileFrom(c.path);
            ADD_FAILURE() << "read";
        } catch (const EKelvoError& e) {
            EXPECT_EQ(e.Message(), u"Cannot read %1: %2"_s.arg(c.path, c.reason));
        }
    }
}

} // namespace
