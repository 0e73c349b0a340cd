#include "ExportTestBase.h"
#include "domain/ProjectDirectoryRebuild.h"
#include "domain/ProjectExport.h"
#include "foundation/Errors.h"
#include "foundation/Installation.h"
#include "foundation/SafeFolders.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <functional>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr QDir::Filters everything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

// Every path below dir (links not followed) with its file's bytes or its link's target.
QMap<QString, QByteArray> Snapshot(const QString& dir) {
    QMap<QString, QByteArray> files;
    QDirIterator it(dir, everything, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        QFile file(info.filePath());
        files[QDir(dir).relativeFilePath(info.filePath())] =
            info.isSymLink() ? "-> " + info.symLinkTarget().toUtf8()
                             : (info.isFile() && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("/"));
    }
    return files;
}

void WriteFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(text);
}

// A project P1 with two runs exported once, and a user's folder of files beside the projects root.
class ProjectFoldersTest : public TExportTest {
protected:
    void SetUp() override {
        TExportTest::SetUp();
        SetModelAvailable(TModelKind::Macro, true);
        SetModelAvailable(TModelKind::Przm, true);
        AddRun({.number = 12, .suffix = u"_pa"_s, .location = u"D1"_s, .crop = u"Maize"_s, .water = u"focus_ditch"_s});
        AddRun({.number = 13, .suffix = u"_pa"_s, .location = u"R1"_s, .crop = u"Maize"_s, .water = u"focus_ditch"_s});
        Store();
        ASSERT_TRUE(QDir(project->Path).removeRecursively());
        ASSERT_TRUE(ExportProject(*project, {}));
        ui.TakeTexts();
        exported = Snapshot(project->Path);
        user = InstallationDir() + u"user"_s;
        ASSERT_TRUE(QDir().mkpath(user + u"/sub"_s));
        WriteFile(user + u"/thesis.txt"_s, "the user's work");
        WriteFile(user + u"/sub/data.csv"_s, "1,2");
        userFiles = Snapshot(user);
    }
    void TearDown() override {
        EXPECT_EQ(Snapshot(user), userFiles) << "the user's folder changed";
        SetModelAvailable(TModelKind::Macro, false);
        SetModelAvailable(TModelKind::Przm, false);
        TExportTest::TearDown();
    }

    QString In(const QString& relative) const { return project->Path + u'/' + relative; }
    QString Overwrite() const {
        return u"Are you sure you want to overwrite existing input files and delete existing output files at "_s +
               project->Path + u" directories?"_s;
    }
    QString PutBack() const {
        return u"The last export of %1 did not finish. Put the files of the export before it back?"_s.arg(
            project->Path);
    }
    // The project folder as a killed export leaves it: marked, the earlier export set aside, part of the
    // new one written.
    void LeaveAsAKilledExport() {
        WriteFile(In(ExportIncompleteMarker), "unfinished");
        const QString previous = MakeStagingFolder(project->Path, PreviousExportFolder);
        WriteFile(previous + u'/' + PreviousExportMark, "set aside");
        for (const QString& entry : {u"TOXSWA"_s, u"PRZM"_s, u"MACRO"_s, u"P1_report.txt"_s})
            ASSERT_TRUE(QDir().rename(In(entry), previous + u'/' + entry));
        ASSERT_TRUE(QDir().mkpath(In(u"TOXSWA"_s)));
        WriteFile(In(u"TOXSWA/half.txt"_s), "half");
    }
    // The export's files, the report (which carries the export's minute) apart.
    static QMap<QString, QByteArray> WithoutReport(QMap<QString, QByteArray> files) {
        files.remove(u"P1_report.txt"_s);
        return files;
    }

    QMap<QString, QByteArray> exported;
    QString user;
    QMap<QString, QByteArray> userFiles;
};

