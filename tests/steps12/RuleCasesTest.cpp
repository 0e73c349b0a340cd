/*
 * Checks the Steps 1 and 2 calculation against hand-worked figures. Each entry in RuleCases names
 * one rule and builds a parent, its metabolites and an application pattern with the Parent,
 * Metabolite and Pattern helpers. It then runs CalculateSteps12 on the shipped tables and compares
 * a single figure picked from the result. Two further tests check the shape of the result rather
 * than its numbers: every output table carries the output days from 0 to 100 with averages only
 * after day 0, and Step 2 without a chosen region covers all seven region/seasons in table order.
 */
#include "steps12/Assumptions.h"
#include "steps12/Steps12Calculation.h"
#include "steps12/Steps12TestSupport.h"

#include <gtest/gtest.h>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

// Passed where the rule names say k = 0, so nothing declines: in Step 1 the PECsw of day 100 stays
// as on day 1.
constexpr double Stable = std::numeric_limits<double>::infinity();

// One rule, one case: the inputs that exercise it and one figure it decides, worked out by hand from the
// method's equations.
struct TRuleCase {
    // Shown by SCOPED_TRACE when the figure is off.
    const char* rule;
    TSteps12Substance parent;
    QVector<TSteps12Metabolite> metabolites;
    TSteps12Pattern pattern;
    // Picks the one figure the rule decides; flags such as SolubilityExceeded and SingleGoverns
    // come back as 1 or 0.
    std::function<double(const TSteps12Result&)> figure;
    double expected;
};

// The governing run of the first Step 2 result. Every case that uses this helper names a single
// region/season, so it is that region/season's run.
const TStep2Run& Governing(const TSteps12Result& result) {
    return result.Step2.at(0).Governing();
}

// Reads one column of the Step 1 table through a member pointer, so one helper serves PecWater and
// PecSediment. A missing day gives -1, which no case expects, so the check fails rather than
// passing silently.
double Step1TableAt(const TSteps12Result& result, int day, double TDayRow::*pec) {
    for (const TDayRow& row : result.Step1.Table)
        if (row.Day == day) return row.*pec;
    return -1;
}

// The averages are optional because day 0 has none; a missing day and a missing average both give
// -1.
double Twa(const QVector<TDayRow>& table, int day, std::optional<double> TDayRow::*twa) {
    for (const TDayRow& row : table)
        if (row.Day == day) return (row.*twa).value_or(-1);
    return -1;
}

