/*
 * Applies the record rules of the substance record sets of TdmKelvoADO. BindSubstanceRules hooks
 * before-edit, before-post, row-lock and before-delete handlers onto tblSubstances,
 * tblSubstancesMacro, tblSubstancesPRZM and tblSubstancesSteps12, plus a change handler on
 * IsParent. A substance whose Locked field is true refuses editing and deletion with an error box
 * and Abort. Posting asks once per substance code, checks the required values in table order, and
 * then applies the metabolite changes that the IsParent handler queued in
 * PendingMetaboliteChanges. When RetouchPending is set, posting also touches the three records.
 */
#include "store/DataModuleKelvoADO.h"

#include "foundation/Errors.h"
#include "foundation/UserInterface.h"
#include "store/Locate.h"

#include <utility>

using namespace Qt::Literals::StringLiterals;

// The record rules of the three substance record sets: locked substances, the "Save changes?"
// question with the required values, deletion checks and the parent/metabolite links.

namespace {

// Shown before Abort whenever an edit, a Steps 1-2 posting or a deletion reaches a locked
// substance.
const QString LockedText = u"Record is locked because it is a FOCUS predefined record"_s;

// Chooses the record set a required field is read from: Macro maps to tblSubstancesMacro and Przm
// to tblSubstancesPRZM.
enum class TSubstanceTable { Substances, Macro, Przm };

// One row of RequiredValues: where the field lives, its name, whether only a parent substance
// needs it, and the message MissingRequiredValue returns when it is null.
struct TRequiredValue {
    TSubstanceTable table;
    QString field;
    // True for fext and fextrc only, so a substance whose IsParent is false never fails on them.
    bool parentOnly;
    const char16_t* text;
};

// Checked in this order; the first missing value refuses the posting.
const TRequiredValue RequiredValues[] = {
    {TSubstanceTable::Substances, u"MolMass"_s, false, u"Molar mass is required."},
    {TSubstanceTable::Substances, u"MolEntVap"_s, false, u"Molar enthalpy of vaporisation is required."},
    {TSubstanceTable::Substances, u"SlbWatRef"_s, false, u"Solubility in water is required."},
    {TSubstanceTable::Substances, u"MolEntSlb"_s, false, u"Molar enthalpy of dissolution is required."},
    {TSubstanceTable::Substances, u"TemRefSlb"_s, false, u"Reference temperature is required."},
    {TSubstanceTable::Substances, u"CofDifAirRef"_s, false, u"Diffusion coefficient in air is required."},
    {TSubstanceTable::Substances, u"DT50WatRef"_s, false, u"Half-life time water is required."},
    {TSubstanceTable::Substances, u"TemRefTraWat"_s, false, u"Reference temperature water is required."},
    {TSubstanceTable::Substances, u"DT50SedRef"_s, false, u"Half-life time sediment is required."},
    {TSubstanceTable::Substances, u"TemRefTraSed"_s, false, u"Reference temperature sediment is required."},
    {TSubstanceTable::Substances, u"MolEntTra"_s, false, u"Activation energy is required."},
    {TSubstanceTable::Macro, u"vap"_s, false, u"Saturated vapour pressure is required."},
    {TSubstanceTable::Macro, u"VpTemp"_s, false, u"Reference temperature is required."},
    {TSubstanceTable::Macro, u"diffusion"_s, false, u"Diffusion coefficient in water is required."},
    {TSubstanceTable::Macro, u"fstar"_s, false, u"Factor for the uptake by plant roots in soil is required."},
    {TSubstanceTable::Macro, u"fext"_s, true, u"Wash-Off factor from crop is required."},
    {TSubstanceTable::Macro, u"halflife"_s, false, u"Half-life time soil is required."},
    {TSubstanceTable::Macro, u"tref"_s, false, u"Reference temperature soil is required."},
    {TSubstanceTable::Macro, u"candeg"_s, false, u"Half-life time crop is required."},
    {TSubstanceTable::Macro, u"tresp"_s, false, u"Exponent is required."},
    {TSubstanceTable::Przm, u"fextrc"_s, true, u"Wash-Off factor from crop is required."},
};

// Reads tblSubstances whatever record set asks, so the lock follows the current substance row and
// not the detail row; a closed tblSubstances locks nothing.
bool CurrentSubstanceLocked(const TdmKelvoADO& dm) {
    return dm.tblSubstances.active() && dm.tblSubstances.fieldByName(u"Locked"_s).asBoolean();
}

// Clears the metabolite's formation data in its Substance_Macro row, found through the second views,
// and stores the row.
void ClearMetaboliteMacroRow(TdmKelvoADO& dm, const QString& metabolite) {
    // The open state of both views is recorded so that only the views this function opened are
    // closed at the end.
    const bool masterWasOpen = dm.tblSubInsert.active();
    const bool detailWasOpen = dm.tblSubInsertMacro.active();
    // The master row is located first and the detail is opened after it; if either locate misses
    // the metabolite code, no row is changed, but the views are still closed.
    if (LocateByTextKeys(dm.tblSubInsert, {metabolite}, 1)) {
        dm.tblSubInsertMacro.open();
        if (LocateByTextKeys(dm.tblSubInsertMacro, {metabolite}, 1)) {
            dm.tblSubInsertMacro.edit();
            dm.tblSubInsertMacro.fieldByName(u"fconvert"_s).clear();
            dm.tblSubInsertMacro.fieldByName(u"inform"_s).clear();
            dm.tblSubInsertMacro.post();
        }
    }
    if (!detailWasOpen) dm.tblSubInsertMacro.close();
    if (!masterWasOpen) dm.tblSubInsert.close();
}

} // namespace

