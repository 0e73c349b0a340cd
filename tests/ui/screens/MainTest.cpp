/*
 * Drives the project browser with clicks and keys over a database holding the projects Alpha and
 * Beta, and checks the grids, the stored rows and the files each action leaves. The fixture makes
 * PRZM available and MACRO not, so the export dialog offers PRZM only. Answers to questions, file
 * dialogs, text prompts and modal dialogs are queued on the scripted user interface before the
 * click that raises them, and the texts shown are taken afterwards, in order. Later groups cover
 * Archive..., Open archive... and Restore... through the buttons, and a killed export: the export
 * column's state and the offer on opening to put back the export before it.
 */
#include "ScreensTest.h"

#include "domain/ProjectDirectoryRebuild.h"
#include "foundation/Installation.h"
#include "foundation/SafeFolders.h"
#include "ui/bound/DBNavigator.h"
#include "ui/screens/Main.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

// The project browser over "Alpha" and "Beta", driven by clicks.
class MainTest : public TScreensTest {
protected:
    void SetUp() override {
        TScreensTest::SetUp();
        if (HasFatalFailure()) return;
        // Set before Open, so the window starts with PRZM available and MACRO not.
        SetModelAvailable(TModelKind::Przm, true);
        SetModelAvailable(TModelKind::Macro, false);
        Open();
    }
    void TearDown() override {
        main.reset();
        // Undoes SetUp's PRZM availability once the window is gone.
        SetModelAvailable(TModelKind::Przm, false);
        TScreensTest::TearDown();
    }
    void Open() {
        // Each call builds a new window; tests reset and reopen it to have lists, rows and folders
        // read afresh on opening.
        main = std::make_unique<TfrmMain>();
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    }

    QTableView* Projects() { return Control<QTableView>(main.get(), u"grdProjects"_s); }
    QTableView* Runs() { return Control<QTableView>(main.get(), u"grdRuns"_s); }
    void Click(const QString& button) {
        QTest::mouseClick(Control<QAbstractButton>(main.get(), button), Qt::LeftButton);
    }
    // Column 0 of the current row is the project's name.
    QString CurrentProject() { return Projects()->currentIndex().siblingAtColumn(0).data().toString(); }
    QStringList Selected(int projectId) {
        // coalesce turns a NULL Selected into "", so an unselected run compares equal to an empty
        // QString.
        return Column(u"SELECT coalesce(Selected, '') FROM Runs WHERE ProjectID = ? ORDER BY RunID"_s,
                      {projectId});
    }
    // paths[project] is the project's folder, which both texts name.
    QString Saved(int project) const { return u"Saved all files at subdirectory "_s + paths[project]; }
    QString Overwrite(int project) const {
        return u"Are you sure you want to overwrite existing input files and delete existing output files at "_s +
               paths[project] + u" directories?"_s;
    }

    // Answers the export dialog with OK after checking its boxes.
    void ExportWith(bool przm, bool macro, int project = 1) {
        // Queued before the click, so the handler is in place when the dialog opens.
        AnswerModal([this, przm, macro, project](QWidget* modal) {
            EXPECT_EQ(modal->windowTitle(), u"Create project files"_s);
            EXPECT_EQ(Control<QLabel>(modal, u"pnlPath"_s)->text(), paths[project]);
            const auto* cbPRZM = Control<QCheckBox>(modal, u"cbPRZM"_s);
            const auto* cbMACRO = Control<QCheckBox>(modal, u"cbMACRO"_s);
            EXPECT_EQ(cbPRZM->isChecked(), przm);
            // A model's box is checked and enabled exactly when the model is available; TOXSWA is
            // always checked and cannot be unchecked.
            EXPECT_EQ(cbPRZM->isEnabled(), przm);
            EXPECT_EQ(cbMACRO->isChecked(), macro);
            EXPECT_EQ(cbMACRO->isEnabled(), macro);
            EXPECT_TRUE(Control<QCheckBox>(modal, u"cbTOXSWA"_s)->isChecked());
            EXPECT_FALSE(Control<QCheckBox>(modal, u"cbTOXSWA"_s)->isEnabled());
            QTest::mouseClick(Control<QPushButton>(modal, u"btnOK"_s), Qt::LeftButton);
        });
        // btnReport opens the export dialog.
        Click(u"btnReport"_s);
    }

    std::unique_ptr<TfrmMain> main;
};

TEST_F(MainTest, ShowsTheNewestProjectWithItsRunsUnderTheirCaptions) {
    EXPECT_EQ(main->windowTitle(), u"Overview of composed projects"_s);
    EXPECT_EQ(Headers(Projects()), (QStringList{u"Name"_s, u"Description"_s, u"Substance Code"_s,
                                                u"Created"_s, u"Modified"_s, u"Export"_s, u"Path"_s}));
    EXPECT_EQ(Headers(Runs()), (QStringList{u"ID"_s, u"Crop"_s, u"No in Season"_s, u"Scenario"_s,
                                            u"WaterbodyType"_s, u"#Appls."_s, u"Selected for Report"_s,
                                            u"Step 4"_s}));
    EXPECT_EQ(CurrentProject(), u"Beta"_s);
    // The list opens on the last row, which is Beta.
    EXPECT_EQ(Projects()->currentIndex().row(), Projects()->model()->rowCount() - 1);
    QStringList runs = GridColumn(Runs(), 0);
    runs.sort();
    // The grid's order need not be RunID's order, so the grid's IDs are sorted before comparing.
    EXPECT_EQ(runs, Column(u"SELECT RunID FROM Runs WHERE ProjectID = ? ORDER BY RunID"_s, {ids[1]}));
    EXPECT_EQ(Runs()->toolTip(), u"double click to select/unselect for report"_s);
    // Dates are shown as dates, without a time of day.
    for (const int column : {3, 4})
        for (const QString& date : GridColumn(Projects(), column))
            EXPECT_TRUE(QRegularExpression(u"^\\d{4}-\\d{2}-\\d{2}$"_s).match(date).hasMatch()) << date.toStdString();

    // Moving to "Alpha" shows its runs.
    QTest::mouseClick(Projects()->viewport(), Qt::LeftButton, {},
                      CellCentre(Projects(), GridColumn(Projects(), 0).indexOf(u"Alpha"_s), 0));
    EXPECT_EQ(CurrentProject(), u"Alpha"_s);
    runs = GridColumn(Runs(), 0);
    runs.sort();
    EXPECT_EQ(runs, Column(u"SELECT RunID FROM Runs WHERE ProjectID = ? ORDER BY RunID"_s, {ids[0]}));
}