// The Step 1 cases show the accumulation rule. On maize every 14 days with Parent's second figure
// 4, three times 4 is 12, under 14, so one application counts: the drift loading is 0.2759, a
// tenth of maize's 2.759 % of 100, and the runoff is 10, the constants' 10 %. At 12 days, 3 × 4
// equals the interval and drift triples to 0.8277. With 5, 15 exceeds 12 and runoff triples to 30.
// In Step 2, runoff is the region's percent of the soil residue: 5 % of 192.1398 gives 9.60699.
const TRuleCase RuleCases[] = {
    // Step 1 accumulation: 3 x DT50 against the interval; the loading is one application's or n times it.
    {"Step 1: three half-lives shorter than the interval, one application's drift",
     Parent(110, 4, 30, 4, 4),
     {},
     Pattern(100, 3, 14, u"maize"_s),
     [](const TSteps12Result& r) { return r.Step1.DriftLoading; },
     0.2759},
    {"Step 1: three half-lives shorter than the interval, one application's runoff",
     Parent(110, 4, 30, 4, 4),
     {},
     Pattern(100, 3, 14, u"maize"_s),
     [](const TSteps12Result& r) { return r.Step1.RunoffLoading; },
     10},
    {"Step 1: three half-lives equal to the interval accumulate",
     Parent(110, 4, 30, 4, 4),
     {},
     Pattern(100, 3, 12, u"maize"_s),
     [](const TSteps12Result& r) { return r.Step1.DriftLoading; },
     3 * 0.2759},
    {"Step 1: three half-lives longer than the interval accumulate the runoff",
     Parent(110, 5, 30, 5, 5),
     {},
     Pattern(100, 3, 12, u"maize"_s),
     [](const TSteps12Result& r) { return r.Step1.RunoffLoading; },
     30},
    {"Step 1: drift of several applications is the one-application figure",
     Parent(110, 5, 30, 5, 5),
     {},
     Pattern(100, 2, 7, u"vines, late applns"_s),
     [](const TSteps12Result& r) { return r.Step1.DriftPercent; },
     8.028},
    // Sediment takes up drift over the first day: higher on day 1.
    {"Step 1: sediment rises on day 1 (its maximum day)",
     Parent(10000, 100, 30, 100, 100),
     {},
     Pattern(100, 1, {}, u"appln, aerial"_s),
     [](const TSteps12Result& r) { return r.Step1.MaxSedimentDay; },
     1},
    {"Step 1: sediment rises on day 1 (its maximum)",
     Parent(10000, 100, 30, 100, 100),
     {},
     Pattern(100, 1, {}, u"appln, aerial"_s),
     [](const TSteps12Result& r) { return r.Step1.MaxPecSediment; },
     307.62772184235627},
    {"Step 1: sediment on day 0 holds only the runoff's share",
     Parent(10000, 100, 30, 100, 100),
     {},
     Pattern(100, 1, {}, u"appln, aerial"_s),
     [](const TSteps12Result& r) { return Step1TableAt(r, 0, &TDayRow::PecSediment); },
     232.5581395348837},
    {"Step 1: TWA over four days, a trapezoid then the exact decline",
     Parent(10000, 100, 30, 100, 100),
     {},
     Pattern(100, 1, {}, u"appln, aerial"_s),
     [](const TSteps12Result& r) { return Twa(r.Step1.Table, 4, &TDayRow::TwaWater); },
     4.341950468896296},
    // Metabolites: by drift only what forms in water, by runoff what forms in soil and in water.
    {"metabolite formed in water only: drift",
     Parent(110, 26, 30, 26, 26),
     {Metabolite(20, 0)},
     Pattern(100, 1, {}, u"maize"_s),
     [](const TSteps12Result& r) { return r.Metabolites.at(0).Step1.DriftLoading; },
     0.02759},
    {"metabolite formed in water only: runoff",
     Parent(110, 26, 30, 26, 26),
     {Metabolite(20, 0)},
     Pattern(100, 1, {}, u"maize"_s),
     [](const TSteps12Result& r) { return r.Metabolites.at(0).Step1.RunoffLoading; },
     1.0},
    {"metabolite formed in soil only: no drift",
     Parent(110, 26, 30, 26, 26),
     {Metabolite(0, 30)},
     Pattern(100, 1, {}, u"maize"_s),
     [](const TSteps12Result& r) { return r.Metabolites.at(0).Step1.DriftLoading; },
     0},
    {"metabolite formed in soil only: runoff",
     Parent(110, 26, 30, 26, 26),
     {Metabolite(0, 30)},
     Pattern(100, 1, {}, u"maize"_s),
     [](const TSteps12Result& r) { return r.Metabolites.at(0).Step1.RunoffLoading; },
     1.5},
    // Interception takes from the soil residue, not from the drift.
    {"Step 2: interception reduces the soil residue",
     Parent(100, 20, 20, 10, 10),
     {},
     Pattern(100, 1, {}, u"maize"_s, u"full"_s, {u"north-mar-may"_s}),
     [](const TSteps12Result& r) { return Governing(r).SoilResidue; },
     21.763764082403103},
    {"Step 2: interception reduces the runoff loading",
     Parent(100, 20, 20, 10, 10),
     {},
     Pattern(100, 1, {}, u"maize"_s, u"full canopy"_s, {u"north-mar-may"_s}),
     [](const TSteps12Result& r) { return Governing(r).RunoffLoading; },
     0.43527528164806206},
    {"Step 2: interception leaves the drift alone",
     Parent(100, 20, 20, 10, 10),
     {},
     Pattern(100, 1, {}, u"maize"_s, u"full"_s, {u"north-mar-may"_s}),
     [](const TSteps12Result& r) { return Governing(r).DriftPerApplication; },
     0.2759},
    // The single application governs where its drift figure is higher and nothing accumulates.
    {"Step 2: the single application governs",
     Parent(200, 10, 10, 1, 1),
     {},
     Pattern(100, 2, 30, u"pome / stone fruit, early applns"_s, u"none"_s, {u"no-runoff"_s}),
     [](const TSteps12Result& r) { return r.Step2.at(0).SingleGoverns; },
     1},
    {"Step 2: the governing single application's maximum",
     Parent(200, 10, 10, 1, 1),
     {},
     Pattern(100, 2, 30, u"pome / stone fruit, early applns"_s, u"none"_s, {u"no-runoff"_s}),
     [](const TSteps12Result& r) { return Governing(r).MaxPecWater; },
     9.732333333333333},
    {"Step 2: the multiple run stays beside it",
     Parent(200, 10, 10, 1, 1),
     {},
     Pattern(100, 2, 30, u"pome / stone fruit, early applns"_s, u"none"_s, {u"no-runoff"_s}),
     [](const TSteps12Result& r) { return r.Step2.at(0).Multiple.MaxPecWater; },
     8.510333340062841},
    // Without runoff the highest PECsw is the last drift day, not the runoff day.
    {"Step 2: a maximum on a drift day (its day)",
     Parent(300, 10, 10, 30, 30),
     {},
     Pattern(100, 3, 7, u"maize"_s, u"none"_s, {u"no-runoff"_s}),
     [](const TSteps12Result& r) { return Governing(r).MaxDay; },
     14},
    {"Step 2: a maximum on a drift day (its value)",
     Parent(300, 10, 10, 30, 30),
     {},
     Pattern(100, 3, 7, u"maize"_s, u"none"_s, {u"no-runoff"_s}),
     [](const TSteps12Result& r) { return Governing(r).MaxPecWater; },
     1.5131895093125067},
    {"Step 2: of days with the same highest PECsw, the first",
     Parent(0, 26, Stable, Stable, Stable),
     {},
     Pattern(100, 1, {}, u"maize"_s, u"none"_s, {u"no-runoff"_s}),
     [](const TSteps12Result& r) { return Governing(r).MaxDay; },
     0},
    // Every application's residue declines in soil up to the runoff event 4 days after the last.
    {"Step 2: soil residue of three applications",
     Parent(100, 20, 20, 10, 10),
     {},
     Pattern(100, 3, 10, u"maize"_s, u"none"_s, {u"north-oct-feb"_s}),
     [](const TSteps12Result& r) { return Governing(r).SoilResidue; },
     192.13980516166444},
    {"Step 2: runoff of three applications, 5 % in the north Oct-Feb",
     Parent(100, 20, 20, 10, 10),
     {},
     Pattern(100, 3, 10, u"maize"_s, u"none"_s, {u"north-oct-feb"_s}),
     [](const TSteps12Result& r) { return Governing(r).RunoffLoading; },
     9.606990258083222},
    {"Step 2: more than 8 applications take the >8 drift",
     Parent(100, 20, 20, 10, 10),
     {},
     Pattern(100, 10, 7, u"maize"_s, u"none"_s, {u"south-mar-may"_s}),
     [](const TSteps12Result& r) { return Governing(r).DriftPerApplication; },
     0.1512},
    {"Step 2: more than 8 applications, the maximum",
     Parent(100, 20, 20, 10, 10),
     {},
     Pattern(100, 10, 7, u"maize"_s, u"none"_s, {u"south-mar-may"_s}),
     [](const TSteps12Result& r) { return Governing(r).MaxPecWater; },
     44.2471685305386},
    // k = 0: nothing declines.
    {"k = 0, Step 1: day 100 as day 1",
     Parent(110, Stable, 30, 26, 26),
     {},
     Pattern(100, 1, {}, u"maize"_s),
     [](const TSteps12Result& r) { return Step1TableAt(r, 100, &TDayRow::PecWater); },
     29.8718023255814},
    {"k = 0, Step 1: TWAsw over 21 days",
     Parent(110, Stable, 30, 26, 26),
     {},
     Pattern(100, 1, {}, u"maize"_s),
     [](const TSteps12Result& r) { return Twa(r.Step1.Table, 21, &TDayRow::TwaWater); },
     29.874603082318202},
    {"k = 0, Step 1: TWAsed over 21 days",
     Parent(110, Stable, 30, 26, 26),
     {},
     Pattern(100, 1, {}, u"maize"_s),
     [](const TSteps12Result& r) { return Twa(r.Step1.Table, 21, &TDayRow::TwaSediment); },
     32.83797688261351},
    {"k = 0, Step 2: the maximum",
     Parent(110, 26, Stable, Stable, Stable),
     {},
     Pattern(100, 1, {}, u"maize"_s, u"none"_s, {u"south-mar-may"_s}),
     [](const TSteps12Result& r) { return Governing(r).MaxPecWater; },
     12.465660013181433},
    {"k = 0, Step 2: day 100 at equilibrium",
     Parent(110, 26, Stable, Stable, Stable),
     {},
     Pattern(100, 1, {}, u"maize"_s, u"none"_s, {u"south-mar-may"_s}),
     [](const TSteps12Result& r) { return Governing(r).Table.last().PecWater; },
     12.429941860465117},
    {"k = 0, Step 2: the highest PECsed",
     Parent(110, 26, Stable, Stable, Stable),
     {},
     Pattern(100, 1, {}, u"maize"_s, u"none"_s, {u"south-mar-may"_s}),
     [](const TSteps12Result& r) { return Governing(r).MaxPecSediment; },
     13.672936046511627},
    // The water solubility marks, never caps.
    {"Step 1: above the water solubility",
     {u"LOW"_s, 110.0, 26.0, 30.0, 26.0, 26.0, 0.2, 200.0},
     {},
     Pattern(1000, 1, {}, u"maize"_s),
     [](const TSteps12Result& r) { return r.Step1.SolubilityExceeded; },
     1},
    {"Step 1: not capped at the water solubility",
     {u"LOW"_s, 110.0, 26.0, 30.0, 26.0, 26.0, 0.2, 200.0},
     {},
     Pattern(1000, 1, {}, u"maize"_s),
     [](const TSteps12Result& r) { return r.Step1.MaxPecWater; },
     299.8943410852713},
    {"Step 1: below the water solubility",
     {u"HIGH"_s, 110.0, 26.0, 30.0, 26.0, 26.0, 0.3, 200.0},
     {},
     Pattern(1000, 1, {}, u"maize"_s),
     [](const TSteps12Result& r) { return r.Step1.SolubilityExceeded; },
     0},
    {"Step 2: above the water solubility",
     {u"LOW"_s, 500.0, 20.0, 30.0, 10.0, 50.0, 0.03, 200.0},
     {},
     Pattern(200, 2, 14, u"pome / stone fruit, early applns"_s, u"average"_s, {u"north-oct-feb"_s}),
     [](const TSteps12Result& r) { return Governing(r).SolubilityExceeded; },
     1},
    {"Step 2: below the water solubility",
     {u"LOW"_s, 500.0, 20.0, 30.0, 10.0, 50.0, 0.033, 200.0},
     {},
     Pattern(200, 2, 14, u"pome / stone fruit, early applns"_s, u"average"_s, {u"north-oct-feb"_s}),
     [](const TSteps12Result& r) { return Governing(r).SolubilityExceeded; },
     0},
    // A crop named by its Kelvo crop code is the same crop.
    {"the crop by its Kelvo crop code",
     Parent(110, 26, 30, 26, 26),
     {},
     Pattern(100, 1, {}, u"Vines, late applns"_s),
     [](const TSteps12Result& r) { return r.Step1.DriftPercent; },
     8.028},
    {"no drift for an incorporated use",
     Parent(110, 26, 30, 26, 26),
     {},
     Pattern(100, 1, {}, u"no drift (incorp or seed trtmt)"_s),
     [](const TSteps12Result& r) { return r.Step1.DriftLoading; },
     0},
};

