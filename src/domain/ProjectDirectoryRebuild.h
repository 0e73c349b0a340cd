#pragma once

#include <QString>
#include <QStringList>

class TProject;

// The name of the file that marks a project directory whose export did not finish.
extern const QString ExportIncompleteMarker;
// The start of the name of a folder inside the project directory where a rebuild keeps the previous
// export: each rebuild makes a new one (a unique name after the prefix) and marks it with
// PreviousExportMark; a folder of that name without the mark (unless empty) or a link is not Kelvo's.
extern const QString PreviousExportFolder;
extern const QString PreviousExportMark;

// Whether the project directory holds files of an export that did not finish (the process was killed).
bool IsExportIncomplete(const QString& projectPath);
// The names of the folders where rebuilds of the project directory kept a previous export, oldest first;
// entries of such a name that are not Kelvo's (a link, an unmarked folder holding files) are added to
// foreign when given, with their paths.
QStringList PreviousExportFolders(const QString& projectPath, QStringList* foreign = nullptr);

// Rebuilds a project directory for an export so that an export stopped at any moment never leaves a
// directory that looks complete. Only a directory that is the project's own is rebuilt (raising, with
// nothing changed, otherwise); it is made and marked when missing. The unfinished-export mark is
// written first, then the previous export's entries (model folders and report) are set aside in
// PreviousExportFolder; the user's own files stay where they are. A rebuild that ends without Finish
// (an error) deletes the new entries and puts the previous ones back; Finish deletes the previous ones,
// and those a killed export left too. The caller holds the lock of the projects root.
class TProjectDirectoryRebuild {
public:
    explicit TProjectDirectoryRebuild(const TProject& project);
    ~TProjectDirectoryRebuild();
    TProjectDirectoryRebuild(const TProjectDirectoryRebuild&) = delete;
    TProjectDirectoryRebuild& operator=(const TProjectDirectoryRebuild&) = delete;

    // Puts the previous export's entry back in place of the new one (a model that was not written).
    void KeepPrevious(const QString& entry);
    void Finish();

private:
    void Restore();

    const TProject& m_project;
    QString m_previous;
    QStringList m_setAside;
    // The previous-export folders killed exports left, deleted when this one finishes.
    QStringList m_leftBefore;
    bool m_madeDirectory = false;
    bool m_wasUnfinished = false;
    bool m_rebuilding = false;
    bool m_finished = false;
};