// The "Step 4" column sums up each run's mitigation and stays empty for a run at Step 3.
TEST_F(MainTest, TheRunsGridShowsEachRunsStep4Mitigation) {
    // The run IDs of Beta's grid; within this test they hide the fixture's project ids.
    const QStringList ids = GridColumn(Runs(), 0);
    ASSERT_GE(ids.size(), 3);
    const struct {
        QVariant buffer;
        QVariant reduction;
        QString shown;
    } cases[] = {{10.0, 75, u"10 m, 75 %"_s}, {12.5, QVariant(), u"12.5 m"_s}, {QVariant(), 50, u"FOCUS, 50 %"_s}};
    QStringList expected(ids.size(), QString());
    int row = 0;
    for (const auto& c : cases) {
        // Each case takes the next run whose ID ends with "_pa"; row moves past it afterwards, so
        // no run gets two cases.
        while (!ids[row].endsWith(u"_pa"_s))
            ++row;
        db().Execute(u"UPDATE Runs SET BufferDistance = ?, DriftReduction = ? WHERE RunID = ?"_s,
                     {c.buffer, c.reduction, ids[row]});
        expected[row++] = c.shown;
    }
    // The update went straight to the database; refresh makes the grid read it.
    dm->tblRuns.refresh();
    EXPECT_EQ(GridColumn(Runs(), 7), expected);
}

