/*
 * Enforces the rules of the Runs table and its Applications: BindRunRules attaches handlers to
 * record-set and field events, and each handler either checks a row or spreads its values. The
 * central check compares the application window, the days from first to last application day
 * wrapping into the next year, with 30 days plus the intervals between applications, for one row
 * or across the runoff runs of a crop and season. After a post, and in CopyPatternToCropRuns, the
 * pattern goes to the related runs found by RelatedRuns, with applications copied from
 * tblApplications. Mitigation (buffer, drift reduction) is checked per row by CheckMitigation and
 * written for many runs at once by MitigateRuns in one transaction. The members m_validating and
 * m_deletedScheme carry state between handlers: the first stops the day fields from echoing each
 * other, the second carries a scheme id from before a delete to after it.
 */
#include "domain/Crop.h"
#include "domain/WaterBodyType.h"
#include "drift/Drift.h"
#include "foundation/Errors.h"
#include "foundation/FlagGuard.h"
#include "foundation/UserInterface.h"
#include "foundation/Utils.h"
#include "store/DataModuleKelvoADO.h"
#include "store/Transaction.h"


using namespace Qt::Literals::StringLiterals;

namespace {

const QString windowTooSmall =
    u"application window too small: it must be > 30 d + ((no_of_appl -1) * min. interval)"_s;
// Shown only when a caller asks for the warning and the last day is not after the first.
const QString nextYear =
    u"Last day should always be later than First day, so Last day is assigned to next year."_s;

// The application window in days: the last day lies in the next year unless it is after the first.
int ApplicationWindow(int firstDay, int lastDay) {
    // Example: first 300, last 60 gives 60 + 365 - 300 = 125 days; equal days give 365, a whole
    // year, since a year is taken as 365 days.
    return lastDay > firstDay ? lastDay - firstDay : lastDay + 365 - firstDay;
}

int RequiredWindow(int numberOfApps, int interval) {
    // Example: 3 applications 14 days apart need 30 + 2 * 14 = 58 days; a single application needs
    // 30, whatever the interval.
    return 30 + (numberOfApps - 1) * interval;
}

bool IsRunoffCode(const QString& locationCode) {
    // Only the first character decides, case-sensitively: 'r' does not count, and an empty code is
    // not runoff.
    return locationCode.startsWith(u'R');
}

// The runs of one project, crop and season, in table order, as an editable view of their own.
std::unique_ptr<TQuery> RelatedRuns(TConnection& db, const QVariant& projectId, const QString& cropCode,
                                    const QString& cropNr) {
    // The parameters are bound in order: project, crop code, crop number. The caller owns the
    // opened query, and ordering by rowid gives the table order.
    auto query = std::make_unique<TQuery>(
        &db, u"qryRelatedRuns"_s,
        QStringList{u"select * from Runs"_s,
                    u"where (ProjectID = :pProjectID) and (CropCode = :pCropCode) and (CropNr = :pCropNr)"_s,
                    u"order by rowid"_s});
    query->setParams({projectId, cropCode, cropNr});
    query->open();
    return query;
}

} // namespace

