// The export of the largest user-defined project, step by step, against a baseline doing the same I/O
// in the same run: prepared-statement inserts of the same number of rows into the same SQLite file in
// one transaction, and the same bytes written to the same number of files. Goal: ratio <= 3 per step.
// And the posting of one run edit with 200 such projects against one project. Goal: ratio <= 1.5.
// And the whole export with every drift run mitigated (Step 4) against without. Goal: ratio <= 1.1.

#include "BenchInstallation.h"
#include "BenchTiming.h"
#include "domain/Project.h"
#include "domain/ProjectExport.h"
#include "domain/Run.h"
#include "export/DataModuleMacroADO.h"
#include "store/DataModuleKelvoADO.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

// What one step wrote: rows per database file, and files with their sizes.
struct TOutput {
    // Pairs of a database file path and the row count the step put there.
    QVector<std::pair<QString, int>> rows;
    QVector<qint64> files;
};

// The sizes of files matching any of the name patterns anywhere below the directory, in iteration
// order.
QVector<qint64> FileSizes(const QString& directory, const QStringList& names) {
    QVector<qint64> sizes;
    QDirIterator it(directory, names, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        sizes << QFileInfo(it.next()).size();
    return sizes;
}

// Does the durable writes the step does, raw: the rows inserted into each file in one transaction with
// one prepared statement, and each file written to a temporary name, brought to the disk and renamed
// into place (QSaveFile, as the export writes them). Checks that it wrote every row and byte it claims.
double Baseline(const TOutput& output, const QString& scratch) {
    // The clock covers the inserts and file writes only; the row and byte checks below run after
    // it stops.
    const auto start = TClock::now();
    for (const auto& [file, rows] : output.rows) {
        // One connection name is reused for every file, so it is removed at the end of each pass
        // before addDatabase is called again.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"baseline"_s);
        db.setDatabaseName(file);
        Require(db.open(), u"the baseline cannot open "_s + file);
        QSqlQuery(db).exec(u"PRAGMA journal_mode = WAL"_s);
        Require(QSqlQuery(db).exec(
                    u"CREATE TABLE IF NOT EXISTS Baseline (a INTEGER, b TEXT, c REAL, d REAL, e TEXT)"_s),
                u"the baseline's table"_s);
        // The inner block destroys the prepared query before commit and close.
        db.transaction();
        {
            QSqlQuery insert(db);
            insert.prepare(u"INSERT INTO Baseline VALUES (?, ?, ?, ?, ?)"_s);
            for (int i = 0; i < rows; ++i) {
                insert.bindValue(0, i);
                insert.bindValue(1, u"00012d_pa"_s);
                insert.bindValue(2, i * 0.5);
                insert.bindValue(3, 1.2);
                insert.bindValue(4, u"Foliar, linear"_s);
                Require(insert.exec(), u"the baseline's insert: "_s + insert.lastError().text());
            }
        }
        Require(db.commit(), u"the baseline's commit"_s);
        db.close();
        // The handle is cleared before removeDatabase, so no QSqlDatabase still refers to the
        // connection being removed.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(u"baseline"_s);
    }
    int n = 0;
    for (qint64 size : output.files) {
        // Files are named file0.txt, file1.txt and so on, each holding size bytes of 'x'.
        QSaveFile file(scratch + u"/file%1.txt"_s.arg(n++));
        Require(file.open(QIODevice::WriteOnly) && file.write(QByteArray(size, 'x')) == size && file.commit(),
                u"the baseline cannot write "_s + file.fileName());
    }
    const double seconds = Seconds(start);
    // Reopens each file to count the baseline rows, then drops the table so the next round's
    // CREATE TABLE IF NOT EXISTS starts it empty.
    for (const auto& [file, rows] : output.rows) {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"baseline"_s);
        db.setDatabaseName(file);
        db.open();
        QSqlQuery count(db);
        Require(count.exec(u"SELECT count(*) FROM Baseline"_s) && count.next() && count.value(0).toInt() == rows,
                u"the baseline did not store every row in "_s + file);
        count.finish();
        QSqlQuery(db).exec(u"DROP TABLE Baseline"_s);
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(u"baseline"_s);
    }
    qint64 written = 0;
    for (qint64 size : output.files)
        written += size;
    qint64 found = 0;
    for (qint64 size : FileSizes(scratch, {u"file*.txt"_s}))
        found += size;
    Require(found == written, u"the baseline did not write every byte"_s);
    // Scratch is emptied and recreated, so the next round's byte count sees only its own files.
    QDir(scratch).removeRecursively();
    QDir().mkpath(scratch);
    return seconds;
}

