/*
 * Test double of the user-interface port built on one record list and three first-in-first-out
 * scripts. Every message, yes/no, file and text question appends an entry to m_entries. Questions
 * then pop the front of m_answers, m_paths or m_texts, so answers must be queued in the order the
 * code under test asks. Take empties the record list, and VerifyAllChecked reports whatever is
 * left in any of the four containers as a gtest failure.
 */
#include "support/ScriptedUserInterface.h"

#include <gtest/gtest.h>
#include <ostream>

using namespace Qt::Literals::StringLiterals;

namespace {

// Counts Step calls into an int it does not own, which points at the interface's m_progressSteps,
// so the window must not outlive the interface that created it.
class TScriptedProgress : public TProgressWindow {
public:
    explicit TScriptedProgress(int* steps) : m_steps(steps) {}
    void Start() override {}
    void Step() override { ++*m_steps; }

private:
    int* m_steps;
};

} // namespace

// The fallback "?" is reached only for a value outside the listed enumerators.
const char* KindName(TScriptedUserInterface::TKind kind) {
    switch (kind) {
    case TScriptedUserInterface::TKind::Warning: return "warning";
    case TScriptedUserInterface::TKind::Information: return "information";
    case TScriptedUserInterface::TKind::Message: return "message";
    case TScriptedUserInterface::TKind::ErrorBox: return "error box";
    case TScriptedUserInterface::TKind::Error: return "error";
    case TScriptedUserInterface::TKind::Question: return "question";
    case TScriptedUserInterface::TKind::DestructiveQuestion: return "destructive question";
    case TScriptedUserInterface::TKind::FileQuestion: return "file question";
    case TScriptedUserInterface::TKind::TextQuestion: return "text question";
    }
    return "?";
}

// gtest calls this printer when an assertion shows an entry, giving output such as question
// "Delete?".
void PrintTo(const TScriptedUserInterface::TEntry& entry, std::ostream* os) {
    *os << KindName(entry.kind) << " \"" << entry.text.toStdString() << "\"";
}

void TScriptedUserInterface::Answer(bool yes, const QString& expectedQuestion) {
    m_answers.push_back({yes, expectedQuestion, yes ? TSaveAnswer::Save : TSaveAnswer::Cancel});
}

void TScriptedUserInterface::AnswerChoice(TSaveAnswer choice, const QString& expectedQuestion) {
    // Discard stores yes as false, so a plain yes/no question that takes this entry sees No.
    m_answers.push_back({choice == TSaveAnswer::Save, expectedQuestion, choice});
}

void TScriptedUserInterface::AnswerCancel(const QString& expectedQuestion) {
    // Only AskYesNoCancel reads the cancel flag. A plain Ask sees No here, and
    // AskSaveDiscardCancel sees Cancel.
    m_answers.push_back({false, expectedQuestion, TSaveAnswer::Cancel, true});
}

void TScriptedUserInterface::AnswerPath(const QString& path) { m_paths.push_back(path); }

void TScriptedUserInterface::AnswerText(const QString& text) { m_texts.push_back(text); }

QVector<TScriptedUserInterface::TEntry> TScriptedUserInterface::Take() {
    QVector<TEntry> taken;
    // The swap leaves m_entries empty, so VerifyAllChecked no longer reports what was taken.
    taken.swap(m_entries);
    return taken;
}

QStringList TScriptedUserInterface::TakeTexts() {
    QStringList texts;
    for (const TEntry& e : Take())
        texts << e.text;
    return texts;
}

// Clearing after reporting means a second call in the same test adds no repeated failures.
void TScriptedUserInterface::VerifyAllChecked() {
    for (const TEntry& e : m_entries)
        ADD_FAILURE() << "Unchecked " << KindName(e.kind) << ": \"" << e.text.toStdString() << "\"";
    for (const TScripted& a : m_answers)
        ADD_FAILURE() << "Scripted answer never asked for: " << (a.yes ? "Yes" : "No") << " to \""
                      << a.question.toStdString() << "\"";
    for (const QString& p : m_paths)
        ADD_FAILURE() << "Scripted path never asked for: \"" << p.toStdString() << "\"";
    for (const QString& t : m_texts)
        ADD_FAILURE() << "Scripted text never asked for: \"" << t.toStdString() << "\"";
    m_entries.clear();
    m_answers.clear();
    m_paths.clear();
    m_texts.clear();
}

