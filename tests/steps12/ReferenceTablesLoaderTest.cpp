/*
 * Checks that the reference tables loaded from the scenario database match the shipped tables
 * figure for figure, and that the database copy goes through the same checks as the files. Figures
 * flattens a set of tables into one text line per row, so QStringList equality shows exactly which
 * row differs. The refusal test spoils one table inside a transaction for each case and rolls it
 * back before the next case.
 */
#include "steps12/ReferenceTablesReader.h"
#include "steps12/Steps12TestSupport.h"
#include "store/Connection.h"
#include "support/KelvoTest.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace {

// Seventeen significant digits tell any two different doubles apart, so a figure that differs only
// in its last bit still gives a different line.
QString Number(double value) {
    return QString::number(value, 'g', 17);
}

// Every figure of the tables, one line each, so that two sets of tables compare line by line.
QStringList Figures(const TSteps12Tables& tables) {
    const TSteps12Constants& c = tables.Constants;
    // Step1RunoffPercent appears twice, once among the constants and once on the tables
    // themselves, so both copies are compared.
    QStringList lines{u"constants %1 %2 %3 %4 %5 %6 %7 %8 %9"_s.arg(Number(c.WaterDepth), Number(c.SedimentDepth),
                                                                   Number(c.SedimentEffectiveDepth),
                                                                   Number(c.SedimentOrganicCarbon),
                                                                   Number(c.SedimentBulkDensity),
                                                                   Number(c.FieldToWaterRatio),
                                                                   Number(c.Step1RunoffPercent),
                                                                   Number(c.Step1NoAccumulationFactor),
                                                                   Number(c.Step2EquilibriumFactor)),
                      u"lag %1, step 1 runoff %2"_s.arg(c.Step2RunoffLag).arg(Number(tables.Step1RunoffPercent))};
    // Crops, region/seasons and output days follow in stored order, so a reordering also counts as
    // a difference.
    for (const TSteps12Crop& crop : tables.Crops) {
        QStringList drift;
        for (const double percent : crop.DriftPercent)
            drift << Number(percent);
        QStringList interception;
        for (const double fraction : crop.Interception)
            interception << Number(fraction);
        lines << u"crop %1 %2 %3 %4 %5 drift %6 interception %7"_s.arg(crop.AppType)
                     .arg(crop.Name, crop.KelvoCropCode, Number(crop.DistanceToWater), crop.DriftGroup,
                          drift.join(u' '), interception.join(u' '));
    }
    for (const TRegionSeason& r : tables.RegionSeasons)
        lines << u"region %1 %2 %3 %4"_s.arg(r.Code).arg(r.Region, r.Season, Number(r.Percent));
    for (const TOutputDay& day : tables.OutputDays)
        lines << u"day %1 %2"_s.arg(day.Day).arg(day.TwaReported);
    return lines;
}

class Steps12TablesInDatabase : public TInstallationTest {};

// The scenario database holds the shipped files figure for figure.
TEST_F(Steps12TablesInDatabase, AreTheShippedTables) {
    TConnection c;
    c.Open(DatabaseFile());
    const TSteps12Tables loaded = LoadSteps12Tables(c);
    EXPECT_EQ(Figures(loaded), Figures(ShippedTables()));
    // The counts catch both sides being empty or short in the same way, which the line comparison
    // alone would let pass.
    EXPECT_EQ(loaded.Crops.size(), 29);
    EXPECT_EQ(loaded.RegionSeasons.size(), 7);
}

// A table spoilt in the database is refused by the checks a file gets, naming the table and row.
TEST_F(Steps12TablesInDatabase, SpoiltTablesRefusedNamingTableAndRow) {
    // Each case is one SQL statement that spoils a table, paired with the exact message the loader
    // must give; row numbers in the messages are the rowids. For example, setting app_type 1 to 5
    // puts 5 on row 2, where the count from 0 expects 1, and a NULL drift reads as empty text that
    // is refused as not a number.
    const struct {
        QString sql;
        QString message;
    } cases[] = {
        {u"UPDATE Steps12Drift SET drift_percent = 120 WHERE rowid = 3"_s,
         u"Steps12Drift, row 3: drift 120 % is above 100 %"_s},
        {u"UPDATE Steps12Drift SET drift_percent = NULL WHERE rowid = 2"_s,
         u"Steps12Drift, row 2: \"\" is not a number"_s},
        {u"DELETE FROM Steps12Drift WHERE rowid = 9"_s, u"Steps12Drift: no drift of cereals, spring for >8 applications"_s},
        {u"DELETE FROM Steps12Constants WHERE name = 'water_depth'"_s, u"Steps12Constants: no constant water_depth"_s},
        {u"UPDATE Steps12Interception SET class_code = 5 WHERE rowid = 1"_s,
         u"Steps12Interception, row 1: class_code 5 is none of 1 to 4"_s},
        {u"UPDATE Steps12Crops SET app_type = 5 WHERE app_type = 1"_s, u"Steps12Crops, row 2: app_type 5 where 1 follows"_s},
        {u"UPDATE Steps12RunoffDrainage SET region = 'east' WHERE rowid = 2"_s,
         u"Steps12RunoffDrainage, row 2: \"east\", \"Oct-Feb\" is not a region and season"_s},
        {u"UPDATE Steps12OutputTimes SET day = 1 WHERE day = 2"_s, u"Steps12OutputTimes, row 3: day 1 does not follow 1"_s},
        {u"DELETE FROM Steps12OutputTimes"_s, u"Steps12OutputTimes: no days"_s},
    };
    for (const auto& spoilt : cases) {
        SCOPED_TRACE(spoilt.sql.toStdString());
        TConnection c;
        c.Open(DatabaseFile());
        // Spoiling inside a transaction keeps the database file unchanged for the other cases and
        // tests.
        c.BeginTrans();
        c.Execute(spoilt.sql);
        EXPECT_EQ(Refusal([&] { LoadSteps12Tables(c); }), spoilt.message);
        c.RollbackTrans();
        // An empty refusal after the rollback shows the load passes again, so the message above
        // came from this case's change alone.
        EXPECT_EQ(Refusal([&] { LoadSteps12Tables(c); }), QString());
    }
}

} // namespace
