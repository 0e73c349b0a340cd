#pragma once

#include <QByteArray>
#include <QJsonObject>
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

// The tables of a project's rows as ProjectRows writes them.
QVector<TTableData> ReadTables(const QJsonObject& project);
