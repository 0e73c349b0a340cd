/*
 * Checks what PrepareToxswa writes into the database behind dm->dbKelvoADO: one application
 * scheme, one simulation-parameter row and one row per application for each run, with the drift
 * share taken from each run's DriftLoading. The fixture stores eight runs that differ in water
 * body, suffix, location, selection and method. Each test then prepares the project and reads the
 * tables back with SQL. Scheme IDs follow the run as (number × 10 + water digit) × 10 + suffix
 * digit, with ditch 1, pond 2 and stream 3, and _pa 0, _m1 1 and _m2 2. So run 12 on a stream with
 * _pa gives 1230.
 */
#include "ExportTestBase.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The case tables refer to these runs by position in project->Runs, counted from 1 in the order of
// the AddRun calls. Position 1 is the ditch run with scheme 1210, and position 6 is run 14.
class ProjectToxswaTest : public TExportTest {
protected:
    // Run 12 appears four times, on each water body and with both _pa and _m1, so schemes that
    // differ only in water or suffix can be told apart. Store follows every AddRun; runs added
    // later, as in the many-runs test, are inserted one by one with InsertRecord instead.
    void SetUp() override {
        TExportTest::SetUp();
        AddRun({.number = 12,
                .suffix = u"_pa"_s,
                .location = u"D1"_s,
                .crop = u"Cereals, winter"_s,
                .water = u"focus_ditch"_s,
                .rates = {0.5, 0.25}});
        // Without rates this run gets a single application, which the drift test expects at rate
        // 1.0.
        AddRun({.number = 12,
                .suffix = u"_pa"_s,
                .location = u"D1"_s,
                .crop = u"Cereals, winter"_s,
                .water = u"focus_pond"_s});
        AddRun({.number = 12,
                .suffix = u"_pa"_s,
                .location = u"D1"_s,
                .crop = u"Cereals, winter"_s,
                .water = u"focus_stream"_s,
                .rates = {0.5}});
        AddRun({.number = 12,
                .suffix = u"_m1"_s,
                .location = u"D1"_s,
                .crop = u"Cereals, winter"_s,
                .water = u"focus_ditch"_s,
                .rates = {0.5, 0.25}});
        AddRun({.number = 13,
                .suffix = u"_pa"_s,
                .location = u"R2"_s,
                .crop = u"Maize"_s,
                .water = u"focus_stream"_s,
                .first = 200,
                .last = 260});
        // Although it is left unselected, run 14 still gets scheme 1421 and parameters and counts
        // in every total below.
        AddRun({.number = 14,
                .suffix = u"_m1"_s,
                .location = u"R1"_s,
                .crop = u"Maize"_s,
                .water = u"focus_pond"_s,
                .selected = false});
        AddRun({.number = 15,
                .suffix = u"_m2"_s,
                .location = u"R3"_s,
                .crop = u"Maize"_s,
                .water = u"focus_ditch"_s,
                .first = 300,
                .last = 360});
        // For the granular method the drift test expects no drift share (factor 0).
        AddRun({.number = 16,
                .suffix = u"_pa"_s,
                .location = u"R4"_s,
                .crop = u"Maize"_s,
                .water = u"focus_ditch"_s,
                .method = u"granular"_s});
        Store();
    }

    // Every table is read through this connection, the one PrepareToxswa writes to.
    TConnection& db() { return dm->dbKelvoADO; }

    // Mean deposition of an application, as the drift model gives it.
    double Deposition(int run, int position) {
        // DriftLoading fills three outputs by reference, and only deposition is returned. Here run
        // is a 1-based position in project->Runs and position is an application number.
        double deposition = 0;
        double loading = 0;
        double concentration = 0;
        static_cast<TRun*>(project->Runs->GetItem(run))
            ->DriftLoading(position, deposition, loading, concentration);
        return deposition;
    }

    // The table text is pasted into the SQL as it stands, so a caller can append a WHERE clause,
    // as the second-preparation test does.
    int Count(const QString& table) {
        return db().Select(u"SELECT count(*) FROM "_s + table).rows[0][0].toInt();
    }
};

