/*
 * Builds the scenario data module and opens and closes its record sets. The constructor ties every
 * record set and query to the one connection, then defines their fields, queries, master-detail
 * links and rules, resets the flags and only then sets dmKelvoADO. OpenDatabase opens the database
 * file and prepares it against the template copy. The Open helpers show an error instead of
 * raising it, so callers learn the outcome only from whether the record set is active. Scrolling
 * either project record set reopens the runs, and the runs in turn filter their applications by
 * RunID.
 */
#include "store/DataModuleKelvoADO.h"

#include "domain/Project.h"
#include "foundation/Errors.h"
#include "foundation/Installation.h"
#include "foundation/UserInterface.h"
#include "store/ControlsDisabled.h"
#include "store/ScenarioSchema.h"

using namespace Qt::Literals::StringLiterals;

// Null until a constructor has finished; the destructor clears it only while it still points at
// that instance.
TdmKelvoADO* dmKelvoADO = nullptr;

TdmKelvoADO::TdmKelvoADO()
    : qryProjects(&dbKelvoADO, u"qryProjects"_s), tblProjects(&dbKelvoADO, u"tblProjects"_s, u"Projects"_s),
      tblRuns(&dbKelvoADO, u"tblRuns"_s, u"Runs"_s),
      tblApplications(&dbKelvoADO, u"tblApplications"_s, u"Applications"_s),
      tblDefaults(&dbKelvoADO, u"tblDefaults"_s, u"SubstancexCropxLocation"_s),
      tblSubstances(&dbKelvoADO, u"tblSubstances"_s, u"Substances"_s),
      tblSubstancesMacro(&dbKelvoADO, u"tblSubstancesMacro"_s, u"Substance_Macro"_s),
      tblSubstancesPRZM(&dbKelvoADO, u"tblSubstancesPRZM"_s, u"Substance_PRZM"_s),
      tblSubstancesSteps12(&dbKelvoADO, u"tblSubstancesSteps12"_s, u"Substance_Steps12"_s),
      tblSubInsert(&dbKelvoADO, u"tblSubInsert"_s, u"Substances"_s),
      tblSubInsertMacro(&dbKelvoADO, u"tblSubInsertMacro"_s, u"Substance_Macro"_s),
      tblSubInsertPRZM(&dbKelvoADO, u"tblSubInsertPRZM"_s, u"Substance_PRZM"_s),
      tblDefaultsInsert(&dbKelvoADO, u"tblDefaultsInsert"_s, u"SubstancexCropxLocation"_s),
      tblRunInsert(&dbKelvoADO, u"tblRunInsert"_s, u"Runs"_s),
      tblApplicationInsert(&dbKelvoADO, u"tblApplicationInsert"_s, u"Applications"_s),
      tblLocations(&dbKelvoADO, u"tblLocations"_s, u"Locations"_s),
      tblCrops(&dbKelvoADO, u"tblCrops"_s, u"Crops"_s), qryCrops(&dbKelvoADO, u"qryCrops"_s),
      qryCropsAtLoc(&dbKelvoADO, u"qryCropsAtLoc"_s), qryLocationWithCrops(&dbKelvoADO, u"qryLocationWithCrops"_s),
      qryLocationsAtWaterbody(&dbKelvoADO, u"qryLocationsAtWaterbody"_s),
      tblCropsLocations(&dbKelvoADO, u"tblCropsLocations"_s, u"CropsxLocations"_s),
      qryCropLocation(&dbKelvoADO, u"qryCropLocation"_s),
      tblWaterbodyType(&dbKelvoADO, u"tblWaterbodyType"_s, u"WaterBodies"_s),
      qryWaterBodyType(&dbKelvoADO, u"qryWaterBodyType"_s), qryWaterbodyTypes(&dbKelvoADO, u"qryWaterbodyTypes"_s),
      tblApplicationMethods(&dbKelvoADO, u"tblApplicationMethods"_s, u"ApplicationMethods"_s),
      tblCAMDef(&dbKelvoADO, u"tblCAMDef"_s, u"ApplicationCAMDefaults"_s),
      tblMitigation(&dbKelvoADO, u"tblMitigation"_s, u"Mitigation"_s), qryRegParams(&dbKelvoADO, u"qryRegParams"_s),
      qryDrift(&dbKelvoADO, u"qryDrift"_s), qryDefAppValues(&dbKelvoADO, u"qryDefAppValues"_s),
      qryApplicationsDelete(&dbKelvoADO, u"qryApplicationsDelete"_s),
      tblToxswaMap(&dbKelvoADO, u"tblToxswaMap"_s, u"ToxswaMap"_s),
      tblAppSchemes(&dbKelvoADO, u"tblAppSchemes"_s, u"ApplicationSchemes"_s),
      tblToxswaApps(&dbKelvoADO, u"tblToxswaApps"_s, u"ToxswaApplications"_s),
      tblSimulationParameters(&dbKelvoADO, u"tblSimulationParameters"_s, u"SimulationParameters"_s),
      qryUpdate(&dbKelvoADO, u"qryUpdate"_s), qryDelete(&dbKelvoADO, u"qryDelete"_s) {
    DefineRunFields();
    DefineApplicationFields();
    DefineDefaultFields();
    DefineSubstanceFields();
    DefineSubstanceMacroFields();
    DefineSubstancePRZMFields();
    DefineSubstanceSteps12Fields();
    DefineQueries();
    LinkRecordSets();
    BindRules();
    DataModuleCreate();
    // Set last, after DataModuleCreate, so code reaching the module through this pointer finds its
    // record sets defined, linked and bound.
    dmKelvoADO = this;
}