TEST(Steps12Rules, EachRuleDecidesItsFigure) {
    for (const TRuleCase& rule : RuleCases) {
        SCOPED_TRACE(rule.rule);
        // The expected figures hold only for the shipped tables. For example, 10 applications on
        // maize take the >8 drift of 1.512 % instead of 2.759 %, giving 0.1512 per application.
        const TSteps12Result result =
            CalculateSteps12(ShippedTables(), rule.parent, rule.metabolites, rule.pattern);
        // The tolerance is a billionth of the expected figure plus 1e-12. Figures near 300 may
        // therefore differ by about 3e-7, while zero cases, such as no drift or a solubility not
        // exceeded, must come within 1e-12 of zero.
        EXPECT_NEAR(rule.figure(result), rule.expected, 1e-9 * std::abs(rule.expected) + 1e-12);
    }
}

// Every table, whatever the step, has the output days from 0 and no average on day 0; Step 2 tables start
// on the governing run's day of highest PECsw.
TEST(Steps12Rules, TablesHaveTheOutputDays) {
    // Three applications give each Step 2 result a single-application run beside the multiple one,
    // so Single can be dereferenced below. No region/season is chosen, so all seven are covered.
    const TSteps12Result result =
        CalculateSteps12(ShippedTables(), Parent(500, 20, 30, 10, 50), {Metabolite(20, 10)},
                         Pattern(200, 3, 10, u"hops"_s, u"minimal"_s));
    // Step 1 of the parent and of the metabolite are checked along with both Step 2 runs of every
    // region/season.
    QVector<const QVector<TDayRow>*> tables{&result.Step1.Table, &result.Metabolites.at(0).Step1.Table};
    for (const TStep2Result& step2 : result.Step2) {
        tables << &step2.Multiple.Table << &step2.Single->Table;
        const TStep2Run& run = step2.Governing();
        // A Step 2 table starts on the governing run's day of highest PECsw. Its first row
        // therefore equals both MaxPecWater and that day's daily figure, and its last row, day
        // 100, reads the daily sediment series 100 days on.
        EXPECT_EQ(run.Table.at(0).PecWater, run.MaxPecWater);
        EXPECT_EQ(run.Table.at(0).PecWater, run.DailyPecWater.at(run.MaxDay));
        EXPECT_EQ(run.Table.last().PecSediment, run.DailyPecSediment.at(run.MaxDay + 100));
    }
    for (const QVector<TDayRow>* table : tables) {
        QVector<int> days;
        for (const TDayRow& row : *table) {
            days << row.Day;
            // Only day 0 lacks the averages, in water and sediment alike.
            EXPECT_EQ(row.TwaWater.has_value(), row.Day > 0);
            EXPECT_EQ(row.TwaSediment.has_value(), row.Day > 0);
        }
        EXPECT_EQ(days, (QVector<int>{0, 1, 2, 4, 7, 14, 21, 28, 42, 50, 100}));
    }
}