// A double click or Space toggles the current run's "Selected for Report"; twice leaves it as it was.
TEST_F(MainTest, DoubleClickOrSpaceTogglesTheRunAndTwiceLeavesItAsItWas) {
    const struct {
        const char* name;
        int row;
        std::function<void(int)> toggle;
    } ways[] = {
        {"double click", 0,
         [this](int row) {
             // Waiting past the double click interval keeps the earlier click from pairing with
             // the first click of this one.
             QTest::qWait(QApplication::doubleClickInterval() + 50);
             QTest::mouseDClick(Runs()->viewport(), Qt::LeftButton, {}, CellCentre(Runs(), row, 0));
         }},
        {"Space", 1, [this](int) { QTest::keyClick(Runs(), Qt::Key_Space); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        // Double click works on row 0 and Space on row 1, so neither way starts from a row the
        // other changed.
        const QString runId = GridColumn(Runs(), 0).value(way.row);
        const auto stored = [&] {
            return Value(u"SELECT coalesce(Selected, '') FROM Runs WHERE RunID = ?"_s, {runId}).toString();
        };
        const QString before = stored();
        // Makes the row current, since Space acts on the current run.
        ClickCell(Runs(), way.row, 0);
        way.toggle(way.row);
        // "" becomes "Yes" and "Yes" becomes "".
        EXPECT_EQ(stored(), before.isEmpty() ? u"Yes"_s : QString());
        // Column 6 shows the stored value.
        EXPECT_EQ(GridColumn(Runs(), 6).value(way.row), stored());
        way.toggle(way.row);
        EXPECT_EQ(stored(), before);
    }
}

TEST_F(MainTest, SelectAllRunsSetsOrEmptiesEveryRunOfTheProjectOnly) {
    const QStringList alpha = Selected(ids[0]);
    auto* cbSelect = Control<QCheckBox>(main.get(), u"cbSelect"_s);
    // The box starts checked: the first click empties every Beta run, the second sets each to
    // "Yes", and Alpha's runs keep their values throughout.
    EXPECT_TRUE(cbSelect->isChecked());
    Click(u"cbSelect"_s);
    for (const QString& selected : Selected(ids[1]))
        EXPECT_EQ(selected, QString());
    for (const QString& shown : GridColumn(Runs(), 6))
        EXPECT_EQ(shown, QString());
    Click(u"cbSelect"_s);
    for (const QString& selected : Selected(ids[1]))
        EXPECT_EQ(selected, u"Yes"_s);
    EXPECT_EQ(Selected(ids[0]), alpha);
}

TEST_F(MainTest, RemoveRunDeletesTheCurrentRunAfterTheQuestion) {
    const int before = Value(u"SELECT count(*) FROM Runs WHERE ProjectID = ?"_s, {ids[1]}).toInt();
    ClickCell(Runs(), 0, 0);
    const QString runId = GridColumn(Runs(), 0).value(0);
    // A No to "Are you sure?" leaves the count as it was.
    ui.Answer(false, u"Are you sure?"_s);
    Click(u"btnRemoveRun"_s);
    EXPECT_EQ(ui.TakeTexts(), QStringList{u"Are you sure?"_s});
    EXPECT_EQ(Value(u"SELECT count(*) FROM Runs WHERE ProjectID = ?"_s, {ids[1]}).toInt(), before);

    ui.Answer(true, u"Are you sure?"_s);
    Click(u"btnRemoveRun"_s);
    // Discards the question's text.
    ui.TakeTexts();
    EXPECT_EQ(Value(u"SELECT count(*) FROM Runs WHERE RunID = ?"_s, {runId}).toInt(), 0);
    EXPECT_FALSE(GridColumn(Runs(), 0).contains(runId));
}

TEST_F(MainTest, WithoutRunsRemoveAndEditSayNoRunsAvailable) {
    // The runs go from the database behind the window's back; moving to the first project and back
    // to the last reads Beta's runs again.
    db().Execute(u"DELETE FROM Runs WHERE ProjectID = ?"_s, {ids[1]});
    // Moving away and back reads the runs of "Beta" again.
    auto* navigator = Control<TDBNavigator>(main.get(), u"DBNavigator1"_s);
    QTest::mouseClick(navigator->button(TDBNavigator::First), Qt::LeftButton);
    QTest::mouseClick(navigator->button(TDBNavigator::Last), Qt::LeftButton);
    ASSERT_EQ(CurrentProject(), u"Beta"_s);
    EXPECT_EQ(Runs()->model()->rowCount(), 0);
    Click(u"btnRemoveRun"_s);
    Click(u"btnEdit"_s);
    // With no runs, both buttons only show the message.
    EXPECT_EQ(ui.TakeTexts(), (QStringList{u"No runs available."_s, u"No runs available."_s}));
}

TEST_F(MainTest, ExportWritesTheChosenFilesAndAsksBeforeOverwriting) {
    // Exports Beta, the project that is current on opening.
    ExportWith(true, false);
    EXPECT_EQ(ui.TakeTexts(), QStringList{Saved(1)});
    EXPECT_TRUE(QFileInfo::exists(paths[1] + u"/Beta_report.txt"_s));
    EXPECT_FALSE(QDir(paths[1] + u"/PRZM"_s).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));
    // Only Beta's folder is written; Alpha gets no report.
    EXPECT_FALSE(QFileInfo::exists(paths[0] + u"/Alpha_report.txt"_s));

    // The user's own file in the earlier export stays when the overwrite is declined.
    QFile output(paths[1] + u"/TOXSWA/output.txt"_s);
    ASSERT_TRUE(output.open(QIODevice::WriteOnly));
    output.close();
    // Declining shows only the question: no "Saved" message, and the user's file stays.
    ui.Answer(false, Overwrite(1));
    ExportWith(true, false);
    EXPECT_EQ(ui.TakeTexts(), QStringList{Overwrite(1)});
    EXPECT_TRUE(output.exists());

    // PRZM unavailable: offered unchecked and disabled, and no PRZM files are written.
    SetModelAvailable(TModelKind::Przm, false);
    ui.Answer(true, Overwrite(1));
    ExportWith(false, false);
    // With PRZM unavailable it is offered unchecked and disabled; Yes to the overwrite deletes the
    // earlier output, the user's file too, and leaves the PRZM folder empty.
    EXPECT_EQ(ui.TakeTexts(), (QStringList{Overwrite(1), Saved(1)}));
    EXPECT_FALSE(output.exists());
    EXPECT_TRUE(QDir(paths[1] + u"/PRZM"_s).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));
    EXPECT_TRUE(QFileInfo::exists(paths[1] + u"/Beta_report.txt"_s));
}

// Exports and edits keep the list in the order of creation, and the project clicked stays current.
TEST_F(MainTest, TheProjectListKeepsTheOrderOfCreation) {
    const QStringList created = {u"Alpha"_s, u"Beta"_s};
    ASSERT_EQ(GridColumn(Projects(), 0), created);
    // Alpha, Beta, then Alpha again: the overwrite question is answered Yes only when a TOXSWA
    // folder already exists.
    for (const int project : {0, 1, 0}) {
        ClickCell(Projects(), project, 0);
        ASSERT_EQ(CurrentProject(), created[project]);
        if (QFileInfo::exists(paths[project] + u"/TOXSWA"_s)) ui.Answer(true, Overwrite(project));
        ExportWith(true, false, project);
        // The last text, since the overwrite question may come first.
        EXPECT_EQ(ui.TakeTexts().last(), Saved(project));
        EXPECT_EQ(GridColumn(Projects(), 0), created);
        EXPECT_EQ(CurrentProject(), created[project]);
        // The edit dialog is closed with OK and nothing changed.
        AnswerModal([](QWidget* modal) {
            QTest::mouseClick(Control<QPushButton>(modal, u"btnOK"_s), Qt::LeftButton);
        });
        Click(u"btnEdit"_s);
        EXPECT_EQ(GridColumn(Projects(), 0), created);
        EXPECT_EQ(CurrentProject(), created[project]);
    }
    ClickCell(Projects(), 1, 0);
    EXPECT_EQ(CurrentProject(), u"Beta"_s);
    main.reset();
    // The window is rebuilt to check the project it opens on.
    Open();
    EXPECT_EQ(CurrentProject(), u"Beta"_s) << "opens on the newest";
}

