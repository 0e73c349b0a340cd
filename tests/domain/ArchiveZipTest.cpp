#include "domain/ArchiveZip.h"
#include "foundation/Errors.h"
#include "support/KelvoTest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qint64 MB = 1024 * 1024;

// An entry of a zip the test writes: its path, and as many zeros as its size (a few MB of zeros deflate
// to a few KB).
struct TEntry {
    QString path;
    qint64 size = 0;
};

la_ssize_t Append(archive*, void* buffer, const void* data, size_t size) {
    static_cast<QByteArray*>(buffer)->append(static_cast<const char*>(data), static_cast<qsizetype>(size));
    return static_cast<la_ssize_t>(size);
}

QByteArray WriteZip(const QVector<TEntry>& entries, const char* compression = "deflate") {
    QByteArray zip;
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    archive_write_set_format_option(a, "zip", "compression", compression);
    archive_write_open(a, &zip, nullptr, Append, nullptr);
    const QByteArray zeros(MB, '\0');
    for (const TEntry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.path.toUtf8().constData());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, e.size);
        archive_write_header(a, entry);
        for (qint64 left = e.size; left > 0; left -= MB)
            archive_write_data(a, zeros.constData(), static_cast<size_t>(std::min(left, MB)));
        archive_entry_free(entry);
    }
    archive_write_close(a);
    archive_write_free(a);
    return zip;
}

// The zip with the compression method of every entry (in its local header and in the central directory)
// changed, as another program would have written it.
QByteArray WithMethod(QByteArray zip, quint16 method) {
    const struct {
        QByteArray signature;
        int offset;
    } headers[] = {{QByteArray("PK\x03\x04", 4), 8}, {QByteArray("PK\x01\x02", 4), 10}};
    for (const auto& header : headers)
        for (qsizetype at = zip.indexOf(header.signature); at >= 0; at = zip.indexOf(header.signature, at + 4)) {
            zip[at + header.offset] = static_cast<char>(method & 0xff);
            zip[at + header.offset + 1] = static_cast<char>(method >> 8);
        }
    return zip;
}

QVector<TEntry> Entries(int count, qint64 size) {
    QVector<TEntry> entries;
    for (int i = 0; i < count; ++i)
        entries << TEntry{u"files/f%1.txt"_s.arg(i), size};
    return entries;
}

class ArchiveZipTest : public TKelvoTest {
protected:
    QString Written(const QByteArray& zip) {
        const QString file = dir.filePath(u"a.kelvo.zip"_s);
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly) && out.write(zip) == zip.size());
        return file;
    }
    // The message ReadZip raises for the file; empty when it reads it.
    static QString Refusal(const QString& file, const TArchiveLimits& limits) {
        try {
            ReadZip(file, limits);
        } catch (const EKelvoError& e) {
            return e.Message();
        }
        return {};
    }

    QTemporaryDir dir;
};

// Small limits, so that a few MB show every bound; at each limit the zip is read, one past it refused.
TEST_F(ArchiveZipTest, AZipIsReadWithinItsLimitsAndRefusedAtTheFirstPastThem) {
    const TArchiveLimits limits{2 * MB, 5 * MB, 20};
    const struct {
        const char* name;
        QByteArray zip;
        QString message; // after "FILE: "; empty when the zip is read
    } cases[] = {
        {"an entry at the limit", WriteZip({{u"files/a"_s, 2 * MB}, {u"files/b"_s, 1}}), {}},
        {"an entry past the limit", WriteZip({{u"files/a"_s, 1}, {u"files/big"_s, 2 * MB + 1}}),
         u"files/big unpacks to more than 2.0 MB, the most Kelvo reads from one file of an archive"_s},
        {"a stored entry past the limit", WriteZip({{u"files/big"_s, 2 * MB + 1}}, "store"),
         u"files/big unpacks to more than 2.0 MB, the most Kelvo reads from one file of an archive"_s},
        {"all at the limit", WriteZip(Entries(5, MB)), {}},
        {"all past the limit", WriteZip(Entries(3, 2 * MB)),
         u"the files unpack to more than 5.0 MB, the most Kelvo reads from an archive"_s},
        {"entries at the limit", WriteZip(Entries(20, 1)), {}},
        {"entries past the limit", WriteZip(Entries(21, 1)),
         u"the archive holds more than 20 entries, the most Kelvo reads"_s},
        {"stored", WriteZip({{u"files/a"_s, 100}}, "store"), {}},
        {"bzip2", WithMethod(WriteZip({{u"files/a"_s, 100}}, "store"), 12),
         u"files/a is compressed by bzip, which Kelvo does not read: only stored and deflated files"_s},
        {"lzma", WithMethod(WriteZip({{u"files/a"_s, 100}}, "store"), 14), u"files/a is compressed by lzma"_s},
        {"xz", WithMethod(WriteZip({{u"files/a"_s, 100}}, "store"), 95), u"files/a is compressed by xz"_s},
    };
    for (const auto& c : cases) {
        const QString file = Written(c.zip);
        const QString refusal = Refusal(file, limits);
        if (c.message.isEmpty()) {
            EXPECT_EQ(QString(), refusal) << c.name;
            continue;
        }
        EXPECT_TRUE(refusal.startsWith(file + u": "_s + c.message)) << c.name << ": " << refusal.toStdString();
    }
    // What is read is what was written.
    const QMap<QString, QByteArray> files = ReadZip(Written(WriteZip({{u"files/a"_s, 3}, {u"b"_s, 0}})), limits);
    EXPECT_EQ((QStringList{u"b"_s, u"files/a"_s}), files.keys());
    EXPECT_EQ(QByteArray(3, '\0'), files.value(u"files/a"_s));
}

