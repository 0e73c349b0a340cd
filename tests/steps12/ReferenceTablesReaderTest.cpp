/*
 * Tests the CSV reader of the Steps 1 and 2 reference tables in three ways: the shipped folder as
 * the calculation sees it, the words accepted for crop cover, and a list of single-file spoilings
 * that must each be refused with a message naming the file and the fault. Refusal runs a call and
 * gives the message it was refused with. It gives an empty string when the call goes through.
 */
#include "steps12/ReferenceTablesReader.h"
#include "steps12/Steps12TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The shipped tables as the calculation sees them.
TEST(Steps12Tables, ShippedTablesRead) {
    const TSteps12Tables& tables = ShippedTables();
    const TSteps12Constants& c = tables.Constants;
    EXPECT_EQ(c.WaterDepth, 0.30);
    EXPECT_EQ(c.SedimentDepth, 0.05);
    EXPECT_EQ(c.SedimentEffectiveDepth, 0.01);
    EXPECT_EQ(c.SedimentOrganicCarbon, 0.05);
    EXPECT_EQ(c.SedimentBulkDensity, 0.8);
    EXPECT_EQ(c.FieldToWaterRatio, 10);
    EXPECT_EQ(c.Step1RunoffPercent, 10);
    EXPECT_EQ(c.Step1NoAccumulationFactor, 3);
    EXPECT_EQ(c.Step2RunoffLag, 4);
    EXPECT_EQ(c.Step2EquilibriumFactor, 1.5);
    // The Step 1 runoff percent is held both among the constants and on the tables, and the two
    // agree at 10.
    EXPECT_EQ(tables.Step1RunoffPercent, 10);

    ASSERT_EQ(tables.Crops.size(), 29);
    // App types run 0, 1, 2 and so on in list order, so a crop's app type is also its index in
    // Crops.
    for (int i = 0; i < tables.Crops.size(); ++i)
        EXPECT_EQ(tables.Crops[i].AppType, i);
    // The lookup finds a crop by its Kelvo crop code as well as by its name; the code here differs
    // from the stored name in capitals and spacing.
    const TSteps12Crop* pome = tables.FindCrop(u"Pome/stone fruit, early applns"_s);
    ASSERT_TRUE(pome);
    EXPECT_EQ(pome->Name, u"pome / stone fruit, early applns"_s);
    EXPECT_EQ(pome->AppType, 12);
    EXPECT_EQ(pome->DistanceToWater, 3);
    // Drift depends on the number of applications; for this crop 8, 9 and 40 applications all read
    // 22.241.
    EXPECT_EQ(pome->Drift(1), 29.197);
    EXPECT_EQ(pome->Drift(2), 25.531);
    EXPECT_EQ(pome->Drift(8), 22.241);
    EXPECT_EQ(pome->Drift(9), 22.241);
    EXPECT_EQ(pome->Drift(40), 22.241);
    EXPECT_EQ(pome->InterceptionFor(TCropCover::Average), 0.4);
    EXPECT_EQ(pome->InterceptionFor(TCropCover::Full), 0.65);
    const TSteps12Crop* fruiting = tables.FindCrop(u"vegetables, fruiting"_s);
    ASSERT_TRUE(fruiting);
    EXPECT_EQ(fruiting->Drift(2), 2.438);
    EXPECT_EQ(fruiting->InterceptionFor(TCropCover::Full), 0.7);
    // No interception gives 0 whatever the crop.
    EXPECT_EQ(fruiting->InterceptionFor(TCropCover::NoInterception), 0);
    EXPECT_EQ(tables.FindCrop(u"appln, aerial"_s)->Drift(5), 33.2);
    EXPECT_EQ(tables.FindCrop(u"No drift (incorp or seed trtmt)"_s)->Drift(1), 0);
    // A text that is neither a crop name nor a code gives nullptr rather than a refusal.
    EXPECT_EQ(tables.FindCrop(u"banana"_s), nullptr);

    QStringList titles;
    QList<double> percents;
    // Each region/season's Code equals its position in the list, counted from 0.
    for (const TRegionSeason& regionSeason : tables.RegionSeasons) {
        EXPECT_EQ(regionSeason.Code, titles.size());
        titles << regionSeason.Title();
        percents << regionSeason.Percent;
    }
    EXPECT_EQ(titles,
              (QStringList{u"North, Oct-Feb"_s, u"North, Mar-May"_s, u"North, Jun-Sep"_s, u"South, Oct-Feb"_s,
                           u"South, Mar-May"_s, u"South, Jun-Sep"_s, u"No runoff/drainage"_s}));
    EXPECT_EQ(percents, (QList<double>{5, 2, 2, 4, 4, 3, 0}));
    // The key lookup ignores case: "South-Jun-Sep" finds the row whose key is south-jun-sep.
    EXPECT_EQ(tables.FindRegionSeason(u"South-Jun-Sep"_s)->Percent, 3);

    QVector<int> days;
    // Day 0 is the only output day without a time-weighted average; every later day reports one.
    for (const TOutputDay& day : tables.OutputDays) {
        days << day.Day;
        EXPECT_EQ(day.TwaReported, day.Day > 0);
    }
    EXPECT_EQ(days, (QVector<int>{0, 1, 2, 4, 7, 14, 21, 28, 42, 50, 100}));
}

