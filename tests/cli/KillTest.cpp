#include "export/PRZMSubstanceFile.h"
#include "foundation/ConcreteCollections.h"
#include "foundation/Errors.h"
#include "store/Connection.h"
#include "store/ScenarioDatabaseBuilder.h"
#include "support/KelvoTest.h"
#include "support/OlderSchema.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <random>
#include <tuple>

using namespace Qt::Literals::StringLiterals;

// kelvo-cli doing a large job is killed with SIGKILL at a random moment; afterwards the databases are
// sound, and each store holds what it held before the job or what the whole job makes of it: the
// scenario rows, the MACRO rows, the PRZM chemical data pair, and the project directory (or the
// directory carries the mark of an unfinished export). KELVO_KILL_ROUNDS sets the rounds per job
// (scripts/killtest runs many), KELVO_KILL_SEED the seed of the kill moments.

namespace {

const QString MarkerName = u"EXPORT_INCOMPLETE.txt"_s;

int EnvironmentNumber(const char* name, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariable(name).toInt(&ok);
    return ok ? value : fallback;
}

QString ReadText(const QString& file) {
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    return QString::fromLatin1(f.readAll());
}

// Clock times differ from one run of a job to the next; they are blanked.
QString WithoutTimes(QString text) {
    static const QRegularExpression time(u"\\d{4}-\\d\\d-\\d\\d[T ]\\d\\d:\\d\\d(:\\d\\d(\\.\\d+)?)?"_s);
    static const QRegularExpression creation(u"\\* Creation    : [^\\r\\n]*"_s);
    return text.replace(time, u"<time>"_s).replace(creation, u"<creation>"_s);
}

bool CopyTree(const QString& from, const QString& to) {
    if (!QDir().mkpath(to)) return false;
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + u'/' + it.fileName();
        if (it.fileInfo().isDir() ? !CopyTree(path, target) : !QFile::copy(path, target)) return false;
    }
    return true;
}

// The rows of every table, times blanked, after the database's own checks, which must pass.
QString DatabaseState(const QString& file) {
    TConnection c;
    c.Open(file);
    EXPECT_EQ(QString(u"ok"_s), c.Select(u"PRAGMA integrity_check"_s).rows.value(0).value(0).toString())
        << file.toStdString();
    EXPECT_TRUE(c.Select(u"PRAGMA foreign_key_check"_s).rows.isEmpty()) << file.toStdString();
    QStringList lines;
    for (const TSqlRow& table :
         c.Select(u"SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' "
                  u"AND name <> 'meta' ORDER BY name"_s)
             .rows) {
        lines << table[1].toString();
        QStringList rows;
        for (const TSqlRow& row : c.Select(u"SELECT * FROM \"%1\""_s.arg(table[0].toString())).rows) {
            QStringList cells;
            for (const QVariant& v : row)
                cells << (v.isNull() ? u"<null>"_s : v.toString());
            rows << cells.join(u'|');
        }
        rows.sort();
        lines << rows;
    }
    return WithoutTimes(lines.join(u'\n'));
}

// The chemical data pair as the next start finds it: it must read, and its count must be its size.
QString PrzmState(const QString& folder) {
    try {
        TPRZMSubstanceFile file(folder);
        const int count = static_cast<int>(file.ReadAll()->Count());
        EXPECT_EQ(QString::number(count), ReadText(folder + u"/chmnum.dat"_s).trimmed());
    } catch (const EKelvoError& e) {
        ADD_FAILURE() << e.Message().toStdString();
    }
    return ReadText(folder + u"/chmdat.dat"_s) + u'|' + ReadText(folder + u"/chmnum.dat"_s);
}

// Every file below directory (hidden ones too), by its path there, with its text, times blanked.
QMap<QString, QString> DirectoryFiles(const QString& directory) {
    QMap<QString, QString> files;
    QDirIterator it(directory, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(directory).relativeFilePath(path), WithoutTimes(ReadText(path)));
    }
    return files;
}

