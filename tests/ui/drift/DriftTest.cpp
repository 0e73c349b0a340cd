/*
 * Drives the drift calculator window by keyboard and mouse as a user would, and checks its shown
 * figures against the JSON that kelvo-cli prints for the same installation and matching arguments.
 * The fixture builds and shows a fresh window after the data module fixture has set up, and
 * destroys it before that fixture tears down. Helpers find controls by object name, step lists
 * with arrow keys so every intermediate item becomes current, and type a rate and leave it with
 * Tab. Further tests cover buffers and drift reductions with the deposition chart against
 * kelvo-cli's curve file, saving a bitmap of the window, printing and placement over a launcher
 * window.
 */
#include "ui/drift/Drift.h"
#include "domain/Crop.h"
#include "drift/DriftCalculation.h"
#include "foundation/ConcreteCollections.h"
#include "support/DataModuleTest.h"
#include "support/DefaultLocale.h"
#include "ui/app/AppTestSupport.h"

#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QScreen>
#include <QTest>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// The drift calculator on a fresh installation, driven through its lists and its rate.
class DriftTest : public TDataModuleTest {
protected:
    void SetUp() override {
        TDataModuleTest::SetUp();
        // A fatal failure in the base setup leaves drift null; TearDown's reset of a null pointer
        // does nothing.
        if (HasFatalFailure()) return;
        drift = std::make_unique<TfrmDrift>();
        drift->show();
        // Tests check focus and send keys right away, so the window must be on screen first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(drift.get()));
    }
    void TearDown() override {
        // The window goes before the base fixture's teardown, the reverse of the order SetUp built
        // them in.
        drift.reset();
        TDataModuleTest::TearDown();
    }

    template <typename T> T* Control(const QString& name) {
        T* control = drift->findChild<T*>(name);
        // The failure names the missing control, but null is still returned, so a caller that
        // dereferences it crashes the test.
        EXPECT_NE(control, nullptr) << name.toStdString();
        return control;
    }
    QString Text(const QString& edit) { return Control<QLineEdit>(edit)->text(); }
    // Chooses an item of a list with the keyboard, as a user would after opening it.
    void Choose(const QString& combo, const QString& item) {
        auto* box = Control<QComboBox>(combo);
        const int index = box->findText(item);
        // findText gives -1 for an absent item; the assertion returns only from this helper, and
        // the test goes on from its caller.
        ASSERT_GE(index, 0) << item.toStdString();
        box->setFocus();
        // One key press per item, e.g. index 0 to 3 takes three Down presses, so each item on the
        // way becomes current in turn as it would for a user.
        while (box->currentIndex() < index)
            QTest::keyClick(box, Qt::Key_Down);
        while (box->currentIndex() > index)
            QTest::keyClick(box, Qt::Key_Up);
    }
    void TypeRate(const QString& rate) {
        auto* edit = Control<QLineEdit>(u"edtRate"_s);
        edit->setFocus();
        edit->selectAll();
        // Select all plus Delete empties the field; with an empty rate nothing is typed
        // afterwards, so the field stays empty.
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, rate);
        // Leaving with Tab finishes the entry as a user would; the tests read the results only
        // after it.
        QTest::keyClick(edit, Qt::Key_Tab);
    }

    // kelvo-cli's numbers for the same inputs.
    QJsonObject Cli(const QStringList& arguments) {
        QProcess cli;
        // KELVO_CLI is the program's path; --install-dir points it at the same installation the
        // window reads, and --json makes it print one JSON object.
        cli.start(QString::fromUtf8(KELVO_CLI),
                  QStringList{u"--install-dir"_s, InstallDir(), u"--json"_s, u"drift"_s} + arguments);
        // After a timeout or a nonzero exit the failure is recorded but the output is still
        // parsed; output that is no JSON object gives an empty object, whose key checks then fail.
        EXPECT_TRUE(cli.waitForFinished(30000));
        EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
        return QJsonDocument::fromJson(cli.readAllStandardOutput()).object();
    }
    // Parsed in the default locale, the one the window formats with, so a decimal comma reads
    // back; text that is no number gives 0.
    static double Number(const QString& text) { return QLocale().toDouble(text); }

    std::unique_ptr<TfrmDrift> drift;
};

