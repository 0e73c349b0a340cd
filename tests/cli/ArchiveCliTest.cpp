/*
 * Runs the command-line program as a separate process to archive projects in one installation and
 * restore them in a second, temporary one, then compares database rows, files and re-exported
 * model files across the two. Zips are read and written in memory with libarchive, so a test can
 * take a good archive apart, change one entry or the manifest, and write it back. The helpers
 * recompute the manifest's SHA-256 checksums, so only the intended fault is left for the restore
 * to find. Each test builds a project in the fixture's own installation, moves its folder aside so
 * the restore lands at the same path, and checks the second installation afterwards.
 */
#include "foundation/SafeFolders.h"
#include "store/Connection.h"
#include "support/KelvoTest.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <archive.h>
#include <archive_entry.h>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Output of one program run; the exit code stays -1 when the process did not end normally, so a
// crash never passes as success.
struct TRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// One entry of a zip as the tests write it: a file, or a symbolic link to the target.
struct TZipEntry {
    // Path inside the zip, written as UTF-8, so it may hold "../" or an absolute path for the
    // hostile cases.
    QString path;
    // Contents of a regular file; links leave it empty.
    QByteArray data;
    // Empty for a regular file; otherwise the entry is written as a symbolic link to this target.
    QString linkTarget;
};

// libarchive write callback: appends each block to the QByteArray passed as client data and
// reports the whole block as taken, so the zip grows in memory and no file is involved.
la_ssize_t Append(archive*, void* buffer, const void* data, size_t size) {
    static_cast<QByteArray*>(buffer)->append(static_cast<const char*>(data), static_cast<qsizetype>(size));
    return static_cast<la_ssize_t>(size);
}

// Builds a zip in memory from the entries in their given order; the test cases rely on this to
// place extra entries after the manifest.
QByteArray WriteZip(const QVector<TZipEntry>& entries) {
    QByteArray zip;
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    // No open or close callbacks are needed, because Append writes straight into the byte array
    // that outlives the archive handle.
    archive_write_open(a, &zip, nullptr, Append, nullptr);
    for (const TZipEntry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.path.toUtf8().constData());
        // A regular file gets its size in the header before its data is written; a link gets only
        // its target.
        if (e.linkTarget.isEmpty()) {
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_size(entry, e.data.size());
        } else {
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, e.linkTarget.toUtf8().constData());
        }
        // The same permissions go on every entry, so entries differ only in path, type and
        // contents.
        archive_entry_set_perm(entry, 0644);
        archive_write_header(a, entry);
        // Links and zero-length files have no data to write after their header.
        if (!e.data.isEmpty()) archive_write_data(a, e.data.constData(), static_cast<size_t>(e.data.size()));
        // The entry may be freed once its header is written, because each entry is set up fresh on
        // every pass of the loop.
        archive_entry_free(entry);
    }
    archive_write_close(a);
    archive_write_free(a);
    return zip;
}

// Reads every entry's path and contents into memory; link targets are not read back, so linkTarget
// stays empty in every result.
QVector<TZipEntry> ReadZip(const QByteArray& zip) {
    QVector<TZipEntry> entries;
    archive* a = archive_read_new();
    archive_read_support_format_zip(a);
    archive_read_open_memory(a, zip.constData(), static_cast<size_t>(zip.size()));
    archive_entry* entry = nullptr;
    // Reading ends at the first header that is not ARCHIVE_OK, which is the end of the archive or
    // a read failure.
    while (archive_read_next_header(a, &entry) == ARCHIVE_OK) {
        TZipEntry e{QString::fromUtf8(archive_entry_pathname(entry)), {}, {}};
        char buffer[65536];
        // Contents come in 64 KiB blocks until archive_read_data returns zero at the entry's end
        // or a negative error.
        for (la_ssize_t n; (n = archive_read_data(a, buffer, sizeof buffer)) > 0;)
            e.data.append(buffer, static_cast<qsizetype>(n));
        entries << e;
    }
    archive_read_free(a);
    return entries;
}

