/*
 * Writes a project's rows as the JSON text of project.json and reads that text back into table
 * data for a restore. ProjectTables fixes the tables involved, each with its required columns and
 * the SQL condition that selects one project's rows. ProjectRows runs each condition with the
 * project ID and writes the tables in that order. ReadProjectRows parses the JSON, checks every
 * table, column and cell against the database's schema, and returns the tables in the same order.
 * CheckBelonging then refuses any row whose keys point outside the archived project.
 * AppendJsonValue and VariantOf keep whole numbers as integers both ways.
 */
#include "domain/ArchiveRows.h"

#include "foundation/Errors.h"
#include "store/Connection.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMap>
#include <QSet>
#include <cmath>
#include <iterator>
#include <tuple>

using namespace Qt::Literals::StringLiterals;

namespace {

// These are inserted into conditions as subqueries. Each condition therefore holds exactly one
// "?", which ProjectRows binds to the project ID.
const QString RunsOfProject = u"SELECT RunID FROM Runs WHERE ProjectID = ?"_s;
const QString SchemesOfProject = u"SELECT ApplicationSchemeID FROM Runs WHERE ProjectID = ?"_s;

// A table of a project's rows: the columns each of its rows needs (the keys that tie it to the project
// first) and the condition choosing the project's rows.
struct TProjectTable {
    QString name;
    // ReadProjectRows refuses a table that lacks any of these columns. CheckBelonging reads its
    // cells without checking for them.
    QStringList required;
    QString condition;
};

// The only tables an archive holds and a restore writes, in the order it writes them (a row after those it
// refers to).
const TProjectTable ProjectTables[] = {
    {u"Projects"_s, {u"ProjectID"_s, u"Name"_s, u"Path"_s, u"SubstanceCode"_s}, u"ProjectID = ?"_s},
    {u"ToxswaMap"_s, {u"MapID"_s}, u"MapID IN (SELECT MapID FROM MapxProject WHERE ProjectID = ?)"_s},
    {u"MapxProject"_s, {u"MapID"_s, u"ProjectID"_s}, u"ProjectID = ?"_s},
    {u"ApplicationSchemes"_s, {u"ApplicationSchemeID"_s}, u"ApplicationSchemeID IN (%1)"_s.arg(SchemesOfProject)},
    {u"Runs"_s, {u"RunID"_s, u"ProjectID"_s}, u"ProjectID = ?"_s},
    {u"ToxswaApplications"_s, {u"SchemeID"_s}, u"SchemeID IN (%1)"_s.arg(SchemesOfProject)},
    {u"Applications"_s, {u"RunID"_s, u"ApplicationNr"_s}, u"RunID IN (%1)"_s.arg(RunsOfProject)},
    {u"SimulationParameters"_s, {u"RunID"_s}, u"RunID IN (%1)"_s.arg(RunsOfProject)},
};

// The returned pointer points into ProjectTables, so subtracting the array start gives the table's
// index.
const TProjectTable* ProjectTable(const QString& name) {
    for (const TProjectTable& table : ProjectTables)
        if (table.name == name) return &table;
    return nullptr;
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
    // Every integer type is written through toLongLong as a bare number.
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::ULongLong:
    case QMetaType::UInt:
        out += QByteArray::number(value.toLongLong());
        return;
    case QMetaType::Double: {
        const double number = value.toDouble();
        // JSON has no NaN or infinity, so those values are written as null. The shortest text
        // reads back as the same double, so 0.1 is written as 0.1.
        out += std::isfinite(number) ? QByteArray::number(number, 'g', QLocale::FloatingPointShortest) : "null";
        return;
    }
    default:
        AppendJsonString(out, value.toString());
    }
}

// JSON numbers arrive as doubles. A whole value below 9e15 in magnitude becomes a qlonglong, so
// 42.0 reads back as 42. Values such as 2.5 or 1e16 stay doubles.
QVariant VariantOf(const QJsonValue& value) {
    if (value.isNull()) return {};
    if (value.isString()) return value.toString();
    if (value.isBool()) return value.toBool();
    const double number = value.toDouble();
    if (std::trunc(number) == number && std::fabs(number) < 9e15) return static_cast<qlonglong>(number);
    return number;
}

// How a column stores its values (SQLite's type affinity of its declared type).
enum class TAffinity { Integer, Text, Real, Numeric };

