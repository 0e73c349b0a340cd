/*
 * Rewinds a scenario database to an older schema and fills such a database from CSV files.
 * MakeSchema5 drops the eight tables that schema version 6 added and writes 5 as the stored
 * SchemaVersion. LoadDeliveredCsvFiles then loads only those CSV files whose table exists.
 */
#include "support/OlderSchema.h"

#include "store/Connection.h"
#include "store/ScenarioDatabaseBuilder.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

void MakeSchema5(const QString& databaseFile) {
    TConnection c;
    c.Open(databaseFile);
    for (const QString& table :
         {u"Steps12Assessments"_s, u"Substance_Steps12"_s, u"Steps12Constants"_s, u"Steps12Crops"_s,
          u"Steps12Drift"_s, u"Steps12Interception"_s, u"Steps12RunoffDrainage"_s, u"Steps12OutputTimes"_s})
        c.Execute(u"DROP TABLE \"%1\""_s.arg(table));
    c.Execute(u"UPDATE meta SET Value = '5' WHERE Key = 'SchemaVersion'"_s);
    c.Close();
}

void LoadDeliveredCsvFiles(TConnection& connection, const QString& folder) {
    const QDir dir(folder);
    for (const QString& csv : dir.entryList({u"*.csv"_s}, QDir::Files)) {
        const QString table = QFileInfo(csv).completeBaseName();
        // A CSV whose base name names no table in sqlite_master is skipped. For example,
        // Steps12Drift.csv is left out once MakeSchema5 has dropped that table.
        if (connection.Select(u"SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"_s, {table}).rows.isEmpty())
            continue;
        LoadCsvIntoTable(connection, dir.filePath(csv));
    }
}
