/*
 * Writes, reads and restores project archives: a zip of the project's directory files under
 * files/, its rows as project.json, its substances as substances.json and a manifest holding the
 * SHA-256 of each of them. WriteProjectArchive gathers the three kinds of content into one sorted
 * map, hashes every entry, adds the manifest and hands the map to Zip. ReadProjectArchive takes
 * the manifest out of the unpacked map and checks the rest against it, so an archive it returns
 * holds checked files without the manifest. RestoreProjectArchive renumbers the archive's keys
 * inside one transaction while the files are staged in a hidden folder of the root, then renames
 * that folder into place and commits.
 */
#include "domain/ProjectArchive.h"

#include "domain/ArchiveKeys.h"
#include "domain/ArchiveRowRules.h"
#include "domain/ArchiveRows.h"
#include "domain/ArchiveStaging.h"
#include "domain/ArchiveZip.h"
#include "domain/Project.h"
#include "domain/ProjectBrowser.h"
#include "domain/SubstanceExchangeFormat.h"
#include "domain/SubstanceImport.h"
#include "foundation/Errors.h"
#include "foundation/Installation.h"
#include "foundation/ModelVersions.h"
#include "foundation/SafeFolders.h"
#include "foundation/Utils.h"
#include "store/DirectStatements.h"
#include "store/DataModuleKelvoADO.h"
#include "store/ScenarioSchema.h"
#include "store/Transaction.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <nettle/sha2.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The archive's three own entries sit at the top level, and every directory file is stored under
// FilesFolder, so no directory file can collide with them.
const QString ManifestFile = u"manifest.json"_s;
const QString ProjectFile = u"project.json"_s;
const QString SubstancesFile = u"substances.json"_s;
const QString FilesFolder = u"files/"_s;
const QString ArchiveFormat = u"kelvo-project-archive"_s;
// ReadProjectArchive refuses a manifest whose version is above this one; an equal or lower one
// passes.
constexpr int ArchiveVersion = 1;

// Nettle's SHA-256 uses the processor's SHA instructions where it has them.
QString Sha256(const QByteArray& bytes) {
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, static_cast<size_t>(bytes.size()), reinterpret_cast<const uint8_t*>(bytes.constData()));
    QByteArray digest(SHA256_DIGEST_SIZE, Qt::Uninitialized);
    sha256_digest(&context, SHA256_DIGEST_SIZE, reinterpret_cast<uint8_t*>(digest.data()));
    // The 32-byte digest becomes 64 lowercase hex characters, the form stored in the manifest and
    // compared again on reading.
    return QString::fromLatin1(digest.toHex());
}

// The project's files: everything in its directory but the marker, which belongs to one installation. What
// the archive could not be read back with is refused before it is read: a name ReadZip refuses, a file
// larger than an entry may be, more files or bytes than an archive holds beside its own three files.
QMap<QString, QByteArray> ProjectDirectoryFiles(const QString& directory) {
    QMap<QString, QByteArray> files;
    // A project without a directory archives no files; its archive then holds only the three own
    // entries.
    if (!QFileInfo(directory).isDir()) return files;
    const QDir root(directory);
    const TArchiveLimits limits;
    qint64 total = 0;
    // Hidden files are taken, symbolic links are skipped, and the iterator descends into every
    // subfolder.
    QDirIterator it(directory, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString relative = root.relativeFilePath(file);
        // Only the marker at the top of the directory is left out; a marker in a subfolder has a
        // longer relative path and is archived.
        if (relative == ProjectMarkerName) continue;
        // The name is checked as the archive path it will have, with its files/ prefix.
        if (!ArchivePathRefusal(FilesFolder + relative).isEmpty())
            throw EKelvoError(u"Cannot archive %1: Kelvo does not read a file whose name holds a \\, a : or a control "
                              u"character back from an archive. Rename the file or move it out of the project folder."_s
                                  .arg(PrintablePath(file)));
        const qint64 size = it.fileInfo().size();
        if (size > limits.entry)
            throw EKelvoError(u"Cannot archive %1: it is larger than %2, the most Kelvo reads from one file of an archive"_s
                                  .arg(file, FileSizeText(limits.entry)));
        total += size;
        // The 3 stands for the manifest, project and substances entries. Example with entries 100:
        // after 97 files, 97 + 3 >= 100 refuses the 98th, so at most 97 directory files and 100
        // entries in all. The byte total counts directory files only.
        if (total > limits.total || files.size() + 3 >= limits.entries)
            throw EKelvoError(u"Cannot archive %1: it holds more than %2 or %3 files, the most Kelvo reads from an archive"_s
                                  .arg(directory, FileSizeText(limits.total))
                                  .arg(limits.entries - 3));
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly)) throw EKelvoError(u"Cannot read %1: %2"_s.arg(file, in.errorString()));
        // ProjectFiles strips this prefix again on restore.
        files.insert(FilesFolder + relative, in.readAll());
    }
    return files;
}