// The tests run in order, so INT wins over the others. For example, "BIGINT" gives Integer,
// "VARCHAR(40)" gives Text, "DOUBLE PRECISION" gives Real, and "DATE" or an empty type gives
// Numeric.
TAffinity AffinityOf(const QString& declared) {
    const QString type = declared.toUpper();
    if (type.contains(u"INT"_s)) return TAffinity::Integer;
    if (type.contains(u"CHAR"_s) || type.contains(u"CLOB"_s) || type.contains(u"TEXT"_s)) return TAffinity::Text;
    if (type.contains(u"REAL"_s) || type.contains(u"FLOA"_s) || type.contains(u"DOUB"_s)) return TAffinity::Real;
    return TAffinity::Numeric;
}

// A table the database does not have yields an empty map, so every column of it is then refused.
QMap<QString, TAffinity> SchemaColumns(TConnection& db, const QString& table) {
    QMap<QString, TAffinity> columns;
    for (const TSqlRow& row : db.Select(u"SELECT name, type FROM pragma_table_info(?)"_s, {table}).rows)
        columns.insert(row[0].toString(), AffinityOf(row[1].toString()));
    return columns;
}

// Whether the archive's value can be one the column holds: a whole number in an integer column, a number
// in a real one, never a list or an object.
bool Plausible(const QJsonValue& value, TAffinity affinity) {
    // Null fits any column. In an Integer column, 3 passes while 3.5 and "3" fail. A Real column
    // takes numbers only. A Text column takes strings or numbers. A Numeric column takes any
    // scalar, including true and false.
    if (value.isNull()) return true;
    if (value.isArray() || value.isObject() || value.isUndefined()) return false;
    switch (affinity) {
    case TAffinity::Integer:
        return value.isDouble() && VariantOf(value).typeId() == QMetaType::LongLong;
    case TAffinity::Real:
        return value.isDouble();
    case TAffinity::Text:
        return value.isString() || value.isDouble();
    case TAffinity::Numeric:
        return true;
    }
    return false;
}

