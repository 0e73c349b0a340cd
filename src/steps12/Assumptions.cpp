/*
 * Implements the Step 1 and Step 2 choices declared in the header, each as a small function of
 * plain numbers or water/sediment masses. The functions share no state. Steps12Assumptions keeps
 * the wording of every choice in one static list, built on its first call.
 */
#include "steps12/Assumptions.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

// Written as a negated "<" so that equality accumulates: factor 3, DT50 10 d, interval 30 d gives
// 30 < 30, which is false, so the loadings accumulate. An interval of 31 d does not accumulate. A
// NaN in any of the three makes the comparison false, so the loadings accumulate.
bool Step1LoadingsAccumulate(int applications, double dt50System, double interval, double factor) {
    // One application (or none) has nothing to accumulate, whatever the half-life.
    if (applications <= 1) return false;
    return !(factor * dt50System < interval);
}

// Only the water grows. The sediment stays as it was until a later Redistribute shares the drift
// out.
void EnterDrift(TWaterSedimentMasses& masses, double drift) {
    masses.Water += drift;
}

void Redistribute(TWaterSedimentMasses& masses, double waterShare) {
    // The total is taken before either part is overwritten; otherwise the new water would count in
    // the sediment's share. With water 6, sediment 4 and share 0.8, the parts become 8 and 2.
    const double total = masses.Total();
    masses.Water = waterShare * total;
    masses.Sediment = (1 - waterShare) * total;
}

int TableStartDay(const QVector<double>& dailyPecWater) {
    // max_element returns the first of equal maxima, which gives the "first" rule: {1, 5, 5, 2}
    // gives 1. An empty series gives day 0.
    const auto highest = std::max_element(dailyPecWater.cbegin(), dailyPecWater.cend());
    return highest == dailyPecWater.cend() ? 0 : static_cast<int>(highest - dailyPecWater.cbegin());
}

bool SingleApplicationGoverns(double multipleMaxPecWater, double singleMaxPecWater) {
    // The comparison is strict, so at equal maxima the multiple-application run governs.
    return singleMaxPecWater > multipleMaxPecWater;
}

bool ExceedsSolubility(double maxPecWater, double solubility) {
    // mg/L times 1000 gives µg/L. A solubility of 0.5 mg/L allows 500 µg/L; a PECsw of exactly 500
    // is not marked.
    return maxPecWater > solubility * 1000;
}

QString MetaboliteStep2Note() {
    return u"Step 2 is not computed for a metabolite: no published method exists. Use its Step 1 result, or "
           u"assess it at Step 3."_s;
}

const QVector<TSteps12Assumption>& Steps12Assumptions() {
    // The list is a function-local static, so it is built once and lives to the end of the
    // program. Its metabolite entry calls MetaboliteStep2Note, so the note and the list never
    // differ.
    static const QVector<TSteps12Assumption> assumptions{
        {u"Step 1 accumulation at equality"_s,
         u"At Step 1 the applications accumulate unless three times the DT50 of the water/sediment system is "
         u"shorter than the interval; when the two are equal they accumulate (the higher result)."_s},
        {u"Step 2 drift on its day"_s, u"At Step 2 drift stays whole in the water on the day it enters and "
                                       u"is shared with the sediment from "
                                       u"the next day on, as at Step 1 day 0."_s},
        {u"Step 2 daily equilibrium"_s,
         u"At Step 2 water and sediment are brought to sorption equilibrium every day, also when their "
         u"half-lives differ."_s},
        {u"Step 2 table start"_s,
         u"The Step 2 table starts on the day of the highest PECsw, also when that is a drift day; of equal "
         u"highest days, the first."_s},
        {u"Step 2 single application"_s,
         u"For several applications Step 2 is also computed for one; the run with the higher maximum PECsw "
         u"governs (the multiple run at equal maxima) and both runs are reported."_s},
        {u"Metabolites at Step 2"_s, MetaboliteStep2Note()},
        {u"Water solubility"_s,
         u"PECsw is not capped at the water solubility; a maximum above it is shown and marked \"exceeds the "
         u"water solubility\"."_s},
        {u"Whole days"_s,
         u"Step 2 counts whole days: the interval is a whole number of days, and the applications lie within "
         u"365 days of the first."_s},
    };
    return assumptions;
}