TdmKelvoADO::~TdmKelvoADO() {
    // Another instance may have replaced the pointer since; that one's pointer is left alone.
    if (dmKelvoADO == this) dmKelvoADO = nullptr;
    CloseDatabase();
}

// Both paths are joined by plain concatenation, so the directory functions must answer with a
// trailing separator.
QString TdmKelvoADO::DatabaseFile() { return InstallationDir() + u"data/kelvo_db.sqlite"_s; }

QString TdmKelvoADO::TemplateDatabaseFile() { return ProgramDir() + u"templates/data/kelvo_db.sqlite"_s; }

// Nothing is open after creation; the substance switch is on, nothing has been asked yet.
void TdmKelvoADO::DataModuleCreate() {
    dbKelvoADO.Close();
    AskBeforeSave = true;
    LastAskedCode.clear();
    RetouchPending = false;
    m_rateGuard = false;
}

// A database of an older Kelvo is migrated (after a backup) before anything reads it; one that cannot be
// used is closed again with a message naming the file.
bool TdmKelvoADO::OpenDatabase() {
    // The inner catch rewraps an opening error with a message naming the file. The outer catch
    // takes that error and any other raised while preparing, closes the connection and shows it,
    // so the answer is false after any failure.
    try {
        try {
            dbKelvoADO.Open(DatabaseFile());
        } catch (const EKelvoError& e) {
            throw EKelvoError(DatabaseProblem(DatabaseFile(), e.Message()));
        }
        PrepareScenarioDatabase(dbKelvoADO, TemplateDatabaseFile());
    } catch (...) {
        dbKelvoADO.Close();
        ShowCurrentException();
    }
    return dbKelvoADO.IsOpen();
}

void TdmKelvoADO::CloseDatabase() { dbKelvoADO.Close(); }

bool TdmKelvoADO::OpenDataSet(TRecordSet& recordSet) {
    // Clears a flag an interrupted day validation may have left set, so validation of the newly
    // opened rows is not skipped.
    m_validating = false;
    try {
        recordSet.open();
    } catch (...) {
        ShowCurrentException();
    }
    // Already active counts as success, so opening an open record set answers true without
    // rereading it.
    return recordSet.active();
}

bool TdmKelvoADO::OpenProjects() {
    // Closing first makes the query run again and reread the projects.
    qryProjects.close();
    return OpenDataSet(qryProjects);
}

bool TdmKelvoADO::OpenRuns() {
    // Applications are closed so they reopen only after the runs they follow.
    tblApplications.close();
    const bool runs = OpenDataSet(tblRuns);
    // Both are opened before the results are combined, so a failing runs table still leaves the
    // applications tried and each error shown.
    const bool applications = OpenDataSet(tblApplications);
    return runs && applications;
}

bool TdmKelvoADO::OpenRunInsert() { return OpenDataSet(tblRunInsert); }

void TdmKelvoADO::CloseRunInsert() { tblRunInsert.close(); }

