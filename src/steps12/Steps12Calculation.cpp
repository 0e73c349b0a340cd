/*
 * Validates the substances and the pattern first. Then it runs Step 1 for the parent and for each
 * metabolite, using rates scaled by MetaboliteRates, and Step 2 for the parent once per
 * region/season.
 */
#include "steps12/Steps12Calculation.h"

#include "steps12/Assumptions.h"
#include "steps12/InputChecks.h"

TSteps12Result CalculateSteps12(const TSteps12Tables& tables, const TSteps12Substance& parent,
                                const QVector<TSteps12Metabolite>& metabolites,
                                const TSteps12Pattern& pattern) {
    const TCheckedPattern use = CheckPattern(tables, pattern);
    const TStep1Substance parentStep1 = CheckStep1Substance(parent);
    const TStep2Substance parentStep2 = CheckStep2Substance(parent);
    // The parent's molar mass is checked only when metabolites need it. Otherwise 0 stands, and no
    // ratio is ever computed from it.
    const double parentMolarMass = metabolites.isEmpty() ? 0 : CheckMolarMass(parent);
    QVector<TStep1Substance> metaboliteValues;
    QVector<double> metaboliteMolarMasses;
    for (const TSteps12Metabolite& metabolite : metabolites) {
        metaboliteValues << CheckStep1Substance(metabolite.Substance);
        metaboliteMolarMasses << CheckMolarMass(metabolite.Substance);
        CheckOccurrences(metabolite);
    }

    TSteps12Result result;
    // The parent reaches the water with its full rate by both drift and runoff/drainage.
    result.Step1 =
        CalculateStep1(tables, *use.Crop, parentStep1, {use.Rate, use.Rate}, use.Applications, use.Interval);
    for (qsizetype i = 0; i < metabolites.size(); ++i) {
        // The occurrences are dereferenced here only after CheckOccurrences has run on every
        // metabolite above.
        const TStep1Rates rates = MetaboliteRates(use.Rate, parentMolarMass, metaboliteMolarMasses[i],
                                                  *metabolites[i].MaxWaterSediment, *metabolites[i].MaxSoil);
        result.Metabolites << TMetaboliteResult{
            metaboliteValues[i].Code,
            CalculateStep1(tables, *use.Crop, metaboliteValues[i], rates, use.Applications, use.Interval),
            MetaboliteStep2Note()};
    }
    for (const TRegionSeason& regionSeason : use.RegionSeasons)
        result.Step2 << CalculateStep2(tables, parentStep2, use.Rate, use.Applications, use.Interval,
                                       *use.Crop, use.Cover, regionSeason);
    return result;
}