// Whether a folder holds each file of an export, in place or in a folder an export set the previous one
// aside in (.kelvo-previous-*).
bool KeptWhole(const QMap<QString, QString>& folder, const QMap<QString, QString>& wholeExport) {
    static const QRegularExpression setAside(u"^\\.kelvo-previous-[^/]+/"_s);
    QMap<QString, QString> aside;
    for (auto it = folder.cbegin(); it != folder.cend(); ++it)
        if (const auto match = setAside.match(it.key()); match.hasMatch())
            aside.insert(it.key().mid(match.capturedLength()), it.value());
    for (auto it = wholeExport.cbegin(); it != wholeExport.cend(); ++it)
        if (folder.value(it.key()) != it.value() && (!aside.contains(it.key()) || aside.value(it.key()) != it.value()))
            return false;
    return !wholeExport.isEmpty();
}

// A project directory that looks complete (files, no mark) with its files; otherwise "unfinished".
QString DirectoryState(const QString& directory) {
    QStringList files;
    QDirIterator it(directory, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileName() == MarkerName) return u"unfinished"_s;
        files << QDir(directory).relativeFilePath(path) + u'\n' + WithoutTimes(ReadText(path));
    }
    if (files.isEmpty()) return u"unfinished"_s;
    files.sort();
    return files.join(u'\n');
}

struct TState {
    QString scenario, macro, przm, project;
};

// Rounds added while no round has killed the job in its middle.
constexpr int ExtraRounds = 6;
const char* const ProvedNothing =
    "the kill test proved nothing: kelvo-cli ended before every kill moment, no round killed it in the "
    "middle of the job";

// The moment of an added round (extra > 0) is drawn earlier, halved for each one before it.
qint64 KillMoment(qint64 drawn, int extra) {
    return extra > 0 ? drawn >> extra : drawn;
}

class KillTest : public TInstallationTest {
protected:
    QString Base() const { return InstallDir() + u"base"_s; }
    QString Round() const { return InstallDir() + u"round"_s; }
    // Projects live beside the installation, never in it.
    QString Root(const QString& installation) const { return installation + u"-projects"_s; }
    bool RemoveRound() const {
        return QDir(Root(Round())).removeRecursively() && QDir(Round()).removeRecursively();
    }
    QString runId; // the run a job edits, found by its preparation

    static QProcess* Start(const QString& installation, const QStringList& arguments, QProcess& process) {
        process.start(QString::fromUtf8(KELVO_CLI),
                      QStringList{u"--install-dir"_s, installation, u"--yes"_s} + arguments);
        return &process;
    }
    void Cli(const QString& installation, const QStringList& arguments) {
        QProcess process;
        Start(installation, arguments, process);
        ASSERT_TRUE(process.waitForFinished(300000));
        ASSERT_EQ(0, process.exitCode())
            << arguments.join(u' ').toStdString() << ": " << process.readAllStandardError().toStdString();
    }

    TState State(const QString& installation) {
        return {DatabaseState(installation + u"/data/kelvo_db.sqlite"_s),
                DatabaseState(installation + u"/MACRO/pest_focus.sqlite"_s),
                PrzmState(installation + u"/PRZM/wpic"_s), DirectoryState(Root(installation) + u"/BIG"_s)};
    }

    // The installation of the job's start: this test's installation with the preparation done.
    void MakeBase(const std::function<void(const QString&)>& prepare) {
        ASSERT_TRUE(CopyTree(tempDir.path() + u"/data"_s, Base() + u"/data"_s));
        for (const QString& model : {u"MACRO"_s, u"PRZM"_s, u"TOXSWA"_s})
            ASSERT_TRUE(CopyTree(tempDir.path() + u'/' + model, Base() + u'/' + model));
        if (prepare) prepare(Base());
    }
    // The substance of the largest project: a parent with two metabolites.
    void MakeBigSubstance(const QString& base) {
        Cli(base, {u"substance"_s, u"copy"_s, u"EXAMPLE_P"_s, u"BIGP"_s, u"Big_parent"_s});
        for (const QString& code : {u"BIGM1"_s, u"BIGM2"_s})
            Cli(base, {u"substance"_s, u"copy"_s, u"EXAMPLE_M1"_s, code, code + u"_metabolite"_s});
        Cli(base, {u"--yes"_s, u"substance"_s, u"metabolites"_s, u"BIGP"_s, u"--scheme"_s, u"3"_s, u"--m1"_s,
                   u"BIGM1"_s, u"--przm1"_s, u"0.4"_s, u"--m2"_s, u"BIGM2"_s, u"--przm2"_s, u"0.1"_s});
    }
    // The largest project: a parent forming two metabolites on the crop with the most scenarios and
    // water bodies, 50 runs (a second set at each drainage scenario for the second metabolite). Every round works in the same place, so paths stored in rows and files agree between rounds.
    QStringList CreateBigProject() const {
        return {u"project"_s, u"create"_s, u"--substance"_s,       u"BIGP"_s, u"--name"_s,
                u"BIG"_s,     u"--crop"_s, u"Vegetables, leafy"_s, u"--root"_s, Root(Round())};
    }
    void MakeBigProject(const QString& base) {
        MakeBigSubstance(base);
        Cli(base, CreateBigProject());
        TConnection c;
        c.Open(base + u"/data/kelvo_db.sqlite"_s);
        EXPECT_EQ(c.Select(u"SELECT COUNT(*) FROM Runs JOIN Projects USING (ProjectID) WHERE Projects.Name = 'BIG'"_s)
                      .rows[0][0]
                      .toInt(),
                  50);
    }

