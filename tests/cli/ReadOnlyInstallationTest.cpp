/*
 * Runs the kelvo-cli binary as a child process against a test installation whose folders have been
 * made unwritable, and checks that reading commands still succeed while writing commands fail and
 * leave every file unchanged. The fixture's readOnly list ties MakeReadOnly, Cli and TearDown
 * together, so MakeReadOnly must come before any Cli call with readOnlyRun set. For root, Cli
 * rebuilds read-only bind mounts from that list inside each child's private mount namespace. For
 * other users the write bits are removed on disk and restored in TearDown. Contents gives a sorted
 * list of file digests, so a test can compare a tree before and after the runs.
 */
#include "support/KelvoTest.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Outcome of one kelvo-cli run; exitCode stays -1 when the process did not exit normally, for
// example when it crashed or was killed.
struct TCliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// kelvo-cli on folders it cannot write: a read-only bind mount of its own for root (who may write any
// file), the write permissions taken away for anyone else.
class ReadOnlyInstallationTest : public TInstallationTest {
protected:
    // Only non-root runs change permissions on disk, so only they need the write bits put back,
    // and this happens before the base class TearDown runs.
    void TearDown() override {
        if (geteuid() != 0)
            for (const QString& dir : std::as_const(readOnly))
                SetWritable(dir, true);
        TInstallationTest::TearDown();
    }

    // The temporary folder used as HOME for every run; the tests also put projects and the backup
    // under it.
    QString Home() const { return home.path(); }

    // Makes dir read-only for the runs made with readOnlyRun; false where that cannot be done here.
    bool MakeReadOnly(const QString& dir) {
        // The folder is recorded for both kinds of user, because for root Cli builds its mount
        // commands from this list on every read-only run.
        readOnly << dir;
        if (geteuid() != 0) {
            SetWritable(dir, false);
            return true;
        }
        // As root the mount exists only inside each child run, so a trial "info" run shows whether
        // unshare and mount work here; an error naming either one clears the list and returns
        // false, and the caller skips the test.
        const TCliRun probe = Cli({u"info"_s}, true);
        if (probe.err.contains(u"unshare"_s) || probe.err.contains(u"mount"_s)) {
            readOnly.clear();
            return false;
        }
        return true;
    }

    // Runs kelvo-cli with --install-dir and the given arguments, with HOME set to Home() and
    // KELVO_HOME removed so no outside setting reaches the run. For a read-only run as root, the
    // CLI is wrapped in unshare -m sh -c. For readOnly = {/tmp/i} the script becomes "mount --bind
    // '/tmp/i' '/tmp/i' && mount -o remount,bind,ro '/tmp/i' '/tmp/i' && exec "$@"". The mounts
    // disappear with that namespace, so the test's own view of the folder stays writable.
    TCliRun Cli(const QStringList& arguments, bool readOnlyRun) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_s, Home());
        env.remove(u"KELVO_HOME"_s);
        QProcess process;
        process.setProcessEnvironment(env);
        const QStringList cli = QStringList{QString::fromUtf8(KELVO_CLI), u"--install-dir"_s, InstallDir()} +
                                arguments;
        if (readOnlyRun && geteuid() == 0) {
            QString mounts;
            for (const QString& dir : std::as_const(readOnly))
                mounts += u"mount --bind '%1' '%1' && mount -o remount,bind,ro '%1' '%1' && "_s.arg(dir);
            // The second "sh" becomes $0 of the script, so the elements of cli fill $1 onwards and
            // exec "$@" replaces the shell with kelvo-cli itself.
            process.start(u"unshare"_s, QStringList{u"-m"_s, u"sh"_s, u"-c"_s, mounts + u"exec \"$@\""_s, u"sh"_s} + cli);
        }
        else
            process.start(cli.first(), cli.mid(1));
        // On a timeout the failure is recorded, but the exit status and the output read so far are
        // still collected and returned.
        EXPECT_TRUE(process.waitForFinished(120000)) << "kelvo-cli did not end";
        TCliRun run;
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    // Takes away (or gives back) the write permission of every folder and file in dir.
    static void SetWritable(const QString& dir, bool writable) {
        QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        QStringList paths{dir};
        while (it.hasNext())
            paths << it.next();
        for (const QString& path : paths) {
            QFile file(path);
            const QFile::Permissions write = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
            file.setPermissions(writable ? file.permissions() | QFile::WriteOwner : file.permissions() & ~write);
        }
    }

    // Every file in dir with its content's digest.
    static QStringList Contents(const QString& dir) {
        QStringList contents;
        QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            contents << file.fileName() + u' ' +
                            QString::fromLatin1(
                                QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex());
        }
        contents.sort();
        return contents;
    }

    QTemporaryDir home;
    QStringList readOnly;
};