// Every one of the three main sets gets the same before-post handler, so posting any of them runs
// the required-value check across all three.
void TdmKelvoADO::BindSubstanceRules() {
    for (TTable* rs : {&tblSubstances, &tblSubstancesMacro, &tblSubstancesPRZM}) {
        rs->beforeEdit = [this](TRecordSet& dataSet) { tblSubstancesBeforeEdit(dataSet); };
        rs->beforePost = [this](TRecordSet& dataSet) { tblSubstancesBeforePost(dataSet); };
        rs->isRowLocked = [this](const TRecordSet&) { return CurrentSubstanceLocked(*this); };
    }
    // A locked substance has its Steps 1-2 row from the program or none: none is added to it either.
    tblSubstancesSteps12.beforeEdit = tblSubstancesMacro.beforeEdit;
    tblSubstancesSteps12.isRowLocked = tblSubstancesMacro.isRowLocked;
    // Running the edit check inside posting makes a locked substance abort here too, before the
    // save question is reached.
    tblSubstancesSteps12.beforePost = [this](TRecordSet& dataSet) {
        tblSubstancesBeforeEdit(dataSet);
        tblSubstancesBeforePost(dataSet);
    };
    // Only the main set checks deletions and watches IsParent; the detail sets rely on the
    // substance row for those rules.
    tblSubstances.beforeDelete = [this](TRecordSet& dataSet) { tblSubstancesBeforeDelete(dataSet); };
    tblSubstances.fieldByName(u"IsParent"_s).onChange = [this](TField& sender) {
        tblSubstancesIsParentChange(sender);
    };
}

void TdmKelvoADO::tblSubstancesBeforeEdit(TRecordSet&) {
    if (!CurrentSubstanceLocked(*this)) return;
    ShowErrorBox(LockedText);
    Abort();
}

// AskBeforeSave is false while the question is open, so a posting reached in that time skips both
// the question and the required-value check.
void TdmKelvoADO::tblSubstancesBeforePost(TRecordSet& dataSet) {
    if (AskBeforeSave && dataSet.modified()) {
        AskBeforeSave = false;
        const QString code = dataSet.fieldByName(u"SubstanceCode"_s).asString();
        bool save = true;
        // LastAskedCode is updated whatever the answer. Posting the main, Macro and PRZM rows of
        // code "A" in a row asks once, and a later posting for "A" goes ahead without asking.
        if (code != LastAskedCode) {
            save = AskYesCancel(u"Save changes?"_s);
            LastAskedCode = code;
        }
        AskBeforeSave = true;
        // The flag is restored before Abort, so a refusal does not leave questions switched off.
        if (!save) Abort();

        if (const QString missing = MissingRequiredValue(); !missing.isEmpty()) throw EKelvoError(missing);
    }
    // Runs on every posting, asked or not, and always reads the code from tblSubstances.
    if (tblSubstances.fieldByName(u"SubstanceCode"_s).isNull()) throw EKelvoError(u"Code is required."_s);
    // The parent's rows are accepted: its metabolites' rows follow.
    const QVector<TMetaboliteMacroChange> changes = std::exchange(PendingMetaboliteChanges, {});
    for (const TMetaboliteMacroChange& change : changes)
        if (change.clearInform)
            ClearMetaboliteMacroRow(*this, change.code);
        else
            SetConversionFactor(change.code, change.fconvert.toDouble());
    // RetouchPending is cleared only when all three touches succeed. A failure is shown and left
    // pending, so the touches are retried at the next posting.
    if (RetouchPending) {
        try {
            TouchRecord(tblSubstancesMacro);
            TouchRecord(tblSubstancesPRZM);
            TouchRecord(tblSubstances);
            RetouchPending = false;
        } catch (...) {
            ShowCurrentException();
        }
    }
}

