/*
 * Tests writing output files and reading input files that lie outside the working installation.
 * The fixture points the installation and program directories at a temporary tree holding a
 * database file and a program file, and restores the saved directories afterwards. Refused writes
 * must give "Cannot write <path>: <reason>" in both replace modes and leave the database, user,
 * data and program folders unchanged. Allowed writes replace only when asked and leave no extra
 * entry, even when the write fails. Reads accept only regular files within a byte limit, judge the
 * size before reading, and turn a memory failure into a refusal.
 */
#include "foundation/OutsideFiles.h"

#include "foundation/Installation.h"
#include "support/FileSizeLimit.h"
#include "support/KelvoTest.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// An unreadable file gives a marker text rather than an empty array, so it cannot match an
// expected empty content.
QByteArray Content(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// A failed ASSERT here only returns from Put; the calling test goes on, but gtest already records
// the failure.
void Put(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A working installation with its database, a program directory and a folder of the user's, side by side.
class OutsideFilesTest : public TKelvoTest {
protected:
    // The current directories are saved before they are redirected, so TearDown can put them back.
    void SetUp() override {
        TKelvoTest::SetUp();
        ASSERT_TRUE(temp.isValid());
        m_installation = InstallationDir();
        m_program = ProgramDir();
        const QDir root(temp.path());
        for (const QString& folder : {u"install/data"_s, u"program"_s, u"user"_s})
            ASSERT_TRUE(root.mkpath(folder));
        // The folders are made first, so the redirected directories exist before any file is put
        // in them.
        SetInstallationDir(root.filePath(u"install"_s));
        SetProgramDir(root.filePath(u"program"_s));
        Put(Database(), "SQLite format 3 and the user's substances");
        Put(root.filePath(u"program/kelvo-cli"_s), "program");
    }
    // Restores in the reverse order of SetUp: the directories first, then the base teardown.
    void TearDown() override {
        SetInstallationDir(m_installation);
        SetProgramDir(m_program);
        TKelvoTest::TearDown();
    }
    QString Database() const { return temp.filePath(u"install/data/kelvo_db.sqlite"_s); }
    QString User(const QString& name) const { return temp.filePath(u"user/"_s + name); }
    // Every entry of the folder: a temporary file left behind shows here.
    QStringList Entries(const QString& folder) const {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    // The SHA-256 of the content lets a test see any change to the database without keeping a copy
    // of it.
    QByteArray Hash(const QString& path) const {
        return QCryptographicHash::hash(Content(path), QCryptographicHash::Sha256);
    }

    // The whole tree is removed when the fixture is destroyed, after TearDown.
    QTemporaryDir temp;

private:
    QString m_installation;
    QString m_program;
};

} // namespace

TEST_F(OutsideFilesTest, RefusesPathsThatAreNeverWritten) {
    const QDir root(temp.path());
    // Two links are planted, one to the database and one to nothing; both must be refused as links
    // and not followed.
    ASSERT_TRUE(QFile::link(Database(), User(u"link-to-database.csv"_s)));
    ASSERT_TRUE(QFile::link(User(u"nothing-there"_s), User(u"dangling.csv"_s)));
    ASSERT_TRUE(root.mkpath(u"user/folder.csv"_s));
    ASSERT_EQ(::mkfifo(QFile::encodeName(User(u"fifo.csv"_s)).constData(), 0644), 0);
    // A folder link into install/data: a path through it must be judged by where it really lies,
    // not by its spelling.
    ASSERT_TRUE(QFile::link(temp.filePath(u"install/data"_s), User(u"linked-data"_s)));
    const struct {
        QString path;
        QString reason;
    } cases[] = {
        {User(u"link-to-database.csv"_s), u"it is a symbolic link"_s},
        {User(u"dangling.csv"_s), u"it is a symbolic link"_s},
        {User(u"folder.csv"_s), u"it is a directory"_s},
        {User(u"fifo.csv"_s), u"it is a FIFO (named pipe)"_s},
        {u"/dev/null"_s, u"it is a device"_s},
        {User(u"missing/new.csv"_s), u"its folder %1 does not exist"_s.arg(User(u"missing"_s))},
        {Database(), u"it lies inside the working installation "_s + temp.filePath(u"install"_s)},
        {temp.filePath(u"install/data/new.csv"_s), u"it lies inside the working installation "_s + temp.filePath(u"install"_s)},
        {User(u"linked-data/new.csv"_s), u"it lies inside the working installation "_s + temp.filePath(u"install"_s)},
        {temp.filePath(u"program/kelvo-cli"_s), u"it lies inside the program directory "_s + temp.filePath(u"program"_s)},
        {temp.filePath(u"program/new.csv"_s), u"it lies inside the program directory "_s + temp.filePath(u"program"_s)},
        {QString(), u"no file name is given"_s},
    };
    // The snapshots are taken after everything has been planted and before any write, so only
    // changes made by the writes can show.
    const QByteArray database = Hash(Database());
    const QStringList data = Entries(temp.filePath(u"install/data"_s));
    const QStringList user = Entries(temp.filePath(u"user"_s));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(OutputFileRefusal(c.path), c.reason);
        // Each path is tried in both modes. The refusal must give the reason, so an
        // EOutputFileExists counts as a failure even under Refuse.
        for (const TExistingOutput existing : {TExistingOutput::Refuse, TExistingOutput::Replace}) {
            try {
                WriteOutputFile(c.path, "written", existing);
                // Reached only when WriteOutputFile threw nothing.
                ADD_FAILURE() << "written";
            } catch (const EOutputFileExists& e) {
                ADD_FAILURE() << e.Message().toStdString();
            } catch (const EKelvoError& e) {
                EXPECT_EQ(e.Message(), u"Cannot write %1: %2"_s.arg(c.path, c.reason));
            }
        }
    }
    EXPECT_EQ(Hash(Database()), database);
    EXPECT_EQ(Entries(temp.filePath(u"install/data"_s)), data);
    EXPECT_EQ(Entries(temp.filePath(u"user"_s)), user);
    // The program directory must still hold only the program file: nothing is created beside it.
    EXPECT_EQ(Entries(temp.filePath(u"program"_s)), QStringList{u"kelvo-cli"_s});
    // The FIFO and the folder must still be what they were, not replaced by a regular file.
    EXPECT_TRUE(QFileInfo(User(u"fifo.csv"_s)).exists());
    EXPECT_TRUE(QFileInfo(User(u"folder.csv"_s)).isDir());
}

TEST_F(OutsideFilesTest, WritesANewFileAndReplacesAnExistingOneOnlyWhenAsked) {
    const QString file = User(u"substances.csv"_s);
    // An empty refusal means the path may be written.
    EXPECT_TRUE(OutputFileRefusal(file).isEmpty());
    EXPECT_FALSE(OutputFileExists(file));
    WriteOutputFile(file, "first", TExistingOutput::Refuse);
    EXPECT_EQ(Content(file), "first");
    EXPECT_TRUE(OutputFileExists(file));

    // umask can only be read by setting it, so it is set to 0 and at once put back.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &status), 0);
    // The new file gets mode 0644 less the umask: umask 022 gives 0644, umask 077 gives 0600.
    EXPECT_EQ(status.st_mode & 0777, 0644 & ~mask);

    try {
        WriteOutputFile(file, "second", TExistingOutput::Refuse);
        ADD_FAILURE() << "replaced without being asked to";
    } catch (const EOutputFileExists& e) {
        // The exception names the path both in its message and through Path().
        EXPECT_EQ(e.Message(), file + u" exists already"_s);
        EXPECT_EQ(e.Path(), file);
    }
    EXPECT_EQ(Content(file), "first");
    WriteOutputFile(file, "second", TExistingOutput::Replace);
    EXPECT_EQ(Content(file), "second");
    // Only the target remains, so replacing left no temporary file behind.
    EXPECT_EQ(Entries(temp.filePath(u"user"_s)), QStringList{u"substances.csv"_s});
}

// A relative name is a file of the current directory, which may be inside the installation.
TEST_F(OutsideFilesTest, ARelativeNameIsJudgedWhereItLies) {
    // The current directory is saved because the test changes it twice.
    const QString current = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(temp.filePath(u"install/data"_s)));
    // Here the name resolves to install/data/kelvo_db.sqlite, the database itself.
    const QString refusal = OutputFileRefusal(u"kelvo_db.sqlite"_s);
    ASSERT_TRUE(QDir::setCurrent(temp.filePath(u"user"_s)));
    const QString allowed = OutputFileRefusal(u"archive.kelvo.zip"_s);
    WriteOutputFile(u"archive.kelvo.zip"_s, "zip", TExistingOutput::Refuse);
    // The checks come after the directory is restored, so a failed EXPECT does not leave later
    // tests in a changed directory.
    ASSERT_TRUE(QDir::setCurrent(current));
    EXPECT_EQ(refusal, u"it lies inside the working installation "_s + temp.filePath(u"install"_s));
    EXPECT_EQ(allowed, QString());
    EXPECT_EQ(Content(User(u"archive.kelvo.zip"_s)), "zip");
}

