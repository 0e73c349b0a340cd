/*
 * Runs kelvo-cli as a child process against a test installation and checks what project archive,
 * archive verify and project restore leave on disk and in the database. SetUp creates and exports
 * project P under ProjectsRoot(), and every process goes through Start, which gives it a HOME
 * inside the fixture's own temporary directory. Finished waits for a started process and collects
 * its exit code and output; Cli joins the two, and Ok also expects exit code 0. Files, Listing,
 * DatabaseState and Projects take snapshots, so each test compares disk and tables before and
 * after a command.
 */
#include "domain/Project.h"
#include "foundation/SafeFolders.h"
#include "store/Connection.h"
#include "support/KelvoTest.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <archive.h>
#include <archive_entry.h>
#include <memory>
#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

// What a project archive takes from the disk and gives back to it, through kelvo-cli: the names in a project
// folder, a file that is no archive, two restores of one archive at once, the root a restore goes into.

namespace {

struct TRun {
    // Left at -1 when the process crashed or was killed, because Finished only copies the exit
    // code on a normal exit.
    int exitCode = -1;
    QString out;
    QString err;
};

QByteArray ReadAll(const QString& fileName) {
    // An unreadable file gives an empty array, the same as an empty file, so a comparison cannot
    // tell the two apart.
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString& fileName, const QByteArray& bytes) {
    // Parent folders are made first, so a name with a slash such as "TOXSWA/a\tb.txt" also creates
    // its subfolder. A failed ASSERT here returns only from this helper, not from the calling
    // test.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(fileName).path()));
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(bytes.size(), file.write(bytes));
}

// Every file below the directory by its relative path.
QMap<QString, QByteArray> Files(const QString& directory) {
    QMap<QString, QByteArray> files;
    // Hidden is needed for .kelvo-project and .hidden to be seen. Only files are listed, so an
    // empty folder leaves no key, and the QMap keeps keys sorted for ordered comparison.
    QDirIterator it(directory, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        files.insert(QDir(directory).relativeFilePath(file), ReadAll(file));
    }
    return files;
}

QStringList Listing(const QString& directory) {
    // Hidden and system entries count, so a leftover temporary, staging or lock entry makes the
    // listing differ. A folder that does not exist lists as empty.
    return QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

la_ssize_t Append(archive*, void* buffer, const void* data, size_t size) {
    // The libarchive write callback: the client data is the QByteArray being built, and reporting
    // the full size tells libarchive every byte was taken.
    static_cast<QByteArray*>(buffer)->append(static_cast<const char*>(data), static_cast<qsizetype>(size));
    return static_cast<la_ssize_t>(size);
}

// A zip of count empty files.
QByteArray ZipOfEmptyFiles(int count) {
    QByteArray zip;
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    // No open or close callbacks are needed; Append gets &zip as client data, so the zip grows in
    // memory.
    archive_write_open(a, &zip, nullptr, Append, nullptr);
    for (int i = 0; i < count; ++i) {
        archive_entry* entry = archive_entry_new();
        // Names run files/f0.txt, files/f1.txt and on, so each entry is distinct; a count of 10001
        // ends at files/f10000.txt.
        archive_entry_set_pathname(entry, u"files/f%1.txt"_s.arg(i).toUtf8().constData());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, 0);
        archive_write_header(a, entry);
        archive_entry_free(entry);
    }
    archive_write_close(a);
    archive_write_free(a);
    return zip;
}

// Project P on maize, exported, in an installation whose user has a home of the test's own.
class ArchiveFilesCliTest : public TInstallationTest {
protected:
    void SetUp() override {
        TInstallationTest::SetUp();
        // Stops here if the base setup failed fatally, so the commands below never run after it.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(home.isValid() && archives.isValid());
        // The explicit --root puts P at ProjectsRoot()/P, which is what Folder() returns.
        Ok({u"project"_s, u"create"_s, u"--substance"_s, u"EXAMPLE_P"_s, u"--name"_s, u"P"_s, u"--crop"_s,
            u"Maize"_s, u"--root"_s, ProjectsRoot()});
        Ok({u"project"_s, u"export"_s, u"P"_s});
    }

