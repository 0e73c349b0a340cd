#include "store/ProjectKeys.h"

#include "store/Connection.h"

#include <QStringList>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// The tables whose rows name a project.
QStringList TablesNamingProjects(TConnection& db) {
    QStringList tables;
    for (const TSqlRow& row :
         db.Select(u"SELECT m.name FROM sqlite_master m JOIN pragma_table_info(m.name) c "
                   u"WHERE m.type = 'table' AND c.name = 'ProjectID' COLLATE NOCASE ORDER BY m.name"_s)
             .rows)
        tables << row[0].toString();
    return tables;
}

} // namespace

bool ProjectIDIsFree(TConnection& db, qlonglong id) {
    // Numbers below FirstUserProjectID are refused even when no row names them.
    if (id < FirstUserProjectID) return false;
    const QStringList tables = TablesNamingProjects(db);
    return std::none_of(tables.cbegin(), tables.cend(), [&](const QString& table) {
        return !db.Select(u"SELECT 1 FROM \"%1\" WHERE ProjectID = ? LIMIT 1"_s.arg(table), {id}).rows.isEmpty();
    });
}

qlonglong NewProjectID(TConnection& db) {
    qlonglong highest = 0;
    for (const QString& table : TablesNamingProjects(db))
        highest = std::max(
            highest, db.Select(u"SELECT COALESCE(MAX(ProjectID), 0) FROM \"%1\""_s.arg(table)).rows[0][0].toLongLong());
    // With no rows anywhere, highest is 0 and max(1, 4) gives 4; with highest 9 the result is 10.
    return std::max(highest + 1, FirstUserProjectID);
}