    // Runs the job whole once, then killed at random moments, checking each time that every store
    // is as before or as after, and that the installation opens again.
    void KillRounds(const std::function<void(const QString&)>& prepare, QStringList job) {
        MakeBase(prepare);
        if (HasFatalFailure()) return;
        RemoveRound(); // what the preparation made at the rounds' place
        job.replaceInStrings(u"<run>"_s, runId);
        const TState before = State(Base());

        ASSERT_TRUE(CopyTree(Base(), Round()) && QDir().mkpath(Root(Round())));
        QElapsedTimer clock;
        clock.start();
        Cli(Round(), job);
        const qint64 duration = clock.elapsed();
        const TState after = State(Round());
        ASSERT_TRUE(RemoveRound());

        std::mt19937 random(static_cast<unsigned>(EnvironmentNumber("KELVO_KILL_SEED", 13)));
        std::uniform_int_distribution<qint64> moment(0, duration);
        const int rounds = EnvironmentNumber("KELVO_KILL_ROUNDS", 3);
        int killed = 0;
        // Rounds whose job ended before its kill moment prove nothing: while none was killed, more rounds
        // follow at ever earlier moments.
        for (int round = 1; round <= rounds || (killed == 0 && round <= rounds + ExtraRounds); ++round) {
            const qint64 delay = KillMoment(moment(random), round - rounds);
            SCOPED_TRACE(
                u"round %1, killed after %2 ms of %3"_s.arg(round).arg(delay).arg(duration).toStdString());
            ASSERT_TRUE(CopyTree(Base(), Round()) && QDir().mkpath(Root(Round())));
            QProcess process;
            Start(Round(), job, process);
            ASSERT_TRUE(process.waitForStarted());
            if (!process.waitForFinished(static_cast<int>(delay))) {
                process.kill();
                process.waitForFinished();
                ++killed;
            }
            const TState now = State(Round());
            if (HasFatalFailure()) return;
            for (const auto& [name, state, old, whole] :
                 {std::tuple{"scenario database", now.scenario, before.scenario, after.scenario},
                  std::tuple{"MACRO database", now.macro, before.macro, after.macro},
                  std::tuple{"PRZM chemical data", now.przm, before.przm, after.przm},
                  std::tuple{"project directory", now.project, before.project, after.project}})
                EXPECT_TRUE(state == old || state == whole || (state == u"unfinished"_s && whole != old))
                    << name << " is neither as before nor as after the job";
            // The next start finds a working installation.
            Cli(Round(), {u"project"_s, u"list"_s});
            Cli(Round(), {u"substances"_s});
            ASSERT_TRUE(RemoveRound());
            if (HasFailure()) break;
        }
        RecordProperty("rounds", rounds);
        RecordProperty("killed", killed);
        std::printf("%s: %d rounds, %d killed mid-job, job %lld ms\n",
                    ::testing::UnitTest::GetInstance()->current_test_info()->name(), rounds, killed,
                    static_cast<long long>(duration));
        if (!HasFailure()) EXPECT_GT(killed, 0) << ProvedNothing;
    }

