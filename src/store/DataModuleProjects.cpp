/*
 * Serves the wizards that create projects and runs, and rebuilds the project selected in the
 * project list. Stored defaults for a new run's application pattern come from a parameterised
 * query; when none is stored, defaults are derived from the crop's emergence date. The TOpened
 * guards open a table for a scope and close it again only if it was closed before, so the
 * substance table keeps the state a caller had it in. CurrentProject relies on RefreshRuns to fill
 * tblRuns and reads tblApplications as it stands at each run row.
 */
#include "store/DataModuleKelvoADO.h"

#include "domain/Project.h"
#include "domain/Run.h"
#include "domain/RunApplication.h"
#include "foundation/UserInterface.h"
#include "foundation/Utils.h"
#include "store/Locate.h"
#include "store/ProjectKeys.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

// The data module's part in making projects: default patterns of new runs, run numbers, project rows,
// the lookups of the wizards and the project read back from the project list.

namespace {

// Opens a record set for the lifetime of the guard when it was closed, and closes it again then.
class TOpened {
public:
    explicit TOpened(TRecordSet& recordSet) : m_recordSet(recordSet), m_wasOpen(recordSet.active()) {
        // Opening is called even on an open record set; the earlier state is what decides whether
        // the destructor closes it.
        m_recordSet.open();
    }
    ~TOpened() {
        if (!m_wasOpen) m_recordSet.close();
    }
    TOpened(const TOpened&) = delete;
    TOpened& operator=(const TOpened&) = delete;

private:
    TRecordSet& m_recordSet;
    bool m_wasOpen;
};

} // namespace

// All five outputs come from the stored row when one exists for the four keys; otherwise they are
// derived.
void TdmKelvoADO::GetDefaultPattern(const QString& substanceCode, const QString& cropCode,
                                    const QString& locationCode, const QString& cropNr, QString& method,
                                    int& numberOfApps, int& firstDay, int& lastDay, int& interval) {
    qryDefAppValues.close();
    qryDefAppValues.setParams({substanceCode, cropCode, locationCode, cropNr});
    qryDefAppValues.open();
    if (!qryDefAppValues.isEmpty()) {
        qryDefAppValues.first();
        method = qryDefAppValues.fieldByName(u"DefAppMethod"_s).asString();
        numberOfApps = qryDefAppValues.fieldByName(u"DefNumberOfApps"_s).asInteger();
        firstDay = qryDefAppValues.fieldByName(u"DefFirstDayYrApp"_s).asInteger();
        lastDay = qryDefAppValues.fieldByName(u"DefLastDayYrApp"_s).asInteger();
        interval = qryDefAppValues.fieldByName(u"DefMinIntervalApps"_s).asInteger();
        // The query is closed on both paths, so it is never left open for other readers.
        qryDefAppValues.close();
        return;
    }
    qryDefAppValues.close();
    method = IsAirBlastCrop(cropCode) ? u"air blast"_s : u"ground spray"_s;
    numberOfApps = 1;
    interval = 1;
    QDateTime emergence;
    QDateTime harvest;
    if (GetCropDates(cropCode, locationCode, cropNr, emergence, harvest)) {
        const int e = DateToDayNumber(emergence);
        // The window starts 14 days before the emergence day number and lasts 30 days, clamped to
        // 1 and 365. For example, emergence 100 gives 86 to 116, emergence 10 gives 1 to 31, and
        // emergence 355 gives 341 to 365.
        firstDay = e >= 15 ? e - 14 : 1;
        lastDay = e <= 349 ? firstDay + 30 : 365;
    } else {
        firstDay = 1;
        lastDay = 365;
    }
}

// True only when the crop-location row exists and has an emergence date; the harvest date is not
// checked. The outputs are written whenever the row is found, and tblCropsLocations is closed even
// if it was open before.
bool TdmKelvoADO::GetCropDates(const QString& cropCode, const QString& locationCode, const QString& cropNr,
                               QDateTime& emergence, QDateTime& harvest) {
    tblCropsLocations.open();
    bool found = LocateByTextKeys(tblCropsLocations, {locationCode, cropCode, cropNr}, 3);
    if (found) {
        const TField& emergenceDate = tblCropsLocations.fieldByName(u"EmergenceDate"_s);
        found = !emergenceDate.isNull();
        emergence = emergenceDate.asDateTime();
        harvest = tblCropsLocations.fieldByName(u"HarvestDate"_s).asDateTime();
    }
    tblCropsLocations.close();
    return found;
}

