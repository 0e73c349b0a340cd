/*
 * Opens an existing scenario database against the schema the program expects.
 * PrepareScenarioDatabase reads the version recorded in the meta table, refuses newer files, and
 * has older writable files migrated before comparing their schema with the program's template
 * database. Migrate backs the file up with VACUUM INTO, attaches the template as "program", and in
 * one transaction runs every migration step from the recorded version up, copies the predefined
 * rows and records the new version. Driver errors become messages that start with the file's
 * absolute path. The catch blocks use that prefix to tell an already worded message from raw
 * driver text.
 */
#include "store/ScenarioSchema.h"

#include "foundation/Errors.h"
#include "foundation/UserInterface.h"
#include "store/Connection.h"
#include "store/SchemaCheck.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Makes the table again by the statement create, which names it "<table>_new", with its rows that meet
// kept; answers how many rows it left out. SQLite adds a foreign key to a table only this way.
int RebuildTable(TConnection& c, const QString& table, const QString& create, const QString& kept) {
    // The rows counted before the copy, minus the rows copied, give the rows dropped: 12 rows with
    // 9 meeting kept answers 3. Because the copy uses SELECT *, create must list the old table's
    // columns in the same order.
    const int rows = c.Select(u"SELECT COUNT(*) FROM \"%1\""_s.arg(table)).rows[0][0].toInt();
    c.Execute(create);
    // Execute's result is taken as the number of rows inserted.
    const int copied = c.Execute(u"INSERT INTO \"%1_new\" SELECT * FROM \"%1\" WHERE %2"_s.arg(table, kept));
    c.Execute(u"DROP TABLE \"%1\""_s.arg(table));
    // The rebuild runs inside Migrate's transaction, so a failure here leaves the old table in
    // place.
    c.Execute(u"ALTER TABLE \"%1_new\" RENAME TO \"%1\""_s.arg(table));
    return rows - copied;
}

