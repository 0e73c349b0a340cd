#include "BenchInstallation.h"

#include "domain/Crop.h"
#include "domain/Location.h"
#include "domain/Project.h"
#include "export/DataModuleMacroADO.h"
#include "export/StandinInstaller.h"
#include "foundation/Installation.h"
#include "store/DataModuleKelvoADO.h"
#include "store/ScenarioDatabaseBuilder.h"

#include <QDir>
#include <QHash>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace {

// Start and Step do nothing, so code that reports progress runs without showing or updating
// anything.
class TSilentProgress : public TProgressWindow {
public:
    void Start() override {}
    void Step() override {}
};

} // namespace

// The title and step count are ignored; every caller gets a fresh no-op progress.
std::unique_ptr<TProgressWindow> TSilentUserInterface::CreateProgress(const QString&, int) {
    return std::make_unique<TSilentProgress>();
}

TBenchInstallation::TBenchInstallation() {
    InstallUserInterface(&m_ui);
    // Dir() ends with a slash, so the database file lands at data/kelvo_db.sqlite below m_dir.
    BuildScenarioDatabase(QString::fromUtf8(KELVO_DATA_SOURCE_DIR), Dir() + u"data/kelvo_db.sqlite"_s);
    InstallStandins(QString::fromUtf8(KELVO_STANDINS_SOURCE_DIR), m_dir.path());
    SetInstallationDir(m_dir.path());
    SetDefaultProjectRoot(m_projects.path() + u"/projects"_s);
    QDir().mkpath(DefaultProjectRoot());
    SetModelAvailable(TModelKind::Macro, true);
    SetModelAvailable(TModelKind::Przm, true);
    macro = std::make_unique<TdmMacroADO>();
    dm = std::make_unique<TdmKelvoADO>();
    // A database that does not open throws here, before any substance is seeded.
    if (!dm->OpenDatabase()) throw std::runtime_error("the scenario database does not open");

    // The example substances give the values; the parent forms both metabolites (relationship 3).
    TConnection& db = dm->dbKelvoADO;
    // Each entry gives a table, the new substance code, the example code to copy from and an
    // optional SET fragment for the UPDATE; nullptr means only SubstanceCode changes.
    const struct {
        const char16_t* table;
        const char16_t* code;
        const char16_t* source;
        const char16_t* set;
    } copies[] = {
        {u"Substances", u"BENCH_P", u"EXAMPLE_P", u"MetSubCode1 = 'BENCH_M1', MetSubCode2 = 'BENCH_M2'"},
        {u"Substance_Macro", u"BENCH_P", u"EXAMPLE_P", nullptr},
        {u"Substance_PRZM", u"BENCH_P", u"EXAMPLE_P", u"icombo3 = 3"},
    };
    // Copies through a temporary table, so every column comes across whatever the table's schema
    // and only SubstanceCode plus the extra assignments are rewritten. The table is dropped each
    // time so the next call can create it again under the same name. Example: for Substance_PRZM
    // the update becomes "UPDATE copied SET SubstanceCode = ?, icombo3 = 3", bound to BENCH_P.
    const auto copy = [&db](const QString& table, const QString& code, const QString& source,
                            const QString& set) {
        db.Execute(u"CREATE TEMP TABLE copied AS SELECT * FROM %1 WHERE SubstanceCode = ?"_s.arg(table),
                   {source});
        db.Execute(u"UPDATE copied SET SubstanceCode = ?"_s + (set.isEmpty() ? QString() : u", "_s + set),
                   {code});
        db.Execute(u"INSERT INTO %1 SELECT * FROM copied"_s.arg(table));
        db.Execute(u"DROP TABLE copied"_s);
    };
    // A null set pointer becomes an empty QString, which the lambda's isEmpty test turns into no
    // extra assignment.
    for (const auto& c : copies)
        copy(QString::fromUtf16(c.table), QString::fromUtf16(c.code), QString::fromUtf16(c.source),
             c.set ? QString::fromUtf16(c.set) : QString());
    // Both metabolites are copies of EXAMPLE_M1 in all three tables, differing only in their code.
    for (const QString& metabolite : {u"BENCH_M1"_s, u"BENCH_M2"_s})
        for (const QString& table : {u"Substances"_s, u"Substance_Macro"_s, u"Substance_PRZM"_s})
            copy(table, metabolite, u"EXAMPLE_M1"_s, {});
}

// Tears down in reverse order of the constructor: data modules first, then the installation
// directory and the user interface.
TBenchInstallation::~TBenchInstallation() {
    dm.reset();
    macro.reset();
    SetInstallationDir(QString());
    InstallUserInterface(nullptr);
}

// Absolute, with a trailing slash, so callers append relative names directly, as in Dir() +
// "scratch".
QString TBenchInstallation::Dir() const {
    return QDir(m_dir.path()).absolutePath() + u'/';
}

// Selects every crop (LoadCrops(false)) and every location for substance BENCH_P, saves the
// project and answers how many runs it holds; a failed save throws.
int TBenchInstallation::CreateLargestProject(const QString& name) {
    const std::unique_ptr<TAggregationList> crops = dm->LoadCrops(false);
    const std::unique_ptr<TAggregationList> locations = dm->LoadLocations();
    QStringList cropNames;
    for (const TCrop* crop : crops->Items<TCrop>())
        cropNames << crop->Name;
    QStringList locationCodes;
    for (const TLocation* location : locations->Items<TLocation>())
        locationCodes << location->LocationCode;
    TProject project(name, u"the largest user-defined project"_s);
    project.SubstanceCode = u"BENCH_P"_s;
    project.SelectCrops(*crops, cropNames);
    project.SelectLocations(locations.get(), locationCodes);
    if (!project.Save(true)) throw std::runtime_error("the project was not stored");
    return project.Runs->Count();
}