// One entry per model, keyed by its directory name, holding the model, shell and data versions
// this installation reads.
QJsonObject ModelVersionsJson() {
    QJsonObject models;
    for (const TModel model : {TModel::Macro, TModel::Przm, TModel::Toxswa}) {
        const TModelVersions v = ReadModelVersions(model);
        models.insert(ModelDirName(model), QJsonObject{{u"model"_s, v.model}, {u"shell"_s, v.shell}, {u"data"_s, v.data}});
    }
    return models;
}

QJsonObject JsonObjectOf(const QByteArray& bytes, const QString& archiveName, const QString& file) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // A document that parses but is not an object, such as an array, is refused as well.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw EKelvoError(u"%1: %2 cannot be read: %3"_s.arg(archiveName, file, error.errorString()));
    return document.object();
}

// The archive's project files by their paths in the project directory; the archived report takes the
// restored project's name.
QMap<QString, QByteArray> ProjectFiles(const TProjectArchive& archive, const QString& oldReport, const QString& report) {
    // Example: Alpha restored as Beta with oldReport files/Alpha_report.txt: that entry comes back
    // as Beta_report.txt, files/TOXSWA/a.txt as TOXSWA/a.txt, and project.json and substances.json
    // are skipped for lacking the prefix.
    QMap<QString, QByteArray> files;
    for (auto it = archive.files.cbegin(); it != archive.files.cend(); ++it)
        if (it.key().startsWith(FilesFolder))
            files.insert(it.key() == oldReport ? report : it.key().mid(FilesFolder.size()), it.value());
    return files;
}

// Why a restored project may not take the name, as typed: the rule of every project's name (a name that
// passes it also names a folder); empty when it may. Whether it is taken is asked under the lock.
QString RestoredNameRefusal(const QString& name) {
    // An empty name gets its own message before ProjectNameTextRefusal sees it.
    if (name.isEmpty()) return u"the project has no name"_s;
    if (const QString refusal = ProjectNameTextRefusal(name); !refusal.isEmpty())
        return u"the name %1 is refused (%2): restore it under another name"_s.arg(name, refusal);
    return {};
}

} // namespace

QString TProjectArchive::projectName() const {
    // A manifest that does not parse, or has no project string, gives an empty name.
    return QJsonDocument::fromJson(manifest).object().value(u"project"_s).toString();
}