TEST_F(ProjectToxswaTest, SchemesAndSimulationParametersOfEveryRun) {
    project->PrepareToxswa();
    // There is one progress step per run, eight in all, the unselected one included.
    EXPECT_EQ(ui.ProgressSteps(), 8);

    struct TCase {
        QString runId;
        int scheme;
        int endDistance;
        bool stream;
        bool infiltration;
        QString latEntryFile;
        QString start;
        QString end;
    };
    // Pond runs end at 30 m and the others at 100 m. Only stream runs carry an upstream ratio
    // (0.2) and input option, and only runs 13 and 15 carry an infiltration ratio (0.03). D1 runs
    // read a macro…m2t file ending _p for _pa and _m for _m1.
    const TCase cases[] = {
        {u"00012d_pa"_s, 1210, 100, false, false, u"macro00012_p.m2t"_s, u"1982-01-01"_s, u"1983-04-30"_s},
        {u"00012p_pa"_s, 1220, 30, false, false, u"macro00012_p.m2t"_s, u"1982-01-01"_s, u"1983-04-30"_s},
        {u"00012s_pa"_s, 1230, 100, true, false, u"macro00012_p.m2t"_s, u"1982-01-01"_s, u"1983-04-30"_s},
        {u"00012d_m1"_s, 1211, 100, false, false, u"macro00012_m.m2t"_s, u"1982-01-01"_s, u"1983-04-30"_s},
        {u"00013s_pa"_s, 1330, 100, true, true, u"00013-C1.p2t"_s, u"1989-06-01"_s, u"1990-05-31"_s},
        {u"00014p_m1"_s, 1421, 30, false, false, u"00014-C2.p2t"_s, u"1984-03-01"_s, u"1985-02-28"_s},
        {u"00015d_m2"_s, 1512, 100, false, true, u"00015-C3.p2t"_s, u"1980-10-01"_s, u"1981-09-30"_s},
        {u"00016d_pa"_s, 1610, 100, false, false, u"00016-C1.p2t"_s, u"1984-03-01"_s, u"1985-02-28"_s},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.runId.toStdString());
        const TSqlResult scheme = db().Select(
            u"SELECT Name, Locked, EndDistanceDrift, EndDistanceLatEntry, RatioUpstreamBound, "
            u"opInputUpstreamBound, "
            u"RatioInfiltration, ThicknessSedEroAdded FROM ApplicationSchemes WHERE ApplicationSchemeID = ?"_s,
            {c.scheme});
        ASSERT_EQ(scheme.rows.size(), 1);
        const TSqlRow& s = scheme.rows[0];
        EXPECT_EQ(s[0].toString(), u"AppScheme_"_s + c.runId);
        EXPECT_EQ(s[1].toInt(), 1);
        EXPECT_EQ(s[2].toInt(), c.endDistance);
        EXPECT_EQ(s[3].toInt(), c.endDistance);
        // Each optional column is checked twice: isNull shows whether it was written, and the
        // value compares as 0 when NULL because a null QVariant converts to 0.
        EXPECT_EQ(s[4].isNull(), !c.stream);
        EXPECT_DOUBLE_EQ(s[4].toDouble(), c.stream ? 0.2 : 0.0);
        EXPECT_EQ(s[5].isNull(), !c.stream);
        EXPECT_EQ(s[5].toInt(), c.stream ? 1 : 0);
        EXPECT_EQ(s[6].isNull(), !c.infiltration);
        EXPECT_DOUBLE_EQ(s[6].toDouble(), c.infiltration ? 0.03 : 0.0);
        EXPECT_DOUBLE_EQ(s[7].toDouble(), 0.01);

        const TSqlResult parameters =
            db().Select(u"SELECT StartDate, EndDate, opLatEntryModel, nrOfHydrologyCurves, LatEntryFile, "
                        u"ThicknessSedimentOutput "
                        u"FROM SimulationParameters WHERE RunID = ?"_s,
                        {c.runId});
        ASSERT_EQ(parameters.rows.size(), 1);
        const TSqlRow& p = parameters.rows[0];
        // Dates come back as ISO text with a midnight time part.
        EXPECT_EQ(p[0].toString(), c.start + u"T00:00:00"_s);
        EXPECT_EQ(p[1].toString(), c.end + u"T00:00:00"_s);
        EXPECT_EQ(p[2].toInt(), 2);
        EXPECT_EQ(p[3].toInt(), 1);
        EXPECT_EQ(p[4].toString(), c.latEntryFile);
        EXPECT_DOUBLE_EQ(p[5].toDouble(), 0.05);

        // The run's own row must point at the scheme just checked.
        EXPECT_EQ(db().Select(u"SELECT ApplicationSchemeID FROM Runs WHERE RunID = ?"_s, {c.runId})
                      .rows[0][0]
                      .toInt(),
                  c.scheme);
    }
}