// A disk that fills up while the new content is written: the old file stays whole and nothing else stays.
TEST_F(OutsideFilesTest, AFailedWriteLeavesTheOldFileWhole) {
    const QString file = User(u"curve.csv"_s);
    Put(file, "the old curve");
    // The size limit of 1000 bytes is far below the 5000 bytes written, so the write fails partway
    // with EFBIG.
    const TLimitedOutcome outcome = RunWithFileSizeLimit(1000, ui, [&file] {
        WriteOutputFile(file, QByteArray(5000, 'x'), TExistingOutput::Replace);
    });
    EXPECT_TRUE(outcome.ended);
    EXPECT_EQ(outcome.error, u"Cannot write %1: %2"_s.arg(file, QString::fromLocal8Bit(std::strerror(EFBIG))));
    EXPECT_EQ(Content(file), "the old curve");
    // No temporary file is left beside the old one.
    EXPECT_EQ(Entries(temp.filePath(u"user"_s)), QStringList{u"curve.csv"_s});
}

TEST_F(OutsideFilesTest, ReadsOnlyARegularFileWithinTheLimit) {
    // The small file is exactly the limit and is read; the large one is one byte over and is
    // refused, so a size equal to the limit is allowed.
    constexpr qint64 limit = 1000;
    Put(User(u"small.csv"_s), QByteArray(limit, 'a'));
    Put(User(u"large.csv"_s), QByteArray(limit + 1, 'b'));
    // Unlike writing, reading follows a link to a regular file. A link to a device is still
    // refused as a device, so the link's target is what gets judged.
    ASSERT_TRUE(QFile::link(User(u"small.csv"_s), User(u"link.csv"_s)));
    ASSERT_TRUE(QFile::link(u"/dev/zero"_s, User(u"zero.csv"_s)));
    ASSERT_TRUE(QDir(temp.path()).mkpath(u"user/folder.csv"_s));
    // Nobody ever writes to the FIFO: a reader that opened it for reading would wait forever.
    ASSERT_EQ(::mkfifo(QFile::encodeName(User(u"fifo.csv"_s)).constData(), 0644), 0);
    const QString tooLarge = u"it is %1, more than the %2 Kelvo reads from such a file"_s.arg(
        FileSizeText(limit + 1), FileSizeText(limit));
    const struct {
        QString path;
        QString refusal; // empty: read
        QByteArray content;
    } cases[] = {
        {User(u"small.csv"_s), {}, QByteArray(limit, 'a')},
        {User(u"link.csv"_s), {}, QByteArray(limit, 'a')},
        {User(u"large.csv"_s), tooLarge, {}},
        {u"/dev/zero"_s, u"it is a device"_s, {}},
        {User(u"zero.csv"_s), u"it is a device"_s, {}},
        {User(u"fifo.csv"_s), u"it is a FIFO (named pipe)"_s, {}},
        {User(u"folder.csv"_s), u"it is a directory"_s, {}},
        {User(u"missing.csv"_s), QString::fromLocal8Bit(std::strerror(ENOENT)), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        try {
            // A successful read is allowed only for cases with no refusal; any refusal must match
            // the expected message.
            EXPECT_EQ(ReadOutsideFile(c.path, limit), c.content);
            EXPECT_TRUE(c.refusal.isEmpty());
        } catch (const EKelvoError& e) {
            EXPECT_EQ(e.Message(), u"Cannot read %1: %2"_s.arg(c.path, c.refusal));
        }
    }
}

// The size is judged before anything is read: a sparse file larger than the limit costs no memory.
TEST_F(OutsideFilesTest, RefusesALargeFileBeforeReadingIt) {
    // A sparse file has its full size on disk, which the size check sees, but holds no data.
    const QString file = User(u"sparse.csv"_s);
    {
        QFile sparse(file);
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
        // SubstanceFileLimit reads as 50.0 MB, so one MiB more reads as 51.0 MB in the message.
        ASSERT_TRUE(sparse.resize(SubstanceFileLimit + 1024 * 1024));
    }
    try {
        // The refusal comes from constructing TOutsideFile, before any read.
        TOutsideFile opened(file, SubstanceFileLimit);
        ADD_FAILURE() << "opened";
    } catch (const EKelvoError& e) {
        EXPECT_EQ(e.Message(),
                  u"Cannot read %1: it is 51.0 MB, more than the 50.0 MB Kelvo reads from such a file"_s.arg(file));
    }
}

TEST_F(OutsideFilesTest, AnOpenedFileIsReadThroughItsDescriptor) {
    const QString file = User(u"archive.kelvo.zip"_s);
    Put(file, "PK zip bytes");
    TOutsideFile opened(file, ArchiveTotalLimit);
    // 12 is the length of "PK zip bytes".
    EXPECT_EQ(opened.Size(), 12);
    EXPECT_EQ(opened.Path(), file);
    char start[2] = {};
    // Reading two bytes through the descriptor does not shorten what ReadAll returns: it still
    // gives the whole content.
    ASSERT_EQ(::read(opened.Descriptor(), start, 2), 2);
    EXPECT_EQ(QByteArray(start, 2), "PK");
    EXPECT_EQ(opened.ReadAll(), "PK zip bytes");
}

// A file too large for memory: Qt refuses the buffer before asking the allocator, so this runs under the
// sanitizers too. It needs a file system whose files may be that large (tmpfs).
TEST_F(OutsideFilesTest, AMemoryFailureIsARefusal) {
    // The test is skipped rather than failed when /dev/shm or a file that large is not available.
    QTemporaryDir shm(u"/dev/shm/kelvo-test-XXXXXX"_s);
    if (!shm.isValid()) GTEST_SKIP() << "no /dev/shm";
    const QString file = shm.filePath(u"huge.csv"_s);
    {
        QFile huge(file);
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        if (!huge.resize(std::numeric_limits<qint64>::max() - 1)) GTEST_SKIP() << "no file that large on /dev/shm";
    }
    try {
        // The limit is the largest qint64, so the size check passes and only the memory for the
        // buffer can fail.
        ReadOutsideFile(file, std::numeric_limits<qint64>::max());
        ADD_FAILURE() << "read";
    } catch (const EKelvoError& e) {
        EXPECT_EQ(e.Message(), u"Not enough memory to read "_s + file);
    }
}

// 1023 stays in bytes and 1024 is 1.0 KB, so the units step at powers of 1024; larger sizes keep
// one decimal.
TEST(FileSizeText, NamesTheUnit) {
    const struct {
        qint64 bytes;
        QString text;
    } cases[] = {{0, u"0 bytes"_s},
                 {1023, u"1023 bytes"_s},
                 {1024, u"1.0 KB"_s},
                 {SubstanceFileLimit, u"50.0 MB"_s},
                 {SubstanceFileLimit + 1024 * 1024, u"51.0 MB"_s},
                 {ArchiveTotalLimit, u"1.0 GB"_s}};
    for (const auto& c : cases)
        EXPECT_EQ(FileSizeText(c.bytes), c.text) << c.bytes;
}