// Every row belongs to the archived project: its one Projects row, the runs of its Runs rows, the schemes
// its runs use and the maps linked to it; a row naming any other key is refused.
template <typename TFail>
void CheckBelonging(const QVector<TTableData>& tables, const TFail& fail) {
    const auto find = [&tables](const QString& name) -> const TTableData* {
        for (const TTableData& t : tables)
            if (t.name == name) return &t;
        return nullptr;
    };
    const TTableData* projects = find(u"Projects"_s);
    // The archive must hold exactly one Projects row.
    if (!projects || projects->rows.size() != 1) throw fail(u"it holds no project"_s);
    // Assumes the column is present. The required columns that ReadProjectRows checks cover every
    // column read here.
    const auto cell = [](const TTableData& t, qsizetype row, const QString& column) -> const QVariant& {
        return t.rows[row][t.columns.indexOf(column)];
    };
    // A value of only spaces counts as missing.
    for (const QString& column : {u"ProjectID"_s, u"Name"_s, u"SubstanceCode"_s})
        if (const QVariant& v = cell(*projects, 0, column); v.isNull() || v.toString().trimmed().isEmpty())
            throw fail(u"table Projects, row 1: the project has no %1"_s.arg(column));
    // Keys are compared as text, so the qlonglong 7 in Projects matches the 7 in any other table.
    const QString project = cell(*projects, 0, u"ProjectID"_s).toString();

    // The keys a table defines, each in one row.
    const auto keys = [&](const QString& table, const QString& column) {
        // Each defining row needs a non-empty key, and no key may repeat within its table. An
        // absent table defines no keys.
        QSet<QString> keys;
        if (const TTableData* t = find(table))
            for (qsizetype r = 0; r < t->rows.size(); ++r) {
                const QString key = cell(*t, r, column).toString();
                if (key.isEmpty()) throw fail(u"table %1, row %2: it has no %3"_s.arg(table).arg(r + 1).arg(column));
                if (keys.contains(key))
                    throw fail(u"table %1, row %2: the %3 %4 is in it twice"_s.arg(table).arg(r + 1).arg(column, key));
                keys.insert(key);
            }
        return keys;
    };
    const QSet<QString> runs = keys(u"Runs"_s, u"RunID"_s);
    const QSet<QString> schemes = keys(u"ApplicationSchemes"_s, u"ApplicationSchemeID"_s);
    const QSet<QString> maps = keys(u"ToxswaMap"_s, u"MapID"_s);

    QSet<QString> usedSchemes, linkedMaps;
    const QStringList keyColumns{u"ProjectID"_s, u"RunID"_s, u"SchemeID"_s, u"ApplicationSchemeID"_s, u"MapID"_s};
    for (const TTableData& t : tables) {
        // Only the key columns are read as text: most cells are numbers, and there are many.
        QVector<qsizetype> keyed;
        for (qsizetype i = 0; i < t.columns.size(); ++i)
            if (keyColumns.contains(t.columns[i])) keyed << i;
        for (qsizetype r = 0; r < t.rows.size(); ++r)
            for (const qsizetype i : keyed) {
                const QString& column = t.columns[i];
                const QVariant& value = t.rows[r][i];
                const QString key = value.toString();
                const auto refuse = [&](const QString& what) {
                    return fail(u"table %1, row %2: the %3 %4 %5"_s.arg(t.name).arg(r + 1).arg(
                        column, value.isNull() ? u"(none)"_s : key, what));
                };
                // Every ProjectID in every table must be the archived one; a null ProjectID is
                // refused as well.
                if (column == u"ProjectID"_s && (value.isNull() || key != project))
                    throw refuse(u"is not the archived project's %1"_s.arg(project));
                // The Runs table defines the run IDs, so RunID is checked only in the other
                // tables.
                if (column == u"RunID"_s && t.name != u"Runs"_s && !runs.contains(key))
                    throw refuse(u"is no run of the archived project"_s);
                if (column == u"SchemeID"_s && !schemes.contains(key))
                    throw refuse(u"is no application scheme of the archived project"_s);
                // A run without a scheme has none or 0.
                if (column == u"ApplicationSchemeID"_s && t.name == u"Runs"_s && !value.isNull() && key != u"0"_s) {
                    if (!schemes.contains(key)) throw refuse(u"is no application scheme of the archived project"_s);
                    usedSchemes.insert(key);
                }
                // MapID is checked only in MapxProject. There, a map is both checked and marked as
                // linked.
                if (column == u"MapID"_s && t.name == u"MapxProject"_s) {
                    if (!maps.contains(key)) throw refuse(u"is no map of the archived project"_s);
                    linkedMaps.insert(key);
                }
            }
    }
    // The writer takes only the schemes the runs use and the maps linked to the project.
    for (const auto& [table, column, used, what] :
         {std::tuple{u"ApplicationSchemes"_s, u"ApplicationSchemeID"_s, &usedSchemes, u"is used by no run of the archived project"_s},
          std::tuple{u"ToxswaMap"_s, u"MapID"_s, &linkedMaps, u"is not linked to the archived project"_s}})
        if (const TTableData* t = find(table))
            for (qsizetype r = 0; r < t->rows.size(); ++r)
                if (const QString key = cell(*t, r, column).toString(); !used->contains(key))
                    throw fail(u"table %1, row %2: the %3 %4 %5"_s.arg(table).arg(r + 1).arg(column, key, what));
}

} // namespace

// Returns the column names in the schema's order.
QStringList TableColumns(TConnection& db, const QString& table) {
    QStringList columns;
    for (const TSqlRow& row : db.Select(u"SELECT name FROM pragma_table_info(?)"_s, {table}).rows)
        columns << row[0].toString();
    return columns;
}

// Every table in ProjectTables is written, even an empty one, in array order, and its rows come in
// rowid order. The text is built by hand with fixed indentation, as {"tables": [{"name",
// "columns", "rows"}, ...]}.
QByteArray ProjectRows(TConnection& db, int projectId) {
    QByteArray out = "{\n    \"tables\": [";
    bool firstTable = true;
    for (const TProjectTable& table : ProjectTables) {
        const TSqlResult result =
            db.Select(u"SELECT * FROM %1 WHERE %2 ORDER BY rowid"_s.arg(table.name, table.condition), {projectId});
        out += firstTable ? "\n" : ",\n";
        firstTable = false;
        out += "        {\n            \"name\": ";
        AppendJsonString(out, table.name);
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
        // A table with no rows closes on the same line, giving "rows": [].
        out += result.rows.isEmpty() ? "]\n        }" : "\n            ]\n        }";
    }
    out += "\n    ]\n}\n";
    return out;
}

