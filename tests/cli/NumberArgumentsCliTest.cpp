/*
 * Runs kelvo-cli with its locale variables set to German or British and checks how typed numbers
 * are read: a drift rate, a drift buffer, a project's buffer and a run's rates. TypedNumberCases
 * supplies each typed text with its expected German and British reading, NaN meaning refused. A
 * reading is judged by its effect: the mass loading or deposition of the run made under the locale
 * must equal that of a reference run made in the C locale with the number written plainly, and a
 * refused edit must leave the stored values as they were. Run finds one run of a project by its
 * id.
 */
#include "support/KelvoTest.h"
#include "support/NumberCases.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>

using namespace Qt::Literals::StringLiterals;

namespace {

// err is kept whole, so refusals are compared after trimming the final newline.
struct TCliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// kelvo-cli's numbers typed by a person, in a process whose regional settings are German (comma decimals)
// or British: read as the windows read them, in the user's format or with a decimal point, never with a
// group separator.
class NumberArgumentsCliTest : public TInstallationTest {
protected:
    // All three locale variables get the same name, since LC_ALL overrides the other two and
    // LC_NUMERIC governs the number format; the rest of the environment is inherited.
    TCliRun Cli(const QStringList& arguments, const QString& localeName) const {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString& name : {u"LANG"_s, u"LC_ALL"_s, u"LC_NUMERIC"_s})
            environment.insert(name, localeName);
        process.setProcessEnvironment(environment);
        process.start(QString::fromUtf8(KELVO_CLI),
                      QStringList{u"--install-dir"_s, InstallDir()} + arguments);
        // Drift and project commands get 120 s before the wait gives up and a failure is reported.
        EXPECT_TRUE(process.waitForFinished(120000)) << "kelvo-cli did not end";
        TCliRun run;
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }
    // Defaults to the C locale, so reference runs and project queries are not affected by the
    // locale under test.
    QJsonObject Json(const QStringList& arguments, const QString& localeName = u"C"_s) const {
        const TCliRun run = Cli(QStringList{u"--json"_s} + arguments, localeName);
        EXPECT_EQ(run.exitCode, 0) << arguments.join(u' ').toStdString() << ": " << run.err.toStdString();
        return QJsonDocument::fromJson(run.out.toUtf8()).object();
    }
    // Drift for Maize into a FOCUS ditch, the same crop and water body as the locale runs, so
    // their results are comparable.
    QJsonObject Drift(const QStringList& arguments, const QString& localeName = u"C"_s) const {
        return Json(QStringList{u"drift"_s, u"--crop"_s, u"Maize"_s, u"--water"_s, u"focus_ditch"_s} +
                        arguments,
                    localeName);
    }
    // Scans the project's runs for the id; when none matches, the test is marked failed and an
    // empty object is returned, whose fields then read as null.
    QJsonObject Run(const QString& project, const QString& runId) const {
        for (const QJsonValue& run : Json({u"project"_s, u"runs"_s, project})[u"runs"_s].toArray())
            if (run[u"runId"_s].toString() == runId) return run.toObject();
        ADD_FAILURE() << "no run " << runId.toStdString();
        return {};
    }
};

// Locale names passed unchanged as LANG, LC_ALL and LC_NUMERIC.
const QString German = u"de_DE.UTF-8"_s;
const QString British = u"en_GB.UTF-8"_s;

// The rate of kelvo-cli drift is read as every window reads a typed number.
TEST_F(NumberArgumentsCliTest, TheDriftRateIsReadAsEveryReaderOfATypedNumberReadsIt) {
    // Each distinct expected rate costs one reference run: texts that read to the same value reuse
    // the cached mass loading.
    QHash<double, double> massLoadings; // by rate, computed from the rate written plainly
    for (const TTypedNumberCase& c : TypedNumberCases()) {
        // No rate is a meaning of its own: no mass loading.
        if (c.text.trimmed().isEmpty()) continue;
        for (const auto& [localeName, expected] :
             {std::pair{German, c.german}, std::pair{British, c.british}}) {
            SCOPED_TRACE(c.text.toStdString() + " under " + localeName.toStdString());
            const QStringList arguments = {u"--json"_s,  u"drift"_s,       u"--crop"_s, u"Maize"_s,
                                           u"--water"_s, u"focus_ditch"_s, u"--rate"_s, c.text};
            const TCliRun run = Cli(arguments, localeName);
            // NaN marks a text the locale must refuse; the refusal quotes the text as typed.
            if (std::isnan(expected)) {
                EXPECT_EQ(run.exitCode, 1) << run.out.toStdString();
                EXPECT_EQ(run.err.trimmed(), u"'%1' is not a valid floating point value"_s.arg(c.text));
                continue;
            }
            ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
            // The reference rate is written with 17 significant digits, enough for a double to
            // read back to exactly the same value, so the two mass loadings can be compared for
            // exact equality.
            if (!massLoadings.contains(expected))
                massLoadings.insert(
                    expected,
                    Drift({u"--rate"_s, QString::number(expected, 'g', 17)})[u"massLoading"_s].toDouble());
            EXPECT_EQ(QJsonDocument::fromJson(run.out.toUtf8())[u"massLoading"_s].toDouble(),
                      massLoadings.value(expected));
        }
    }
}

