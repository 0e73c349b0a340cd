/*
 * Checks that kelvo-cli substance import refuses paths that are not ordinary files of acceptable
 * size, and that a non-UTF-8 file is read as Latin-1 with a warning. The first test builds a
 * directory, a FIFO and an oversized file under projectsDir, uses /dev/zero, and compares the
 * substances listing before and after. The second test takes an exported file, rewrites its code
 * and name as Latin-1 bytes, and imports it.
 */
#include "support/KelvoTest.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

namespace {

struct TRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// kelvo-cli substance import on what a user might name instead of a substance file, and on a file an older
// spreadsheet wrote in Latin-1.
class SubstanceImportFileCliTest : public TInstallationTest {
protected:
    TRun Cli(const QStringList& arguments) {
        QProcess process;
        process.start(QString::fromUtf8(KELVO_CLI), QStringList{u"--install-dir"_s, InstallDir()} + arguments);
        EXPECT_TRUE(process.waitForFinished(60000)) << arguments.join(u' ').toStdString();
        TRun run;
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }
    QString File(const QString& name) const { return projectsDir.filePath(name); }
};

TEST_F(SubstanceImportFileCliTest, RefusesWhatIsNotARegularFileWithinTheLimitWithoutReadingIt) {
    // A directory whose name ends in .csv, so the extension gives no hint of its type.
    ASSERT_TRUE(QDir().mkpath(File(u"folder.csv"_s)));
    // Opening a FIFO for reading waits for a writer, so it must be refused from its type alone.
    ASSERT_EQ(::mkfifo(QFile::encodeName(File(u"fifo.csv"_s)).constData(), 0644), 0);
    {
        QFile sparse(File(u"sparse.csv"_s));
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
        // Extends the file to 51 × 1024 × 1024 bytes without writing any data, just past the 50 MB
        // limit.
        ASSERT_TRUE(sparse.resize(51LL * 1024 * 1024));
    }
    const struct {
        QString path;
        QString reason;
    } cases[] = {
        {File(u"fifo.csv"_s), u"it is a FIFO (named pipe)"_s},
        {u"/dev/zero"_s, u"it is a device"_s},
        {File(u"folder.csv"_s), u"it is a directory"_s},
        {File(u"sparse.csv"_s), u"it is 51.0 MB, more than the 50.0 MB Kelvo reads from such a file"_s},
    };
    // Snapshot of the listing, so that afterwards no refused path is seen to have added anything.
    const QString before = Cli({u"substances"_s}).out;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const TRun run = Cli({u"substance"_s, u"import"_s, c.path});
        EXPECT_EQ(run.exitCode, 1);
        // Exact standard error: one "Cannot read" line with the path and the reason.
        EXPECT_EQ(run.err, u"Cannot read %1: %2\n"_s.arg(c.path, c.reason));
    }
    EXPECT_EQ(Cli({u"substances"_s}).out, before);
}

// The exported metabolite under a new code and a name with an a-umlaut, every byte Latin-1: it comes in
// with the umlaut and a warning, never with a replacement character.
TEST_F(SubstanceImportFileCliTest, ALatin1FileComesInAsLatin1WithAWarning) {
    const QString exported = File(u"exported.csv"_s);
    ASSERT_EQ(Cli({u"substance"_s, u"export"_s, u"EXAMPLE_M1"_s, exported}).exitCode, 0);
    QFile in(exported);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray bytes = in.readAll();
    const QString name =
        QJsonDocument::fromJson(Cli({u"--json"_s, u"substance"_s, u"show"_s, u"EXAMPLE_M1"_s}).out.toUtf8())
            .object()
            .value(u"Substances"_s)
            .toObject()
            .value(u"Name"_s)
            .toString();
    ASSERT_FALSE(name.isEmpty());
    // The name must appear as Latin-1 bytes in the export for the replacement below to find it.
    ASSERT_TRUE(bytes.contains(name.toLatin1()));
    // \xE4 on its own is not valid UTF-8, so the whole file fails UTF-8 decoding.
    bytes.replace("EXAMPLE_M1", "LAT1").replace(name.toLatin1(), "M\xE4rz");
    const QString latin1 = File(u"latin1.csv"_s);
    QFile out(latin1);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();

    const TRun run = Cli({u"substance"_s, u"import"_s, latin1});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The warning is the only line on standard error, and the run still exits with 0.
    EXPECT_EQ(run.err, latin1 + u" is not UTF-8 text: it was read as Latin-1 (ISO 8859-1).\n"_s);
    const QJsonObject shown =
        QJsonDocument::fromJson(Cli({u"--json"_s, u"substance"_s, u"show"_s, u"LAT1"_s}).out.toUtf8()).object();
    // The stored name holds the a-umlaut itself.
    EXPECT_EQ(shown.value(u"Substances"_s).toObject().value(u"Name"_s).toString(), u"M\u00e4rz"_s);
}

} // namespace
