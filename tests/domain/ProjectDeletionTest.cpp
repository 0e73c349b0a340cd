/*
 * Tests deleting the current row of the project list: the user is asked whether to remove the
 * project and then whether to delete its created files, and the answers decide which of the
 * project row, runs, map, application schemes, directory and MACRO runs go. The fixture stores two
 * projects, and the scripted user interface records every shown text and hands out answers queued
 * with ui.Answer, matched by question text. Each test queues its answers before deleteRecord, then
 * compares ui.TakeTexts and the counts from Left. Further tests cover refused example projects,
 * locked databases, a closed MACRO database and a list changed by another connection.
 */
#include "domain/ProjectTestBase.h"
#include "export/DataModuleMacroADO.h"
#include "foundation/Errors.h"
#include "foundation/Installation.h"
#include "store/Locate.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The scripted interface pairs a queued answer with the question of the same text, so these must
// match what deletion asks for "Doomed" exactly.
const QString removeQuestion = u"Remove project: Doomed"_s;
const QString filesQuestion = u"Also delete created files?"_s;

// A stored project "Doomed" (Maize at D4: two runs) beside a project "Kept", both with exported
// files, TOXSWA application schemes and MACRO runs; the project list open on "Doomed".
class ProjectDeletionTest : public TProjectTest {
protected:
    void SetUp() override {
        TProjectTest::SetUp();
        // A fatal failure in the base set-up leaves no usable database, so the rest is skipped
        // rather than run against it.
        if (HasFatalFailure()) return;
        macro = std::make_unique<TdmMacroADO>();
        // Opened here so the set-up can insert MACRO runs and Left can count them.
        ASSERT_TRUE(macro->OpenMacroDatabase());
        // The example projects 1 to 3, not listed: the new projects become 4 and 5.
        db().Execute(u"INSERT INTO Projects (ProjectID, Name) VALUES (1, 'E1'), (2, 'E2'), (3, 'E3')"_s);
        // "Kept" is saved first and gets ProjectID 4, "Doomed" gets 5; paths keeps the same order,
        // so paths[0] is Kept's directory and paths[1] Doomed's.
        for (const QString& name : {u"Kept"_s, u"Doomed"_s}) {
            auto project = NewProject(name, u"EXAMPLE_P"_s, {u"Maize"_s}, {u"D4"_s}, {u"focus_pond"_s});
            ASSERT_TRUE(project->Save(true));
            project->CreateDirectories();
            // Each run gets a scheme numbered by its ApplicationSchemeNumber and named by its
            // RunID, plus one TOXSWA application, so that the deletion has schemes to remove and
            // Left can find them by name.
            for (const TRun* run : project->Runs->Items<TRun>()) {
                db().Execute(u"INSERT INTO ApplicationSchemes (ApplicationSchemeID, Name) VALUES (?, ?)"_s,
                             {run->ApplicationSchemeNumber(), run->RunID});
                db().Execute(u"INSERT INTO ToxswaApplications (SchemeID, ApplicationNr) VALUES (?, 1)"_s,
                             {run->ApplicationSchemeNumber()});
            }
            // One MACRO run per project, keyed by project name, which is how Left counts them.
            macro->dbMacroADO.Execute(u"INSERT INTO run (runid, projectname) VALUES (?, ?)"_s,
                                      {project->ProjectID, name});
            paths << project->GetPath();
        }
        // Each Save reports its runs; taking the texts here keeps them out of every test's
        // expected messages.
        EXPECT_EQ(ui.TakeTexts(), (QStringList{u"Created runs: 2"_s, u"Created runs: 2"_s}));
        ASSERT_TRUE(dm->OpenProjects());
        ASSERT_TRUE(dm->OpenRuns());
        // Makes "Doomed" (ProjectID 5) the current row that deleteRecord acts on.
        ASSERT_TRUE(LocateByTextKeys(dm->qryProjects, {u"5"_s}, 1));
    }
    void TearDown() override {
        // Tests may turn MACRO on; it is turned off, and the MACRO module released, before the
        // base fixture tears down.
        SetModelAvailable(TModelKind::Macro, false);
        macro.reset();
        TProjectTest::TearDown();
    }

