#include "foundation/Errors.h"
#include "foundation/Installation.h"
#include "store/Connection.h"
#include "drift/Mitigation.h"
#include "store/DataModuleKelvoADO.h"
#include "store/ScenarioDatabaseBuilder.h"
#include "store/ScenarioSchema.h"
#include "steps12/ReferenceTablesReader.h"
#include "support/KelvoTest.h"
#include "support/OlderSchema.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMap>

using namespace Qt::Literals::StringLiterals;

namespace {

// Fixture folders with each version's schema.sql; user_rows.sql is read from the version 1 folder
// for both versions.
const QString fixtures = QString::fromUtf8(KELVO_TESTS_SOURCE_DIR) + u"/data/schema_v1/"_s;
const QString fixturesV3 = QString::fromUtf8(KELVO_TESTS_SOURCE_DIR) + u"/data/schema_v3/"_s;

// Tables holding only rows the user made, compared before and after each migration.
const QStringList userTables = {u"Projects"_s,           u"Runs"_s,
                                u"Applications"_s,       u"ToxswaMap"_s,
                                u"MapxProject"_s,        u"ApplicationSchemes"_s,
                                u"ToxswaApplications"_s, u"SimulationParameters"_s};
// Includes steps12Tables, which OlderReferenceTables removes.
const QStringList& referenceTables = ReferenceTables();
// The tables added with the Steps 1-2 values at version 6.
const QStringList steps12Tables = {u"Steps12Constants"_s,      u"Steps12Crops"_s,          u"Steps12Drift"_s,
                                   u"Steps12Interception"_s,   u"Steps12RunoffDrainage"_s, u"Steps12OutputTimes"_s,
                                   u"Substance_Steps12"_s,     u"Steps12Assessments"_s};
// The reference tables a database older than version 6 has.
QStringList OlderReferenceTables() {
    // Keeps the order of referenceTables.
    QStringList tables;
    for (const QString& table : referenceTables)
        if (!steps12Tables.contains(table)) tables << table;
    return tables;
}

QString ReadText(const QString& file) {
    QFile f(file);
    // A missing fixture is recorded as a failure and yields empty text.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    return QString::fromUtf8(f.readAll());
}

QByteArray FileHash(const QString& file) {
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    // A SHA-256 hash of the whole file, so that any written byte shows.
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// The rows a query yields, each as one text, sorted: equal dumps mean equal rows.
QStringList Dump(const QString& file, const QString& sql) {
    // A fresh connection per call reads what is on disk, apart from any connection the test holds.
    // NULL becomes <null> so it differs from empty text, and cells join with |, giving a row (1,
    // NULL, a) as 1|<null>|a. Sorting ignores row order but keeps duplicates.
    TConnection c;
    c.Open(file);
    QStringList rows;
    for (const TSqlRow& row : c.Select(sql).rows) {
        QStringList cells;
        for (const QVariant& v : row)
            cells << (v.isNull() ? u"<null>"_s : v.toString());
        rows << cells.join(u'|');
    }
    rows.sort();
    return rows;
}

QMap<QString, QStringList> DumpTables(const QString& file, const QStringList& tables) {
    // QMap equality also requires the same set of table names.
    QMap<QString, QStringList> dump;
    for (const QString& table : tables)
        dump.insert(table, Dump(file, u"SELECT * FROM \"%1\""_s.arg(table)));
    return dump;
}

// The rows of the substance tables and default patterns, split by whether the substance is locked.
QMap<QString, QStringList> DumpSubstances(const QString& file, bool locked) {
    // With locked false this reads ...WHERE NOT Locked, selecting the user's substances; the four
    // tables below are filtered by those codes.
    const QString codes =
        u"SELECT SubstanceCode FROM Substances WHERE %1Locked"_s.arg(locked ? u""_s : u"NOT "_s);
    QMap<QString, QStringList> dump;
    for (const QString& table :
         {u"Substances"_s, u"Substance_Macro"_s, u"Substance_PRZM"_s, u"SubstancexCropxLocation"_s})
        dump.insert(table, Dump(file, u"SELECT * FROM %1 WHERE SubstanceCode IN (%2)"_s.arg(table, codes)));
    return dump;
}

// The user's rows as a migration leaves them: every run without mitigation, at FOCUS Step 3.
QMap<QString, QStringList> AtStep3(QMap<QString, QStringList> rows) {
    // Pre-version-4 Runs rows lack BufferDistance and DriftReduction, which migration adds at the
    // end of the row as NULL, so each expected row gains two <null> cells.
    for (QString& run : rows[u"Runs"_s])
        run += u"|<null>|<null>"_s;
    return rows;
}

QString MetaValue(const QString& file, const QString& key) {
    // The key is pasted into the SQL text; with no matching row the result is an empty string.
    return Dump(file, u"SELECT Value FROM meta WHERE Key = '%1'"_s.arg(key)).value(0);
}

class ScenarioMigrationTest : public TInstallationTest {
protected:
    void SetUp() override {
        TInstallationTest::SetUp();
        programDir = InstallDir() + u"program/"_s;
        // The program's database must exist in program/templates/data before SetProgramDir points
        // the program at it, since migration takes predefined rows from there.
        BuildScenarioDatabase(QString::fromUtf8(KELVO_DATA_SOURCE_DIR), TemplateFile());
        SetProgramDir(programDir);
    }
    void TearDown() override {
        SetProgramDir(QString());
        TInstallationTest::TearDown();
    }
    QString TemplateFile() const { return programDir + u"templates/data/kelvo_db.sqlite"_s; }

    // A database as Kelvo of schema version 1 left it: the version 1 schema, the predefined rows as that
    // Kelvo delivered them (a crop named otherwise, a drift row fewer, an example value and a default
    // pattern since corrected) and the rows the user made.
    void MakeVersion1Database() {
        QFile::remove(DatabaseFile());
        const QDir source(QString::fromUtf8(KELVO_DATA_SOURCE_DIR));
        // Loads the reference and examples folders but not steps12, which version 1 lacks. The
        // four edits put back predefined rows as delivered then, so the later check that reference
        // tables equal the program's database shows that migration replaced them.
        BuildDatabaseFile(DatabaseFile(), [&](TConnection& c) {
            c.ExecuteScript(ReadText(fixtures + u"schema.sql"_s));
            c.BeginTrans();
            c.Execute(u"PRAGMA defer_foreign_keys = ON"_s);
            for (const QString& folder : {u"reference"_s, u"examples"_s})
                LoadDeliveredCsvFiles(c, source.filePath(folder));
            c.Execute(u"UPDATE Crops SET Name = 'Maize (1)' WHERE CropCode = 'Maize'"_s);
            c.Execute(u"DELETE FROM Drift WHERE rowid = (SELECT MAX(rowid) FROM Drift)"_s);
            c.Execute(u"UPDATE Substances SET Kom = 1.5 WHERE SubstanceCode = 'EXAMPLE_P'"_s);
            c.Execute(u"UPDATE SubstancexCropxLocation SET DefRate = 9 WHERE SubstanceCode = 'EXAMPLE_P'"_s);
            c.ExecuteScript(ReadText(fixtures + u"user_rows.sql"_s));
            c.CommitTrans();
        });
    }

    // A database as Kelvo of schema version 3 left it, with the same rows the user made.
    void MakeVersion3Database() {
        QFile::remove(DatabaseFile());
        const QDir source(QString::fromUtf8(KELVO_DATA_SOURCE_DIR));
        // Same as version 1 with the version 3 schema, but without edits to the predefined rows.
        BuildDatabaseFile(DatabaseFile(), [&](TConnection& c) {
            c.ExecuteScript(ReadText(fixturesV3 + u"schema.sql"_s));
            c.BeginTrans();
            c.Execute(u"PRAGMA defer_foreign_keys = ON"_s);
            for (const QString& folder : {u"reference"_s, u"examples"_s})
                LoadDeliveredCsvFiles(c, source.filePath(folder));
            c.ExecuteScript(ReadText(fixtures + u"user_rows.sql"_s));
            c.CommitTrans();
        });
    }

    bool Open() {
        // OpenDatabase runs the version check and any migration; closing again releases the file
        // so it can be dumped or hashed.
        TdmKelvoADO dm;
        const bool open = dm.OpenDatabase();
        dm.CloseDatabase();
        return open;
    }

    QString programDir;
};

TEST_F(ScenarioMigrationTest, AnOlderDatabaseIsBackedUpAndMigratedKeepingEveryUserRow) {
    MakeVersion1Database();
    const auto userRows = DumpTables(DatabaseFile(), userTables);
    const auto userSubstances = DumpSubstances(DatabaseFile(), false);
    // Guards the fixture: comparisons that succeed on empty tables would prove nothing.
    ASSERT_EQ(userRows[u"Runs"_s].size(), 2);
    ASSERT_EQ(userSubstances[u"SubstancexCropxLocation"_s].size(), 2);
    const QString backup = DatabaseFile() + u".v1.bak"_s;

    ASSERT_TRUE(Open());
    EXPECT_EQ(MetaValue(DatabaseFile(), u"SchemaVersion"_s), QString::number(ScenarioSchemaVersion));
    EXPECT_EQ(MetaValue(DatabaseFile(), u"ProgramVersion"_s), ProgramVersion());
    // Only that MigratedAt parses as an ISO date-time, not its value.
    EXPECT_TRUE(QDateTime::fromString(MetaValue(DatabaseFile(), u"MigratedAt"_s), Qt::ISODate).isValid());
    EXPECT_EQ(DumpTables(DatabaseFile(), userTables), AtStep3(userRows));
    EXPECT_EQ(DumpSubstances(DatabaseFile(), false), userSubstances);
    EXPECT_EQ(DumpTables(DatabaseFile(), referenceTables), DumpTables(TemplateFile(), referenceTables));
    EXPECT_EQ(DumpSubstances(DatabaseFile(), true), DumpSubstances(TemplateFile(), true));
    EXPECT_EQ(Dump(DatabaseFile(), u"PRAGMA integrity_check"_s), QStringList{u"ok"_s});
    // foreign_key_check yields one row per violation, so an empty result means none.
    EXPECT_EQ(Dump(DatabaseFile(), u"PRAGMA foreign_key_check"_s), QStringList());
    const QString indexes = u"SELECT name, tbl_name FROM sqlite_master WHERE type = 'index'"_s;
    EXPECT_EQ(Dump(DatabaseFile(), indexes), Dump(TemplateFile(), indexes));

    // The backup is the old database as it was.
    EXPECT_EQ(MetaValue(backup, u"SchemaVersion"_s), u"1"_s);
    EXPECT_EQ(Dump(backup, u"SELECT Name FROM Crops WHERE CropCode = 'Maize'"_s),
              QStringList{u"Maize (1)"_s});
    // The backup keeps the user's rows without the Step 4 columns.
    EXPECT_EQ(DumpTables(backup, userTables), userRows);

    // Opening it again changes nothing and makes no further backup.
    const QStringList files = QDir(InstallDir() + u"data"_s).entryList(QDir::Files);
    const auto everything = DumpTables(DatabaseFile(), userTables + referenceTables + QStringList{u"meta"_s});
    ASSERT_TRUE(Open());
    EXPECT_EQ(DumpTables(DatabaseFile(), userTables + referenceTables + QStringList{u"meta"_s}), everything);
    EXPECT_EQ(QDir(InstallDir() + u"data"_s).entryList(QDir::Files), files);
}

// The Step 4 columns arrive empty: the user's projects stay at Step 3, and take a mitigation afterwards.
TEST_F(ScenarioMigrationTest, ASchema3DatabaseKeepsItsProjectsAtStep3) {
    MakeVersion3Database();
    const auto userRows = DumpTables(DatabaseFile(), userTables);
    ASSERT_EQ(MetaValue(DatabaseFile(), u"SchemaVersion"_s), u"3"_s);

    ASSERT_TRUE(Open());
    EXPECT_EQ(MetaValue(DatabaseFile(), u"SchemaVersion"_s), QString::number(ScenarioSchemaVersion));
    EXPECT_EQ(MetaValue(DatabaseFile() + u".v3.bak"_s, u"SchemaVersion"_s), u"3"_s);
    EXPECT_EQ(DumpTables(DatabaseFile(), userTables), AtStep3(userRows));
    EXPECT_EQ(Dump(DatabaseFile(), u"PRAGMA integrity_check"_s), QStringList{u"ok"_s});

    // After migration a run can take a mitigation: the returned list names the one run changed,
    // whose new columns then hold 10 and 75 while the other run keeps NULLs.
    TdmKelvoADO dm;
    ASSERT_TRUE(dm.OpenDatabase());
    EXPECT_EQ(dm.MitigateRuns(4, TMitigation{10.0, 75}, u"focus_ditch"_s, {}), QStringList{u"00001d_pa"_s});
    dm.CloseDatabase();
    EXPECT_EQ(Dump(DatabaseFile(), u"SELECT RunID, BufferDistance, DriftReduction FROM Runs"_s),
              (QStringList{u"00001d_pa|10|75"_s, u"00002p_pa|<null>|<null>"_s}));
}

// Before version 5 a deleted project left its map links behind, and a deleted run its simulation
// parameters, for a new project of the same number to take over. The migration removes them and says so;
// from then on the database removes them with their project and run.
TEST_F(ScenarioMigrationTest, ASchema4DatabaseLosesTheRowsDeletedProjectsLeftBehind) {
    // A version 3 file plus, by hand, the two columns and the version number of the step to 4,
    // giving a version 4 file.
    MakeVersion3Database();
    {
        TConnection c;
        c.Open(DatabaseFile());
        // What the step to version 4 does.
        c.Execute(u"ALTER TABLE Runs ADD COLUMN BufferDistance REAL"_s);
        c.Execute(u"ALTER TABLE Runs ADD COLUMN DriftReduction SMALLINT"_s);
        c.Execute(u"UPDATE meta SET Value = '4' WHERE Key = 'SchemaVersion'"_s);
    }
    // Captured before the orphan rows go in, so after migration the tables must equal this: the
    // orphans gone, and nothing else changed.
    const auto userRows = DumpTables(DatabaseFile(), userTables);
    {
        TConnection c;
        c.Open(DatabaseFile());
        // Both links count as left behind; the message below reports 2.
        c.Execute(u"INSERT INTO MapxProject (MapID, ProjectID) VALUES (5, 8), (5, NULL)"_s);
        // A run with no Runs row, reported as 1 in the message.
        c.Execute(u"INSERT INTO SimulationParameters (RunID, LatEntryFile) VALUES ('00003d_pa', 'gone')"_s);
    }

    ASSERT_TRUE(Open());
    // TakeTexts returns the messages shown to the user; exactly this one is expected.
    EXPECT_EQ(ui.TakeTexts(),
              QStringList{u"%1 was brought to schema version %2. 2 map links (MapxProject) and the simulation "
                          u"parameters of 1 runs (SimulationParameters) that deleted projects had left behind were "
                          u"removed."_s.arg(DatabaseFile())
                              .arg(ScenarioSchemaVersion)});
    EXPECT_EQ(MetaValue(DatabaseFile(), u"SchemaVersion"_s), QString::number(ScenarioSchemaVersion));
    EXPECT_EQ(DumpTables(DatabaseFile(), userTables), userRows);
    EXPECT_EQ(Dump(DatabaseFile(), u"PRAGMA integrity_check"_s), QStringList{u"ok"_s});
    EXPECT_EQ(Dump(DatabaseFile(), u"PRAGMA foreign_key_check"_s), QStringList());
    const QString layout = u"SELECT type, name, tbl_name, sql FROM sqlite_master WHERE tbl_name IN "
                           u"('MapxProject', 'SimulationParameters')"_s;
    // Only the number of schema entries for the two tables is compared, not their SQL text.
    EXPECT_EQ(Dump(DatabaseFile(), layout).size(), Dump(TemplateFile(), layout).size());
    const QString keys = u"SELECT m.name, k.\"table\", k.\"from\", k.on_delete FROM sqlite_master m "
                         u"JOIN pragma_foreign_key_list(m.name) k WHERE m.type = 'table'"_s;
    // Key targets and ON DELETE actions must equal those of the program's database for every
    // table.
    EXPECT_EQ(Dump(DatabaseFile(), keys), Dump(TemplateFile(), keys));
    EXPECT_TRUE(Dump(DatabaseFile(), keys).contains(u"MapxProject|Projects|ProjectID|CASCADE"_s));
    EXPECT_TRUE(Dump(DatabaseFile(), keys).contains(u"SimulationParameters|Runs|RunID|CASCADE"_s));
    EXPECT_EQ(MetaValue(DatabaseFile() + u".v4.bak"_s, u"SchemaVersion"_s), u"4"_s);
    // The backup keeps three links: the two orphans and, by that count, one the user made.
    EXPECT_EQ(Dump(DatabaseFile() + u".v4.bak"_s, u"SELECT COUNT(*) FROM MapxProject"_s), QStringList{u"3"_s});

    // The project's rows now go with it, and nothing else does.
    TConnection c;
    c.Open(DatabaseFile());
    // Every user row in Runs, Applications, MapxProject and SimulationParameters belongs to
    // project 4, so those tables must empty, while maps, schemes and scheme applications keep
    // their counts.
    c.Execute(u"DELETE FROM Projects WHERE ProjectID = 4"_s);
    c.Close();
    for (const QString& table : userTables) {
        const int left = Dump(DatabaseFile(), u"SELECT COUNT(*) FROM \"%1\""_s.arg(table)).value(0).toInt();
        const bool ofTheProject = table == u"Projects"_s || table == u"Runs"_s || table == u"Applications"_s ||
                                  table == u"MapxProject"_s || table == u"SimulationParameters"_s;
        EXPECT_EQ(left, ofTheProject ? 0 : userRows.value(table).size()) << table.toStdString();
    }
    EXPECT_EQ(Dump(DatabaseFile(), u"PRAGMA foreign_key_check"_s), QStringList());
}

// Version 6 brings the Steps 1-2 reference tables from the program's database, an empty Steps 1-2 row set for
// the substances and no assessments; the locked example substances take their Steps 1-2 values, a user's
// substance keeps every value and has none for Steps 1-2 yet.
TEST_F(ScenarioMigrationTest, ASchema5DatabaseGainsTheSteps12Tables) {
    {
        TConnection c;
        c.Open(DatabaseFile());
        // A user's own substance, added before the file is turned into a version 5 file by
        // MakeSchema5.
        c.Execute(u"INSERT INTO Substances (SubstanceCode, IsParent, Name, MolMass, SlbWatRef, Locked) "
                  u"VALUES ('MINE', TRUE, 'Mine', 250, 12, FALSE)"_s);
        c.Execute(u"INSERT INTO Substance_Macro (SubstanceCode, Koc) VALUES ('MINE', 300)"_s);
    }
    MakeSchema5(DatabaseFile());
    const auto userSubstances = DumpSubstances(DatabaseFile(), false);
    const auto older = DumpTables(DatabaseFile(), OlderReferenceTables());
    ASSERT_EQ(userSubstances[u"Substances"_s].size(), 1);

    ASSERT_TRUE(Open());
    // Unlike the step past version 4, this migration reports nothing.
    EXPECT_EQ(ui.TakeTexts(), QStringList());
    EXPECT_EQ(MetaValue(DatabaseFile(), u"SchemaVersion"_s), u"6"_s);
    EXPECT_EQ(MetaValue(DatabaseFile() + u".v5.bak"_s, u"SchemaVersion"_s), u"5"_s);
    EXPECT_EQ(DumpSubstances(DatabaseFile(), false), userSubstances);
    // Reference tables older than version 6 are not rewritten.
    EXPECT_EQ(DumpTables(DatabaseFile(), OlderReferenceTables()), older);
    EXPECT_EQ(DumpTables(DatabaseFile(), steps12Tables), DumpTables(TemplateFile(), steps12Tables));
    // Steps 1-2 values are created only for the two example substances, not for MINE.
    EXPECT_EQ(Dump(DatabaseFile(), u"SELECT SubstanceCode FROM Substance_Steps12"_s),
              (QStringList{u"EXAMPLE_M1"_s, u"EXAMPLE_P"_s}));
    EXPECT_EQ(Dump(DatabaseFile(), u"SELECT COUNT(*) FROM Steps12Assessments"_s), QStringList{u"0"_s});
    EXPECT_EQ(Dump(DatabaseFile(), u"PRAGMA integrity_check"_s), QStringList{u"ok"_s});
    EXPECT_EQ(Dump(DatabaseFile(), u"PRAGMA foreign_key_check"_s), QStringList());

    // The new tables are laid out as the program's own: columns, types, defaults, keys and indexes.
    for (const QString& table : steps12Tables) {
        SCOPED_TRACE(table.toStdString());
        const QString columns = u"SELECT cid, name, type, \"notnull\", dflt_value, pk FROM pragma_table_info('%1')"_s.arg(table);
        EXPECT_EQ(Dump(DatabaseFile(), columns), Dump(TemplateFile(), columns));
        const QString keys = u"SELECT \"table\", \"from\", \"to\", on_delete FROM pragma_foreign_key_list('%1')"_s.arg(table);
        EXPECT_EQ(Dump(DatabaseFile(), keys), Dump(TemplateFile(), keys));
    }
    const QString indexes = u"SELECT name, tbl_name FROM sqlite_master WHERE type = 'index'"_s;
    EXPECT_EQ(Dump(DatabaseFile(), indexes), Dump(TemplateFile(), indexes));
    {
        TConnection c;
        c.Open(DatabaseFile());
        // The migrated tables must load through LoadSteps12Tables, with 29 crops.
        EXPECT_EQ(LoadSteps12Tables(c).Crops.size(), 29);
    }

    // A substance's Steps 1-2 values and assessments go with it; names of assessments are unique in any case.
    TConnection c;
    c.Open(DatabaseFile());
    c.Execute(u"INSERT INTO Substance_Steps12 (SubstanceCode, Koc, DT50System) VALUES ('MINE', 300, 20)"_s);
    c.Execute(u"INSERT INTO Steps12Assessments (Name, SubstanceCode, CropAppType, Rate, NumberOfApps, CropCover, "
              u"RegionSeasons) VALUES ('Maize', 'MINE', 13, 500, 1, 1, 'north-mar-may')"_s);
    // MAIZE differs from the existing Maize only in case and belongs to another substance, yet is
    // refused: assessment names are unique across all substances regardless of case.
    EXPECT_THROW(c.Execute(u"INSERT INTO Steps12Assessments (Name, SubstanceCode, CropAppType, Rate, NumberOfApps, "
                           u"CropCover, RegionSeasons) VALUES ('MAIZE', 'EXAMPLE_P', 13, 500, 1, 1, 'no-runoff')"_s),
                 EKelvoError);
    // TwaWindow was not given in the insert, so 21 comes from the column's default.
    EXPECT_EQ(Dump(DatabaseFile(), u"SELECT TwaWindow FROM Steps12Assessments"_s), QStringList{u"21"_s});
    // Deleting the substance must take its Steps 1-2 row and its one assessment with it.
    c.Execute(u"DELETE FROM Substances WHERE SubstanceCode = 'MINE'"_s);
    c.Close();
    EXPECT_EQ(Dump(DatabaseFile(), u"SELECT COUNT(*) FROM Substance_Steps12 WHERE SubstanceCode = 'MINE'"_s),
              QStringList{u"0"_s});
    EXPECT_EQ(Dump(DatabaseFile(), u"SELECT COUNT(*) FROM Steps12Assessments"_s), QStringList{u"0"_s});
}

TEST_F(ScenarioMigrationTest, AFailedMigrationLeavesTheDatabaseAsItWasAndSaysSo) {
    MakeVersion1Database();
    // Steps 1-2 tables are left out, since a version 1 file has none.
    const QStringList tables = userTables + OlderReferenceTables() + QStringList{u"meta"_s};
    const auto before = DumpTables(DatabaseFile(), tables);

    // No program database to take the predefined rows from: nothing is touched.
    QFile::remove(TemplateFile());
    // Refused before anything is written, so the tables compare equal below.
    EXPECT_FALSE(Open());
    EXPECT_EQ(ui.TakeTexts(),
              QStringList{u"%1 of schema version 1 cannot be brought to version %2: the program's "
                          u"scenario database %3 is missing. Nothing was changed."_s.arg(DatabaseFile())
                              .arg(ScenarioSchemaVersion)
                              .arg(TemplateFile())});
    EXPECT_EQ(DumpTables(DatabaseFile(), tables), before);

    // A program database lacking the reference tables: the transaction is rolled back.
    BuildDatabaseFile(TemplateFile(), [](TConnection& c) { c.Execute(u"CREATE TABLE meta (Key, Value)"_s); });
    EXPECT_FALSE(Open());
    const QStringList shown = ui.TakeTexts();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(u"%1 could not be brought from schema version 1 to %2 and was left as it "
                                    u"was (a backup is in %1.v1"_s.arg(DatabaseFile())
                                        .arg(ScenarioSchemaVersion)))
        << shown[0].toStdString();
    // The SQLite error on the missing table is carried into the message.
    EXPECT_TRUE(shown[0].contains(u"no such table: program.Locations"_s)) << shown[0].toStdString();
    EXPECT_EQ(DumpTables(DatabaseFile(), tables), before);
}

TEST_F(ScenarioMigrationTest, ANewerDatabaseIsRefusedAndNeverDowngraded) {
    {
        TConnection c;
        c.Open(DatabaseFile());
        // One version above what this program reads.
        c.Execute(u"UPDATE meta SET Value = ? WHERE Key = 'SchemaVersion'"_s, {ScenarioSchemaVersion + 1});
    }
    const QByteArray hash = FileHash(DatabaseFile());
    EXPECT_FALSE(Open());
    EXPECT_EQ(ui.TakeTexts(),
              QStringList{
                  u"%1 has schema version %2, written by a newer Kelvo; this Kelvo (%3) reads schema version "
                  u"%4 and older. Open it with the newer Kelvo."_s.arg(DatabaseFile())
                      .arg(ScenarioSchemaVersion + 1)
                      .arg(ProgramVersion())
                      .arg(ScenarioSchemaVersion)});
    // The file is not touched at all: not migrated, not backed up, not rewritten.
    EXPECT_EQ(FileHash(DatabaseFile()), hash);
}

TEST_F(ScenarioMigrationTest, AForeignOrDamagedFileIsNamedAndNeverOverwritten) {
    const QString file = DatabaseFile();
    struct TCase {
        const char* name;
        std::function<void()> make;
        QString message;
    };
    // Each case starts from a removed file and builds its own.
    const TCase cases[] = {
        {"a text file",
         [&] {
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             // 400 copies of a 15-byte line, 6000 bytes of plain text.
             f.write(QByteArray("Substance list\n").repeated(400));
         },
         u"%1 is not a Kelvo scenario database"_s.arg(file)},
        {"another program's database",
         [&] { BuildDatabaseFile(file, [](TConnection& c) { c.Execute(u"CREATE TABLE t (x)"_s); }); },
         u"%1 is not a Kelvo scenario database"_s.arg(file)},
        {"a damaged database",
         [&] {
             ASSERT_TRUE(QFile::copy(TemplateFile(), file));
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.seek(4096 + 8); // the cells of the second page, the root of the meta table
             f.write(QByteArray(200, '\xA5'));
         },
         u"%1 is damaged: "_s.arg(file)},
        {"a database lacking a table and a column",
         [&] {
             ASSERT_TRUE(QFile::copy(TemplateFile(), file));
             TConnection c;
             c.Open(file);
             // Foreign keys are switched off so that Applications can be dropped despite the rows
             // that refer to it.
             c.Execute(u"PRAGMA foreign_keys = OFF"_s);
             c.Execute(u"DROP TABLE Applications"_s);
             c.Execute(u"ALTER TABLE Substances DROP COLUMN Comment"_s);
         },
         u"%1 is damaged: missing column Substances.Comment, table Applications"_s.arg(file)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(file);
        c.make();
        const QByteArray hash = FileHash(file);
        EXPECT_FALSE(Open());
        const QStringList shown = ui.TakeTexts();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].startsWith(c.message)) << shown[0].toStdString();
        // The message must state the program's own finding rather than a lower-level open error.
        EXPECT_FALSE(shown[0].contains(u"Unable to"_s)) << shown[0].toStdString();
        // Refusal never writes to the file, whatever the cause.
        EXPECT_EQ(FileHash(file), hash);
    }
}

} // namespace
