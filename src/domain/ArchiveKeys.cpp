#include "domain/ArchiveKeys.h"

#include "domain/ArchiveRows.h"
#include "foundation/Utils.h"
#include "store/Connection.h"
#include "store/ProjectKeys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

qlonglong Highest(TConnection& db, const QString& table, const QString& column) {
    return db.Select(u"SELECT COALESCE(MAX(%1), 0) FROM %2"_s.arg(column, table)).rows[0][0].toLongLong();
}

// Whether a row of the table has one of the values in the column: the values go to the statement as one
// JSON list.
bool AnyIn(TConnection& db, const QString& table, const QString& column, const QVariantList& values) {
    if (values.isEmpty()) return false;
    const QString list = QString::fromUtf8(QJsonDocument(QJsonArray::fromVariantList(values)).toJson(QJsonDocument::Compact));
    return !db.Select(u"SELECT 1 FROM %1 WHERE %2 IN (SELECT value FROM json_each(?)) LIMIT 1"_s.arg(table, column), {list})
                .rows.isEmpty();
}

} // namespace

QHash<qlonglong, qlonglong> IntegerKeys(TConnection& db, const QString& table, const QString& column,
                                        const QList<qlonglong>& keys) {
    QHash<qlonglong, qlonglong> map;
    // A project keeps its number only where a new project could take it, else it takes a new project's.
    if (table == u"Projects"_s) {
        const bool free = std::all_of(keys.cbegin(), keys.cend(), [&db](qlonglong key) { return ProjectIDIsFree(db, key); });
        qlonglong next = NewProjectID(db);
        for (const qlonglong key : keys)
            map.insert(key, free ? key : next++);
        return map;
    }
    const QVariantList values(keys.cbegin(), keys.cend());
    bool taken = AnyIn(db, table, column, values);
    // The rows that refer to the key count too.
    if (table == u"ApplicationSchemes"_s) taken = taken || AnyIn(db, u"ToxswaApplications"_s, u"SchemeID"_s, values);
    if (table == u"ToxswaMap"_s) taken = taken || AnyIn(db, u"MapxProject"_s, u"MapID"_s, values);
    qlonglong next = Highest(db, table, column);
    for (const qlonglong key : keys)
        map.insert(key, taken ? ++next : key);
    return map;
}

QHash<QString, QString> RunKeys(TConnection& db, const QStringList& runIds) {
    // A run ID is in use wherever a row names it, also in a row another project left behind.
    QStringList holders;
    for (const TSqlRow& row :
         db.Select(u"SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"_s).rows)
        if (TableColumns(db, row[0].toString()).contains(u"RunID"_s)) holders << row[0].toString();
    const QVariantList ids(runIds.cbegin(), runIds.cend());
    const bool taken = std::any_of(holders.cbegin(), holders.cend(),
                                   [&](const QString& table) { return AnyIn(db, table, u"RunID"_s, ids); });
    QHash<QString, QString> map;
    if (!taken) {
        for (const QString& id : runIds)
            map.insert(id, id);
        return map;
    }
    // Each run ID once, however many tables name it.
    QStringList distinct;
    for (const QString& table : holders)
        distinct << u"SELECT RunID FROM %1"_s.arg(table);
    int next = 0;
    for (const TSqlRow& row : db.Select(distinct.join(u" UNION "_s)).rows)
        next = std::max(next, RunNumberOf(row[0].toString()));
    QHash<int, int> numbers;
    for (const QString& id : runIds) {
        const int number = RunNumberOf(id);
        if (!numbers.contains(number)) numbers.insert(number, ++next);
        map.insert(id, WithRunNumber(id, numbers.value(number)));
    }
    return map;
}