// Migration step n takes a database of schema version n to version n + 1; it adds to notes what the user
// should hear of it.
const std::function<void(TConnection&, QStringList& notes)> migrationSteps[] = {
    // 1 → 2: the meta table records the program version that last opened the database and when it
    // was migrated.
    [](TConnection& c, QStringList&) {
        // INSERT OR IGNORE keeps a key that is already present, so its value is not overwritten.
        c.Execute(u"INSERT OR IGNORE INTO meta (Key, Value) VALUES ('ProgramVersion', NULL)"_s);
        c.Execute(u"INSERT OR IGNORE INTO meta (Key, Value) VALUES ('MigratedAt', NULL)"_s);
    },
    // 2 → 3: indexes for the questions the substance editor asks at every move.
    [](TConnection& c, QStringList&) {
        c.Execute(u"CREATE INDEX IF NOT EXISTS SubstancesByMetabolite1 ON Substances (MetSubCode1)"_s);
        c.Execute(u"CREATE INDEX IF NOT EXISTS SubstancesByMetabolite2 ON Substances (MetSubCode2)"_s);
        c.Execute(u"CREATE INDEX IF NOT EXISTS ProjectsBySubstance ON Projects (SubstanceCode)"_s);
    },
    // 3 → 4: the Step 4 drift mitigation of each run (no buffer and no reduction: Step 3).
    [](TConnection& c, QStringList&) {
        // Existing runs get null in both new columns.
        c.Execute(u"ALTER TABLE Runs ADD COLUMN BufferDistance REAL"_s);
        c.Execute(u"ALTER TABLE Runs ADD COLUMN DriftReduction SMALLINT"_s);
    },
    // 4 → 5: a project's map links and a run's simulation parameters go with the project and the run; the
    // rows deleted projects and runs left behind go now, so that a new project never takes them over.
    [](TConnection& c, QStringList& notes) {
        // A link is kept only when its project exists and its map is null or exists, so every
        // copied row satisfies the new foreign keys.
        const int links = RebuildTable(
            c, u"MapxProject"_s,
            u"CREATE TABLE MapxProject_new (MapID INTEGER REFERENCES ToxswaMap (MapID) ON DELETE CASCADE, "
            u"ProjectID INTEGER REFERENCES Projects (ProjectID) ON DELETE CASCADE)"_s,
            u"ProjectID IN (SELECT ProjectID FROM Projects) AND "
            u"(MapID IS NULL OR MapID IN (SELECT MapID FROM ToxswaMap))"_s);
        // The rebuilt table has no indexes of its own, so these are created on it after the
        // rename.
        c.Execute(u"CREATE INDEX MapxProjectByMap ON MapxProject (MapID)"_s);
        c.Execute(u"CREATE INDEX MapxProjectByProject ON MapxProject (ProjectID)"_s);
        const int parameters = RebuildTable(
            c, u"SimulationParameters"_s,
            u"CREATE TABLE SimulationParameters_new (RunID VARCHAR(15) NOT NULL PRIMARY KEY REFERENCES Runs "
            u"(RunID) ON DELETE CASCADE, StartDate DATETIME, EndDate DATETIME, opLatEntryModel INTEGER, "
            u"nrOfHydrologyCurves INTEGER, LatEntryFile TEXT, ThicknessSedimentOutput REAL)"_s,
            u"RunID IN (SELECT RunID FROM Runs)"_s);
        // A note appears only when some row was dropped. 2 links and 0 parameters still give a
        // note naming both counts.
        if (links > 0 || parameters > 0)
            notes << u"%1 map links (MapxProject) and the simulation parameters of %2 runs (SimulationParameters) "
                     u"that deleted projects had left behind were removed."_s.arg(links).arg(parameters);
    },
    // 5 → 6: FOCUS Steps 1-2: their reference tables (filled from the program's database with the other
    // predefined rows), each substance's values for them and the stored assessments, both empty.
    [](TConnection& c, QStringList&) {
        // These tables start empty. ReplacePredefinedRows fills them from the template, since
        // ReferenceTables lists them.
        c.Execute(u"CREATE TABLE Steps12Constants (name TEXT, value REAL, unit TEXT, applies_to TEXT, note TEXT)"_s);
        c.Execute(u"CREATE TABLE Steps12Crops (app_type INTEGER, crop TEXT, kelvo_crop_code TEXT, "
                  u"distance_crop_water_m REAL, drift_group TEXT)"_s);
        c.Execute(u"CREATE TABLE Steps12Drift (crop TEXT, n_applications TEXT, drift_percent REAL)"_s);
        c.Execute(u"CREATE TABLE Steps12Interception (crop TEXT, class_code INTEGER, crop_cover_class TEXT, "
                  u"interception_fraction REAL)"_s);
        c.Execute(u"CREATE TABLE Steps12RunoffDrainage (step INTEGER, region_season_code INTEGER, region TEXT, "
                  u"season TEXT, percent REAL, percent_of TEXT)"_s);
        c.Execute(u"CREATE TABLE Steps12OutputTimes (day INTEGER, twa_reported TEXT)"_s);
        c.Execute(u"CREATE TABLE Substance_Steps12 (SubstanceCode VARCHAR(20) COLLATE NOCASE NOT NULL PRIMARY KEY "
                  u"REFERENCES Substances (SubstanceCode) ON DELETE CASCADE, Koc REAL, DT50System REAL, "
                  u"DT50Soil REAL, DT50Water REAL, DT50Sediment REAL, MaxWaterSediment REAL, MaxSoil REAL)"_s);
        c.Execute(u"CREATE TABLE Steps12Assessments (Name VARCHAR(40) COLLATE NOCASE NOT NULL PRIMARY KEY, "
                  u"SubstanceCode VARCHAR(20) COLLATE NOCASE NOT NULL REFERENCES Substances (SubstanceCode) "
                  u"ON DELETE CASCADE, CropAppType INTEGER NOT NULL, Rate REAL NOT NULL, NumberOfApps INTEGER "
                  u"NOT NULL, Interval INTEGER, CropCover SMALLINT NOT NULL, RegionSeasons TEXT NOT NULL, "
                  u"RacWater REAL, RacSediment REAL, TwaWindow INTEGER NOT NULL DEFAULT 21)"_s);
        c.Execute(u"CREATE INDEX Steps12AssessmentsBySubstance ON Steps12Assessments (SubstanceCode)"_s);
    },
};
// The array must hold exactly ScenarioSchemaVersion - 1 entries, so raising the version without
// adding a step fails to compile. The five steps here make that version 6.
static_assert(std::size(migrationSteps) == ScenarioSchemaVersion - 1, "one migration step per version");

// This absolute path starts every message about the file; the catch blocks test for it as a
// prefix.
QString FileOf(const TConnection& connection) {
    return QFileInfo(connection.FileName()).absoluteFilePath();
}

