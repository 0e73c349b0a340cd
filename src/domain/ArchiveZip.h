#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>

// A zip of the files by their paths inside it, deflated, every entry dated at the time.
QByteArray Zip(const QMap<QString, QByteArray>& files, const QDateTime& time);

// A path inside an archive that stays inside: relative, without "..", without a drive or backslash.
bool IsSafeArchivePath(const QString& path);

// The files of a zip by their paths inside it: only plain files and folders whose paths stay inside
// (IsSafeArchivePath), each path once. Raises EKelvoError naming the archive and what is wrong.
QMap<QString, QByteArray> ReadZip(const QString& fileName);
