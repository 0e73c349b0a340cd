#pragma once

#include <QString>
#include <QVector>

// The path with symbolic links resolved; the cleaned absolute path itself while it does not exist.
QString ResolvedPath(const QString& path);

// Whether the directory is the other one or one of its ancestors.
bool IsOrContains(const QString& directory, const QString& other);

// Kelvo's own directories, resolved: the working installation and the program directory, each with what a
// message calls it. No file from outside is written into them and no project lies in or holds them.
struct TKelvoDirectory {
    QString path;
    QString what;
};
QVector<TKelvoDirectory> KelvoDirectories();