TEST(Steps12Tables, CropCoverWords) {
    const struct {
        QString text;
        TCropCover cover;
    } words[] = {
        {u"none"_s, TCropCover::NoInterception}, {u"No interception"_s, TCropCover::NoInterception},
        {u"minimal"_s, TCropCover::Minimal},     {u"minimal crop cover"_s, TCropCover::Minimal},
        {u" Average "_s, TCropCover::Average},   {u"average crop cover"_s, TCropCover::Average},
        {u"FULL"_s, TCropCover::Full},           {u"full canopy"_s, TCropCover::Full},
    };
    // Case and surrounding spaces are ignored. The longer wordings used in the table files, such
    // as "full canopy", are accepted alongside the short words.
    for (const auto& word : words)
        EXPECT_EQ(ReadCropCover(word.text), word.cover) << word.text.toStdString();
    // An unknown word is refused, and the message lists the four short words that can be given.
    EXPECT_EQ(Refusal([] { ReadCropCover(u"half"_s); }),
              u"The crop cover \"half\" is not known: give none, minimal, average or full"_s);
}

// A copy of the shipped folder with one file changed: the reader refuses it, naming the file and what is
// wrong there.
struct TSpoiltTable {
    // Shown by SCOPED_TRACE, so a failing check names the spoiling it belongs to.
    const char* what;
    QString file;
    QString from; // replaced by to; an empty from removes the file
    QString to;
    // Each word must appear somewhere in the refusal message; the message may say more.
    QStringList words;
};