// The largest project, made once for the export benchmarks.
struct TExportWorld {
    TBenchInstallation installation;
    int runs = 0;
    std::unique_ptr<TProject> project;

    TExportWorld() {
        runs = installation.CreateLargestProject(u"LARGEST"_s);
        project = installation.LoadProject(u"LARGEST"_s);
    }
    // A function-local static is built on first use and shared by every export benchmark, so the
    // largest project is created and loaded once per process.
    static TExportWorld& Get() {
        static TExportWorld world;
        return world;
    }
    int Count(TConnection& db, const QString& sql) { return db.Select(sql).rows[0][0].toInt(); }

    // Collects what a step left behind: przm.pzm sizes below PRZM, *_report.txt sizes, scenario
    // database rows and MACRO database rows. The step "export" collects all four, and an unknown
    // name gives an empty output.
    TOutput Output(const QString& step) {
        TConnection& scenario = installation.dm->dbKelvoADO;
        const QString scenarioFile = scenario.FileName();
        const QString macroFile = installation.macro->DatabasePath();
        TOutput output;
        if (step == u"przm"_s || step == u"export"_s)
            output.files << FileSizes(project->Path + u"/PRZM"_s, {u"przm.pzm"_s});
        if (step == u"report"_s || step == u"export"_s)
            output.files << FileSizes(project->Path, {u"*_report.txt"_s});
        if (step == u"toxswa"_s || step == u"export"_s)
            output.rows.append(
                {scenarioFile, 2 + Count(scenario, u"SELECT count(*) FROM SimulationParameters"_s) +
                                   Count(scenario, u"SELECT count(*) FROM ApplicationSchemes"_s) +
                                   Count(scenario, u"SELECT count(*) FROM ToxswaApplications"_s)});
        if (step == u"macro"_s || step == u"export"_s) {
            // The MACRO database is opened only to count its rows and is closed again.
            installation.macro->OpenMacroDatabase();
            TConnection& macro = installation.macro->dbMacroADO;
            output.rows.append({macroFile, Count(macro, u"SELECT count(*) FROM run"_s) +
                                               Count(macro, u"SELECT count(*) FROM applications"_s)});
            installation.macro->CloseMacroDatabase();
        }
        return output;
    }
};

// Each round deletes and recreates the project directories so the step writes into fresh ones, and
// only run is timed. What the step wrote is then measured and replayed by Baseline. The counters
// come from the last round's output, and the ratio compares summed step time with summed baseline
// time.
void ExportStep(benchmark::State& state, const QString& step, const std::function<void(TProject&)>& run) {
    TExportWorld& world = TExportWorld::Get();
    TProject& project = *world.project;
    const QString scratch = world.installation.Dir() + u"scratch"_s;
    QDir().mkpath(scratch);
    double stepSeconds = 0;
    double baselineSeconds = 0;
    TOutput output;
    for (auto _ : state) {
        project.DeleteProjectDirectory();
        project.CreateDirectories();
        const auto start = TClock::now();
        run(project);
        const double seconds = Seconds(start);
        state.SetIterationTime(seconds);
        stepSeconds += seconds;
        output = world.Output(step);
        baselineSeconds += Baseline(output, scratch);
    }
    int rows = 0;
    for (const auto& r : output.rows)
        rows += r.second;
    qint64 bytes = 0;
    for (qint64 size : output.files)
        bytes += size;
    state.counters["runs"] = world.runs;
    state.counters["rows"] = rows;
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["ratio"] = stepSeconds / baselineSeconds;
}