QVector<TTableData> ReadProjectRows(TConnection& db, const QByteArray& json, const QString& archiveName) {
    // fail returns the exception rather than throwing it, so every message starts with the archive
    // name and project.json.
    const auto fail = [&archiveName](const QString& what) {
        return EKelvoError(u"%1: project.json: %2"_s.arg(archiveName, what));
    };
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError) throw fail(u"cannot be read: %1"_s.arg(error.errorString()));
    const QJsonValue list = document.object().value(u"tables"_s);
    // object() on a document that is not an object gives an empty object, so a top-level array
    // also ends up here.
    if (!document.isObject() || !list.isArray()) throw fail(u"it holds no list of tables"_s);

    // Each table as the schema knows it, in the order the rows are written.
    QVector<TTableData> tables(std::size(ProjectTables));
    QVector<QVector<TAffinity>> affinities(std::size(ProjectTables));
    QVector<bool> seen(std::size(ProjectTables));
    for (const QJsonValue& value : list.toArray()) {
        const QJsonObject object = value.toObject();
        const QString name = object.value(u"name"_s).toString();
        const TProjectTable* table = ProjectTable(name);
        if (!table) throw fail(u"the table %1 is not one of a project's tables"_s.arg(name.isEmpty() ? u"without a name"_s : name));
        const qsizetype index = table - ProjectTables;
        if (seen[index]) throw fail(u"the table %1 is in it twice"_s.arg(name));
        seen[index] = true;
        const auto failIn = [&](const QString& what) { return fail(u"table %1: %2"_s.arg(name, what)); };
        TTableData& data = tables[index];
        data.name = name;
        // The affinities come from the live database's schema, not from the archive.
        const QMap<QString, TAffinity> schema = SchemaColumns(db, name);
        const QJsonValue columns = object.value(u"columns"_s);
        if (!columns.isArray()) throw failIn(u"it has no list of columns"_s);
        for (const QJsonValue& column : columns.toArray()) {
            const QString c = column.toString();
            // A column name that is not a string reads as empty and is reported as "without a
            // name".
            if (!schema.contains(c)) throw failIn(u"the column %1 is not one of the table's"_s.arg(column.isString() ? c : u"without a name"_s));
            if (data.columns.contains(c)) throw failIn(u"the column %1 is in it twice"_s.arg(c));
            data.columns << c;
            affinities[index] << schema.value(c);
        }
        for (const QString& required : table->required)
            if (!data.columns.contains(required)) throw failIn(u"the column %1 is missing"_s.arg(required));
        // Missing rows, or rows that are not an array, read as no rows.
        const QJsonArray rows = object.value(u"rows"_s).toArray();
        data.rows.reserve(rows.size());
        for (qsizetype r = 0; r < rows.size(); ++r) {
            const auto failAt = [&](const QString& what) {
                return fail(u"table %1, row %2: %3"_s.arg(name).arg(r + 1).arg(what));
            };
            const QJsonArray cells = rows[r].toArray();
            // Each row must be an array with exactly one cell per listed column.
            if (!rows[r].isArray() || cells.size() != data.columns.size())
                throw failAt(u"it has %1 values for %2 columns"_s.arg(cells.size()).arg(data.columns.size()));
            QVariantList values;
            values.reserve(cells.size());
            for (qsizetype i = 0; i < cells.size(); ++i) {
                // The refused cell is shown as JSON text. It is wrapped in a one-element array,
                // then the brackets are cut off, so the string x shows as "x" with its quotes.
                if (!Plausible(cells[i], affinities[index][i]))
                    throw failAt(u"%1 is no value of the column %2"_s.arg(
                        QString::fromUtf8(QJsonDocument(QJsonArray{cells[i]}).toJson(QJsonDocument::Compact)).mid(1).chopped(1),
                        data.columns[i]));
                values << VariantOf(cells[i]);
            }
            data.rows << values;
        }
    }
    // Drops the tables that the archive did not list.
    tables.removeIf([](const TTableData& t) { return t.name.isEmpty(); });
    // fail is passed along, so the belonging errors carry the same archive and file prefix.
    CheckBelonging(tables, fail);
    return tables;
}
