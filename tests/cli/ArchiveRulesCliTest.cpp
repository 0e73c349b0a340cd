// kelvo-cli project restore of archives whose rows or substances the installation must not take as they
// are: each refusal names what is wrong and writes nothing.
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

// Holds the exit code and both output streams of one kelvo-cli run. exitCode stays -1 when the
// process ended abnormally, so a check for 0 or 1 then fails instead of matching.
struct TRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// This is the write callback for archive_write_open. It appends every block libarchive emits to
// the QByteArray given as client data and reports the whole block written, so a zip is built
// wholly in memory.
la_ssize_t Append(archive*, void* buffer, const void* data, size_t size) {
    static_cast<QByteArray*>(buffer)->append(static_cast<const char*>(data), static_cast<qsizetype>(size));
    return static_cast<la_ssize_t>(size);
}

// The files of a zip by their paths, and a zip of such files.
QMap<QString, QByteArray> ReadZip(const QByteArray& zip) {
    QMap<QString, QByteArray> files;
    archive* a = archive_read_new();
    archive_read_support_format_zip(a);
    archive_read_open_memory(a, zip.constData(), static_cast<size_t>(zip.size()));
    archive_entry* entry = nullptr;
    // Entries are read one after another until a header read does not return ARCHIVE_OK, which is
    // how the end of the archive ends the loop; a path seen twice keeps the later entry's bytes.
    while (archive_read_next_header(a, &entry) == ARCHIVE_OK) {
        QByteArray data;
        char buffer[65536];
        // archive_read_data returns 0 at the end of the entry and a negative value on error, and
        // either one ends this entry's data.
        for (la_ssize_t n; (n = archive_read_data(a, buffer, sizeof buffer)) > 0;)
            data.append(buffer, static_cast<qsizetype>(n));
        files.insert(QString::fromUtf8(archive_entry_pathname(entry)), data);
    }
    archive_read_free(a);
    return files;
}

// Entries go out in the map's key order, that is sorted by path, each as a regular file of mode
// 0644 with its size set in the header before its data.
QByteArray WriteZip(const QMap<QString, QByteArray>& files) {
    QByteArray zip;
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    // Append gets &zip as its client data; no open or close callback is given, since the buffer
    // already exists.
    archive_write_open(a, &zip, nullptr, Append, nullptr);
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, it.key().toUtf8().constData());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_size(entry, it.value().size());
        archive_entry_set_perm(entry, 0644);
        archive_write_header(a, entry);
        archive_write_data(a, it.value().constData(), static_cast<size_t>(it.value().size()));
        archive_entry_free(entry);
    }
    // Closing writes the zip's trailing directory through Append, so zip is complete only after
    // this call.
    archive_write_close(a);
    archive_write_free(a);
    return zip;
}