// The query is returned open, positioned for the caller to read its rows.
TQuery& TdmKelvoADO::OpenCropLocationRows(const QString& cropCode, const QString& locationCode) {
    qryCropLocation.close();
    qryCropLocation.setParam(0, cropCode);
    qryCropLocation.setParam(1, locationCode);
    qryCropLocation.open();
    return qryCropLocation;
}

// Compared as numbers, not as texts: a run number of six digits sorts below "99999" as text.
int TdmKelvoADO::HighestRunNumber() {
    const TSqlResult runIds = dbKelvoADO.Select(
        u"SELECT  Runs.RunID\n"
        "FROM (ToxswaMap INNER JOIN (Projects INNER JOIN MapxProject ON Projects.ProjectID = "
        "MapxProject.ProjectID) ON ToxswaMap.MapID = MapxProject.MapID) INNER JOIN Runs ON "
        "Projects.ProjectID = "
        "Runs.ProjectID\n"
        "WHERE (((ToxswaMap.Focus)=True) AND ((Projects.ProjectID)<>3) )\n"
        "ORDER BY Runs.RunID"_s);
    // An empty result gives 0.
    int highest = 0;
    for (const TSqlRow& row : runIds.rows)
        highest = std::max(highest, RunNumberOf(row.value(0).toString()));
    return highest;
}

int TdmKelvoADO::HighestProjectID() {
    const TSqlResult ids = dbKelvoADO.Select(u"select ProjectID from projects\norder by projectid"_s);
    // Relies on the ORDER BY to put the highest ID last; no projects gives 0.
    return ids.rows.isEmpty() ? 0 : ids.rows.last().value(0).toInt();
}

// Returns the new project ID, or -1 after any exception has been shown to the user; tblProjects is
// closed on both paths.
int TdmKelvoADO::InsertProject(const QString& name, const QString& description, const QString& path,
                               const QString& substanceCode, const QDateTime& creationDate,
                               const QDateTime& modificationDate) {
    try {
        tblProjects.open();
        const int id = static_cast<int>(NewProjectID(dbKelvoADO));
        tblProjects.appendRecord(
            {id, name, description, path, substanceCode, creationDate, modificationDate});
        tblProjects.close();
        return id;
    } catch (...) {
        tblProjects.close();
        ShowCurrentException();
        return -1;
    }
}

// A project's TOXSWA map bears its name: a name taken by either is taken.
bool TdmKelvoADO::ProjectNameIsFree(const QString& name) {
    // The comparison ignores case, so "Rhine" is taken when "RHINE" exists in either table.
    for (const QString& sql : {u"SELECT Name FROM Projects"_s, u"SELECT Name FROM ToxswaMap"_s})
        for (const TSqlRow& row : dbKelvoADO.Select(sql).rows)
            if (row[0].toString().compare(name, Qt::CaseInsensitive) == 0) return false;
    return true;
}

// An unknown code gives an empty string; an open tblSubstances stays open on the located row.
QString TdmKelvoADO::SubstanceText(const QString& code, const QString& column) {
    TOpened opened(tblSubstances);
    if (!LocateByTextKeys(tblSubstances, {code}, 1)) return {};
    return tblSubstances.fieldByName(column).asString();
}

// tblSubstancesPRZM is read at the row it is on once tblSubstances sits on the code. Both an
// unknown substance and an empty PRZM table give 0.
int TdmKelvoADO::SubstancePRZMInteger(const QString& code, const QString& column) {
    TOpened substances(tblSubstances);
    if (!LocateByTextKeys(tblSubstances, {code}, 1)) return 0;
    TOpened przm(tblSubstancesPRZM);
    if (tblSubstancesPRZM.isEmpty()) return 0;
    return tblSubstancesPRZM.fieldByName(column).asInteger();
}

// Returns -1 for an unknown substance and 0 when the PRZM table is empty, so the two cases can be
// told apart. tblSubstancesPRZM is closed afterwards even if it was open before.
int TdmKelvoADO::PRZMRelationship(const QString& code) {
    TOpened substances(tblSubstances);
    if (!LocateByTextKeys(tblSubstances, {code}, 1)) return -1;
    tblSubstancesPRZM.open();
    const int relationship =
        tblSubstancesPRZM.isEmpty() ? 0 : tblSubstancesPRZM.fieldByName(u"icombo3"_s).asInteger();
    tblSubstancesPRZM.close();
    return relationship;
}

