#include "foundation/SafeFolders.h"

#include "foundation/Errors.h"
#include "foundation/UserInterface.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QThread>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace Qt::Literals::StringLiterals;

const QString ProjectsRootLockName = u".kelvo-lock"_s;

namespace {

QString ErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Closes a descriptor at the end of its scope.
class TDescriptor {
public:
    explicit TDescriptor(int fd) : m_fd(fd) {}
    ~TDescriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

// The names in the open folder, read before any of them is removed.
QList<QByteArray> Names(int folder) {
    QList<QByteArray> names;
    const int reading = ::dup(folder);
    if (reading < 0) return names;
    DIR* dir = ::fdopendir(reading);
    if (!dir) {
        ::close(reading);
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..") names << name;
    }
    ::closedir(dir);
    return names;
}

// Removes what the open folder holds; each entry is looked at without following it and a folder is
// opened only as a folder that is not a link. Appends what stayed to left; answers whether all went.
bool RemoveContents(int folder, const QString& path, QStringList& left) {
    bool all = true;
    for (const QByteArray& name : Names(folder)) {
        const QString entry = path + u'/' + QFile::decodeName(name);
        struct stat status {};
        if (::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue;
            left << entry;
            all = false;
            continue;
        }
        if (S_ISDIR(status.st_mode)) {
            const TDescriptor sub(
                ::openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (sub.get() < 0) {
                // Swapped for a link or a file since it was looked at: that is removed, never followed.
                if (::unlinkat(folder, name.constData(), 0) != 0 && errno != ENOENT) {
                    left << entry;
                    all = false;
                }
                continue;
            }
            if (!RemoveContents(sub.get(), entry, left)) {
                all = false;
                continue;
            }
            if (::unlinkat(folder, name.constData(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
                left << entry;
                all = false;
            }
        } else if (::unlinkat(folder, name.constData(), 0) != 0 && errno != ENOENT) {
            left << entry;
            all = false;
        }
    }
    return all;
}

// The lock files this process holds, by root, with how often each is taken.
struct THeldLock {
    int fd = -1;
    int count = 0;
};
std::mutex heldLocksMutex;
QHash<QString, THeldLock>& HeldLocks() {
    static QHash<QString, THeldLock> held;
    return held;
}

// Opens the lock file without following a link; -1 when the root cannot hold one and has none (a root
// this user cannot write, where no other process of the user can take it either).
int OpenLockFile(const QString& file) {
    const QByteArray name = QFile::encodeName(file);
    int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && (errno == EACCES || errno == EROFS)) {
        fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) return -1;
    }
    if (fd < 0) {
        if (errno == ELOOP)
            throw EKelvoError(u"The lock file %1 is a symbolic link: Kelvo does not use it."_s.arg(file));
        if (errno == EISDIR)
            throw EKelvoError(u"The lock file %1 is not a file: Kelvo does not use it."_s.arg(file));
        throw EKelvoError(u"Cannot open the lock file %1: %2"_s.arg(file, ErrorText(errno)));
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        throw EKelvoError(u"The lock file %1 is not a file: Kelvo does not use it."_s.arg(file));
    }
    return fd;
}

} // namespace

QString MakeStagingFolder(const QString& parent, const QString& prefix) {
    QByteArray name = QFile::encodeName(QDir::cleanPath(parent) + u'/' + prefix) + "XXXXXX";
    if (!::mkdtemp(name.data()))
        throw EKelvoError(u"Cannot create a folder %1XXXXXX in %2: %3"_s.arg(prefix, parent, ErrorText(errno)));
    return QFile::decodeName(name);
}

QStringList RemoveTreeNoFollow(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    if (::lstat(name.constData(), &status) != 0) return errno == ENOENT ? QStringList() : QStringList{path};
    if (!S_ISDIR(status.st_mode)) return {path};
    QStringList left;
    TDescriptor folder(::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0) return {path};
    if (RemoveContents(folder.get(), path, left) && ::rmdir(name.constData()) != 0 && errno != ENOENT)
        left << path;
    return left;
}

void RenameNoReplace(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    int result = ::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
    if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
        struct stat status {};
        if (::lstat(target.constData(), &status) == 0)
            errno = EEXIST;
        else
            result = ::rename(source.constData(), target.constData());
    }
    if (result == 0) return;
    if (errno == EEXIST || errno == ENOTEMPTY)
        throw EKelvoError(u"Cannot move %1 to %2: %2 already exists."_s.arg(from, to));
    throw EKelvoError(u"Cannot move %1 to %2: %3"_s.arg(from, to, ErrorText(errno)));
}

TProjectsRootLock::TProjectsRootLock(const QString& root, int waitSeconds) {
    // A missing root holds no folder to guard; the job that makes it names its own failure.
    if (!QFileInfo(root).isDir()) return;
    m_key = QFileInfo(root).canonicalFilePath();
    const std::lock_guard guard(heldLocksMutex);
    if (const auto held = HeldLocks().find(m_key); held != HeldLocks().end()) {
        ++held->count;
        return;
    }
    TDescriptor fd(OpenLockFile(QDir::cleanPath(root) + u'/' + ProjectsRootLockName));
    if (fd.get() >= 0 && ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        const QDeadlineTimer deadline{std::chrono::seconds(waitSeconds)};
        std::unique_ptr<TProgressWindow> note;
        if (waitSeconds > 0) {
            note = UserInterface().CreateProgress(
                u"Waiting for another Kelvo working on the projects in %1"_s.arg(root), waitSeconds);
            note->Start();
        }
        qint64 stepped = 0;
        while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            if (deadline.hasExpired())
                throw EKelvoError(
                    u"Another Kelvo is working on the projects in %1; try again when it has finished."_s.arg(
                        root));
            QThread::msleep(100);
            if (const qint64 waited = waitSeconds * 1000 - deadline.remainingTime(); waited / 1000 > stepped) {
                ++stepped;
                note->Step();
            }
        }
    }
    HeldLocks()[m_key] = {fd.release(), 1};
}

TProjectsRootLock::~TProjectsRootLock() {
    if (m_key.isEmpty()) return;
    const std::lock_guard guard(heldLocksMutex);
    const auto held = HeldLocks().find(m_key);
    if (--held->count > 0) return;
    if (held->fd >= 0) ::close(held->fd); // closing the file ends the lock
    HeldLocks().erase(held);
}