TEST_F(DriftTest, StartsOnTheFirstCropOneApplicationAndFocusValues) {
    EXPECT_EQ(drift->windowTitle(), u"Calculation of drift loading into surface water"_s);
    // Defaults on opening: rate 1000, the first crop and water body, one application, FOCUS
    // values.
    EXPECT_EQ(Text(u"edtRate"_s), u"1000"_s);
    EXPECT_EQ(Control<QComboBox>(u"cmbCrop"_s)->currentIndex(), 0);
    EXPECT_EQ(Control<QComboBox>(u"cmbNumber"_s)->currentText(), u"1"_s);
    EXPECT_EQ(Control<QComboBox>(u"cmbWater"_s)->currentIndex(), 0);
    EXPECT_EQ(Control<QComboBox>(u"cmbMitigation"_s)->currentText(), u"FOCUS values"_s);
    EXPECT_EQ(Text(u"edtApplications"_s), u"1"_s);
    EXPECT_EQ(drift->focusWidget(), Control<QLineEdit>(u"edtRate"_s));
    // Only that each result reads as a number; its value is checked against kelvo-cli in the next
    // test.
    for (const QString& result : {u"edtDrift1"_s, u"edtDrift2"_s, u"edtDrift3"_s, u"edtMassLoading"_s,
                                  u"edtConcentration"_s, u"edtRegA"_s})
        EXPECT_NO_THROW(ReadNumber(Text(result))) << result.toStdString();
}

