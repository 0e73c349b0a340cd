/*
 * Tests removing a folder tree without following links, making private staging folders, renaming
 * without replacing, and locking a projects root. The fixture fills a user folder with files and a
 * subfolder and snapshots it. TearDown checks it is unchanged, so a step that followed any link
 * planted into it fails every test. TOtherProcessLock holds the root's lock file from a separate
 * process, so a test can check both a refusal and whether the lock is free.
 */
#include "foundation/Errors.h"
#include "foundation/SafeFolders.h"
#include "support/QStringPrinter.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The result of write is not checked, only the open.
void WriteFile(const QString& path, const QByteArray& text = "x") {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(text);
}

// Every path below dir (links not followed) with the contents of its files.
QMap<QString, QByteArray> Snapshot(const QString& dir) {
    QMap<QString, QByteArray> files;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        QFile file(info.filePath());
        files[info.filePath()] =
            info.isSymLink() ? info.symLinkTarget().toUtf8()
                             : (info.isFile() && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("dir"));
    }
    return files;
}

class SafeFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        ASSERT_TRUE(QDir().mkpath(User()));
        WriteFile(User() + u"/thesis.txt"_s, "the user's work");
        ASSERT_TRUE(QDir().mkpath(User() + u"/sub"_s));
        WriteFile(User() + u"/sub/data.csv"_s, "1,2");
        userBefore = Snapshot(User());
    }
    // An EXPECT rather than an ASSERT, since TearDown has nothing left to skip.
    void TearDown() override { EXPECT_EQ(Snapshot(User()), userBefore) << "the user's folder changed"; }

    QString Path(const QString& relative) const { return temp.filePath(relative); }
    QString User() const { return temp.filePath(u"user"_s); }

    QTemporaryDir temp;
    QMap<QString, QByteArray> userBefore;
};

// A child process holding the lock file with flock(1) until it is killed.
class TOtherProcessLock {
public:
    // sh -c takes the file as $0. The shell opens descriptor 9 on it for appending, creating it if
    // needed, and waits in flock until it holds the lock. The echo tells the test, and exec makes
    // sleep take the shell's place, so the holding process is the one that is killed.
    explicit TOtherProcessLock(const QString& file) {
        // One process holds the lock: killing it frees the lock and leaves no child behind.
        m_process.start(u"sh"_s, {u"-c"_s, u"exec 9>>\"$0\"; flock 9; echo locked; exec sleep 600"_s,
                                  file});
        // Waits up to 30 seconds for "locked"; before that the lock may not be held yet.
        EXPECT_TRUE(m_process.waitForReadyRead(30000)) << "flock did not take the lock";
    }
    // Waiting after the kill reaps the child, so the lock is free when the destructor returns.
    ~TOtherProcessLock() {
        m_process.kill();
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
};

} // namespace

// The tree holds a read-only hidden file, links to the user's folder and file and a dangling link.
// An empty result means everything was removed; TearDown shows the link targets were not touched.
TEST_F(SafeFoldersTest, RemovesATreeWithoutFollowingALink) {
    ASSERT_TRUE(QDir().mkpath(Path(u"tree/a/b"_s)));
    WriteFile(Path(u"tree/a/b/c.txt"_s));
    WriteFile(Path(u"tree/.hidden"_s));
    ASSERT_TRUE(QFile(Path(u"tree/.hidden"_s)).setPermissions(QFile::ReadOwner));
    ASSERT_TRUE(QFile::link(User(), Path(u"tree/a/to-folder"_s)));
    ASSERT_TRUE(QFile::link(User() + u"/thesis.txt"_s, Path(u"tree/to-file"_s)));
    ASSERT_TRUE(QFile::link(Path(u"nowhere"_s), Path(u"tree/a/b/dangling"_s)));

    EXPECT_EQ(RemoveTreeNoFollow(Path(u"tree"_s)), QStringList());
    EXPECT_FALSE(QFileInfo::exists(Path(u"tree"_s)));
}