// Attaches every rule of this file to the events of tblRuns and tblApplications; none of the
// checks below fire until this has run.
void TdmKelvoADO::BindRunRules() {
    tblRuns.beforePost = [this](TRecordSet& rs) { tblRunsBeforePost(rs); };
    tblRuns.afterPost = [this](TRecordSet& rs) { tblRunsAfterPost(rs); };
    tblRuns.onCalcFields = [](TRecordSet& rs) { tblRunsCalcFields(rs); };
    tblRuns.afterInsert = [this](TRecordSet& rs) { tblRunsAfterInsert(rs); };
    tblRuns.beforeDelete = [this](TRecordSet& rs) { tblRunsBeforeDelete(rs); };
    tblRuns.afterDelete = [this](TRecordSet& rs) { tblRunsAfterDelete(rs); };
    tblRuns.fieldByName(u"NumberOfApps"_s).onChange = [this](TField& f) { tblRunsNumberOfAppsChange(f); };
    tblRuns.fieldByName(u"FirstDayYrApp"_s).onChange = [this](TField& f) { tblRunsFirstDayYrAppChange(f); };
    // Both day numbers share the first day's change handler, because that handler checks the whole
    // row's window with the warning on.
    tblRuns.fieldByName(u"LastDayYrApp"_s).onChange = [this](TField& f) { tblRunsFirstDayYrAppChange(f); };
    // Each day number and its text field (the ...Julian field) validate each other; m_validating
    // stops the exchange after one step.
    tblRuns.fieldByName(u"FirstDayYrApp"_s).onValidate = [this](TField& f) {
        tblRunsFirstDayYrAppValidate(f);
    };
    tblRuns.fieldByName(u"LastDayYrApp"_s).onValidate = [this](TField& f) { tblRunsLastDayYrAppValidate(f); };
    tblRuns.fieldByName(u"FirstDayYrAppJulian"_s).onValidate = [this](TField& f) {
        tblRunsFirstDayYrAppJulianValidate(f);
    };
    tblRuns.fieldByName(u"LastDayYrAppJulian"_s).onValidate = [this](TField& f) {
        tblRunsLastDayYrAppJulianValidate(f);
    };
    // Buffer and reduction each run the whole mitigation check of the row, not just a check of
    // their own value.
    tblRuns.fieldByName(u"BufferDistance"_s).onValidate = [this](TField& f) { tblRunsBufferDistanceValidate(f); };
    tblRuns.fieldByName(u"DriftReduction"_s).onValidate = [this](TField& f) { tblRunsDriftReductionValidate(f); };
    tblRuns.fieldByName(u"MinIntervalApps"_s).onValidate = [this](TField& f) {
        tblRunsMinIntervalAppsValidate(f);
    };
    // This insert hook caps the number of applications at the current run's NumberOfApps.
    tblApplications.afterInsert = [this](TRecordSet& rs) { tblApplicationsAfterInsert(rs); };
}

void TdmKelvoADO::CheckWindow(int numberOfApps, int interval, int firstDay, int lastDay, bool warn) {
    // The warning comes before the size check, so a wrapped window that is also too small is
    // warned about and then refused.
    if (lastDay <= firstDay && warn) ShowWarning(nextYear);
    // Example: 3 applications, interval 14, days 100 to 150: the window of 50 is below 58, so this
    // throws; days 100 to 160 pass.
    if (ApplicationWindow(firstDay, lastDay) < RequiredWindow(numberOfApps, interval))
        throw EKelvoError(windowTooSmall);
}

void TdmKelvoADO::CheckApplicationWindow(TRecordSet& recordSet, bool warn) {
    CheckWindow(recordSet.fieldByName(u"NumberOfApps"_s).asInteger(),
                recordSet.fieldByName(u"MinIntervalApps"_s).asInteger(),
                recordSet.fieldByName(u"FirstDayYrApp"_s).asInteger(),
                recordSet.fieldByName(u"LastDayYrApp"_s).asInteger(), warn);
}

void TdmKelvoADO::CheckRunoffWindows(int numberOfApps, int projectId, int runNumber, int interval,
                                     int lastDay, int firstDay, const QString& cropNr,
                                     const QString& cropCode) {
    // The query reads stored rows, so the row being posted still shows its old values there; that
    // is why the posted values replace them below.
    auto runs = RelatedRuns(dbKelvoADO, projectId, cropCode, cropNr);
    for (runs->first(); !runs->eof(); runs->next()) {
        // Non-runoff runs of the crop are not checked against each other.
        if (!IsRunoffCode(runs->fieldByName(u"LocationCode"_s).asString())) continue;
        const QString runId = runs->fieldByName(u"RunID"_s).asString();
        // The posted values replace the stored ones of the runs that share its number.
        const bool posted = RunNumberOf(runId) == runNumber;
        // Every runoff run is measured with the posted number of applications, because
        // tblRunsAfterPost gives that number to all runoff runs of the crop and season, while
        // interval and dates stay each run's own.
        const int ownInterval = posted ? interval : runs->fieldByName(u"MinIntervalApps"_s).asInteger();
        const int ownFirst = posted ? firstDay : runs->fieldByName(u"FirstDayYrApp"_s).asInteger();
        const int ownLast = posted ? lastDay : runs->fieldByName(u"LastDayYrApp"_s).asInteger();
        if (ApplicationWindow(ownFirst, ownLast) < RequiredWindow(numberOfApps, ownInterval))
            throw EKelvoError(u"Application window too small for run "_s + runId +
                              u". It must be > 30 d + ((no_of_appl -1) * min. interval)."_s + u"\n\r"_s +
                              u"N.B. All R scenarios should have the same appln rate, appln method and no of "
                              "applns for one crop."_s);
    }
}