void TScriptedUserInterface::Show(TMessageKind kind, const QString& text) {
    // Starting from Message means a message kind that is not listed below is still recorded.
    TKind k = TKind::Message;
    switch (kind) {
    case TMessageKind::Warning: k = TKind::Warning; break;
    case TMessageKind::Information: k = TKind::Information; break;
    case TMessageKind::Message: k = TKind::Message; break;
    case TMessageKind::ErrorBox: k = TKind::ErrorBox; break;
    case TMessageKind::Error: k = TKind::Error; break;
    }
    m_entries.append({k, text});
}

// The question kind is ignored, so every Ask is recorded as a Question.
bool TScriptedUserInterface::Ask(TQuestionKind, const QString& text) {
    return NextAnswer(TKind::Question, text).yes;
}

bool TScriptedUserInterface::AskDestructive(const QString& text) {
    return NextAnswer(TKind::DestructiveQuestion, text).yes;
}

TSaveAnswer TScriptedUserInterface::AskSaveDiscardCancel(const QString& text) {
    // Shares the Question kind and the answer queue with Ask but returns the choice field, not
    // yes.
    return NextAnswer(TKind::Question, text).choice;
}

TYesNoCancel TScriptedUserInterface::AskYesNoCancel(const QString& text) {
    const TScripted answer = NextAnswer(TKind::Question, text);
    // Cancel is checked before yes. AnswerCancel gives Cancel, Answer(true) gives Yes, and
    // Answer(false) or AnswerChoice(Discard) gives No.
    return answer.cancel ? TYesNoCancel::Cancel : answer.yes ? TYesNoCancel::Yes : TYesNoCancel::No;
}

TScriptedUserInterface::TScripted TScriptedUserInterface::NextAnswer(TKind kind, const QString& text) {
    // The question is recorded before the queue is checked, so even an unscripted question shows
    // up in Take.
    m_entries.append({kind, text});
    if (m_answers.empty()) {
        ADD_FAILURE() << "Question nobody scripted: \"" << text.toStdString() << "\"";
        // The test is marked failed, but the code under test goes on with No and Cancel.
        return {false, {}, TSaveAnswer::Cancel};
    }
    const TScripted answer = m_answers.front();
    m_answers.pop_front();
    // An empty expected text accepts any question. A mismatch fails the expectation, yet the
    // answer is still consumed and returned.
    if (!answer.question.isEmpty()) {
        EXPECT_EQ(answer.question.toStdString(), text.toStdString()) << "asked a different question";
    }
    return answer;
}

std::unique_ptr<TProgressWindow> TScriptedUserInterface::CreateProgress(const QString&, int) {
    // Every window feeds the same counter, so ProgressSteps sums the steps over all progress
    // windows created.
    return std::make_unique<TScriptedProgress>(&m_progressSteps);
}

QString TScriptedUserInterface::AnswerPathQuestion(const QString& caption) {
    m_entries.append({TKind::FileQuestion, caption});
    if (m_paths.empty()) {
        ADD_FAILURE() << "File question nobody scripted: \"" << caption.toStdString() << "\"";
        // An empty path reads to the caller as a cancelled dialog.
        return {};
    }
    const QString path = m_paths.front();
    m_paths.pop_front();
    return path;
}

QString TScriptedUserInterface::AskSaveFileName(const QString& caption, const QString&, const QString&) {
    return AnswerPathQuestion(caption);
}

QString TScriptedUserInterface::AskOpenFileName(const QString& caption, const QString&, const QString&) {
    return AnswerPathQuestion(caption);
}

QString TScriptedUserInterface::AskDirectory(const QString& caption, const QString&) {
    return AnswerPathQuestion(caption);
}

QString TScriptedUserInterface::AskText(const QString&, const QString& label, const QString& suggested) {
    // The suggested text is recorded so a test can check the default offered; label Name with
    // suggestion Run 1 is recorded as "Name [Run 1]". The caption is not recorded.
    m_entries.append({TKind::TextQuestion, u"%1 [%2]"_s.arg(label, suggested)});
    if (m_texts.empty()) {
        ADD_FAILURE() << "Text question nobody scripted: \"" << label.toStdString() << "\"";
        return {};
    }
    const QString text = m_texts.front();
    m_texts.pop_front();
    return text;
}
