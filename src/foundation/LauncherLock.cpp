#include "foundation/LauncherLock.h"

#include "foundation/Errors.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

QString LauncherInstanceName(const QString& installationDir) {
    // The same installation however its path is written (trailing "/", "..", a symbolic link), also
    // before its first start has made it: the deepest existing folder is resolved, the rest appended.
    QString path = QDir::cleanPath(QFileInfo(installationDir).absoluteFilePath());
    QString rest;
    while (!QFileInfo::exists(path) && path != u"/"_s) {
        rest = u'/' + QFileInfo(path).fileName() + rest;
        path = QFileInfo(path).path();
    }
    path = QDir::cleanPath(QFileInfo(path).canonicalFilePath() + rest);
    const QByteArray hash = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(12);
    return u"kelvo-%1-%2"_s.arg(getuid()).arg(QString::fromLatin1(hash));
}

QString LauncherRuntimeDir() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir()) return QDir::cleanPath(runtime);
    return QDir::tempPath();
}

QString LauncherLockFileName(const QString& installationDir) {
    return LauncherRuntimeDir() + u'/' + LauncherInstanceName(installationDir) + u".lck"_s;
}

TLauncherClosed::TLauncherClosed(const QString& installationDir, const QString& refusal)
    : m_lock(LauncherLockFileName(installationDir)) {
    // Only a lock whose process is gone is stale, however old it is.
    m_lock.setStaleLockTime(0);
    if (!m_lock.tryLock(0) && m_lock.error() == QLockFile::LockFailedError) throw EKelvoError(refusal);
}