QString WriteProjectArchive(TdmKelvoADO& dm, const QString& projectName, const QString& fileName,
                            TExistingOutput existing) {
    TConnection& db = dm.dbKelvoADO;
    const TSqlRow project =
        db.Select(u"SELECT ProjectID, Name, Path, SubstanceCode FROM Projects WHERE Name = ? COLLATE NOCASE"_s,
                  {projectName})
            .rows.value(0);
    // rows.value(0) is an empty row when no project matches.
    if (project.isEmpty()) throw EKelvoError(u"Project not found: %1"_s.arg(projectName));
    // The name is matched without regard to case, and the stored spelling names the file and the
    // manifest's project, so alpha finds Alpha and writes Alpha.kelvo.zip.
    const QString name = project[1].toString();
    // Without a file name the target is a relative path, so it lands in the current directory.
    const QString target = fileName.isEmpty() ? name + QString::fromLatin1(ArchiveSuffix) : fileName;

    QMap<QString, QByteArray> files = ProjectDirectoryFiles(project[2].toString());
    files.insert(ProjectFile, ProjectRows(db, project[0].toInt()));
    // The parent's code comes first; the loop adds each non-empty metabolite code of its
    // Substances row, so a parent with one metabolite exports two substances.
    QStringList codes{project[3].toString()};
    for (const TSqlRow& row :
         db.Select(u"SELECT MetSubCode1, MetSubCode2 FROM Substances WHERE SubstanceCode = ?"_s, {codes[0]}).rows)
        for (const QVariant& metabolite : row)
            if (!metabolite.toString().isEmpty()) codes << metabolite.toString();
    files.insert(SubstancesFile, ExportSubstances(dm, codes, TSubstanceFileFormat::Json));

    // One timestamp serves both the manifest's created field and Zip.
    const QDateTime created = QDateTime::currentDateTimeUtc();
    QJsonObject sums;
    // The sums cover every entry gathered so far; the manifest is added afterwards and is not in
    // its own list, which is why ReadProjectArchive takes it out before comparing.
    for (auto it = files.begin(); it != files.end(); ++it)
        sums.insert(it.key(), Sha256(it.value()));
    QJsonObject manifest{{u"format"_s, ArchiveFormat},
                         {u"version"_s, ArchiveVersion},
                         {u"project"_s, name},
                         {u"kelvo"_s, ProgramVersion()},
                         {u"schemaVersion"_s, ScenarioSchemaVersion},
                         {u"models"_s, ModelVersionsJson()},
                         {u"created"_s, created.toString(Qt::ISODate)},
                         {u"files"_s, sums}};
    // The user field is written only when USER is set and not empty.
    if (const QString user = qEnvironmentVariable("USER"); !user.isEmpty()) manifest.insert(u"user"_s, user);
    files.insert(ManifestFile, QJsonDocument(manifest).toJson(QJsonDocument::Indented));
    // existing decides what becomes of a file already at the target.
    WriteOutputFile(target, Zip(files, created), existing);
    return target;
}

TProjectArchive ReadProjectArchive(const QString& fileName) {
    const auto fail = [&fileName](const QString& what) { return EKelvoError(u"%1: %2"_s.arg(fileName, what)); };
    TProjectArchive result;
    result.fileName = fileName;
    result.files = ReadZip(fileName);
    // take removes the manifest from files, so the later comparison sees only entries the manifest
    // can list; an empty manifest entry counts as missing.
    result.manifest = result.files.take(ManifestFile);
    if (result.manifest.isEmpty()) throw fail(u"%1 is missing"_s.arg(ManifestFile));
    const QJsonObject manifest = JsonObjectOf(result.manifest, fileName, ManifestFile);
    if (manifest.value(u"format"_s).toString() != ArchiveFormat) throw fail(u"not a Kelvo project archive"_s);
    const int schema = manifest.value(u"schemaVersion"_s).toInt();
    // A newer schema or a newer archive version is refused; the message names the schema versions
    // only.
    if (schema > ScenarioSchemaVersion || manifest.value(u"version"_s).toInt() > ArchiveVersion)
        throw fail(u"the archive was made by a newer Kelvo (scenario database schema version %1; this Kelvo "
                   u"knows version %2)"_s.arg(schema).arg(ScenarioSchemaVersion));
    const QJsonObject sums = manifest.value(u"files"_s).toObject();
    // The manifest's list and the unpacked files must match both ways: each listed file present
    // with the same hex digest, and no file left unlisted.
    for (auto it = sums.begin(); it != sums.end(); ++it) {
        if (!result.files.contains(it.key())) throw fail(u"%1 is missing"_s.arg(it.key()));
        if (Sha256(result.files.value(it.key())) != it.value().toString())
            throw fail(u"%1 differs from its checksum in the manifest"_s.arg(it.key()));
    }
    for (auto it = result.files.begin(); it != result.files.end(); ++it)
        if (!sums.contains(it.key())) throw fail(u"%1 is not in the manifest"_s.arg(it.key()));
    // A manifest could list neither, so both required entries are checked on their own.
    for (const QString& required : {ProjectFile, SubstancesFile})
        if (!result.files.contains(required)) throw fail(u"%1 is missing"_s.arg(required));
    return result;
}