void TdmKelvoADO::tblRunsBeforePost(TRecordSet& rs) {
    // No next-year warning at post; a failing window or mitigation check throws here and so
    // refuses the post.
    CheckApplicationWindow(rs, false);
    CheckRunMitigation(rs);
    if (!IsRunoffCode(rs.fieldByName(u"LocationCode"_s).asString())) return;
    // Arguments follow the signature's order, which puts the last day before the first day.
    CheckRunoffWindows(
        rs.fieldByName(u"NumberOfApps"_s).asInteger(), rs.fieldByName(u"ProjectID"_s).asInteger(),
        RunNumberOf(rs.fieldByName(u"RunID"_s).asString()), rs.fieldByName(u"MinIntervalApps"_s).asInteger(),
        rs.fieldByName(u"LastDayYrApp"_s).asInteger(), rs.fieldByName(u"FirstDayYrApp"_s).asInteger(),
        rs.fieldByName(u"CropNr"_s).asString(), rs.fieldByName(u"CropCode"_s).asString());
}

// Spreads the posted pattern: siblings (same run number) take all of it; the other runoff runs of the
// crop and season take the method, the number and the applications but keep their own dates and
// interval. Only the runs of the same project, crop and season are read.
void TdmKelvoADO::tblRunsAfterPost(TRecordSet& rs) {
    const QString runId = rs.fieldByName(u"RunID"_s).asString();
    const int runNumber = RunNumberOf(runId);
    const bool runoff = IsRunoffCode(rs.fieldByName(u"LocationCode"_s).asString());
    static const QStringList whole = {u"MinIntervalApps"_s, u"FirstDayYrApp"_s, u"LastDayYrApp"_s,
                                      u"FirstDayYrAppJulian"_s, u"LastDayYrAppJulian"_s};
    auto runs = RelatedRuns(dbKelvoADO, rs.fieldByName(u"ProjectID"_s).value(),
                            rs.fieldByName(u"CropCode"_s).asString(), rs.fieldByName(u"CropNr"_s).asString());
    for (runs->first(); !runs->eof(); runs->next()) {
        const QString otherId = runs->fieldByName(u"RunID"_s).asString();
        if (otherId == runId) continue;
        const bool sibling = RunNumberOf(otherId) == runNumber;
        // A non-runoff post reaches only its siblings; a runoff post also reaches runoff runs with
        // other run numbers.
        if (!sibling && !(runoff && IsRunoffCode(runs->fieldByName(u"LocationCode"_s).asString()))) continue;
        runs->edit();
        runs->fieldByName(u"AppMethod"_s).setValue(rs.fieldByName(u"AppMethod"_s).value());
        runs->fieldByName(u"NumberOfApps"_s).setValue(rs.fieldByName(u"NumberOfApps"_s).value());
        if (sibling)
            for (const QString& name : whole)
                runs->fieldByName(name).setValue(rs.fieldByName(name).value());
        // Copies whatever tblApplications currently holds, so its rows decide each target's
        // applications.
        CopyApplicationsTo(otherId);
        runs->post();
    }
    // Closing the query and refreshing tblRuns makes tblRuns show the changed runs.
    runs->close();
    tblRuns.refresh();
}

void TdmKelvoADO::CheckNumberOfApps(const QVariant& numberOfApps) {
    // The accepted range is 1 to 8; a null value fails as if it were below 1.
    if (numberOfApps.isNull() || numberOfApps.toInt() < 1) throw EKelvoError(u"Number of Application must be > 0"_s);
    if (numberOfApps.toInt() > 8) throw EKelvoError(u"Maximum number of applications is 8"_s);
}

