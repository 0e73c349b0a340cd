/*
 * Sets up the user's working installation from the program's templates. On first start the
 * scenario database and the MACRO, PRZM and TOXSWA model folders are copied into
 * InstallationDir(). On later starts only model folders that have gone are copied back. Both paths
 * hold the kelvo-setup.lck lock while copying, so two starting processes do not copy at once.
 * Every copy is written under a .part name and renamed into place, and the database's presence is
 * what marks an installation as made.
 */
#include "store/WorkingInstallation.h"

#include "foundation/Errors.h"
#include "foundation/Installation.h"
#include "foundation/SafeFolders.h"
#include "foundation/UserInterface.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

using namespace Qt::Literals::StringLiterals;

namespace {

// The same relative path is used under the installation and under the templates folder. Its
// existence in the installation is the test for a made installation.
const QString databasePath = u"data/kelvo_db.sqlite"_s;
const QStringList modelDirs = {u"MACRO"_s, u"PRZM"_s, u"TOXSWA"_s};

void CopyFile(const QString& from, const QString& to) {
    if (!QDir().mkpath(QFileInfo(to).absolutePath()))
        throw EKelvoError(u"Cannot create the folder of %1"_s.arg(to));
    // The target is removed first because QFile::copy refuses to overwrite an existing file.
    QFile::remove(to);
    QFile source(from);
    if (!source.copy(to))
        throw EKelvoError(u"Cannot copy %1 to %2: %3"_s.arg(from, to, source.errorString()));
    // The user owns the copy, whatever the program files allow.
    QFile::setPermissions(to, QFile::permissions(to) | QFile::ReadOwner | QFile::WriteOwner);
}

// Copies a template folder under a temporary name and renames it into place, so that the model folder
// either is complete or is not there.
void CopyModelDir(const QString& from, const QString& to) {
    const QString partial = to + u".part"_s;
    // A .part folder left by an interrupted earlier copy is cleared, else its stale files would be
    // renamed in along with the new ones.
    RemoveTreeNoFollow(partial);
    // Subfolders are walked and hidden files included, and each file's path relative to from
    // rebuilds the same layout under partial.
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        CopyFile(file, partial + u'/' + QDir(from).relativeFilePath(file));
    }
    if (!QDir().rename(partial, to)) {
        RemoveTreeNoFollow(partial);
        throw EKelvoError(u"Cannot make %1"_s.arg(to));
    }
}

// Each model folder of the templates that the installation lacks (a user deleted it) is copied back.
void RestoreModelDirs(const QString& dir, const QString& templates) {
    QStringList missing;
    for (const QString& model : modelDirs)
        if (!QFileInfo::exists(dir + model) && QFileInfo(templates + model).isDir()) missing << model;
    if (missing.isEmpty()) return;
    // The lock is taken only when something is missing, so a complete installation starts without
    // it. tryLock waits up to 60000 ms, one minute.
    QLockFile lock(dir + u"kelvo-setup.lck"_s);
    if (!lock.tryLock(60000))
        throw EKelvoError(u"Cannot restore the model folders of %1: another Kelvo holds %2"_s.arg(
            dir, dir + u"kelvo-setup.lck"_s));
    for (const QString& model : missing) {
        if (QFileInfo::exists(dir + model)) continue; // the other process restored it meanwhile
        CopyModelDir(templates + model, dir + model);
        ShowInformation(
            u"The model folder %1 was missing: Kelvo restored it from its templates."_s.arg(dir + model));
    }
}

} // namespace

QString TemplatesDir() {
    return ProgramDir() + u"templates/"_s;
}

// Answers true only when this call made the installation. It answers false when the database was
// already there, or when another process made it while this one waited for the lock.
bool MakeWorkingInstallation() {
    const QString dir = InstallationDir();
    const QString database = dir + databasePath;
    if (QFileInfo::exists(database)) {
        RestoreModelDirs(dir, TemplatesDir());
        return false;
    }
    const QString templates = TemplatesDir();
    if (!QFileInfo(templates + databasePath).isFile())
        throw EKelvoError(
            u"The program's templates are missing: %1 not found"_s.arg(templates + databasePath));
    // Making dir/data also makes dir itself, where the lock file is created next.
    if (!QDir().mkpath(dir + u"data"_s))
        throw EKelvoError(u"Cannot create the working installation %1"_s.arg(dir));

    QLockFile lock(dir + u"kelvo-setup.lck"_s);
    if (!lock.tryLock(60000))
        throw EKelvoError(u"Cannot make the working installation %1: another Kelvo holds %2"_s.arg(
            dir, dir + u"kelvo-setup.lck"_s));
    if (QFileInfo::exists(database)) return false; // the other process made it meanwhile

    // The model folders come before the database because the database marks the installation as
    // made. A start interrupted here finds no database and does the work again.
    for (const QString& model : modelDirs)
        if (!QFileInfo::exists(dir + model) && QFileInfo(templates + model).isDir())
            CopyModelDir(templates + model, dir + model);
    // The database, too, is copied under a .part name and renamed, so a half-written file is never
    // taken for a made installation.
    const QString partial = database + u".part"_s;
    CopyFile(templates + databasePath, partial);
    if (!QFile::rename(partial, database)) {
        QFile::remove(partial);
        throw EKelvoError(u"Cannot make %1"_s.arg(database));
    }
    ShowInformation(u"Kelvo made its working installation in %1. Your substances, projects and the models' "
                    u"data are kept there."_s.arg(dir));
    return true;
}
