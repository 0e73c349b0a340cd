#include "foundation/OutsideFiles.h"

#include "foundation/KelvoDirectories.h"

#include "foundation/UserInterface.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

QString SystemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

EKelvoError CannotWrite(const QString& path, const QString& reason) {
    return EKelvoError(u"Cannot write %1: %2"_s.arg(path, reason));
}

EKelvoError CannotRead(const QString& path, const QString& reason) {
    return EKelvoError(u"Cannot read %1: %2"_s.arg(path, reason));
}

// Why an entry of this type is neither written nor read; empty for a regular file.
QString TypeRefusal(mode_t mode) {
    if (S_ISREG(mode)) return {};
    if (S_ISLNK(mode)) return u"it is a symbolic link"_s;
    if (S_ISDIR(mode)) return u"it is a directory"_s;
    if (S_ISFIFO(mode)) return u"it is a FIFO (named pipe)"_s;
    if (S_ISSOCK(mode)) return u"it is a socket"_s;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return u"it is a device"_s;
    return u"it is not a regular file"_s;
}

// Writes everything, continuing a short write; 0 or the system's error number.
int WriteAll(int fd, const QByteArray& bytes) {
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        done += n;
    }
    return 0;
}

// A new, empty file of a name no one else uses in the folder; its descriptor, or -1 with errno set.
int CreateTemporary(const QString& folder, QString& name) {
    for (int attempt = 0;; ++attempt) {
        const qulonglong random = QRandomGenerator::global()->generate64();
        name = u"%1/.kelvo-%2.tmp"_s.arg(folder).arg(random, 16, 16, QChar(u'0'));
        const int fd = ::open(Native(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST || attempt == 100) return fd;
    }
}

// Renames the complete file into place; without Replace the rename fails with EEXIST when anything is
// there, also what appeared since it was looked at. 0 or the system's error number.
int MoveIntoPlace(const QString& from, const QString& to, TExistingOutput existing) {
    const QByteArray source = Native(from);
    const QByteArray target = Native(to);
    if (existing == TExistingOutput::Replace) return ::rename(source.constData(), target.constData()) == 0 ? 0 : errno;
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without the no-replace rename: a hard link is refused just as well by an existing name.
    if (::link(source.constData(), target.constData()) != 0) return errno;
    ::unlink(source.constData());
    return 0;
}

// Brings the folder's entries (the renamed file) to the disk; a folder that cannot be synced is left as is.
void SyncFolder(const QString& folder) {
    const int fd = ::open(Native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

QString FileSizeText(qint64 bytes) {
    if (bytes < 1024) return u"%1 bytes"_s.arg(bytes);
    const struct {
        double size;
        QString unit;
    } units[] = {{1024.0 * 1024 * 1024, u"GB"_s}, {1024.0 * 1024, u"MB"_s}, {1024.0, u"KB"_s}};
    for (const auto& unit : units)
        if (static_cast<double>(bytes) >= unit.size)
            return u"%1 %2"_s.arg(QString::number(static_cast<double>(bytes) / unit.size, 'f', 1), unit.unit);
    return {};
}

QString OutputFileRefusal(const QString& path) {
    if (path.isEmpty()) return u"no file name is given"_s;
    struct stat status {};
    if (::lstat(Native(path).constData(), &status) == 0) {
        if (const QString refusal = TypeRefusal(status.st_mode); !refusal.isEmpty()) return refusal;
    } else if (errno != ENOENT) {
        return SystemReason(errno);
    }
    const QFileInfo info(path);
    if (info.fileName().isEmpty()) return u"it names a directory"_s;
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (folder.isEmpty()) return u"its folder %1 does not exist"_s.arg(info.absolutePath());
    for (const TKelvoDirectory& kelvo : KelvoDirectories())
        if (IsOrContains(kelvo.path, folder)) return u"it lies inside %1 %2"_s.arg(kelvo.what, kelvo.path);
    return {};
}

bool OutputFileExists(const QString& path) {
    struct stat status {};
    return ::lstat(Native(path).constData(), &status) == 0;
}

EOutputFileExists::EOutputFileExists(const QString& path)
    : EKelvoError(u"%1 exists already"_s.arg(path)), m_path(path) {}

void WriteOutputFile(const QString& path, const QByteArray& bytes, TExistingOutput existing) {
    if (const QString refusal = OutputFileRefusal(path); !refusal.isEmpty()) throw CannotWrite(path, refusal);
    if (existing == TExistingOutput::Refuse && OutputFileExists(path)) throw EOutputFileExists(path);
    const QString folder = QFileInfo(path).absolutePath();
    QString temporary;
    const int fd = CreateTemporary(folder, temporary);
    if (fd < 0) throw CannotWrite(path, SystemReason(errno));
    int error = WriteAll(fd, bytes);
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0) error = MoveIntoPlace(temporary, path, existing);
    if (error != 0) {
        ::unlink(Native(temporary).constData());
        if (error == EEXIST && existing == TExistingOutput::Refuse) throw EOutputFileExists(path);
        throw CannotWrite(path, SystemReason(error));
    }
    SyncFolder(folder);
}

std::optional<TExistingOutput> AskOutputFile(const QString& path) {
    if (const QString refusal = OutputFileRefusal(path); !refusal.isEmpty()) throw CannotWrite(path, refusal);
    if (!OutputFileExists(path)) return TExistingOutput::Refuse;
    if (AskDestructive(u"Replace %1?"_s.arg(path))) return TExistingOutput::Replace;
    return std::nullopt;
}

TOutsideFile::TOutsideFile(const QString& path, qint64 limit) : m_path(path), m_limit(limit) {
    const QByteArray native = Native(path);
    struct stat status {};
    // Looked at before it is opened, so that opening a device does nothing.
    if (::stat(native.constData(), &status) != 0) throw CannotRead(path, SystemReason(errno));
    if (const QString refusal = TypeRefusal(status.st_mode); !refusal.isEmpty()) throw CannotRead(path, refusal);
    // Not blocking, should a FIFO have taken its place meanwhile; the type is checked again on what was opened.
    m_fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (m_fd < 0) throw CannotRead(path, SystemReason(errno));
    const auto refuse = [this](const QString& reason) {
        ::close(m_fd);
        m_fd = -1;
        return CannotRead(m_path, reason);
    };
    if (::fstat(m_fd, &status) != 0) throw refuse(SystemReason(errno));
    if (const QString refusal = TypeRefusal(status.st_mode); !refusal.isEmpty()) throw refuse(refusal);
    m_size = status.st_size;
    if (m_size > m_limit)
        throw refuse(u"it is %1, more than the %2 Kelvo reads from such a file"_s.arg(FileSizeText(m_size),
                                                                                      FileSizeText(m_limit)));
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) & ~O_NONBLOCK);
}