// A child process holding the lock of the projects root with flock(1) until it is killed.
class TOtherKelvo {
public:
    explicit TOtherKelvo(const QString& root) {
        // One process holds the lock: killing it frees the lock and leaves no child behind.
        m_process.start(u"sh"_s, {u"-c"_s, u"exec 9>>\"$0\"; flock 9; echo locked; exec sleep 600"_s,
                                  root + u'/' + ProjectsRootLockName});
        EXPECT_TRUE(m_process.waitForReadyRead(30000)) << "flock did not take the lock";
    }
    ~TOtherKelvo() {
        m_process.kill();
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
};

TEST_F(ProjectFoldersTest, AKilledExportIsSaidAndItsPreviousFilesComeBackOnYes) {
    LeaveAsAKilledExport();
    EXPECT_TRUE(IsExportIncomplete(project->Path));

    ui.Answer(false, PutBack());
    EXPECT_FALSE(OfferPreviousExport(*project));
    EXPECT_EQ(ui.TakeTexts(), QStringList{PutBack()});
    EXPECT_TRUE(IsExportIncomplete(project->Path));
    EXPECT_EQ(PreviousExportFolders(project->Path).size(), 1);

    ui.Answer(true, PutBack());
    EXPECT_TRUE(OfferPreviousExport(*project));
    EXPECT_EQ(ui.TakeTexts(), QStringList{PutBack()});
    EXPECT_EQ(Snapshot(project->Path), exported);
    EXPECT_FALSE(OfferPreviousExport(*project)) << "asked again";
}

// The next export asks first; whatever the answer, it ends with one whole export and nothing set aside.
TEST_F(ProjectFoldersTest, TheNextExportAsksToPutThePreviousFilesBack) {
    for (const bool putBack : {false, true}) {
        SCOPED_TRACE(putBack);
        LeaveAsAKilledExport();
        ui.Answer(putBack, PutBack());
        ui.Answer(true, Overwrite());
        EXPECT_TRUE(ExportProject(*project, {}));
        EXPECT_EQ(ui.TakeTexts(), (QStringList{PutBack(), Overwrite(), u"Saved all files at subdirectory "_s + project->Path}));
        EXPECT_EQ(WithoutReport(Snapshot(project->Path)), WithoutReport(exported));
    }
}

// A link or a user's folder at a name like the folder an export sets the previous files aside in is not
// Kelvo's: exports and the deletion leave it and what it points to alone, and say so.
TEST_F(ProjectFoldersTest, AnEntryNamedLikeThePreviousExportThatKelvoDidNotMakeIsLeftAlone) {
    const struct {
        QString name;
        std::function<void(const QString&)> plant;
        bool named; // named after the export, being of the previous folders' form
    } cases[] = {
        {u".kelvo-previous-link01"_s, [this](const QString& path) { QFile::link(user, path); }, true},
        {u".kelvo-previous-mine01"_s,
         [](const QString& path) {
             QDir().mkpath(path);
             WriteFile(path + u"/notes.txt"_s, "mine");
         },
         true},
        {u".kelvo-previous"_s,
         [](const QString& path) {
             QDir().mkpath(path + u"/TOXSWA"_s);
             WriteFile(path + u"/TOXSWA/notes.txt"_s, "mine");
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        if (!QFileInfo::exists(project->Path)) {
            ASSERT_TRUE(ExportProject(*project, {}));
            ui.TakeTexts();
        }
        c.plant(In(c.name));
        const QMap<QString, QByteArray> planted = Snapshot(In(c.name));

        ui.Answer(true, Overwrite());
        EXPECT_TRUE(ExportProject(*project, {}));
        QStringList shown{Overwrite(), u"Saved all files at subdirectory "_s + project->Path};
        if (c.named) shown << u"Not made by Kelvo and left as it is: "_s + In(c.name);
        EXPECT_EQ(ui.TakeTexts(), shown);
        EXPECT_EQ(Snapshot(In(c.name)), planted);
        EXPECT_TRUE(QFileInfo(In(c.name)).isSymLink() || QFileInfo(In(c.name)).isDir());

        EXPECT_TRUE(project->DeleteProjectDirectory());
        EXPECT_EQ(ui.TakeTexts(), QStringList{u"Your own files in %1 are kept: %2"_s.arg(project->Path, c.name)});
        EXPECT_EQ(Snapshot(In(c.name)), planted);
        EXPECT_EQ(QDir(project->Path).entryList(everything), QStringList{c.name});
        if (QFileInfo(In(c.name)).isSymLink())
            ASSERT_TRUE(QFile::remove(In(c.name)));
        else
            ASSERT_TRUE(QDir(In(c.name)).removeRecursively());
        ASSERT_TRUE(QDir().rmdir(project->Path));
    }
}

// Links among the export's entries, or inside its folders, are removed themselves; what they point to stays.
TEST_F(ProjectFoldersTest, DeletingRemovesLinksButNeverWhatTheyPointTo) {
    ASSERT_TRUE(QFile::link(user, In(u"TOXSWA/results"_s)));
    ASSERT_TRUE(QFile::link(user + u"/thesis.txt"_s, In(u"PRZM/MZ/thesis.txt"_s)));
    ASSERT_TRUE(QDir(In(u"MACRO"_s)).removeRecursively());
    ASSERT_TRUE(QFile::link(user, In(u"MACRO"_s)));

    EXPECT_TRUE(project->DeleteProjectDirectory());
    EXPECT_EQ(ui.TakeTexts(), QStringList());
    EXPECT_FALSE(QFileInfo::exists(project->Path));
}

// Kelvo's files in a folder that cannot be written are named as Kelvo's, never called the user's, and the
// deletion does not answer that everything went.
TEST_F(ProjectFoldersTest, KelvosFilesThatCannotBeDeletedAreNamed) {
    if (geteuid() == 0) GTEST_SKIP() << "root deletes in a read-only folder";
    WriteFile(In(u"notes.txt"_s), "mine");
    ASSERT_TRUE(QFile::setPermissions(project->Path, QFile::ReadOwner | QFile::ExeOwner));
    const bool deleted = project->DeleteProjectDirectory();
    const QStringList shown = ui.TakeTexts();
    QFile::setPermissions(project->Path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    EXPECT_FALSE(deleted);
    QStringList left;
    for (const QString& entry : {u"TOXSWA"_s, u"PRZM"_s, u"MACRO"_s, u"P1_report.txt"_s, ProjectMarkerName})
        left << In(entry);
    EXPECT_EQ(shown, (QStringList{u"Kelvo's files that could not be deleted: "_s + left.join(u", "_s),
                                  u"Your own files in %1 are kept: notes.txt"_s.arg(project->Path)}));
}

// While another Kelvo holds the projects root, an export or a deletion there is refused with nothing
// changed.
TEST_F(ProjectFoldersTest, AnotherKelvoWorkingOnTheRootRefusesExportAndDeletion) {
    const QString busy = u"Another Kelvo is working on the projects in %1; try again when it has finished."_s.arg(
        project->RootDirectory());
    const TOtherKelvo other(project->RootDirectory());

    EXPECT_FALSE(ExportProject(*project, {}));
    EXPECT_EQ(ui.TakeTexts(), QStringList{busy});
    EXPECT_EQ(Snapshot(project->Path), exported);

    try {
        project->DeleteProjectDirectory();
        ADD_FAILURE() << "no refusal";
    } catch (const EKelvoError& e) {
        EXPECT_EQ(e.Message(), busy);
    }
    EXPECT_EQ(Snapshot(project->Path), exported);
}

} // namespace
