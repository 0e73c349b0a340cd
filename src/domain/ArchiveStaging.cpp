#include "domain/ArchiveStaging.h"

#include "domain/Project.h"
#include "foundation/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Written without a flush to the disk of its own: the staging folder reaches the disk as a whole.
void WriteStagedFile(const QString& fileName, const QByteArray& bytes) {
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(bytes) != bytes.size())
        throw EKelvoError(u"Cannot write %1: %2"_s.arg(fileName, file.errorString()));
}

// Everything written on the folder's file system reaches the disk, in one flush.
void SyncFileSystem(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::syncfs(fd) == 0;
    const int error = errno;
    if (fd >= 0) ::close(fd);
    if (!synced)
        throw EKelvoError(u"Cannot write %1 to the disk: %2"_s.arg(folder, QString::fromLocal8Bit(std::strerror(error))));
}

// The files written into the staging folder under their relative names.
void WriteStagedFiles(const QMap<QString, QByteArray>& files, const QString& staging) {
    // Each folder is made once, however many files it takes; the staging folder even for none.
    if (!QDir().mkpath(staging)) throw EKelvoError(u"Cannot create the folder %1"_s.arg(staging));
    QSet<QString> folders{staging};
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const QString target = staging + u'/' + it.key();
        const QString folder = QFileInfo(target).path();
        if (!folders.contains(folder)) {
            if (!QDir().mkpath(folder)) throw EKelvoError(u"Cannot create the folder %1"_s.arg(folder));
            folders.insert(folder);
        }
        WriteStagedFile(target, it.value());
    }
}

} // namespace

TStagedFiles::TStagedFiles(QMap<QString, QByteArray> files, const QString& staging, const QByteArray& marker)
    : m_thread([this, files = std::move(files), staging, marker] {
          try {
              WriteStagedFiles(files, staging);
              WriteStagedFile(staging + u'/' + ProjectMarkerName, marker);
              SyncFileSystem(staging);
          } catch (...) {
              m_failure = std::current_exception();
          }
      }) {}

TStagedFiles::~TStagedFiles() {
    if (m_thread.joinable()) m_thread.join();
}

void TStagedFiles::Wait() {
    m_thread.join();
    if (m_failure) std::rethrow_exception(m_failure);
}
