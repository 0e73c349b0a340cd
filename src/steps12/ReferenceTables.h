#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <array>

// The reference data of Steps 1 and 2 as plain tables, one struct per kind of figure.

// The water body beside the field and the fixed figures of both steps.
struct TSteps12Constants {
    double WaterDepth = 0;                // m of water over 1 m2 of surface
    double SedimentDepth = 0;             // m over which PECsed is averaged
    double SedimentEffectiveDepth = 0;    // m of sediment taking part in sorption
    double SedimentOrganicCarbon = 0;     // kg OC per kg of dry sediment
    double SedimentBulkDensity = 0;       // kg/L
    double FieldToWaterRatio = 0;         // m2 of field draining to 1 m2 of water
    double Step1RunoffPercent = 0;        // % of the applied amount
    double Step1NoAccumulationFactor = 0; // multiple of the system DT50 an interval must exceed
    int Step2RunoffLag = 0;               // d from the last application to the runoff/drainage event
    double Step2EquilibriumFactor = 0;    // divides Koc for material present before the runoff event
};

// The drift columns: 1 to 8 applications, then one for more than 8.
inline constexpr int DriftColumns = 9;
// The crop cover classes, in the order of their codes 1 to 4.
enum class TCropCover { NoInterception = 1, Minimal = 2, Average = 3, Full = 4 };
inline constexpr int CropCoverClasses = 4;

// A crop of the Steps 1-2 list with its drift and interception figures.
struct TSteps12Crop {
    int AppType = 0; // 0-based position in the list
    QString Name;
    QString KelvoCropCode;
    double DistanceToWater = 0; // m
    QString DriftGroup;
    std::array<double, DriftColumns> DriftPercent{};     // % of the rate, per number of applications
    std::array<double, CropCoverClasses> Interception{}; // fraction, per crop cover class

    // The drift figure for a number of applications (more than 8 take the last column).
    double Drift(int applications) const;
    double InterceptionFor(TCropCover cover) const { return Interception[static_cast<int>(cover) - 1]; }
};

// A region and season of Step 2, or "no runoff/drainage", with its runoff/drainage % of the soil residue.
struct TRegionSeason {
    int Code = 0;
    QString Region; // north, south or none
    QString Season; // Oct-Feb, Mar-May, Jun-Sep or none
    double Percent = 0;

    // "north-oct-feb", ..., "no-runoff".
    QString Key() const;
    // "North, Oct-Feb", ..., "No runoff/drainage".
    QString Title() const;
};

// A day of the output table and whether a time-weighted average is given for it.
struct TOutputDay {
    int Day = 0;
    bool TwaReported = false;
};

struct TSteps12Tables {
    TSteps12Constants Constants;
    QVector<TSteps12Crop> Crops;
    double Step1RunoffPercent = 0; // % of the applied amount, all applications
    QVector<TRegionSeason> RegionSeasons;
    QVector<TOutputDay> OutputDays;

    // By name or Kelvo crop code, letter case aside; none when unknown.
    const TSteps12Crop* FindCrop(const QString& name) const;
    // By key, letter case aside; none when unknown.
    const TRegionSeason* FindRegionSeason(const QString& key) const;
    int LastOutputDay() const { return OutputDays.isEmpty() ? 0 : OutputDays.last().Day; }
};

// The words a crop cover is given by: none, minimal, average, full, or the class's name in the table
// ("no interception", "minimal crop cover", "average crop cover", "full canopy"); letter case aside.
// Raises EKelvoError naming the text when it is none of them.
TCropCover ReadCropCover(const QString& text);
QString CropCoverName(TCropCover cover);
