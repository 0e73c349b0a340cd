#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

class TConnection;

// One table of a project's rows as an archive holds them.
struct TTableData {
    QString name;
    QStringList columns;
    QVector<QVariantList> rows;
};

// The names of the table's columns in the database, in their order; empty for an unknown table.
QStringList TableColumns(TConnection& db, const QString& table);

// The rows of the project in every table that holds them, as JSON text with one row per line.
QByteArray ProjectRows(TConnection& db, int projectId);

// The tables of a project's rows (project.json as ProjectRows writes it), checked before any use and
// answered in the order they are written: only a project's tables and the columns the schema gives them,
// the keys and the project's name, path and substance present, as many values in each row as columns,
// each plausible for its column (a whole number in an integer column, a number in a real one, no list),
// and every row of the archived project (one Projects row; every ProjectID its key; every run, scheme and
// map key one of the archive's Runs, ApplicationSchemes and ToxswaMap rows; every scheme used by a run and
// every map linked to the project). Raises EKelvoError naming the archive, the table, the row and what is
// wrong.
QVector<TTableData> ReadProjectRows(TConnection& db, const QByteArray& json, const QString& archiveName);
