/*
 * Tests that the step 1 and 2 calculation refuses bad input with a message naming the field and
 * the value. TInputs holds a valid parent, one metabolite and a pattern; the first test checks
 * they are accepted. Each BadInputs entry then spoils one field of a fresh copy, runs the
 * calculation through Refusal and requires each listed word in the message. The second test checks
 * that values needed only with a metabolite or with several applications are not asked for
 * otherwise, and that values at the edges of their ranges pass.
 */
#include "steps12/Steps12Calculation.h"
#include "steps12/Steps12TestSupport.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

struct TInputs {
    TSteps12Substance parent = Parent(500, 20, 30, 10, 50);
    QVector<TSteps12Metabolite> metabolites{Metabolite(20, 10)};
    TSteps12Pattern pattern = Pattern(200, 2, 14, u"maize"_s, u"average"_s, {u"north-oct-feb"_s});
};

// One bad value each, and the words its refusal must hold: the field and the value.
struct TBadInput {
    const char* what;
    std::function<void(TInputs&)> spoil;
    QStringList words;
};

// Each entry changes exactly one field, so the message it gets can only be about that field.
const TBadInput BadInputs[] = {
    {"no rate", [](TInputs& in) { in.pattern.Rate.reset(); }, {u"rate (g/ha)"_s, u"missing"_s}},
    {"rate 0", [](TInputs& in) { in.pattern.Rate = 0; }, {u"rate (g/ha) is 0:"_s}},
    {"negative rate", [](TInputs& in) { in.pattern.Rate = -5; }, {u"rate (g/ha) is -5:"_s}},
    {"rate not a number",
     [](TInputs& in) { in.pattern.Rate = std::nan(""); },
     {u"rate (g/ha)"_s, u"not a number"_s}},
    {"infinite rate", [](TInputs& in) { in.pattern.Rate = INFINITY; }, {u"rate (g/ha) is inf:"_s}},
    {"no applications",
     [](TInputs& in) { in.pattern.Applications = 0; },
     {u"number of applications is 0:"_s}},
    {"negative applications",
     [](TInputs& in) { in.pattern.Applications = -2; },
     {u"number of applications is -2:"_s}},
    {"interval for one application",
     [](TInputs& in) {
         // One application with an interval is refused.
         in.pattern.Applications = 1;
         in.pattern.Interval = 7;
     },
     {u"interval (days) is 7 for one application"_s}},
    {"no interval for several",
     [](TInputs& in) { in.pattern.Interval.reset(); },
     {u"interval (days) is missing for 2 applications"_s}},
    {"interval 0", [](TInputs& in) { in.pattern.Interval = 0; }, {u"interval (days) is 0:"_s}},
    {"negative interval", [](TInputs& in) { in.pattern.Interval = -3; }, {u"interval (days) is -3:"_s}},
    {"part of a day",
     [](TInputs& in) { in.pattern.Interval = 7.5; },
     {u"interval (days) is 7.5:"_s, u"whole"_s}},
    {"beyond a season",
     [](TInputs& in) {
         // 40 applications 10 days apart span 39 x 10 = 390 days, more than 365, while the edge
         // case below spans 364 days and passes.
         in.pattern.Applications = 40;
         in.pattern.Interval = 10;
     },
     {u"interval (days) is 10:"_s, u"40 applications"_s, u"365 days"_s}},
    {"unknown crop",
     [](TInputs& in) { in.pattern.Crop = u"bananas"_s; },
     {u"crop \"bananas\" is not known"_s}},
    {"no crop", [](TInputs& in) { in.pattern.Crop.clear(); }, {u"crop \"\" is not known"_s}},
    {"unknown cover",
     [](TInputs& in) { in.pattern.CropCover = u"dense"_s; },
     {u"crop cover \"dense\" is not known"_s}},
    {"unknown season",
     [](TInputs& in) {
         // The first season is known, so only the second is named; the message must also mention
         // the known "north-oct-feb".
         in.pattern.RegionSeasons = {u"no-runoff"_s, u"east-oct-feb"_s};
     },
     {u"region/season \"east-oct-feb\" is not known"_s, u"north-oct-feb"_s}},
    {"no Koc", [](TInputs& in) { in.parent.Koc.reset(); }, {u"Koc (L/kg) of PARENT is missing"_s}},
    {"negative Koc", [](TInputs& in) { in.parent.Koc = -1; }, {u"Koc (L/kg) of PARENT is -1:"_s}},
    {"infinite Koc",
     [](TInputs& in) { in.parent.Koc = INFINITY; },
     {u"Koc (L/kg) of PARENT is inf:"_s, u"finite"_s}},
    {"Koc not a number",
     [](TInputs& in) { in.parent.Koc = std::nan(""); },
     {u"Koc (L/kg) of PARENT is not a number"_s}},
    {"no system DT50",
     [](TInputs& in) { in.parent.DT50System.reset(); },
     {u"DT50 of the water/sediment system (d) of PARENT is missing"_s}},
    {"no soil DT50",
     [](TInputs& in) { in.parent.DT50Soil.reset(); },
     {u"DT50 in soil (d) of PARENT is missing"_s}},
    {"soil DT50 0", [](TInputs& in) { in.parent.DT50Soil = 0; }, {u"DT50 in soil (d) of PARENT is 0:"_s}},
    {"no water DT50",
     [](TInputs& in) { in.parent.DT50Water.reset(); },
     {u"DT50 in water (d) of PARENT is missing"_s}},
    {"negative sediment DT50",
     [](TInputs& in) { in.parent.DT50Sediment = -50; },
     {u"DT50 in sediment (d) of PARENT is -50:"_s}},
    {"no solubility",
     [](TInputs& in) { in.parent.Solubility.reset(); },
     {u"water solubility (mg/L) of PARENT is missing"_s}},
    {"solubility 0",
     [](TInputs& in) { in.parent.Solubility = 0; },
     {u"water solubility (mg/L) of PARENT is 0:"_s}},
    {"no parent molar mass with a metabolite",
     [](TInputs& in) { in.parent.MolarMass.reset(); },
     {u"molar mass (g/mol) of PARENT is missing"_s}},
    {"no metabolite Koc",
     [](TInputs& in) { in.metabolites[0].Substance.Koc.reset(); },
     {u"Koc (L/kg) of MET is missing"_s}},
    {"no metabolite system DT50",
     [](TInputs& in) { in.metabolites[0].Substance.DT50System.reset(); },
     {u"DT50 of the water/sediment system (d) of MET is missing"_s}},
    {"metabolite molar mass 0",
     [](TInputs& in) { in.metabolites[0].Substance.MolarMass = 0; },
     {u"molar mass (g/mol) of MET is 0:"_s}},
    {"no occurrence in water/sediment",
     [](TInputs& in) { in.metabolites[0].MaxWaterSediment.reset(); },
     {u"maximum occurrence in water/sediment (%) of MET is missing"_s}},
    {"occurrence above 100 %",
     [](TInputs& in) { in.metabolites[0].MaxWaterSediment = 120; },
     {u"maximum occurrence in water/sediment (%) of MET is 120:"_s, u"between 0 and 100"_s}},
    {"negative occurrence in soil",
     [](TInputs& in) { in.metabolites[0].MaxSoil = -1; },
     {u"maximum occurrence in soil (%) of MET is -1:"_s, u"between 0 and 100"_s}},
};

