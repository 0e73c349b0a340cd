/*
 * Tests ExportProject on a project P1 with two Maize runs on a ditch, at D1 and R1: which model
 * folders and files it writes, the messages it shows through the scripted user interface, the
 * MACRO runs and the application scheme rows it stores. Each test starts with the project stored
 * and its directory removed, PRZM and MACRO available. The tests cover export options, missing
 * model data, confirming an overwrite, a folder that cannot be made, a re-export beside the user's
 * own files, the unfinished-export mark of a directory rebuild, and a failure after MACRO was
 * written. Messages are compared as whole texts, built by the helpers.
 */
#include "domain/ProjectExport.h"
#include "ExportTestBase.h"
#include "domain/ProjectDirectoryRebuild.h"
#include "foundation/Installation.h"

#include <QDirIterator>
#include <functional>

#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace {

class ProjectExportTest : public TExportTest {
protected:
    void SetUp() override {
        TExportTest::SetUp();
        SetModelAvailable(TModelKind::Macro, true);
        SetModelAvailable(TModelKind::Przm, true);
        AddRun({.number = 12,
                .suffix = u"_pa"_s,
                .location = u"D1"_s,
                .crop = u"Maize"_s,
                .water = u"focus_ditch"_s});
        AddRun({.number = 13,
                .suffix = u"_pa"_s,
                .location = u"R1"_s,
                .crop = u"Maize"_s,
                .water = u"focus_ditch"_s});
        Store();
        // Removing the directory after storing means the first export finds no earlier export and
        // asks no overwrite question.
        ASSERT_TRUE(QDir(project->Path).removeRecursively());
    }
    void TearDown() override {
        // Availability is turned back off so later fixtures start without the models.
        SetModelAvailable(TModelKind::Macro, false);
        SetModelAvailable(TModelKind::Przm, false);
        TExportTest::TearDown();
    }

    QString Saved() const { return u"Saved all files at subdirectory "_s + project->Path; }
    static QString NotWritten(const QString& model, const QString& reason) {
        // The reason is appended straight after InstallationDir(), so it starts with the data path
        // relative to the installation directory, for example "PRZM/wpic/chmdat.dat could not be
        // read".
        return u"The %1 input was not written: %2%3. The %1 files of the earlier export are kept."_s.arg(
            model, InstallationDir(), reason);
    }
    QString AllBut(const QString& model) const {
        return u"Saved the files at subdirectory %1 except those of %2"_s.arg(project->Path, model);
    }
    // Every file and folder below the project directory, hidden ones too, with the files' bytes.
    QStringList Tree() const {
        QStringList entries;
        // Hidden entries are included so the project marker and the unfinished-export mark show
        // up; file bytes are hex encoded so a changed file changes the entry.
        QDirIterator it(project->Path, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            entries << QDir(project->Path).relativeFilePath(path) +
                           (it.fileInfo().isFile() ? u" "_s + QString::fromLatin1(ReadAll(path).toHex())
                                                   : QString());
        }
        // Sorted because the iteration order is not fixed.
        entries.sort();
        return entries;
    }
    QString Overwrite() const {
        return u"Are you sure you want to overwrite existing input files and delete existing output files at "_s +
               project->Path + u" directories?"_s;
    }
    bool Exists(const QString& relative) const { return QFileInfo::exists(project->Path + u'/' + relative); }
    int MacroRuns() {
        // Returns -1 when the database cannot be opened, so a failed open is not taken for zero
        // runs; the database is closed afterwards, leaving it as the export expects it.
        if (!macro->OpenMacroDatabase()) return -1;
        const int count = macro->dbMacroADO.Select(u"SELECT count(*) FROM run"_s).rows[0][0].toInt();
        macro->CloseMacroDatabase();
        return count;
    }
    int SchemeRows() {
        return dm->dbKelvoADO.Select(u"SELECT count(*) FROM ApplicationSchemes"_s).rows[0][0].toInt();
    }
};