    std::unique_ptr<QProcess> Start(const QStringList& arguments) const {
        // The process is returned still running. Starting two before finishing either lets them
        // overlap, as the concurrent restore test needs.
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // HOME is replaced so any default root the CLI derives from the home lands in this test's
        // own temporary directory.
        environment.insert(u"HOME"_s, home.path());
        process->setProcessEnvironment(environment);
        process->start(QString::fromUtf8(KELVO_CLI), QStringList{u"--install-dir"_s, InstallDir()} + arguments);
        return process;
    }
    static TRun Finished(QProcess& process) {
        // Waits up to 300000 ms. On a timeout the expectation fails but the output so far is still
        // read and returned.
        EXPECT_TRUE(process.waitForFinished(300000)) << "kelvo-cli did not end";
        TRun run;
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }
    TRun Cli(const QStringList& arguments) const { return Finished(*Start(arguments)); }
    TRun Ok(const QStringList& arguments) const {
        const TRun run = Cli(arguments);
        // A non-fatal expectation, so the test goes on. The message carries the command line and
        // stderr.
        EXPECT_EQ(0, run.exitCode) << arguments.join(u' ').toStdString() << ": " << run.err.toStdString();
        return run;
    }
    // Only a path; the file exists once a project archive command has written it.
    QString Archive() const { return archives.filePath(u"P.kelvo.zip"_s); }
    QString Folder() const { return ProjectsRoot() + u"/P"_s; }

    // Every table's row count and the database's soundness.
    QStringList DatabaseState() const {
        TConnection db;
        db.Open(DatabaseFile());
        QStringList state;
        // One "name count" entry per table, sorted by name. The name is double-quoted in the COUNT
        // query so any table name works.
        for (const TSqlRow& table :
             db.Select(u"SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name"_s).rows)
            state << u"%1 %2"_s.arg(table[0].toString(),
                                    db.Select(u"SELECT COUNT(*) FROM \"%1\""_s.arg(table[0].toString())).rows[0][0].toString());
        state << db.Select(u"PRAGMA integrity_check"_s).rows.value(0).value(0).toString();
        db.Close();
        return state;
    }
    // The named projects' IDs and paths.
    QStringList Projects() const {
        TConnection db;
        db.Open(DatabaseFile());
        QStringList projects;
        for (const TSqlRow& row : db.Select(u"SELECT Name, ProjectID, Path FROM Projects ORDER BY Name"_s).rows)
            projects << u"%1 %2 %3"_s.arg(row[0].toString(), row[1].toString(), row[2].toString());
        db.Close();
        return projects;
    }

