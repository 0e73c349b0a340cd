/*
 * Tests the console user interface by capturing what it writes to stderr at the file-descriptor
 * level. CaptureStderr points descriptor 2 at a temporary file around an action, then reads that
 * file back. Each test builds a TConsoleUserInterface for one TCliAnswer. It then checks what Ask,
 * AskText, Show and CreateProgress return, and the exact text they leave on stderr.
 */
#include "cli/ConsoleUserInterface.h"
#include "support/KelvoTest.h"

#include <QFile>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Runs an action with stderr sent to a file; answers what it wrote.
QString CaptureStderr(const QString& file, const std::function<void()>& action) {
    // Flushing first keeps output already buffered for stderr from landing in the capture file.
    std::fflush(stderr);
    // Keeps a second descriptor for the real stderr so it can be put back after the action.
    const int saved = dup(STDERR_FILENO);
    const int target = open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(target, STDERR_FILENO);
    // After dup2, descriptor 2 holds the file open on its own, so the descriptor from open is no
    // longer needed.
    close(target);
    action();
    // Anything the action left in stdio's stderr buffer must reach the file before descriptor 2 is
    // restored.
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    // O_TRUNC above means each call reads only its own output, although the loops reuse the same
    // path.
    QFile captured(file);
    EXPECT_TRUE(captured.open(QIODevice::ReadOnly));
    return QString::fromUtf8(captured.readAll());
}

TEST(ConsoleUserInterfaceTest, AnswersQuestionsAsToldAndNamesThemOnStderr) {
    struct TCase {
        TCliAnswer answer;
        bool yes;
        QString said;
    };
    const TCase cases[] = {
        {TCliAnswer::Refuse, false, u"Refused: \"Save changes?\" (answer with --yes)\n"_s},
        {TCliAnswer::Yes, true, u"Answered Yes: \"Save changes?\"\n"_s},
        {TCliAnswer::No, false, u"Answered No: \"Save changes?\"\n"_s},
    };
    QTemporaryDir temp;
    for (const TCase& c : cases) {
        TConsoleUserInterface console(c.answer);
        // Starting from the opposite of the expected answer makes an Ask that never assigned fail
        // the check.
        bool answer = !c.yes;
        const QString said = CaptureStderr(
            temp.filePath(u"err"_s), [&] { answer = console.Ask(TQuestionKind::YesNo, u"Save changes?"_s); });
        EXPECT_EQ(answer, c.yes);
        EXPECT_EQ(said, c.said);
    }
}

// kelvo-cli takes a name as an argument: asked for one, it answers none whatever --yes or --no says, and
// says so.
TEST(ConsoleUserInterfaceTest, AQuestionForATextIsRefusedWhateverTheAnswerGiven) {
    QTemporaryDir temp;
    for (const TCliAnswer given : {TCliAnswer::Refuse, TCliAnswer::Yes, TCliAnswer::No}) {
        TConsoleUserInterface console(given);
        QString answer = u"unchanged"_s;
        const QString said = CaptureStderr(temp.filePath(u"err"_s), [&] {
            answer = console.AskText(u"Restore project Beta"_s, u"Restore it as:"_s, u"Beta_2"_s);
        });
        EXPECT_EQ(QString(), answer);
        EXPECT_EQ(u"Restore project Beta: Restore it as: (refused: give it as an argument)\n"_s, said);
    }
}

TEST(ConsoleUserInterfaceTest, ShowsMessagesOnStderrAndNoProgressBarOffTheTerminal) {
    QTemporaryDir temp;
    TConsoleUserInterface console(TCliAnswer::Refuse);
    const QString said = CaptureStderr(temp.filePath(u"err"_s), [&] {
        console.Show(TMessageKind::Warning, u"Last day should always be later"_s);
        // The "\n\r" inside the message comes out as a single line break, as the expected text
        // shows.
        console.Show(TMessageKind::Error, u"Application window too small\n\rN.B. All R scenarios"_s);
        // Off the terminal the progress window writes nothing: the expected text holds only the
        // two messages.
        std::unique_ptr<TProgressWindow> progress = console.CreateProgress(u"Updating MACRO database"_s, 3);
        progress->Start();
        progress->Step();
    });
    EXPECT_EQ(said,
              u"Last day should always be later\nApplication window too small\nN.B. All R scenarios\n"_s);
}

} // namespace