TEST_F(ProjectExportTest, OptionsAndAvailability) {
    struct TCase {
        const char* name;
        TProjectExportOptions options;
        bool przmAvailable;
        bool macroAvailable;
        bool report;
        bool przm;
        int macroRuns;
        // Empty when every chosen model was written and the export succeeds.
        QString notWritten; // the chosen model whose data are missing
    };
    const TCase cases[] = {
        {"everything", {}, true, true, true, true, 1, {}},
        {"no report", {.Report = false}, true, true, false, true, 1, {}},
        {"PRZM refused", {.PRZM = false}, true, true, true, false, 1, {}},
        {"PRZM not available", {}, false, true, true, false, 1, u"PRZM"_s},
        {"MACRO refused", {.MACRO = false}, true, true, true, true, 0, {}},
        {"MACRO not available", {}, true, false, true, true, 0, u"MACRO"_s},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from no project directory and no MACRO runs for P1, so the counts
        // reflect this case alone.
        ASSERT_TRUE(QDir(project->Path).removeRecursively());
        ASSERT_TRUE(macro->OpenMacroDatabase());
        macro->RemoveProjectRuns(u"P1"_s);
        macro->CloseMacroDatabase();
        SetModelAvailable(TModelKind::Przm, c.przmAvailable);
        SetModelAvailable(TModelKind::Macro, c.macroAvailable);

        // The export reports success only when no chosen model lacked its data.
        EXPECT_EQ(ExportProject(*project, c.options), c.notWritten.isEmpty());
        // Only used when a model is missing; PRZM's chemical data or MACRO's database is named in
        // the message.
        const QString data =
            c.notWritten == u"PRZM"_s ? u"PRZM/wpic/chmdat.dat"_s : u"MACRO/pest_focus.sqlite"_s;
        const QStringList shown =
            c.notWritten.isEmpty()
                ? QStringList{Saved()}
                : QStringList{NotWritten(c.notWritten, data + u" could not be read"_s), AllBut(c.notWritten)};
        EXPECT_EQ(ui.TakeTexts(), shown);
        // The three model folders are made even when a model is refused or unavailable.
        for (const char* directory : {"TOXSWA", "PRZM", "MACRO"})
            EXPECT_TRUE(QFileInfo(project->Path + u'/' + QString::fromLatin1(directory)).isDir())
                << directory;
        EXPECT_EQ(Exists(u"P1_report.txt"_s), c.report);
        EXPECT_EQ(Exists(u"PRZM/MZ/przm.pzm"_s), c.przm);
        EXPECT_EQ(MacroRuns(), c.macroRuns);
        // Both runs get a scheme row in every case, whatever the models.
        EXPECT_EQ(SchemeRows(), 2);
    }
}

TEST_F(ProjectExportTest, AnEarlierExportIsOverwrittenOnlyWhenConfirmed) {
    // An output file in TOXSWA makes the directory an earlier export, so the next export must ask
    // before overwriting.
    ASSERT_TRUE(QDir().mkpath(project->Path + u"/TOXSWA"_s));
    QFile output(project->Path + u"/TOXSWA/output.txt"_s);
    ASSERT_TRUE(output.open(QIODevice::WriteOnly));
    output.close();

    ui.Answer(false, Overwrite());
    // Declining stops the export before anything is written: the output file stays, no report
    // appears and no scheme rows are stored.
    EXPECT_FALSE(ExportProject(*project, {}));
    EXPECT_EQ(ui.TakeTexts(), QStringList{Overwrite()});
    EXPECT_TRUE(Exists(u"TOXSWA/output.txt"_s));
    EXPECT_FALSE(Exists(u"P1_report.txt"_s));
    EXPECT_EQ(SchemeRows(), 0);

    ui.Answer(true, Overwrite());
    EXPECT_TRUE(ExportProject(*project, {}));
    EXPECT_EQ(ui.TakeTexts(), (QStringList{Overwrite(), Saved()}));
    // Confirming deletes the earlier output file and writes the new export.
    EXPECT_FALSE(Exists(u"TOXSWA/output.txt"_s));
    EXPECT_TRUE(Exists(u"P1_report.txt"_s));
}

