#include "steps12/Step2.h"

#include "steps12/Assumptions.h"
#include "steps12/WaterSediment.h"

#include <algorithm>
#include <cmath>

namespace {

// What is left on the soil on the runoff day of the applications that reached it.
double SoilResidue(const TStep2Use& use, int runoffDay, double soilDecline) {
    double residue = 0;
    for (int application = 0; application < use.Applications; ++application) {
        const int day = application * use.Interval;
        residue += use.Rate * (1 - use.Interception) * std::exp(-soilDecline * (runoffDay - day));
    }
    return residue;
}

} // namespace

TStep2Run CalculateStep2Run(const TSteps12Tables& tables, const TStep2Substance& substance,
                            const TStep2Use& use) {
    const TSteps12Constants& constants = tables.Constants;
    TStep2Run run;
    run.Applications = use.Applications;
    run.DriftPercent = use.DriftPercent;
    run.DriftPerApplication = DriftMass(use.DriftPercent, use.Rate);
    run.DriftLoading = run.DriftPerApplication * use.Applications;
    const int lastApplication = (use.Applications - 1) * use.Interval;
    run.RunoffDay = lastApplication + constants.Step2RunoffLag;
    run.SoilResidue = SoilResidue(use, run.RunoffDay, DeclineRate(substance.DT50Soil));
    run.RunoffLoading = RunoffMass(constants, use.RunoffPercent, run.SoilResidue);

    // Material present before the runoff event has not reached full sorption: it shares as if Koc were
    // smaller by the equilibrium factor. From the day after the event everything is at full equilibrium.
    const double share = WaterShare(constants, substance.Koc);
    const double shareBeforeRunoff = WaterShare(constants, substance.Koc / constants.Step2EquilibriumFactor);
    const double waterDecline = std::exp(-DeclineRate(substance.DT50Water));
    const double sedimentDecline = std::exp(-DeclineRate(substance.DT50Sediment));

    // The highest PECsw falls on or before the runoff day, so the table's last day is within this span.
    const int lastDay = run.RunoffDay + tables.LastOutputDay();
    TWaterSedimentMasses masses;
    for (int day = 0; day <= lastDay; ++day) {
        if (day > 0) {
            masses.Water *= waterDecline;
            masses.Sediment *= sedimentDecline;
        }
        Redistribute(masses, day <= run.RunoffDay ? shareBeforeRunoff : share);
        if (day <= lastApplication && (use.Interval == 0 ? day == 0 : day % use.Interval == 0))
            EnterDrift(masses, run.DriftPerApplication);
        if (day == run.RunoffDay) {
            masses.Water += share * run.RunoffLoading;
            masses.Sediment += (1 - share) * run.RunoffLoading;
        }
        run.DailyPecWater << PecWater(constants, masses.Water);
        run.DailyPecSediment << PecSediment(constants, masses.Sediment);
    }

    // Nothing enters after the runoff day, so the highest PECsw is never later (the bound keeps the table
    // inside the days computed).
    run.MaxDay = std::min(TableStartDay(run.DailyPecWater), run.RunoffDay);
    run.MaxPecWater = run.DailyPecWater.at(run.MaxDay);
    const auto sediment = std::max_element(run.DailyPecSediment.cbegin(), run.DailyPecSediment.cend());
    run.MaxSedimentDay = static_cast<int>(sediment - run.DailyPecSediment.cbegin());
    run.MaxPecSediment = *sediment;
    run.SolubilityExceeded = ExceedsSolubility(run.MaxPecWater, substance.Solubility);
    run.Table = DailyTable(tables.OutputDays, run.DailyPecWater, run.DailyPecSediment, run.MaxDay);
    return run;
}

TStep2Result CalculateStep2(const TSteps12Tables& tables, const TStep2Substance& substance, double rate,
                            int applications, int interval, const TSteps12Crop& crop, TCropCover cover,
                            const TRegionSeason& regionSeason) {
    TStep2Result result;
    result.RegionSeason = regionSeason;
    TStep2Use use;
    use.Rate = rate;
    use.Applications = applications;
    use.Interval = applications > 1 ? interval : 0;
    use.DriftPercent = crop.Drift(applications);
    use.Interception = crop.InterceptionFor(cover);
    use.RunoffPercent = regionSeason.Percent;
    result.Multiple = CalculateStep2Run(tables, substance, use);
    if (applications > 1) {
        use.Applications = 1;
        use.Interval = 0;
        use.DriftPercent = crop.Drift(1);
        result.Single = CalculateStep2Run(tables, substance, use);
        result.SingleGoverns =
            SingleApplicationGoverns(result.Multiple.MaxPecWater, result.Single->MaxPecWater);
    }
    return result;
}
