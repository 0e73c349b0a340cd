#include "domain/ProjectExport.h"

#include "domain/ExportLookups.h"
#include "domain/Project.h"
#include "domain/ProjectDirectoryRebuild.h"
#include "export/DataModuleMacroADO.h"
#include "export/MacroConnection.h"
#include "foundation/Installation.h"
#include "foundation/SafeFolders.h"
#include "foundation/UserInterface.h"
#include "store/DataModuleKelvoADO.h"
#include "store/RecordSet.h"
#include "store/Transaction.h"

#include <QFileInfo>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// What of the model's data in the working installation is missing, named for the user.
QString MissingModelData(TModelKind kind) {
    const QString dir = InstallationDir();
    const QStringList needed = kind == TModelKind::Przm
                                   ? QStringList{dir + u"PRZM/wpic"_s, dir + u"PRZM/wpic/chmdat.dat"_s}
                                   : QStringList{dir + u"MACRO/pest_focus.sqlite"_s};
    for (const QString& path : needed)
        if (!QFileInfo::exists(path)) return path + u" is missing"_s;
    return needed.last() + u" could not be read"_s;
}

} // namespace

TExportState ProjectExportState(const QString& projectPath) {
    // A killed export leaves its mark: its files are not an export.
    if (IsExportIncomplete(projectPath)) return TExportState::Incomplete;
    return QFileInfo(projectPath + u"/TOXSWA"_s).isDir() ? TExportState::Exported : TExportState::NotExported;
}

QString ExportStateText(TExportState state) {
    switch (state) {
    case TExportState::Exported:
        return u"exported"_s;
    case TExportState::Incomplete:
        return u"export incomplete"_s;
    case TExportState::NotExported:
        break;
    }
    return u"not exported"_s;
}

std::vector<std::unique_ptr<TProject>> ProjectsWithIncompleteExport(const TRecordSet& projects) {
    std::vector<std::unique_ptr<TProject>> found;
    if (!projects.active()) return found;
    const auto value = [&projects](int row, const QString& field) {
        return projects.valueAt(row, projects.fieldByName(field).index());
    };
    for (int row = 0; row < projects.recordCount(); ++row) {
        const QString path = value(row, u"Path"_s).toString();
        if (path.isEmpty() || !IsExportIncomplete(path)) continue;
        auto project = std::make_unique<TProject>(value(row, u"Name"_s).toString(), QString());
        project->Path = path;
        project->ProjectID = value(row, u"ProjectID"_s).toInt();
        found.push_back(std::move(project));
    }
    return found;
}

bool OfferPreviousExport(const TProject& project) {
    if (!IsExportIncomplete(project.Path) || PreviousExportFolders(project.Path).isEmpty()) return false;
    if (!AskConfirmation(u"The last export of %1 did not finish. Put the files of the export before it back?"_s.arg(
            project.Path)))
        return false;
    project.RestorePreviousExport();
    return true;
}

bool ExportProject(TProject& project, const TProjectExportOptions& options) {
    const QString directory = project.GetPath();
    std::optional<TProjectsRootLock> lock;
    try {
        lock.emplace(project.RootDirectory());
        project.CheckProjectDirectoryDeletable();
        OfferPreviousExport(project);
    } catch (...) {
        ShowCurrentException(); // refused before anything was touched
        return false;
    }
    if (project.HasToxswaDirectory() &&
        !AskDestructive(
            u"Are you sure you want to overwrite existing input files and delete existing output "
            u"files at "_s +
            directory + u" directories?"_s))
        return false;

    const TBusyCursor busy;
    std::optional<TProjectDirectoryRebuild> rebuild;
    try {
        rebuild.emplace(project);
    } catch (...) {
        ShowCurrentException(); // the directory is as it was
        return false;
    }
    const bool macro = options.MACRO && IsModelAvailable(TModelKind::Macro);
    QStringList notWritten;
    try {
        // A failed export puts the previous export back; a killed one leaves the new one marked.
        // MACRO's rows are committed only with the whole export: a failure leaves MACRO's previous runs.
        std::optional<TMacroConnection> macroOpen;
        std::optional<TTransaction> macroRows;
        if (macro) {
            macroOpen.emplace();
            macroRows.emplace(dmMacroADO->dbMacroADO);
        }
        project.CreateDirectories();
        const struct {
            bool chosen;
            TModelKind kind;
            QString name;
            void (TProject::*write)() const;
        } models[] = {{options.PRZM, TModelKind::Przm, u"PRZM"_s, &TProject::ExportPRZMRuns},
                      {options.MACRO, TModelKind::Macro, u"MACRO"_s, &TProject::ExportMACRORuns}};
        for (const auto& model : models) {
            if (!model.chosen) continue;
            if (IsModelAvailable(model.kind)) {
                (project.*model.write)();
                continue;
            }
            // The files of the model's earlier export stay as they were.
            rebuild->KeepPrevious(model.name);
            notWritten << model.name;
            ShowWarning(
                u"The %1 input was not written: %2. The %1 files of the earlier export are kept."_s.arg(
                    model.name, MissingModelData(model.kind)));
        }
        // The TOXSWA schemes and the report show the same drift loadings, found once.
        TExportLookups lookups;
        const int changedSchemes = project.PrepareToxswa(lookups);
        if (options.Report) project.WriteReport(lookups);
        if (macroRows) macroRows->Commit();
        rebuild->Finish();
        // The runs are read again only when the export gave one a new scheme.
        if (changedSchemes > 0) dmKelvoADO->RefreshRuns();
    } catch (...) {
        // The rebuild has removed what this export wrote and put the previous export back.
        rebuild.reset();
        ShowCurrentException();
        ShowWarning(
            u"The export was not completed; the files written before the failure were removed from "_s +
            directory + (macro ? u". The MACRO database keeps the runs it held before."_s : QString()));
        return false;
    }
    if (!notWritten.isEmpty()) {
        ShowWarning(u"Saved the files at subdirectory %1 except those of %2"_s.arg(
            directory, notWritten.join(u" and "_s)));
        return false;
    }
    ShowMessage(u"Saved all files at subdirectory "_s + directory);
    if (QStringList foreign; PreviousExportFolders(directory, &foreign), !foreign.isEmpty())
        ShowInformation(u"Not made by Kelvo and left as it is: %1"_s.arg(foreign.join(u", "_s)));
    return true;
}