    // --- two jobs at once on one installation and one projects root -------------------------------

    // The stores, BIG's folder file by file, and the folder of BIG's copy restored as BIG2 ("absent").
    struct TRaceState {
        TState stores;
        QMap<QString, QString> big;
        QString big2;
    };
    TRaceState RaceState(const QString& installation) {
        const QString copy = Root(installation) + u"/BIG2"_s;
        return {State(installation), DirectoryFiles(Root(installation) + u"/BIG"_s),
                QFileInfo::exists(copy) ? DirectoryState(copy) : u"absent"_s};
    }
    // The round's installation and projects root as the race finds them.
    bool StartRound() const { return CopyTree(Base(), Round()) && CopyTree(Root(Base()), Root(Round())); }
    // The jobs run one after the other, each to its end.
    TRaceState Sequence(const QList<QStringList>& jobs) {
        EXPECT_TRUE(StartRound());
        for (const QStringList& job : jobs)
            Cli(Round(), job);
        const TRaceState state = RaceState(Round());
        EXPECT_TRUE(RemoveRound());
        return state;
    }

    // The export of BIG and the restore of BIG's archive as BIG2 into the same projects root start together;
    // one of them, in turn, is killed at a random moment, the other runs to its end. Afterwards every store
    // is as before, as after either job or as after both; BIG's folder is a whole export, or marked with the
    // export before it kept whole; BIG2 is whole or absent; a job that ended did all its work; the projects
    // root holds nothing half made beside them; the installation opens again.
    void RaceRounds(const QStringList& exportJob, const QStringList& restoreJob) {
        const TRaceState before = RaceState(Base());
        const TRaceState exported = Sequence({exportJob});
        const TRaceState restored = Sequence({restoreJob});
        const QList<TRaceState> both{Sequence({exportJob, restoreJob}), Sequence({restoreJob, exportJob})};
        if (HasFailure()) return;

        // The race run whole, for its length.
        ASSERT_TRUE(StartRound());
        QElapsedTimer clock;
        clock.start();
        {
            QProcess first, second;
            for (QProcess* p : {Start(Round(), exportJob, first), Start(Round(), restoreJob, second)})
                ASSERT_TRUE(p->waitForFinished(300000));
        }
        const qint64 duration = clock.elapsed();
        ASSERT_TRUE(RemoveRound());

        const auto in = [](const QString& state, const QList<const TRaceState*>& outcomes,
                           QString TState::*store) {
            return std::any_of(outcomes.begin(), outcomes.end(),
                               [&](const TRaceState* o) { return o->stores.*store == state; });
        };
        const QList<const TRaceState*> all{&before, &exported, &restored, &both[0], &both[1]};
        const QList<const TRaceState*> withExport{&exported, &both[0], &both[1]};
        const QList<const TRaceState*> withRestore{&restored, &both[0], &both[1]};

        std::mt19937 random(static_cast<unsigned>(EnvironmentNumber("KELVO_KILL_SEED", 13)));
        std::uniform_int_distribution<qint64> moment(0, duration);
        const int rounds = EnvironmentNumber("KELVO_KILL_ROUNDS", 3);
        const char* const names[] = {"export", "restore"};
        int killed[] = {0, 0};
        for (int round = 1; round <= rounds || ((killed[0] == 0 || killed[1] == 0) && round <= rounds + ExtraRounds);
             ++round) {
            const int victim = round % 2 == 1 ? 0 : 1;
            if (round > rounds && killed[victim] > 0) continue;
            const qint64 delay = KillMoment(moment(random), round - rounds);
            SCOPED_TRACE(u"round %1, the %2 killed after %3 ms of %4"_s.arg(round)
                             .arg(QString::fromLatin1(names[victim]))
                             .arg(delay)
                             .arg(duration)
                             .toStdString());
            ASSERT_TRUE(StartRound());
            QProcess processes[2];
            Start(Round(), exportJob, processes[0]);
            Start(Round(), restoreJob, processes[1]);
            bool ended[] = {false, false};
            for (int job : {0, 1})
                ASSERT_TRUE(processes[job].waitForStarted());
            if (!processes[victim].waitForFinished(static_cast<int>(delay))) {
                processes[victim].kill();
                processes[victim].waitForFinished();
                ++killed[victim];
            } else {
                ended[victim] = processes[victim].exitStatus() == QProcess::NormalExit;
            }
            ASSERT_TRUE(processes[1 - victim].waitForFinished(300000));
            ended[1 - victim] = true;
            // A job that ends did its work, or was refused because the other held the projects root.
            bool done[] = {false, false};
            for (int job : {0, 1}) {
                if (!ended[job]) continue;
                const QString err = QString::fromUtf8(processes[job].readAllStandardError());
                done[job] = processes[job].exitCode() == 0;
                EXPECT_TRUE(done[job] || (processes[job].exitCode() == 1 &&
                                          err.contains(u"Another Kelvo is working on the projects in"_s)))
                    << names[job] << " failed: " << err.toStdString();
            }

            const TRaceState now = RaceState(Round());
            if (HasFatalFailure()) return;
            for (const auto& [name, store] : {std::pair{"scenario database", &TState::scenario},
                                              {"MACRO database", &TState::macro},
                                              {"PRZM chemical data", &TState::przm}}) {
                EXPECT_TRUE(in(now.stores.*store, all, store))
                    << name << " is neither as before nor as after either job or both";
                if (done[0]) {
                    EXPECT_TRUE(in(now.stores.*store, withExport, store)) << name << " lost the export";
                }
                if (done[1]) {
                    EXPECT_TRUE(in(now.stores.*store, withRestore, store)) << name << " lost the restore";
                }
            }
            if (done[0]) {
                EXPECT_EQ(now.big, exported.big) << "the export ended but BIG's folder is not its export";
            } else {
                EXPECT_TRUE(now.big == before.big || now.big == exported.big ||
                            (now.stores.project == u"unfinished"_s &&
                             (KeptWhole(now.big, before.big) || KeptWhole(now.big, exported.big))))
                    << "BIG's folder is neither a whole export nor marked with the export before it kept whole";
            }
            if (done[1]) {
                EXPECT_EQ(now.big2, restored.big2) << "the restore ended but BIG2's folder is not whole";
            } else {
                EXPECT_TRUE(now.big2 == u"absent"_s || now.big2 == restored.big2) << "BIG2's folder is half made";
            }
            // Beside the lock, only the projects' folders, each carrying its marker; a staging folder only
            // where the restore was killed.
            for (const QFileInfo& entry : QDir(Root(Round())).entryInfoList(
                     QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
                const QString name = entry.fileName();
                if (name == u".kelvo-lock"_s) continue;
                if (name == u"BIG"_s || name == u"BIG2"_s) {
                    EXPECT_TRUE(QFileInfo(entry.filePath() + u"/.kelvo-project"_s).isFile())
                        << name.toStdString() << " has no marker";
                } else {
                    EXPECT_TRUE(!ended[1] && name.startsWith(u".BIG2.restoring-"_s))
                        << name.toStdString() << " left in the projects root";
                }
            }
            // The next start finds a working installation.
            Cli(Round(), {u"project"_s, u"list"_s});
            Cli(Round(), {u"substances"_s});
            ASSERT_TRUE(RemoveRound());
            if (HasFailure()) break;
        }
        RecordProperty("rounds", rounds);
        std::printf("%s: %d rounds, export killed %d, restore killed %d mid-job, race %lld ms\n",
                    ::testing::UnitTest::GetInstance()->current_test_info()->name(), rounds, killed[0], killed[1],
                    static_cast<long long>(duration));
        if (!HasFailure()) EXPECT_TRUE(killed[0] > 0 && killed[1] > 0) << ProvedNothing;
    }
};

TEST_F(KillTest, SaveOfTheLargestProject) {
    KillRounds([this](const QString& base) { MakeBigSubstance(base); }, CreateBigProject());
}

TEST_F(KillTest, ExportWithEveryOption) {
    KillRounds([this](const QString& base) { MakeBigProject(base); }, {u"project"_s, u"export"_s, u"BIG"_s});
}

TEST_F(KillTest, RunEditSpreadingToRelatedRuns) {
    KillRounds(
        [this](const QString& base) {
            MakeBigProject(base);
            TConnection c;
            c.Open(base + u"/data/kelvo_db.sqlite"_s);
            runId = c.Select(u"SELECT RunID FROM Runs WHERE LocationCode LIKE 'R%' AND RunID LIKE '%_pa' "
                             u"ORDER BY RunID LIMIT 1"_s)
                        .rows.value(0)
                        .value(0)
                        .toString();
        },
        // One application, so that the related runs' own windows stay large enough for it.
        {u"run"_s, u"set"_s, u"BIG"_s, u"<run>"_s, u"--apps"_s, u"1"_s, u"--first"_s, u"100"_s, u"--last"_s,
         u"250"_s, u"--rates"_s, u"2.5"_s});
}

TEST_F(KillTest, SubstanceWriteToPrzmAndMacro) {
    KillRounds(
        [this](const QString& base) {
            Cli(base, {u"substance"_s, u"copy"_s, u"EXAMPLE_P"_s, u"KILLP"_s, u"Killed_parent"_s});
        },
        {u"exchange"_s, u"write"_s});
}

TEST_F(KillTest, DefaultPatternWrite) {
    KillRounds(
        [this](const QString& base) {
            Cli(base, {u"substance"_s, u"new"_s, u"PAT"_s, u"patterns"_s});
        },
        {u"defaults"_s, u"set"_s, u"PAT"_s, u"Potatoes"_s, u"D6"_s, u"1st"_s, u"DefAppMethod=ground spray"_s,
         u"DefNumberOfApps=2"_s, u"DefMinIntervalApps=10"_s, u"DefFirstDayYrApp=100"_s,
         u"DefLastDayYrApp=140"_s, u"DefRate=0.5"_s});
}

TEST_F(KillTest, SubstanceCopy) {
    KillRounds([this](const QString& base) { MakeBigSubstance(base); },
               {u"substance"_s, u"copy"_s, u"BIGP"_s, u"KILLC"_s, u"Killed_copy"_s});
}

// The substances written to both models and then deleted come back from them.
TEST_F(KillTest, ExchangeImport) {
    KillRounds(
        [this](const QString& base) {
            MakeBigSubstance(base);
            Cli(base, {u"exchange"_s, u"write"_s});
            for (const QString& code : {u"BIGP"_s, u"BIGM1"_s, u"BIGM2"_s})
                Cli(base, {u"substance"_s, u"delete"_s, code});
        },
        {u"exchange"_s, u"import"_s});
}

TEST_F(KillTest, ProjectDelete) {
    KillRounds([this](const QString& base) { MakeBigProject(base); },
               {u"project"_s, u"delete"_s, u"BIG"_s, u"--keep-files"_s});
}

TEST_F(KillTest, ProjectMitigate) {
    KillRounds([this](const QString& base) { MakeBigProject(base); },
               {u"project"_s, u"mitigate"_s, u"BIG"_s, u"--mitigation"_s, u"20"_s, u"--reduction"_s, u"75"_s});
}

// An older scenario database: its schema from the fixtures folder, the reference rows and the user's rows.
void MakeOlderDatabase(const QString& base, const QString& schemaFolder) {
    const QString fixtures = QString::fromUtf8(KELVO_TESTS_SOURCE_DIR) + u"/data/"_s;
    const QString file = base + u"/data/kelvo_db.sqlite"_s;
    QFile::remove(file);
    const QDir source(QString::fromUtf8(KELVO_DATA_SOURCE_DIR));
    BuildDatabaseFile(file, [&](TConnection& c) {
        c.ExecuteScript(ReadText(fixtures + schemaFolder + u"/schema.sql"_s));
        c.BeginTrans();
        c.Execute(u"PRAGMA defer_foreign_keys = ON"_s);
        for (const QString& folder : {u"reference"_s, u"examples"_s})
            LoadDeliveredCsvFiles(c, source.filePath(folder));
        c.ExecuteScript(ReadText(fixtures + u"schema_v1/user_rows.sql"_s));
        c.CommitTrans();
    });
}

TEST_F(KillTest, MigrationOfAnOlderDatabase) {
    KillRounds([](const QString& base) { MakeOlderDatabase(base, u"schema_v1"_s); }, {u"substances"_s});
}

// The step that adds the runs' Step 4 mitigation, alone.
TEST_F(KillTest, MigrationOfASchema3Database) {
    KillRounds([](const QString& base) { MakeOlderDatabase(base, u"schema_v3"_s); }, {u"substances"_s});
}

// The step that links map links and simulation parameters to their project and run, alone, on a database
// holding rows deleted projects left behind.
TEST_F(KillTest, MigrationOfASchema4Database) {
    KillRounds(
        [](const QString& base) {
            MakeOlderDatabase(base, u"schema_v3"_s);
            TConnection c;
            c.Open(base + u"/data/kelvo_db.sqlite"_s);
            c.Execute(u"ALTER TABLE Runs ADD COLUMN BufferDistance REAL"_s);
            c.Execute(u"ALTER TABLE Runs ADD COLUMN DriftReduction SMALLINT"_s);
            c.Execute(u"UPDATE meta SET Value = '4' WHERE Key = 'SchemaVersion'"_s);
            c.Execute(u"INSERT INTO MapxProject (MapID, ProjectID) VALUES (5, 8)"_s);
            c.Execute(u"INSERT INTO SimulationParameters (RunID) VALUES ('00003d_pa')"_s);
        },
        {u"substances"_s});
}

// The step that adds the Steps 1-2 tables, alone, filling the reference tables from the program's database.
TEST_F(KillTest, MigrationOfASchema5Database) {
    KillRounds([](const QString& base) { MakeSchema5(base + u"/data/kelvo_db.sqlite"_s); }, {u"substances"_s});
}

} // namespace

