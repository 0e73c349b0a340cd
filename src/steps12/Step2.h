#pragma once

#include "steps12/DayTable.h"
#include "steps12/ReferenceTables.h"

#include <QString>
#include <QVector>
#include <optional>

// Step 2: each application's drift on its own day, then one runoff/drainage event a few days after the last
// application, sized by the soil residue left after crop interception and by the region and season; water
// and sediment decline each with its own half-life.

// The values of the substance Step 2 uses, all given and checked.
struct TStep2Substance {
    QString Code;
    double Koc = 0;
    double DT50Soil = 0;
    double DT50Water = 0;
    double DT50Sediment = 0;
    double Solubility = 0;
};

// The applications of one run and where they land.
struct TStep2Use {
    double Rate = 0; // g/ha per application
    int Applications = 1;
    int Interval = 0;         // d
    double DriftPercent = 0;  // % of the rate, per application
    double Interception = 0;  // fraction the crop takes up
    double RunoffPercent = 0; // % of the soil residue at the event
};

struct TStep2Run {
    int Applications = 1;
    double DriftPercent = 0;
    double DriftPerApplication = 0; // mg per m2 of water
    double DriftLoading = 0;        // all applications, mg per m2 of water
    double SoilResidue = 0;         // g/ha on the day of the runoff/drainage event
    double RunoffLoading = 0;       // mg per m2 of water
    int RunoffDay = 0;              // counted from the first application
    int MaxDay = 0;                 // of the highest PECsw, counted from the first application
    double MaxPecWater = 0;         // µg/L
    double MaxPecSediment = 0;      // µg/kg, the highest of any day
    int MaxSedimentDay = 0;
    bool SolubilityExceeded = false;
    // Every day from the first application; the table counts from MaxDay.
    QVector<double> DailyPecWater;
    QVector<double> DailyPecSediment;
    QVector<TDayRow> Table;
};

struct TStep2Result {
    TRegionSeason RegionSeason;
    TStep2Run Multiple;
    // One application instead of several; none when only one is applied.
    std::optional<TStep2Run> Single;
    bool SingleGoverns = false;

    const TStep2Run& Governing() const { return SingleGoverns ? *Single : Multiple; }
};

TStep2Run CalculateStep2Run(const TSteps12Tables& tables, const TStep2Substance& substance,
                            const TStep2Use& use);

// The multiple-application run and, for several applications, the single-application run of one region and
// season, the governing one marked.
TStep2Result CalculateStep2(const TSteps12Tables& tables, const TStep2Substance& substance, double rate,
                            int applications, int interval, const TSteps12Crop& crop, TCropCover cover,
                            const TRegionSeason& regionSeason);
