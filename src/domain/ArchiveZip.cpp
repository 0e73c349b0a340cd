/*
 * Writes zip archives into memory with libarchive and reads zip files back into a map from path to
 * bytes. Zip adds the map's entries in key order as regular files with one mode and one time, and
 * a write callback collects libarchive's output in a QByteArray. ReadZip streams the zip from an
 * outside file's descriptor and refuses any entry whose path ArchivePathRefusal rejects, as well
 * as links, encrypted entries and compression other than stored or deflated. It counts the bytes
 * of each entry and of the whole archive as they unpack. Every failure is raised as EKelvoError,
 * and paths in messages may pass through PrintablePath first.
 */
#include "domain/ArchiveZip.h"

#include "foundation/Errors.h"

#include <QStringList>
#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// These deleters free the libarchive handles on every way out, including the exceptions thrown by
// the check, fail and damaged lambdas below.
struct TWriteDeleter {
    void operator()(archive* a) const { archive_write_free(a); }
};
struct TReadDeleter {
    void operator()(archive* a) const { archive_read_free(a); }
};

// libarchive passes back the client pointer given to archive_write_open, here the QByteArray being
// built. Returning the full size reports every byte as taken, so libarchive never sees a short
// write.
la_ssize_t AppendToBuffer(archive*, void* buffer, const void* data, size_t size) {
    static_cast<QByteArray*>(buffer)->append(static_cast<const char*>(data), static_cast<qsizetype>(size));
    return static_cast<la_ssize_t>(size);
}

} // namespace

QByteArray Zip(const QMap<QString, QByteArray>& files, const QDateTime& time) {
    QByteArray zip;
    std::unique_ptr<archive, TWriteDeleter> a(archive_write_new());
    // Any status other than ARCHIVE_OK raises, warnings included, with libarchive's own message.
    const auto check = [&](int status) {
        if (status != ARCHIVE_OK)
            throw EKelvoError(u"Cannot write the archive: %1"_s.arg(QString::fromLocal8Bit(archive_error_string(a.get()))));
    };
    check(archive_write_set_format_zip(a.get()));
    // The fastest deflate: the rows' text, much of it repeated, still shrinks well.
    check(archive_write_set_options(a.get(), "zip:compression-level=1"));
    // No open or close callbacks are given, so all of the output arrives through AppendToBuffer
    // into zip.
    check(archive_write_open(a.get(), &zip, nullptr, AppendToBuffer, nullptr));
    for (auto it = files.begin(); it != files.end(); ++it) {
        // Each entry is freed at the end of its iteration, after its header and data are written.
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), archive_entry_free);
        const QByteArray path = it.key().toUtf8();
        archive_entry_set_pathname_utf8(entry.get(), path.constData());
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_perm(entry.get(), 0644);
        archive_entry_set_size(entry.get(), it.value().size());
        // Only whole seconds are stored: the nanosecond part is 0.
        archive_entry_set_mtime(entry.get(), time.toSecsSinceEpoch(), 0);
        check(archive_write_header(a.get(), entry.get()));
        // A negative or short count from archive_write_data becomes a failure through
        // check(ARCHIVE_FATAL), which carries libarchive's error text.
        if (archive_write_data(a.get(), it.value().constData(), static_cast<size_t>(it.value().size())) !=
            it.value().size())
            check(ARCHIVE_FATAL);
    }
    // Closing writes the zip's central directory, and zip is a complete archive only after this
    // call.
    check(archive_write_close(a.get()));
    return zip;
}

// Each part between slashes is compared with ".." exactly: "a/../b" is refused and "a/..b" is
// allowed. The colon test also catches drive paths such as "C:x". The tests for leaving the folder
// run before the control test, so a path that fails both is reported as leaving.
QString ArchivePathRefusal(const QString& path) {
    const QStringList parts = path.split(u'/');
    if (path.isEmpty() || path.startsWith(u'/') || path.contains(u'\\') || path.contains(u':') ||
        std::any_of(parts.begin(), parts.end(), [](const QString& part) { return part == u".."_s; }))
        return u"would leave the project directory"_s;
    // Other_Control covers the C0 and C1 control codes, such as newline, tab and 0x7f.
    if (std::any_of(path.begin(), path.end(), [](QChar c) { return c.category() == QChar::Other_Control; }))
        return u"holds a control character"_s;
    return {};
}

// Each control character becomes a visible escape. For example "a\nb" becomes a\nb with a literal
// backslash, U+0001 becomes \x01 and U+0085 becomes \x85, as two lowercase hex digits padded with
// '0'.
QString PrintablePath(const QString& path) {
    QString printable;
    for (const QChar c : path) {
        if (c.category() != QChar::Other_Control)
            printable += c;
        else if (c == u'\n')
            printable += u"\\n"_s;
        else if (c == u'\t')
            printable += u"\\t"_s;
        else if (c == u'\r')
            printable += u"\\r"_s;
        else
            printable += u"\\x%1"_s.arg(static_cast<uint>(c.unicode()), 2, 16, QChar(u'0'));
    }
    return printable;
}