namespace {

TEST_F(KillTest, SubstanceImport) {
    const QString file = InstallDir() + u"library.json"_s;
    KillRounds(
        [&](const QString& base) {
            QStringList codes;
            for (int i = 1; i <= 12; ++i) {
                codes << u"KILL%1"_s.arg(i);
                Cli(base, {u"substance"_s, u"copy"_s, u"EXAMPLE_P"_s, codes.last(), u"Killed_%1"_s.arg(i)});
            }
            Cli(base, QStringList{u"substance"_s, u"export"_s} + codes + QStringList{file});
            for (const QString& code : codes)
                Cli(base, {u"substance"_s, u"delete"_s, code});
        },
        {u"substance"_s, u"import"_s, file});
}

TEST_F(KillTest, ProjectRestore) {
    const QString archive = InstallDir() + u"BIG.kelvo.zip"_s;
    KillRounds(
        [&](const QString& base) {
            MakeBigProject(base);
            Cli(base, {u"project"_s, u"export"_s, u"BIG"_s});
            Cli(base, {u"project"_s, u"archive"_s, u"BIG"_s, archive});
            Cli(base, {u"project"_s, u"delete"_s, u"BIG"_s});
        },
        {u"project"_s, u"restore"_s, archive, u"--root"_s, Root(Round())});
}

} // namespace