    QTemporaryDir home;
    QTemporaryDir archives;
};

// A file in the project folder whose name the archive reader refuses is refused by the archive, naming
// it, and no archive is written; every other name goes into the archive, passes its check and comes back
// whole in a restore.
TEST_F(ArchiveFilesCliTest, AFileNameTheArchiveCannotGiveBackIsRefusedWhenItIsWritten) {
    // file is the name written to disk; named is how the message must show it, with control
    // characters escaped, as a newline shown as \n and the bell character as \x07.
    const struct {
        QString file;  // in the project folder
        QString named; // as the message names it
    } refused[] = {
        {u"run 10:45.txt"_s, u"run 10:45.txt"_s},
        {u"C\\temp.txt"_s, u"C\\temp.txt"_s},
        {u"two\nlines.txt"_s, u"two\\nlines.txt"_s},
        {u"TOXSWA/a\tb.txt"_s, u"TOXSWA/a\\tb.txt"_s},
        {u"sub:folder/x.txt"_s, u"sub:folder/x.txt"_s},
        {u"bell\u0007.txt"_s, u"bell\\x07.txt"_s},
    };
    // The snapshot every refused case must return the folder to.
    const QMap<QString, QByteArray> before = Files(Folder());
    for (const auto& c : refused) {
        const QString file = Folder() + u'/' + c.file;
        WriteAll(file, "the user's own file");
        const TRun archive = Cli({u"project"_s, u"archive"_s, u"P"_s, Archive()});
        EXPECT_EQ(1, archive.exitCode) << c.named.toStdString();
        EXPECT_TRUE(archive.err.startsWith(u"Cannot archive %1/%2: Kelvo does not read a file whose name holds"_s.arg(
                        Folder(), c.named)))
            << archive.err.toStdString();
        // Exit 1 alone is not enough: neither the archive nor any temporary file may be left in
        // the archives folder.
        EXPECT_FALSE(QFileInfo::exists(Archive())) << c.named.toStdString();
        EXPECT_TRUE(Listing(archives.path()).isEmpty()) << "nothing left of a temporary file";
        ASSERT_TRUE(QFile::remove(file));
        // A case such as "sub:folder/x.txt" made its own subfolder, which is removed once empty. A
        // folder that still holds earlier files is kept.
        const QString folder = QFileInfo(file).path();
        if (folder != Folder() && Listing(folder).isEmpty()) {
            ASSERT_TRUE(QDir().rmdir(folder));
        }
        // Fatal, so the next case never runs against a folder that is still changed.
        ASSERT_EQ(before, Files(Folder())) << "the project folder is as it was";
    }

    // Names that must survive: spaces, non-ASCII letters, punctuation, a leading dot and nested
    // folders.
    const QStringList kept = {u"a b \u00e9\u00fc #%&'.txt"_s, u".hidden"_s, u"notes/deep/\u65e5\u672c.txt"_s,
                              u"TOXSWA/user (1).txt"_s};
    for (const QString& name : kept)
        WriteAll(Folder() + u'/' + name, name.toUtf8());
    const QMap<QString, QByteArray> archived = Files(Folder());
    Ok({u"project"_s, u"archive"_s, u"P"_s, Archive()});
    Ok({u"archive"_s, u"verify"_s, Archive()});
    const QString root = archives.filePath(u"restored"_s);
    Ok({u"project"_s, u"restore"_s, Archive(), u"--name"_s, u"Q"_s, u"--root"_s, root});
    QMap<QString, QByteArray> restored = Files(root + u"/Q"_s);
    QMap<QString, QByteArray> expected = archived;
    // Restoring as Q renames the report, so P_report.txt is expected back as Q_report.txt with the
    // same bytes.
    expected.insert(u"Q_report.txt"_s, expected.take(u"P_report.txt"_s));
    expected.remove(u".kelvo-project"_s);
    // The marker differs per project, so it is dropped from both sides; the restored one only has
    // to be non-empty.
    EXPECT_FALSE(restored.take(u".kelvo-project"_s).isEmpty());
    // Keys are compared first for a readable diff of names, then the whole map for contents.
    EXPECT_EQ(expected.keys(), restored.keys());
    EXPECT_TRUE(expected == restored);
    for (const QString& name : kept)
        EXPECT_EQ(name.toUtf8(), restored.value(name)) << name.toStdString();
}

// What is no regular file, or holds more entries than Kelvo reads, is refused by archive verify and by
// project restore with one message, before anything is written.
TEST_F(ArchiveFilesCliTest, NoRegularFileAndTooManyEntriesAreRefusedWithNothingWritten) {
    const QString fifo = archives.filePath(u"fifo.kelvo.zip"_s);
    // A named pipe in the archives folder, one of the kinds of path that must be refused as no
    // regular file.
    ASSERT_EQ(0, ::mkfifo(QFile::encodeName(fifo).constData(), 0600));
    const QString many = archives.filePath(u"many.kelvo.zip"_s);
    // 10001 entries, one more than the 10000 the message names as the most Kelvo reads.
    WriteAll(many, ZipOfEmptyFiles(10001));
    const struct {
        QString file;
        QString message;
    } cases[] = {
        {u"/dev/zero"_s, u"Cannot read /dev/zero: it is a device"_s},
        {fifo, u"Cannot read %1: it is a FIFO (named pipe)"_s.arg(fifo)},
        {archives.path(), u"Cannot read %1: it is a directory"_s.arg(archives.path())},
        {many, u"%1: the archive holds more than 10000 entries, the most Kelvo reads"_s.arg(many)},
    };
    // This root does not exist. The unchanged listing of ProjectsRoot() checked after each case
    // proves restore never made it.
    const QString root = ProjectsRoot() + u"/elsewhere"_s;
    const QStringList database = DatabaseState();
    const QStringList projectsRoot = Listing(ProjectsRoot());
    const QStringList archivesBefore = Listing(archives.path());
    for (const auto& c : cases) {
        for (const QStringList& command : {QStringList{u"archive"_s, u"verify"_s, c.file},
                                           QStringList{u"project"_s, u"restore"_s, c.file, u"--root"_s, root}}) {
            const TRun run = Cli(command);
            EXPECT_EQ(1, run.exitCode) << command.join(u' ').toStdString();
            // Both commands must give the same one message; trimmed() drops the trailing newline.
            EXPECT_EQ(c.message, run.err.trimmed()) << command.join(u' ').toStdString();
        }
        EXPECT_EQ(database, DatabaseState()) << c.file.toStdString();
        EXPECT_EQ(projectsRoot, Listing(ProjectsRoot())) << c.file.toStdString();
        EXPECT_EQ(archivesBefore, Listing(archives.path())) << c.file.toStdString();
    }
}

// project restore --root DIR makes the project in DIR and nothing in the default root below the home,
// where a project made afterwards without a root still goes.
TEST_F(ArchiveFilesCliTest, ARestoreGoesIntoTheRootGivenAndLeavesTheDefaultRoot) {
    Ok({u"project"_s, u"archive"_s, u"P"_s, Archive()});
    const QString root = archives.filePath(u"chosen"_s);
    // The export made the default root, empty, as it makes it for any project.
    const QString defaultRoot = home.path() + u"/KelvoProjects"_s;
    // Passes whether the folder exists or not, since a missing folder lists as empty. The next
    // line removes it, so only the restore could make it again.
    ASSERT_EQ(QStringList(), Listing(defaultRoot));
    ASSERT_TRUE(!QFileInfo::exists(defaultRoot) || QDir().rmdir(defaultRoot));
    Ok({u"project"_s, u"restore"_s, Archive(), u"--name"_s, u"Q"_s, u"--root"_s, root});
    EXPECT_TRUE(QFileInfo::exists(root + u"/Q/.kelvo-project"_s));
    EXPECT_TRUE(QFileInfo::exists(root + u"/Q/Q_report.txt"_s));
    EXPECT_FALSE(QFileInfo::exists(defaultRoot)) << "nothing made in the default root";

    // No --root, so R must go to the default root below the home.
    Ok({u"project"_s, u"create"_s, u"--substance"_s, u"EXAMPLE_P"_s, u"--name"_s, u"R"_s, u"--crop"_s, u"Maize"_s});
    const QStringList projects = Projects();
    // Sorted by name: P, Q, R.
    ASSERT_EQ(3, projects.size()) << projects.join(u" / "_s).toStdString();
    EXPECT_EQ(Folder(), projects[0].section(u' ', 2));
    EXPECT_EQ(root + u"/Q"_s, projects[1].section(u' ', 2));
    EXPECT_EQ(defaultRoot + u"/R"_s, projects[2].section(u' ', 2));
    // The chosen root holds its lock entry and Q only, with no staging folder left behind.
    EXPECT_EQ((QStringList{ProjectsRootLockName, u"Q"_s}), Listing(root));
}

// Two processes restore one archive into one root at the same moment, round after round: one restores it
// whole, the other is refused because the name is taken or the root is busy, and nothing of the winner
// goes nor anything of the loser stays.
TEST_F(ArchiveFilesCliTest, TwoRestoresOfOneArchiveAtOnceLeaveOneWholeProject) {
    Ok({u"project"_s, u"archive"_s, u"P"_s, Archive()});
    // Taken before the delete. The marker is dropped because each restore gets its own ID.
    QMap<QString, QByteArray> archived = Files(Folder());
    archived.remove(u".kelvo-project"_s);
    ASSERT_TRUE(archived.contains(u"P_report.txt"_s));
    TConnection db;
    db.Open(DatabaseFile());
    // The run count P had, which each restore must bring back under its new ID.
    const int runs = db.Select(u"SELECT COUNT(*) FROM Runs"_s).rows[0][0].toInt();
    db.Close();
    ASSERT_GT(runs, 0);
    // Frees both the name and the folder before the restores.
    Ok({u"--yes"_s, u"project"_s, u"delete"_s, u"P"_s});
    ASSERT_FALSE(QFileInfo::exists(Folder()));

    const QStringList restore = {u"project"_s, u"restore"_s, Archive(), u"--root"_s, ProjectsRoot()};
    for (int round = 1; round <= 10; ++round) {
        SCOPED_TRACE(round);
        const auto first = Start(restore);
        const auto second = Start(restore);
        const TRun both[] = {Finished(*first), Finished(*second)};
        // The first process wins if it exited 0, else the second. If both failed, the second is
        // taken and the check on won fails. If both succeeded, the first is taken and the check on
        // lost fails.
        const int winner = both[0].exitCode == 0 ? 0 : 1;
        const TRun& won = both[winner];
        const TRun& lost = both[1 - winner];
        EXPECT_EQ(0, won.exitCode) << won.err.toStdString();
        EXPECT_EQ(u"Restored project P from %1"_s.arg(Archive()), won.out.trimmed());
        EXPECT_EQ(1, lost.exitCode) << lost.err.toStdString();
        // Either refusal is accepted, because timing decides whether the loser meets the root lock
        // or the name the winner already took.
        EXPECT_TRUE(lost.err.contains(u"The project cannot be restored as P: Project name already exists."_s) ||
                    lost.err.contains(u"Another Kelvo is working on the projects in %1"_s.arg(ProjectsRoot())))
            << lost.err.toStdString();
        EXPECT_TRUE(lost.out.isEmpty()) << lost.out.toStdString();

        const QStringList projects = Projects();
        ASSERT_EQ(1, projects.size()) << projects.join(u" / "_s).toStdString();
        // The ID is read back rather than assumed, since each round's restore may assign a
        // different one.
        const int id = projects[0].section(u' ', 1, 1).toInt();
        EXPECT_EQ(u"P %1 %2"_s.arg(id).arg(Folder()), projects[0]);
        db.Open(DatabaseFile());
        EXPECT_EQ(runs, db.Select(u"SELECT COUNT(*) FROM Runs WHERE ProjectID = ?"_s, {id}).rows[0][0].toInt());
        db.Close();
        QMap<QString, QByteArray> restored = Files(Folder());
        EXPECT_EQ(ProjectMarkerText(id), restored.take(u".kelvo-project"_s));
        EXPECT_EQ(archived.keys(), restored.keys());
        EXPECT_TRUE(archived == restored);
        // Only the lock entry and P remain, so neither process left a staging folder.
        EXPECT_EQ((QStringList{ProjectsRootLockName, u"P"_s}), Listing(ProjectsRoot())) << "no staging folder left";

        // Deleting P lets the next round start from the same empty state.
        Ok({u"--yes"_s, u"project"_s, u"delete"_s, u"P"_s});
        ASSERT_FALSE(QFileInfo::exists(Folder()));
        // Stops the rounds after a failure, so one fault does not repeat ten times.
        if (HasFailure()) break;
    }
}

} // namespace