QMap<QString, QByteArray> ReadZip(const QString& fileName, const TArchiveLimits& limits) {
    // fail returns the error rather than throwing it, so each call site writes throw fail(...).
    const auto fail = [&fileName](const QString& what) { return EKelvoError(u"%1: %2"_s.arg(fileName, what)); };
    // The zip itself is never larger than what it may unpack to.
    TOutsideFile file(fileName, limits.total);

    QMap<QString, QByteArray> files;
    std::unique_ptr<archive, TReadDeleter> a(archive_read_new());
    archive_read_support_format_zip(a.get());
    const auto damaged = [&] {
        return fail(u"the archive is damaged: %1"_s.arg(QString::fromLocal8Bit(archive_error_string(a.get()))));
    };
    // A file that libarchive cannot open as a zip is reported as damaged, with libarchive's
    // message.
    if (archive_read_open_fd(a.get(), file.Descriptor(), 65536) != ARCHIVE_OK) throw damaged();
    qint64 total = 0;
    // count is checked only after a header has been read, so exactly limits.entries entries pass
    // and the next one raises. Folders count as entries too.
    for (int count = 1;; ++count) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(a.get(), &entry);
        if (status == ARCHIVE_EOF) break;
        if (status != ARCHIVE_OK) throw damaged();
        if (count > limits.entries)
            throw fail(u"the archive holds more than %1 entries, the most Kelvo reads"_s.arg(limits.entries));
        const char* utf8 = archive_entry_pathname_utf8(entry);
        // The UTF-8 name can be null when libarchive cannot convert it; the raw name, decoded as
        // local 8-bit, is used then.
        const QString path = utf8 ? QString::fromUtf8(utf8) : QString::fromLocal8Bit(archive_entry_pathname(entry));
        if (const QString refusal = ArchivePathRefusal(path); !refusal.isEmpty())
            throw fail(u"the path %1 %2"_s.arg(PrintablePath(path), refusal));
        const auto type = archive_entry_filetype(entry);
        // Any entry with a link target, or with a type other than regular file or folder, is
        // refused with this message.
        if (archive_entry_symlink(entry) || archive_entry_hardlink(entry) || (type != AE_IFREG && type != AE_IFDIR))
            throw fail(u"%1 is a link, not a file"_s.arg(path));
        // A folder adds nothing to the map, but it has already counted toward the entry limit.
        if (type == AE_IFDIR) continue;
        if (archive_entry_is_encrypted(entry)) throw fail(u"%1 is encrypted"_s.arg(path));
        // The zip reader names each entry's compression in the format's name: "ZIP 2.0 (deflation)".
        const QString format = QString::fromLatin1(archive_format_name(a.get()));
        // The text between the first '(' and the last character is taken as the method, e.g. "ZIP
        // 2.0 (deflation)" gives "deflation". It is read after each header, so it describes the
        // current entry.
        const QString method = format.mid(format.indexOf(u'(') + 1).chopped(1);
        if (method != u"uncompressed"_s && method != u"deflation"_s)
            throw fail(u"%1 is compressed by %2, which Kelvo does not read: only stored and deflated files"_s.arg(path, method));
        const auto tooLarge = [&] {
            return fail(u"%1 unpacks to more than %2, the most Kelvo reads from one file of an archive"_s.arg(
                path, FileSizeText(limits.entry)));
        };
        // A declared size over the limit is refused before any data is read. Because the size may
        // be absent, the loop below also counts the bytes that actually unpack.
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > limits.entry) throw tooLarge();
        QByteArray data;
        char buffer[65536];
        for (;;) {
            const la_ssize_t n = archive_read_data(a.get(), buffer, sizeof buffer);
            if (n < 0) throw damaged();
            if (n == 0) break;
            total += n;
            // The chunk is tested before it is appended. With an entry limit of 100, 90 bytes held
            // and a 20-byte chunk, 110 > 100 raises. total also includes the bytes of the entries
            // already read.
            if (data.size() + n > limits.entry) throw tooLarge();
            if (total > limits.total)
                throw fail(u"the files unpack to more than %1, the most Kelvo reads from an archive"_s.arg(
                    FileSizeText(limits.total)));
            data.append(buffer, static_cast<qsizetype>(n));
        }
        // Without this test the second entry would silently replace the first in the QMap.
        if (files.contains(path)) throw fail(u"%1 is in the archive twice"_s.arg(path));
        files.insert(path, data);
    }
    return files;
}
