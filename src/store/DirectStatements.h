#pragma once

#include <QStringList>
#include <QVariant>
#include <QVector>

class TConnection;
struct sqlite3;
struct sqlite3_stmt;

// Writes of many values, bound straight into SQLite through the handle of the connection's Qt driver:
// binding through Qt's positional parameters costs more than the writes themselves. Values are stored as
// TConnection stores them, in the same connection and transaction; a statement SQLite refuses is run
// once more through the connection, which raises its own message for it (a key in use, a full disk, a
// read-only file).

// One statement without rows, prepared once and run for many rows of values.
class TDirectStatement {
public:
    TDirectStatement(TConnection& db, const QString& sql);
    ~TDirectStatement();
    TDirectStatement(const TDirectStatement&) = delete;
    TDirectStatement& operator=(const TDirectStatement&) = delete;

    // Runs the statement with the values; answers the rows it changed.
    int Run(const QVariantList& params);

private:
    TConnection& m_db;
    const QString m_sql;
    sqlite3* m_connection = nullptr;
    sqlite3_stmt* m_statement = nullptr;
};

// Inserts the rows into the columns of the table with one prepared statement.
void InsertRows(TConnection& db, const QString& table, const QStringList& columns,
                const QVector<QVariantList>& rows);