TEST_F(ProjectExportTest, AFailedWriteIsShownAndNothingReportsSuccess) {
    // The directory's parent is missing: the directories cannot be made and PRZM cannot write.
    project->Path = QDir::cleanPath(ProjectsRoot() + u"/../missing/P1"_s);
    EXPECT_FALSE(ExportProject(*project, {}));
    // Nothing was written, so nothing is said to be removed.
    EXPECT_EQ(ui.Take(),
              (QVector<TScriptedUserInterface::TEntry>{
                  {TScriptedUserInterface::TKind::Error, u"Cannot create the folder "_s + project->Path}}));
    EXPECT_FALSE(QFileInfo::exists(project->Path));
    EXPECT_EQ(SchemeRows(), 0);
}

// A user's own file in the project directory stays through a re-export; the export's own files are
// replaced, the directory is marked as the project's, and no earlier export is left beside it.
TEST_F(ProjectExportTest, AReExportKeepsTheUsersOwnFiles) {
    // The first export, into an empty location, asks nothing; its messages are taken so only the
    // re-export's are checked.
    ASSERT_TRUE(ExportProject(*project, {}));
    ui.TakeTexts();
    for (const QString& file : {u"notes.txt"_s, u"TOXSWA/output.txt"_s}) {
        QFile f(project->Path + u'/' + file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("mine");
    }
    ui.Answer(true, Overwrite());
    EXPECT_TRUE(ExportProject(*project, {}));
    EXPECT_EQ(ui.TakeTexts(), (QStringList{Overwrite(), Saved()}));
    EXPECT_TRUE(Exists(u"notes.txt"_s));
    // The file in TOXSWA is replaced with the export's folder, while notes.txt at the top, not an
    // export entry, survives.
    EXPECT_FALSE(Exists(u"TOXSWA/output.txt"_s));
    EXPECT_TRUE(Exists(u"PRZM/MZ/przm.pzm"_s));
    // No set-aside earlier export and no unfinished mark remain after a finished re-export.
    EXPECT_EQ(PreviousExportFolders(project->Path), QStringList());
    EXPECT_FALSE(Exists(u"EXPORT_INCOMPLETE.txt"_s));
    QFile marker(project->Path + u'/' + ProjectMarkerName);
    ASSERT_TRUE(marker.open(QIODevice::ReadOnly));
    // The marker ties the directory to ProjectID 1 and to this installation.
    EXPECT_EQ(QString::fromUtf8(marker.readAll()),
              u"ProjectID=1\nInstallation=%1\n"_s.arg(InstallationDir()));
}

// A model whose data are missing is named, its files of the earlier export stay as they were, and the
// export does not end as a success; the other models are written.
TEST_F(ProjectExportTest, AModelWithItsDataMissingKeepsItsEarlierFiles) {
    const QString dir = InstallationDir();
    // Each case moves the model's data aside for the second export and back afterwards.
    const struct {
        TModelKind kind;
        QString model;
        QString data;
    } cases[] = {
        {TModelKind::Przm, u"PRZM"_s, u"PRZM/wpic/chmdat.dat"_s},
        {TModelKind::Przm, u"PRZM"_s, u"PRZM/wpic"_s},
        {TModelKind::Macro, u"MACRO"_s, u"MACRO/pest_focus.sqlite"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data.toStdString());
        SetModelAvailable(TModelKind::Przm, true);
        SetModelAvailable(TModelKind::Macro, true);
        // The first case exports into a missing directory and is asked nothing; later cases find
        // TOXSWA from the previous case and must confirm.
        if (project->HasToxswaDirectory()) ui.Answer(true, Overwrite());
        ASSERT_TRUE(ExportProject(*project, {}));
        ui.Take();
        // The model's files and bytes from the complete export, to compare after the export that
        // lacks the data.
        const QStringList before = Tree().filter(c.model + u'/');
        ASSERT_FALSE(before.isEmpty());
        // The MACRO database is closed before its data may be moved aside.
        macro->CloseMacroDatabase();
        const QString aside = InstallDir() + u"aside"_s;
        // The rename moves a single file or, in the second case, the whole wpic folder.
        ASSERT_TRUE(QDir().rename(dir + c.data, aside));
        SetModelAvailable(c.kind, false);
        ui.Answer(true, Overwrite());
        EXPECT_FALSE(ExportProject(*project, {}));
        EXPECT_EQ(ui.TakeTexts(), (QStringList{Overwrite(), NotWritten(c.model, c.data + u" is missing"_s),
                                               AllBut(c.model)}));
        // The model's earlier files are unchanged, byte for byte, while the report shows the other
        // parts were written.
        EXPECT_EQ(Tree().filter(c.model + u'/'), before);
        EXPECT_TRUE(Exists(u"P1_report.txt"_s));
        // Moving the data back lets the next case start from a complete installation.
        ASSERT_TRUE(QDir().rename(aside, dir + c.data));
    }
}

// The unfinished-export mark is written before any folder of the export is made or set aside; a rebuild
// that does not finish leaves the directory as it found it.
TEST_F(ProjectExportTest, TheUnfinishedMarkComesFirst) {
    {
        // A rebuild of a missing directory: while it lives, the directory holds exactly the
        // set-aside folder, the project marker and the unfinished mark.
        TProjectDirectoryRebuild rebuild(*project);
        const QStringList previous = PreviousExportFolders(project->Path);
        ASSERT_EQ(previous.size(), 1);
        EXPECT_TRUE(previous[0].startsWith(PreviousExportFolder));
        EXPECT_EQ(QDir(project->Path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  (QStringList{previous[0], ProjectMarkerName, ExportIncompleteMarker}));
    }
    // Ending the rebuild without finishing removes the directory it made.
    EXPECT_FALSE(QFileInfo::exists(project->Path));

    ASSERT_TRUE(ExportProject(*project, {}));
    ui.TakeTexts();
    const QStringList exported = Tree();
    {
        // Over an existing export the rebuild moves TOXSWA into the set-aside folder;
        // CreateDirectories makes new folders, but the rebuild is never finished.
        TProjectDirectoryRebuild rebuild(*project);
        EXPECT_TRUE(Exists(ExportIncompleteMarker));
        EXPECT_FALSE(Exists(u"TOXSWA"_s));
        ASSERT_EQ(PreviousExportFolders(project->Path).size(), 1);
        EXPECT_TRUE(Exists(PreviousExportFolders(project->Path)[0] + u"/TOXSWA"_s));
        project->CreateDirectories();
    }
    // The unfinished rebuild restores the earlier export exactly, hidden files and bytes included.
    EXPECT_EQ(Tree(), exported);
}

// MACRO is written before TOXSWA's rows; the scenario database, locked by another program past the
// timeout, stops the export after that: MACRO keeps what it held, as the project folder does.
TEST_F(ProjectExportTest, AFailureAfterMacroWasWrittenLeavesMacroAsBefore) {
    const int macroRunsBefore = MacroRuns();
    TConnection other;
    other.Open(DatabaseFile());
    // BEGIN IMMEDIATE takes the write lock and holds it through the export, so writing to the
    // scenario database fails after MACRO was written.
    other.Execute(u"BEGIN IMMEDIATE"_s);
    EXPECT_FALSE(ExportProject(*project, {.Report = false, .PRZM = false, .MACRO = true}));
    other.Execute(u"ROLLBACK"_s);
    other.Close();
    const QVector<TScriptedUserInterface::TEntry> shown = ui.Take();
    ASSERT_FALSE(shown.isEmpty());
    // The last message says the partial files were removed and MACRO keeps its earlier runs.
    EXPECT_EQ(shown.last().text, u"The export was not completed; the files written before the failure were "
                                 u"removed from "_s +
                                     project->Path + u". The MACRO database keeps the runs it held before."_s);
    // MACRO's run count, the missing project directory and the absent scheme rows show that
    // nothing of the failed export remains.
    EXPECT_EQ(MacroRuns(), macroRunsBefore);
    EXPECT_FALSE(QFileInfo::exists(project->Path));
    EXPECT_EQ(SchemeRows(), 0);
}

} // namespace
