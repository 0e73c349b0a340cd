/*
 * Runs writes under a file-size limit set through RunWithFileSizeLimit: the report, the PRZM run
 * description, $chmdat.dat, the MACRO and scenario databases and a whole project export. Each test
 * first writes once successfully and takes a snapshot of the files or rows. ChangeRates then
 * alters the rates, so a completed write would differ from that snapshot. The test checks the
 * error text, that no message reports success, and that the snapshot is unchanged. The fixture
 * makes MACRO and PRZM available and stores two runs that every test uses.
 */
#include "ExportTestBase.h"
#include "domain/ProjectDirectoryRebuild.h"
#include "domain/ProjectExport.h"
#include "export/PRZMSubstanceFile.h"
#include "foundation/ConcreteCollections.h"
#include "foundation/Installation.h"
#include "support/FileSizeLimit.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QMap>

using namespace Qt::Literals::StringLiterals;

// Writes that fail as on a full disk (a file-size limit in a child process): the failure names the file
// and the reason, the previous file or rows stay as they were, and no success follows.

namespace {

class FullDiskTest : public TExportTest {
protected:
    // The base SetUp runs first; after a fatal failure there, no runs are added.
    void SetUp() override {
        TExportTest::SetUp();
        if (HasFatalFailure()) return;
        // Without these, the MACRO and PRZM writes under test would not run; TearDown turns both
        // off again before the base TearDown.
        SetModelAvailable(TModelKind::Macro, true);
        SetModelAvailable(TModelKind::Przm, true);
        // Two runs at different locations and water bodies, so each export has more than one run
        // to write.
        AddRun({.number = 12,
                .suffix = u"_pa"_s,
                .location = u"D1"_s,
                .crop = u"Maize"_s,
                .water = u"focus_ditch"_s});
        AddRun({.number = 13,
                .suffix = u"_pa"_s,
                .location = u"R1"_s,
                .crop = u"Maize"_s,
                .water = u"focus_pond"_s});
        Store();
    }
    void TearDown() override {
        SetModelAvailable(TModelKind::Macro, false);
        SetModelAvailable(TModelKind::Przm, false);
        TExportTest::TearDown();
    }

    // Every file below a directory with its bytes.
    static QMap<QString, QByteArray> Files(const QString& directory) {
        // Keys are full paths. Hidden files and subdirectories are included, so any leftover
        // half-written or temporary file changes the map.
        QMap<QString, QByteArray> files;
        QDirIterator it(directory, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files.insert(path, ReadAll(path));
        }
        return files;
    }