// SQLite's own words for a file that is no database and for a damaged one.
bool IsNotADatabase(const QString& driverText) {
    return driverText.contains(u"file is not a database"_s);
}
bool IsDamage(const QString& driverText) {
    return driverText.contains(u"malformed"_s) || driverText.contains(u"corrupt"_s);
}

// Being noreturn, it needs no return statement after it inside catch blocks.
[[noreturn]] void FailOn(const TConnection& connection, const QString& driverText) {
    throw EKelvoError(DatabaseProblem(FileOf(connection), driverText));
}

QString MetaValue(TConnection& connection, const QString& key) {
    const TSqlResult result = connection.Select(u"SELECT Value FROM meta WHERE Key = ?"_s, {key});
    // A missing key and a null value both answer an empty string.
    return result.rows.isEmpty() ? QString() : result.rows[0][0].toString();
}

void SetMetaValue(TConnection& connection, const QString& key, const QString& value) {
    // Adds the key, or replaces the row that already holds it when Key is unique.
    connection.Execute(u"INSERT OR REPLACE INTO meta (Key, Value) VALUES (?, ?)"_s, {key, value});
}

// The list comes from the main database's table and is used on both sides of each copy, so the
// template's table must have every one of these columns.
QString QuotedColumns(TConnection& connection, const QString& table) {
    QStringList names;
    for (const TConnection::TColumn& column : connection.TableColumns(table))
        names << u"\"%1\""_s.arg(column.name);
    return names.join(u", "_s);
}

// Replaces the predefined rows by the program's: the reference tables whole; the substances the program
// locks, where the database has them locked too or not at all (a user's substance of the same code
// stays), with their MACRO, PRZM and Steps 1-2 rows and their locked default patterns.
void ReplacePredefinedRows(TConnection& c) {
    // Reference tables are emptied and refilled from the template whole, so edits a user made to
    // them are replaced.
    for (const QString& table : ReferenceTables()) {
        const QString columns = QuotedColumns(c, table);
        c.Execute(u"DELETE FROM main.\"%1\""_s.arg(table));
        c.Execute(u"INSERT INTO main.\"%1\" (%2) SELECT %2 FROM program.\"%1\""_s.arg(table, columns));
    }
    QStringList updates;
    // On conflict, every column except the key takes the template's value.
    for (const TConnection::TColumn& column : c.TableColumns(u"Substances"_s))
        if (column.name.compare(u"SubstanceCode"_s, Qt::CaseInsensitive) != 0)
            updates << u"\"%1\" = excluded.\"%1\""_s.arg(column.name);
    // Locked template substances missing from main are inserted. Where main already has the code,
    // the update applies only if main's row is locked, so a user's unlocked substance of that code
    // keeps its values.
    c.Execute(u"INSERT INTO main.Substances (%1) SELECT %1 FROM program.Substances WHERE Locked "
              u"ON CONFLICT (SubstanceCode) DO UPDATE SET %2 WHERE main.Substances.Locked"_s.arg(
                  QuotedColumns(c, u"Substances"_s), updates.join(u", "_s)));
    // The substances now predefined in both.
    const QString predefined = u"SELECT p.SubstanceCode FROM program.Substances p "
                               u"JOIN main.Substances m ON m.SubstanceCode = p.SubstanceCode "
                               u"WHERE p.Locked AND m.Locked"_s;
    // Only substances locked in both databases get their rows replaced here; rows of a user's
    // substance stay.
    for (const QString& table : {u"Substance_Macro"_s, u"Substance_PRZM"_s, u"Substance_Steps12"_s}) {
        const QString columns = QuotedColumns(c, table);
        c.Execute(u"INSERT OR REPLACE INTO main.\"%1\" (%2) SELECT %2 FROM program.\"%1\" "
                  u"WHERE SubstanceCode IN (%3)"_s.arg(table, columns, predefined));
    }
    const QString columns = QuotedColumns(c, u"SubstancexCropxLocation"_s);
    // Locked default patterns of predefined substances are deleted and copied fresh, while their
    // unlocked patterns stay.
    c.Execute(
        u"DELETE FROM main.SubstancexCropxLocation WHERE Locked AND SubstanceCode IN (%1)"_s.arg(predefined));
    c.Execute(u"INSERT INTO main.SubstancexCropxLocation (%1) SELECT %1 FROM program.SubstancexCropxLocation "
              u"WHERE Locked AND SubstanceCode IN (%2)"_s.arg(columns, predefined));
}