TOutsideFile::~TOutsideFile() {
    if (m_fd >= 0) ::close(m_fd);
}

QByteArray TOutsideFile::ReadAll() {
    // At most one byte more than the limit, which tells a file that grew past it.
    const qint64 most = std::min(m_limit, std::numeric_limits<qint64>::max() - 1) + 1;
    QByteArray bytes(static_cast<qsizetype>(std::min(m_size + 1, most)), Qt::Uninitialized);
    qint64 done = 0;
    for (;;) {
        if (done == bytes.size()) {
            if (done >= most) break;
            bytes.resize(static_cast<qsizetype>(std::min(most, done * 2)));
        }
        const ssize_t n = ::pread(m_fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done), done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw CannotRead(m_path, SystemReason(errno));
        if (n == 0) break;
        done += n;
    }
    if (done > m_limit)
        throw CannotRead(m_path, u"it has grown past the %1 Kelvo reads from such a file"_s.arg(FileSizeText(m_limit)));
    bytes.truncate(static_cast<qsizetype>(done));
    return bytes;
}

QByteArray ReadOutsideFile(const QString& path, qint64 limit) {
    try {
        TOutsideFile file(path, limit);
        return file.ReadAll();
    } catch (const std::bad_alloc&) {
        throw EKelvoError(u"Not enough memory to read %1"_s.arg(path));
    }
}