TEST_F(ProjectToxswaTest, ApplicationsWithTheirDrift) {
    project->PrepareToxswa();
    struct TCase {
        int run;
        int scheme;
        int application;
        double rate;
        double factor; // of the model's mean deposition; 0 for runs without drift
    };
    // The run field indexes both project->Runs and the Deposition helper. Stream runs take 1.2
    // times the model's deposition. Runs 4 (_m1), 7 (_m2) and 8 (granular) take none. Run 6, which
    // is unselected, has no case.
    const TCase cases[] = {
        {1, 1210, 1, 0.5, 1.0}, {1, 1210, 2, 0.25, 1.0}, {2, 1220, 1, 1.0, 1.0},
        {3, 1230, 1, 0.5, 1.2}, {4, 1211, 1, 0.5, 0.0},  {4, 1211, 2, 0.25, 0.0},
        {5, 1330, 1, 1.0, 1.2}, {7, 1512, 1, 1.0, 0.0},  {8, 1610, 1, 1.0, 0.0},
    };
    for (const TCase& c : cases) {
        // The trace label joins scheme and application: scheme 1210, application 2 traces as
        // 12102.
        SCOPED_TRACE(c.scheme * 10 + c.application);
        const TSqlResult rows =
            db().Select(u"SELECT Rate, CAM, Depi, Perc, SprayDrift, PercOfRate, DriftDeposition FROM "
                        u"ToxswaApplications WHERE SchemeID = ? AND ApplicationNr = ?"_s,
                        {c.scheme, c.application});
        ASSERT_EQ(rows.rows.size(), 1);
        const TSqlRow& r = rows.rows[0];
        const TRunApplication& application =
            *static_cast<TRun*>(project->Runs->GetItem(c.run))->GetApplication(c.application);
        EXPECT_DOUBLE_EQ(r[0].toDouble(), c.rate);
        EXPECT_EQ(r[1].toString(), application.CAM);
        EXPECT_DOUBLE_EQ(r[2].toDouble(), application.Depi);
        EXPECT_DOUBLE_EQ(r[3].toDouble(), application.Perc);
        EXPECT_EQ(r[4].toInt(), 1);
        // The expected share is recomputed from the same drift model, so the test checks how
        // PrepareToxswa scales and stores it. DriftDeposition is that share times the rate, for
        // example 0.25 × share for application 2 of scheme 1210.
        const double percOfRate = c.factor * Deposition(c.run, c.application);
        EXPECT_DOUBLE_EQ(r[5].toDouble(), percOfRate);
        EXPECT_DOUBLE_EQ(r[6].toDouble(), percOfRate * c.rate);
        // Without this check, a model that gives 0 would make every product 0 and pass trivially.
        if (c.factor > 0) {
            EXPECT_GT(percOfRate, 0.0);
        }
    }
}

// Mitigated runs write their mitigated deposition (times 1.2 on a stream); the figures are worked out by
// hand from the regression: the mean of A·x^B over the water, reduced by the nozzles.
TEST_F(ProjectToxswaTest, MitigatedRunsWriteTheMitigatedDrift) {
    // Mitigation is set on the run objects in memory and the runs are not stored again, yet the
    // expected figures are the mitigated ones.
    const auto run = [this](int position) -> TRun& { return *static_cast<TRun*>(project->Runs->GetItem(position)); };
    run(1).Mitigation = {10.0, 75};          // winter cereals, two applications, ditch 10-11 m
    run(2).Mitigation = {std::nullopt, 50}; // pond at the FOCUS distance, 3.5-33.5 m
    run(3).Mitigation = {10.0, 90};          // stream 10-11 m
    project->PrepareToxswa();
    struct TCase {
        int scheme;
        int application;
        double rate;
        double percOfRate;
    };
    const TCase cases[] = {
        {1210, 1, 0.5, 0.05673287490649381},  {1210, 2, 0.25, 0.05673287490649381},
        {1220, 1, 1.0, 0.1095304148662372},   {1230, 1, 0.5, 0.033249031213536506},
        {1211, 1, 0.5, 0.0},                  {1330, 1, 1.0, 1.2 * Deposition(5, 1)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.scheme * 10 + c.application);
        const TSqlResult rows = db().Select(u"SELECT PercOfRate, DriftDeposition FROM ToxswaApplications WHERE "
                                            u"SchemeID = ? AND ApplicationNr = ?"_s,
                                            {c.scheme, c.application});
        ASSERT_EQ(rows.rows.size(), 1);
        // The tolerance is relative, 1e-12 of the expected share. For scheme 1211 the expected
        // share is 0, so the stored value must be exactly 0.
        EXPECT_NEAR(rows.rows[0][0].toDouble(), c.percOfRate, 1e-12 * c.percOfRate);
        EXPECT_NEAR(rows.rows[0][1].toDouble(), c.percOfRate * c.rate, 1e-12 * c.percOfRate);
    }
}

