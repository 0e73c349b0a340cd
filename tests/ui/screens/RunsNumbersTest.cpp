/*
 * Drives the runs editor through typed buffer distances and application rates under a chosen
 * default locale, then checks the database. SetUp opens the projects, locates project ids[1],
 * opens and refreshes the runs, and stores the D4 run found by the query as parent. Each case
 * opens a fresh editor and types into a grid cell. An accepted value is committed with OK and read
 * back. A refused one must show exactly one message, after which Cancel must leave the database
 * snapshot unchanged.
 */
#include "ScreensTest.h"

#include "store/Locate.h"
#include "support/DefaultLocale.h"
#include "support/NumberCases.h"
#include "ui/screens/Runs.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace {

// The runs editor on "Beta", its numbers typed by a person under a comma-decimal and a point-decimal format.
class RunsNumbersTest : public TScreensTest {
protected:
    void SetUp() override {
        TScreensTest::SetUp();
        // Stops when the base setup failed fatally, so dm is not used half-prepared.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(dm->OpenProjects());
        ASSERT_TRUE(LocateByIntegerKeys(dm->qryProjects, {ids[1]}));
        ASSERT_TRUE(dm->OpenRuns());
        dm->RefreshRuns();
        // parent is the RunID used both to find its grid row and to read back what was stored.
        parent = Value(u"SELECT RunID FROM Runs WHERE ProjectID = ? AND LocationCode = 'D4' AND RunID LIKE "
                       u"'%_pa' ORDER BY RunID"_s,
                       {ids[1]})
                     .toString();
    }
    void TearDown() override {
        // The window is destroyed before the runs and projects close; dm is checked because setup
        // may have stopped early.
        runs.reset();
        if (dm) {
            dm->CloseRuns();
            dm->CloseProjects();
        }
        TScreensTest::TearDown();
    }
    void Open() {
        runs = std::make_unique<TfrmRuns>();
        runs->setWindowModality(Qt::ApplicationModal);
        runs->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(runs.get()));
        // Waits until the modal window is exposed, plus a short pause, before any click reaches
        // it.
        QTest::qWait(10);
    }
    QTableView* Grid(const QString& name) { return Control<QTableView>(runs.get(), name); }
    void Click(const QString& button) {
        QTest::mouseClick(Control<QPushButton>(runs.get(), button), Qt::LeftButton);
    }
    // Row of parent in the first column of grdRuns; -1 if the run is not listed.
    int ParentRow() { return static_cast<int>(GridColumn(Grid(u"grdRuns"_s), 0).indexOf(parent)); }
    // Types the text into a cell and commits it with Enter; a refused text is taken back with Esc.
    void TypeInto(QTableView* view, int row, int column, const QString& text) {
        ClickCell(view, row, column);
        // Waiting past the double-click interval keeps this click from pairing with a later one;
        // if no editor has opened by then, F2 opens one.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        if (QApplication::focusWidget() == view) QTest::keyClick(view, Qt::Key_F2);
        QWidget* editor = QApplication::focusWidget();
        // This ASSERT only returns from the helper, so the test keeps running after a failure
        // here.
        ASSERT_NE(editor, view);
        // Selecting all makes the typed text replace the cell's old value.
        if (auto* line = qobject_cast<QLineEdit*>(editor)) line->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::qWait(10);
    }

    QString parent;
    std::unique_ptr<TfrmRuns> runs;
};

// A buffer or a rate is read in the user's format or with a decimal point, never with a group separator:
// "0,050" is no buffer of 50 m, nor "12,500" one of 12,500 m, and what is stored is the number read.
TEST_F(RunsNumbersTest, ATypedBufferOrRateIsReadInTheUsersFormatWithoutGroupSeparators) {
    const QString bufferOf = u"SELECT BufferDistance FROM Runs WHERE RunID = ?"_s;
    const QString rateOf = u"SELECT Rate FROM Applications WHERE RunID = ? AND ApplicationNr = 1"_s;
    const QString notANumber = u"is not a valid floating point value"_s;
    // Refused marks a case whose only message must start with refusal. For example, German
    // "12.500" is stored as 12.5 because the point reads as a decimal, while British "12,500" is
    // refused.
    const struct {
        QLocale locale;
        bool rate;
        QString typed;
        double stored;   // NaN: refused
        QString refusal; // its beginning
    } cases[] = {
        {German(), false, u"12,5"_s, 12.5, {}},
        {German(), false, u"12.500"_s, 12.5, {}},
        {German(), false, u"20,25"_s, 20.25, {}},
        {German(), false, u"0,050"_s, Refused, u"The buffer must be at least the FOCUS distance of "_s},
        {British(), false, u"12.5"_s, 12.5, {}},
        {British(), false, u"12,500"_s, Refused, u"'12,500' "_s + notANumber},
        {German(), true, u"1,5"_s, 1.5, {}},
        {German(), true, u"0.750"_s, 0.75, {}},
        {British(), true, u"2.25"_s, 2.25, {}},
        {British(), true, u"1,500"_s, Refused, u"'1,500' "_s + notANumber},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString() + " under " + c.locale.name().toStdString());
        // The locale applies only for this iteration, and the snapshot is taken before the editor
        // opens.
        const TDefaultLocale user(c.locale);
        const QStringList before = Snapshot();
        Open();
        ClickCell(Grid(u"grdRuns"_s), ParentRow(), TfrmRuns::ColNumber);
        // A rate goes into row 0 of grdApplications, which the read-back query takes as
        // application 1 of parent.
        if (c.rate)
            TypeInto(Grid(u"grdApplications"_s), 0, TfrmRuns::ColRate, c.typed);
        else
            TypeInto(Grid(u"grdRuns"_s), ParentRow(), TfrmRuns::ColBuffer, c.typed);
        if (std::isnan(c.stored)) {
            const QStringList shown = ui.TakeTexts();
            ASSERT_EQ(shown.size(), 1) << shown.join(u'|').toStdString();
            EXPECT_TRUE(shown[0].startsWith(c.refusal)) << shown[0].toStdString();
            // Esc takes back the refused editor text before Cancel, and the database must then
            // match the earlier snapshot.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            Click(u"btnCancel"_s);
            ui.Take();
            runs.reset();
            EXPECT_EQ(Snapshot(), before);
            continue;
        }
        Click(u"btnOK"_s);
        EXPECT_EQ(ui.TakeTexts(), QStringList());
        runs.reset();
        // Exact comparison holds because 12.5, 20.25, 0.75, 1.5 and 2.25 are exact in binary
        // floating point.
        EXPECT_EQ(Value(c.rate ? rateOf : bufferOf, {parent}).toDouble(), c.stored);
    }
}

} // namespace
