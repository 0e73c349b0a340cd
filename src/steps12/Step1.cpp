/*
 * Computes Step 1 concentrations. CalculateStep1 turns application rates into drift and
 * runoff/drainage loadings and splits them between water and sediment. It then builds two
 * TStep1Course curves whose At and AverageTo fill the day table. For a metabolite, MetaboliteRates
 * supplies the rates before CalculateStep1 runs.
 */
#include "steps12/Step1.h"

#include "steps12/Assumptions.h"
#include "steps12/WaterSediment.h"

#include <cmath>

TStep1Rates MetaboliteRates(double rate, double parentMolarMass, double metaboliteMolarMass,
                            double maxWaterSediment, double maxSoil) {
    // Example: rate 100, parent molar mass 300, metabolite molar mass 150, occurrences 20 in
    // water/sediment and 10 in soil give a ratio of 0.5, a drift rate of 10 and a runoff rate of
    // 15.
    const double molarRatio = metaboliteMolarMass / parentMolarMass;
    return {rate * molarRatio * maxWaterSediment / 100,
            rate * molarRatio * (maxSoil + maxWaterSediment) / 100};
}

double TStep1Course::At(int day) const {
    if (day == 0) return m_atDay0;
    return m_atDay1 * std::exp(-m_rate * (day - 1));
}

double TStep1Course::AverageTo(int day) const {
    const double firstDay = (m_atDay0 + m_atDay1) / 2;
    if (day <= 1) return firstDay;
    // A half-life of +infinity makes the rate 0, which is handled apart to avoid dividing by zero.
    // For example, day 0 at 10, day 1 at 6 and rate 0 give (8 + 12) / 3 = 6.67 at day 3.
    const double after =
        m_rate == 0 ? m_atDay1 * (day - 1) : m_atDay1 * -std::expm1(-m_rate * (day - 1)) / m_rate;
    return (firstDay + after) / day;
}

TStep1Result CalculateStep1(const TSteps12Tables& tables, const TSteps12Crop& crop,
                            const TStep1Substance& substance, const TStep1Rates& rates, int applications,
                            double interval) {
    const TSteps12Constants& constants = tables.Constants;
    TStep1Result result;
    result.Substance = substance.Code;
    result.DriftPercent = crop.Drift(1);
    result.Accumulated = Step1LoadingsAccumulate(applications, substance.DT50System, interval,
                                                 constants.Step1NoAccumulationFactor);
    // Without accumulation, only one application's loading counts.
    const int loadings = result.Accumulated ? applications : 1;
    result.DriftLoading = loadings * DriftMass(result.DriftPercent, rates.Drift);
    result.RunoffLoading = loadings * RunoffMass(constants, tables.Step1RunoffPercent, rates.Runoff);
    result.WaterShare = WaterShare(constants, substance.Koc);

    // Day 0: drift is still all in the water; the runoff/drainage load arrives already shared.
    const double share = result.WaterShare;
    const double decline = std::exp(-DeclineRate(substance.DT50System));
    const double total = result.DriftLoading + result.RunoffLoading;
    // Day 1 holds the whole load at equilibrium after one day's decline. Day 0 is never below it,
    // since the drift is unshared on day 0 and both share and decline are at most 1.
    const TStep1Course water(PecWater(constants, result.DriftLoading + result.RunoffLoading * share),
                             PecWater(constants, total * share) * decline, DeclineRate(substance.DT50System));
    const TStep1Course sediment(PecSediment(constants, result.RunoffLoading * (1 - share)),
                                PecSediment(constants, total * (1 - share)) * decline,
                                DeclineRate(substance.DT50System));

    result.MaxPecWater = water.At(0);
    // The sediment takes up the drift over the first day, so it can be higher on day 1 than on day 0.
    result.MaxSedimentDay = sediment.At(1) > sediment.At(0) ? 1 : 0;
    result.MaxPecSediment = sediment.At(result.MaxSedimentDay);
    result.SolubilityExceeded = ExceedsSolubility(result.MaxPecWater, substance.Solubility);
    for (const TOutputDay& day : tables.OutputDays) {
        TDayRow row;
        row.Day = day.Day;
        row.PecWater = water.At(day.Day);
        row.PecSediment = sediment.At(day.Day);
        // Day 0 has no span to average over, so it gets no time-weighted average.
        if (day.TwaReported && day.Day > 0) {
            row.TwaWater = water.AverageTo(day.Day);
            row.TwaSediment = sediment.AverageTo(day.Day);
        }
        result.Table << row;
    }
    return result;
}
