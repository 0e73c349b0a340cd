// kelvo-cli steps12: FOCUS Steps 1 and 2 for a parent of the library and the metabolites of its scheme, from
// the substances' Steps 1-2 values; and the stored assessments (save, list, show, delete), whose results are
// computed each time they are shown.

#include "cli/CliCommand.h"
#include "cli/CliScenario.h"
#include "cli/JsonOutput.h"
#include "cli/ProjectCommand.h"
#include "domain/Steps12Assessments.h"
#include "foundation/Errors.h"
#include "foundation/Numbers.h"
#include "steps12/Assumptions.h"
#include "steps12/InputChecks.h"
#include "steps12/ReferenceTablesReader.h"
#include "steps12/Steps12Calculation.h"
#include "store/DataModuleKelvoADO.h"

#include <QJsonArray>
#include <QTextStream>

#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

// Any text ReadTypedNumber accepts is taken; anything else is refused with the option's name.
double TypedNumber(const QString& text, const QString& option) {
    const std::optional<double> value = ReadTypedNumber(text);
    if (!value) throw TRefusedValue(u"%1 takes a number: %2"_s.arg(option, text));
    return *value;
}

// The options of a use as the command line gives them. --rate and --crop are needed; one application and no
// crop cover (no interception) unless given, every region/season for "all".
TSteps12Pattern TakePattern(QStringList& arguments) {
    // Every option is removed from arguments here, so the caller's later TakeArgument calls see
    // only positional words.
    const std::optional<QString> crop = TakeOption(arguments, u"--crop"_s);
    const std::optional<QString> rate = TakeOption(arguments, u"--rate"_s);
    const std::optional<QString> applications = TakeOption(arguments, u"--apps"_s);
    const std::optional<QString> interval = TakeOption(arguments, u"--interval"_s);
    const std::optional<QString> cover = TakeOption(arguments, u"--cover"_s);
    const std::optional<QString> seasons = TakeOption(arguments, u"--seasons"_s);
    if (!crop) throw TUsageError(u"--crop is missing"_s);
    if (!rate) throw TUsageError(u"--rate is missing"_s);
    TSteps12Pattern pattern;
    pattern.Crop = *crop;
    pattern.Rate = TypedNumber(*rate, u"--rate"_s);
    if (applications) {
        const double number = TypedNumber(*applications, u"--apps"_s);
        // --apps is read as a number and then checked. "2" is accepted, while "2.5" and 3e9
        // (beyond 2147483647) are refused before the cast to int.
        if (number != std::floor(number) || std::abs(number) > std::numeric_limits<int>::max())
            throw TRefusedValue(u"--apps takes a whole number: %1"_s.arg(*applications));
        pattern.Applications = static_cast<int>(number);
    }
    if (interval) pattern.Interval = TypedNumber(*interval, u"--interval"_s);
    pattern.CropCover = cover.value_or(u"none"_s);
    // "all" is matched case-insensitively after trimming and leaves RegionSeasons empty. Any other
    // text is split on commas and each key trimmed: "north-oct-feb, no-runoff" gives two keys.
    if (seasons && seasons->trimmed().compare(u"all"_s, Qt::CaseInsensitive) != 0)
        for (const QString& key : seasons->split(u','))
            pattern.RegionSeasons << key.trimmed();
    return pattern;
}

