#pragma once

#include "steps12/WaterSediment.h"

#include <QString>
#include <QVector>

// The rules of Steps 1 and 2 that no published result decides: Kelvo's choices, each in one place here, and
// each stated to the user by Steps12Assumptions().

// Step 1 loadings of several applications accumulate unless factor x DT50 of the water/sediment system is
// below the interval. When the two are equal they accumulate: the higher result, the side a screening step
// should err on.
bool Step1LoadingsAccumulate(int applications, double dt50System, double interval, double factor);

// Step 2 drift enters whole into the water on its day and is split between water and sediment from the next
// day on, as at Step 1 day 0: sorption of drift is described as taking longer than a day, and whole drift
// gives the higher PECsw where drift dominates (orchards, vines, hops, aerial).
void EnterDrift(TWaterSedimentMasses& masses, double drift);

// Step 2 re-distributes water and sediment to the given share every day, also when the water and sediment
// half-lives differ: equilibrium partitioning is the premise of both steps.
void Redistribute(TWaterSedimentMasses& masses, double waterShare);

// The Step 2 output table starts on the day of the highest PECsw, also when that is a drift day and not the
// runoff day; of days with the same highest PECsw, the first.
int TableStartDay(const QVector<double>& dailyPecWater);

// Of the Step 2 multiple- and single-application runs the one with the higher maximum PECsw governs; at the
// same maximum the multiple run governs, as the use applied. Both runs are kept for the report and the
// command line.
bool SingleApplicationGoverns(double multipleMaxPecWater, double singleMaxPecWater);

// PECsw is never capped at the water solubility: a maximum above it (µg/L against mg/L x 1000) is shown as it
// is and marked.
bool ExceedsSolubility(double maxPecWater, double solubility);

// Step 2 is not computed for a metabolite (no published method); this says so where it would stand.
QString MetaboliteStep2Note();

// Step 2 counts whole days, so an interval is a whole number of days; the applications of one season lie
// within a year of the first.
inline constexpr int MaxSeasonSpan = 365;

struct TSteps12Assumption {
    QString Name;
    QString Text;
};
// Every choice above, in the words the help and the report give under "Assumptions".
const QVector<TSteps12Assumption>& Steps12Assumptions();