bool TdmKelvoADO::OpenApplicationInsert() { return OpenDataSet(tblApplicationInsert); }

void TdmKelvoADO::CloseApplicationInsert() { tblApplicationInsert.close(); }

bool TdmKelvoADO::OpenLocations() { return OpenDataSet(tblLocations); }

void TdmKelvoADO::CloseLocations() { tblLocations.close(); }

bool TdmKelvoADO::OpenCrops() {
    const bool crops = OpenDataSet(tblCrops);
    const bool query = OpenDataSet(qryCrops);
    return crops && query;
}

void TdmKelvoADO::CloseCrops() {
    tblCrops.close();
    qryCrops.close();
}

void TdmKelvoADO::CloseProjects() { qryProjects.close(); }

void TdmKelvoADO::CloseRuns() {
    tblRuns.close();
    tblApplications.close();
}

// Reopens the runs of the current project in the order of their sort key, not of their RunID.
void TdmKelvoADO::RefreshRuns() {
    // A project scroll before OpenRuns does nothing, because the runs stay closed.
    if (!tblRuns.active()) return;
    // The views of the runs and their applications learn of the new rows once, at the end.
    const TControlsDisabled quietRuns(tblRuns);
    const TControlsDisabled quietApplications(tblApplications);
    // Reopening rereads the runs under the master link, so only the current project's runs come
    // back.
    tblRuns.close();
    tblRuns.open();
    // The sort is applied after the reopen, which leaves the rows ordered by the index on
    // ProjectID and RunID.
    tblRuns.setSort(u"VolgNr"_s);
}

QString TdmKelvoADO::CurrentProjectSubstanceCode() {
    if (!qryProjects.active() || qryProjects.isEmpty()) return {};
    return qryProjects.fieldByName(u"SubstanceCode"_s).asString();
}

void TdmKelvoADO::LinkRecordSets() {
    // Chains project to run to applications: runs follow the current qryProjects row by ProjectID,
    // and applications follow the current run by RunID.
    tblRuns.setIndexFieldNames(u"ProjectID;RunID"_s);
    tblRuns.setMasterLink(&qryProjects, u"ProjectID"_s, u"ProjectID"_s);
    tblApplications.setIndexFieldNames(u"RunID"_s);
    tblApplications.setMasterLink(&tblRuns, u"RunID"_s, u"RunID"_s);
    tblDefaults.setIndexFieldNames(u"SubstanceCode"_s);
    tblDefaults.setMasterLink(&tblSubstances, u"SubstanceCode"_s, u"SubstanceCode"_s);
    // The three model-specific substance tables follow tblSubstances row by row, while the insert
    // tables below follow tblSubInsert instead.
    for (TTable* detail : {&tblSubstancesMacro, &tblSubstancesPRZM, &tblSubstancesSteps12}) {
        detail->setIndexFieldNames(u"SubstanceCode"_s);
        detail->setMasterLink(&tblSubstances, u"SubstanceCode"_s, u"SubstanceCode"_s);
    }
    for (TTable* detail : {&tblSubInsertMacro, &tblSubInsertPRZM}) {
        detail->setIndexFieldNames(u"SubstanceCode"_s);
        detail->setMasterLink(&tblSubInsert, u"SubstanceCode"_s, u"SubstanceCode"_s);
    }
    tblDefaultsInsert.setIndexFieldNames(u"SubstanceCode"_s);
    // Unlike the other insert tables, the default pattern insert table follows tblSubstances, not
    // tblSubInsert.
    tblDefaultsInsert.setMasterLink(&tblSubstances, u"SubstanceCode"_s, u"SubstanceCode"_s);
    tblCrops.setIndexFieldNames(u"CropCode"_s);
    // Runs and their applications are only appended through these: opening them reads nothing.
    tblRunInsert.setAppendOnly(true);
    tblApplicationInsert.setAppendOnly(true);
}

void TdmKelvoADO::BindRules() {
    // Both project record sets refresh the runs on scroll, although the runs' master link is
    // qryProjects alone.
    qryProjects.afterScroll = [this](TRecordSet&) { RefreshRuns(); };
    tblProjects.afterScroll = [this](TRecordSet&) { RefreshRuns(); };
    BindApplicationMethodRules();
    BindRunRules();
    BindDefaultRules();
    BindSubstanceRules();
    BindProjectRules();
}
