/*
 * Rebuilds a project directory for an export and, after a killed export, brings an earlier one
 * back. The constructor writes the incomplete mark, makes a marked staging folder and moves the
 * earlier export's entries into it. From then on the destructor calls Restore unless Finish ran,
 * so a failed export puts the directory back as it was. Finish deletes the staging folder and any
 * left by killed exports, then removes the mark last. RestorePreviousExport later moves the
 * entries of the oldest staging folder back and clears the mark.
 */
#include "domain/ProjectDirectoryRebuild.h"

#include "domain/ModelFile.h"
#include "domain/Project.h"
#include "foundation/Errors.h"
#include "foundation/SafeFolders.h"
#include "foundation/Utils.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

// Whether this file exists is the whole test of IsExportIncomplete, so it is written before any
// move and deleted only as the last step.
const QString ExportIncompleteMarker = u"EXPORT_INCOMPLETE.txt"_s;
const QString PreviousExportFolder = u".kelvo-previous-"_s;
const QString PreviousExportMark = u".kelvo-previous-export"_s;

namespace {

void WriteMarker(const QString& directory) {
    WriteWholeFile(directory + u'/' + ExportIncompleteMarker,
                   "The export of this project did not finish: the files here are incomplete.\r\n"
                   "Export the project again.\r\n");
}

// Removes an entry Kelvo wrote; a link is removed itself. Answers what stayed.
QStringList RemoveEntry(const QString& path) {
    const QFileInfo info(path);
    // A link to a folder fails the first test and is unlinked below, so its target's contents are
    // never touched.
    if (info.isDir() && !info.isSymLink()) return RemoveTreeNoFollow(path);
    // QFileInfo::exists follows links, so a dangling link reports false; isSymLink still lets it
    // be removed.
    if ((info.exists() || info.isSymLink()) && !QFile::remove(path)) return {path};
    return {};
}

// The entries of an earlier export that a rebuild sets aside: the model folders and the report.
QStringList ReplacedEntries(const TProject& project) {
    // The mark and the staging folders are taken out so that a rebuild never moves them into a
    // staging folder or deletes them as replaced entries.
    QStringList entries = project.ExportEntries();
    entries.removeAll(ExportIncompleteMarker);
    for (const QString& previous : PreviousExportFolders(project.Path))
        entries.removeAll(previous);
    return entries;
}

// Hidden is needed because staging folder names start with a dot, which hides them on Unix.
constexpr QDir::Filters AllEntries = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

} // namespace

bool IsExportIncomplete(const QString& projectPath) {
    return QFileInfo::exists(projectPath + u'/' + ExportIncompleteMarker);
}

QStringList PreviousExportFolders(const QString& projectPath, QStringList* foreign) {
    QList<std::pair<QDateTime, QString>> found;
    for (const QFileInfo& info : QDir(projectPath).entryInfoList({PreviousExportFolder + u'*'}, AllEntries)) {
        const QFileInfo mark(info.filePath() + u'/' + PreviousExportMark);
        // A folder made and not yet marked when a kill came is empty.
        if (info.isDir() && !info.isSymLink() && mark.isFile() && !mark.isSymLink())
            found.append({mark.lastModified(), info.fileName()});
        else if (info.isDir() && !info.isSymLink() && QDir(info.filePath()).isEmpty(AllEntries))
            found.append({info.lastModified(), info.fileName()});
        else if (foreign)
            *foreign << info.filePath();
    }
    // Pairs sort by time first, then by name on a tie, so the oldest folder comes first.
    std::sort(found.begin(), found.end());
    QStringList names;
    for (const auto& folder : found)
        names << folder.second;
    return names;
}

TProjectDirectoryRebuild::TProjectDirectoryRebuild(const TProject& project) : m_project(project) {
    // Called before the try: a refusal here has changed nothing, so there is nothing for Restore
    // to undo.
    m_project.CheckProjectDirectoryDeletable();
    m_madeDirectory = m_project.MarkProjectDirectory();
    try {
        // Read before this rebuild's own staging folder exists, so Finish never deletes it twice
        // through this list.
        m_leftBefore = PreviousExportFolders(m_project.Path);
        // Remembered so that Restore leaves a mark that an earlier killed export wrote.
        m_wasUnfinished = IsExportIncomplete(m_project.Path);
        // Before any file is moved or made: no moment shows a directory with files and without the mark.
        WriteMarker(m_project.Path);
        m_previous = MakeStagingFolder(m_project.Path, PreviousExportFolder);
        WriteWholeFile(m_previous + u'/' + PreviousExportMark,
                       "Kelvo keeps the files of the previous export here while an export runs.\r\n");
        for (const QString& entry : ReplacedEntries(m_project)) {
            const QString path = m_project.Path + u'/' + entry;
            // An entry with no earlier copy is not recorded, so Restore and KeepPrevious leave
            // that name alone.
            if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) continue;
            RenameNoReplace(path, m_previous + u'/' + entry);
            // Recorded one by one, so a failure midway lets Restore move back only what actually
            // moved.
            m_setAside << entry;
        }
        // From here on, Restore treats replaced entries that are in place but not set aside as
        // written by this export.
        m_rebuilding = true;
    } catch (...) {
        // The destructor does not run for a throwing constructor, so the undo has to happen here.
        Restore();
        throw;
    }
}

