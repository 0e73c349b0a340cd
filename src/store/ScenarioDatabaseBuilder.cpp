/*
 * Turns a data source folder into a new SQLite scenario database. The schema script runs first.
 * Then every CSV file directly under reference and examples loads into the table named like the
 * file, and each CSV file in reference/steps12 loads into the table SubfolderTable names. Cells
 * are converted by the declared type of their target column, read from the live table, so the
 * schema must exist before any CSV loads. All rows go in through one transaction on a ".part"
 * file, which replaces the target only after its connection has closed.
 */
#include "store/ScenarioDatabaseBuilder.h"

#include "foundation/Errors.h"
#include "foundation/Numbers.h"
#include "store/Connection.h"
#include "store/CsvReader.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <filesystem>

using namespace Qt::Literals::StringLiterals;

namespace {

// Day numbers count from 1 January of this non-leap year; reference dates carry it.
constexpr int referenceYear = 1999;

// A file that cannot be opened raises EKelvoError carrying Qt's error text; otherwise the whole
// content is decoded as UTF-8.
QString ReadText(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EKelvoError(u"Cannot read %1: %2"_s.arg(fileName, file.errorString()));
    return QString::fromUtf8(file.readAll());
}

// Answers full paths of regular files matching *.csv, sorted by name; a folder that does not exist
// yields an empty list rather than an error.
QStringList CsvFilesIn(const QString& dir) {
    QStringList files;
    for (const QString& name : QDir(dir).entryList({u"*.csv"_s}, QDir::Files, QDir::Name))
        files << QDir(dir).filePath(name);
    return files;
}

// Removes a database file and the companion files SQLite keeps next to it (only those when not whole).
void RemoveDatabaseFiles(const QString& file, bool whole = true) {
    // With whole false only the -wal, -shm and -journal companions go, so SQLite finds none of
    // them beside a file that is about to be replaced.
    if (whole) QFile::remove(file);
    for (const QString& suffix : {u"-wal"_s, u"-shm"_s, u"-journal"_s})
        QFile::remove(file + suffix);
}

// "5-3" becomes 1999-03-05T00:00:00, since QDate takes year, month, day and so capture 2 is the
// month. An impossible day such as "29-2" gives an invalid QVariant, because the reference year
// has no 29 February. Any other text must parse as an ISO date-time and is rewritten in the same
// seconds-precision form.
QVariant DateCell(const QString& cell) {
    static const QRegularExpression dayMonth(u"^(\\d{1,2})-(\\d{1,2})$"_s);
    if (const auto m = dayMonth.match(cell); m.hasMatch()) {
        const QDate date(referenceYear, m.captured(2).toInt(), m.captured(1).toInt());
        if (date.isValid()) return QDateTime(date, QTime(0, 0)).toString(u"yyyy-MM-ddTHH:mm:ss"_s);
        return {};
    }
    const QDateTime dateTime = QDateTime::fromString(cell, Qt::ISODate);
    if (dateTime.isValid()) return dateTime.toString(u"yyyy-MM-ddTHH:mm:ss"_s);
    return {};
}

} // namespace

// An empty cell answers null before any type check. A cell of only spaces is not empty: it raises
// for every typed column and stays as text otherwise. Types match by substring of the upper-cased
// declared type, tried in order BOOL, DATE or TIME, INT, REAL, so "DATETIME" reaches the date
// branch and "SMALLINT" the integer one.
QVariant CsvCellValue(const QString& cell, const QString& declaredType) {
    if (cell.isEmpty()) return {};
    const QString type = declaredType.toUpper();
    bool ok = true;
    QVariant value;
    if (type.contains(u"BOOL"_s)) {
        const QString flag = cell.trimmed().toLower();
        // After trimming and lower-casing, only four spellings pass, so "TRUE" and " 1 " give 1
        // and "yes" raises.
        ok = flag == u"true"_s || flag == u"false"_s || flag == u"1"_s || flag == u"0"_s;
        value = (flag == u"true"_s || flag == u"1"_s) ? 1 : 0;
    } else if (type.contains(u"DATE"_s) || type.contains(u"TIME"_s)) {
        value = DateCell(cell.trimmed());
        ok = value.isValid();
    } else if (type.contains(u"INT"_s)) {
        // toLongLong rejects fractions and extra text, so "2.0" raises for an integer column.
        value = cell.trimmed().toLongLong(&ok);
    } else if (type.contains(u"REAL"_s)) {
        // An empty optional from ReadFileNumber makes the cell raise; the 0 is never stored.
        const std::optional<double> number = ReadFileNumber(cell);
        ok = number.has_value();
        value = number.value_or(0);
    } else {
        // Text columns keep the cell exactly, surrounding spaces included.
        value = cell;
    }
    if (!ok) throw EKelvoError(u"'%1' is not a valid %2 value"_s.arg(cell, declaredType));
    return value;
}

