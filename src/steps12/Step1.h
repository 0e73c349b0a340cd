#pragma once

#include "steps12/DayTable.h"
#include "steps12/ReferenceTables.h"

#include <QString>
#include <QVector>

// Step 1: every application of the season reaches the water as one loading, drift and runoff/drainage
// together, with no crop cover, region or season.

// The rates (g/ha per application) that reach the water by drift and by runoff/drainage: for a parent both
// are the rate applied.
struct TStep1Rates {
    double Drift = 0;
    double Runoff = 0;
};

// What a metabolite's Step 1 starts from: by drift only what forms in the water, by runoff/drainage what
// forms in soil and what forms in the water from parent that ran off; both scaled by the molar masses.
// Occurrences are % of the parent applied.
TStep1Rates MetaboliteRates(double rate, double parentMolarMass, double metaboliteMolarMass,
                            double maxWaterSediment, double maxSoil);

// The values of the substance Step 1 uses, all given and checked.
struct TStep1Substance {
    QString Code;
    double Koc = 0;
    double DT50System = 0;
    double Solubility = 0;
};

struct TStep1Result {
    QString Substance;
    bool Accumulated = false;  // the applications' loadings added up
    double DriftPercent = 0;   // of one application
    double DriftLoading = 0;   // mg per m2 of water
    double RunoffLoading = 0;  // mg per m2 of water
    double WaterShare = 0;     // at equilibrium
    double MaxPecWater = 0;    // µg/L, on day 0
    double MaxPecSediment = 0; // µg/kg, on day 0 or 1
    int MaxSedimentDay = 0;
    bool SolubilityExceeded = false;
    QVector<TDayRow> Table;
};

// The time course of one Step 1 loading: day 0 as it arrives, then at equilibrium declining from day 1.
class TStep1Course {
public:
    TStep1Course(double atDay0, double atDay1, double declineRate)
        : m_atDay0(atDay0), m_atDay1(atDay1), m_rate(declineRate) {}

    double At(int day) const;
    // The average over days 0 .. day: a trapezoid over the first day and the exact integral of the decline
    // after it (the decline from day 1 on is exponential, not linear between days).
    double AverageTo(int day) const;

private:
    double m_atDay0;
    double m_atDay1;
    double m_rate;
};

TStep1Result CalculateStep1(const TSteps12Tables& tables, const TSteps12Crop& crop,
                            const TStep1Substance& substance, const TStep1Rates& rates, int applications,
                            double interval);
