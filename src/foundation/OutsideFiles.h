#pragma once

#include "foundation/Errors.h"

#include <QByteArray>
#include <QString>
#include <optional>

// Files a user names, to be written or read: the one writing policy and the one reading policy of Kelvo.

// What Kelvo reads from outside at most.
inline constexpr qint64 SubstanceFileLimit = 50LL * 1024 * 1024;
inline constexpr qint64 ArchiveEntryLimit = 256LL * 1024 * 1024;  // one entry of a project archive, uncompressed
inline constexpr qint64 ArchiveTotalLimit = 1024LL * 1024 * 1024; // all entries together, uncompressed
inline constexpr int ArchiveEntryCountLimit = 10000;

// --- writing -----------------------------------------------------------------------------------------

// Why the path is never written, also when the user agrees to replace what is there; empty when it may
// be: a symbolic link (a dangling one too), a directory, a device, FIFO or socket, a path whose folder does
// not exist, or a path inside the working installation or the program directory.
QString OutputFileRefusal(const QString& path);
// Whether anything is at the path (a dangling link too).
bool OutputFileExists(const QString& path);

// A refusal because the file exists and replacing it was not asked for.
class EOutputFileExists : public EKelvoError {
public:
    explicit EOutputFileExists(const QString& path);
    const QString& Path() const { return m_path; }

private:
    QString m_path;
};

// Whether an existing file at the path is replaced or refused.
enum class TExistingOutput { Refuse, Replace };

// Writes the bytes under a temporary name beside the target, brings them to the disk and renames them into
// place, so that a failure leaves the old file whole. Raises EKelvoError with OutputFileRefusal's reason,
// EOutputFileExists when the file exists and `existing` is Refuse (also when it appears meanwhile), and
// "Cannot write FILE: REASON" when the system refuses; nothing is left of the temporary file.
void WriteOutputFile(const QString& path, const QByteArray& bytes, TExistingOutput existing);

// For a file the user chose in a window: raises OutputFileRefusal's reason; when the file exists, asks
// "Replace FILE?" with No as the default. Answers how the write treats an existing file: Replace when the
// user agreed, Refuse when there was none (so one appearing meanwhile is not replaced unasked); nothing
// when the user said No.
std::optional<TExistingOutput> AskOutputFile(const QString& path);

// --- reading -----------------------------------------------------------------------------------------

// A regular file opened for reading, checked before anything is read: a directory, device, FIFO or socket
// (a symbolic link is followed to what it names, and that is checked) is refused without blocking, and so
// is a file larger than the limit. Raises EKelvoError naming the file. Closes the file when destroyed.
class TOutsideFile {
public:
    TOutsideFile(const QString& path, qint64 limit);
    ~TOutsideFile();
    TOutsideFile(const TOutsideFile&) = delete;
    TOutsideFile& operator=(const TOutsideFile&) = delete;

    // The open descriptor, positioned at the start; stays owned by this object.
    int Descriptor() const { return m_fd; }
    // The size when it was opened.
    qint64 Size() const { return m_size; }
    const QString& Path() const { return m_path; }
    // The whole content; refuses a file that has grown past the limit since it was opened.
    QByteArray ReadAll();

private:
    QString m_path;
    qint64 m_limit;
    int m_fd = -1;
    qint64 m_size = 0;
};

// The whole content of a regular file of at most `limit` bytes (TOutsideFile's checks). A memory failure
// is raised as "Not enough memory to read FILE".
QByteArray ReadOutsideFile(const QString& path, qint64 limit);

// "12.5 MB", "300 bytes": a size for messages.
QString FileSizeText(qint64 bytes);