    // What is left of each project: its row, runs, map, schemes, directory and MACRO runs. The schemes
    // are named after the runs, which carry the run number.
    QString Left(int projectId, int runNumber, const QString& name, const QString& path) {
        // The scheme count matches names starting with the run number padded to five digits: run
        // number 2 gives the pattern "00002%". The MACRO count goes through the MACRO database, so
        // it must be open when this is called.
        return u"row %1, runs %2, map %3, schemes %4, directory %5, macro %6"_s
            .arg(Value(u"SELECT COUNT(*) FROM Projects WHERE ProjectID = ?"_s, {projectId}).toInt())
            .arg(Value(u"SELECT COUNT(*) FROM Runs WHERE ProjectID = ?"_s, {projectId}).toInt())
            .arg(Value(u"SELECT COUNT(*) FROM ToxswaMap WHERE Name = ?"_s, {name}).toInt())
            .arg(Value(u"SELECT COUNT(*) FROM ApplicationSchemes WHERE Name LIKE ?"_s,
                       {QString::number(runNumber).rightJustified(5, u'0') + u"%"_s})
                     .toInt())
            .arg(QFileInfo(path).isDir() ? 1 : 0)
            .arg(macro->dbMacroADO.Select(u"SELECT COUNT(*) FROM run WHERE projectname = ?"_s, {name})
                     .rows[0][0]
                     .toInt());
    }
    QString Doomed() { return Left(5, 2, u"Doomed"_s, paths[1]); }
    QString Kept() { return Left(4, 1, u"Kept"_s, paths[0]); }
    // Left's result for a project nothing has been taken from: one row, two runs, its map, two
    // schemes, its directory and one MACRO run.
    const QString everything = u"row 1, runs 2, map 1, schemes 2, directory 1, macro 1"_s;

    std::unique_ptr<TdmMacroADO> macro;
    QStringList paths;
};

// One deletion scenario: whether MACRO is available, the answers given in order to the removal and
// files questions, whether the row was deleted, the texts expected and what is left of "Doomed".
struct TDeletionCase {
    const char* title;
    bool macroAvailable;
    QVector<bool> answers;
    bool deleted;
    QStringList shown;
    QString left;
};

// Lets the test framework print a case by its title in test output.
void PrintTo(const TDeletionCase& c, std::ostream* os) {
    *os << c.title;
}

// A No to the files keeps the map, schemes, directory and MACRO runs; with MACRO unavailable only
// the MACRO run survives a Yes to both.
const TDeletionCase deletionCases[] = {
    {"No to the removal: nothing happens",
     true,
     {false},
     false,
     {removeQuestion},
     u"row 1, runs 2, map 1, schemes 2, directory 1, macro 1"_s},
    {"No to the files: only the row and its runs go",
     true,
     {true, false},
     true,
     {removeQuestion, filesQuestion},
     u"row 0, runs 0, map 1, schemes 2, directory 1, macro 1"_s},
    {"Yes to both: everything goes",
     true,
     {true, true},
     true,
     {removeQuestion, filesQuestion, u"All created files deleted!"_s},
     u"row 0, runs 0, map 0, schemes 0, directory 0, macro 0"_s},
    {"MACRO unavailable: its runs stay",
     false,
     {true, true},
     true,
     {removeQuestion, filesQuestion, u"All created files deleted!"_s},
     u"row 0, runs 0, map 0, schemes 0, directory 0, macro 1"_s},
};

class ProjectDeletionAnswers : public ProjectDeletionTest,
                               public ::testing::WithParamInterface<TDeletionCase> {};