namespace {

// Two kelvo-cli processes on one installation and one projects root: the export of BIG (exported once
// before) and the restore of BIG's archive as BIG2, each killed in turn.
TEST_F(KillTest, ExportRacingARestoreIntoTheSameRoot) {
    const QString archive = InstallDir() + u"BIG.kelvo.zip"_s;
    // Prepared where the rounds run, so that the paths in rows, files and markers are the rounds' own.
    ASSERT_TRUE(CopyTree(tempDir.path() + u"/data"_s, Round() + u"/data"_s));
    for (const QString& model : {u"MACRO"_s, u"PRZM"_s, u"TOXSWA"_s})
        ASSERT_TRUE(CopyTree(tempDir.path() + u'/' + model, Round() + u'/' + model));
    MakeBigProject(Round());
    Cli(Round(), {u"project"_s, u"export"_s, u"BIG"_s});
    Cli(Round(), {u"project"_s, u"archive"_s, u"BIG"_s, archive});
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(CopyTree(Round(), Base()) && CopyTree(Root(Round()), Root(Base())));
    ASSERT_TRUE(RemoveRound());
    RaceRounds({u"project"_s, u"export"_s, u"BIG"_s},
               {u"project"_s, u"restore"_s, archive, u"--name"_s, u"BIG2"_s, u"--root"_s, Root(Round())});
}

} // namespace
