#pragma once

#include "steps12/ApplicationPattern.h"
#include "steps12/ReferenceTables.h"
#include "steps12/Step1.h"
#include "steps12/Step2.h"
#include "steps12/SubstanceValues.h"

#include <QVector>

// The checks of what Steps 1 and 2 are given. Each refusal raises EKelvoError with one message naming the
// field and the value.

// An application pattern looked up in the tables: crop, cover and regions/seasons known, the rate positive,
// the number of applications positive, an interval (a positive whole number of days) given exactly when there
// are several applications, and the applications within a season's span.
struct TCheckedPattern {
    double Rate = 0;
    int Applications = 1;
    int Interval = 0; // 0 for one application
    const TSteps12Crop* Crop = nullptr;
    TCropCover Cover = TCropCover::NoInterception;
    QVector<TRegionSeason> RegionSeasons; // every one of the tables when none was asked for
};
TCheckedPattern CheckPattern(const TSteps12Tables& tables, const TSteps12Pattern& pattern);

// The values Step 1 and Step 2 use, each given: Koc not negative, half-lives above 0 (+infinity for no
// decline), solubility above 0.
TStep1Substance CheckStep1Substance(const TSteps12Substance& substance);
TStep2Substance CheckStep2Substance(const TSteps12Substance& substance);
// A molar mass above 0.
double CheckMolarMass(const TSteps12Substance& substance);
// Maximum occurrences given and within 0-100 %.
void CheckOccurrences(const TSteps12Metabolite& metabolite);