TEST_P(ProjectDeletionAnswers, DecideWhatGoes) {
    const TDeletionCase& c = GetParam();
    SetModelAvailable(TModelKind::Macro, c.macroAvailable);
    // Answer i goes to question i, so a case with a single answer queues only the removal
    // question.
    const QStringList questions = {removeQuestion, filesQuestion};
    for (int i = 0; i < c.answers.size(); ++i)
        ui.Answer(c.answers[i], questions[i]);
    bool deleted = true;
    try {
        // A No to the removal is signalled by EAbort; any other exception fails the test.
        dm->qryProjects.deleteRecord();
    } catch (const EAbort&) {
        deleted = false;
    }
    EXPECT_EQ(deleted, c.deleted);
    EXPECT_EQ(ui.TakeTexts(), c.shown);
    EXPECT_EQ(Doomed(), c.left);
    EXPECT_EQ(Kept(), everything);
    // Before the deletion the list shows Kept and Doomed; one row remains only when the deletion
    // happened.
    EXPECT_EQ(dm->qryProjects.recordCount(), c.deleted ? 1 : 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProjectDeletionAnswers, ::testing::ValuesIn(deletionCases));

// Whatever the answer about the files, the project's map links and its runs' simulation parameters go
// with it, and a new project given its number takes over nothing of it.
class ProjectDeletionLeftovers : public ProjectDeletionTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ProjectDeletionLeftovers, ANewProjectOfTheSameNumberTakesOverNothing) {
    const bool deleteFiles = GetParam();
    // Each run gets a parameter row whose LatEntryFile is its RunID, so rowsOf can name which
    // run's row it is.
    for (const QString& run : Column(u"SELECT RunID FROM Runs"_s))
        db().Execute(u"INSERT INTO SimulationParameters (RunID, LatEntryFile) VALUES (?, ?)"_s, {run, run});
    // Lists a project's map links and its runs' parameter rows as labelled strings, so two lists
    // can be compared whole.
    const auto rowsOf = [this](int projectId) {
        return Column(u"SELECT 'link ' || MapID FROM MapxProject WHERE ProjectID = ? UNION ALL "
                      u"SELECT 'parameters ' || LatEntryFile FROM SimulationParameters WHERE RunID IN "
                      u"(SELECT RunID FROM Runs WHERE ProjectID = ?)"_s,
                      {projectId, projectId});
    };
    const QStringList kept = rowsOf(4);
    // Kept has one map link and two parameter rows, one per run.
    ASSERT_EQ(kept.size(), 3);
    const int parametersBefore = Value(u"SELECT COUNT(*) FROM SimulationParameters"_s).toInt();
    const int linksBefore = Value(u"SELECT COUNT(*) FROM MapxProject"_s).toInt();
    ui.Answer(true, removeQuestion);
    ui.Answer(deleteFiles, filesQuestion);
    dm->qryProjects.deleteRecord();
    ui.TakeTexts();

    // Exactly Doomed's one link and two parameter rows are gone, whichever answer was given about
    // the files.
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM MapxProject"_s).toInt(), linksBefore - 1);
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM SimulationParameters"_s).toInt(), parametersBefore - 2);
    EXPECT_EQ(rowsOf(4), kept);
    EXPECT_EQ(Column(u"PRAGMA foreign_key_check"_s), QStringList());

    // The freed number 5 is given to the new project; it must link to its own map only and start
    // with no simulation parameters.
    auto reborn = NewProject(u"Reborn"_s, u"EXAMPLE_P"_s, {u"Maize"_s}, {u"D4"_s}, {u"focus_pond"_s});
    ASSERT_TRUE(reborn->Save(true));
    EXPECT_EQ(ui.TakeTexts(), QStringList{u"Created runs: 2"_s});
    ASSERT_EQ(reborn->ProjectID, 5);
    EXPECT_EQ(Column(u"SELECT m.Name FROM MapxProject x JOIN ToxswaMap m USING (MapID) WHERE x.ProjectID = 5"_s),
              QStringList{u"Reborn"_s});
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM SimulationParameters WHERE RunID IN "
                    u"(SELECT RunID FROM Runs WHERE ProjectID = 5)"_s)
                  .toInt(),
              0);
    EXPECT_EQ(rowsOf(4), kept);
    // The database must still be whole and, below, free of dangling foreign keys after the
    // deletion and the reuse of the number.
    EXPECT_EQ(Column(u"PRAGMA integrity_check"_s), QStringList{u"ok"_s});
    EXPECT_EQ(Column(u"PRAGMA foreign_key_check"_s), QStringList());
}