// An unreadable or missing file gives an empty array, which ReadZip then reads as a zip with no
// entries.
QByteArray ReadAll(const QString& fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file below the directory by its relative path.
QMap<QString, QByteArray> Files(const QString& directory) {
    QMap<QString, QByteArray> files;
    // Hidden files are included, so a dotfile left below the root also changes State. Keys are
    // paths relative to directory, and the map sorts them, so two listings compare alike whatever
    // order the iterator used.
    QDirIterator it(directory, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        files.insert(QDir(directory).relativeFilePath(file), ReadAll(file));
    }
    return files;
}

// A project of a parent forming one metabolite, archived in one working installation and restored in a
// second.
class ArchiveRulesCliTest : public TInstallationTest {
protected:
    // Each step needs the one before: linking RM as RP's metabolite needs both copies, the project
    // needs RP, and the archive needs the project and its export. Everything is made in the first
    // installation, while the second only gets its database.
    void SetUp() override {
        TInstallationTest::SetUp();
        // Without all three temporary directories nothing below can run, so the test stops here.
        ASSERT_TRUE(second.isValid() && secondRoot.isValid() && archives.isValid());
        Ok(Second(), {u"substances"_s}); // the second working installation, made from the templates
        Ok(InstallDir(), {u"substance"_s, u"copy"_s, u"EXAMPLE_P"_s, u"RP"_s, u"Restored_parent"_s});
        Ok(InstallDir(), {u"substance"_s, u"copy"_s, u"EXAMPLE_M1"_s, u"RM"_s, u"Restored_metabolite"_s});
        Ok(InstallDir(), {u"--yes"_s, u"substance"_s, u"metabolites"_s, u"RP"_s, u"--scheme"_s, u"2"_s, u"--m1"_s,
                          u"RM"_s, u"--przm1"_s, u"0.4"_s});
        Ok(InstallDir(), {u"project"_s, u"create"_s, u"--substance"_s, u"RP"_s, u"--name"_s, u"R"_s, u"--crop"_s,
                          u"Maize"_s, u"--root"_s, ProjectsRoot()});
        Ok(InstallDir(), {u"project"_s, u"export"_s, u"R"_s});
        Ok(InstallDir(), {u"project"_s, u"archive"_s, u"R"_s, Archive()});
    }

    TRun Cli(const QString& installation, const QStringList& arguments) {
        QProcess process;
        // The installation is always named first with --install-dir, ahead of the command's own
        // words, and the wait allows five minutes (300000 ms).
        process.start(QString::fromUtf8(KELVO_CLI), QStringList{u"--install-dir"_s, installation} + arguments);
        EXPECT_TRUE(process.waitForFinished(300000)) << "kelvo-cli did not end";
        TRun run;
        // A crash gives -1 rather than whatever exitCode() would report for it.
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }
    // A failure prints the command's words and its standard error but still returns the run, so
    // the test goes on and later checks show what followed.
    TRun Ok(const QString& installation, const QStringList& arguments) {
        const TRun run = Cli(installation, arguments);
        EXPECT_EQ(0, run.exitCode) << arguments.join(u' ').toStdString() << ": " << run.err.toStdString();
        return run;
    }
    TRun Restore(const QString& archive, const QStringList& more = {}) {
        // Restores always go into the second installation and its projects root; more, such as
        // --name R2, follows the root.
        return Cli(Second(), QStringList{u"project"_s, u"restore"_s, archive, u"--root"_s, SecondRoot()} + more);
    }
    QString Second() const { return second.path(); }
    QString SecondRoot() const { return secondRoot.path(); }
    QString Archive(const QString& name = u"R.kelvo.zip"_s) const { return archives.filePath(name); }

    QVariant Value(const QString& installation, const QString& sql, const QVariantList& params = {}) {
        // Returns the first column of the first row, with the database opened afresh on each call
        // so it reads what the kelvo-cli process committed. With no row the QVariant is null, so
        // toInt() gives 0 and toString() an empty string.
        TConnection db;
        db.Open(installation + u"/data/kelvo_db.sqlite"_s);
        const QVariant value = db.Select(sql, params).rows.value(0).value(0);
        db.Close();
        return value;
    }

    // What a refused restore must leave as it was: the rows of every table, the files below the projects
    // root; and the database sound.
    QStringList State() {
        // Makes one SHA-256 per table over its rows in rowid order, each value followed by '|' and
        // null written as NULL, then one per file below the projects root. Two states compare
        // equal only when tables, row values, their order and file bytes all match.
        TConnection db;
        db.Open(Second() + u"/data/kelvo_db.sqlite"_s);
        QStringList state;
        for (const TSqlRow& table :
             db.Select(u"SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"_s).rows) {
            QByteArray rows;
            for (const TSqlRow& row : db.Select(u"SELECT * FROM \"%1\" ORDER BY rowid"_s.arg(table[0].toString())).rows)
                for (const QVariant& v : row)
                    rows += (v.isNull() ? u"NULL"_s : v.toString()).toUtf8() + '|';
            state << u"table %1: %2"_s.arg(table[0].toString(), Hash(rows));
        }
        // integrity_check answers a single row "ok" for a sound file, and foreign_key_check
        // answers no rows when every reference resolves. Both are checked at every call, so before
        // and after each refusal.
        EXPECT_EQ(db.Select(u"PRAGMA integrity_check"_s).rows.value(0).value(0).toString(), u"ok"_s);
        EXPECT_TRUE(db.Select(u"PRAGMA foreign_key_check"_s).rows.isEmpty());
        db.Close();
        const QMap<QString, QByteArray> files = Files(SecondRoot());
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            state << u"file %1: %2"_s.arg(it.key(), Hash(it.value()));
        return state;
    }
    static QString Hash(const QByteArray& bytes) {
        // The 32 bytes of the digest become 64 lowercase hex characters.
        return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    }

    // The archive with its project's rows edited, its checksum made right again.
    QString Edited(const QString& name, const std::function<void(QJsonObject& project)>& edit) {
        // Always starts from the setup's R.kelvo.zip, so each edit applies to the untouched
        // archive and not to an earlier edited copy.
        QMap<QString, QByteArray> files = ReadZip(ReadAll(Archive()));
        QJsonObject project = QJsonDocument::fromJson(files.value(u"project.json"_s)).object();
        edit(project);
        // toJson writes the whole object anew, so project.json's bytes change even when edit
        // changes nothing, and its checksum is recomputed below in every case.
        files[u"project.json"_s] = QJsonDocument(project).toJson();
        QJsonObject manifest = QJsonDocument::fromJson(files.value(u"manifest.json"_s)).object();
        QJsonObject sums = manifest[u"files"_s].toObject();
        // The hash is taken of the exact bytes stored above, so the restore's checksum test passes
        // and any refusal comes from the edited values. The other files' sums stay as archived,
        // since their bytes are copied unchanged.
        sums[u"project.json"_s] = Hash(files[u"project.json"_s]);
        manifest[u"files"_s] = sums;
        files[u"manifest.json"_s] = QJsonDocument(manifest).toJson();
        // The edited archive is written beside the original under name, and its path is returned;
        // a file of that name already there is overwritten.
        const QString fileName = archives.filePath(name);
        QFile file(fileName);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(WriteZip(files));
        return fileName;
    }

    // These are the second installation, its projects root and the directory for archives;
    // QTemporaryDir removes each when the fixture ends.
    QTemporaryDir second;
    QTemporaryDir secondRoot;
    QTemporaryDir archives;
};

// Restored where the library has the parent as archived but its metabolite otherwise, the parent would
// name a metabolite that is not the archived one: the two are refused together, or come in together
// under new codes.
TEST_F(ArchiveRulesCliTest, AParentAndItsMetaboliteAreReusedOrRenamedTogether) {
    // The first restore into the second library adds the archive's substances, and the count taken
    // after it is the base for the later checks.
    Ok(Second(), {u"project"_s, u"restore"_s, Archive(), u"--root"_s, SecondRoot()});
    const int substances = Value(Second(), u"SELECT COUNT(*) FROM Substances"_s).toInt();
    // Both as archived: both are reused.
    Ok(Second(), {u"project"_s, u"restore"_s, Archive(), u"--root"_s, SecondRoot(), u"--name"_s, u"R1"_s});
    EXPECT_EQ(Value(Second(), u"SELECT SubstanceCode FROM Projects WHERE Name = 'R1'"_s).toString(), u"RP"_s);
    EXPECT_EQ(Value(Second(), u"SELECT COUNT(*) FROM Substances"_s).toInt(), substances);
    // Read before the library's RM is changed at the next step, to check later that the renamed
    // copy keeps the archived value.
    const QString archivedHalfLife =
        Value(Second(), u"SELECT DT50WatRef FROM Substances WHERE SubstanceCode = 'RM'"_s).toString();
    // Changing only RM leaves the library's RP equal to the archived parent while its metabolite
    // differs, which is the case the refusal is about.
    Ok(Second(), {u"--yes"_s, u"substance"_s, u"set"_s, u"RM"_s, u"DT50WatRef=99"_s});
    const auto before = State();

    // Reusing RP would tie the project to the library's changed RM, so the restore fails with exit
    // code 1, and State shows that nothing was written, neither project nor substance.
    const TRun refused = Restore(Archive(), {u"--name"_s, u"R2"_s});
    EXPECT_EQ(1, refused.exitCode);
    EXPECT_TRUE(refused.err.contains(u"value \"RM\": the library has a different substance RM (a metabolite of "
                                     u"RP): rename it"_s))
        << refused.err.toStdString();
    EXPECT_EQ(State(), before);

    // With --rename both come in under new codes, here c2_RP and c2_RM. The new parent names the
    // new metabolite, which keeps the archived half-life.
    Ok(Second(), {u"project"_s, u"restore"_s, Archive(), u"--root"_s, SecondRoot(), u"--name"_s, u"R3"_s,
                  u"--rename"_s});
    EXPECT_EQ(Value(Second(), u"SELECT SubstanceCode FROM Projects WHERE Name = 'R3'"_s).toString(), u"c2_RP"_s);
    EXPECT_EQ(Value(Second(), u"SELECT MetSubCode1 FROM Substances WHERE SubstanceCode = 'c2_RP'"_s).toString(),
              u"c2_RM"_s);
    EXPECT_EQ(Value(Second(), u"SELECT DT50WatRef FROM Substances WHERE SubstanceCode = 'c2_RM'"_s).toString(),
              archivedHalfLife);
    // The library's own stay as they were.
    EXPECT_EQ(Value(Second(), u"SELECT MetSubCode1 FROM Substances WHERE SubstanceCode = 'RP'"_s).toString(),
              u"RM"_s);
    EXPECT_EQ(Value(Second(), u"SELECT DT50WatRef FROM Substances WHERE SubstanceCode = 'RM'"_s).toDouble(), 99.0);
    // There are exactly two more rows: the renamed parent and its renamed metabolite.
    EXPECT_EQ(Value(Second(), u"SELECT COUNT(*) FROM Substances"_s).toInt(), substances + 2);
}

// Edits the rows of one table of the project in place.
void EditTable(QJsonObject& project, const QString& name,
               const std::function<void(const QStringList& columns, QVector<QJsonArray>& rows)>& edit) {
    // QJsonObject and QJsonArray hold values, not references, so rows, table and tables are each
    // written back into their container in turn; without that the edit would be lost.
    QJsonArray tables = project[u"tables"_s].toArray();
    for (qsizetype i = 0; i < tables.size(); ++i) {
        QJsonObject table = tables[i].toObject();
        // Every table with this name is edited; when there is none, the project is left as it was.
        if (table[u"name"_s].toString() != name) continue;
        QStringList columns;
        for (const QJsonValue& c : table[u"columns"_s].toArray())
            columns << c.toString();
        QVector<QJsonArray> rows;
        for (const QJsonValue& r : table[u"rows"_s].toArray())
            rows << r.toArray();
        edit(columns, rows);
        QJsonArray written;
        for (const QJsonArray& r : rows)
            written << r;
        table[u"rows"_s] = written;
        tables[i] = table;
    }
    project[u"tables"_s] = tables;
}

// A value of the first drift run, and how many applications it has then.
struct TRunEdit {
    QString column;
    QJsonValue value;
    int applications = 0; // the run's applications the archive holds afterwards; 0: as archived
};

void EditFirstRun(QJsonObject& project, const TRunEdit& e) {
    QString runId;
    // Only the first Runs row whose RunID ends with _pa is edited, since the lambda returns after
    // it; its RunID is kept to find that run's applications.
    EditTable(project, u"Runs"_s, [&](const QStringList& columns, QVector<QJsonArray>& rows) {
        for (QJsonArray& row : rows) {
            if (!row[columns.indexOf(u"RunID"_s)].toString().endsWith(u"_pa"_s)) continue;
            runId = row[columns.indexOf(u"RunID"_s)].toString();
            row[columns.indexOf(e.column)] = e.value;
            if (e.applications > 0) row[columns.indexOf(u"NumberOfApps"_s)] = e.applications;
            return;
        }
    });
    // Without a matching run there is nothing to edit, so this fails the test.
    ASSERT_FALSE(runId.isEmpty());
    if (e.applications == 0) return;
    // The run's application rows are replaced by copies of its first one, numbered 1 up to
    // applications and appended after the other runs' rows. With applications 9, NumberOfApps and
    // the rows both say 9, so only the count itself is out of bounds.
    EditTable(project, u"Applications"_s, [&](const QStringList& columns, QVector<QJsonArray>& rows) {
        const qsizetype run = columns.indexOf(u"RunID"_s);
        const qsizetype number = columns.indexOf(u"ApplicationNr"_s);
        QJsonArray first;
        QVector<QJsonArray> kept;
        for (const QJsonArray& row : rows)
            if (row[run].toString() != runId)
                kept << row;
            else if (first.isEmpty())
                first = row;
        for (int n = 1; n <= e.applications; ++n) {
            QJsonArray row = first;
            row[number] = n;
            kept << row;
        }
        rows = kept;
    });
}

// In each case either run.column or rate is set, never both; the other stays empty and is skipped.
struct TEditCase {
    const char* name;
    TRunEdit run;           // an edit of the first drift run
    QString rate;           // else: the first application's rate as JSON text
    QString message;        // what the refusal says, after "<archive>: project.json: "
};

// Edited archives: each is refused with a message naming the table, row, field and value, and nothing is
// written.
TEST_F(ArchiveRulesCliTest, AValueTheEditorsRefuseRefusesTheArchive) {
    // This restore brings the archive's substances and a project in first, so the state each
    // refused restore must keep already holds a restored project.
    Ok(Second(), {u"project"_s, u"restore"_s, Archive(), u"--root"_s, SecondRoot(), u"--name"_s, u"Before"_s});
    // Each of the four rates is read differently. -1 parses and is refused by range, and 1e400 is
    // beyond a double, so the JSON cannot be read. Bare NaN is not JSON at all, while quoted NaN
    // parses as text and is refused at its row.
    const TEditCase cases[] = {
        {"a negative rate", {}, u"-1"_s,
         u"table Applications, row 1, field Rate, value \"-1\": -1 is not a valid value for field 'Rate'. The "
         u"allowed range is 0 to 999"_s},
        {"a rate too large for a number", {}, u"1e400"_s, u"project.json: cannot be read: illegal number"_s},
        {"a rate of NaN", {}, u"NaN"_s, u"project.json: cannot be read"_s},
        {"a rate of NaN as text", {}, u"\"NaN\""_s, u"table Applications, row 1"_s},
        {"an unknown crop", {u"CropCode"_s, u"Banana"_s}, {},
         u"field CropCode, value \"Banana\": no such crop"_s},
        {"an unknown scenario", {u"LocationCode"_s, u"X9"_s}, {},
         u"field LocationCode, value \"X9\": the crop Maize is not grown at this scenario"_s},
        {"nine applications", {u"MinIntervalApps"_s, 1, 9}, {},
         u"field NumberOfApps, value \"9\": Maximum number of applications is 8"_s},
        {"an interval beyond the window", {u"MinIntervalApps"_s, 365, 2}, {},
         u"field MinIntervalApps, value \"365\": application window too small"_s},
        {"a buffer of 500 m", {u"BufferDistance"_s, 500}, {}, u"field BufferDistance, value \"500\": "_s},
        {"a reduction of 33 %", {u"DriftReduction"_s, 33}, {}, u"field DriftReduction, value \"33\": "_s},
        {"a name longer than its column", {u"Name"_s, QString(51, u'n')}, {},
         u"is too long for field 'Name' (at most 50 characters)"_s},
    };
    // The state is taken once, so every refused case must leave this very state, not just the one
    // after the case before.
    const auto before = State();
    for (const TEditCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = Edited(QString::fromLatin1(c.name) + u".kelvo.zip"_s, [&](QJsonObject& project) {
            if (!c.run.column.isEmpty()) EditFirstRun(project, c.run);
            if (!c.rate.isEmpty())
                EditTable(project, u"Applications"_s, [&](const QStringList& columns, QVector<QJsonArray>& rows) {
                    // A QJsonValue cannot carry raw text such as 1e400 or bare NaN, so a
                    // placeholder string goes into row 1's Rate and is swapped for the raw text
                    // once the archive is written.
                    rows[0][columns.indexOf(u"Rate"_s)] = u"@rate@"_s;
                });
        });
        if (!c.rate.isEmpty()) {
            // A number JSON writes only as text.
            QMap<QString, QByteArray> files = ReadZip(ReadAll(file));
            // The placeholder's quotes are replaced with it, so -1 lands as a bare number while
            // "\"NaN\"" keeps its own quotes and stays a string.
            files[u"project.json"_s].replace("\"@rate@\"", c.rate.toUtf8());
            QJsonObject manifest = QJsonDocument::fromJson(files.value(u"manifest.json"_s)).object();
            QJsonObject sums = manifest[u"files"_s].toObject();
            // The swap changed project.json's bytes, so its checksum is made right once more
            // before the zip is written back over the same file.
            sums[u"project.json"_s] = Hash(files[u"project.json"_s]);
            manifest[u"files"_s] = sums;
            files[u"manifest.json"_s] = QJsonDocument(manifest).toJson();
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(WriteZip(files));
        }
        const TRun refused = Restore(file, {u"--name"_s, u"Edited"_s});
        EXPECT_EQ(1, refused.exitCode);
        // Each message begins with the archive's path and the file inside it, ahead of the part a
        // case names.
        EXPECT_TRUE(refused.err.contains(file + u": project.json: "_s)) << refused.err.toStdString();
        EXPECT_TRUE(refused.err.contains(c.message)) << refused.err.toStdString();
        EXPECT_EQ(State(), before);
    }

    // Unedited, it restores; exported again, no model file holds a number that is not finite.
    Ok(Second(), {u"project"_s, u"restore"_s, Archive(), u"--root"_s, SecondRoot(), u"--name"_s, u"After"_s});
    // The export writes the restored project's model files below the second projects root, in the
    // folder After.
    Ok(Second(), {u"project"_s, u"export"_s, u"After"_s});
    // Matches inf or nan only when no letter stands on either side, ignoring case: the nan in
    // Banana is skipped, while a bare NaN or INF matches.
    static const QRegularExpression notFinite(u"(?<![A-Za-z])(inf|nan)(?![A-Za-z])"_s,
                                              QRegularExpression::CaseInsensitiveOption);
    const QMap<QString, QByteArray> files = Files(SecondRoot() + u"/After"_s);
    // At least three files must be written for the check below to test anything.
    EXPECT_GE(files.size(), 3);
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        EXPECT_FALSE(notFinite.match(QString::fromLatin1(it.value())).hasMatch()) << it.key().toStdString();
}

// An archived project keeps its number where a new project could take it; never an example project's, nor
// one a row of the installation names.
TEST_F(ArchiveRulesCliTest, ARestoredProjectTakesANumberANewProjectCouldTake) {
    struct TCase {
        const char* name;
        int archived;
        int restored;
    };
    // The cases run in order in the same second installation. At first 7 is free and kept, and 2
    // belongs to an example project and becomes 8. When 7 comes again, the first case holds it and
    // the second holds 8, so it becomes 9.
    const TCase cases[] = {
        {"free", 7, 7},
        {"an example project's", 2, 8},
        {"in use", 7, 9},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = Edited(u"%1.kelvo.zip"_s.arg(c.archived), [&](QJsonObject& project) {
            // The archived number is written into every row of all three tables that carry
            // ProjectID, so the archive stays consistent with itself.
            for (const QString& table : {u"Projects"_s, u"MapxProject"_s, u"Runs"_s})
                EditTable(project, table, [&](const QStringList& columns, QVector<QJsonArray>& rows) {
                    for (QJsonArray& row : rows)
                        row[columns.indexOf(u"ProjectID"_s)] = c.archived;
                });
        });
        // Spaces become underscores, so "in use" becomes in_use, giving each restored project its
        // own name.
        const QString name = QString::fromLatin1(c.name).replace(u' ', u'_');
        ASSERT_EQ(0, Restore(file, {u"--name"_s, name}).exitCode);
        EXPECT_EQ(Value(Second(), u"SELECT ProjectID FROM Projects WHERE Name = ?"_s, {name}).toInt(), c.restored);
        // The project's MapxProject row follows it to the new number, and there is exactly one of
        // them.
        EXPECT_EQ(Value(Second(), u"SELECT COUNT(*) FROM MapxProject WHERE ProjectID = ?"_s, {c.restored}).toInt(), 1);
    }
}

} // namespace