void TdmKelvoADO::tblRunsNumberOfAppsChange(TField& field) {
    TRecordSet& rs = field.dataSet();
    try {
        CheckNumberOfApps(field.value());
    } catch (const EKelvoError&) {
        // A range error cancels the row's edits and passes the error on to the caller.
        rs.cancel();
        throw;
    }
    try {
        CheckApplicationWindow(rs, false);
    } catch (const EKelvoError& e) {
        // A window error cancels as well, but it is shown here and ended by Abort, so the
        // application count is left untouched.
        rs.cancel();
        ShowError(e.Message());
        Abort();
    }
    // Only a count that passed both checks resizes the applications.
    AdjustApplicationCount(rs.fieldByName(u"RunID"_s).asString(), field.asInteger());
}

void TdmKelvoADO::AdjustApplicationCount(const QString& runId, int numberOfApps) {
    TTable& apps = tblApplications;
    // All rows of tblApplications are counted as this run's applications.
    int count = apps.recordCount();
    if (count > numberOfApps) {
        // Surplus rows are deleted from the end: going from 5 to 3 deletes two rows, starting at
        // the last.
        apps.last();
        for (; count > numberOfApps; --count)
            apps.deleteRecord();
    }
    // Example: 2 rows and 4 wanted give numbers 3 and 4; number 4 copies number 3, which copied
    // number 2.
    for (int nr = count + 1; nr <= numberOfApps; ++nr) {
        // Each new application copies the one current at that moment.
        const bool any = !apps.isEmpty();
        // On an empty table the first application starts from rate 0, an empty CAM, Depi 0 and
        // Perc 0.
        const QVariant rate = any ? apps.fieldByName(u"Rate"_s).value() : QVariant(0.0);
        const QVariant cam = any ? apps.fieldByName(u"CAM"_s).value() : QVariant(QString());
        const QVariant depi = any ? apps.fieldByName(u"Depi"_s).value() : QVariant(0.0);
        const QVariant perc = any ? apps.fieldByName(u"Perc"_s).value() : QVariant(0.0);
        apps.append();
        // tblApplicationsAfterInsert may cancel the append; then no insert is pending, and the
        // method returns without adding the rest.
        if (apps.state() != TRecordSet::TState::Insert) return;
        apps.fieldByName(u"ApplicationNr"_s).setAsInteger(nr);
        apps.fieldByName(u"RunID"_s).setAsString(runId);
        apps.fieldByName(u"Rate"_s).setValue(rate);
        apps.fieldByName(u"CAM"_s).setValue(cam);
        apps.fieldByName(u"Depi"_s).setValue(depi);
        apps.fieldByName(u"Perc"_s).setValue(perc);
        apps.post();
    }
}

// A new application row is refused once the run has as many applications as it should.
void TdmKelvoADO::tblApplicationsAfterInsert(TRecordSet& rs) {
    if (!tblRuns.active() || tblRuns.isEmpty()) return;
    // Example: with NumberOfApps 3 and three rows, the new row is cancelled at once. Without an
    // active, non-empty tblRuns, nothing is limited.
    if (rs.recordCount() >= tblRuns.fieldByName(u"NumberOfApps"_s).asInteger()) rs.cancel();
}

// Replaces the applications of a run by copies of the current run's applications. The copies are
// appended through a view of that run's applications only, not of the whole table.
void TdmKelvoADO::CopyApplicationsTo(const QString& runId) {
    qryApplicationsDelete.setParam(0, runId);
    // The target's old applications go first, through qryApplicationsDelete bound to the run id.
    qryApplicationsDelete.execSql();
    TQuery target(&dbKelvoADO, u"qryApplicationCopies"_s,
                  {u"select * from Applications"_s, u"where RunID = :pRunID"_s});
    target.setParam(0, runId);
    target.open();
    TTable& apps = tblApplications;
    for (apps.first(); !apps.eof(); apps.next())
        target.appendRecord({apps.fieldByName(u"ApplicationNr"_s).value(), runId,
                             apps.fieldByName(u"Rate"_s).value(), apps.fieldByName(u"CAM"_s).value(),
                             apps.fieldByName(u"Depi"_s).value(), apps.fieldByName(u"Perc"_s).value()});
    // The walk leaves tblApplications at its end; closing and reopening reloads it.
    apps.close();
    apps.open();
    target.close();
}