// Collects the first column of rows marked as parent, and moves an open table back to its earlier
// code afterwards.
QStringList TdmKelvoADO::ParentSubstanceCodes() {
    TTable& t = tblSubstances;
    const bool wasOpen = t.active();
    const QString current = wasOpen && !t.isEmpty() ? t.field(0).asString() : QString();
    TOpened opened(t);
    QStringList codes;
    for (t.first(); !t.eof(); t.next())
        if (t.fieldByName(u"IsParent"_s).asBoolean()) codes << t.field(0).asString();
    if (wasOpen && !current.isEmpty()) LocateByTextKeys(t, {current}, 1);
    return codes;
}

std::unique_ptr<TProject> TdmKelvoADO::CurrentProject() {
    // Returns nullptr while the project list is closed or, after the refresh rereads it, is empty.
    if (!qryProjects.active()) return nullptr;
    qryProjects.refresh();
    if (qryProjects.isEmpty()) return nullptr;
    auto project = std::make_unique<TProject>(qryProjects.fieldByName(u"Name"_s).asString(), QString());
    project->ProjectID = qryProjects.fieldByName(u"ProjectID"_s).asInteger();
    project->Description = qryProjects.fieldByName(u"Description"_s).asString();
    project->SubstanceCode = qryProjects.fieldByName(u"SubstanceCode"_s).asString();
    project->CreationDate = qryProjects.fieldByName(u"CreationDate"_s).asDateTime();
    project->ModificationDate = qryProjects.fieldByName(u"ModificationDate"_s).asDateTime();
    project->Path = qryProjects.fieldByName(u"Path"_s).asString();
    RefreshRuns();
    // A project comes back without runs when tblRuns is not open after RefreshRuns.
    if (!tblRuns.active()) return project;
    TTable& r = tblRuns;
    for (r.first(); !r.eof(); r.next()) {
        auto run = std::make_unique<TRun>();
        run->Name = r.fieldByName(u"Name"_s).asString();
        run->RunID = r.fieldByName(u"RunID"_s).asString();
        run->SubstanceCode = project->SubstanceCode;
        run->LocationCode = r.fieldByName(u"LocationCode"_s).asString();
        run->CropCode = r.fieldByName(u"CropCode"_s).asString();
        run->WaterbodyCode = r.fieldByName(u"WaterbodyCode"_s).asString();
        run->CreationDate = r.fieldByName(u"CreationDate"_s).asDateTime();
        run->ModificationDate = r.fieldByName(u"ModificationDate"_s).asDateTime();
        run->FirstDayYrApp = r.fieldByName(u"FirstDayYrApp"_s).asInteger();
        run->LastDayYrApp = r.fieldByName(u"LastDayYrApp"_s).asInteger();
        run->AppMethod = r.fieldByName(u"AppMethod"_s).asString();
        run->NumberOfApps = r.fieldByName(u"NumberOfApps"_s).asInteger();
        run->MinIntervalApps = r.fieldByName(u"MinIntervalApps"_s).asInteger();
        const TField& selected = r.fieldByName(u"Selected"_s);
        // Any non-empty text counts as selected, which matches the "Yes" or empty text written by
        // SetRunsSelected.
        run->Selected = !selected.isNull() && !selected.asString().isEmpty();
        run->CropNr = r.fieldByName(u"CropNr"_s).asString();
        run->Locked = r.fieldByName(u"Locked"_s).asBoolean();
        const TField& buffer = r.fieldByName(u"BufferDistance"_s);
        // A null buffer leaves the run's default buffer untouched.
        if (!buffer.isNull()) run->Mitigation.Buffer = buffer.asFloat();
        run->Mitigation.Reduction = r.fieldByName(u"DriftReduction"_s).asInteger();
        TTable& a = tblApplications;
        if (a.active())
            for (a.first(); !a.eof(); a.next()) {
                auto application = std::make_unique<TRunApplication>(
                    a.fieldByName(u"ApplicationNr"_s).asInteger(), QString());
                application->Rate = a.fieldByName(u"Rate"_s).asFloat();
                application->CAM = a.fieldByName(u"CAM"_s).asString();
                application->Perc = a.fieldByName(u"Perc"_s).asFloat();
                application->Depi = a.fieldByName(u"Depi"_s).asFloat();
                run->Applications->Add(application.release());
            }
        project->Runs->Add(run.release());
    }
    // Leaves tblRuns on its first row after the walk.
    r.first();
    return project;
}

// Marks every run of the project at once, writing "Yes" to select and empty text to clear.
void TdmKelvoADO::SetRunsSelected(bool select, int projectId) {
    TQuery query(&dbKelvoADO, u"qrySetRunsSelected"_s,
                 {u"update Runs"_s, u"set selected = :pSelected"_s, u"where ProjectID = :pProjectID"_s});
    query.setParams({select ? u"Yes"_s : u""_s, projectId});
    query.execSql();
}
