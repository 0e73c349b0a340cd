#pragma once

#include "steps12/SubstanceValues.h"

#include <QString>
#include <QVector>

class TdmKelvoADO;

// A parent and the metabolites of its scheme as the library holds them, ready for a Steps 1-2 calculation.
struct TSteps12Substances {
    TSteps12Substance Parent;
    QVector<TSteps12Metabolite> Metabolites;
};

// Reads a parent's Steps 1-2 values (Substance_Steps12, with the molar mass and water solubility of the
// substance) and those of each metabolite of its scheme. Raises EKelvoError for a code not in the library, for
// a metabolite (Steps 1-2 assess a metabolite only with its parent, through the parent's code) and for the
// first value the calculation needs that is not given ("EXAMPLE_P: Steps 1-2 value DT50Soil is missing").
TSteps12Substances ReadSteps12Substances(TdmKelvoADO& dm, const QString& code);
