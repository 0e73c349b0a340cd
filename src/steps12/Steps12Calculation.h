#pragma once

#include "steps12/ApplicationPattern.h"
#include "steps12/ReferenceTables.h"
#include "steps12/Step1.h"
#include "steps12/Step2.h"
#include "steps12/SubstanceValues.h"

#include <QString>
#include <QVector>

// A metabolite's Steps 1-2 result: Step 1 only, and the note that stands where its Step 2 would.
struct TMetaboliteResult {
    QString Substance;
    TStep1Result Step1;
    QString Step2Note;
};

struct TSteps12Result {
    TStep1Result Step1;
    QVector<TMetaboliteResult> Metabolites;
    QVector<TStep2Result> Step2; // in the order of the regions/seasons asked for
};

// Step 1 for the parent and each metabolite, and Step 2 of the parent for every region/season of the
// pattern. Checks everything first and raises EKelvoError naming the first field refused; nothing is
// computed then.
TSteps12Result CalculateSteps12(const TSteps12Tables& tables, const TSteps12Substance& parent,
                                const QVector<TSteps12Metabolite>& metabolites,
                                const TSteps12Pattern& pattern);
