#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class TConnection;

// New keys for an archive's where the installation has them already.
struct TKeyMaps {
    QHash<qlonglong, qlonglong> projects;
    QHash<QString, QString> runs;
    QHash<qlonglong, qlonglong> schemes;
    QHash<qlonglong, qlonglong> maps;
};

// Integer keys keep their numbers where they are free; else all of them follow the highest one in use. A
// project's number is free, and a new one chosen, by the rule of a new project's (ProjectKeys.h).
QHash<qlonglong, qlonglong> IntegerKeys(TConnection& db, const QString& table, const QString& column,
                                        const QList<qlonglong>& keys);

// Run IDs keep their numbers where none is in use; else the runs sharing a number share a new one.
QHash<QString, QString> RunKeys(TConnection& db, const QStringList& runIds);
