#pragma once

#include "foundation/ConcreteCollections.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>

class TCrop;
class TExportLookups;
class TLocation;
class TRun;

// The file that marks a directory Kelvo made for a project: the project's ProjectID and the working
// installation. An export or a deletion touches only a directory carrying the marker of its project.
extern const QString ProjectMarkerName;
// The marker's text for a project of this installation.
QByteArray ProjectMarkerText(int projectId);

// The root directory below which new projects are made: $HOME/KelvoProjects until a wizard (or
// kelvo-cli's --root) replaces it for the rest of the process.
QString DefaultProjectRoot();
void SetDefaultProjectRoot(const QString& directory);
// Why root cannot hold new projects (it is, holds or lies in Kelvo's own directories or lies inside a
// project's folder); empty when it can.
QString ProjectRootRefusal(const QString& root);

// The longest project name.
constexpr int MaxProjectNameLength = 20;
// Why a name cannot be typed for a project (at most 20 characters, none a name may not hold: / \ : ? "
// < > | and the rest HasInvalidNameChar refuses, no control character); empty when it can.
QString ProjectNameTextRefusal(const QString& name);
// Why a new project (made by a wizard or kelvo-cli, copied or restored) cannot take the name: none given,
// refused as typed, or the name of a project already stored (in any letter case, also as the name of its
// TOXSWA map); empty when it can. The one rule for every way a project gets its name.
QString ProjectNameRefusal(const QString& name);

// A project description is one line of at most this many characters.
constexpr int MaxProjectDescriptionLength = 100;
// Why description cannot describe a project, or empty when it can.
QString ProjectDescriptionRefusal(const QString& description);

// A project: the runs one substance needs on the chosen crops, scenarios and water body types.
class TProject {
public:
    TProject(const QString& name, const QString& description);
    ~TProject();
    TProject(const TProject&) = delete;
    TProject& operator=(const TProject&) = delete;

    // --- the project and its choices (Project.cpp) ----------------------------------------------
    // Refuses a name ProjectNameTextRefusal refuses; the old name stays.
    void SetName(const QString& name);
    const QString& GetName() const { return Name; }
    // Refuses a description ProjectDescriptionRefusal refuses; the old description stays.
    void SetDescription(const QString& description);
    void SetPath(const QString& path) { Path = path; }
    const QString& GetPath() const { return Path; }
    QString GetSubstanceName() const;
    bool HasSubstance() const { return !SubstanceCode.isEmpty(); }
    bool HasLocations() const;
    bool HasCrops() const;
    bool IsComplete() const;
    bool HasLocation(const TLocation& location) const;
    bool HasCrop(const TCrop& crop) const;
    void SelectLocations(const TAggregationList* source, const QStringList& locationCodes);
    void SelectCrop(const TAggregationList& source, const QString& cropName);
    void SelectCrops(const TAggregationList& source, const QStringList& cropNames);
    TRun* FindRun(const QString& runId) const;

    // --- runs and storing (Project.cpp) ---------------------------------------------------------
    bool CreateRuns();
    bool StoreRuns(bool createFirst);
    bool Save(bool createRuns);
    void RegisterToxswaMap();
    std::unique_ptr<TProject> CopyProject(const QString& newName, const QString& newDescription) const;

    // --- directories (ProjectDirectories.cpp) ---------------------------------------------------
    QString ReportFileName() const;
    bool HasToxswaDirectory() const;
    void CreateDirectories() const;
    // What an export writes directly in the project directory: the model folders, the report, the
    // unfinished-export mark and the folders exports set the previous one aside in (PreviousExportFolders).
    QStringList ExportEntries() const;
    // The projects root the project directory lies in, whose lock an export or deletion holds.
    QString RootDirectory() const;
    // After an export that did not finish (killed), puts the files of the export before it back from the
    // folder it was set aside in and removes the unfinished-export mark; nothing when there is none.
    // Raises what CheckProjectDirectoryDeletable raises (ProjectDirectoryRebuild.cpp).
    void RestorePreviousExport() const;
    // Before Save, with Path the chosen root: raises when the root is, holds or lies inside the working
    // installation or the program directory, lies inside a project directory, or when the project
    // directory (root + "/" + Name) exists and is not empty.
    void CheckNewProjectDirectory() const;
    // Makes the project directory when it is missing and marks it as this project's of this working
    // installation (ProjectMarkerName). Answers whether it made the directory.
    bool MarkProjectDirectory() const;
    // Holding the lock of the projects root, deletes what an export wrote and the project's marker, then
    // the directory when nothing else is left, never following a symbolic link; the user's own files are
    // kept and named, and Kelvo's files that could not be deleted are named apart. True when everything
    // Kelvo made is gone; false when the directory did not exist or some of Kelvo's files stayed. Raises,
    // deleting nothing, what CheckProjectDirectoryDeletable raises.
    bool DeleteProjectDirectory() const;
    // Raises, deleting nothing, for a directory that is not plainly this project's own: an empty or
    // relative path, a symbolic link, the file-system root, a directory holding the home directory or
    // the projects root, one whose last part is not the project's name, one inside or holding Kelvo's
    // own directories, one marked for another project or installation, an unmarked one holding more
    // than an export writes, or one holding another project's directory among the export's folders.
    void CheckProjectDirectoryDeletable() const;

    // --- report (ProjectReport.cpp) -------------------------------------------------------------
    QString WriteReport() const;
    // With the lookups of a whole export, so each drift loading and crop text is found once for all steps.
    QString WriteReport(TExportLookups& lookups) const;

    // --- TOXSWA preparation (ProjectToxswa.cpp) -------------------------------------------------
    // Each answers the number of runs whose application scheme it changed (none when they are exported again).
    int PrepareToxswa();
    int PrepareToxswa(TExportLookups& lookups);
    int PrepareToxswaRuns(TExportLookups& lookups);
    void WriteApplicationScheme(const TRun& run);

    // --- PRZM run files (ProjectPRZM.cpp) -------------------------------------------------------
    void ExportPRZMRuns() const;
    void WritePRZMRunSettings(const TRun& run) const;
    QString PRZMSettingsFileName(const TRun& run) const;
    void PreparePRZMRunFolder(const TRun& run) const;
    void ConvertPRZMSettings(const QString& settingsFile) const;

    // --- MACRO run export (ProjectMacro.cpp) ----------------------------------------------------
    void ExportMACRORuns() const;
    void ExportMACRORun(const TRun& run, int applicationMethodIndex) const;
    void ExportMACROApplications(const TRun& run) const;

    QString Name;
    // Before Save the chosen root directory; from Save on the project directory (root + "/" + Name).
    QString Path;
    int ProjectID = 0;
    QString Description;
    QString SubstanceCode;
    // Chosen scenarios: copies owned by the project.
    std::unique_ptr<TAggregationList> Locations;
    // Chosen crops: references into a crop list owned by the caller.
    std::unique_ptr<TAssociationList> Crops;
    QStringList WaterBodies;
    QDateTime CreationDate;
    QDateTime ModificationDate;
    // The runs, in creation order (stored order for a project read back), owned.
    std::unique_ptr<TAggregationList> Runs;
};