TEST_F(ReadOnlyInstallationTest, ReadingWorksAndEveryWriteSaysTheInstallationIsReadOnly) {
    // This run is not read-only, so the project "Kept" exists before the lock, ready to be listed,
    // backed up and targeted by the writing commands below.
    const TCliRun created =
        Cli({u"project"_s, u"create"_s, u"--substance"_s, u"EXAMPLE_P"_s, u"--name"_s, u"Kept"_s, u"--crop"_s,
             u"Maize"_s, u"--root"_s, Home() + u"/projects"_s},
            false);
    ASSERT_EQ(created.exitCode, 0) << created.err.toStdString();
    if (!MakeReadOnly(InstallDir())) GTEST_SKIP() << "no read-only mount can be made here";
    // The snapshot is taken after MakeReadOnly, so the comparison at the end covers only what the
    // read-only runs did.
    const QStringList before = Contents(InstallDir());

    // The backup is written into Home(), which stays writable, so "backup" counts as a read of the
    // installation; the test then checks that its file is not empty.
    const QString backup = Home() + u"/copy.sqlite"_s;
    const QStringList reading[] = {{u"substances"_s}, {u"project"_s, u"list"_s}, {u"backup"_s, backup}};
    for (const QStringList& arguments : reading) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const TCliRun run = Cli(arguments, true);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    }
    EXPECT_TRUE(Cli({u"project"_s, u"list"_s}, true).out.contains(u"Kept"_s));
    EXPECT_TRUE(QFileInfo(backup).size() > 0);

    // Every writing command must end its stderr with exactly this line naming the installation
    // folder.
    const QString reason = u"Kelvo cannot write its working installation %1: it is read-only\n"_s.arg(InstallDir());
    const QStringList writing[] = {
        {u"substance"_s, u"new"_s, u"NEWS"_s, u"new"_s},
        {u"substance"_s, u"copy"_s, u"EXAMPLE_P"_s, u"COPY"_s, u"copy"_s},
        {u"project"_s, u"create"_s, u"--substance"_s, u"EXAMPLE_P"_s, u"--name"_s, u"Other"_s, u"--crop"_s,
         u"Maize"_s, u"--root"_s, Home() + u"/projects"_s},
        {u"project"_s, u"delete"_s, u"Kept"_s},
        {u"run"_s, u"set"_s, u"Kept"_s, u"00001d_pa"_s, u"--interval"_s, u"20"_s},
    };
    for (const QStringList& arguments : writing) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        // --yes answers the CLI's questions so that no run waits for input. The check below
        // expects every non-empty stderr line except one to start with "Answered ". For example,
        // two lines, one of them an answer, give 1 + 1 == 2.
        const TCliRun run = Cli(QStringList{u"--yes"_s} + arguments, true);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.endsWith(reason)) << run.err.toStdString();
        // One reason, after the questions answered on the way.
        const QStringList lines = run.err.split(u'\n', Qt::SkipEmptyParts);
        EXPECT_EQ(lines.filter(QRegularExpression(u"^Answered "_s)).size() + 1, lines.size()) << run.err.toStdString();
    }
    // The installation must be identical, file for file and digest for digest, to the snapshot
    // taken before any read-only run, so neither the reads nor the refused writes changed it.
    EXPECT_EQ(Contents(InstallDir()), before);
    // The project's own folder lies outside the installation, so this marker file also shows that
    // the refused "project delete Kept" removed nothing under the projects root.
    EXPECT_TRUE(QFileInfo::exists(Home() + u"/projects/Kept/.kelvo-project"_s));
}

// A re-export into a project folder (or root) that cannot be written is refused at once: the earlier
// export stays whole, and no moved-aside copy is left beside it.
TEST_F(ReadOnlyInstallationTest, AReExportIntoAReadOnlyFolderChangesNothing) {
    // Both the project folder and its root sit under Home(), away from the installation, so only
    // they are ever made read-only here.
    const QString root = Home() + u"/projects"_s;
    const QString folder = root + u"/Kept"_s;
    ASSERT_EQ(Cli({u"project"_s, u"create"_s, u"--substance"_s, u"EXAMPLE_P"_s, u"--name"_s, u"Kept"_s,
                   u"--crop"_s, u"Maize"_s, u"--root"_s, root},
                  false)
                  .exitCode,
              0);
    const TCliRun first = Cli({u"--yes"_s, u"project"_s, u"export"_s, u"Kept"_s}, false);
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    // The first round locks only the project folder and the second only the projects root, because
    // readOnly is cleared at the end of each round.
    for (const QString& dir : {folder, root}) {
        SCOPED_TRACE(dir.toStdString());
        if (!MakeReadOnly(dir)) GTEST_SKIP() << "no read-only mount can be made here";
        // The snapshot covers the whole root, so a file written or moved aside anywhere under it
        // shows up in the comparison.
        const QStringList before = Contents(root);
        const TCliRun again = Cli({u"--yes"_s, u"project"_s, u"export"_s, u"Kept"_s}, true);
        EXPECT_EQ(again.exitCode, 1);
        EXPECT_FALSE(again.out.contains(u"Saved all files"_s)) << again.out.toStdString();
        EXPECT_TRUE(again.err.contains(u"Cannot write"_s)) << again.err.toStdString();
        EXPECT_EQ(Contents(root), before);
        // The projects root's lock file, which the first export made, stays.
        EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  (QStringList{u".kelvo-lock"_s, u"Kept"_s}));
        // The permissions are restored here because readOnly is cleared next and TearDown would no
        // longer see this folder; for root nothing needs undoing, since the mount lived only in
        // the child's namespace.
        if (geteuid() != 0) SetWritable(dir, true);
        readOnly.clear();
    }
}

} // namespace