void TdmKelvoADO::tblRunsFirstDayYrAppChange(TField& field) {
    try {
        // With the warning on, a last day not after the first day is reported as moved to the next
        // year.
        CheckApplicationWindow(field.dataSet(), true);
    } catch (const EKelvoError& e) {
        // The new day stays in the row; posting is refused until the window is large enough.
        ShowError(e.Message());
    }
}

void TdmKelvoADO::DayNumberValidate(TField& field, const QString& textField) {
    // Setting the text below fires the text field's validate handler; while the flag is set, that
    // handler and this one return at once.
    if (m_validating) return;
    TFlagGuard guard(m_validating);
    TField& text = field.dataSet().fieldByName(textField);
    // A cleared day number clears its text too.
    if (field.isNull())
        text.clear();
    else
        text.setAsString(DayNumberToText(field.asInteger()));
}

// A typed day text: checks the window as it stands, reads the text and sets the day number, which
// runs the number's range check and its window check; the text is stored as typed.
void TdmKelvoADO::DayTextValidate(TField& field, const QString& numberField) {
    if (m_validating) return;
    TFlagGuard guard(m_validating);
    TRecordSet& rs = field.dataSet();
    CheckApplicationWindow(rs, true); // the row as it stands: the day numbers before this text
    // The flag is still set, so the number field's own validate handler returns at once and does
    // not rewrite the typed text.
    rs.fieldByName(numberField).setAsInteger(TextToDayNumber(field.asString()));
}

void TdmKelvoADO::tblRunsFirstDayYrAppValidate(TField& field) {
    DayNumberValidate(field, u"FirstDayYrAppJulian"_s);
}

void TdmKelvoADO::tblRunsLastDayYrAppValidate(TField& field) {
    DayNumberValidate(field, u"LastDayYrAppJulian"_s);
}

void TdmKelvoADO::tblRunsFirstDayYrAppJulianValidate(TField& field) {
    DayTextValidate(field, u"FirstDayYrApp"_s);
}

void TdmKelvoADO::tblRunsLastDayYrAppJulianValidate(TField& field) {
    DayTextValidate(field, u"LastDayYrApp"_s);
}

void TdmKelvoADO::tblRunsMinIntervalAppsValidate(TField& field) {
    // The window is checked without the next-year warning.
    CheckApplicationWindow(field.dataSet(), false);
}

// A metabolite run gets no drift, so it takes no mitigation; a buffer is checked against the FOCUS
// distance of the run's method as it stands, so a later change of method cannot bring the water nearer.
void TdmKelvoADO::CheckMitigation(const QString& runId, const QString& cropCode, const QString& waterBodyCode,
                                  const QString& appMethod, const TMitigation& mitigation) {
    // A Step 3 mitigation passes without any check, metabolite runs included.
    if (mitigation.IsStep3()) return;
    if (IsMetaboliteRunId(runId))
        throw EKelvoError(u"A metabolite run gets no spray drift: it takes no buffer or drift reduction"_s);
    // The reduction is checked before the buffer, and also when there is no buffer.
    CheckDriftReduction(mitigation.Reduction);
    if (!mitigation.Buffer) return;
    const std::unique_ptr<TCrop> crop = LoadCrop(cropCode);
    const std::unique_ptr<TWaterBodyType> water = LoadWaterBodyType(waterBodyCode);
    // If the crop or the water body type cannot be loaded, the buffer is checked against a
    // distance of 0.
    CheckBufferDistance(*mitigation.Buffer, crop && water ? FocusDistance(*this, appMethod, *crop, *water) : 0.0);
}

