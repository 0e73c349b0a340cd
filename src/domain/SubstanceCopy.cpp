#include "domain/SubstanceCopy.h"

#include "domain/SubstanceEditing.h"
#include "store/DataModuleKelvoADO.h"

void CopySubstanceInto(TdmKelvoADO& dm, const QString& code, const QString& source) {
    // The new substance's empty row is left without asking: the copy fills it.
    struct TAskAgain {
        TdmKelvoADO& dm;
        ~TAskAgain() { dm.AskBeforeSave = true; }
    } askAgain{dm};
    dm.AskBeforeSave = false;
    dm.tblSubstances.cancel();
    dm.CopySubstanceValues(code, source);
    CompleteDetailedPairs(dm);
    // Moving to the new substance may have asked for questions again: the completed pairs are the copy's.
    dm.AskBeforeSave = false;
    for (TTable* table : {&dm.tblSubstances, &dm.tblSubstancesMacro, &dm.tblSubstancesPRZM})
        if (table->state() == TRecordSet::TState::Edit || table->state() == TRecordSet::TState::Insert)
            table->post();
}
