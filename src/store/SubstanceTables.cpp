/*
 * Lists the four record sets that hold a substance's rows in dm, Substances first, in one order
 * for both overloads.
 */
#include "store/SubstanceTables.h"

#include "store/DataModuleKelvoADO.h"

QVector<TTable*> SubstanceTables(TdmKelvoADO& dm) {
    return {&dm.tblSubstances, &dm.tblSubstancesMacro, &dm.tblSubstancesPRZM, &dm.tblSubstancesSteps12};
}

QVector<const TTable*> SubstanceTables(const TdmKelvoADO& dm) {
    return {&dm.tblSubstances, &dm.tblSubstancesMacro, &dm.tblSubstancesPRZM, &dm.tblSubstancesSteps12};
}