TEST_F(DriftTest, NumbersAgreeWithKelvoCli) {
    struct TCase {
        QString crop;
        QString number;
        QString water;
        QString mitigation;
        QString rate;
        QStringList arguments;
    };
    // Each case sets the window and gives kelvo-cli the same inputs; an option left out must mean
    // the window's default, e.g. no --rate for 1000 and no --apps for 1.
    const TCase cases[] = {
        {u"Maize"_s,
         u"1"_s,
         u"focus_ditch"_s,
         u"FOCUS values"_s,
         u"1000"_s,
         {u"--crop"_s, u"Maize"_s, u"--water"_s, u"focus_ditch"_s}},
        {u"Vines, late applns"_s,
         u"3"_s,
         u"focus_stream"_s,
         u"FOCUS values"_s,
         u"250"_s,
         {u"--crop"_s, u"Vines, late applns"_s, u"--water"_s, u"focus_stream"_s, u"--apps"_s, u"3"_s,
          u"--rate"_s, u"250"_s}},
        {u"Maize"_s,
         u"1"_s,
         u"focus_pond"_s,
         u"10"_s,
         u"1000"_s,
         {u"--crop"_s, u"Maize"_s, u"--water"_s, u"focus_pond"_s, u"--mitigation"_s, u"10"_s}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        // A crop missing from this installation's list skips its case instead of failing it.
        if (Control<QComboBox>(u"cmbCrop"_s)->findText(c.crop) < 0) continue;
        // The crop is chosen first because a crop can fix the number of applications, as the
        // aerial test shows.
        Choose(u"cmbCrop"_s, c.crop);
        Choose(u"cmbNumber"_s, c.number);
        Choose(u"cmbWater"_s, c.water);
        Choose(u"cmbMitigation"_s, c.mitigation);
        TypeRate(c.rate);
        const QJsonObject cli = Cli(c.arguments);
        // Each pair maps a window field to the JSON key holding kelvo-cli's value for it.
        const std::pair<QString, QString> fields[] = {{u"edtDrift1"_s, u"driftNear"_s},
                                                      {u"edtDrift2"_s, u"driftFar"_s},
                                                      {u"edtDrift3"_s, u"meanDeposition"_s},
                                                      {u"edtMassLoading"_s, u"massLoading"_s},
                                                      {u"edtConcentration"_s, u"concentration"_s},
                                                      {u"edtDistanceCropDrift1"_s, u"nearEdge"_s},
                                                      {u"edtDistanceCropDrift2"_s, u"farEdge"_s},
                                                      {u"edtRegA"_s, u"A"_s}};
        for (const auto& [edit, key] : fields) {
            ASSERT_TRUE(cli.contains(key)) << key.toStdString();
            const double expected = cli.value(key).toDouble();
            // 5e-5 absolute covers the rounding of the shown text, and 1e-7 relative grows with
            // the value: an expected 2000 allows 5e-5 + 2e-4 = 2.5e-4.
            EXPECT_NEAR(Number(Text(edit)), expected, 5e-5 + std::abs(expected) * 1e-7) << edit.toStdString();
        }
    }
}

TEST_F(DriftTest, AnAerialCropFixesOneApplication) {
    // Three applications first, so the check after the aerial crop shows it resetting the count to
    // 1 rather than keeping the default.
    Choose(u"cmbNumber"_s, u"3"_s);
    EXPECT_EQ(Text(u"edtApplications"_s), u"3"_s);
    Choose(u"cmbCrop"_s, u"Appln, aerial"_s);
    auto* number = Control<QComboBox>(u"cmbNumber"_s);
    EXPECT_FALSE(number->isEnabled());
    EXPECT_EQ(number->currentText(), u"1"_s);
    EXPECT_EQ(Text(u"edtApplications"_s), u"1"_s);
    Choose(u"cmbCrop"_s, u"Maize"_s);
    // Leaving the aerial crop enables the list again.
    EXPECT_TRUE(number->isEnabled());
}

// Without a rate no loading is shown, so none of an earlier water body stays beside the new deposition.
TEST_F(DriftTest, AnEmptyRateShowsNoLoading) {
    // Precondition: the default rate shows a loading, so the empty field later means something.
    ASSERT_NE(Text(u"edtMassLoading"_s), QString());
    const QString mean = Text(u"edtDrift3"_s);
    TypeRate(QString());
    Choose(u"cmbWater"_s, u"focus_stream"_s);
    // The water body change still recomputes the deposition while the rate is empty.
    EXPECT_NE(Text(u"edtDrift3"_s), mean);
    EXPECT_EQ(Text(u"edtMassLoading"_s), QString());
    EXPECT_EQ(Text(u"edtConcentration"_s), QString());
}

TEST_F(DriftTest, ARateThatIsNoNumberIsReported) {
    TypeRate(u"abc"_s);
    // Exactly one message for the Tab out of "abc", and no loading shown.
    EXPECT_EQ(ui.TakeTexts(), QStringList{u"'abc' is not a valid floating point value"_s});
    EXPECT_EQ(Text(u"edtMassLoading"_s), QString());
}

// A rate that is no number stops only the results: every choice still brings its own distances and
// regression terms, and the results follow the rate once it is a number again.
TEST_F(DriftTest, ChoicesMadeWhileTheRateIsNoNumberStillTakeEffect) {
    // The same comparison and tolerance as in NumbersAgreeWithKelvoCli, for one field at a time.
    const auto expectCli = [&](const QJsonObject& cli, const std::pair<QString, QString>& field) {
        const auto& [edit, key] = field;
        ASSERT_TRUE(cli.contains(key)) << key.toStdString();
        const double expected = cli.value(key).toDouble();
        EXPECT_NEAR(Number(Text(edit)), expected, 5e-5 + std::abs(expected) * 1e-7) << edit.toStdString();
    };
    // These fields depend on crop, water body and buffer only, so they must follow the choices
    // even without a rate.
    const std::pair<QString, QString> terms[] = {{u"edtRegA"_s, u"A"_s},
                                                 {u"edtDistanceCropDrift1"_s, u"nearEdge"_s},
                                                 {u"edtDistanceCropDrift2"_s, u"farEdge"_s},
                                                 {u"edtDrift3"_s, u"meanDeposition"_s}};
    const QStringList maize = {u"--crop"_s, u"Maize"_s, u"--water"_s, u"focus_stream"_s};

    TypeRate(u"abc"_s);
    Choose(u"cmbCrop"_s, u"Maize"_s);
    Choose(u"cmbWater"_s, u"focus_stream"_s);
    // Each choice made while the rate reads "abc" may repeat its message; any count above zero is
    // accepted, but no other text.
    const QStringList shown = ui.TakeTexts();
    EXPECT_FALSE(shown.isEmpty());
    for (const QString& text : shown)
        EXPECT_EQ(text, u"'abc' is not a valid floating point value"_s);
    // No --rate is given, since the terms compared do not depend on it.
    const QJsonObject focus = Cli(maize);
    for (const auto& field : terms)
        expectCli(focus, field);

    Choose(u"cmbMitigation"_s, u"10"_s);
    // Discards what the mitigation choice showed; the rate still reads "abc".
    ui.Take();
    EXPECT_EQ(Text(u"edtDistanceCrop"_s), u"10"_s);
    // Fetched with --rate 250 ahead of typing it, so the rate-free terms match now and loading and
    // concentration match once 250 is typed.
    const QJsonObject mitigated = Cli(maize + QStringList{u"--mitigation"_s, u"10"_s, u"--rate"_s, u"250"_s});
    for (const auto& field : terms)
        expectCli(mitigated, field);

    TypeRate(u"250"_s);
    // A valid rate shows nothing.
    EXPECT_EQ(ui.TakeTexts(), QStringList());
    expectCli(mitigated, {u"edtMassLoading"_s, u"massLoading"_s});
    expectCli(mitigated, {u"edtConcentration"_s, u"concentration"_s});
}

TEST_F(DriftTest, AMitigationDistanceOf10HidesTheBankDistance) {
    Choose(u"cmbWater"_s, u"focus_ditch"_s);
    // The ditch width as shown, read before the buffer is set; with a width of 1 the far edge
    // expected is 11.00.
    const QString width = Text(u"edtWidth"_s);
    Choose(u"cmbMitigation"_s, u"10"_s);
    EXPECT_EQ(Text(u"edtDistanceCrop"_s), u"10"_s);
    // The near edge moves out to the buffer, shown with two decimals in the user's format.
    EXPECT_EQ(Text(u"edtDistanceCropDrift1"_s), QLocale().toString(10.0, 'f', 2));
    EXPECT_EQ(Text(u"edtDistanceCropDrift2"_s), QLocale().toString(10.0 + width.toDouble(), 'f', 2));
    EXPECT_FALSE(Control<QLineEdit>(u"edtDistance"_s)->isVisible());
    EXPECT_FALSE(Control<QLabel>(u"lblTopOfBank"_s)->isVisible());
    // lblWater takes the place of lblTopOfBank, and goes back after the bank distance.
    auto* water = Control<QLabel>(u"lblWater"_s);
    // A short wait lets the layout settle before label positions are compared.
    QTest::qWait(10);
    EXPECT_EQ(water->x(), Control<QLabel>(u"lblTopOfBank"_s)->x());
    Choose(u"cmbMitigation"_s, u"FOCUS values"_s);
    QTest::qWait(10);
    EXPECT_TRUE(Control<QLineEdit>(u"edtDistance"_s)->isVisible());
    // With FOCUS values the bank distance field comes back and the water label sits to its right
    // again.
    EXPECT_GT(water->x(), Control<QLineEdit>(u"edtDistance"_s)->x());
}

// Step 4: a typed buffer and each drift reduction give kelvo-cli's mitigated figures, the Step 3 mean
// beside them, and the curve with the mitigated series; a buffer nearer than the FOCUS distance is
// refused and the distance in use comes back.
TEST_F(DriftTest, ATypedBufferAndEachReductionBesideStep3WithTheCurve) {
    Choose(u"cmbCrop"_s, u"Maize"_s);
    Choose(u"cmbWater"_s, u"focus_ditch"_s);
    auto* chart = Control<QChartView>(u"chtDeposition"_s);
    // The chart is hidden until the curve box is checked; showing it widens the window by more
    // than the chart's own width.
    EXPECT_FALSE(chart->isVisible());
    const QSize narrow = drift->size();
    QTest::mouseClick(Control<QCheckBox>(u"chkCurve"_s), Qt::LeftButton);
    ASSERT_TRUE(chart->isVisible());
    EXPECT_GT(drift->width(), narrow.width() + chart->width());
    // Series names in the chart's order; series 1 and 2 are read by index further down.
    const auto seriesNames = [chart] {
        QStringList names;
        for (const QAbstractSeries* series : chart->chart()->series())
            names << series->name();
        return names;
    };
    EXPECT_EQ(seriesNames(), (QStringList{u"Water body"_s, u"Step 3"_s, u"Near edge, far edge, mean"_s}));
    // The Step 3 field stays hidden while FOCUS values are in use.
    EXPECT_FALSE(Control<QLineEdit>(u"edtStep3Drift"_s)->isVisible());

    auto* mitigation = Control<QComboBox>(u"cmbMitigation"_s);
    // Types into the editable list's line edit and commits with Return; selectAll makes the text
    // replace what was there.
    const auto typeDistance = [mitigation](const QString& text) {
        mitigation->setFocus();
        mitigation->lineEdit()->selectAll();
        QTest::keyClicks(mitigation->lineEdit(), text);
        QTest::keyClick(mitigation->lineEdit(), Qt::Key_Return);
    };
    typeDistance(u"12.5"_s);
    // The typed buffer becomes the near-edge distance.
    EXPECT_EQ(Text(u"edtDistanceCropDrift1"_s), QLocale().toString(12.5, 'f', 2));
    const QStringList reductions = {u"none"_s, u"50 %"_s, u"75 %"_s, u"90 %"_s, u"95 %"_s};
    QPointF axisRange;
    // One list item per reduction, so the loop below covers each of them.
    ASSERT_EQ(Control<QComboBox>(u"cmbReduction"_s)->count(), reductions.size());
    // Outside the working installation, where kelvo-cli writes no file; each reduction replaces the last curve.
    const QTemporaryDir elsewhere;
    const QString curveFile = elsewhere.filePath(u"curve.csv"_s);
    for (const QString& reduction : reductions) {
        SCOPED_TRACE(reduction.toStdString());
        Choose(u"cmbReduction"_s, reduction);
        // "50 %" loses its last two characters, " %", giving "50"; "none" stands for 0.
        const QString percent = reduction == u"none"_s ? u"0"_s : reduction.chopped(2);
        // --force goes with writing over the curve file that the previous reduction left.
        const QJsonObject cli = Cli({u"--crop"_s, u"Maize"_s, u"--water"_s, u"focus_ditch"_s, u"--mitigation"_s,
                                     u"12.5"_s, u"--reduction"_s, percent, u"--curve"_s, curveFile, u"--force"_s});
        for (const auto& [edit, key] : {std::pair{u"edtDrift3"_s, u"meanDeposition"_s},
                                        std::pair{u"edtStep3Drift"_s, u"step3MeanDeposition"_s},
                                        std::pair{u"edtDrift1"_s, u"driftNear"_s},
                                        std::pair{u"edtMassLoading"_s, u"massLoading"_s}}) {
            const double expected = cli.value(key).toDouble();
            EXPECT_NEAR(Number(Text(edit)), expected, 5e-5 + expected * 1e-7) << edit.toStdString();
        }
        EXPECT_TRUE(Control<QLineEdit>(u"edtStep3Drift"_s)->isVisible());
        EXPECT_EQ(seriesNames(),
                  (QStringList{u"Water body"_s, u"Step 3"_s, u"Mitigated"_s, u"Near edge, far edge, mean"_s}));
        // The reduction moves the mitigated curve, never the axis, and the curve stays inside it.
        const auto* axis = static_cast<QLogValueAxis*>(chart->chart()->axes(Qt::Vertical).front());
        // A log axis has min above 0, so the point is null only before the first reduction; that
        // range is kept and each later reduction must show the same.
        if (axisRange.isNull()) axisRange = {axis->min(), axis->max()};
        EXPECT_EQ(QPointF(axis->min(), axis->max()), axisRange);
        // Both curves are drawn through points of kelvo-cli's curve, fewer of them, and the lines between
        // them pass within half a pixel (0.1 % of the decades shown) of every point of it.
        QFile csv(curveFile);
        ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
        // trimmed drops the final newline, so no empty last line remains, and mid(1) drops the
        // header.
        const QList<QByteArray> lines = csv.readAll().trimmed().split('\n').mid(1);
        // The number of decades shown: an axis from 1e-3 to 1e2 gives 5, so 0.001 of it allows
        // 0.005 in log10.
        const double decades = std::log10(axis->max() / axis->min());
        // Series 1, "Step 3", is matched with CSV column 1, and series 2, "Mitigated", with column
        // 2.
        for (const auto& [index, column] : {std::pair{1, 1}, std::pair{2, 2}}) {
            const auto* series = static_cast<QLineSeries*>(chart->chart()->series()[index]);
            const QList<QPointF> drawn = series->points();
            ASSERT_GE(drawn.size(), 2);
            // The drawn curve keeps fewer than half of the CSV's points and runs from exactly 0.25
            // m to 50 m.
            EXPECT_LT(drawn.size(), lines.size() / 2);
            EXPECT_EQ(drawn.front().x(), 0.25);
            EXPECT_EQ(drawn.back().x(), 50.0);
            qsizetype segment = 0;
            for (const QByteArray& line : lines) {
                const QList<QByteArray> cells = line.split(',');
                const double x = cells[0].toDouble();
                const double y = cells[column].toDouble();
                while (segment + 2 < drawn.size() && drawn[segment + 1].x() < x) ++segment;
                const QPointF a = drawn[segment];
                const QPointF b = drawn[segment + 1];
                // Where the CSV point is one of the drawn points, its value must be kept to within
                // a relative 1e-9.
                if (x == a.x()) {
                    EXPECT_NEAR(a.y(), y, y * 1e-9) << x;
                }
                // Straight line in log10(y) between a and b, as the log axis draws it: x halfway
                // between them gives the mean of their logs.
                const double onLine = std::log10(a.y()) + (x - a.x()) / (b.x() - a.x()) *
                                                              (std::log10(b.y()) - std::log10(a.y()));
                EXPECT_LE(std::fabs(onLine - std::log10(y)) / decades, 0.001) << "at " << x << " m";
            }
        }
    }

    // Nearer than the FOCUS distance of 1.30 m: refused, the buffer of 12.5 m stays.
    const QString mean = Text(u"edtDrift3"_s);
    // 1 m is below the FOCUS distance of 1.30 m: refused, and the mean stays that of 12.5 m.
    typeDistance(u"1"_s);
    EXPECT_EQ(ui.TakeTexts(),
              QStringList{u"The buffer must be at least the FOCUS distance of 1.30 m for this crop and water body"_s});
    EXPECT_EQ(mitigation->currentText(), u"12.5"_s);
    EXPECT_EQ(Text(u"edtDrift3"_s), mean);

    Choose(u"cmbReduction"_s, u"none"_s);
    // The list still stands on "FOCUS values" under the typed distance: down to 5 m and back up.
    QTest::keyClick(mitigation, Qt::Key_Down);
    // The first listed buffer is 5 m.
    EXPECT_EQ(Text(u"edtDistanceCrop"_s), u"5"_s);
    Choose(u"cmbMitigation"_s, u"FOCUS values"_s);
    // Back on FOCUS values the Step 3 field and the mitigated series go.
    EXPECT_FALSE(Control<QLineEdit>(u"edtStep3Drift"_s)->isVisible());
    EXPECT_EQ(seriesNames(), (QStringList{u"Water body"_s, u"Step 3"_s, u"Near edge, far edge, mean"_s}));
}

// A typed buffer is read once, in the user's format or with a decimal point and never with a group
// separator, and the number read is what is checked, shown and computed, as kelvo-cli drift computes it.
TEST_F(DriftTest, ATypedBufferIsReadInTheUsersFormatAndComputedAsRead) {
    Choose(u"cmbCrop"_s, u"Maize"_s);
    Choose(u"cmbWater"_s, u"focus_ditch"_s);
    // Fetched once for 12.5 m: every case accepted below reads as 12.5 and must reproduce these
    // figures.
    const QJsonObject cli =
        Cli({u"--crop"_s, u"Maize"_s, u"--water"_s, u"focus_ditch"_s, u"--mitigation"_s, u"12.5"_s});
    auto* mitigation = Control<QComboBox>(u"cmbMitigation"_s);
    const QString inside = u"The buffer must be at least the FOCUS distance of 1.30 m for this crop and water body"_s;
    // German "12,5" and "12,500" use the decimal comma; "12.500" is read with a point as 12.5, not
    // as 12500; "0,050" and "0.050" are 0.05, under 1.30 m; British "12,500" is refused, since a
    // group separator is never accepted.
    const struct {
        QLocale locale;
        QString typed;
        QString refusal;
    } cases[] = {
        {German(), u"12,5"_s, {}},
        {German(), u"12.500"_s, {}},
        {German(), u"12,500"_s, {}},
        {German(), u"0,050"_s, inside},
        {British(), u"12.5"_s, {}},
        {British(), u"12,500"_s, u"'12,500' is not a buffer distance: give a number of metres from 1.30 to 100"_s},
        {British(), u"0.050"_s, inside},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString() + " under " + c.locale.name().toStdString());
        // Makes c.locale the default while this case runs, for typing and for the expected texts.
        const TDefaultLocale user(c.locale);
        // Back to the FOCUS values through the first listed distance: the list stands on them under a typed one.
        QTest::keyClick(mitigation, Qt::Key_Down);
        QTest::keyClick(mitigation, Qt::Key_Up);
        ASSERT_EQ(mitigation->currentText(), u"FOCUS values"_s);
        const QString focusMean = Text(u"edtDrift3"_s);
        mitigation->setFocus();
        mitigation->lineEdit()->selectAll();
        QTest::keyClicks(mitigation->lineEdit(), c.typed);
        QTest::keyClick(mitigation->lineEdit(), Qt::Key_Return);
        // A refusal shows exactly its message and leaves FOCUS values and their mean as they were.
        if (!c.refusal.isEmpty()) {
            EXPECT_EQ(ui.TakeTexts(), QStringList{c.refusal});
            EXPECT_EQ(mitigation->currentText(), u"FOCUS values"_s);
            EXPECT_EQ(Text(u"edtDrift3"_s), focusMean);
            continue;
        }
        EXPECT_EQ(ui.TakeTexts(), QStringList());
        // The value read is shown back in the user's format: "12,5" under German, "12.5" under
        // British.
        const QString shown = QLocale().toString(12.5);
        EXPECT_EQ(mitigation->currentText(), shown);
        EXPECT_EQ(Text(u"edtDistanceCrop"_s), shown);
        EXPECT_EQ(Text(u"edtDistanceCropDrift1"_s), QLocale().toString(12.5, 'f', 2));
        for (const auto& [edit, key] : {std::pair{u"edtDrift3"_s, u"meanDeposition"_s},
                                        std::pair{u"edtStep3Drift"_s, u"step3MeanDeposition"_s},
                                        std::pair{u"edtMassLoading"_s, u"massLoading"_s}}) {
            const double expected = cli.value(key).toDouble();
            EXPECT_NEAR(Number(Text(edit)), expected, 5e-5 + expected * 1e-7) << edit.toStdString();
        }
    }
}

