#pragma once

#include <QVector>

class TTable;
class TdmKelvoADO;

// The record sets of a substance's rows: Substances first (the others refer to it), then Substance_Macro,
// Substance_PRZM and Substance_Steps12.
QVector<TTable*> SubstanceTables(TdmKelvoADO& dm);
QVector<const TTable*> SubstanceTables(const TdmKelvoADO& dm);
