#include "domain/ArchiveRows.h"

#include "store/Connection.h"

#include <QJsonArray>
#include <QLocale>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// The tables a project's rows are in, in the order they are restored (a row after those it refers to).
// Any other table with a ProjectID, RunID or SchemeID column is taken too, after these.
const QStringList TableOrder = {u"Projects"_s,           u"ToxswaMap"_s, u"MapxProject"_s,
                                u"ApplicationSchemes"_s, u"Runs"_s,      u"ToxswaApplications"_s,
                                u"Applications"_s,       u"SimulationParameters"_s};
const QString RunsOfProject = u"SELECT RunID FROM Runs WHERE ProjectID = ?"_s;
const QString SchemesOfProject = u"SELECT ApplicationSchemeID FROM Runs WHERE ProjectID = ?"_s;

// The condition choosing a table's rows of the project; empty for a table that holds none.
QString ProjectCondition(const QString& table, const QStringList& columns) {
    if (table == u"Projects"_s) return u"ProjectID = ?"_s;
    if (table == u"ToxswaMap"_s) return u"MapID IN (SELECT MapID FROM MapxProject WHERE ProjectID = ?)"_s;
    if (table == u"ApplicationSchemes"_s) return u"ApplicationSchemeID IN (%1)"_s.arg(SchemesOfProject);
    if (columns.contains(u"ProjectID"_s)) return u"ProjectID = ?"_s;
    if (columns.contains(u"RunID"_s)) return u"RunID IN (%1)"_s.arg(RunsOfProject);
    if (columns.contains(u"SchemeID"_s)) return u"SchemeID IN (%1)"_s.arg(SchemesOfProject);
    return {};
}

QStringList ProjectTables(TConnection& db) {
    QStringList tables = TableOrder;
    for (const TSqlRow& row :
         db.Select(u"SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name"_s)
             .rows) {
        const QString table = row[0].toString();
        if (!tables.contains(table) && !ProjectCondition(table, TableColumns(db, table)).isEmpty()) tables << table;
    }
    return tables;
}

// A string as JSON text, in UTF-8.
void AppendJsonString(QByteArray& out, const QString& text) {
    QString escaped;
    escaped.reserve(text.size() + 2);
    escaped += u'"';
    for (const QChar c : text) {
        if (c == u'"' || c == u'\\') {
            escaped += u'\\';
            escaped += c;
        } else if (c.unicode() < 0x20) {
            escaped += u"\\u%1"_s.arg(c.unicode(), 4, 16, QChar(u'0'));
        } else {
            escaped += c;
        }
    }
    escaped += u'"';
    out += escaped.toUtf8();
}

// A stored value as JSON text: whole numbers as such, others in the shortest text that reads back to
// the same double.
void AppendJsonValue(QByteArray& out, const QVariant& value) {
    if (value.isNull()) {
        out += "null";
        return;
    }
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::ULongLong:
    case QMetaType::UInt:
        out += QByteArray::number(value.toLongLong());
        return;
    case QMetaType::Double: {
        const double number = value.toDouble();
        out += std::isfinite(number) ? QByteArray::number(number, 'g', QLocale::FloatingPointShortest) : "null";
        return;
    }
    default:
        AppendJsonString(out, value.toString());
    }
}

QVariant VariantOf(const QJsonValue& value) {
    if (value.isNull()) return {};
    if (value.isString()) return value.toString();
    if (value.isBool()) return value.toBool();
    const double number = value.toDouble();
    if (std::trunc(number) == number && std::fabs(number) < 9e15) return static_cast<qlonglong>(number);
    return number;
}

} // namespace

QStringList TableColumns(TConnection& db, const QString& table) {
    QStringList columns;
    for (const TSqlRow& row : db.Select(u"SELECT name FROM pragma_table_info(?)"_s, {table}).rows)
        columns << row[0].toString();
    return columns;
}

QByteArray ProjectRows(TConnection& db, int projectId) {
    QByteArray out = "{\n    \"tables\": [";
    bool firstTable = true;
    for (const QString& table : ProjectTables(db)) {
        const QStringList columns = TableColumns(db, table);
        const QString condition = ProjectCondition(table, columns);
        const TSqlResult result =
            db.Select(u"SELECT * FROM %1 WHERE %2 ORDER BY rowid"_s.arg(table, condition), {projectId});
        out += firstTable ? "\n" : ",\n";
        firstTable = false;
        out += "        {\n            \"name\": ";
        AppendJsonString(out, table);
        out += ",\n            \"columns\": [";
        for (qsizetype i = 0; i < result.columns.size(); ++i) {
            if (i > 0) out += ", ";
            AppendJsonString(out, result.columns[i]);
        }
        out += "],\n            \"rows\": [";
        for (qsizetype r = 0; r < result.rows.size(); ++r) {
            out += r > 0 ? ",\n                [" : "\n                [";
            const TSqlRow& row = result.rows[r];
            for (qsizetype i = 0; i < row.size(); ++i) {
                if (i > 0) out += ", ";
                AppendJsonValue(out, row[i]);
            }
            out += ']';
        }
        out += result.rows.isEmpty() ? "]\n        }" : "\n            ]\n        }";
    }
    out += "\n    ]\n}\n";
    return out;
}

QVector<TTableData> ReadTables(const QJsonObject& project) {
    QVector<TTableData> tables;
    for (const QJsonValue& value : project.value(u"tables"_s).toArray()) {
        const QJsonObject object = value.toObject();
        TTableData table;
        table.name = object.value(u"name"_s).toString();
        for (const QJsonValue& column : object.value(u"columns"_s).toArray())
            table.columns << column.toString();
        const QJsonArray rows = object.value(u"rows"_s).toArray();
        table.rows.reserve(rows.size());
        for (const QJsonValue& row : rows) {
            const QJsonArray cells = row.toArray();
            QVariantList values;
            values.reserve(cells.size());
            for (const QJsonValue& v : cells)
                values << VariantOf(v);
            table.rows << values;
        }
        tables << table;
    }
    return tables;
}