// Without a choice, Step 2 covers the six regions/seasons and "no runoff/drainage", in the table's order;
// one application has no single-application run; a metabolite's Step 2 is the note that it is not computed.
TEST(Steps12Rules, DefaultRegionsSeasonsAndOneApplication) {
    const TSteps12Result result =
        CalculateSteps12(ShippedTables(), Parent(100, 20, 20, 10, 10), {Metabolite(5, 5)},
                         Pattern(100, 1, {}, u"potatoes"_s, u"average"_s));
    QStringList keys;
    for (const TStep2Result& step2 : result.Step2) {
        keys << step2.RegionSeason.Key();
        // One application leaves no single-application run, so the multiple run is the only one.
        EXPECT_FALSE(step2.Single);
        EXPECT_FALSE(step2.SingleGoverns);
        // The runoff event comes 4 days after the only application, matching the constants'
        // Step2RunoffLag of 4.
        EXPECT_EQ(step2.Multiple.RunoffDay, 4);
    }
    EXPECT_EQ(keys,
              (QStringList{u"north-oct-feb"_s, u"north-mar-may"_s, u"north-jun-sep"_s, u"south-oct-feb"_s,
                           u"south-mar-may"_s, u"south-jun-sep"_s, u"no-runoff"_s}));
    // 5, 2, 2, 4, 4, 3 and 0 % of the same residue.
    const double residue = result.Step2.at(0).Multiple.SoilResidue;
    // The residue is read from the first region/season. Checking each runoff loading as its table
    // percent of that residue also shows the residue does not vary with region/season.
    const double percents[] = {5, 2, 2, 4, 4, 3, 0};
    for (int i = 0; i < 7; ++i)
        EXPECT_NEAR(result.Step2.at(i).Multiple.RunoffLoading, percents[i] / 100 * residue, 1e-12) << i;
    ASSERT_EQ(result.Metabolites.size(), 1);
    EXPECT_EQ(result.Metabolites.at(0).Substance, u"MET"_s);
    // Step 2 is not computed for a metabolite: its result carries the note instead, and the note
    // must say so in words.
    EXPECT_EQ(result.Metabolites.at(0).Step2Note, MetaboliteStep2Note());
    EXPECT_TRUE(result.Metabolites.at(0).Step2Note.contains(u"not computed"_s));
}

} // namespace
