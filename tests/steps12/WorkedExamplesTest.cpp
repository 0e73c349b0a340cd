/*
 * Checks CalculateSteps12 against two worked examples, comparing each result with its printed
 * figure after AsPrinted rounds it to the decimals that figure carries. The first case reads Step
 * 1 of one application on maize. The second loops over two region-season keys of one
 * two-application pattern and reads both the governing Step 2 run and the run of a single
 * application. Both cases use ShippedTables, read once, and a parent with no metabolites.
 */
#include "steps12/Steps12Calculation.h"
#include "steps12/Steps12TestSupport.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Koc 110, DT50 26 d in the water/sediment system, one application of 1000 g/ha on maize.
TEST(Steps12WorkedExamples, Step1OfOneApplicationOnMaize) {
    // Parent takes Koc and then DT50 in the system, soil, water and sediment, in that order; the
    // empty braces give no metabolites.
    const TSteps12Result result =
        CalculateSteps12(ShippedTables(), Parent(110, 26, 30, 26, 26), {},
                         Pattern(1000, 1, {}, u"maize"_s, u"none"_s, {u"no-runoff"_s}));
    const TStep1Result& step1 = result.Step1;
    EXPECT_FALSE(step1.Accumulated);
    // AsPrinted rounds to as many decimals as the expected text has, so 2.759 is compared at three
    // decimals and 100 at none, keeping each check to the printed precision.
    EXPECT_EQ(AsPrinted(step1.DriftLoading, u"2.759"_s), u"2.759"_s);
    EXPECT_EQ(AsPrinted(step1.RunoffLoading, u"100"_s), u"100"_s);
    EXPECT_EQ(AsPrinted(step1.WaterShare, u"0.87209"_s), u"0.87209"_s);
    ASSERT_GE(step1.Table.size(), 2);
    EXPECT_EQ(step1.Table[0].Day, 0);
    EXPECT_EQ(AsPrinted(step1.Table[0].PecWater, u"299.89"_s), u"299.89"_s);
    EXPECT_EQ(AsPrinted(step1.Table[0].PecSediment, u"319.77"_s), u"319.77"_s);
    // Day 1 falls from 299.89 to 290.86, so the maximum water PEC is the day-0 value.
    EXPECT_EQ(AsPrinted(step1.Table[1].PecWater, u"290.86"_s), u"290.86"_s);
    EXPECT_EQ(step1.MaxPecWater, step1.Table[0].PecWater);
}

// Koc 500, DT50 soil 30 d, water 10 d, sediment 50 d; two applications of 200 g/ha 14 days apart on early
// pome/stone fruit under average crop cover.
struct TWorkedStep2 {
    // Key passed to Pattern and expected back from RegionSeason.Key().
    const char* regionSeason;
    int runoffDay;
    int maxDay;
    QString maxPecWater;
    // Row whose value pecOrTwaAtTableDay gives: day 1 is read as PECsw, any other day as TWAsw.
    int tableDay;
    QString pecOrTwaAtTableDay; // PECsw at day 1, TWAsw at a later day
    QString twa21;
    QString maxPecSediment;
    // Maximum water PEC, and its day, of the run with a single application, kept in step2.Single.
    QString singleMaxPecWater;
    int singleMaxDay;
};

TEST(Steps12WorkedExamples, Step2OfTwoApplicationsOnEarlyPomeFruit) {
    // With north-oct-feb the maximum falls on day 18, the runoff day; with no-runoff it falls on
    // day 14, the second application, and the single run peaks on day 0 instead of day 4.
    const TWorkedStep2 cases[] = {
        {"north-oct-feb", 18, 18, u"32.8143"_s, 7, u"26.4867"_s, u"19.7238"_s, u"147.3994"_s, u"21.7002"_s,
         4},
        {"no-runoff", 18, 14, u"22.6186"_s, 1, u"16.3091"_s, u"9.8518"_s, u"57.4186"_s, u"19.4647"_s, 0},
    };
    for (const TWorkedStep2& worked : cases) {
        SCOPED_TRACE(worked.regionSeason);
        const TSteps12Result result =
            CalculateSteps12(ShippedTables(), Parent(500, 20, 30, 10, 50), {},
                             Pattern(200, 2, 14, u"pome / stone fruit, early applns"_s, u"average"_s,
                                     {QString::fromUtf8(worked.regionSeason)}));
        ASSERT_EQ(result.Step2.size(), 1);
        const TStep2Result& step2 = result.Step2[0];
        EXPECT_EQ(step2.RegionSeason.Key(), QString::fromUtf8(worked.regionSeason));
        ASSERT_TRUE(step2.Single);
        // SingleGoverns is false, so Governing() gives the two-application run and Single is read
        // separately.
        EXPECT_FALSE(step2.SingleGoverns);
        const TStep2Run& run = step2.Governing();
        EXPECT_EQ(run.DriftPercent, 25.531);
        EXPECT_EQ(run.RunoffDay, worked.runoffDay);
        EXPECT_EQ(run.MaxDay, worked.maxDay);
        EXPECT_EQ(AsPrinted(run.MaxPecWater, worked.maxPecWater), worked.maxPecWater);
        EXPECT_EQ(AsPrinted(run.MaxPecSediment, worked.maxPecSediment), worked.maxPecSediment);
        EXPECT_EQ(run.MaxSedimentDay, 19);
        // Row 0 holds the maximum PEC and no TWA; day 21 must be among the eleven rows and carry a
        // TWA.
        ASSERT_EQ(run.Table.size(), 11);
        EXPECT_EQ(run.Table[0].PecWater, run.MaxPecWater);
        EXPECT_FALSE(run.Table[0].TwaWater);
        for (const TDayRow& row : run.Table) {
            if (row.Day == worked.tableDay) {
                // For any tableDay other than 1 the row is expected to carry TwaWater, which is
                // read here without a check.
                const double value = row.Day == 1 ? row.PecWater : *row.TwaWater;
                EXPECT_EQ(AsPrinted(value, worked.pecOrTwaAtTableDay), worked.pecOrTwaAtTableDay);
            }
            if (row.Day == 21) {
                ASSERT_TRUE(row.TwaWater);
                EXPECT_EQ(AsPrinted(*row.TwaWater, worked.twa21), worked.twa21);
            }
        }
        EXPECT_EQ(step2.Single->DriftPercent, 29.197);
        EXPECT_EQ(AsPrinted(step2.Single->MaxPecWater, worked.singleMaxPecWater), worked.singleMaxPecWater);
        EXPECT_EQ(step2.Single->MaxDay, worked.singleMaxDay);
    }
}

} // namespace
