/*
 * Checks that three kelvo-cli commands writing a user-named file refuse hostile targets and
 * replace an existing file only when given --force. SetUp makes a user directory below the test's
 * projects and a project P for the archive command. Write puts the target path in place of FILE in
 * a command's arguments and adds --force before them or at the end, then Cli runs the process. The
 * tests check the exit code, the exact stderr message, the file contents, the user directory's
 * entries and a SHA-256 hash of the database, so any write by a refused command shows up.
 */
#include "support/KelvoTest.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// err is stderr as one string, including its trailing newline, which the expected messages spell
// out.
struct TRun {
    int exitCode = -1;
    QString err;
};

// An unreadable or missing file reads as empty, the same as an empty file.
QByteArray Content(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The three kelvo-cli commands that write a file where the user says, each given its file as FILE.
struct TWritingCommand {
    const char* name;
    QStringList arguments;
    // Where Write inserts --force: 2 places it after "substance export" or "project archive", and
    // 1 after "drift", before --crop.
    qsizetype firstArgument; // where the arguments after the command's action begin
};

// Whether --force is given, and if so before or after the command's other arguments, so both
// positions are shown to be parsed.
enum class TForce { None, First, Last };

// kelvo-cli's substance export, project archive and drift --curve on hostile paths: none of them writes
// through a link, into a device or into Kelvo's own directories, and none replaces a file without --force.
class OutputFileCliTest : public TInstallationTest {
protected:
    void SetUp() override {
        TInstallationTest::SetUp();
        if (HasFatalFailure()) return;
        // The directory the tests write into and list; it must exist before files and links are
        // made in it.
        ASSERT_TRUE(QDir().mkpath(User()));
        // A project P for the "project archive" command to archive.
        ASSERT_EQ(Cli({u"project"_s, u"create"_s, u"--substance"_s, u"EXAMPLE_P"_s, u"--name"_s, u"P"_s,
                       u"--crop"_s, u"Maize"_s, u"--root"_s, ProjectsRoot()})
                      .exitCode,
                  0);
    }
    TRun Cli(const QStringList& arguments) {
        QProcess process;
        process.start(QString::fromUtf8(KELVO_CLI), QStringList{u"--install-dir"_s, InstallDir()} + arguments);
        EXPECT_TRUE(process.waitForFinished(60000)) << arguments.join(u' ').toStdString();
        TRun run;
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }
    // The command writing into the file, --force first or last among the command's arguments.
    TRun Write(const TWritingCommand& command, const QString& file, TForce force) {
        QStringList arguments = command.arguments;
        // Replaces every argument equal to FILE, which each command holds exactly once.
        arguments.replaceInStrings(u"FILE"_s, file);
        if (force == TForce::First) arguments.insert(command.firstArgument, u"--force"_s);
        if (force == TForce::Last) arguments.append(u"--force"_s);
        return Cli(arguments);
    }
    // With no name this is the user directory itself, whose entries the tests compare.
    QString User(const QString& name = {}) const { return projectsDir.filePath(u"user/"_s + name); }
    // The directory holding the kelvo-cli binary, with a trailing slash so a file name can be
    // appended.
    QString ProgramDir() const { return QFileInfo(QString::fromUtf8(KELVO_CLI)).absolutePath() + u'/'; }
    // A hash of the whole database file, compared before and after each refused write.
    QByteArray DatabaseHash() const {
        return QCryptographicHash::hash(Content(DatabaseFile()), QCryptographicHash::Sha256);
    }

    const TWritingCommand commands[3] = {
        {"substance export", {u"substance"_s, u"export"_s, u"EXAMPLE_P"_s, u"FILE"_s}, 2},
        {"project archive", {u"project"_s, u"archive"_s, u"P"_s, u"FILE"_s}, 2},
        {"drift --curve",
         {u"drift"_s, u"--crop"_s, u"Maize"_s, u"--water"_s, u"focus_ditch"_s, u"--curve"_s, u"FILE"_s},
         1},
    };
};

// For each command: a new file is written, an existing file is refused without --force, and with
// --force in either position the file is replaced.
TEST_F(OutputFileCliTest, AnExistingFileIsReplacedOnlyWithForce) {
    for (const TWritingCommand& command : commands) {
        SCOPED_TRACE(command.name);
        const QString file = User(u"existing"_s);
        QFile::remove(file);
        // The file was removed above, so this first run writes a new file without --force.
        EXPECT_EQ(Write(command, file, TForce::None).exitCode, 0) << "a new file";
        const QByteArray written = Content(file);
        EXPECT_FALSE(written.isEmpty());

        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the user's own file");
        old.close();
        const TRun refused = Write(command, file, TForce::None);
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_EQ(refused.err, file + u" exists already; give --force to replace it\n"_s);
        EXPECT_EQ(Content(file), "the user's own file");

        for (const TForce force : {TForce::First, TForce::Last}) {
            // Rewritten before each forced run, so each replacement starts again from the user's
            // file.
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("the user's own file");
            old.close();
            const TRun forced = Write(command, file, force);
            EXPECT_EQ(forced.exitCode, 0) << forced.err.toStdString();
            // Sizes are compared rather than bytes, since the replaced file only has to be of the
            // same size as the first write, not identical.
            EXPECT_EQ(Content(file).size(), written.size());
        }
        // No temporary or backup entry may stay beside the file after the writes and refusals.
        EXPECT_EQ(QDir(User()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{u"existing"_s})
            << "nothing is left beside the file";
    }
}

TEST_F(OutputFileCliTest, RefusesPathsThatAreNeverWrittenEvenWithForce) {
    // A link to the database, a dangling link, a directory and a named pipe, each refused for its
    // own reason even with --force.
    ASSERT_TRUE(QFile::link(DatabaseFile(), User(u"database-link"_s)));
    ASSERT_TRUE(QFile::link(User(u"nothing"_s), User(u"dangling"_s)));
    ASSERT_TRUE(QDir().mkpath(User(u"folder"_s)));
    // mkfifo returns 0 on success; the pipe is made with mode 0644.
    ASSERT_EQ(::mkfifo(QFile::encodeName(User(u"fifo"_s)).constData(), 0644), 0);
    // Canonical paths because the messages name the installation and program directories by their
    // resolved paths.
    const QString installation = QDir(InstallDir()).canonicalPath();
    const QString program = QDir(ProgramDir()).canonicalPath();
    const struct {
        QString path;
        QString reason;
    } cases[] = {
        {User(u"database-link"_s), u"it is a symbolic link"_s},
        {User(u"dangling"_s), u"it is a symbolic link"_s},
        {User(u"folder"_s), u"it is a directory"_s},
        {User(u"fifo"_s), u"it is a FIFO (named pipe)"_s},
        {u"/dev/null"_s, u"it is a device"_s},
        {InstallDir() + u"data/written"_s, u"it lies inside the working installation "_s + installation},
        {DatabaseFile(), u"it lies inside the working installation "_s + installation},
        {ProgramDir() + u"written"_s, u"it lies inside the program directory "_s + program},
    };
    const QStringList user = QDir(User()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const TWritingCommand& command : commands)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(command.name) + " " + c.path.toStdString());
            const QByteArray database = DatabaseHash();
            // --force is given, so each refusal comes from what the path is or where it lies, not
            // from an existing file.
            const TRun run = Write(command, c.path, TForce::Last);
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_EQ(run.err, u"Cannot write %1: %2\n"_s.arg(c.path, c.reason));
            // A write through the link or into the installation would change the database's hash.
            EXPECT_EQ(DatabaseHash(), database);
        }
    // The user directory still holds exactly the entries it had before, so nothing was created
    // beside the targets.
    EXPECT_EQ(QDir(User()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), user);
    EXPECT_TRUE(QFileInfo(User(u"database-link"_s)).isSymLink());
    // Nothing was written through the dangling link, so its target still does not exist.
    EXPECT_FALSE(QFileInfo::exists(User(u"nothing"_s)));
    EXPECT_FALSE(QFileInfo::exists(InstallDir() + u"data/written"_s));
    EXPECT_FALSE(QFileInfo::exists(ProgramDir() + u"written"_s));
}

} // namespace