// A file that cannot be opened reads as an empty byte array, so a missing file compares equal to
// an empty one.
QByteArray ReadAll(const QString& fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString& fileName, const QByteArray& bytes) {
    QFile file(fileName);
    // A fatal assertion here only returns from this helper; the calling test goes on running.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Every file below the directory by its relative path, the folders of an earlier export left out.
QMap<QString, QByteArray> Files(const QString& directory, const QStringList& leaveOut = {}) {
    // Keys are relative paths in a sorted QMap, so two trees compare equal regardless of the order
    // the iterator lists them in; hidden files such as the project folder's marker are included.
    QMap<QString, QByteArray> files;
    QDirIterator it(directory, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString relative = QDir(directory).relativeFilePath(file);
        // A leave-out entry matches as a plain prefix of the relative path, so a folder name also
        // drops everything below it.
        if (std::any_of(leaveOut.begin(), leaveOut.end(), [&](const QString& p) { return relative.startsWith(p); }))
            continue;
        files.insert(relative, ReadAll(file));
    }
    return files;
}

// A project archived in one working installation and restored in a second, as a colleague would.
class ArchiveCliTest : public TInstallationTest {
protected:
    // The base fixture's installation is the one a project is archived in; the second one, made
    // here, is where it gets restored.
    void SetUp() override {
        TInstallationTest::SetUp();
        ASSERT_TRUE(second.isValid() && archives.isValid());
        // The "substances" command with --install-dir set up the second installation before any
        // test restores into it.
        Ok(Second(), {u"substances"_s}); // the second working installation, made from the templates
    }

    // Runs the program with --install-dir set to the given installation and waits up to five
    // minutes (300000 ms); both streams are read only after it has ended.
    TRun Cli(const QString& installation, const QStringList& arguments) {
        QProcess process;
        process.start(QString::fromUtf8(KELVO_CLI), QStringList{u"--install-dir"_s, installation} + arguments);
        EXPECT_TRUE(process.waitForFinished(300000)) << "kelvo-cli did not end";
        TRun run;
        // An abnormal exit is reported as -1 instead of the process's code, which Qt leaves
        // undefined after a crash.
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }
    // Same as Cli, but expects exit code 0 and reports the arguments and stderr when it fails; the
    // run is returned either way, because EXPECT_EQ does not stop the test.
    TRun Ok(const QString& installation, const QStringList& arguments) {
        const TRun run = Cli(installation, arguments);
        EXPECT_EQ(0, run.exitCode) << arguments.join(u' ').toStdString() << ": " << run.err.toStdString();
        return run;
    }
    QString Second() const { return second.path(); }
    // Every archive a test writes lies in the fixture's temporary folder, so the installations'
    // folders are never used for them.
    QString Archive(const QString& name = u"BIG.kelvo.zip"_s) const { return archives.filePath(name); }

    // The largest project: a parent forming two metabolites on the crop with the most scenarios and
    // water bodies, exported, then archived.
    void MakeBigProject() {
        // The parent and both metabolites are copies of the templates' example substances under
        // new codes, so nothing of the templates is changed.
        Ok(InstallDir(), {u"substance"_s, u"copy"_s, u"EXAMPLE_P"_s, u"BIGP"_s, u"Big_parent"_s});
        for (const QString& code : {u"BIGM1"_s, u"BIGM2"_s})
            Ok(InstallDir(), {u"substance"_s, u"copy"_s, u"EXAMPLE_M1"_s, code, code + u"_metabolite"_s});
        // --yes answers the confirmation. Scheme 3 links both metabolites, formed at 0.4 and 0.1.
        Ok(InstallDir(), {u"--yes"_s, u"substance"_s, u"metabolites"_s, u"BIGP"_s, u"--scheme"_s, u"3"_s,
                          u"--m1"_s, u"BIGM1"_s, u"--przm1"_s, u"0.4"_s, u"--m2"_s, u"BIGM2"_s, u"--przm2"_s, u"0.1"_s});
        Ok(InstallDir(), {u"project"_s, u"create"_s, u"--substance"_s, u"BIGP"_s, u"--name"_s, u"BIG"_s, u"--crop"_s,
                          u"Vegetables, leafy"_s, u"--root"_s, ProjectsRoot()});
        {
            // A description to test the rows' JSON: quotes, a backslash, control characters, an accent
            // and a character beyond the basic plane.
            TConnection db;
            // The description is written straight into the database because the command line
            // offers no option for it, and it must be in place before export and archive.
            db.Open(InstallDir() + u"/data/kelvo_db.sqlite"_s);
            db.Execute(u"UPDATE Projects SET Description = ? WHERE Name = 'BIG'"_s,
                       {u"\"big\" C:\\ new\nline\ttab \u00e9 \U0001F600"_s});
        }
        // Export runs before archive so the model files exist and travel in the archive along with
        // the rows.
        Ok(InstallDir(), {u"project"_s, u"export"_s, u"BIG"_s});
        Ok(InstallDir(), {u"project"_s, u"archive"_s, u"BIG"_s, Archive()});
    }

    // The project's rows of every table, keys and all, as text.
    QStringList ProjectRows(const QString& installation, const QString& name) {
        // Rows come out as text with every key included, so equal lists mean the restore kept the
        // same IDs as well as the same values.
        TConnection db;
        db.Open(installation + u"/data/kelvo_db.sqlite"_s);
        // The subqueries are spliced into each query as text, which works only for names without a
        // single quote; the tests use BIG, S4 and similar.
        const QString id = u"(SELECT ProjectID FROM Projects WHERE Name = '%1')"_s.arg(name);
        const QString runs = u"(SELECT RunID FROM Runs WHERE ProjectID = %1)"_s.arg(id);
        const QString schemes = u"(SELECT ApplicationSchemeID FROM Runs WHERE ProjectID = %1)"_s.arg(id);
        // ORDER BY keeps the lists in a stable order for comparison; the Projects query returns at
        // most the one row of the named project.
        const QStringList queries = {
            u"SELECT * FROM Projects WHERE ProjectID = %1"_s.arg(id),
            u"SELECT * FROM Runs WHERE ProjectID = %1 ORDER BY RunID"_s.arg(id),
            u"SELECT * FROM Applications WHERE RunID IN %1 ORDER BY RunID, ApplicationNr"_s.arg(runs),
            u"SELECT * FROM SimulationParameters WHERE RunID IN %1 ORDER BY RunID"_s.arg(runs),
            u"SELECT * FROM ApplicationSchemes WHERE ApplicationSchemeID IN %1 ORDER BY 1"_s.arg(schemes),
            u"SELECT * FROM ToxswaApplications WHERE SchemeID IN %1 ORDER BY 1, 2"_s.arg(schemes),
            u"SELECT m.* FROM ToxswaMap m JOIN MapxProject x USING (MapID) WHERE x.ProjectID = %1"_s.arg(id)};
        QStringList rows;
        for (const QString& sql : queries)
            for (const TSqlRow& row : db.Select(sql).rows) {
                QStringList values;
                for (const QVariant& v : row)
                    values << (v.isNull() ? u"NULL"_s : v.toString());
                rows << values.join(u'|');
            }
        db.Close();
        return rows;
    }

    // Counts every project in the installation, not only one by name, so it also notices a refused
    // restore that left a row behind.
    int ProjectCount(const QString& installation) {
        TConnection db;
        db.Open(installation + u"/data/kelvo_db.sqlite"_s);
        const int n = db.Select(u"SELECT COUNT(*) FROM Projects"_s).rows[0][0].toInt();
        db.Close();
        return n;
    }

    // Holds the second installation and is removed with the fixture.
    QTemporaryDir second;
    // Folder for every archive and exported substance file of a test.
    QTemporaryDir archives;
};

// Path prefixes of the model files compared after a re-export; the report's name belongs to the
// BIG project.
const QStringList ModelFiles = {u"TOXSWA/"_s, u"PRZM/"_s, u"MACRO/"_s, u"BIG_report.txt"_s};

// A model file as compared: a report's creation minute ("* Creation    : 11-Dec-2026, 10:45") is the
// export's own.
QByteArray Compared(const QString& file, const QByteArray& bytes) {
    // Only report files are rewritten; every other file is compared byte for byte.
    if (!file.endsWith(u"_report.txt"_s)) return bytes;
    // The first group keeps the "* Creation :" label with its spaces; only the rest of that line
    // is replaced, so a report exported at another minute still compares equal.
    static const QRegularExpression created(u"(\\* Creation +: )[^\\r\\n]*"_s);
    return QString::fromUtf8(bytes).replace(created, u"\\1(the export's minute)"_s).toUtf8();
}

TEST_F(ArchiveCliTest, LargestProjectRestoredElsewhereExportsTheSameModelFiles) {
    MakeBigProject();
    // The plain-text run of verify must say every checksum matched; the JSON run below exposes the
    // manifest itself.
    const QString verified = Ok(InstallDir(), {u"archive"_s, u"verify"_s, Archive()}).out;
    EXPECT_TRUE(verified.contains(u"every checksum right"_s)) << verified.toStdString();
    const QJsonObject manifest =
        QJsonDocument::fromJson(Ok(InstallDir(), {u"--json"_s, u"archive"_s, u"verify"_s, Archive()}).out.toUtf8())
            .object()[u"manifest"_s]
            .toObject();
    EXPECT_EQ(u"BIG"_s, manifest[u"project"_s].toString());
    // Only the presence of these manifest keys is checked, not their values, so the test keeps
    // working when versions or the time of creation change.
    EXPECT_TRUE(manifest.contains(u"schemaVersion"_s) && manifest.contains(u"models"_s) &&
                manifest.contains(u"kelvo"_s) && manifest.contains(u"created"_s));

    // The original folder moves aside, so that the restored project lies where it lay.
    const QString directory = ProjectsRoot() + u"/BIG"_s;
    // The project folder is read before it is moved aside, so this map holds the files the archive
    // was made from.
    const QMap<QString, QByteArray> archived = Files(directory);
    QStringList archivedModelFiles;
    for (auto it = archived.begin(); it != archived.end(); ++it)
        if (std::any_of(ModelFiles.begin(), ModelFiles.end(), [&](const QString& p) { return it.key().startsWith(p); }))
            archivedModelFiles << it.key();
    // The report and the PRZM run files of both crop seasons (MACRO's runs go into its database).
    ASSERT_GE(archivedModelFiles.size(), 3) << archivedModelFiles.join(u' ').toStdString();
    // Rows and substances are captured from the first installation before the restore, for
    // comparison with the second.
    const QStringList rows = ProjectRows(InstallDir(), u"BIG"_s);
    const QString substances = Ok(InstallDir(), {u"substance"_s, u"export"_s, u"BIGP"_s, u"BIGM1"_s, u"BIGM2"_s,
                                                 archives.filePath(u"a.json"_s)}).out;
    // Moving the folder aside frees its path, so the restore writes the project where it lay and
    // the relative paths line up.
    ASSERT_TRUE(QDir().rename(directory, ProjectsRoot() + u"/BIG.orig"_s));

    Ok(Second(), {u"project"_s, u"restore"_s, Archive(), u"--root"_s, ProjectsRoot()});
    // Equal rows, keys included, show the restore kept the IDs, as the second installation had no
    // project whose keys could clash.
    EXPECT_EQ(rows, ProjectRows(Second(), u"BIG"_s));
    Ok(Second(), {u"substance"_s, u"export"_s, u"BIGP"_s, u"BIGM1"_s, u"BIGM2"_s, archives.filePath(u"b.json"_s)});
    // The substance files of both installations must match byte for byte, so the substances came
    // back with the same values.
    EXPECT_EQ(ReadAll(archives.filePath(u"a.json"_s)), ReadAll(archives.filePath(u"b.json"_s)));
    QMap<QString, QByteArray> restored = Files(directory);
    // The restore marks the folder with .kelvo-project; it is removed from both maps so only the
    // project's own files are compared.
    EXPECT_TRUE(restored.contains(u".kelvo-project"_s)) << "marked as the restored project's folder";
    restored.remove(u".kelvo-project"_s);
    QMap<QString, QByteArray> original = archived;
    original.remove(u".kelvo-project"_s);
    EXPECT_EQ(original.keys(), restored.keys());
    EXPECT_TRUE(original == restored);

    // Exported again in the second installation: the same model files, byte for byte.
    Ok(Second(), {u"project"_s, u"export"_s, u"BIG"_s});
    // The new export moves the earlier export's files aside into .kelvo-previous, which is left
    // out so only the new files are compared.
    const QMap<QString, QByteArray> again = Files(directory, {u".kelvo-previous"_s});
    for (const QString& file : archivedModelFiles) {
        ASSERT_TRUE(again.contains(file)) << file.toStdString();
        EXPECT_EQ(Compared(file, archived.value(file)), Compared(file, again.value(file))) << file.toStdString();
    }
    // Proves the report's creation line was found and masked; without the match, the comparison
    // above would have compared the reports unmasked.
    EXPECT_TRUE(Compared(u"BIG_report.txt"_s, archived.value(u"BIG_report.txt"_s)).contains("(the export's minute)"));

    // Restored again: the name is taken; under a new name its keys are new and its substances reused.
    const TRun twice = Cli(Second(), {u"project"_s, u"restore"_s, Archive(), u"--root"_s, ProjectsRoot()});
    // The second restore under the same name must fail with exit code 1, and its message is
    // checked below.
    EXPECT_EQ(1, twice.exitCode);
    EXPECT_TRUE(twice.err.contains(u"The project cannot be restored as BIG: Project name already exists."_s))
        << twice.err.toStdString();
    // A row another project left behind holds its run number too; only IDs beginning with five digits
    // or more count, and only numbers of the usual size.
    // (Left behind by an older Kelvo, before the database tied these rows to their runs.)
    TConnection db;
    db.Open(Second() + u"/data/kelvo_db.sqlite"_s);
    // Foreign keys are turned off so rows can be inserted whose RunID matches no run.
    db.Execute(u"PRAGMA foreign_keys = OFF"_s);
    // Per the comment above, only 99990_left should count: 123 has fewer than five leading digits,
    // 12ab3 only two, and the huge one is beyond the usual size; the highest counted number is
    // 99990.
    for (const QString& id : {u"99990_left"_s, u"123"_s, u"99999999999999_huge"_s, u"12ab3"_s})
        db.Execute(u"INSERT INTO SimulationParameters (RunID) VALUES (?)"_s, {id});
    db.Close();
    // Under the new name the same archive must restore, getting new keys so it does not collide
    // with the first copy.
    Ok(Second(), {u"project"_s, u"restore"_s, Archive(), u"--root"_s, ProjectsRoot(), u"--name"_s, u"BIG2"_s});
    EXPECT_EQ(rows.size(), ProjectRows(Second(), u"BIG2"_s).size());
    db.Open(Second() + u"/data/kelvo_db.sqlite"_s);
    // Starting after the 99990 left behind, the first new run gets 99991, so the restore had to
    // look at the left-over rows as well as at the runs.
    EXPECT_EQ(99991, db.Select(u"SELECT MIN(CAST(RunID AS INTEGER)) FROM Runs JOIN Projects USING (ProjectID) "
                               u"WHERE Projects.Name = 'BIG2'"_s)
                         .rows[0][0]
                         .toInt());
    db.Close();
    // The restored folder and its report carry the new name BIG2 instead of the archived one.
    EXPECT_TRUE(QFileInfo::exists(ProjectsRoot() + u"/BIG2/BIG2_report.txt"_s));
    // BIG and BIG2 are the only projects, so the refused second restore stored none.
    EXPECT_EQ(2, ProjectCount(Second()));
}

// A bad archive is refused with one message, by verify and by restore, and nothing is written.
TEST_F(ArchiveCliTest, BadArchivesAreRefusedWithNothingWritten) {
    // Each bad archive below is derived from this good one, so every case differs from it by a
    // single fault.
    MakeBigProject();
    const QByteArray good = ReadAll(Archive());
    const QVector<TZipEntry> entries = ReadZip(good);
    // More than three entries are needed, since manifest.json, project.json and substances.json
    // are all edited or removed below.
    ASSERT_GT(entries.size(), 3);
    // Applies a change to a copy of the good entries and zips it, leaving the manifest's checksums
    // as they were, so a changed file no longer matches its checksum.
    const auto changed = [&](const std::function<void(QVector<TZipEntry>&)>& change) {
        QVector<TZipEntry> copy = entries;
        change(copy);
        return WriteZip(copy);
    };
    // Rewrites only manifest.json's JSON; the other entries stay as they were.
    const auto manifestWith = [&](const std::function<void(QJsonObject&)>& change) {
        return changed([&](QVector<TZipEntry>& copy) {
            for (TZipEntry& e : copy)
                if (e.path == u"manifest.json"_s) {
                    QJsonObject m = QJsonDocument::fromJson(e.data).object();
                    change(m);
                    e.data = QJsonDocument(m).toJson();
                }
        });
    };
    // A hostile entry listed in the manifest with its right checksum, so only its path refuses it.
    const auto hostile = [&](const TZipEntry& entry) {
        // Adding the entry's SHA-256 under its own path keeps the checksum check happy, so the
        // test shows the path or link check refusing it.
        QVector<TZipEntry> copy = entries;
        for (TZipEntry& e : copy)
            if (e.path == u"manifest.json"_s) {
                QJsonObject m = QJsonDocument::fromJson(e.data).object();
                QJsonObject files = m[u"files"_s].toObject();
                files.insert(entry.path, QString::fromLatin1(
                                             QCryptographicHash::hash(entry.data, QCryptographicHash::Sha256).toHex()));
                m[u"files"_s] = files;
                e.data = QJsonDocument(m).toJson();
            }
        // The hostile entry goes last, after every entry of the good archive.
        copy << entry;
        return WriteZip(copy);
    };
    struct TCase {
        const char* name;
        QByteArray zip;
        QString message;
    };
    // Every case expects one message after the archive's path; verify and restore must give the
    // same one.
    const TCase cases[] = {
        {"damaged", good.left(good.size() / 2), u"the archive is damaged"_s},
        {"not a zip", QByteArray("just text\n"), u"the archive is damaged"_s},
        {"altered file", changed([](QVector<TZipEntry>& c) {
             for (TZipEntry& e : c)
                 if (e.path == u"project.json"_s) e.data.replace("BIG", "BAG");
         }),
         u"project.json differs from its checksum in the manifest"_s},
        {"missing file", changed([](QVector<TZipEntry>& c) {
             // Removing substances.json leaves its checksum in the manifest, so the entry is
             // listed but absent.
             c.erase(std::remove_if(c.begin(), c.end(), [](const TZipEntry& e) { return e.path == u"substances.json"_s; }),
                     c.end());
         }),
         u"substances.json is missing"_s},
        {"newer schema", manifestWith([](QJsonObject& m) { m[u"schemaVersion"_s] = 99; }),
         u"the archive was made by a newer Kelvo (scenario database schema version 99"_s},
        {"parent folder", hostile({u"../evil.txt"_s, "x", {}}), u"the path ../evil.txt would leave the project directory"_s},
        {"inner parent folder", hostile({u"files/../../evil.txt"_s, "x", {}}),
         u"the path files/../../evil.txt would leave the project directory"_s},
        {"absolute path", hostile({u"/tmp/evil.txt"_s, "x", {}}), u"the path /tmp/evil.txt would leave the project directory"_s},
        {"link", hostile({u"files/TOXSWA/link"_s, {}, u"/etc/passwd"_s}), u"files/TOXSWA/link is a link, not a file"_s},
    };
    // With the original folder moved aside, a restore that wrote anything would leave a BIG folder
    // behind and be seen below.
    ASSERT_TRUE(QDir().rename(ProjectsRoot() + u"/BIG"_s, ProjectsRoot() + u"/BIG.orig"_s));
    for (const TCase& c : cases) {
        const QString file = Archive(u"bad.kelvo.zip"_s);
        // Each case overwrites the same bad.kelvo.zip, so no case's file is left for the next.
        WriteAll(file, c.zip);
        const QString expected = file + u": "_s + c.message;
        const TRun verify = Cli(InstallDir(), {u"archive"_s, u"verify"_s, file});
        EXPECT_EQ(1, verify.exitCode) << c.name;
        EXPECT_TRUE(verify.err.startsWith(expected)) << c.name << ": " << verify.err.toStdString();
        // Counting newlines in the trimmed stderr proves exactly one line was written.
        EXPECT_EQ(1, verify.err.trimmed().count(u'\n') + 1) << c.name << ": one message";
        const TRun restore = Cli(Second(), {u"project"_s, u"restore"_s, file, u"--root"_s, ProjectsRoot()});
        EXPECT_EQ(1, restore.exitCode) << c.name;
        EXPECT_TRUE(restore.err.startsWith(expected)) << c.name << ": " << restore.err.toStdString();
        // The second installation must hold no project and no BIG folder after each refusal, and
        // no evil.txt may appear beside the archive.
        EXPECT_EQ(0, ProjectCount(Second())) << c.name;
        EXPECT_FALSE(QFileInfo::exists(ProjectsRoot() + u"/BIG"_s)) << c.name;
        EXPECT_FALSE(QFileInfo::exists(archives.filePath(u"evil.txt"_s))) << c.name;
    }
    // Files that cannot be staged (a file where a folder of the archive goes) refuse the restore as well,
    // after its rows were stored: none stay. What lies at the staging folder's name of earlier Kelvo
    // versions, a file or a link, is left alone.
    const QString oldStaging = ProjectsRoot() + u"/.BIG.restoring"_s;
    // A plain file at a staging name the restore does not make now; it must survive the restore
    // untouched.
    WriteAll(oldStaging, "in the way");
    // A symbolic link named like a staging folder, pointing at the archive folder; the restore
    // must neither follow nor remove it.
    ASSERT_TRUE(QFile::link(archives.path(), ProjectsRoot() + u"/.BIG.restoring-link"_s));
    const auto rootListing = [&] {
        QStringList listing = QDir(ProjectsRoot()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
        // The lock entry is left out, so listings taken at different times compare only the other
        // entries of the projects root.
        listing.removeAll(ProjectsRootLockName);
        return listing;
    };
    const QStringList rootBefore = rootListing();
    QVector<TZipEntry> fileAndFolder = entries;
    for (TZipEntry& e : fileAndFolder)
        if (e.path == u"manifest.json"_s) {
            QJsonObject m = QJsonDocument::fromJson(e.data).object();
            QJsonObject files = m[u"files"_s].toObject();
            // Both paths get the checksum of "x" and both entries hold "x", so every check before
            // staging passes.
            for (const QString& path : {u"files/TOXSWA/x"_s, u"files/TOXSWA/x/y"_s})
                files.insert(path, QString::fromLatin1(QCryptographicHash::hash("x", QCryptographicHash::Sha256).toHex()));
            m[u"files"_s] = files;
            e.data = QJsonDocument(m).toJson();
        }
    // files/TOXSWA/x is a file while files/TOXSWA/x/y needs x to be a folder, so the folder cannot
    // be created during staging.
    fileAndFolder << TZipEntry{u"files/TOXSWA/x"_s, "x", {}} << TZipEntry{u"files/TOXSWA/x/y"_s, "x", {}};
    WriteAll(Archive(u"bad.kelvo.zip"_s), WriteZip(fileAndFolder));
    const TRun blocked = Cli(Second(), {u"project"_s, u"restore"_s, Archive(u"bad.kelvo.zip"_s), u"--root"_s, ProjectsRoot()});
    EXPECT_EQ(1, blocked.exitCode);
    // The failure comes from staging in a folder named .BIG.restoring- followed by some suffix,
    // and it names the blocked path.
    EXPECT_TRUE(blocked.err.startsWith(u"Cannot create the folder "_s + ProjectsRoot() + u"/.BIG.restoring-"_s) &&
                blocked.err.contains(u"/TOXSWA/x"_s))
        << blocked.err.toStdString();
    // The rows were stored before staging failed; zero projects shows they were removed again.
    EXPECT_EQ(0, ProjectCount(Second()));
    // The root must list the same entries as before: the staging folder is gone, and the file and
    // link put in its way remain.
    EXPECT_EQ(rootBefore, rootListing()) << "nothing of the restore stays, and nothing else went";
    EXPECT_EQ(QByteArray("in the way"), ReadAll(oldStaging)) << "a file Kelvo did not make stays";
    // The two entries are removed so the root is empty for the checks that follow.
    ASSERT_TRUE(QFile::remove(oldStaging));
    ASSERT_TRUE(QFile::remove(ProjectsRoot() + u"/.BIG.restoring-link"_s));
    const QStringList rootEmpty = rootListing();

    // The substances of the second installation are untouched too.
    EXPECT_NE(0, Cli(Second(), {u"substance"_s, u"show"_s, u"BIGP"_s}).exitCode);

    // A different substance of the same code is refused unless renamed.
    Ok(Second(), {u"substance"_s, u"copy"_s, u"EXAMPLE_M1"_s, u"BIGP"_s, u"Other"_s});
    const TRun different = Cli(Second(), {u"project"_s, u"restore"_s, Archive(), u"--root"_s, ProjectsRoot()});
    EXPECT_EQ(1, different.exitCode);
    EXPECT_TRUE(different.err.contains(u"the library has a different substance BIGP: rename it"_s))
        << different.err.toStdString();
    EXPECT_EQ(0, ProjectCount(Second()));
    // This refusal comes after files were staged; the root must again list nothing but what it
    // held before.
    EXPECT_EQ(rootEmpty, rootListing()) << "the files staged meanwhile are gone";
    // With --rename the clashing code is replaced; the expectations below show the parent arriving
    // as c2_BIGP and its metabolite link still naming BIGM1.
    Ok(Second(), {u"project"_s, u"restore"_s, Archive(), u"--root"_s, ProjectsRoot(), u"--rename"_s});
    TConnection db;
    db.Open(Second() + u"/data/kelvo_db.sqlite"_s);
    EXPECT_EQ(u"c2_BIGP"_s, db.Select(u"SELECT SubstanceCode FROM Projects WHERE Name = 'BIG'"_s).rows.value(0).value(0).toString());
    EXPECT_EQ(u"BIGM1"_s, db.Select(u"SELECT MetSubCode1 FROM Substances WHERE SubstanceCode = 'c2_BIGP'"_s).rows.value(0).value(0).toString());
    db.Close();
}

// The archive with project.json changed, every checksum of the manifest right, so that only the rows'
// checks refuse it.
QByteArray WithRows(const QVector<TZipEntry>& entries, const std::function<void(QJsonArray&)>& change) {
    // Project.json is rewritten first because its new bytes are needed for the manifest's
    // checksum; if no project.json is found, rows stays empty.
    QVector<TZipEntry> copy = entries;
    QByteArray rows;
    for (TZipEntry& e : copy)
        if (e.path == u"project.json"_s) {
            QJsonObject project = QJsonDocument::fromJson(e.data).object();
            QJsonArray tables = project[u"tables"_s].toArray();
            change(tables);
            project[u"tables"_s] = tables;
            e.data = rows = QJsonDocument(project).toJson();
        }
    for (TZipEntry& e : copy)
        if (e.path == u"manifest.json"_s) {
            QJsonObject m = QJsonDocument::fromJson(e.data).object();
            QJsonObject files = m[u"files"_s].toObject();
            // Only the project.json checksum is replaced; every other manifest entry keeps its
            // checksum.
            files[u"project.json"_s] = QString::fromLatin1(QCryptographicHash::hash(rows, QCryptographicHash::Sha256).toHex());
            m[u"files"_s] = files;
            e.data = QJsonDocument(m).toJson();
        }
    return WriteZip(copy);
}

// Changes the named table of project.json.
void InTable(QJsonArray& tables, const QString& name, const std::function<void(QJsonObject&)>& change) {
    // Every table with the given name is changed, so a table that appears twice gets the change
    // twice.
    for (qsizetype i = 0; i < tables.size(); ++i) {
        QJsonObject table = tables[i].toObject();
        if (table[u"name"_s].toString() != name) continue;
        change(table);
        tables[i] = table;
    }
}

// Sets one value of a row of a table (row and column by number, or the column by name).
void SetCell(QJsonObject& table, qsizetype row, const QString& column, const QJsonValue& value) {
    // The column is looked up by its position in the table's "columns" array and that cell is
    // replaced in the chosen row; the row index counts from zero.
    QJsonArray rows = table[u"rows"_s].toArray();
    // QJsonArray returns copies, so the row and then the rows are written back in turn.
    QJsonArray cells = rows[row].toArray();
    cells[table[u"columns"_s].toArray().toVariantList().indexOf(column)] = value;
    rows[row] = cells;
    table[u"rows"_s] = rows;
}

// Every table's row count and the database's soundness: what a refused restore must leave as it was.
QStringList DatabaseState(const QString& installation) {
    // A refused restore must leave every count here as it was, including those of tables no
    // project uses.
    TConnection db;
    db.Open(installation + u"/data/kelvo_db.sqlite"_s);
    QStringList state;
    // Names in sqlite_master starting with sqlite_ are SQLite's internal tables, which are not
    // counted.
    for (const TSqlRow& table :
         db.Select(u"SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name"_s).rows)
        state << u"%1 %2"_s.arg(table[0].toString(),
                                db.Select(u"SELECT COUNT(*) FROM \"%1\""_s.arg(table[0].toString())).rows[0][0].toString());
    // Only the first row of the integrity check's result is kept, so equal states mean the same
    // first result.
    state << db.Select(u"PRAGMA integrity_check"_s).rows.value(0).value(0).toString();
    db.Close();
    return state;
}

// A restore takes only the rows of the archived project in a project's tables and columns: an archive
// edited to write elsewhere, or missing what the restore needs, is refused naming the table, the row and
// what is wrong, with nothing written.
TEST_F(ArchiveCliTest, ARestoreRefusesRowsThatAreNotTheProjectsOwn) {
    // As in the other tests, the good archive is built first and every case edits only
    // project.json's rows.
    MakeBigProject();
    const QVector<TZipEntry> entries = ReadZip(ReadAll(Archive()));
    const auto withTable = [&](const QString& name, const std::function<void(QJsonObject&)>& change) {
        // Edits one named table and recomputes the checksum, so only the rows' checks can refuse
        // the archive.
        return WithRows(entries, [&](QJsonArray& tables) { InTable(tables, name, change); });
    };
    const auto foreignTable = [&](const QString& name, const QString& column, const QJsonValue& value) {
        return WithRows(entries, [&](QJsonArray& tables) {
            // Appends a table with one column and one row, a table a project's restore must never
            // write to.
            tables.append(QJsonObject{{u"name"_s, name}, {u"columns"_s, QJsonArray{column}}, {u"rows"_s, QJsonArray{QJsonArray{value}}}});
        });
    };
    const auto without = [](QJsonObject& table, const QString& column) {
        // The column's position is found once and the cell at that same position is removed from
        // every row, keeping each row as long as its header.
        const qsizetype at = table[u"columns"_s].toArray().toVariantList().indexOf(column);
        QJsonArray columns = table[u"columns"_s].toArray();
        columns.removeAt(at);
        QJsonArray rows = table[u"rows"_s].toArray();
        for (qsizetype r = 0; r < rows.size(); ++r) {
            QJsonArray cells = rows[r].toArray();
            cells.removeAt(at);
            rows[r] = cells;
        }
        table[u"columns"_s] = columns;
        table[u"rows"_s] = rows;
    };
    TConnection archived;
    archived.Open(InstallDir() + u"/data/kelvo_db.sqlite"_s);
    // The project's ID and the Runs table's column count come from the first installation, because
    // the expected messages quote them.
    const QString projectId = archived.Select(u"SELECT ProjectID FROM Projects WHERE Name = 'BIG'"_s).rows[0][0].toString();
    const int runColumns = archived.Select(u"SELECT COUNT(*) FROM pragma_table_info('Runs')"_s).rows[0][0].toInt();
    archived.Close();

    const struct {
        const char* name;
        QByteArray zip;
        // Every message here comes after the archive's path and ": project.json: ".
        QString message; // after "FILE: project.json: "
    } cases[] = {
        {"a library table", foreignTable(u"Substances"_s, u"SubstanceCode"_s, u"EVIL"_s),
         u"the table Substances is not one of a project's tables"_s},
        {"the database's own table", foreignTable(u"meta"_s, u"Key"_s, u"SchemaVersion"_s),
         u"the table meta is not one of a project's tables"_s},
        {"a table twice", WithRows(entries, [](QJsonArray& tables) { tables.append(tables[0]); }),
         u"the table Projects is in it twice"_s},
        {"an unknown column", withTable(u"Runs"_s, [](QJsonObject& t) {
             QJsonArray columns = t[u"columns"_s].toArray();
             columns[1] = u"Evil"_s;
             t[u"columns"_s] = columns;
         }),
         u"table Runs: the column Evil is not one of the table's"_s},
        {"no Name column", withTable(u"Projects"_s, [&](QJsonObject& t) { without(t, u"Name"_s); }),
         u"table Projects: the column Name is missing"_s},
        {"no RunID column", withTable(u"Applications"_s, [&](QJsonObject& t) { without(t, u"RunID"_s); }),
         u"table Applications: the column RunID is missing"_s},
        {"a short row", withTable(u"Runs"_s, [](QJsonObject& t) {
             QJsonArray rows = t[u"rows"_s].toArray();
             QJsonArray cells = rows[1].toArray();
             // Dropping the last cell of the second row leaves one value fewer than the Runs table
             // has columns; rows are counted from 1 in messages, so rows[1] is row 2.
             cells.removeLast();
             rows[1] = cells;
             t[u"rows"_s] = rows;
         }),
         u"table Runs, row 2: it has %1 values for %2 columns"_s.arg(runColumns - 1).arg(runColumns)},
        {"text in an integer column", withTable(u"Runs"_s, [](QJsonObject& t) { SetCell(t, 0, u"NumberOfApps"_s, u"three"_s); }),
         u"table Runs, row 1: \"three\" is no value of the column NumberOfApps"_s},
        {"a list as a value", withTable(u"Applications"_s, [](QJsonObject& t) { SetCell(t, 0, u"Rate"_s, QJsonArray{1, 2}); }),
         u"table Applications, row 1: [1,2] is no value of the column Rate"_s},
        {"a run of another project", withTable(u"Runs"_s, [](QJsonObject& t) { SetCell(t, 0, u"ProjectID"_s, 999999); }),
         u"table Runs, row 1: the ProjectID 999999 is not the archived project's %1"_s.arg(projectId)},
        {"an application of a foreign run", withTable(u"Applications"_s, [](QJsonObject& t) {
             // A RunID that matches no run of the archived project must be refused for
             // Applications as well as for SimulationParameters below.
             SetCell(t, 0, u"RunID"_s, u"99999_foreign"_s);
         }),
         u"table Applications, row 1: the RunID 99999_foreign is no run of the archived project"_s},
        {"simulation parameters of a foreign run", withTable(u"SimulationParameters"_s, [](QJsonObject& t) {
             SetCell(t, 0, u"RunID"_s, u"1"_s);
         }),
         u"table SimulationParameters, row 1: the RunID 1 is no run of the archived project"_s},
        {"a link to a foreign map", withTable(u"MapxProject"_s, [](QJsonObject& t) { SetCell(t, 0, u"MapID"_s, 999999); }),
         u"table MapxProject, row 1: the MapID 999999 is no map of the archived project"_s},
        {"a foreign scheme", withTable(u"ToxswaApplications"_s, [](QJsonObject& t) { SetCell(t, 0, u"SchemeID"_s, 999999); }),
         u"table ToxswaApplications, row 1: the SchemeID 999999 is no application scheme of the archived project"_s},
        {"a second project", withTable(u"Projects"_s, [](QJsonObject& t) {
             QJsonArray rows = t[u"rows"_s].toArray();
             // With the first Projects row in it twice, the expected message is "it holds no
             // project", the same as for no project row at all.
             rows.append(rows[0]);
             t[u"rows"_s] = rows;
         }),
         u"it holds no project"_s},
        {"a project without a name", withTable(u"Projects"_s, [](QJsonObject& t) { SetCell(t, 0, u"Name"_s, QJsonValue()); }),
         u"table Projects, row 1: the project has no Name"_s},
    };
    ASSERT_TRUE(QDir().rename(ProjectsRoot() + u"/BIG"_s, ProjectsRoot() + u"/BIG.orig"_s));
    // Database state and root listing are taken once; every refused case must leave both exactly
    // as they were.
    const QStringList database = DatabaseState(Second());
    const QStringList root = QDir(ProjectsRoot()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
    for (const auto& c : cases) {
        const QString file = Archive(u"rows.kelvo.zip"_s);
        WriteAll(file, c.zip);
        const TRun restore = Cli(Second(), {u"project"_s, u"restore"_s, file, u"--root"_s, ProjectsRoot()});
        EXPECT_EQ(1, restore.exitCode) << c.name;
        // The message starts with the archive's path and the file inside it, then the case's own
        // text.
        EXPECT_TRUE(restore.err.startsWith(file + u": project.json: "_s + c.message)) << c.name << ": " << restore.err.toStdString();
        EXPECT_EQ(database, DatabaseState(Second())) << c.name;
        // Besides the rows, no file or folder may be added to or removed from the projects root.
        EXPECT_EQ(root, QDir(ProjectsRoot()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System)) << c.name;
    }
    // The archive as written is restored.
    Ok(Second(), {u"project"_s, u"restore"_s, Archive(), u"--root"_s, ProjectsRoot()});
}

} // namespace

// A Step 4 project travels with its mitigation: the same rows in the second installation (TOXSWA's input
// rows with their mitigated drift among them), and exported there, the same report.
TEST_F(ArchiveCliTest, AStep4ProjectRestoredElsewhereKeepsItsMitigation) {
    // The project is created on the example parent directly; no substances are copied.
    Ok(InstallDir(), {u"project"_s, u"create"_s, u"--substance"_s, u"EXAMPLE_P"_s, u"--name"_s, u"S4"_s,
                      u"--crop"_s, u"Maize"_s, u"--root"_s, ProjectsRoot()});
    // Mitigation 12.5 and reduction 75 are stored on the project's runs as BufferDistance and
    // DriftReduction, as the query below expects.
    Ok(InstallDir(), {u"project"_s, u"mitigate"_s, u"S4"_s, u"--mitigation"_s, u"12.5"_s, u"--reduction"_s, u"75"_s});
    Ok(InstallDir(), {u"project"_s, u"export"_s, u"S4"_s});
    Ok(InstallDir(), {u"project"_s, u"archive"_s, u"S4"_s, Archive(u"S4.kelvo.zip"_s)});
    // Rows and files are captured before the folder is moved aside, for comparison with the second
    // installation.
    const QStringList rows = ProjectRows(InstallDir(), u"S4"_s);
    const QString directory = ProjectsRoot() + u"/S4"_s;
    const QMap<QString, QByteArray> archived = Files(directory);
    ASSERT_TRUE(QDir().rename(directory, ProjectsRoot() + u"/S4.orig"_s));

    Ok(Second(), {u"project"_s, u"restore"_s, Archive(u"S4.kelvo.zip"_s), u"--root"_s, ProjectsRoot()});
    EXPECT_EQ(rows, ProjectRows(Second(), u"S4"_s));
    TConnection db;
    db.Open(Second() + u"/data/kelvo_db.sqlite"_s);
    // At least one restored run must carry both mitigation values, so they came across with the
    // rows.
    EXPECT_GT(db.Select(u"SELECT COUNT(*) FROM Runs r JOIN Projects p USING (ProjectID) WHERE p.Name = 'S4' "
                        "AND r.BufferDistance = 12.5 AND r.DriftReduction = 75"_s)
                  .rows[0][0]
                  .toInt(),
              0);
    db.Close();

    Ok(Second(), {u"project"_s, u"export"_s, u"S4"_s});
    // The previous export's folder is left out, as in the largest-project test.
    const QMap<QString, QByteArray> again = Files(directory, {u".kelvo-previous"_s});
    int compared = 0;
    for (auto it = archived.begin(); it != archived.end(); ++it)
        if (it.key().startsWith(u"TOXSWA/"_s) || it.key() == u"S4_report.txt"_s) {
            ++compared;
            EXPECT_EQ(Compared(it.key(), it.value()), Compared(it.key(), again.value(it.key()))) << it.key().toStdString();
        }
    // The count proves the loop compared something; a missing TOXSWA folder and report would leave
    // it at zero.
    EXPECT_GE(compared, 1);
    // The first installation's report must mention the mitigation, so the comparison above covers
    // it.
    EXPECT_TRUE(archived.value(u"S4_report.txt"_s).contains("Step 4 mitigation: buffer 12.5 m, drift reduction 75 %"));
}

// The project's substances come back with their Steps 1-2 values, through the archive's substance file.
TEST_F(ArchiveCliTest, ARestoredProjectsSubstancesKeepTheirSteps12Values) {
    // Both substances are copies under new codes so their Steps 1-2 values can be set freely.
    Ok(InstallDir(), {u"substance"_s, u"copy"_s, u"EXAMPLE_P"_s, u"S12P"_s, u"Steps12_parent"_s});
    Ok(InstallDir(), {u"substance"_s, u"copy"_s, u"EXAMPLE_M1"_s, u"S12M"_s, u"Steps12_metabolite"_s});
    // Scheme 2 links the one metabolite, formed at 0.4.
    Ok(InstallDir(), {u"--yes"_s, u"substance"_s, u"metabolites"_s, u"S12P"_s, u"--scheme"_s, u"2"_s, u"--m1"_s,
                      u"S12M"_s, u"--przm1"_s, u"0.4"_s});
    // An empty value after = clears DT50Sediment, which then reads as NULL in the checks below.
    Ok(InstallDir(), {u"--yes"_s, u"substance"_s, u"set"_s, u"S12P"_s, u"Substance_Steps12.Koc=123.456"_s,
                      u"Substance_Steps12.DT50System=7.25"_s, u"Substance_Steps12.DT50Sediment="_s});
    Ok(InstallDir(), {u"--yes"_s, u"substance"_s, u"set"_s, u"S12M"_s, u"Substance_Steps12.MaxWaterSediment=33.3"_s,
                      u"Substance_Steps12.MaxSoil=0"_s});
    Ok(InstallDir(), {u"project"_s, u"create"_s, u"--substance"_s, u"S12P"_s, u"--name"_s, u"S12"_s, u"--crop"_s,
                      u"Maize"_s, u"--root"_s, ProjectsRoot()});
    Ok(InstallDir(), {u"project"_s, u"export"_s, u"S12"_s});
    Ok(InstallDir(), {u"project"_s, u"archive"_s, u"S12"_s, Archive(u"S12.kelvo.zip"_s)});
    // Reads the two substances' Steps 1-2 rows as text, NULL spelt out, sorted by the first column
    // so S12M comes before S12P.
    const auto steps12Rows = [](const QString& installation) {
        TConnection db;
        db.Open(installation + u"/data/kelvo_db.sqlite"_s);
        QStringList rows;
        for (const TSqlRow& row :
             db.Select(u"SELECT * FROM Substance_Steps12 WHERE SubstanceCode IN ('S12P', 'S12M') ORDER BY 1"_s).rows) {
            QStringList values;
            for (const QVariant& v : row)
                values << (v.isNull() ? u"NULL"_s : v.toString());
            rows << values.join(u'|');
        }
        db.Close();
        return rows;
    };
    const QStringList rows = steps12Rows(InstallDir());
    ASSERT_EQ(2, rows.size());
    // S12M ends with 33.3 and 0, and S12P starts with its Koc and DT50System, showing the values
    // set above were stored.
    EXPECT_TRUE(rows[0].startsWith(u"S12M|"_s) && rows[0].endsWith(u"|33.3|0"_s)) << rows[0].toStdString();
    EXPECT_TRUE(rows[1].startsWith(u"S12P|123.456|7.25|"_s) && rows[1].contains(u"|NULL|"_s)) << rows[1].toStdString();
    ASSERT_TRUE(QDir().rename(ProjectsRoot() + u"/S12"_s, ProjectsRoot() + u"/S12.orig"_s));

    // The second installation must lack both rows before the restore, so any found afterwards came
    // from the archive.
    ASSERT_TRUE(steps12Rows(Second()).isEmpty());
    Ok(Second(), {u"project"_s, u"restore"_s, Archive(u"S12.kelvo.zip"_s), u"--root"_s, ProjectsRoot()});
    // The restored rows must match the first installation's value for value.
    EXPECT_EQ(rows, steps12Rows(Second()));
    // Restored again under another name: the substances, Steps 1-2 values and all, are taken as they are.
    Ok(Second(), {u"project"_s, u"restore"_s, Archive(u"S12.kelvo.zip"_s), u"--root"_s, ProjectsRoot(), u"--name"_s,
                  u"S12B"_s});
    // The list is unchanged after a second restore, so the rows were neither doubled nor changed.
    EXPECT_EQ(rows, steps12Rows(Second()));
}