// A second preparation leaves one set of rows, and answers that it changed no run's scheme: the export
// reads the runs again only when the first did.
TEST_F(ProjectToxswaTest, ASecondPreparationLeavesOneSetOfRows) {
    // The map row's ID is read before preparing, so that its reuse can be checked afterwards.
    const int mapId = db().Select(u"SELECT MapID FROM ToxswaMap WHERE Name = 'P1'"_s).rows[0][0].toInt();
    const int withoutScheme = Count(u"Runs WHERE ApplicationSchemeID IS NULL OR ApplicationSchemeID = 0"_s);
    EXPECT_EQ(8, withoutScheme);
    // PrepareToxswa returns how many runs got a new scheme, which is all 8 the first time.
    EXPECT_EQ(withoutScheme, project->PrepareToxswa());
    // Changing a rate between the two preparations shows that the second one still rewrites
    // application rows, even though it assigns no scheme and so returns 0.
    static_cast<TRun*>(project->Runs->GetItem(1))->GetApplication(1)->Rate = 2.0;
    EXPECT_EQ(0, project->PrepareToxswa());
    EXPECT_EQ(db().Select(u"SELECT MapID FROM ToxswaMap WHERE Name = 'P1'"_s).rows,
              QVector<TSqlRow>{TSqlRow{mapId}});
    EXPECT_EQ(Count(u"MapxProject"_s), 1);
    EXPECT_EQ(Count(u"SimulationParameters"_s), 8);
    EXPECT_EQ(Count(u"ApplicationSchemes"_s), 8);
    // Ten application rows: two, one, one and two for run 12's four runs, plus one each for runs
    // 13 to 16.
    EXPECT_EQ(Count(u"ToxswaApplications"_s), 10);
    EXPECT_DOUBLE_EQ(
        db().Select(u"SELECT Rate FROM ToxswaApplications WHERE SchemeID = 1210 AND ApplicationNr = 1"_s)
            .rows[0][0]
            .toDouble(),
        2.0);
}

// Hundreds of runs are each written whole.
TEST_F(ProjectToxswaTest, ManyRunsAreWrittenWhole) {
    // This adds 250 runs, numbers 20 to 269, each a pond _pa run with two applications.
    for (int number = 20; number < 270; ++number) {
        const TRun& run = AddRun({.number = number,
                                  .suffix = u"_pa"_s,
                                  .location = u"D2"_s,
                                  .crop = u"Maize"_s,
                                  .water = u"focus_pond"_s,
                                  .rates = {0.5, 0.5}});
        ASSERT_TRUE(run.InsertRecord(project->ProjectID));
    }
    // CloseRunInsert ends the sequence of InsertRecord calls before preparation.
    dm->CloseRunInsert();
    project->PrepareToxswa();
    // The 8 fixture runs plus the 250 new ones.
    EXPECT_EQ(Count(u"SimulationParameters"_s), 258);
    EXPECT_EQ(Count(u"ApplicationSchemes"_s), 258);
    EXPECT_EQ(Count(u"ToxswaApplications"_s), 10 + 500);
    // The SQL rebuilds the pond _pa scheme ID from the first five characters of RunID, for example
    // '00020p_pa' gives (20 × 10 + 2) × 10 = 2020. The 251 matches are the 250 new runs plus run
    // 12's pond run (1220).
    EXPECT_EQ(db().Select(u"SELECT count(*) FROM Runs WHERE ApplicationSchemeID = "
                          u"(CAST(substr(RunID, 1, 5) AS INTEGER) * 10 + 2) * 10"_s)
                  .rows[0][0]
                  .toInt(),
              251);
}

} // namespace