// For "a.db" at version 4 the first choice is "a.db.v4.bak". If that exists, the current local
// time to milliseconds is added to the name.
QString FreeBackupName(const QString& file, int version) {
    const QString name = u"%1.v%2.bak"_s.arg(file).arg(version);
    if (!QFileInfo::exists(name)) return name;
    // An earlier backup of the same version stays; this one gets the moment in its name.
    return u"%1.v%2-%3.bak"_s.arg(file).arg(version).arg(
        QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss-zzz"_s));
}

// Migrates the database; answers what the steps had to say.
QStringList Migrate(TConnection& c, int from, const QString& templateFile) {
    const QString file = FileOf(c);
    // Both checks run before anything is changed, so a failure leaves the file untouched.
    if (!QFileInfo(templateFile).isFile())
        throw EKelvoError(u"%1 of schema version %2 cannot be brought to version %3: the program's scenario "
                          u"database %4 is missing. Nothing was changed."_s.arg(file)
                              .arg(from)
                              .arg(ScenarioSchemaVersion)
                              .arg(templateFile));
    // quick_check answers "ok" in its first row when it finds no problem. An empty result gives an
    // empty string and also counts as damage.
    const QString check = c.Select(u"PRAGMA quick_check"_s).rows.value(0).value(0).toString();
    if (check != u"ok"_s) throw EKelvoError(u"%1 is damaged: %2"_s.arg(file, check));
    const QString backup = FreeBackupName(file, from);
    // The backup is taken before any change. BackupDatabase refuses an existing target, hence
    // FreeBackupName.
    BackupDatabase(c, backup);
    // Attaching the template as "program" lets ReplacePredefinedRows read program.<table> on the
    // same connection.
    c.Execute(u"ATTACH DATABASE ? AS program"_s,
              {SqliteUri(templateFile, TemplateMode)});
    QStringList notes;
    try {
        c.BeginTrans();
        try {
            // Another process may have migrated it meanwhile.
            const int current = RecordedSchemaVersion(c);
            // When another process has already reached the current version, the transaction
            // commits with no change and the notes stay empty.
            if (current < ScenarioSchemaVersion) {
                c.Execute(u"PRAGMA defer_foreign_keys = ON"_s);
                // Starting from version 3, this runs migrationSteps[2], [3] and [4], ending at
                // version 6.
                for (int version = current; version < ScenarioSchemaVersion; ++version)
                    migrationSteps[version - 1](c, notes);
                ReplacePredefinedRows(c);
                SetMetaValue(c, u"SchemaVersion"_s, QString::number(ScenarioSchemaVersion));
                SetMetaValue(c, u"ProgramVersion"_s, ProgramVersion());
                SetMetaValue(c, u"MigratedAt"_s, QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
            }
            c.CommitTrans();
        } catch (...) {
            // Everything done in the transaction is undone before the error passes to the outer
            // handler, which rewords it.
            c.RollbackTrans();
            throw;
        }
    } catch (const EKelvoError& e) {
        // The template is detached before the reworded error leaves, and the message names the
        // backup for the user.
        c.Execute(u"DETACH DATABASE program"_s);
        throw EKelvoError(u"%1 could not be brought from schema version %2 to %3 and was left as it was "
                          u"(a backup is in %4): %5"_s.arg(file)
                              .arg(from)
                              .arg(ScenarioSchemaVersion)
                              .arg(backup, e.Message()));
    }
    c.Execute(u"DETACH DATABASE program"_s);
    return notes;
}

} // namespace

// ReplacePredefinedRows refills these tables in this order.
const QStringList& ReferenceTables() {
    static const QStringList tables = {u"Locations"_s,          u"Crops"_s,
                                       u"CropsxLocations"_s,    u"WaterBodies"_s,
                                       u"LocationxWaterBody"_s, u"ApplicationMethods"_s,
                                       u"CAMTypes"_s,           u"ApplicationCAMDefaults"_s,
                                       u"Regression"_s,         u"Drift"_s,
                                       u"Mitigation"_s,         u"Steps12Constants"_s,
                                       u"Steps12Crops"_s,       u"Steps12Drift"_s,
                                       u"Steps12Interception"_s, u"Steps12RunoffDrainage"_s,
                                       u"Steps12OutputTimes"_s};
    return tables;
}

QString ProgramVersion() {
    return QStringLiteral(KELVO_VERSION);
}

QString VersionLine(const QString& program) {
    return QStringLiteral("%1 %2 (scenario database schema version %3)")
        .arg(program, ProgramVersion())
        .arg(ScenarioSchemaVersion);
}

// "file is not a database" becomes "not a Kelvo scenario database". Otherwise Qt's prefixes are
// stripped, and text naming malformed or corrupt data becomes "is damaged: …". Any other text gets
// the file prefixed unless it already names the file.
QString DatabaseProblem(const QString& file, const QString& driverText) {
    if (IsNotADatabase(driverText)) return u"%1 is not a Kelvo scenario database"_s.arg(file);
    // Qt adds what it was doing to SQLite's words; the user needs only SQLite's.
    QString what = driverText;
    what.remove(u"Unable to execute statement"_s).remove(u"Unable to fetch row"_s);
    what = what.trimmed();
    if (IsDamage(what)) return u"%1 is damaged: %2"_s.arg(file, what);
    return what.contains(file) ? what : u"%1: %2"_s.arg(file, what);
}

// A missing meta table raises a message beginning with the file path, which the catch passes on
// unchanged, while raw driver errors are reworded by FailOn. The recorded value must be an integer
// of at least 1; empty text, other text or 0 raises.
int RecordedSchemaVersion(TConnection& connection) {
    QString text;
    try {
        if (connection.Select(u"SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'meta'"_s)
                .rows.isEmpty())
            throw EKelvoError(u"%1 is not a Kelvo scenario database"_s.arg(FileOf(connection)));
        text = MetaValue(connection, u"SchemaVersion"_s);
    } catch (const EKelvoError& e) {
        if (e.Message().startsWith(FileOf(connection))) throw;
        FailOn(connection, e.Message());
    }
    bool ok = false;
    const int version = text.toInt(&ok);
    if (!ok || version < 1)
        throw EKelvoError(
            u"%1 is not a Kelvo scenario database: it records no schema version"_s.arg(FileOf(connection)));
    return version;
}

// Order matters: version check, refusal for read-only files, migration, then the schema comparison
// with the template, and last the program version stamp.
void PrepareScenarioDatabase(TConnection& connection, const QString& templateFile) {
    const int version = RecordedSchemaVersion(connection);
    if (version > ScenarioSchemaVersion)
        throw EKelvoError(u"%1 has schema version %2, written by a newer Kelvo; this Kelvo (%3) reads schema "
                          u"version %4 and older. Open it with the newer Kelvo."_s.arg(FileOf(connection))
                              .arg(version)
                              .arg(ProgramVersion())
                              .arg(ScenarioSchemaVersion));
    if (version < ScenarioSchemaVersion) {
        // A read-only connection cannot migrate, so its reason leads the message.
        if (connection.IsReadOnly())
            throw EKelvoError(u"%1, and its database %2 needs an update to schema version %3 first."_s.arg(
                connection.ReadOnlyReason(), FileOf(connection)).arg(ScenarioSchemaVersion));
        const QStringList notes = Migrate(connection, version, templateFile);
        // Information is shown only when some step left a note.
        if (!notes.isEmpty())
            ShowInformation(u"%1 was brought to schema version %2. %3"_s.arg(FileOf(connection))
                                .arg(ScenarioSchemaVersion)
                                .arg(notes.join(u' ')));
    }
    try {
        CheckSchemaLike(connection, templateFile);
        // Writing only when the stored version differs avoids a write on every open, and read-only
        // connections are never written.
        if (!connection.IsReadOnly() && MetaValue(connection, u"ProgramVersion"_s) != ProgramVersion())
            SetMetaValue(connection, u"ProgramVersion"_s, ProgramVersion());
    } catch (const EKelvoError& e) {
        if (e.Message().startsWith(FileOf(connection))) throw;
        FailOn(connection, e.Message());
    }
}

void BackupDatabase(TConnection& connection, const QString& target) {
    // The existence check gives a clear message before VACUUM INTO runs.
    if (QFileInfo::exists(target)) throw EKelvoError(u"%1 already exists"_s.arg(target));
    try {
        connection.Execute(u"VACUUM INTO ?"_s, {QFileInfo(target).absoluteFilePath()});
    } catch (const EKelvoError& e) {
        // Any partial backup is removed before the error is rewrapped with both file names.
        QFile::remove(target);
        throw EKelvoError(u"Cannot back up %1 into %2: %3"_s.arg(FileOf(connection), target, e.Message()));
    }
}
