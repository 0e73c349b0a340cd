#pragma once

#include "foundation/OutsideFiles.h"

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>

// A zip of the files by their paths inside it, deflated, every entry dated at the time.
QByteArray Zip(const QMap<QString, QByteArray>& files, const QDateTime& time);

// Why an archive's entry may not have the path, as the end of "the path PATH ...": it would leave the folder
// it is unpacked into (absolute, "..", a drive or a backslash), or it holds a control character such as a
// newline; empty when it may.
QString ArchivePathRefusal(const QString& path);

// The path for a message, on one line: a control character shown as \n, \t, \r or \xHH.
QString PrintablePath(const QString& path);

// What a zip is read to at most, uncompressed.
struct TArchiveLimits {
    qint64 entry = ArchiveEntryLimit;
    qint64 total = ArchiveTotalLimit;
    int entries = ArchiveEntryCountLimit;
};

// The files of a zip by their paths inside it: only plain files and folders whose paths it may have
// (ArchivePathRefusal), each path once, stored or deflated, within the limits. The zip is a regular file
// (the reading policy of outside files) read as a stream, each entry counted as it unpacks, so the reading
// stops at the first byte past a limit. Raises EKelvoError naming the archive and what is wrong.
QMap<QString, QByteArray> ReadZip(const QString& fileName, const TArchiveLimits& limits = {});
