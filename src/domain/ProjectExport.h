#pragma once

#include <QString>
#include <memory>
#include <vector>

class TProject;
class TRecordSet;

// The options of "Export FOCUS input to MACRO, PRZM and TOXSWA"; TOXSWA is always prepared. PRZM and
// MACRO are written only when their model was found available at start.
struct TProjectExportOptions {
    bool Report = true;
    bool PRZM = true;
    bool MACRO = true;
};

// What a project's directory holds: no export, a whole export, or the files of an export that did not
// finish (its mark stands).
enum class TExportState { NotExported, Exported, Incomplete };
TExportState ProjectExportState(const QString& projectPath);
// The state as the project browser and kelvo-cli name it: "not exported", "exported", "export incomplete".
QString ExportStateText(TExportState state);

// The projects of a project list (qryProjects) whose last export did not finish, with the name, directory
// and ProjectID that OfferPreviousExport needs, in the order of the list.
std::vector<std::unique_ptr<TProject>> ProjectsWithIncompleteExport(const TRecordSet& projects);

// When the project's last export did not finish (killed) and the files of the one before it were kept,
// asks whether to put them back and does so on Yes; answers whether it did. Raises when they cannot be.
bool OfferPreviousExport(const TProject& project);

// The project browser's export without its dialog, holding the lock of the projects root: first offers to
// put back the export before one that did not finish (OfferPreviousExport), asks before overwriting an
// earlier export, rebuilds
// the project directory, writes the chosen model input and the report, and ends with "Saved all files
// at subdirectory ...". Answers false when the user declined or a step failed (its error was shown).
bool ExportProject(TProject& project, const TProjectExportOptions& options);