TProjectDirectoryRebuild::~TProjectDirectoryRebuild() {
    if (!m_finished) Restore();
}

void TProjectDirectoryRebuild::Restore() {
    // Until every entry is set aside, those still in place are the previous export's.
    if (m_rebuilding)
        for (const QString& entry : ReplacedEntries(m_project))
            if (!m_setAside.contains(entry)) RemoveEntry(m_project.Path + u'/' + entry);
    for (const QString& entry : m_setAside) {
        RemoveEntry(m_project.Path + u'/' + entry);
        QDir().rename(m_previous + u'/' + entry, m_project.Path + u'/' + entry);
    }
    m_setAside.clear();
    // rmdir removes only an empty folder, so a staging folder still holding an entry whose move
    // back failed is kept.
    if (!m_previous.isEmpty()) {
        QFile::remove(m_previous + u'/' + PreviousExportMark);
        QDir().rmdir(m_previous);
    }
    if (!m_wasUnfinished) QFile::remove(m_project.Path + u'/' + ExportIncompleteMarker);
    // A directory this rebuild made loses its project marker and then goes only if empty.
    if (m_madeDirectory) {
        QFile::remove(m_project.Path + u'/' + ProjectMarkerName);
        QDir().rmdir(m_project.Path);
    }
}

void TProjectDirectoryRebuild::KeepPrevious(const QString& entry) {
    // A model with no earlier export has nothing to restore, so its new entry, if any, stays.
    if (!m_setAside.contains(entry)) return;
    const QString path = m_project.Path + u'/' + entry;
    RemoveEntry(path);
    if (!QDir().rename(m_previous + u'/' + entry, path))
        throw EKelvoError(u"Cannot move %1 back to %2"_s.arg(m_previous + u'/' + entry, m_project.Path));
    // Once back in place, the entry leaves the set-aside list, so Restore does not move it a
    // second time.
    m_setAside.removeAll(entry);
}

// The previous export goes while the mark still stands: no moment shows it beside a complete export.
void TProjectDirectoryRebuild::Finish() {
    // Set first: if a deletion below throws, the destructor must not try to move back entries that
    // are already gone.
    m_finished = true;
    RemoveTreeNoFollow(m_previous);
    for (const QString& left : std::as_const(m_leftBefore))
        RemoveTreeNoFollow(m_project.Path + u'/' + left);
    if (IsExportIncomplete(m_project.Path) && !QFile::remove(m_project.Path + u'/' + ExportIncompleteMarker))
        throw EKelvoError(u"Cannot delete %1/%2"_s.arg(m_project.Path, ExportIncompleteMarker));
}

void TProject::RestorePreviousExport() const {
    const TProjectsRootLock lock(RootDirectory());
    CheckProjectDirectoryDeletable();
    const QStringList folders = PreviousExportFolders(Path);
    // Without the mark there is nothing to repair, and without a staging folder there is nothing
    // to restore from.
    if (!IsExportIncomplete(Path) || folders.isEmpty()) return;
    // The oldest holds the last finished export; later ones hold what killed exports set aside.
    const QString previous = Path + u'/' + folders.first();
    for (const QString& entry : ReplacedEntries(*this)) {
        const QString target = Path + u'/' + entry;
        const QString kept = previous + u'/' + entry;
        // A throw here comes after earlier entries were already swapped; the mark still stands, so
        // the directory keeps reading as incomplete.
        if (const QStringList left = RemoveEntry(target); !left.isEmpty())
            throw EKelvoError(u"Cannot delete %1"_s.arg(left.join(u", "_s)));
        // An entry absent from the kept folder stays deleted, because the earlier export did not
        // have it.
        if (QFileInfo::exists(kept) || QFileInfo(kept).isSymLink()) RenameNoReplace(kept, target);
    }
    // The later folders hold only what killed exports set aside, so they are deleted as well.
    for (const QString& folder : folders)
        RemoveTreeNoFollow(Path + u'/' + folder);
    if (!QFile::remove(Path + u'/' + ExportIncompleteMarker))
        throw EKelvoError(u"Cannot delete %1/%2"_s.arg(Path, ExportIncompleteMarker));
}