QString RestoreProjectArchive(TdmKelvoADO& dm, const TProjectArchive& archive, const TRestoreOptions& options) {
    TConnection& db = dm.dbKelvoADO;
    // The rows are read before anything is made, so a project.json that cannot be read fails with
    // nothing to undo.
    QVector<TTableData> tables = ReadProjectRows(db, archive.files.value(ProjectFile), archive.fileName);
    // tableOf gives null for a table the archive lacks; keys and the Runs step then yield no keys
    // for it.
    const auto tableOf = [&tables](const QString& name) -> TTableData* {
        for (TTableData& t : tables)
            if (t.name == name) return &t;
        return nullptr;
    };
    const auto column = [](const TTableData& t, const QString& name) { return t.columns.indexOf(name); };
    const TTableData& projects = *tableOf(u"Projects"_s);
    const QString oldName = projects.rows[0][column(projects, u"Name"_s)].toString();
    // A typed name is trimmed; the archived one is taken as stored.
    const QString name = options.name.isEmpty() ? oldName : options.name.trimmed();
    if (const QString refusal = RestoredNameRefusal(name); !refusal.isEmpty())
        throw EKelvoError(u"%1: %2"_s.arg(archive.fileName, refusal));
    const QString root = options.root.isEmpty() ? DefaultProjectRoot() : QDir::cleanPath(options.root);
    // A root that is refused is never made.
    if (const QString refusal = ProjectRootRefusal(root); !refusal.isEmpty()) throw EKelvoError(refusal);
    // The root is made with all its parents, and only after it has passed.
    if (!QFileInfo(root).isDir() && !QDir().mkpath(root)) throw EKelvoError(u"Cannot create the folder %1"_s.arg(root));

    // From the name's check to the commit no other Kelvo works on the root's folders.
    const TProjectsRootLock lock(root);
    if (const QString refusal = ProjectNameRefusal(name); !refusal.isEmpty())
        throw EKelvoError(u"The project cannot be restored as %1: %2. Restore it under another name."_s.arg(name, refusal));
    // CheckNewProjectDirectory takes Path as the root and Name as the folder, so it checks that
    // root/name is absent or an empty folder, and checks the root again, now under the lock.
    TProject project(name, {});
    project.SetPath(root);
    project.CheckNewProjectDirectory();
    const QString directory = root + u'/' + name;
    // The staging folder starts with a dot and lies in the same root, so the final rename moves it
    // within one folder.
    const QString staging = MakeStagingFolder(root, u"."_s + name + u".restoring-"_s);
    // placed tells the handler whether the staged tree has already become the project directory.
    bool placed = false;

    try {
        TTransaction transaction(db);
        // The keys of the archive's rows, and new ones where the installation has them already.
        const auto keys = [&](const QString& table, const QString& name) {
            QList<qlonglong> values;
            if (const TTableData* t = tableOf(table))
                for (const QVariantList& row : t->rows)
                    values << row[column(*t, name)].toLongLong();
            return values;
        };
        TKeyMaps maps;
        // Each map takes an archived key to the key the row gets here; the project's new key is
        // needed before staging because the marker names it.
        maps.projects = IntegerKeys(db, u"Projects"_s, u"ProjectID"_s, keys(u"Projects"_s, u"ProjectID"_s));
        // The first Projects row is the project; its archived key is looked up in the map.
        const int projectId = static_cast<int>(maps.projects.value(keys(u"Projects"_s, u"ProjectID"_s).value(0)));
        // The files are staged while the rows are stored.
        TStagedFiles stagedFiles(ProjectFiles(archive, FilesFolder + oldName + u"_report.txt"_s, name + u"_report.txt"_s),
                                 staging, ProjectMarkerText(projectId));
        // Substances come in before the rows are rewritten, so codeOf can give the Projects row
        // the code its parent got, whether renamed or reused.
        const TSubstanceImportResult substances = ImportSubstances(
            dm, ReadSubstanceFile(archive.files.value(SubstancesFile), archive.fileName + u'/' + SubstancesFile),
            {options.renameSubstances ? TExistingSubstance::Rename : TExistingSubstance::Refuse, true});
        maps.schemes = IntegerKeys(db, u"ApplicationSchemes"_s, u"ApplicationSchemeID"_s,
                                   keys(u"ApplicationSchemes"_s, u"ApplicationSchemeID"_s));
        maps.maps = IntegerKeys(db, u"ToxswaMap"_s, u"MapID"_s, keys(u"ToxswaMap"_s, u"MapID"_s));
        QStringList runIds;
        if (const TTableData* runs = tableOf(u"Runs"_s))
            for (const QVariantList& row : runs->rows)
                runIds << row[column(*runs, u"RunID"_s)].toString();
        // Run keys are text and get their own map from RunKeys.
        maps.runs = RunKeys(db, runIds);

        // Every key is one of the archive's (ReadProjectRows), so each has its new one; a run's scheme 0
        // (none) stays.
        for (TTableData& t : tables) {
            // Each key column is paired with the map that renumbers it; a column named SchemeID is
            // mapped like ApplicationSchemeID.
            QVector<std::pair<qsizetype, const QHash<qlonglong, qlonglong>*>> keyColumns;
            qsizetype runColumn = -1;
            for (qsizetype i = 0; i < t.columns.size(); ++i) {
                const QString& c = t.columns[i];
                if (c == u"ProjectID"_s) keyColumns.append({i, &maps.projects});
                if (c == u"ApplicationSchemeID"_s || c == u"SchemeID"_s) keyColumns.append({i, &maps.schemes});
                if (c == u"MapID"_s) keyColumns.append({i, &maps.maps});
                if (c == u"RunID"_s) runColumn = i;
            }
            const qsizetype nameColumn = column(t, u"Name"_s);
            for (QVariantList& row : t.rows) {
                for (const auto& [i, map] : keyColumns)
                    if (const auto key = map->constFind(row[i].toLongLong()); !row[i].isNull() && key != map->cend())
                        row[i] = *key;
                // The RunID becomes the value its map gives for it.
                if (runColumn >= 0) row[runColumn] = maps.runs.value(row[runColumn].toString());
                // The Projects row takes the new name, the folder under the chosen root and the
                // code the import gave the parent.
                if (t.name == u"Projects"_s) {
                    row[nameColumn] = name;
                    row[column(t, u"Path"_s)] = directory;
                    const qsizetype code = column(t, u"SubstanceCode"_s);
                    row[code] = substances.codeOf(row[code].toString());
                }
                // Example: Alpha restored as Beta renames a map called Alpha to Beta; a map called
                // Alpha 2 keeps its name.
                if (t.name == u"ToxswaMap"_s && nameColumn >= 0 && row[nameColumn].toString() == oldName)
                    row[nameColumn] = name;
            }
        }

        // Rows are checked after renumbering, so CheckArchiveRows sees them as they will be
        // stored.
        CheckArchiveRows(dm, tables, archive.fileName + u": "_s + ProjectFile);
        for (const TTableData& t : tables)
            InsertRows(db, t.name, t.columns, t.rows);

        // The project directory, made apart and put in its place whole; an empty folder of the name goes.
        stagedFiles.Wait();
        // rmdir removes only an empty folder, the one case CheckNewProjectDirectory lets through,
        // so the rename finds the name free.
        if (QFileInfo(directory).isDir() && !QFileInfo(directory).isSymLink()) QDir().rmdir(directory);
        RenameNoReplace(staging, directory);
        // From here on, any failure, the commit's included, removes the placed directory rather
        // than the staging folder.
        placed = true;
        // The commit comes last, after the files are in place; the lock is held until the function
        // returns.
        transaction.Commit();
    } catch (...) {
        // Only what this restore made goes.
        RemoveTreeNoFollow(placed ? directory : staging);
        throw;
    }
    return name;
}
