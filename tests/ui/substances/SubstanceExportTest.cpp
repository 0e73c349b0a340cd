/*
 * Exercises the substance editor's export of all substances to a file chosen through the scripted
 * user interface `ui`. SetUp builds TfrmSubstances on `dm` and shows it. Each export queues Yes
 * for the first question and a path for the file question, clicks btnExport, and compares what was
 * shown and asked with the file's content afterwards. The cases cover an existing file that is
 * replaced only after Yes, a new file written without a replace question, and a symbolic link that
 * is refused and left untouched.
 */
#include "ui/substances/SubstanceWindowTest.h"

#include "ui/substances/Substances.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Gives an empty array when the file cannot be opened, so a missing file compares as empty.
QByteArray Content(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The substance editor's Export... onto a file that exists or may never be written.
class SubstanceExportTest : public TSubstanceWindowTest {
protected:
    void SetUp() override {
        TSubstanceWindowTest::SetUp();
        if (HasFatalFailure()) return;
        editor = std::make_unique<TfrmSubstances>(*dm);
        Show(*editor);
    }
    void TearDown() override {
        editor.reset();
        TSubstanceWindowTest::TearDown();
    }
    // Export... of all substances into the file; what was shown and asked.
    QVector<TScriptedUserInterface::TEntry> ExportAll(const QString& file) {
        // Queues Yes for the confirmation and the path for the file question; no answer is queued
        // for a replace question.
        ui.Answer(true);
        ui.AnswerPath(file);
        Click(*editor, u"btnExport"_s);
        QVector<TScriptedUserInterface::TEntry> entries = ui.Take();
        // The confirmation is dropped, so callers compare only the entries that follow it.
        if (!entries.isEmpty()) entries.removeFirst(); // "Export all substances?"
        return entries;
    }

    std::unique_ptr<TfrmSubstances> editor;
};

using K = TScriptedUserInterface::TKind;

TEST_F(SubstanceExportTest, AnExistingFileIsReplacedOnlyWhenTheUserSaysYes) {
    const QString file = projectsDir.filePath(u"substances.csv"_s);
    const QString question = u"Replace %1?"_s.arg(file);
    const struct {
        bool yes;
        QVector<TScriptedUserInterface::TEntry> entries;
        QByteArray start; // of the file afterwards
    } cases[] = {
        {false, {{K::FileQuestion, u"Export substances"_s}, {K::DestructiveQuestion, question}}, "the user's own file"},
        {true,
         {{K::FileQuestion, u"Export substances"_s},
          {K::DestructiveQuestion, question},
          {K::Information, u"Exported all substances to "_s + file}},
         "# kelvo-substances version 1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.yes ? "Yes" : "No");
        QFile old(file);
        // The file is rewritten with the user's own text on every pass, so both cases start from
        // an existing file.
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the user's own file");
        old.close();
        ui.Answer(true);
        ui.AnswerPath(file);
        // The replace answer is queued for the question that names this file.
        ui.Answer(c.yes, question);
        Click(*editor, u"btnExport"_s);
        QVector<TScriptedUserInterface::TEntry> entries = ui.Take();
        ASSERT_FALSE(entries.isEmpty());
        entries.removeFirst(); // "Export all substances?"
        EXPECT_EQ(entries, c.entries);
        // On No the old text remains; on Yes the file starts with the export header.
        EXPECT_TRUE(Content(file).startsWith(c.start)) << Content(file).left(40).constData();
    }
}

TEST_F(SubstanceExportTest, ANewFileIsWrittenWithoutAQuestionAndARefusedPathShowsWhy) {
    const QString file = projectsDir.filePath(u"new.csv"_s);
    EXPECT_EQ(ExportAll(file), (QVector<TScriptedUserInterface::TEntry>{
                                   {K::FileQuestion, u"Export substances"_s},
                                   {K::Information, u"Exported all substances to "_s + file}}));
    EXPECT_TRUE(Content(file).startsWith("# kelvo-substances version 1\n"));

    const QString link = projectsDir.filePath(u"database.csv"_s);
    // A symbolic link named like an export file points at the database.
    ASSERT_TRUE(QFile::link(DatabaseFile(), link));
    // The database's hash before the export, to prove it was not written.
    const QByteArray database = QCryptographicHash::hash(Content(DatabaseFile()), QCryptographicHash::Sha256);
    EXPECT_EQ(ExportAll(link), (QVector<TScriptedUserInterface::TEntry>{
                                   {K::FileQuestion, u"Export substances"_s},
                                   {K::Error, u"Cannot write %1: it is a symbolic link"_s.arg(link)}}));
    EXPECT_EQ(QCryptographicHash::hash(Content(DatabaseFile()), QCryptographicHash::Sha256), database);
    // The link itself is still a link and was not replaced by a regular file.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

} // namespace