// Returns the message of the first null required value, or an empty text when none is missing.
// Example: for a parent substance with fext and halflife both null, the fext message is returned
// because it comes first; a non-parent with only fext null returns empty.
QString TdmKelvoADO::MissingRequiredValue() const {
    const bool parent = tblSubstances.fieldByName(u"IsParent"_s).asBoolean();
    for (const TRequiredValue& required : RequiredValues) {
        if (required.parentOnly && !parent) continue;
        const TRecordSet& rs = required.table == TSubstanceTable::Substances ? tblSubstances
                               : required.table == TSubstanceTable::Macro    ? tblSubstancesMacro
                                                                             : tblSubstancesPRZM;
        if (rs.fieldByName(required.field).isNull()) return QString::fromUtf16(required.text);
    }
    return {};
}

// Each check aborts the deletion in order: locked, then the user's confirmation, then use in a
// project, then being another substance's metabolite. The lookups therefore run only after the
// user has confirmed.
void TdmKelvoADO::tblSubstancesBeforeDelete(TRecordSet& dataSet) {
    if (CurrentSubstanceLocked(*this)) {
        ShowErrorBox(LockedText);
        Abort();
    }
    if (!AskDestructive(u"Delete record ?"_s)) Abort();
    const QString code = dataSet.fieldByName(u"SubstanceCode"_s).asString();
    if (IsSubstanceUsedInProject(code)) {
        ShowMessage(u"Substance is used in a project. Remove the project first."_s);
        Abort();
    }
    if (IsMetaboliteOfAnother(code)) {
        ShowMessage(u"Substance is a metabolite. Remove parent substance first."_s);
        Abort();
    }
}

// Keeps an unlocked current substance in edit state while the substance editor is open.
void TdmKelvoADO::tblSubstancesAfterScroll(TRecordSet&) {
    // An edit that throws on one set is ignored so that the other sets are still put in edit
    // state.
    if (tblSubstances.isEmpty() || CurrentSubstanceLocked(*this)) return;
    for (TTable* rs : {&tblSubstances, &tblSubstancesMacro, &tblSubstancesPRZM}) {
        try {
            rs->edit();
        } catch (...) {
        }
    }
}

// Acts only when the PRZM row is open and belongs to the current substance code. Setting IsParent
// sets icombo3 to 1. Clearing it unlinks both metabolite slots, sets icombo3 to 0 and clears the
// PRZM transformation fields.
void TdmKelvoADO::tblSubstancesIsParentChange(TField& sender) {
    if (!tblSubstancesPRZM.active()) return;
    const QString code = tblSubstances.fieldByName(u"SubstanceCode"_s).asString();
    if (code.isEmpty() || tblSubstancesPRZM.fieldByName(u"SubstanceCode"_s).asString() != code) return;
    if (sender.asBoolean()) {
        tblSubstancesPRZM.edit();
        tblSubstancesPRZM.fieldByName(u"icombo3"_s).setAsInteger(1);
        return;
    }
    for (const QString& slot : {u"MetSubCode1"_s, u"MetSubCode2"_s}) {
        TField& link = tblSubstances.fieldByName(slot);
        const QString metabolite = link.asString();
        if (metabolite.isEmpty()) continue;
        link.clear();
        // Queued with clearInform set and no conversion factor; tblSubstancesBeforePost clears the
        // metabolite's fconvert and inform. Example: MetSubCode1 "M1" and MetSubCode2 empty queue
        // one change, for M1.
        PendingMetaboliteChanges.append({metabolite, QVariant(), true});
    }
    tblSubstancesPRZM.edit();
    tblSubstancesPRZM.fieldByName(u"icombo3"_s).setAsInteger(0);
    ClearTransformationFields(tblSubstancesPRZM);
}