TEST(Steps12BadInput, RefusedNamingFieldAndValue) {
    // The unspoilt inputs are accepted.
    const TInputs good;
    // An empty refusal means the calculation ran through without one.
    EXPECT_EQ(
        Refusal([&] { CalculateSteps12(ShippedTables(), good.parent, good.metabolites, good.pattern); }),
        QString());
    for (const TBadInput& bad : BadInputs) {
        SCOPED_TRACE(bad.what);
        // A fresh TInputs for each case keeps one spoilt field from carrying over into the next.
        TInputs in;
        bad.spoil(in);
        const QString message =
            Refusal([&] { CalculateSteps12(ShippedTables(), in.parent, in.metabolites, in.pattern); });
        // ASSERT, because without a message the word checks below would say nothing useful.
        ASSERT_FALSE(message.isEmpty());
        for (const QString& word : bad.words)
            EXPECT_TRUE(message.contains(word)) << message.toStdString() << " lacks " << word.toStdString();
    }
}

// What is only needed with a metabolite, or only for several applications, is not asked for otherwise;
// occurrences at the ends of the range and a stable substance are accepted.
TEST(Steps12BadInput, AcceptedAtTheEdges) {
    // With no metabolite the parent's molar mass is not needed, and with one application no
    // interval is needed.
    TInputs in;
    in.parent.MolarMass.reset();
    in.metabolites.clear();
    in.pattern.Applications = 1;
    in.pattern.Interval.reset();
    EXPECT_EQ(Refusal([&] { CalculateSteps12(ShippedTables(), in.parent, in.metabolites, in.pattern); }),
              QString());

    TInputs edges;
    // Occurrences of exactly 0 and 100 per cent are accepted.
    edges.metabolites = {Metabolite(0, 100), Metabolite(100, 0)};
    edges.parent.DT50Soil = INFINITY;
    // A Koc of 0 and an infinite soil DT50 are accepted, though a negative or infinite Koc is
    // refused above.
    edges.parent.Koc = 0;
    edges.pattern.Applications = 27;
    edges.pattern.Interval = 14; // 26 x 14 = 364 days
    // The crop cover and the region/season are matched regardless of case.
    edges.pattern.CropCover = u"Full Canopy"_s;
    edges.pattern.RegionSeasons = {u"NO-RUNOFF"_s};
    EXPECT_EQ(
        Refusal([&] { CalculateSteps12(ShippedTables(), edges.parent, edges.metabolites, edges.pattern); }),
        QString());
}

} // namespace