// An absent value becomes JSON null, so the key is present in every row.
QJsonValue Optional(const std::optional<double>& value) {
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonArray TableJson(const QVector<TDayRow>& table) {
    QJsonArray rows;
    for (const TDayRow& row : table)
        rows.append(QJsonObject{{u"day"_s, row.Day},
                                {u"PECsw"_s, row.PecWater},
                                {u"TWAsw"_s, Optional(row.TwaWater)},
                                {u"PECsed"_s, row.PecSediment},
                                {u"TWAsed"_s, Optional(row.TwaSediment)}});
    return rows;
}

QJsonObject Step1Json(const TStep1Result& step1) {
    return {{u"maxPECsw"_s, step1.MaxPecWater},
            {u"maxPECsed"_s, step1.MaxPecSediment},
            {u"driftLoading"_s, step1.DriftLoading},
            {u"runoffLoading"_s, step1.RunoffLoading},
            {u"solubilityExceeded"_s, step1.SolubilityExceeded},
            {u"table"_s, TableJson(step1.Table)}};
}

QJsonObject RunJson(const TStep2Run& run) {
    return {{u"applications"_s, run.Applications},
            {u"maxPECsw"_s, run.MaxPecWater},
            {u"maxPECsed"_s, run.MaxPecSediment},
            {u"maxDay"_s, run.MaxDay},
            {u"driftLoading"_s, run.DriftLoading},
            {u"runoffLoading"_s, run.RunoffLoading},
            {u"runoffDay"_s, run.RunoffDay},
            {u"solubilityExceeded"_s, run.SolubilityExceeded},
            {u"table"_s, TableJson(run.Table)}};
}

// Each Step 2 entry reports the governing run's maxima and table at its top level, and then both
// runs in full. "single" is null when the entry has no single-application run.
QJsonObject ResultJson(const QString& substance, const TSteps12Result& result) {
    QJsonArray metabolites;
    for (const TMetaboliteResult& metabolite : result.Metabolites)
        metabolites.append(QJsonObject{{u"substance"_s, metabolite.Substance}, {u"step1"_s, Step1Json(metabolite.Step1)}});
    QJsonArray step2;
    for (const TStep2Result& entry : result.Step2) {
        const TStep2Run& governing = entry.Governing();
        step2.append(QJsonObject{
            {u"region"_s, entry.RegionSeason.Region},
            {u"season"_s, entry.RegionSeason.Season},
            {u"governing"_s, entry.SingleGoverns ? u"single"_s : u"multiple"_s},
            {u"maxPECsw"_s, governing.MaxPecWater},
            {u"maxPECsed"_s, governing.MaxPecSediment},
            {u"maxDay"_s, governing.MaxDay},
            {u"table"_s, TableJson(governing.Table)},
            {u"multiple"_s, RunJson(entry.Multiple)},
            {u"single"_s, entry.Single ? QJsonValue(RunJson(*entry.Single)) : QJsonValue(QJsonValue::Null)}});
    }
    return {{u"substance"_s, substance},
            {u"step1"_s, Step1Json(result.Step1)},
            {u"metabolites"_s, metabolites},
            {u"step2"_s, step2}};
}

// Six significant digits, with 'g' switching to exponent form for small values: 0.0000123 prints
// as 1.23e-05.
QString Figure(double value) {
    return QString::number(value, 'g', 6);
}

// An absent value prints as "-".
QString Figure(const std::optional<double>& value) {
    return value ? Figure(*value) : u"-"_s;
}

// The day column is 4 characters wide and every other column 16, all right-justified. Longer texts
// are not cut, so they push the following columns to the right.
void PrintTable(QTextStream& out, const QVector<TDayRow>& table) {
    const auto cells = [&out](const QStringList& texts) {
        out << u"  "_s << texts[0].rightJustified(4);
        for (const QString& text : texts.mid(1))
            out << text.rightJustified(16);
        out << Qt::endl;
    };
    cells({u"Day"_s, u"PECsw (ug/L)"_s, u"TWAsw (ug/L)"_s, u"PECsed (ug/kg)"_s, u"TWAsed (ug/kg)"_s});
    for (const TDayRow& row : table)
        cells({QString::number(row.Day), Figure(row.PecWater), Figure(row.TwaWater), Figure(row.PecSediment),
               Figure(row.TwaSediment)});
}

void PrintStep1(QTextStream& out, const QString& title, const TStep1Result& step1) {
    out << title << Qt::endl
        << u"  Drift loading (mg/m2): "_s << Figure(step1.DriftLoading)
        << u"   Runoff/drainage loading (mg/m2): "_s << Figure(step1.RunoffLoading) << Qt::endl
        << u"  Maximum PECsw (ug/L): "_s << Figure(step1.MaxPecWater) << u"   Maximum PECsed (ug/kg): "_s
        << Figure(step1.MaxPecSediment) << Qt::endl;
    if (step1.SolubilityExceeded) out << u"  PECsw exceeds the water solubility"_s << Qt::endl;
    PrintTable(out, step1.Table);
    out << Qt::endl;
}

void PrintRun(QTextStream& out, const QString& title, const TStep2Run& run) {
    out << u"  "_s << title << u": maximum PECsw (ug/L) "_s << Figure(run.MaxPecWater) << u" on day "_s
        << run.MaxDay << u", maximum PECsed (ug/kg) "_s << Figure(run.MaxPecSediment) << u", drift loading (mg/m2) "_s
        << Figure(run.DriftLoading) << u", runoff/drainage loading (mg/m2) "_s << Figure(run.RunoffLoading)
        << u" on day "_s << run.RunoffDay << Qt::endl;
}

// The parent's Step 1 is printed first, then each metabolite's Step 1 with its Step 2 note, then
// one block for each region/season of Step 2.
void PrintResult(const TSteps12Result& result, const QString& parent) {
    QTextStream out(stdout);
    PrintStep1(out, u"Step 1, %1"_s.arg(parent), result.Step1);
    for (const TMetaboliteResult& metabolite : result.Metabolites) {
        PrintStep1(out, u"Step 1, metabolite %1"_s.arg(metabolite.Substance), metabolite.Step1);
        out << u"Step 2, metabolite %1: %2"_s.arg(metabolite.Substance, metabolite.Step2Note) << Qt::endl
            << Qt::endl;
    }
    for (const TStep2Result& entry : result.Step2) {
        out << u"Step 2, %1, %2: %3 govern"_s.arg(parent, entry.RegionSeason.Title(),
                                                   entry.SingleGoverns ? u"a single application"_s
                                                                       : u"the applications as made"_s)
            << Qt::endl;
        PrintRun(out, u"Applications as made"_s, entry.Multiple);
        if (entry.Single) PrintRun(out, u"A single application"_s, *entry.Single);
        // The solubility note and the table both come from the governing run.
        if (entry.Governing().SolubilityExceeded) out << u"  PECsw exceeds the water solubility"_s << Qt::endl;
        PrintTable(out, entry.Governing().Table);
        out << Qt::endl;
    }
}

// In JSON mode, the inputs are added under "assessment" only when given; Calculate passes none.
void Print(const TSteps12Computed& computed, const TCliContext& context, const QJsonObject& assessment = {}) {
    if (context.json) {
        QJsonObject document = ResultJson(computed.Substance, computed.Result);
        if (!assessment.isEmpty()) document.insert(u"assessment"_s, assessment);
        PrintJson(document);
        return;
    }
    PrintResult(computed.Result, computed.Substance);
}

// The pattern options are removed before CODE is read as the one word left.
int Calculate(QStringList arguments, TCliContext& context) {
    const TSteps12Pattern pattern = TakePattern(arguments);
    const QString code = TakeArgument(arguments, u"CODE"_s);
    RequireNoArguments(arguments);
    TCliScenario scenario;
    Print(ComputeSteps12(scenario.dm, code, pattern), context);
    return 0;
}

// ---- Stored assessments: the inputs only.

int Save(QStringList arguments, TCliContext&) {
    // The name is trimmed and the code is kept as typed.
    const TSteps12Pattern pattern = TakePattern(arguments);
    const QString name = TakeArgument(arguments, u"NAME"_s).trimmed();
    const QString code = TakeArgument(arguments, u"CODE"_s);
    RequireNoArguments(arguments);
    TCliScenario scenario;
    // Only the inputs are stored. Results are computed again by show.
    SaveSteps12Assessment(scenario.dm, name, code, pattern);
    QTextStream(stdout) << u"Saved the Steps 1-2 assessment %1"_s.arg(name) << Qt::endl;
    return 0;
}

// The crop name is passed in by the caller, resolved from the reference tables by the stored
// CropAppType.
QJsonObject InputsJson(const TSteps12Assessment& stored, const QString& crop) {
    return {{u"name"_s, stored.Name},
            {u"substance"_s, stored.Substance},
            {u"crop"_s, crop},
            {u"rate"_s, stored.Rate},
            {u"applications"_s, stored.Applications},
            {u"interval"_s, Optional(stored.Interval)},
            {u"cover"_s, CropCoverName(stored.Cover)},
            {u"seasons"_s, QJsonArray::fromStringList(stored.RegionSeasons)}};
}

// The reference tables are loaded once to name the crop of every assessment.
int List(QStringList arguments, TCliContext& context) {
    RequireNoArguments(arguments);
    TCliScenario scenario;
    const TSteps12Tables tables = LoadSteps12Tables(scenario.dm.dbKelvoADO);
    const QVector<TSteps12Assessment> stored = Steps12Assessments(scenario.dm.dbKelvoADO);
    if (context.json) {
        QJsonArray assessments;
        for (const TSteps12Assessment& assessment : stored)
            assessments.append(InputsJson(assessment, Steps12CropName(tables, assessment.CropAppType)));
        PrintJson({{u"assessments"_s, assessments}});
        return 0;
    }
    QTextStream out(stdout);
    // One tab-separated line per assessment: name, substance, crop, then rate and number of
    // applications.
    for (const TSteps12Assessment& assessment : stored)
        out << assessment.Name << u"\t"_s << assessment.Substance << u"\t"_s
            << Steps12CropName(tables, assessment.CropAppType) << u"\t"_s << Figure(assessment.Rate)
            << u" g/ha x "_s << assessment.Applications << Qt::endl;
    return 0;
}

// The results come from the stored inputs turned back into a pattern and computed with the current
// library values.
int Show(QStringList arguments, TCliContext& context) {
    const QString name = TakeArgument(arguments, u"NAME"_s);
    RequireNoArguments(arguments);
    TCliScenario scenario;
    const TSteps12Assessment stored = Steps12Assessment(scenario.dm.dbKelvoADO, name);
    const TSteps12Pattern pattern = PatternOf(stored, LoadSteps12Tables(scenario.dm.dbKelvoADO));
    const TSteps12Computed computed = ComputeSteps12(scenario.dm, stored.Substance, pattern);
    // In text mode the inputs are printed as a header above the results; in JSON mode they go
    // under "assessment".
    if (!context.json) {
        QTextStream out(stdout);
        out << u"Assessment: "_s << stored.Name << Qt::endl
            << u"Substance: "_s << stored.Substance << Qt::endl
            << u"Crop: "_s << pattern.Crop << Qt::endl
            << u"Rate (g/ha): "_s << Figure(stored.Rate) << Qt::endl
            << u"Applications: "_s << stored.Applications << Qt::endl
            << u"Interval (days): "_s << Figure(stored.Interval) << Qt::endl
            << u"Crop cover: "_s << CropCoverName(stored.Cover) << Qt::endl
            << u"Regions/seasons: "_s << stored.RegionSeasons.join(u", "_s) << Qt::endl
            << Qt::endl;
    }
    Print(computed, context, InputsJson(stored, pattern.Crop));
    return 0;
}

int Delete(QStringList arguments, TCliContext&) {
    const QString name = TakeArgument(arguments, u"NAME"_s);
    RequireNoArguments(arguments);
    TCliScenario scenario;
    DeleteSteps12Assessment(scenario.dm.dbKelvoADO, name);
    QTextStream(stdout) << u"Deleted the Steps 1-2 assessment %1"_s.arg(name) << Qt::endl;
    return 0;
}

// A first word naming a subcommand runs it on the rest. Anything else is a calculation over all
// the arguments. With no arguments at all, value(0) is empty, and Calculate refuses with "--crop
// is missing".
int RunSteps12(QStringList arguments, TCliContext& context) {
    const QString first = arguments.value(0);
    if (first == u"save"_s) return Save(arguments.mid(1), context);
    if (first == u"list"_s) return List(arguments.mid(1), context);
    if (first == u"show"_s) return Show(arguments.mid(1), context);
    if (first == u"delete"_s) return Delete(arguments.mid(1), context);
    return Calculate(arguments, context);
}

// The command's own help: the rules Kelvo chose where no published result decides.
QString Details() {
    // One line for each assumption, as "name: text".
    QString text = u"Assumptions:\n"_s;
    for (const TSteps12Assumption& assumption : Steps12Assumptions())
        text += u"  %1: %2\n"_s.arg(assumption.Name, assumption.Text);
    return text;
}

// The help text from Details is built once, when this static registrar is constructed.
const TCliCommandRegistrar registrar(
    {u"steps12"_s,
     u"CODE --crop NAME --rate G_PER_HA [--apps N] [--interval D] [--cover none|minimal|average|full] "
     u"[--seasons LIST] | save NAME CODE ... | list | show NAME | delete NAME"_s,
     u"FOCUS Steps 1 and 2 of a parent and its metabolites from the library's values; LIST is all (the "
     u"default) or a comma-separated choice of north-oct-feb, north-mar-may, north-jun-sep, south-oct-feb, "
     u"south-mar-may, south-jun-sep and no-runoff; --cover is none (no interception) unless given; save keeps "
     u"the inputs under a name, show computes them again"_s,
     RunSteps12, false, Details()});

} // namespace