// Each underscore-separated word gets its first letter upper-cased and the rest kept as written;
// an empty word from a doubled underscore adds nothing.
QString SubfolderTable(const QString& folder, const QString& csvFileName) {
    QString table;
    for (const QString& word : (folder + u'_' + QFileInfo(csvFileName).completeBaseName()).split(u'_'))
        table += word.left(1).toUpper() + word.mid(1);
    return table;
}

// Header names match the table's columns case-insensitively. An unknown header raises before any
// row is inserted, while table columns absent from the CSV take their defaults. Row numbers in
// messages count data rows from 1, not counting the header.
void LoadCsvIntoTable(TConnection& connection, const QString& csvFile, const QString& tableName) {
    const QString table = tableName.isEmpty() ? QFileInfo(csvFile).completeBaseName() : tableName;
    const TCsvTable csv = ReadCsvFile(csvFile);
    QHash<QString, QString> declared;
    for (const TConnection::TColumn& column : connection.TableColumns(table))
        declared.insert(column.name.toLower(), column.type);
    QStringList types;
    QStringList quotedColumns;
    for (const QString& name : csv.header) {
        if (!declared.contains(name.toLower()))
            throw EKelvoError(u"%1: table %2 has no column %3"_s.arg(csvFile, table, name));
        types << declared.value(name.toLower());
        quotedColumns << u"\"%1\""_s.arg(name);
    }
    const QString sql = u"INSERT INTO \"%1\" (%2) VALUES (%3)"_s.arg(
        table, quotedColumns.join(u", "_s), QStringList(csv.header.size(), u"?"_s).join(u", "_s));
    for (qsizetype r = 0; r < csv.rows.size(); ++r) {
        QVariantList values;
        for (qsizetype c = 0; c < csv.header.size(); ++c) {
            try {
                values << CsvCellValue(csv.rows[r][c], types[c]);
            } catch (const EKelvoError& e) {
                throw EKelvoError(
                    u"%1, row %2, column %3: %4"_s.arg(csvFile).arg(r + 1).arg(csv.header[c], e.Message()));
            }
        }
        try {
            connection.Execute(sql, values);
        } catch (const EKelvoError& e) {
            throw EKelvoError(u"%1, row %2: %3"_s.arg(csvFile).arg(r + 1).arg(e.Message()));
        }
    }
}

// A ".part" file left by an earlier build is cleared so Create starts empty. Any exception from
// Create or fill removes the partial files and propagates unchanged.
void BuildDatabaseFile(const QString& databaseFile, const std::function<void(TConnection&)>& fill) {
    if (!QDir().mkpath(QFileInfo(databaseFile).absolutePath()))
        throw EKelvoError(u"Cannot create the folder of %1"_s.arg(databaseFile));
    const QString partial = databaseFile + u".part"_s;
    RemoveDatabaseFiles(partial);
    try {
        TConnection connection;
        connection.Create(partial);
        fill(connection);
        // Closing before the rename leaves the file complete on disk and not held open while it is
        // moved.
        connection.Close();
    } catch (...) {
        RemoveDatabaseFiles(partial);
        throw;
    }
    RemoveDatabaseFiles(databaseFile, false);
    std::error_code error;
    // The error_code overload reports failure instead of throwing, so the partial files are still
    // removed before EKelvoError is raised.
    std::filesystem::rename(QFile::encodeName(partial).toStdString(),
                            QFile::encodeName(databaseFile).toStdString(), error);
    // After a successful rename only companions of the old name remain to be removed; after a
    // failed one, this deletes the built file too.
    RemoveDatabaseFiles(partial);
    if (error)
        throw EKelvoError(u"Cannot rename %1 to %2: %3"_s.arg(partial, databaseFile,
                                                              QString::fromLocal8Bit(error.message())));
}

void BuildScenarioDatabase(const QString& dataSourceDir, const QString& databaseFile) {
    const QDir source(dataSourceDir);
    // A missing schema.sql raises here, before any file is created.
    const QString schema = ReadText(source.filePath(u"schema.sql"_s));
    const QStringList csvFiles =
        CsvFilesIn(source.filePath(u"reference"_s)) + CsvFilesIn(source.filePath(u"examples"_s));
    BuildDatabaseFile(databaseFile, [&](TConnection& connection) {
        connection.ExecuteScript(schema);
        // The schema script runs outside the transaction. If any row fails, nothing survives
        // anyway, because BuildDatabaseFile deletes the partial file.
        connection.BeginTrans();
        // Examples refer to each other across tables; links are checked once everything is in.
        connection.Execute(u"PRAGMA defer_foreign_keys = ON"_s);
        for (const QString& csv : csvFiles)
            LoadCsvIntoTable(connection, csv);
        for (const QString& csv : CsvFilesIn(source.filePath(u"reference/steps12"_s)))
            LoadCsvIntoTable(connection, csv, SubfolderTable(u"steps12"_s, csv));
        // Deferred foreign key checks take place at this commit.
        connection.CommitTrans();
    });
}