namespace {

// An SQL expression with the values of its placeholders.
struct TExpression {
    QString sql;
    QVariantList params;
};

// Copies the table's rows that meet the condition, each column as it is but those given an expression:
// follows the table's columns, whatever the schema version.
void CopyRows(TConnection& db, const QString& table, const QHash<QString, TExpression>& expressions,
              const TExpression& condition) {
    QStringList columns;
    QStringList values;
    QVariantList params;
    for (const TSqlRow& row : db.Select(u"SELECT name FROM pragma_table_info(?) ORDER BY cid"_s, {table}).rows) {
        const QString column = row[0].toString();
        columns << column;
        const auto expression = expressions.constFind(column);
        values << (expression == expressions.cend() ? column : expression->sql);
        // Parameters are collected in the order their placeholders appear in the select list; the
        // condition's parameters are appended after them because the WHERE clause comes last.
        if (expression != expressions.cend()) params << expression->params;
    }
    // Example: for Projects with ProjectID, Name and Path given as "?", this builds "INSERT INTO
    // Projects (ProjectID, Name, Path, ...) SELECT ?, ?, ?, ... FROM Projects WHERE ProjectID =
    // ?", bound to the three new values and then the source ID.
    db.Execute(u"INSERT INTO %1 (%2) SELECT %3 FROM %1 WHERE %4"_s.arg(table, columns.join(u", "_s),
                                                                       values.join(u", "_s), condition.sql),
               params + condition.params);
}

} // namespace

// Clones the project with the lowest ProjectID for k from 1 to projects minus 1. Each clone gets
// ID firstId + k, name COPYk and its own path, plus a ToxswaMap row with MapID id + 1000 that is
// linked through MapxProject. Its runs and applications are copied with shifted run IDs. With
// projects at 1 or less the loop does nothing. The final check compares the total of all runs with
// projects times the first project's runs.
void TBenchInstallation::CopyFirstProjectUntil(int projects) {
    TConnection& db = dm->dbKelvoADO;
    const TSqlResult first = db.Select(u"SELECT ProjectID, Name FROM Projects ORDER BY ProjectID LIMIT 1"_s);
    const int firstId = first.rows[0][0].toInt();
    // Stride is the highest five-digit run prefix over all runs, so shifting copy k by k * stride
    // moves its prefixes past those of every earlier copy. Example: with prefixes 00001 to 00040,
    // stride is 40, copy 1 gets 00041 to 00080 and copy 2 gets 00081 to 00120.
    const int stride =
        db.Select(u"SELECT max(CAST(substr(RunID, 1, 5) AS INTEGER)) FROM Runs"_s).rows[0][0].toInt();
    // A run ID or sequence number moved on by a number of runs.
    const auto moved = [](const QString& column, int by) {
        // Only the first five characters are rewritten, as a zero-padded number; the rest is kept.
        // Example: "00007abc" moved by 40 becomes "00047abc".
        return TExpression{u"printf('%05d', CAST(substr(%1, 1, 5) AS INTEGER) + ?) || substr(%1, 6)"_s.arg(column),
                           {by}};
    };
    // Counted before any copy exists, so it holds only the first project's runs.
    const int firstRuns = db.Select(u"SELECT count(*) FROM Runs WHERE ProjectID = ?"_s, {firstId}).rows[0][0].toInt();
    db.BeginTrans();
    for (int k = 1; k < projects; ++k) {
        const int id = firstId + k;
        const QString name = u"COPY%1"_s.arg(k);
        CopyRows(db, u"Projects"_s,
                 {{u"ProjectID"_s, {u"?"_s, {id}}},
                  {u"Name"_s, {u"?"_s, {name}}},
                  {u"Path"_s, {u"?"_s, {DefaultProjectRoot() + u'/' + name}}}},
                 {u"ProjectID = ?"_s, {firstId}});
        db.Execute(u"INSERT INTO ToxswaMap (MapID, Name, Description, CreationDate, Focus) "
                   u"VALUES (?, ?, '', '2024-01-01T00:00:00', 1)"_s,
                   {id + 1000, name});
        db.Execute(u"INSERT INTO MapxProject (MapID, ProjectID) VALUES (?, ?)"_s, {id + 1000, id});
        CopyRows(db, u"Runs"_s,
                 {{u"RunID"_s, moved(u"RunID"_s, k * stride)},
                  {u"ProjectID"_s, {u"?"_s, {id}}},
                  {u"VolgNr"_s, moved(u"VolgNr"_s, k * stride)}},
                 {u"ProjectID = ?"_s, {firstId}});
        // Applications are selected through the first project's runs, whose IDs are unchanged, and
        // get the same shift, so they attach to the copied runs.
        CopyRows(db, u"Applications"_s, {{u"RunID"_s, moved(u"RunID"_s, k * stride)}},
                 {u"RunID IN (SELECT RunID FROM Runs WHERE ProjectID = ?)"_s, {firstId}});
    }
    db.CommitTrans();
    const int runs = db.Select(u"SELECT count(*) FROM Runs"_s).rows[0][0].toInt();
    if (runs != projects * firstRuns) throw std::runtime_error("the copied projects do not hold every run");
}

// Opens projects and runs, then walks qryProjects until a row's Name matches and answers
// dm->CurrentProject() while the query stands on that row. A name that matches no row throws.
std::unique_ptr<TProject> TBenchInstallation::LoadProject(const QString& name) {
    dm->OpenProjects();
    dm->OpenRuns();
    TQuery& projects = dm->qryProjects;
    for (projects.first(); !projects.eof(); projects.next())
        if (projects.fieldByName(u"Name"_s).asString() == name) return dm->CurrentProject();
    throw std::runtime_error("no such project");
}