INSTANTIATE_TEST_SUITE_P(FilesKeptOrDeleted, ProjectDeletionLeftovers, ::testing::Bool());

// The example projects 1 and 2 may be listed but not deleted; 3 is never listed.
TEST_F(ProjectDeletionTest, ExampleProjectsAreRefused) {
    // Links maps to the example projects 2 and 3; after reopening, 2 is listed while 3 still is
    // not.
    db().Execute(u"INSERT INTO ToxswaMap (MapID, Name, Focus) VALUES (90, 'E2', 1), (91, 'E3', 1)"_s);
    db().Execute(u"INSERT INTO MapxProject (MapID, ProjectID) VALUES (90, 2), (91, 3)"_s);
    ASSERT_TRUE(dm->OpenProjects());
    EXPECT_FALSE(LocateByIntegerKeys(dm->qryProjects, {3}));
    ASSERT_TRUE(LocateByIntegerKeys(dm->qryProjects, {2}));
    try {
        dm->qryProjects.deleteRecord();
        // Reached only if the deletion did not throw.
        ADD_FAILURE();
    } catch (const EKelvoError& e) {
        EXPECT_EQ(e.Message(), u"Not allowed to delete example project."_s);
    }
    // Nothing was deleted: the three example rows plus Kept and Doomed.
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM Projects"_s).toInt(), 5);
}

TEST_F(ProjectDeletionTest, ANeverExportedProjectLosesItsMapWithoutTheFilesMessage) {
    // With Doomed's directory already gone there is nothing to delete, so the "All created files
    // deleted!" message is not shown, while the map and schemes still go.
    ASSERT_TRUE(QDir(paths[1]).removeRecursively());
    ui.Answer(true, removeQuestion);
    ui.Answer(true, filesQuestion);
    dm->qryProjects.deleteRecord();
    EXPECT_EQ(ui.TakeTexts(), (QStringList{removeQuestion, filesQuestion}));
    EXPECT_EQ(Doomed(), u"row 0, runs 0, map 0, schemes 0, directory 0, macro 1"_s);
}

// A directory that may not be deleted stops the clean-up and keeps the project row.
TEST_F(ProjectDeletionTest, ARefusedDirectoryKeepsTheProject) {
    // Points Doomed at the root directory, which may not be deleted; the throw must leave both
    // projects whole.
    db().Execute(u"UPDATE Projects SET Path = ? WHERE Name = 'Doomed'"_s, {root});
    ui.Answer(true, removeQuestion);
    ui.Answer(true, filesQuestion);
    EXPECT_THROW(dm->qryProjects.deleteRecord(), EKelvoError);
    EXPECT_EQ(ui.TakeTexts(), (QStringList{removeQuestion, filesQuestion}));
    EXPECT_EQ(Doomed(), everything);
    EXPECT_EQ(Kept(), everything);
}

// Another program holds the database: the deletion is refused before it asks anything and has deleted
// no file.
TEST_F(ProjectDeletionTest, ALockedDatabaseDeletesNoFile) {
    TConnection holder;
    holder.Open(DatabaseFile());
    // The open transaction with a write holds the database's lock until the rollback, so the
    // deletion finds it locked.
    holder.BeginTrans();
    holder.Execute(u"UPDATE Projects SET Description = 'held' WHERE Name = 'Kept'"_s);
    EXPECT_THROW(dm->qryProjects.deleteRecord(), EKelvoError);
    holder.RollbackTrans();
    // The refusal comes before either question is shown.
    EXPECT_EQ(ui.TakeTexts(), QStringList());
    // Doomed's model folders and project marker are all still on disk, so no file was deleted
    // before the refusal.
    for (const QString& folder : {u"/TOXSWA"_s, u"/PRZM"_s, u"/MACRO"_s})
        EXPECT_TRUE(QFileInfo(paths[1] + folder).isDir()) << folder.toStdString();
    EXPECT_TRUE(QFileInfo::exists(paths[1] + u'/' + ProjectMarkerName));
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM Projects WHERE Name = 'Doomed'"_s).toInt(), 1);
}