TEST_F(DriftTest, SaveScreenWritesABitmapWithTheCloseButtonOnly) {
    QTemporaryDir dir;
    const QString file = dir.filePath(u"drift"_s);
    // The answer holds no suffix; the bitmap is looked for at the path with ".bmp" added.
    ui.AnswerPath(file);
    QTest::mouseClick(Control<QPushButton>(u"btnSave"_s), Qt::LeftButton);
    ui.Take();
    const QImage image(file + u".bmp"_s, "BMP");
    ASSERT_FALSE(image.isNull());
    // The bitmap has the window's size, and both buttons are visible again after saving.
    EXPECT_EQ(image.size(), drift->size());
    EXPECT_TRUE(Control<QPushButton>(u"btnSave"_s)->isVisible());
    EXPECT_TRUE(Control<QPushButton>(u"btnPrint"_s)->isVisible());

    // Cancelling the question writes nothing.
    ui.AnswerPath(QString());
    QTest::mouseClick(Control<QPushButton>(u"btnSave"_s), Qt::LeftButton);
    ui.Take();
    // An empty answer cancels: the folder still holds the single bitmap from before.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

TEST_F(DriftTest, SaveScreenAsksBeforeReplacingTheBitmapItAddsTheSuffixTo) {
    QTemporaryDir dir;
    const QString file = dir.filePath(u"drift.bmp"_s);
    const auto writeOld = [&] {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // "earlier picture" is 15 bytes, the size checked after a No.
        old.write("earlier picture");
    };
    writeOld();
    // The question names the file with its suffix, although the answer lacks it.
    const QString question = u"Replace %1?"_s.arg(file);

    ui.AnswerPath(dir.filePath(u"drift"_s));
    ui.Answer(false, question);
    QTest::mouseClick(Control<QPushButton>(u"btnSave"_s), Qt::LeftButton);
    ui.Take();
    // No leaves the old 15 bytes.
    EXPECT_EQ(QFileInfo(file).size(), qint64(15));

    ui.AnswerPath(dir.filePath(u"drift"_s));
    ui.Answer(true, question);
    QTest::mouseClick(Control<QPushButton>(u"btnSave"_s), Qt::LeftButton);
    ui.Take();
    // Yes replaces them with a bitmap of the window's size.
    EXPECT_EQ(QImage(file, "BMP").size(), drift->size());
}

// A link is never written through, whatever it names; the file it names stays as it was.
TEST_F(DriftTest, SaveScreenRefusesALink) {
    QTemporaryDir dir;
    const QString target = dir.filePath(u"target.bmp"_s);
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("earlier picture");
    file.close();
    const QString link = dir.filePath(u"drift.bmp"_s);
    // QFile::link makes a symbolic link to the target.
    ASSERT_TRUE(QFile::link(target, link));
    ui.AnswerPath(link);
    QTest::mouseClick(Control<QPushButton>(u"btnSave"_s), Qt::LeftButton);
    // The dialog's title, then the refusal naming the link; the target keeps its 15 bytes and the
    // link stays a link.
    EXPECT_EQ(ui.TakeTexts(), (QStringList{u"Save Screen"_s, u"Cannot write %1: it is a symbolic link"_s.arg(link)}));
    EXPECT_EQ(QFileInfo(target).size(), qint64(15));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

TEST_F(DriftTest, PrintsPortraitAndPlacesItselfOverTheLauncher) {
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(u"drift.pdf"_s));
    // The window prints itself into a PDF file; more than 1000 bytes means something was drawn.
    drift->PrintTo(printer);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Portrait);
    EXPECT_GT(QFileInfo(dir.filePath(u"drift.pdf"_s)).size(), 1000);
    EXPECT_TRUE(Control<QPushButton>(u"btnClose"_s)->isVisible());

    // Centred 21 pixels above the launcher where the screen has room; never partly off the screen.
    QWidget launcher;
    const QRect area = launcher.screen()->availableGeometry();
    // The launcher is 30 px below the top of the available area and spans its width.
    launcher.setGeometry(area.left(), area.top() + 30, area.width(), 200);
    launcher.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&launcher));
    drift->PlaceOver(launcher);
    const QRect l = launcher.frameGeometry();
    // The frame top lands 21 px above the launcher's frame top, centred on it to within a pixel.
    EXPECT_EQ(drift->frameGeometry().top(), l.top() - 21);
    EXPECT_LE(std::abs(drift->frameGeometry().center().x() - l.center().x()), 1);
    // A 300 by 200 launcher at the top-left corner and at the bottom-right corner: both times the
    // window must lie wholly inside the available area.
    for (const QPoint corner : {area.topLeft(), area.bottomRight() - QPoint(300, 200)}) {
        launcher.setGeometry(QRect(corner, QSize(300, 200)));
        drift->PlaceOver(launcher);
        EXPECT_TRUE(area.contains(drift->frameGeometry())) << corner.x() << "," << corner.y();
    }
}

} // namespace