// A link to a folder and a plain file are left and named, not removed; a missing path gives an
// empty list.
TEST_F(SafeFoldersTest, LeavesAPathThatIsNoFolderOfItsOwn) {
    ASSERT_TRUE(QFile::link(User(), Path(u"link-to-folder"_s)));
    WriteFile(Path(u"plain.txt"_s));
    const struct {
        QString path;
        QStringList left;
    } cases[] = {{Path(u"link-to-folder"_s), {Path(u"link-to-folder"_s)}},
                 {Path(u"plain.txt"_s), {Path(u"plain.txt"_s)}},
                 {Path(u"missing"_s), {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(RemoveTreeNoFollow(c.path), c.left);
    }
    EXPECT_TRUE(QFileInfo(Path(u"link-to-folder"_s)).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(Path(u"plain.txt"_s)));
}

TEST_F(SafeFoldersTest, NamesTheEntriesItCouldNotRemove) {
    // root may delete in a read-only folder, so the test would prove nothing there.
    if (geteuid() == 0) GTEST_SKIP() << "root deletes in a read-only folder";
    ASSERT_TRUE(QDir().mkpath(Path(u"tree/locked/inner"_s)));
    ASSERT_TRUE(QDir().mkpath(Path(u"tree/free"_s)));
    WriteFile(Path(u"tree/locked/a.txt"_s));
    WriteFile(Path(u"tree/free/b.txt"_s));
    // The folder can be read and searched but not written, so its entries cannot be removed.
    QFile::setPermissions(Path(u"tree/locked"_s), QFile::ReadOwner | QFile::ExeOwner);

    const QStringList left = RemoveTreeNoFollow(Path(u"tree"_s));
    // Write permission is given back so that QTemporaryDir can remove the tree.
    QFile::setPermissions(Path(u"tree/locked"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Only the two entries of the locked folder are named, not the folders above them that stay as
    // well.
    EXPECT_EQ(QSet<QString>(left.begin(), left.end()),
              (QSet<QString>{Path(u"tree/locked/a.txt"_s), Path(u"tree/locked/inner"_s)}));
    EXPECT_FALSE(QFileInfo::exists(Path(u"tree/free"_s)));
    EXPECT_TRUE(QFileInfo::exists(Path(u"tree/locked/a.txt"_s)));
}

TEST_F(SafeFoldersTest, AStagingFolderIsNewEmptyAndPrivate) {
    // What a killed run or another user left under the prefix stays as it was.
    ASSERT_TRUE(QDir().mkpath(Path(u".Name.restoring"_s)));
    WriteFile(Path(u".Name.restoring/left.txt"_s));
    // A link named as the prefix plus XXXXXX must be neither taken as the new folder nor followed.
    ASSERT_TRUE(QFile::link(User(), Path(u".Name.restoringXXXXXX"_s)));

    const QString first = MakeStagingFolder(temp.path(), u".Name.restoring"_s);
    const QString second = MakeStagingFolder(temp.path(), u".Name.restoring"_s);

    for (const QString& made : {first, second}) {
        SCOPED_TRACE(made.toStdString());
        const QFileInfo info(made);
        // The new folder lies directly in the given parent, compared with its cleaned path.
        EXPECT_EQ(info.path(), QDir::cleanPath(temp.path()));
        EXPECT_TRUE(info.fileName().startsWith(u".Name.restoring"_s));
        EXPECT_TRUE(info.isDir());
        EXPECT_FALSE(info.isSymLink());
        EXPECT_TRUE(QDir(made).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        // No group or other bits for reading or writing may be set.
        EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                  QFile::Permissions());
    }
    EXPECT_NE(first, second);
    EXPECT_TRUE(QFileInfo::exists(Path(u".Name.restoring/left.txt"_s)));
    EXPECT_TRUE(QFileInfo(Path(u".Name.restoringXXXXXX"_s)).isSymLink());
}

// A staging folder in a missing parent is refused with a message naming that parent.
TEST_F(SafeFoldersTest, AStagingFolderThatCannotBeMadeIsRefusedByName) {
    try {
        MakeStagingFolder(Path(u"missing"_s), u".kelvo-previous-"_s);
        FAIL() << "no refusal";
    } catch (const EKelvoError& e) {
        EXPECT_TRUE(e.Message().contains(Path(u"missing"_s))) << e.Message().toStdString();
    }
}

// Every target that exists refuses the rename, even an empty folder and a dangling link. The whole
// tree's snapshot must be unchanged, and only then is a free name renamed to.
TEST_F(SafeFoldersTest, RenamingNeverReplacesWhatIsThere) {
    ASSERT_TRUE(QDir().mkpath(Path(u"empty-folder"_s)));
    ASSERT_TRUE(QDir().mkpath(Path(u"full-folder"_s)));
    WriteFile(Path(u"full-folder/kept.txt"_s));
    WriteFile(Path(u"file.txt"_s), "kept");
    ASSERT_TRUE(QFile::link(Path(u"nowhere"_s), Path(u"dangling"_s)));
    ASSERT_TRUE(QFile::link(User(), Path(u"link"_s)));
    const QString targets[] = {Path(u"empty-folder"_s), Path(u"full-folder"_s), Path(u"file.txt"_s),
                               Path(u"dangling"_s), Path(u"link"_s)};
    ASSERT_TRUE(QDir().mkpath(Path(u"staged"_s)));
    WriteFile(Path(u"staged/new.txt"_s));
    const auto before = Snapshot(temp.path());
    for (const QString& target : targets) {
        SCOPED_TRACE(target.toStdString());
        try {
            RenameNoReplace(Path(u"staged"_s), target);
            ADD_FAILURE() << "no refusal";
        } catch (const EKelvoError& e) {
            EXPECT_TRUE(e.Message().contains(target + u" already exists"_s)) << e.Message().toStdString();
        }
    }
    EXPECT_EQ(Snapshot(temp.path()), before);

    RenameNoReplace(Path(u"staged"_s), Path(u"Project"_s));
    EXPECT_TRUE(QFileInfo::exists(Path(u"Project/new.txt"_s)));
    EXPECT_FALSE(QFileInfo::exists(Path(u"staged"_s)));
}

TEST_F(SafeFoldersTest, ARootLockedByAnotherProcessIsRefusedClearly) {
    const QString root = Path(u"projects"_s);
    ASSERT_TRUE(QDir().mkpath(root + u"/Project"_s));
    WriteFile(root + u"/Project/file.txt"_s);
    // The other process holds the lock file inside the root before this process tries.
    const TOtherProcessLock other(root + u'/' + ProjectsRootLockName);
    try {
        const TProjectsRootLock lock(root, 0);
        FAIL() << "no refusal";
    } catch (const EKelvoError& e) {
        EXPECT_EQ(e.Message(),
                  u"Another Kelvo is working on the projects in %1; try again when it has finished."_s.arg(root));
    }
    // A refused lock leaves the root's contents and the lock file in place.
    EXPECT_TRUE(QFileInfo::exists(root + u"/Project/file.txt"_s));
    EXPECT_TRUE(QFileInfo::exists(root + u'/' + ProjectsRootLockName));
}

TEST_F(SafeFoldersTest, TheLockNestsInOneProcessAndIsFreeAfterwards) {
    const QString root = Path(u"projects"_s);
    // Only a root that exists is locked.
    ASSERT_TRUE(QDir().mkpath(root));
    // flock -n gives up at once when the lock is held, so an exit code of 0 means another process
    // could take it.
    auto otherCanLock = [&] {
        return QProcess::execute(u"flock"_s, {u"-n"_s, root + u'/' + ProjectsRootLockName, u"true"_s}) == 0;
    };
    {
        const TProjectsRootLock outer(root, 0);
        {
            // root + "/." names the same root, so the inner lock nests in the outer one rather
            // than being refused.
            const TProjectsRootLock inner(root + u"/."_s, 0);
            EXPECT_FALSE(otherCanLock());
        }
        EXPECT_FALSE(otherCanLock());
    }
    EXPECT_TRUE(otherCanLock());
    // The lock file stays after the last lock is released.
    EXPECT_TRUE(QFileInfo(root + u'/' + ProjectsRootLockName).isFile());
}

TEST_F(SafeFoldersTest, ALockFileThatIsALinkOrAFolderIsRefused) {
    const struct {
        QString name;
        std::function<void(const QString&)> plant;
        QString refusal;
    } cases[] = {
        {u"link"_s, [this](const QString& lock) { QFile::link(User() + u"/thesis.txt"_s, lock); },
         u"is a symbolic link"_s},
        {u"folder"_s, [](const QString& lock) { QDir().mkpath(lock); }, u"is not a file"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString root = Path(c.name);
        ASSERT_TRUE(QDir().mkpath(root));
        c.plant(root + u'/' + ProjectsRootLockName);
        try {
            const TProjectsRootLock lock(root, 0);
            ADD_FAILURE() << "no refusal";
        } catch (const EKelvoError& e) {
            // The refusal names the lock file path, followed by the reason given in the case.
            EXPECT_TRUE(e.Message().contains(root + u'/' + ProjectsRootLockName + u' ' + c.refusal))
                << e.Message().toStdString();
        }
    }
}
