#pragma once

#include <QLockFile>
#include <QString>

// The names the launcher's single-instance guard uses for a working installation: its lock file and its
// socket lie in the user's runtime directory (XDG_RUNTIME_DIR, else the temporary directory), named after
// the user and a short hash of the installation's resolved path.
QString LauncherInstanceName(const QString& installationDir);
QString LauncherRuntimeDir();
QString LauncherLockFileName(const QString& installationDir);

// Holds the launcher's instance lock of the installation for its lifetime, so that no launcher starts on
// it meanwhile; raises refusal when a running launcher holds it (a crashed one's lock is taken over).
class TLauncherClosed {
public:
    TLauncherClosed(const QString& installationDir, const QString& refusal);

private:
    QLockFile m_lock;
};
