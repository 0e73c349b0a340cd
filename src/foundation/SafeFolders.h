#pragma once

#include <QString>
#include <QStringList>

// Folders Kelvo makes, fills and removes where a user can place files and symbolic links (the projects
// root, a project folder): nothing here ever follows a link or reuses a name it did not just make.

// Makes a new, empty folder parent/prefixXXXXXX (a unique suffix, mode 0700) that no other process or
// earlier run can have made; answers its path. Raises naming the folder when it cannot be made.
QString MakeStagingFolder(const QString& parent, const QString& prefix);

// Removes the folder and everything below it without following a symbolic link: a link is removed
// itself, and a link swapped in for a folder while the removal runs is never descended through. A path
// that is a link or not a folder is left alone. Answers what could not be removed (the deepest paths:
// a folder is named only when its own removal failed with its contents gone); empty when all went.
QStringList RemoveTreeNoFollow(const QString& path);

// Renames from to to, refusing (raising, with nothing changed) when to exists, even when another process
// makes it at the same moment; on a file system that cannot rename without replacing, an existing to is
// refused before a plain rename.
void RenameNoReplace(const QString& from, const QString& to);

// The lock of a projects root (the folder holding project folders): the restore, the export and the
// deletion of a project folder there hold it, so two Kelvo processes never work on the same root's
// folders at once. The lock file ProjectsRootLockName in the root is never deleted. Taking the lock
// waits for another process up to waitSeconds (with a progress note) and then raises "Another Kelvo is
// working on the projects in ROOT; ..."; a lock file that is a symbolic link or not a file is refused.
// A process may take the same root's lock again while it holds it (the locks nest). A missing root is
// not locked.
extern const QString ProjectsRootLockName;

class TProjectsRootLock {
public:
    static constexpr int DefaultWaitSeconds = 10;

    explicit TProjectsRootLock(const QString& root, int waitSeconds = DefaultWaitSeconds);
    ~TProjectsRootLock();
    TProjectsRootLock(const TProjectsRootLock&) = delete;
    TProjectsRootLock& operator=(const TProjectsRootLock&) = delete;

private:
    QString m_key;
};