// The copy's name and description are checked while the dialog is open: a refused one stays there for
// correction, and a suggestion too long for a project is shown whole with a message.
TEST_F(MainTest, CopyRefusesANameWhileTheDialogIsOpen) {
    // 95 characters; with "Copy_of_" in front the suggested description has 103, over the limit of
    // 100.
    const QString longDescription = QString(95, u'd');
    db().Execute(u"UPDATE Projects SET Name = 'LongProjectNameX', Description = ? WHERE ProjectID = ?"_s,
                 {longDescription, ids[1]});
    // Reopened, so the window reads the changed name and description.
    main.reset();
    Open();
    // 24 characters, over the 20 allowed for a name; it is offered whole anyway.
    const QString tooLong = u"Copy_of_LongProjectNameX"_s;
    struct TTry {
        QString name;
        QString refusal;
    } tries[] = {
        {QString(), u"Enter project name"_s},
        {u"Alpha"_s, u"Project name already exists"_s},
    };
    AnswerModal([&](QWidget* modal) {
        auto* name = Control<QLineEdit>(modal, u"edtNameNew"_s);
        EXPECT_EQ(name->text(), tooLong);
        // The message comes on opening and again when OK is clicked.
        EXPECT_EQ(ui.TakeTexts(),
                  QStringList{u"The name "_s + tooLong + u" is longer than 20 characters: please shorten it."_s});
        auto* ok = Control<QPushButton>(modal, u"btnOK"_s);
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_EQ(ui.TakeTexts(),
                  QStringList{u"The name "_s + tooLong + u" is longer than 20 characters: please shorten it."_s});
        // An empty name and an existing name are each refused; the dialog stays open and keeps the
        // text typed.
        for (const TTry& t : tries) {
            name->selectAll();
            QTest::keyClick(name, Qt::Key_Delete);
            QTest::keyClicks(name, t.name);
            QTest::mouseClick(ok, Qt::LeftButton);
            EXPECT_EQ(ui.TakeTexts(), QStringList{t.refusal});
            EXPECT_TRUE(modal->isVisible());
            EXPECT_EQ(name->text(), t.name);
        }
        name->setCursorPosition(name->text().size());
        // "Alpha" plus "2" gives the free name "Alpha2"; the description is then refused and focus
        // moves to it.
        QTest::keyClicks(name, u"2"_s);
        QTest::mouseClick(ok, Qt::LeftButton);
        auto* description = Control<QLineEdit>(modal, u"edtDescNew"_s);
        EXPECT_EQ(ui.TakeTexts(),
                  QStringList{u"The project description has 103 characters, more than 100: please shorten it."_s});
        EXPECT_TRUE(modal->isVisible());
        EXPECT_EQ(description->text(), u"Copy_of_"_s + longDescription);
        EXPECT_EQ(modal->focusWidget(), description);
        description->setCursorPosition(description->text().size());
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(description, Qt::Key_Backspace);
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    Click(u"btnCopy"_s);
    // The last text, since the created runs message comes before it.
    EXPECT_EQ(ui.TakeTexts().last(), u"New project created: Alpha2"_s);
    EXPECT_EQ(CurrentProject(), u"Alpha2"_s);
    EXPECT_EQ(Value(u"SELECT Description FROM Projects WHERE Name = 'Alpha2'"_s).toString(),
              u"Copy_of_"_s + longDescription.left(92));
}

TEST_F(MainTest, CancelledExportDialogWritesNothing) {
    AnswerModal([](QWidget* modal) {
        QTest::mouseClick(Control<QPushButton>(modal, u"btnCancel"_s), Qt::LeftButton);
    });
    Click(u"btnReport"_s);
    // Cancel writes no report.
    EXPECT_FALSE(QFileInfo::exists(paths[1] + u"/Beta_report.txt"_s));
}

TEST_F(MainTest, CopyStoresTheCopyUnderTheNameEnteredAndMakesItCurrent) {
    AnswerModal([](QWidget* modal) {
        EXPECT_EQ(modal->windowTitle(), u"Copy Project"_s);
        EXPECT_EQ(Control<QLineEdit>(modal, u"edtName"_s)->text(), u"Beta"_s);
        EXPECT_EQ(Control<QLineEdit>(modal, u"edtDesc"_s)->text(), u"about Beta"_s);
        auto* name = Control<QLineEdit>(modal, u"edtNameNew"_s);
        EXPECT_EQ(name->text(), u"Copy_of_Beta"_s);
        EXPECT_EQ(Control<QLineEdit>(modal, u"edtDescNew"_s)->text(), u"Copy_of_about Beta"_s);
        EXPECT_EQ(modal->focusWidget(), name);
        name->selectAll();
        QTest::keyClicks(name, u"Gamma"_s);
        QTest::mouseClick(Control<QPushButton>(modal, u"btnOK"_s), Qt::LeftButton);
    });
    Click(u"btnCopy"_s);
    // The runs are counted first, then the new project is named, and the copy becomes current.
    EXPECT_EQ(ui.TakeTexts(), (QStringList{u"Created runs: 8"_s, u"New project created: Gamma"_s}));
    EXPECT_EQ(CurrentProject(), u"Gamma"_s);
    const int copyId = Value(u"SELECT ProjectID FROM Projects WHERE Name = 'Gamma'"_s).toInt();
    EXPECT_EQ(Value(u"SELECT count(*) FROM Runs WHERE ProjectID = ?"_s, {copyId}).toInt(),
              Value(u"SELECT count(*) FROM Runs WHERE ProjectID = ?"_s, {ids[1]}).toInt());
    EXPECT_EQ(Runs()->model()->rowCount(),
              Value(u"SELECT count(*) FROM Runs WHERE ProjectID = ?"_s, {copyId}).toInt());

    // Cancel stores nothing.
    AnswerModal([](QWidget* modal) {
        QTest::mouseClick(Control<QPushButton>(modal, u"btnCancel"_s), Qt::LeftButton);
    });
    Click(u"btnCopy"_s);
    // Alpha, Beta and Gamma: the cancelled copy adds no project.
    EXPECT_EQ(Value(u"SELECT count(*) FROM Projects"_s).toInt(), 3);
}

TEST_F(MainTest, NavigatorDeleteAsksTwiceAndKeepsTheFilesOnNo) {
    // Exported first, so there are files to keep or delete.
    ExportWith(true, false);
    ui.TakeTexts();
    auto* navigator = Control<TDBNavigator>(main.get(), u"DBNavigator1"_s);
    // No to the first question keeps the project and asks nothing further.
    ui.Answer(false, u"Remove project: Beta"_s);
    QTest::mouseClick(navigator->button(TDBNavigator::Delete), Qt::LeftButton);
    EXPECT_EQ(ui.TakeTexts(), QStringList{u"Remove project: Beta"_s});
    EXPECT_EQ(Value(u"SELECT count(*) FROM Projects WHERE Name = 'Beta'"_s).toInt(), 1);

    ui.Answer(true, u"Remove project: Beta"_s);
    // Yes, then No to the files: the project and its runs go, its folder stays.
    ui.Answer(false, u"Also delete created files?"_s);
    QTest::mouseClick(navigator->button(TDBNavigator::Delete), Qt::LeftButton);
    EXPECT_EQ(ui.TakeTexts(), (QStringList{u"Remove project: Beta"_s, u"Also delete created files?"_s}));
    EXPECT_EQ(Value(u"SELECT count(*) FROM Projects WHERE Name = 'Beta'"_s).toInt(), 0);
    EXPECT_EQ(Value(u"SELECT count(*) FROM Runs WHERE ProjectID = ?"_s, {ids[1]}).toInt(), 0);
    EXPECT_TRUE(QFileInfo(paths[1]).isDir());
    EXPECT_EQ(GridColumn(Projects(), 0), QStringList{u"Alpha"_s});
}

TEST_F(MainTest, NavigatorDeleteWithItsFilesRemovesTheDirectory) {
    ExportWith(true, false);
    ui.TakeTexts();
    // Yes to both: the folder and Beta's TOXSWA map go too.
    ui.Answer(true, u"Remove project: Beta"_s);
    ui.Answer(true, u"Also delete created files?"_s);
    QTest::mouseClick(Control<TDBNavigator>(main.get(), u"DBNavigator1"_s)->button(TDBNavigator::Delete),
                      Qt::LeftButton);
    using TKind = TScriptedUserInterface::TKind;
    EXPECT_EQ(ui.Take(), (QVector<TScriptedUserInterface::TEntry>{
                             {TKind::DestructiveQuestion, u"Remove project: Beta"_s},
                             {TKind::DestructiveQuestion, u"Also delete created files?"_s},
                             {TKind::Information, u"All created files deleted!"_s}}));
    EXPECT_FALSE(QFileInfo::exists(paths[1]));
    EXPECT_EQ(Value(u"SELECT count(*) FROM ToxswaMap WHERE Name = 'Beta'"_s).toInt(), 0);
}

TEST_F(MainTest, ViewReportWithoutAReportSaysHowToMakeOne) {
    Click(u"btnViewReport"_s);
    EXPECT_EQ(
        ui.TakeTexts(),
        QStringList{u"Report not available. Please create it with aid 'Export FOCUS input...' button"_s});
}

// The report of an export that was killed half way is shown with a warning; a finished one without.
TEST_F(MainTest, ViewReportWarnsOfAnUnfinishedExport) {
    // Exported so that a report exists; the first pass is without the marker, the second with it.
    ExportWith(true, false);
    ui.TakeTexts();
    for (const bool unfinished : {false, true}) {
        if (unfinished) {
            // The marker file in the project folder stands for an export that never finished.
            QFile marker(paths[1] + u'/' + ExportIncompleteMarker);
            ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
        }
        QString shown;
        // The report opens in a modal whose title names the report file; the handler closes it at
        // once.
        AnswerModal([&shown](QWidget* modal) {
            shown = modal->windowTitle();
            modal->close();
        });
        Click(u"btnViewReport"_s);
        EXPECT_TRUE(shown.contains(u"Beta_report.txt"_s)) << shown.toStdString();
        const QStringList warnings =
            unfinished ? QStringList{u"The last export of this project did not finish: the report may be "
                                     u"incomplete and may not match the model files. Export the project again."_s}
                       : QStringList();
        EXPECT_EQ(ui.TakeTexts(), warnings);
    }
}

TEST_F(MainTest, ClosingClosesTheLists) {
    // Closing hides the window and closes both lists.
    Click(u"BitBtn1"_s);
    EXPECT_FALSE(main->isVisible());
    EXPECT_FALSE(dm->qryProjects.active());
    EXPECT_FALSE(dm->tblRuns.active());
}

} // namespace

namespace {

// Archive..., Open archive... and Restore...: the current project into an archive, the archive checked,
// and the project recreated from it after it was removed, under another project root.
TEST_F(MainTest, ArchiveOpenArchiveAndRestoreThroughTheButtons) {
    // Inside the test's projects directory, outside the working installation.
    const QString archive = projectsDir.filePath(u"Beta.kelvo.zip"_s);
    ui.AnswerPath(archive);
    Click(u"btnArchive"_s);
    // The file dialog's title, then the result.
    EXPECT_EQ(ui.TakeTexts(), (QStringList{u"Archive project Beta"_s, u"Archived project Beta in "_s + archive}));
    ASSERT_TRUE(QFileInfo::exists(archive));

    ui.AnswerPath(archive);
    Click(u"btnOpenArchive"_s);
    const QStringList opened = ui.TakeTexts();
    // The dialog's title, then a summary of the archive ending in the checksum verdict.
    ASSERT_EQ(2, opened.size());
    EXPECT_TRUE(opened[1].startsWith(archive + u": project Beta, "_s) && opened[1].endsWith(u"every checksum right"_s))
        << opened[1].toStdString();

    // Cancelled: nothing asked further, nothing written.
    ui.AnswerPath(QString());
    Click(u"btnRestore"_s);
    EXPECT_EQ(ui.TakeTexts(), QStringList{u"Restore project from archive"_s});

    // Beta's runs with their report choice, taken before removal; only their count is compared
    // after restoring.
    const QStringList rows = Column(u"SELECT RunID || '|' || coalesce(Selected, '') FROM Runs WHERE ProjectID = ? "
                                    u"ORDER BY RunID"_s,
                                    {ids[1]});
    // Beta removed as a user removes it, with its files: its TOXSWA map goes too, and so its name is free
    // again (a map keeps the name of its project taken).
    ui.Answer(true, u"Remove project: Beta"_s);
    ui.Answer(true, u"Also delete created files?"_s);
    QTest::mouseClick(Control<TDBNavigator>(main.get(), u"DBNavigator1"_s)->button(TDBNavigator::Delete),
                      Qt::LeftButton);
    EXPECT_EQ(ui.TakeTexts(), (QStringList{u"Remove project: Beta"_s, u"Also delete created files?"_s,
                                           u"All created files deleted!"_s}));
    // Noted before restoring, which must not change it even though another root is chosen.
    const QString defaultRoot = DefaultProjectRoot();
    const QString root = projectsDir.filePath(u"restored"_s);
    ASSERT_TRUE(QDir().mkpath(root));
    // Two paths queued: the archive first, then the project root.
    ui.AnswerPath(archive);
    ui.AnswerPath(root);
    Click(u"btnRestore"_s);
    const QStringList restored = ui.TakeTexts();
    // Two dialog titles and the result.
    ASSERT_EQ(3, restored.size()) << restored.join(u" / "_s).toStdString();
    EXPECT_EQ(u"Restored project Beta from "_s + archive, restored[2]);
    EXPECT_EQ(u"Beta"_s, CurrentProject());
    EXPECT_EQ(QStringList{root + u"/Beta"_s}, Column(u"SELECT Path FROM Projects WHERE Name = 'Beta'"_s, {}));
    EXPECT_EQ(defaultRoot, DefaultProjectRoot());
    const QString id = Column(u"SELECT ProjectID FROM Projects WHERE Name = 'Beta'"_s, {}).value(0);
    const QStringList after = Column(u"SELECT RunID || '|' || coalesce(Selected, '') FROM Runs WHERE ProjectID = ? "
                                     u"ORDER BY RunID"_s,
                                     {id});
    EXPECT_EQ(rows.size(), after.size());
    // The project marker is written into the restored folder.
    EXPECT_TRUE(QFileInfo::exists(root + u"/Beta/.kelvo-project"_s));
}

// Restore... of a project whose name is taken asks for another, offering a free one, until the user types
// a name a new project can take or cancels; the project goes into the root chosen, the default root stays.
TEST_F(MainTest, RestoreAsksForAnotherNameWhileTheNameIsRefused) {
    const QString archive = projectsDir.filePath(u"Beta.kelvo.zip"_s);
    ui.AnswerPath(archive);
    Click(u"btnArchive"_s);
    ASSERT_EQ(2, ui.TakeTexts().size());
    const QString root = projectsDir.filePath(u"restored"_s);
    ASSERT_TRUE(QDir().mkpath(root));
    const QString defaultRoot = DefaultProjectRoot();
    // Name and folder of every project in creation order: unchanged after a cancel, one row longer
    // after a restore.
    const QString projects = u"SELECT Name || '|' || Path FROM Projects ORDER BY ProjectID"_s;
    const QStringList before = Column(projects, {});
    using K = TScriptedUserInterface::TKind;
    using TEntries = QVector<TScriptedUserInterface::TEntry>;
    // The name question offers a free name with "_2" appended in brackets.
    const TEntries asked = {{K::FileQuestion, u"Restore project from archive"_s},
                            {K::FileQuestion, u"Project root for Beta"_s},
                            {K::TextQuestion, u"Beta: Project name already exists\nRestore the project as: [Beta_2]"_s}};

    // Cancelled at the name: nothing restored, nothing made in the root.
    ui.AnswerPath(archive);
    ui.AnswerPath(root);
    // An empty text cancels at the name question.
    ui.AnswerText(QString());
    Click(u"btnRestore"_s);
    EXPECT_EQ(ui.Take(), asked);
    EXPECT_EQ(before, Column(projects, {}));
    // Nothing made in the root, hidden files included.
    EXPECT_EQ(QStringList(), QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));

    // A name taken in another letter case, and one no project may have, are asked again; a free one is
    // taken.
    ui.AnswerPath(archive);
    ui.AnswerPath(root);
    // "alpha" is taken by Alpha regardless of letter case and gets "alpha_2" offered; "Be/ta" has
    // an invalid character and gets nothing offered; " Beta_2 " is stored without its spaces.
    ui.AnswerText(u"alpha"_s);
    ui.AnswerText(u"Be/ta"_s);
    ui.AnswerText(u" Beta_2 "_s);
    Click(u"btnRestore"_s);
    const TEntries again = {
        {K::TextQuestion, u"alpha: Project name already exists\nRestore the project as: [alpha_2]"_s},
        {K::TextQuestion, u"Be/ta: invalid character (/ \\ : ? \" < > |)\nRestore the project as: []"_s},
        {K::Information, u"Restored project Beta_2 from "_s + archive}};
    EXPECT_EQ(ui.Take(), asked + again);
    EXPECT_EQ(u"Beta_2"_s, CurrentProject());
    EXPECT_EQ(before + QStringList{u"Beta_2|"_s + root + u"/Beta_2"_s}, Column(projects, {}));
    EXPECT_TRUE(QFileInfo::exists(root + u"/Beta_2/.kelvo-project"_s));
    const QString id = Column(u"SELECT ProjectID FROM Projects WHERE Name = 'Beta_2'"_s, {}).value(0);
    // The restored project has as many runs as Beta.
    EXPECT_EQ(Column(u"SELECT count(*) FROM Runs WHERE ProjectID = ?"_s, {ids[1]}),
              Column(u"SELECT count(*) FROM Runs WHERE ProjectID = ?"_s, {id}));
    EXPECT_EQ(defaultRoot, DefaultProjectRoot());
}

// Archive... onto an existing file asks "Replace FILE?": No leaves the file as it was, Yes replaces it; a
// path inside the working installation is refused with the reason.
TEST_F(MainTest, ArchiveAsksBeforeReplacingAFileAndRefusesKelvosOwnDirectories) {
    const QString archive = projectsDir.filePath(u"Beta.kelvo.zip"_s);
    const QString question = u"Replace %1?"_s.arg(archive);
    using K = TScriptedUserInterface::TKind;
    const struct {
        bool yes;
        QVector<TScriptedUserInterface::TEntry> entries;
        bool replaced;
    } cases[] = {
        {false, {{K::FileQuestion, u"Archive project Beta"_s}, {K::DestructiveQuestion, question}}, false},
        {true,
         {{K::FileQuestion, u"Archive project Beta"_s},
          {K::DestructiveQuestion, question},
          {K::Information, u"Archived project Beta in "_s + archive}},
         true},
    };
    // Each case first writes a file of the user's own; afterwards it starts with "PK", the zip
    // signature, only if it was replaced.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.yes ? "Yes" : "No");
        QFile old(archive);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the user's own file");
        old.close();
        ui.AnswerPath(archive);
        ui.Answer(c.yes, question);
        Click(u"btnArchive"_s);
        EXPECT_EQ(ui.Take(), c.entries);
        QFile after(archive);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll().startsWith("PK"), c.replaced);
    }

    // A path inside the working installation; the refusal names that installation by its canonical
    // path.
    const QString inside = InstallDir() + u"Beta.kelvo.zip"_s;
    ui.AnswerPath(inside);
    Click(u"btnArchive"_s);
    EXPECT_EQ(ui.Take(), (QVector<TScriptedUserInterface::TEntry>{
                             {K::FileQuestion, u"Archive project Beta"_s},
                             {K::Error, u"Cannot write %1: it lies inside the working installation %2"_s.arg(
                                            inside, QDir(InstallDir()).canonicalPath())}}));
    // Nothing written there.
    EXPECT_FALSE(QFileInfo::exists(inside));
}

} // namespace

