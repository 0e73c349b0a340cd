/*
 * Writes library substances to a CSV or JSON exchange file and reads such files back into
 * TSubstanceFile records of field names and values. Export reads each substance's row in every
 * table of SubstanceTables and writes one value per column of SubstanceColumns. Reading keeps the
 * file's own field names, so matching them to columns is left to the caller. Values are written so
 * that reading restores them: numbers in their shortest round-trip form, and CSV cells quoted or
 * given a leading quote where needed. Reading decodes the bytes as UTF-8, or else as Latin-1, and
 * picks JSON or CSV by the first character.
 */
#include "domain/SubstanceExchangeFormat.h"

#include "foundation/Errors.h"
#include "foundation/JsonKeys.h"
#include "foundation/Numbers.h"
#include "foundation/UserInterface.h"
#include "store/CsvReader.h"
#include "store/DataModuleKelvoADO.h"
#include "store/SubstanceTables.h"

#include <QStringDecoder>
#include <cmath>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

using namespace Qt::Literals::StringLiterals;

namespace {

// This name is written in the CSV comment line and as JSON's format key, and ReadJson refuses any
// other.
const QString FormatName = u"kelvo-substances"_s;
const QString CodeField = u"SubstanceCode"_s;
// The Steps 1-2 values' names in the file: their table shares names (Koc) with the others.
const QString Steps12Prefix = u"Steps12"_s;

// --- writing -----------------------------------------------------------------------------------------

QString NumberText(double value) {
    // Writes the fewest digits that read back as the same double, with a point whatever the
    // locale. Example: 0.1 is written as 0.1.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// A stored value as file text: numbers in the C locale, booleans as 1/0 (CSV) or true/false (JSON).
QString CsvText(const QVariant& value, TFieldType type) {
    // A null value becomes an empty CSV cell; in JSON it becomes null instead.
    if (value.isNull()) return {};
    switch (type) {
    case TFieldType::Float:
        return NumberText(value.toDouble());
    case TFieldType::Integer:
    case TFieldType::SmallInt:
        return QString::number(value.toLongLong());
    case TFieldType::Boolean:
        return value.toBool() ? u"1"_s : u"0"_s;
    default:
        return value.toString();
    }
}

// Whether a spreadsheet would take the text for a formula, or eat its leading quote: it begins with one of
// = + - @ tab CR ' and is not a number.
bool NeedsQuotePrefix(const QString& text) {
    static const QString formulaStarts = u"=+-@\t\r'"_s;
    if (text.isEmpty() || !formulaStarts.contains(text[0])) return false;
    // Example: "-5" reads as a number and stays as it is. "-x" gets the prefix, and so does "-5 "
    // because of its trailing blank.
    return !ReadFileNumber(text) || text != text.trimmed();
}

// Such a text is written with a leading quote, as spreadsheets expect; the reading removes exactly it.
QString CsvCell(const QString& value) {
    const QString text = NeedsQuotePrefix(value) ? u'\'' + value : value;
    static const QString special = u",;\"\r\n"_s;
    // A cell is quoted for a separator, quote or line break inside it, for blanks at either end,
    // which reading would trim, and for a leading # that reading would take as a comment. Example:
    // a"b is written as "a""b".
    const bool quote = std::any_of(text.begin(), text.end(), [](QChar c) { return special.contains(c); }) ||
                       text != text.trimmed() || text.startsWith(u'#');
    if (!quote) return text;
    QString quoted = text;
    quoted.replace(u"\""_s, u"\"\""_s);
    return u'"' + quoted + u'"';
}

QString JsonString(const QString& text) {
    // Serialising a one-element array and dropping its brackets yields the text as a quoted,
    // escaped JSON string.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

QString JsonText(const QVariant& value, TFieldType type) {
    if (value.isNull()) return u"null"_s;
    switch (type) {
    case TFieldType::Float:
    case TFieldType::Integer:
    case TFieldType::SmallInt:
        // Numbers use the CSV form, which JSON takes as it is.
        return CsvText(value, type);
    case TFieldType::Boolean:
        return value.toBool() ? u"true"_s : u"false"_s;
    default:
        return JsonString(value.toString());
    }
}

const TRecordSet& RecordSetOf(const TdmKelvoADO& dm, const QString& table) {
    // A name that matches no substance table falls back to tblSubstances.
    for (const TTable* substanceTable : SubstanceTables(dm))
        if (table == substanceTable->tableName()) return *substanceTable;
    return dm.tblSubstances;
}

// The stored row of each table of a substance, keyed by table.
struct TStoredSubstance {
    QHash<QString, QVariantMap> rows;
};

TStoredSubstance ReadStored(TdmKelvoADO& dm, const QString& code) {
    TStoredSubstance stored;
    for (const TTable* table : SubstanceTables(dm)) {
        const TSqlResult result = dm.dbKelvoADO.Select(
            u"SELECT * FROM %1 WHERE SubstanceCode = ?"_s.arg(table->tableName()), {code});
        QVariantMap row;
        // A substance without a row in a table keeps an empty map for that table, so its columns
        // there are written as empty or null.
        if (!result.rows.isEmpty())
            for (qsizetype i = 0; i < result.columns.size(); ++i)
                row.insert(result.columns[i], result.rows[0][i]);
        stored.rows.insert(table->tableName(), row);
    }
    return stored;
}

QStringList AllCodes(TdmKelvoADO& dm) {
    QStringList codes;
    for (const TSqlRow& row : dm.dbKelvoADO.Select(u"SELECT SubstanceCode FROM Substances"_s).rows)
        codes << row[0].toString();
    // Codes are ordered without regard to case, and ties are broken by exact comparison, so "ABC"
    // and "abc" always come out in the same order.
    std::sort(codes.begin(), codes.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return codes;
}

// The stored code as the library spells it; raises when there is none.
QString StoredCode(TdmKelvoADO& dm, const QString& code) {
    const TSqlResult found =
        dm.dbKelvoADO.Select(u"SELECT SubstanceCode FROM Substances WHERE SubstanceCode = ?"_s, {code});
    if (found.rows.isEmpty()) throw EKelvoError(u"Substance: "_s + code + u" not found"_s);
    return found.rows[0][0].toString();
}

// --- reading -----------------------------------------------------------------------------------------

// A cell's text without the quote CsvCell put before it.
QString CsvValue(const QString& cell) {
    // The quote is removed only when the rest of the cell would have needed it. So a cell "'abc"
    // stays "'abc", while "''abc" gives "'abc".
    return cell.startsWith(u'\'') && NeedsQuotePrefix(cell.mid(1)) ? cell.mid(1) : cell;
}

QString Fail(const QString& fileName, const QString& where, const QString& what) {
    return u"%1, %2: %3"_s.arg(fileName, where, what);
}

TSubstanceFile ReadCsv(const QString& text, const QString& fileName) {
    TSubstanceFile file;
    file.fileName = fileName;
    qsizetype pos = 0;
    int line = 1;
    // Comment lines (the format line among them) and blank lines before the header.
    while (pos < text.size()) {
        // Each line up to a newline is trimmed. The loop stops at the first line that is neither
        // blank nor starts with #, and line then holds that line's number.
        const qsizetype end = text.indexOf(u'\n', pos);
        const QString current = text.mid(pos, end < 0 ? -1 : end - pos).trimmed();
        if (!current.isEmpty() && !current.startsWith(u'#')) break;
        pos = end < 0 ? text.size() : end + 1;
        ++line;
    }
    const qsizetype headerEnd = text.indexOf(u'\n', pos);
    const QString headerLine = text.mid(pos, headerEnd < 0 ? -1 : headerEnd - pos);
    // Comma-decimal spreadsheets separate with semicolons; field names hold neither sign.
    const bool semicolon = headerLine.contains(u';');
    const QChar separator = semicolon ? u';' : u',';
    file.detected = semicolon ? u"semicolon separated, decimal comma"_s : u"comma separated, decimal point"_s;
    // Splitting starts at the header and is given its line number, so every row's line counts from
    // the start of the file.
    QVector<TCsvRow> rows = SplitCsvRows(text.mid(pos), fileName, separator, line);
    if (rows.isEmpty()) throw EKelvoError(Fail(fileName, u"line %1"_s.arg(line), u"no header row"_s));
    const TCsvRow header = rows.takeFirst();
    for (const QString& name : header.cells) {
        // Columns are named as the import finds them: in any case.
        const QString field = name.trimmed();
        // Empty header names may repeat, but a name that appears twice in any letter case is
        // refused.
        if (!field.isEmpty() && file.fields.contains(field, Qt::CaseInsensitive))
            throw EKelvoError(Fail(fileName, u"line %1"_s.arg(header.line), u"column %1 is named twice"_s.arg(field)));
        file.fields << field;
    }
    for (const TCsvRow& row : std::as_const(rows)) {
        const QStringList& cells = row.cells;
        // A row of one blank cell is an empty line and is skipped, as is a row whose first cell
        // starts with #.
        if (cells.size() == 1 && cells[0].trimmed().isEmpty()) continue;
        if (cells[0].trimmed().startsWith(u'#')) continue;
        // Every other row must have as many cells as the header. The message names the detected
        // form, because a wrong separator shows up as a wrong count.
        if (cells.size() != file.fields.size())
            throw EKelvoError(Fail(fileName, u"line %1"_s.arg(row.line),
                                   u"%1 values where the header has %2 (read as %3)"_s.arg(cells.size())
                                       .arg(file.fields.size())
                                       .arg(file.detected)));
        TSubstanceRecord record;
        record.where = u"line %1"_s.arg(row.line);
        // Each record carries its decimal sign, for whatever code later turns its texts into
        // numbers.
        record.decimal = semicolon ? u',' : u'.';
        for (qsizetype i = 0; i < cells.size(); ++i)
            record.values.append({file.fields[i], CsvValue(cells[i].trimmed())});
        file.records << record;
    }
    return file;
}

TSubstanceFile ReadJson(const QByteArray& content, const QString& fileName) {
    TSubstanceFile file;
    file.fileName = fileName;
    file.json = true;
    file.detected = u"JSON"_s;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    if (error.error != QJsonParseError::NoError) {
        const int line = static_cast<int>(content.left(error.offset).count('\n')) + 1;
        throw EKelvoError(Fail(fileName, u"line %1"_s.arg(line), error.errorString()));
    }
    // The reader keeps only the last of a key named twice; a value hidden so is refused, not dropped.
    if (const auto twice = FirstDuplicateKey(content, Qt::CaseInsensitive))
        throw EKelvoError(Fail(fileName, u"line %1"_s.arg(twice->line), u"key %1 is named twice"_s.arg(twice->key)));
    const QJsonObject root = document.object();
    // Both format and version must match exactly; a missing version reads as 0.
    if (root.value(u"format"_s).toString() != FormatName)
        throw EKelvoError(Fail(fileName, u"$.format"_s, u"not a file of Kelvo substances"_s));
    if (root.value(u"version"_s).toInt() != SubstanceFileVersion)
        throw EKelvoError(Fail(fileName, u"$.version"_s,
                               u"version %1 is not one this Kelvo reads (%2)"_s.arg(
                                   root.value(u"version"_s).toVariant().toString())
                                   .arg(SubstanceFileVersion)));
    const QJsonValue substances = root.value(u"substances"_s);
    if (!substances.isArray()) throw EKelvoError(Fail(fileName, u"$.substances"_s, u"no list of substances"_s));
    const QJsonArray array = substances.toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
        TSubstanceRecord record;
        record.where = u"$.substances[%1]"_s.arg(i);
        if (!array[i].isObject()) throw EKelvoError(Fail(fileName, record.where, u"not an object"_s));
        const QJsonObject object = array[i].toObject();
        // Only scalar values are taken. A nested array or object is refused, and the message gives
        // its path.
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (it.value().isArray() || it.value().isObject())
                throw EKelvoError(Fail(fileName, record.where + u'.' + it.key(), u"not a single value"_s));
            record.values.append({it.key(), it.value().toVariant()});
            // The fields list collects each key once, by exact case, in the order first met across
            // the records.
            if (!file.fields.contains(it.key())) file.fields << it.key();
        }
        file.records << record;
    }
    return file;
}

} // namespace

QVector<TSubstanceColumn> SubstanceColumns(const TdmKelvoADO& dm) {
    QVector<TSubstanceColumn> columns;
    for (const TTable* table : SubstanceTables(dm)) {
        // The Steps 1-2 table's field names get the prefix, so its Koc becomes Steps12Koc.
        const QString prefix = table == &dm.tblSubstancesSteps12 ? Steps12Prefix : QString();
        for (int i = 0; i < table->fieldCount(); ++i) {
            const TField& field = table->field(i);
            if (field.calculated()) continue;
            // Calculated fields are not written, and the code is written only once, from the
            // Substances table.
            if (table != &dm.tblSubstances && field.fieldName() == CodeField) continue;
            columns.append({table->tableName(), field.fieldName(), prefix + field.fieldName()});
        }
    }
    return columns;
}

QByteArray ExportSubstances(TdmKelvoADO& dm, const QStringList& codes, TSubstanceFileFormat format) {
    QStringList chosen;
    // Every requested code is looked up first, so an unknown code raises before any text is built.
    // The library's spelling is the one written.
    for (const QString& code : codes)
        chosen << StoredCode(dm, code);
    // An empty list of codes means every substance in the library.
    if (codes.isEmpty()) chosen = AllCodes(dm);
    const QVector<TSubstanceColumn> columns = SubstanceColumns(dm);
    QString text;
    if (format == TSubstanceFileFormat::Csv) {
        text += u"# %1 version %2\n"_s.arg(FormatName).arg(SubstanceFileVersion);
        QStringList header;
        for (const TSubstanceColumn& column : columns)
            header << column.name;
        text += header.join(u',') + u'\n';
    } else {
        // The JSON text is written by hand, so the columns keep this order and this layout.
        text += u"{\n  \"format\": \"%1\",\n  \"version\": %2,\n  \"substances\": ["_s.arg(FormatName)
                    .arg(SubstanceFileVersion);
    }
    bool first = true;
    for (const QString& code : chosen) {
        const TStoredSubstance stored = ReadStored(dm, code);
        QStringList cells;
        for (const TSubstanceColumn& column : columns) {
            const QVariant value = stored.rows.value(column.table).value(column.field);
            // Each value is formatted by the type of its field in the record set the value comes
            // from.
            const TFieldType type = RecordSetOf(dm, column.table).fieldByName(column.field).dataType();
            if (format == TSubstanceFileFormat::Csv)
                cells << CsvCell(CsvText(value, type));
            else
                cells << u"      %1: %2"_s.arg(JsonString(column.name), JsonText(value, type));
        }
        if (format == TSubstanceFileFormat::Csv)
            text += cells.join(u',') + u'\n';
        else
            text += (first ? u"\n    {\n"_s : u",\n    {\n"_s) + cells.join(u",\n"_s) + u"\n    }"_s;
        first = false;
    }
    // An empty list closes on the same line as its opening bracket.
    if (format == TSubstanceFileFormat::Json) text += chosen.isEmpty() ? u"]\n}\n"_s : u"\n  ]\n}\n"_s;
    return text.toUtf8();
}

void ExportSubstancesToFile(TdmKelvoADO& dm, const QStringList& codes, TSubstanceFileFormat format,
                            const QString& fileName, TExistingOutput existing) {
    WriteOutputFile(fileName, ExportSubstances(dm, codes, format), existing);
}

const TSubstanceValue* TSubstanceRecord::find(const QString& field) const {
    // Field names must match exactly; nullptr when the record lacks the field.
    for (const TSubstanceValue& value : values)
        if (value.field == field) return &value;
    return nullptr;
}

QString TSubstanceFile::place(const TSubstanceRecord& record, const QString& field) const {
    return json ? record.where + u'.' + field : record.where + u", field "_s + field;
}

TSubstanceFile ReadSubstanceFile(const QByteArray& content, const QString& fileName) {
    QByteArray bytes = content;
    // A UTF-8 byte order mark is dropped before decoding.
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(bytes);
    // A file that is not UTF-8 comes from an older spreadsheet: every byte is a Latin-1 character.
    const bool latin1 = utf8.hasError();
    if (latin1) {
        text = QString::fromLatin1(bytes);
        // The bytes are encoded again as UTF-8, because ReadJson parses bytes and the JSON parser
        // reads UTF-8.
        bytes = text.toUtf8();
    }
    // Leading blanks aside, a file that starts with { is read as JSON, and anything else as CSV.
    TSubstanceFile file = text.trimmed().startsWith(u'{') ? ReadJson(bytes, fileName) : ReadCsv(text, fileName);
    file.latin1 = latin1;
    return file;
}

TSubstanceFile ReadSubstanceFileFrom(const QString& fileName) {
    // The read is bounded by SubstanceFileLimit. The Latin-1 fallback is reported to the user
    // here, not in ReadSubstanceFile.
    TSubstanceFile file = ReadSubstanceFile(ReadOutsideFile(fileName, SubstanceFileLimit), fileName);
    if (file.latin1) ShowWarning(u"%1 is not UTF-8 text: it was read as Latin-1 (ISO 8859-1)."_s.arg(fileName));
    return file;
}

TSubstanceFileFormat SubstanceFormatOfName(const QString& fileName) {
    // A .json extension in any letter case picks JSON. Every other name picks CSV, including a
    // name with no extension.
    return fileName.endsWith(u".json"_s, Qt::CaseInsensitive) ? TSubstanceFileFormat::Json
                                                             : TSubstanceFileFormat::Csv;
}