// In a normal run the MACRO database is closed after the start-up exchange: the deletion opens it for
// the removal of the MACRO runs and closes it again.
TEST_F(ProjectDeletionTest, ClosedMacroDatabaseIsOpenedForTheRemoval) {
    SetModelAvailable(TModelKind::Macro, true);
    // Deletion has to open the MACRO database itself; the check after it shows the database is
    // closed again.
    macro->CloseMacroDatabase();
    ui.Answer(true, removeQuestion);
    ui.Answer(true, filesQuestion);
    dm->qryProjects.deleteRecord();
    EXPECT_EQ(ui.TakeTexts(), (QStringList{removeQuestion, filesQuestion, u"All created files deleted!"_s}));
    EXPECT_FALSE(macro->dbMacroADO.IsOpen());
    // Reopened only so Left can count the MACRO runs.
    ASSERT_TRUE(macro->OpenMacroDatabase());
    EXPECT_EQ(Doomed(), u"row 0, runs 0, map 0, schemes 0, directory 0, macro 0"_s);
    EXPECT_EQ(Kept(), everything);
}

// Another process changes the project list between showing it and deleting: the project asked about
// is the one deleted, or, when it is gone, nothing is.
TEST_F(ProjectDeletionTest, AListChangedByAnotherProcessDeletesTheProjectAskedAbout) {
    SetModelAvailable(TModelKind::Macro, true);
    TConnection other;
    other.Open(DatabaseFile());
    // Project 9 and its map are added by a second connection after the list was loaded, so the
    // list does not show them.
    other.Execute(u"INSERT INTO Projects (ProjectID, Name, Path) VALUES (9, 'Intruder', ?)"_s,
                  {root + u"/Intruder"_s});
    other.Execute(u"INSERT INTO ToxswaMap (MapID, Name, Focus) VALUES (109, 'Intruder', 1)"_s);
    other.Execute(u"INSERT INTO MapxProject (MapID, ProjectID) VALUES (109, 9)"_s);
    ui.Answer(true, removeQuestion);
    ui.Answer(true, filesQuestion);
    dm->qryProjects.deleteRecord();
    EXPECT_EQ(ui.TakeTexts(), (QStringList{removeQuestion, filesQuestion, u"All created files deleted!"_s}));
    EXPECT_EQ(Doomed(), u"row 0, runs 0, map 0, schemes 0, directory 0, macro 0"_s);
    EXPECT_EQ(Kept(), everything);
    // Only the project asked about went; the intruding project is untouched.
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM Projects WHERE ProjectID = 9"_s).toInt(), 1);

    // "Kept" is now current; another process removes it before the user's deletion reads it.
    ASSERT_TRUE(LocateByIntegerKeys(dm->qryProjects, {4}));
    // Kept is removed by the other connection while still current here, so the deletion reads a
    // project that no longer exists.
    other.Execute(u"DELETE FROM Projects WHERE ProjectID = 4"_s);
    ui.Answer(true, u"Remove project: Kept"_s);
    ui.Answer(true, filesQuestion);
    // The questions are still asked, then the deletion throws; Kept's directory and project 9 are
    // left untouched.
    EXPECT_THROW(dm->qryProjects.deleteRecord(), EKelvoError);
    EXPECT_EQ(ui.TakeTexts(), (QStringList{u"Remove project: Kept"_s, filesQuestion}));
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM Projects WHERE ProjectID = 9"_s).toInt(), 1);
    EXPECT_TRUE(QFileInfo(paths[0]).isDir());
}

} // namespace