namespace {

// Every path below dir (links not followed) with its file's bytes.
QMap<QString, QByteArray> Tree(const QString& dir) {
    // Keys are paths relative to dir, so trees of different folders compare; a directory, or a
    // file that cannot be opened, is recorded as "/".
    QMap<QString, QByteArray> files;
    // Without FollowSymlinks a link is listed but not entered.
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        QFile file(info.filePath());
        files[QDir(dir).relativeFilePath(info.filePath())] =
            info.isFile() && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("/");
    }
    return files;
}

// Both projects exported once; their folders then left as a killed export leaves them.
class MainKilledExportTest : public MainTest {
protected:
    // Column 5 of the projects grid is "Export".
    static constexpr int exportColumn = 5;

    void ExportBoth() {
        // Alpha then Beta, each made current before its export, so exported[project] holds that
        // project's tree.
        for (const int project : {0, 1}) {
            ClickCell(Projects(), project, 0);
            ExportWith(true, false, project);
            ASSERT_EQ(ui.TakeTexts(), QStringList{Saved(project)});
            exported << Tree(paths[project]);
        }
    }
    // Marked, the earlier export set aside in a marked folder, part of the new one written.
    void LeaveAsAKilledExport(int project) {
        // Marker first, then the earlier export moved whole into a marked staging folder, then a
        // half-written TOXSWA folder; the rename fails the helper if an entry cannot be moved.
        const QString dir = paths[project];
        QFile marker(dir + u'/' + ExportIncompleteMarker);
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
        marker.write("unfinished");
        marker.close();
        const QString previous = MakeStagingFolder(dir, PreviousExportFolder);
        QFile mark(previous + u'/' + PreviousExportMark);
        ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
        mark.close();
        const QString report = QFileInfo(dir).fileName() + u"_report.txt"_s;
        // Only entries that exist are moved; MACRO is absent, since it was never exported.
        for (const QString& entry : {u"TOXSWA"_s, u"PRZM"_s, u"MACRO"_s, report})
            if (QFileInfo::exists(dir + u'/' + entry)) {
                ASSERT_TRUE(QDir().rename(dir + u'/' + entry, previous + u'/' + entry));
            }
        ASSERT_TRUE(QDir().mkpath(dir + u"/TOXSWA"_s));
        QFile half(dir + u"/TOXSWA/half.txt"_s);
        ASSERT_TRUE(half.open(QIODevice::WriteOnly));
    }
    QString PutBack(int project) const {
        // The question names the project's folder.
        return u"The last export of %1 did not finish. Put the files of the export before it back?"_s.arg(
            paths[project]);
    }
    QStringList States() { return GridColumn(Projects(), exportColumn); }