// The whole export, alternately without and with a Step 4 mitigation on every drift run.
void BM_ExportAllMitigated(benchmark::State& state) {
    TExportWorld& world = TExportWorld::Get();
    TProject& project = *world.project;
    // Puts the given mitigation on every run that is not a metabolite; an empty one clears it.
    const auto mitigate = [&project](const TMitigation& mitigation) {
        for (TRun* run : project.Runs->Items<TRun>())
            if (!run->IsMetabolite()) run->Mitigation = mitigation;
    };
    // Only ExportProject is timed; resetting the directories is not.
    const auto exportOnce = [&project] {
        project.DeleteProjectDirectory();
        project.CreateDirectories();
        const auto start = TClock::now();
        ExportProject(project, {});
        return Seconds(start);
    };
    double step3 = 0;
    double step4 = 0;
    for (auto _ : state) {
        mitigate({});
        step3 += exportOnce();
        // The mitigated export is the one reported as iteration time.
        mitigate({20.0, 75});
        const double seconds = exportOnce();
        step4 += seconds;
        state.SetIterationTime(seconds);
    }
    // Cleared again so the shared project is left unmitigated for the other export benchmarks.
    mitigate({});
    state.counters["runs"] = world.runs;
    state.counters["ratio"] = step4 / step3;
}

// Each step benchmark names the output it measures and the project method it times.
void BM_ExportPRZM(benchmark::State& state) {
    ExportStep(state, u"przm"_s, [](TProject& p) { p.ExportPRZMRuns(); });
}
void BM_ExportMACRO(benchmark::State& state) {
    ExportStep(state, u"macro"_s, [](TProject& p) { p.ExportMACRORuns(); });
}
void BM_PrepareToxswa(benchmark::State& state) {
    ExportStep(state, u"toxswa"_s, [](TProject& p) { p.PrepareToxswa(); });
}
void BM_WriteReport(benchmark::State& state) {
    ExportStep(state, u"report"_s, [](TProject& p) { p.WriteReport(); });
}
void BM_ExportAll(benchmark::State& state) {
    ExportStep(state, u"export"_s, [](TProject& p) { ExportProject(p, {}); });
}

BENCHMARK(BM_ExportPRZM)->UseManualTime()->Iterations(BenchIterations(3))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportMACRO)->UseManualTime()->Iterations(BenchIterations(3))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrepareToxswa)->UseManualTime()->Iterations(BenchIterations(3))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteReport)->UseManualTime()->Iterations(BenchIterations(3))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportAll)->UseManualTime()->Iterations(BenchIterations(3))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportAllMitigated)->UseManualTime()->Iterations(BenchIterations(3))->Unit(benchmark::kMillisecond);

// Posting one run edit through the runs editor's record set, with 1 or 200 largest projects stored.
double postSecondsWithOneProject = 0;

// Builds its own installation with the largest project cloned up to the argument's count. Each
// iteration edits the first run's LastDayYrApp and posts it, timing edit through post. The average
// post time is kept from the one-project run, and later runs report their average against it as
// the ratio.
void BM_PostRunEdit(benchmark::State& state) {
    const int projects = static_cast<int>(state.range(0));
    TBenchInstallation installation;
    installation.CreateLargestProject(u"LARGEST"_s);
    installation.CopyFirstProjectUntil(projects);
    TdmKelvoADO& dm = *installation.dm;
    dm.OpenProjects();
    dm.OpenRuns();
    dm.qryProjects.first();
    TTable& runs = dm.tblRuns;
    int delta = 1;
    double seconds = 0;
    for (auto _ : state) {
        runs.first();
        const auto start = TClock::now();
        runs.edit();
        runs.fieldByName(u"LastDayYrApp"_s)
            .setAsInteger(runs.fieldByName(u"LastDayYrApp"_s).asInteger() + delta);
        runs.post();
        const double s = Seconds(start);
        state.SetIterationTime(s);
        seconds += s;
        // Alternating +1 and -1 brings the field back to its starting value after every second
        // post.
        delta = -delta;
    }
    // An average per post, so runs with different iteration counts still compare.
    const double perPost = seconds / static_cast<double>(state.iterations());
    if (projects == 1) postSecondsWithOneProject = perPost;
    state.counters["projects"] = projects;
    state.counters["stored_runs"] =
        dm.dbKelvoADO.Select(u"SELECT count(*) FROM Runs"_s).rows[0][0].toDouble();
    if (postSecondsWithOneProject > 0) state.counters["ratio"] = perPost / postSecondsWithOneProject;
}

// Arg(1) is registered before the larger size, so the one-project average is recorded before the
// ratio needs it; a smoke run uses 3 projects instead of 200.
BENCHMARK(BM_PostRunEdit)->Arg(1)->Arg(BenchSize(200, 3))->UseManualTime()->Iterations(BenchIterations(10))->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Initialize removes the arguments it recognises from argc and argv, so only unknown ones are
    // left to report.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