    // The MACRO database stays open, as the launcher keeps it.
    TSqlResult MacroRows() {
        // The LEFT JOIN keeps a run without applications as a row of nulls. The ORDER BY makes
        // equal contents compare equal.
        return macro->dbMacroADO.Select(
            u"SELECT r.runid, r.num_apps, a.ApplicationNr, a.Dose FROM run r LEFT JOIN applications a "
            u"ON a.RunID = r.runid ORDER BY r.runid, a.ApplicationNr"_s);
    }
    TSqlResult ToxswaRows() {
        // Orders by scheme ID, then by application number.
        return dm->dbKelvoADO.Select(
            u"SELECT s.ApplicationSchemeID, s.Name, a.ApplicationNr, a.Rate, a.DriftDeposition FROM "
            u"ApplicationSchemes s LEFT JOIN ToxswaApplications a ON a.SchemeID = s.ApplicationSchemeID "
            u"ORDER BY 1, 3"_s);
    }
    static void ExpectSameRows(const TSqlResult& expected, const TSqlResult& actual) {
        EXPECT_EQ(expected.rows, actual.rows);
    }
    // A changed pattern, so that a completed write would differ from the one before.
    void ChangeRates() {
        // Assumes every run has an application 1.
        for (TRun* run : project->Runs->Items<TRun>())
            run->GetApplication(1)->Rate = 7.5;
    }
};

TEST_F(FullDiskTest, ModelFilesAndTheReportKeepTheirPreviousContent) {
    project->WriteReport();
    project->ExportPRZMRuns();
    const QMap<QString, QByteArray> before = Files(project->Path);
    // Exactly two files, the report and one PRZM file, make up the snapshot.
    ASSERT_EQ(2, before.size());
    ChangeRates();
    const struct {
        const char* name;
        std::function<void()> write;
        QString file;
    } cases[] = {
        {"report", [this] { project->WriteReport(); }, project->Path + u"/P1_report.txt"_s},
        {"PRZM run description", [this] { project->ExportPRZMRuns(); }, project->Path + u"/PRZM/"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TLimitedOutcome outcome = RunWithFileSizeLimit(64, ui, c.write);
        ASSERT_TRUE(outcome.ended);
        // The message names the file, and its last part is the system's text for the size-limit
        // error.
        EXPECT_TRUE(outcome.error.startsWith(u"Cannot write "_s + c.file)) << outcome.error.toStdString();
        EXPECT_TRUE(outcome.error.endsWith(u": File too large"_s)) << outcome.error.toStdString();
        // An empty list means no success message followed the failure.
        EXPECT_EQ(QStringList{}, outcome.messages);
        EXPECT_EQ(before, Files(project->Path))
            << "the previous files stay, and nothing half-written beside them";
    }
}

TEST_F(FullDiskTest, ChmdatKeepsItsPreviousPair) {
    const QString folder = InstallDir() + u"PRZM/wpic"_s;
    const QMap<QString, QByteArray> before = Files(folder);
    // Reads every record and writes them back. With no records it throws, so an empty file cannot
    // pass without any write.
    const TLimitedOutcome outcome = RunWithFileSizeLimit(100, ui, [&folder] {
        TPRZMSubstanceFile file(folder);
        const std::unique_ptr<TAggregationList> records = file.ReadAll();
        if (records->Count() < 1) throw EKelvoError(u"no records to write"_s);
        file.WriteAll(*records);
    });
    ASSERT_TRUE(outcome.ended);
    // The whole message is fixed, down to the file name $chmdat.dat.
    EXPECT_EQ(u"Cannot write %1/$chmdat.dat: File too large"_s.arg(folder), outcome.error);
    EXPECT_EQ(QStringList{}, outcome.messages);
    EXPECT_EQ(before, Files(folder));
}

TEST_F(FullDiskTest, DatabasesKeepTheirPreviousRows) {
    // The database must be open before the first export fills it; both row sets must be non-empty
    // for the comparison to mean anything.
    ASSERT_TRUE(macro->OpenMacroDatabase());
    project->ExportMACRORuns();
    project->PrepareToxswa();
    const TSqlResult macroBefore = MacroRows();
    const TSqlResult toxswaBefore = ToxswaRows();
    ASSERT_FALSE(macroBefore.rows.isEmpty());
    ASSERT_FALSE(toxswaBefore.rows.isEmpty());
    ChangeRates();
    const struct {
        const char* name;
        std::function<void()> write;
        QString file;
    } cases[] = {
        {"MACRO database", [this] { project->ExportMACRORuns(); },
         InstallDir() + u"MACRO/pest_focus.sqlite"_s},
        {"scenario database", [this] { project->PrepareToxswa(); }, DatabaseFile()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A limit of 0, so the first write already fails.
        const TLimitedOutcome outcome = RunWithFileSizeLimit(0, ui, c.write);
        ASSERT_TRUE(outcome.ended);
        EXPECT_TRUE(outcome.error.startsWith(u"Cannot write "_s + c.file + u": "_s))
            << outcome.error.toStdString();
        EXPECT_EQ(QStringList{}, outcome.messages);
        // Both databases are checked after each case, so a failing write to one is also shown to
        // leave the other alone.
        ExpectSameRows(macroBefore, MacroRows());
        ExpectSameRows(toxswaBefore, ToxswaRows());
    }
}

// Room for the unfinished-export mark but not for the model files (the MACRO database cannot even be
// opened for writing): the export fails half way and puts the previous export back. No room at all: it stops before touching anything and claims no removal.
TEST_F(FullDiskTest, AFailedExportPutsThePreviousDirectoryBackAndShowsNoSuccess) {
    // Answers the overwrite question the first export asks.
    ui.Answer(true); // the directory of the fixture is there: overwrite it
    // This export must succeed to give the snapshot below.
    ASSERT_TRUE(ExportProject(*project, TProjectExportOptions{}));
    const QString overwrite =
        u"Are you sure you want to overwrite existing input files and delete existing output "
        u"files at "_s +
        project->Path + u" directories?"_s;
    EXPECT_EQ((QStringList{overwrite, u"Saved all files at subdirectory "_s + project->Path}),
              ui.TakeTexts());
    const QMap<QString, QByteArray> before = Files(project->Path);
    ChangeRates();
    const struct {
        long limit;
        QString failure;
        QStringList after; // what follows the failure
    } cases[] = {
        {150,
         u"Unable to open MACRO database: "_s + InstallDir() + u"MACRO/pest_focus.sqlite"_s,
         {u"The export was not completed; the files written before the failure were removed from "_s +
          project->Path + u". The MACRO database keeps the runs it held before."_s}},
        {0, u"Cannot write "_s + project->Path + u"/EXPORT_INCOMPLETE.txt"_s, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        const TLimitedOutcome outcome = RunWithFileSizeLimit(c.limit, ui, [this] {
            // Each export asks the overwrite question again, so it is answered inside the limited
            // run too. Throwing on success makes a completed export fail the test.
            ui.Answer(true);
            if (ExportProject(*project, TProjectExportOptions{}))
                throw EKelvoError(u"the export succeeded"_s);
        });
        ASSERT_TRUE(outcome.ended);
        // The failure arrives as shown messages, not as an exception.
        EXPECT_EQ(QString(), outcome.error);
        // The overwrite question, the failure, then whatever the case expects after it.
        ASSERT_EQ(2 + c.after.size(), outcome.messages.size())
            << outcome.messages.join(u" | "_s).toStdString();
        EXPECT_EQ(overwrite, outcome.messages[0]);
        EXPECT_TRUE(outcome.messages[1].startsWith(c.failure))
            << outcome.messages[1].toStdString();
        EXPECT_EQ(c.after, outcome.messages.mid(2));
        EXPECT_EQ(before, Files(project->Path));
        // No folder of a previous export is left beside the project directory.
        EXPECT_EQ(PreviousExportFolders(project->Path), QStringList());
    }
}

} // namespace
