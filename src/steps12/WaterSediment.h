#pragma once

#include "steps12/ReferenceTables.h"

// The water body of Steps 1 and 2: 1 m2 of water surface over its sediment. Masses are mg per m2 of water
// surface; concentrations µg/L in the water and µg/kg of dry sediment.

struct TWaterSedimentMasses {
    double Water = 0;
    double Sediment = 0;

    double Total() const { return Water + Sediment; }
};

// The share of a mass in the water at sorption equilibrium: the sorbing sediment layer acts as an extra
// depth of water of effective depth x bulk density x OC x Koc.
double WaterShare(const TSteps12Constants& constants, double koc);
// The dry sediment over which PECsed is averaged, kg per m2.
double SedimentMass(const TSteps12Constants& constants);
double PecWater(const TSteps12Constants& constants, double massInWater);
double PecSediment(const TSteps12Constants& constants, double massInSediment);

// First-order decline per day; a half-life of +infinity declines at 0.
double DeclineRate(double dt50);

// What p % of a rate (g/ha) puts on each m2 of water by drift: 1 g/ha is 0.1 mg/m2.
double DriftMass(double percent, double rate);
// What a loss of q % of a field amount (g/ha) puts on each m2 of water: the water takes what runs off the
// field area that drains to it.
double RunoffMass(const TSteps12Constants& constants, double percent, double fieldAmount);
