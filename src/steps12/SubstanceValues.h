#pragma once

#include <QString>
#include <optional>

// What Steps 1 and 2 need of a substance. A value not given is none; the calculation refuses it by name where
// it needs it. A half-life of +infinity is a substance that does not decline.
struct TSteps12Substance {
    QString Code;
    std::optional<double> Koc;          // L/kg
    std::optional<double> DT50System;   // d, the water/sediment system (Step 1)
    std::optional<double> DT50Soil;     // d (Step 2)
    std::optional<double> DT50Water;    // d (Step 2)
    std::optional<double> DT50Sediment; // d (Step 2)
    std::optional<double> Solubility;   // mg/L
    std::optional<double> MolarMass;    // g/mol, needed only when a metabolite is assessed
};

// A metabolite of the parent being assessed: its own values and how much of the parent it becomes.
struct TSteps12Metabolite {
    TSteps12Substance Substance;
    std::optional<double> MaxWaterSediment; // % of the parent applied, highest in the water/sediment study
    std::optional<double> MaxSoil;          // % of the parent applied, highest in soil
};