    QList<QMap<QString, QByteArray>> exported;
};

// The export column says what each project's folder holds: nothing, a whole export, or a killed one.
TEST_F(MainKilledExportTest, TheExportColumnSaysWhetherTheExportIsWholeOrIncomplete) {
    const QString none = u"not exported"_s;
    const QString whole = u"exported"_s;
    const QString incomplete = u"export incomplete"_s;
    // Neither project has been exported yet.
    EXPECT_EQ(States(), (QStringList{none, none}));
    ClickCell(Projects(), 1, 0);
    ExportWith(true, false);
    EXPECT_EQ(ui.TakeTexts(), QStringList{Saved(1)});
    EXPECT_EQ(States(), (QStringList{none, whole}));
    ASSERT_NO_FATAL_FAILURE(LeaveAsAKilledExport(1));
    EXPECT_EQ(States(), (QStringList{none, incomplete}));
    // A mark in a folder without any export is an incomplete export too.
    QFile marker(paths[0] + u'/' + ExportIncompleteMarker);
    // Alpha's folder may not exist yet, since Alpha has not been exported.
    ASSERT_TRUE(QDir().mkpath(paths[0]));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    EXPECT_EQ(States(), (QStringList{incomplete, incomplete}));
}

// Opening the browser asks, once per project whose export was killed and in the list's order, whether to
// put the export before it back: Yes puts it back whole, No leaves the folder as it is and the next
// opening asks again; a folder that cannot be put back shows why, and the next project is still asked.
TEST_F(MainKilledExportTest, OpeningOffersToPutBackTheExportBeforeAKilledOne) {
    // The helpers assert inside themselves; ASSERT_NO_FATAL_FAILURE stops the test when they
    // failed.
    ASSERT_NO_FATAL_FAILURE(ExportBoth());
    // Closed before the folders are changed, so the next opening finds them killed.
    main.reset();
    for (const int project : {0, 1})
        ASSERT_NO_FATAL_FAILURE(LeaveAsAKilledExport(project));
    // Beta's folder as the killed export left it; No must leave it byte for byte.
    const QMap<QString, QByteArray> killedBeta = Tree(paths[1]);

    using K = TScriptedUserInterface::TKind;
    ui.Answer(true, PutBack(0));
    ui.Answer(false, PutBack(1));
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(ui.Take(),
              (QVector<TScriptedUserInterface::TEntry>{{K::Question, PutBack(0)}, {K::Question, PutBack(1)}}));
    EXPECT_EQ(Tree(paths[0]), exported[0]);
    EXPECT_EQ(Tree(paths[1]), killedBeta);
    // Alpha is whole again, Beta still incomplete.
    EXPECT_EQ(States(), (QStringList{u"exported"_s, u"export incomplete"_s}));

    main.reset();
    ui.Answer(true, PutBack(1));
    ASSERT_NO_FATAL_FAILURE(Open());
    // Only Beta is asked; Alpha's folder no longer holds a killed export.
    EXPECT_EQ(ui.TakeTexts(), QStringList{PutBack(1)});
    EXPECT_EQ(Tree(paths[1]), exported[1]);
    EXPECT_EQ(States(), (QStringList{u"exported"_s, u"exported"_s}));

    // Nothing left to offer: nothing is asked.
    main.reset();
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(ui.Take(), QVector<TScriptedUserInterface::TEntry>());

    // Alpha's folder is marked as another project's: Yes is refused with the reason, Beta is asked next.
    main.reset();
    for (const int project : {0, 1})
        ASSERT_NO_FATAL_FAILURE(LeaveAsAKilledExport(project));
    QFile alphaMarker(paths[0] + u'/' + ProjectMarkerName);
    ASSERT_TRUE(alphaMarker.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A marker for an ID that is not Alpha's makes the folder another project's, so putting it
    // back is refused and the folder left untouched.
    alphaMarker.write(ProjectMarkerText(ids[0] + 100));
    alphaMarker.close();
    const QMap<QString, QByteArray> killedAlpha = Tree(paths[0]);
    ui.Answer(true, PutBack(0));
    ui.Answer(true, PutBack(1));
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(ui.Take(), (QVector<TScriptedUserInterface::TEntry>{
                             {K::Question, PutBack(0)},
                             {K::Error, u"The project directory \"%1\" is not deleted: it is the folder of another "
                                        u"project or of another working installation."_s.arg(paths[0])},
                             {K::Question, PutBack(1)}}));
    EXPECT_EQ(Tree(paths[0]), killedAlpha);
    EXPECT_EQ(Tree(paths[1]), exported[1]);
    EXPECT_EQ(States(), (QStringList{u"export incomplete"_s, u"exported"_s}));
}

} // namespace