// A buffer typed for kelvo-cli drift is the buffer checked and computed: "0,050" is no buffer of 50 m, and
// "12.500" none of 12,500 m.
TEST_F(NumberArgumentsCliTest, TheDriftBufferIsCheckedAndComputedAsRead) {
    // Reference deposition for a 12.5 m buffer read in the C locale; every accepted case must
    // reproduce it exactly.
    const double mean = Drift({u"--mitigation"_s, u"12.5"_s})[u"meanDeposition"_s].toDouble();
    // 1.30 m is the FOCUS distance shown for Maize and a ditch, so a buffer read as 0.05 m falls
    // below it.
    const QString inside =
        u"The buffer must be at least the FOCUS distance of 1.30 m for this crop and water body"_s;
    const struct {
        QString localeName;
        QString typed;
        QString refusal;
    } cases[] = {
        {German, u"12,5"_s, {}},
        {German, u"12.500"_s, {}},
        {German, u"12,500"_s, {}},
        {German, u"0,050"_s, inside},
        {British, u"12.5"_s, {}},
        {British, u"0.050"_s, inside},
        {British, u"12,500"_s,
         u"'12,500' is not a buffer distance: give a number of metres from 1.30 to 100"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString() + " under " + c.localeName.toStdString());
        const TCliRun run = Cli({u"--json"_s, u"drift"_s, u"--crop"_s, u"Maize"_s, u"--water"_s,
                                 u"focus_ditch"_s, u"--mitigation"_s, c.typed},
                                c.localeName);
        if (!c.refusal.isEmpty()) {
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_EQ(run.err.trimmed(), c.refusal);
            continue;
        }
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QJsonObject shown = QJsonDocument::fromJson(run.out.toUtf8()).object();
        // cropDistance shows the buffer as the command read it, and equal deposition shows that it
        // was the buffer computed with.
        EXPECT_EQ(shown[u"cropDistance"_s].toDouble(), 12.5);
        EXPECT_EQ(shown[u"meanDeposition"_s].toDouble(), mean);
    }
}

// A project's buffer and a run's rates are stored as read; a refused one changes nothing.
TEST_F(NumberArgumentsCliTest, AProjectsBufferAndRatesAreStoredAsRead) {
    // Created in the C locale, so the project starts from the same state whatever the cases below
    // do.
    ASSERT_EQ(Cli({u"project"_s, u"create"_s, u"--substance"_s, u"EXAMPLE_P"_s, u"--name"_s, u"N"_s,
                   u"--root"_s, ProjectsRoot(), u"--crop"_s, u"Maize"_s},
                  u"C"_s)
                  .exitCode,
              0);
    // One ditch parent run whose buffer and first rate the cases read before and after each
    // command.
    const QString ditch = u"00001d_pa"_s;
    // A QJsonValue, so an unset (null) buffer and a stored number are both compared as they are.
    const auto buffer = [&] { return Run(u"N"_s, ditch).value(u"bufferDistance"_s); };
    const auto rate = [&] {
        const QJsonArray pattern = Run(u"N"_s, ditch)[u"pattern"_s].toArray();
        // -1 stands for a run without applications, so an empty pattern never passes for a stored
        // rate.
        return pattern.isEmpty() ? -1.0 : pattern.first().toObject().value(u"rate"_s).toDouble();
    };
    const struct {
        QString localeName;
        QStringList arguments;
        double stored; // NaN: refused
        bool isRate;
    } cases[] = {
        {German, {u"project"_s, u"mitigate"_s, u"N"_s, u"--mitigation"_s, u"12,5"_s}, 12.5, false},
        {German, {u"project"_s, u"mitigate"_s, u"N"_s, u"--mitigation"_s, u"20.500"_s}, 20.5, false},
        {German, {u"project"_s, u"mitigate"_s, u"N"_s, u"--mitigation"_s, u"0,050"_s}, Refused, false},
        {British, {u"project"_s, u"mitigate"_s, u"N"_s, u"--mitigation"_s, u"12,500"_s}, Refused, false},
        {German, {u"run"_s, u"set"_s, u"N"_s, ditch, u"--rates"_s, u"1.500"_s}, 1.5, true},
        {British, {u"run"_s, u"set"_s, u"N"_s, ditch, u"--rates"_s, u"0.75"_s}, 0.75, true},
        {German, {u"run"_s, u"set"_s, u"N"_s, ditch, u"--rates"_s, u"0x10"_s}, Refused, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString() + " under " + c.localeName.toStdString());
        const QJsonValue bufferBefore = buffer();
        const double rateBefore = rate();
        const TCliRun run = Cli(c.arguments, c.localeName);
        // A refusal may end with any non-zero code, but neither the buffer nor the rate may have
        // changed.
        if (std::isnan(c.stored)) {
            EXPECT_NE(run.exitCode, 0);
            EXPECT_EQ(buffer(), bufferBefore);
            EXPECT_EQ(rate(), rateBefore);
            continue;
        }
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        // Each edit must change only its own value: a rate edit leaves the buffer, and a buffer
        // edit leaves the rate.
        if (c.isRate) {
            EXPECT_EQ(rate(), c.stored);
            EXPECT_EQ(buffer(), bufferBefore);
        } else {
            EXPECT_EQ(buffer().toDouble(), c.stored);
            EXPECT_EQ(rate(), rateBefore);
        }
    }
}

} // namespace
