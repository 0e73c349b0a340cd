/*
 * Carries out the project browser's actions on the global data module: copying the current
 * project, selecting all of its runs and toggling one run's selection. Each works on the current
 * row of qryProjects or tblRuns and reloads what it changed.
 */
#include "domain/ProjectBrowser.h"

#include "domain/Project.h"
#include "foundation/UserInterface.h"
#include "store/ControlsDisabled.h"
#include "store/DataModuleKelvoADO.h"

using namespace Qt::Literals::StringLiterals;

namespace {

bool HasCurrentProject(const TdmKelvoADO& dm) {
    return dm.qryProjects.active() && !dm.qryProjects.isEmpty();
}

} // namespace

bool CopyCurrentProject(const QString& newName, const QString& newDescription) {
    TdmKelvoADO& dm = *dmKelvoADO;
    const std::unique_ptr<TProject> project = dm.CurrentProject();
    if (!project) {
        ShowMessage(u"no project available"_s);
        return false;
    }
    if (const QString refusal = ProjectNameRefusal(newName); !refusal.isEmpty()) {
        ShowMessage(refusal);
        return false;
    }
    const std::unique_ptr<TProject> copy = project->CopyProject(newName, newDescription);
    const bool saved = copy->Save(false);
    // The project list is reopened and the runs refreshed even when saving failed.
    dm.OpenProjects();
    TQuery& projects = dm.qryProjects;
    // The empty loop leaves qryProjects on the copy's row so it becomes current; without a match
    // it ends at eof.
    for (projects.first();
         !projects.eof() && projects.fieldByName(u"ProjectID"_s).asInteger() != copy->ProjectID;
         projects.next()) {
    }
    dm.RefreshRuns();
    ShowMessage(saved ? u"New project created: "_s + newName : u"Failed to make a copy of the project."_s);
    return saved;
}

void SelectAllRuns(bool select) {
    TdmKelvoADO& dm = *dmKelvoADO;
    if (!HasCurrentProject(dm)) return;
    // Both guards live until return, covering the update and both reloads.
    const TControlsDisabled quietRuns(dm.tblRuns);
    const TControlsDisabled quietApplications(dm.tblApplications);
    dm.SetRunsSelected(select, dm.qryProjects.fieldByName(u"ProjectID"_s).asInteger());
    dm.OpenRuns();
    dm.RefreshRuns();
}

void ToggleRunSelection() {
    TTable& runs = dmKelvoADO->tblRuns;
    runs.edit();
    TField& selected = runs.fieldByName(u"Selected"_s);
    // An empty value becomes Yes; any other value is cleared.
    if (selected.asString().isEmpty())
        selected.setAsString(u"Yes"_s);
    else
        selected.clear();
    runs.post();
}