// Each from text is taken from the shipped files; if those files change so that a from no longer
// occurs, the test reports it. For example, maize,1,2,759 splits into four values, while a quoted
// "2,759" stays one value that is not a number. Turning maize's >8 line into 8 gives 8 twice. A
// from ending in a newline, with an empty to, deletes the whole line.
const TSpoiltTable SpoiltTables[] = {
    {"a missing file", u"crops.csv"_s, {}, {}, {u"Cannot read"_s, u"crops.csv"_s}},
    {"another header",
     u"drift.csv"_s,
     u"crop,n_applications,drift_percent"_s,
     u"crop,n,drift"_s,
     {u"drift.csv: the header must be crop,n_applications,drift_percent"_s}},
    {"a drift figure that is no number",
     u"drift.csv"_s,
     u"maize,1,2.759"_s,
     u"maize,1,2,759"_s,
     {u"drift.csv, line 74"_s, u"4 values"_s}},
    {"a drift figure with a decimal comma",
     u"drift.csv"_s,
     u"maize,1,2.759"_s,
     u"maize,1,\"2,759\""_s,
     {u"drift.csv, line 74"_s, u"\"2,759\" is not a number"_s}},
    {"a missing drift figure",
     u"drift.csv"_s,
     u"maize,>8,1.512\n"_s,
     {},
     {u"drift.csv: no drift of maize for >8"_s}},
    {"a drift figure twice",
     u"drift.csv"_s,
     u"maize,>8,1.512"_s,
     u"maize,8,1.512"_s,
     {u"drift.csv, line 82"_s, u"given twice"_s}},
    {"a drift crop not in the crop list",
     u"drift.csv"_s,
     u"maize,1,2.759"_s,
     u"mais,1,2.759"_s,
     {u"drift.csv, line 74"_s, u"\"mais\" is not in crops.csv"_s}},
    {"drift above 100 %",
     u"drift.csv"_s,
     u"\"appln, aerial\",1,33.2"_s,
     u"\"appln, aerial\",1,133.2"_s,
     {u"drift.csv"_s, u"133.2 % is above 100 %"_s}},
    {"an interception class under another name",
     u"interception.csv"_s,
     u"maize,4,full canopy"_s,
     u"maize,4,closed canopy"_s,
     {u"interception.csv"_s, u"\"closed canopy\""_s}},
    {"a missing interception figure",
     u"interception.csv"_s,
     u"maize,4,full canopy,0.75\n"_s,
     {},
     {u"interception.csv: no interception of maize for class 4"_s}},
    {"interception above 1",
     u"interception.csv"_s,
     u"maize,4,full canopy,0.75"_s,
     u"maize,4,full canopy,75"_s,
     {u"interception.csv"_s, u"interception 75 is above 1"_s}},
    {"a missing constant",
     u"constants.csv"_s,
     u"water_depth,0.30"_s,
     u"water_deep,0.30"_s,
     {u"constants.csv: no constant water_depth"_s}},
    {"a negative constant",
     u"constants.csv"_s,
     u"sediment_organic_carbon,0.05"_s,
     u"sediment_organic_carbon,-0.05"_s,
     {u"constants.csv, line 5"_s, u"\"-0.05\" is below 0"_s}},
    {"a Step 1 runoff that disagrees",
     u"runoff_drainage.csv"_s,
     u"1,,any,any,10"_s,
     u"1,,any,any,12"_s,
     {u"runoff_drainage.csv: Step 1 12 % differs from constants.csv's 10 %"_s}},
    {"an unknown season",
     u"runoff_drainage.csv"_s,
     u"north,Mar-May"_s,
     u"north,Spring"_s,
     {u"runoff_drainage.csv, line 4"_s, u"\"north\", \"Spring\""_s}},
    {"a region and season twice",
     u"runoff_drainage.csv"_s,
     u"north,Mar-May"_s,
     u"north,Oct-Feb"_s,
     {u"runoff_drainage.csv, line 4"_s, u"north-oct-feb is given twice"_s}},
    {"output days out of order",
     u"output_times.csv"_s,
     u"7,yes"_s,
     u"3,yes"_s,
     {u"output_times.csv, line 6"_s, u"day 3 does not follow 4"_s}},
    {"an average flag that is neither",
     u"output_times.csv"_s,
     u"4,yes"_s,
     u"4,maybe"_s,
     {u"output_times.csv, line 5"_s, u"\"maybe\""_s}},
    {"a crop list out of order",
     u"crops.csv"_s,
     u"8,maize"_s,
     u"9,maize"_s,
     {u"crops.csv, line 10"_s, u"app_type 9 where 8 follows"_s}},
};

TEST(Steps12Tables, SpoiltTablesRefused) {
    for (const TSpoiltTable& spoilt : SpoiltTables) {
        SCOPED_TRACE(spoilt.what);
        // Each case gets a fresh temporary folder, removed when it goes out of scope at the end of
        // the iteration.
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QDir shipped(Steps12TablesFolder());
        for (const QString& name : shipped.entryList({u"*.csv"_s}, QDir::Files))
            ASSERT_TRUE(QFile::copy(shipped.filePath(name), folder.filePath(name)));
        // The unchanged copy must read cleanly, so the later refusal is due to the one change
        // alone.
        ASSERT_EQ(Refusal([&] { ReadSteps12Tables(folder.path()); }), QString());
        QFile file(folder.filePath(spoilt.file));
        if (spoilt.from.isEmpty()) {
            ASSERT_TRUE(file.remove());
        } else {
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            QString text = QString::fromUtf8(file.readAll());
            file.close();
            ASSERT_TRUE(text.contains(spoilt.from));
            // replace changes every occurrence of from, not just the first.
            text.replace(spoilt.from, spoilt.to);
            // Truncate drops the old content, so a shorter text leaves no tail of the original
            // behind.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(text.toUtf8());
            file.close();
        }
        const QString message = Refusal([&] { ReadSteps12Tables(folder.path()); });
        // A load that goes through gives an empty message, which fails every word check, so a
        // spoiling the reader lets through is caught.
        for (const QString& word : spoilt.words)
            EXPECT_TRUE(message.contains(word)) << message.toStdString() << " lacks " << word.toStdString();
    }
}

} // namespace
