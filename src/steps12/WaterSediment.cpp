#include "steps12/WaterSediment.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double MilligramPerSquareMetrePerGramPerHectare = 0.1;
constexpr double LitresPerCubicMetre = 1000.0;
constexpr double MicrogramsPerMilligram = 1000.0;

} // namespace

double WaterShare(const TSteps12Constants& constants, double koc) {
    // m x kg/L x (kg OC/kg) x L/kg: the kg/L of the bulk density is 1000 kg/m3, the litres of Koc 1/1000 m3.
    const double sorbingDepth = constants.SedimentEffectiveDepth * constants.SedimentBulkDensity *
                                constants.SedimentOrganicCarbon * koc;
    return constants.WaterDepth / (constants.WaterDepth + sorbingDepth);
}

double SedimentMass(const TSteps12Constants& constants) {
    return constants.SedimentDepth * constants.SedimentBulkDensity * LitresPerCubicMetre;
}

double PecWater(const TSteps12Constants& constants, double massInWater) {
    // mg per m2 over a depth in m is mg/m3, which is µg/L.
    return massInWater / constants.WaterDepth;
}

double PecSediment(const TSteps12Constants& constants, double massInSediment) {
    return massInSediment / SedimentMass(constants) * MicrogramsPerMilligram;
}

double DeclineRate(double dt50) {
    return std::numbers::ln2 / dt50;
}

double DriftMass(double percent, double rate) {
    return percent / 100 * rate * MilligramPerSquareMetrePerGramPerHectare;
}

double RunoffMass(const TSteps12Constants& constants, double percent, double fieldAmount) {
    return percent / 100 * fieldAmount * MilligramPerSquareMetrePerGramPerHectare *
           constants.FieldToWaterRatio;
}