void TdmKelvoADO::CheckRunMitigation(TRecordSet& rs) {
    TMitigation mitigation;
    const TField& buffer = rs.fieldByName(u"BufferDistance"_s);
    // A null buffer leaves mitigation.Buffer empty, meaning no buffer.
    if (!buffer.isNull()) mitigation.Buffer = buffer.asFloat();
    mitigation.Reduction = rs.fieldByName(u"DriftReduction"_s).asInteger();
    CheckMitigation(rs.fieldByName(u"RunID"_s).asString(), rs.fieldByName(u"CropCode"_s).asString(),
                    rs.fieldByName(u"WaterbodyCode"_s).asString(), rs.fieldByName(u"AppMethod"_s).asString(),
                    mitigation);
}

QStringList TdmKelvoADO::MitigateRuns(int projectId, const TMitigation& mitigation, const QString& waterBodyCode,
                                      const QStringList& runIds) {
    // Ordering by RunID sets the order of the returned list.
    const TSqlResult runs = dbKelvoADO.Select(
        u"SELECT RunID, CropCode, WaterbodyCode, AppMethod FROM Runs WHERE ProjectID = ? ORDER BY RunID"_s,
        {projectId});
    QStringList chosen;
    QStringList found;
    for (const TSqlRow& run : runs.rows) {
        const QString runId = run[0].toString();
        const bool named = runIds.contains(runId);
        if (named) found << runId;
        // An empty runIds list takes every run of the project; an empty waterBodyCode takes every
        // water body.
        if ((!runIds.isEmpty() && !named) || (!waterBodyCode.isEmpty() && run[2].toString() != waterBodyCode))
            continue;
        const bool drift = !IsMetaboliteRunId(runId);
        // Unnamed metabolite runs are passed over. A named one is checked, so it fails unless the
        // mitigation is Step 3, and even then it is not updated.
        if (!drift && !named) continue;
        try {
            CheckMitigation(runId, run[1].toString(), run[2].toString(), run[3].toString(), mitigation);
        } catch (const EKelvoError& e) {
            // The error names the run; nothing has been written yet, because all checks run before
            // the transaction.
            throw EKelvoError(u"Run %1: %2"_s.arg(runId, e.Message()));
        }
        if (drift) chosen << runId;
    }
    // A named id that the project lacks fails the whole call before any update; a named run
    // excluded only by its water body still counts as found.
    for (const QString& runId : runIds)
        if (!found.contains(runId)) throw EKelvoError(u"Run %1 not found in the project"_s.arg(runId));
    TTransaction transaction(dbKelvoADO);
    for (const QString& runId : std::as_const(chosen))
        dbKelvoADO.Execute(u"UPDATE Runs SET BufferDistance = ?, DriftReduction = ? WHERE RunID = ?"_s,
                           {mitigation.Buffer ? QVariant(*mitigation.Buffer) : QVariant(),
                            mitigation.Reduction != 0 ? QVariant(mitigation.Reduction) : QVariant(), runId});
    transaction.Commit();
    // The refresh lets tblRuns show the values written by SQL.
    if (tblRuns.active()) tblRuns.refresh();
    return chosen;
}

// Step4: the run's mitigation in short; empty at Step 3.
void TdmKelvoADO::tblRunsCalcFields(TRecordSet& rs) {
    TMitigation mitigation;
    const TField& buffer = rs.fieldByName(u"BufferDistance"_s);
    if (!buffer.isNull()) mitigation.Buffer = buffer.asFloat();
    mitigation.Reduction = rs.fieldByName(u"DriftReduction"_s).asInteger();
    rs.fieldByName(u"Step4"_s).setValue(MitigationSummary(mitigation));
}

void TdmKelvoADO::tblRunsBufferDistanceValidate(TField& field) {
    CheckRunMitigation(field.dataSet());
}

void TdmKelvoADO::tblRunsDriftReductionValidate(TField& field) {
    CheckRunMitigation(field.dataSet());
}

// Runs are created only with their project.
void TdmKelvoADO::tblRunsAfterInsert(TRecordSet& rs) {
    rs.cancel();
}