// Each path an archive's entry may or may not have: one that would leave the folder it is unpacked into,
// or holds a control character, refuses the zip, shown on one line; every other path is read as it is.
TEST_F(ArchiveZipTest, AnEntrysPathMayNeitherLeaveTheFolderNorHoldAControlCharacter) {
    const struct {
        QString path;
        QString message; // after "FILE: "; empty when the zip is read
    } cases[] = {
        {u"files/a b \u00e9\u00fc #%&'.txt"_s, {}},
        {u"files/.hidden"_s, {}},
        {u"files/TOXSWA/deep/x.txt"_s, {}},
        {u"../evil.txt"_s, u"the path ../evil.txt would leave the project directory"_s},
        {u"files/../../evil.txt"_s, u"the path files/../../evil.txt would leave the project directory"_s},
        {u"/tmp/evil.txt"_s, u"the path /tmp/evil.txt would leave the project directory"_s},
        {u"files/..\\..\\evil.txt"_s, u"the path files/..\\..\\evil.txt would leave the project directory"_s},
        {u"C:evil.txt"_s, u"the path C:evil.txt would leave the project directory"_s},
        {u"files/two\nlines.txt"_s, u"the path files/two\\nlines.txt holds a control character"_s},
        {u"files/a\tb\rc.txt"_s, u"the path files/a\\tb\\rc.txt holds a control character"_s},
        {u"files/bell\u0007\u007f.txt"_s, u"the path files/bell\\x07\\x7f.txt holds a control character"_s},
        {u"files/c1\u0085.txt"_s, u"the path files/c1\\x85.txt holds a control character"_s},
    };
    for (const auto& c : cases) {
        const QString file = Written(WriteZip({{c.path, 3}}));
        const QString refusal = Refusal(file, {});
        if (c.message.isEmpty()) {
            EXPECT_EQ(QString(), refusal) << c.path.toStdString();
            EXPECT_EQ((QStringList{c.path}), ReadZip(file).keys());
            continue;
        }
        EXPECT_EQ(file + u": "_s + c.message, refusal) << c.path.toStdString();
        EXPECT_EQ(c.message, u"the path %1 %2"_s.arg(PrintablePath(c.path), ArchivePathRefusal(c.path)));
    }
}

// A zip bomb: an entry of zeros that unpacks past the real limit of one entry is refused there.
TEST_F(ArchiveZipTest, AnEntryPastTheRealLimitIsRefused) {
    const QString file = Written(WriteZip({{u"files/bomb"_s, ArchiveEntryLimit + 1}}));
    EXPECT_LT(QFileInfo(file).size(), 1024 * 1024) << "the bomb is small";
    EXPECT_EQ(file + u": files/bomb unpacks to more than 256.0 MB, the most Kelvo reads from one file of an archive"_s,
              Refusal(file, {}));
}

// What is no regular file is refused before anything is read from it.
TEST_F(ArchiveZipTest, NoRegularFileIsRead) {
    const QString fifo = dir.filePath(u"fifo.kelvo.zip"_s);
    ASSERT_EQ(0, ::mkfifo(QFile::encodeName(fifo).constData(), 0600));
    const struct {
        QString file;
        QString message;
    } cases[] = {{u"/dev/zero"_s, u"Cannot read /dev/zero: it is a device"_s},
                 {fifo, u"Cannot read %1: it is a FIFO (named pipe)"_s.arg(fifo)},
                 {dir.path(), u"Cannot read %1: it is a directory"_s.arg(dir.path())}};
    for (const auto& c : cases)
        EXPECT_EQ(c.message, Refusal(c.file, {})) << c.file.toStdString();
}

} // namespace