void TdmKelvoADO::tblRunsBeforeDelete(TRecordSet& rs) {
    // If the user declines, Abort stops the delete.
    if (!AskDestructive(u"Are you sure?"_s)) Abort();
    // The scheme id is kept here because the row is gone by the time afterDelete runs.
    m_deletedScheme = rs.fieldByName(u"ApplicationSchemeID"_s).asInteger();
}

void TdmKelvoADO::tblRunsAfterDelete(TRecordSet&) {
    // Zero is the value reset below; it deletes nothing.
    if (m_deletedScheme == 0) return;
    DeleteApplicationScheme(m_deletedScheme);
    // The reset stops a later delete from removing the same scheme again.
    m_deletedScheme = 0;
}

void TdmKelvoADO::DeleteApplicationScheme(int id) {
    qryDelete.setParam(0, id);
    qryDelete.execSql();
}

// The source is the current row of tblRuns; the targets are the other runs of its project, crop
// and season, runoff or not. Returns the runs skipped because the copied count and interval do not
// fit their own dates.
QStringList TdmKelvoADO::CopyPatternToCropRuns(QStringList* unmitigated) {
    QStringList skipped;
    const QString runId = tblRuns.fieldByName(u"RunID"_s).asString();
    const int numberOfApps = tblRuns.fieldByName(u"NumberOfApps"_s).asInteger();
    const int interval = tblRuns.fieldByName(u"MinIntervalApps"_s).asInteger();
    const QVariant method = tblRuns.fieldByName(u"AppMethod"_s).value();
    // The mitigation goes from a drift run to the other drift runs, where it fits their FOCUS distance.
    const bool fromDriftRun = !IsMetaboliteRunId(runId);
    const QVariant buffer = tblRuns.fieldByName(u"BufferDistance"_s).value();
    const QVariant reduction = tblRuns.fieldByName(u"DriftReduction"_s).value();
    auto runs = RelatedRuns(dbKelvoADO, tblRuns.fieldByName(u"ProjectID"_s).value(),
                            tblRuns.fieldByName(u"CropCode"_s).asString(),
                            tblRuns.fieldByName(u"CropNr"_s).asString());
    for (runs->first(); !runs->eof(); runs->next()) {
        const QString otherId = runs->fieldByName(u"RunID"_s).asString();
        if (otherId == runId) continue;
        const int firstDay = runs->fieldByName(u"FirstDayYrApp"_s).asInteger();
        const int lastDay = runs->fieldByName(u"LastDayYrApp"_s).asInteger();
        // Example: a run with days 100 to 130 has 30 days; 2 applications 7 days apart need 37, so
        // that run is skipped and left unchanged.
        if (ApplicationWindow(firstDay, lastDay) < RequiredWindow(numberOfApps, interval)) {
            skipped << otherId;
            continue;
        }
        runs->edit();
        // The method is set before the mitigation check, so the target is checked against the
        // FOCUS distance of the copied method.
        runs->fieldByName(u"AppMethod"_s).setValue(method);
        if (fromDriftRun && !IsMetaboliteRunId(otherId)) {
            TField& otherBuffer = runs->fieldByName(u"BufferDistance"_s);
            TField& otherReduction = runs->fieldByName(u"DriftReduction"_s);
            const QVariant ownBuffer = otherBuffer.value();
            const QVariant ownReduction = otherReduction.value();
            otherBuffer.setValue(buffer);
            otherReduction.setValue(reduction);
            try {
                CheckRunMitigation(*runs);
            } catch (const EKelvoError&) {
                // The pattern is copied; the run keeps its own mitigation.
                otherBuffer.setValue(ownBuffer);
                otherReduction.setValue(ownReduction);
                // unmitigated may be null; then the runs that keep their own mitigation are not
                // reported.
                if (unmitigated) *unmitigated << otherId;
            }
        }
        // Each target keeps its own dates; only method, count, interval and applications are
        // copied.
        runs->fieldByName(u"NumberOfApps"_s).setAsInteger(numberOfApps);
        runs->fieldByName(u"MinIntervalApps"_s).setAsInteger(interval);
        CopyApplicationsTo(otherId);
        runs->post();
    }
    runs->close();
    // The refresh lets tblRuns show the posted targets.
    tblRuns.refresh();
    return skipped;
}
