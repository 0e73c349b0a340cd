/*
 * Shows the program's messages, questions, progress windows, busy cursor and file and text dialogs
 * with Qt widgets. Every box and dialog takes DialogOwner() as its parent, which is the active
 * modal widget or else the active window. Most message boxes go through RunBox. It shows the text
 * as plain text and sets the escape and default buttons. Through TNormalCursor it also shows the
 * arrow cursor while the box is open, even under a busy override cursor. SetBusy pushes and pops
 * Qt's override cursor, so its calls must come in pairs.
 */
#include "ui/app/QtUserInterface.h"

#include "ui/app/Wait.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace {

// Owns the progress window as long as it lives: a window closed with its owner is not freed twice.
class TQtProgress : public TProgressWindow {
public:
    // The window's parent is DialogOwner(), so that owner may destroy the window first; the
    // QPointer then turns null and Start, Step and the destructor do nothing.
    TQtProgress(const QString& comment, int steps) : m_window(new TfrmWait(comment, steps, DialogOwner())) {}
    ~TQtProgress() override { delete m_window.data(); }
    void Start() override {
        if (m_window) m_window->Start();
    }
    void Step() override {
        if (m_window) m_window->Step();
    }

private:
    // Null once the window is gone, whether this object or its owner destroyed it.
    QPointer<TfrmWait> m_window;
};

// Falls back to "Kelvo" when the application has no display name set.
QString ApplicationTitle() {
    const QString title = QGuiApplication::applicationDisplayName();
    return title.isEmpty() ? u"Kelvo"_s : title;
}

// The normal cursor while a box waits for the user, also under a busy cursor; the busy cursor returns after.
class TNormalCursor {
public:
    // Pushes the arrow only when an override cursor is already active; with none, the box already
    // shows the normal cursor and nothing is pushed or popped.
    TNormalCursor() : m_busy(QApplication::overrideCursor() != nullptr) {
        if (m_busy) QApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~TNormalCursor() {
        // Pops only the arrow that the constructor pushed, so the busy cursor under it shows
        // again.
        if (m_busy) QApplication::restoreOverrideCursor();
    }
    TNormalCursor(const TNormalCursor&) = delete;
    TNormalCursor& operator=(const TNormalCursor&) = delete;

private:
    // Whether the constructor pushed a cursor, and so whether the destructor must pop one.
    bool m_busy;
};

// The default button is Yes where there is one, unless Yes destroys something.
int RunBox(QMessageBox::Icon icon, const QString& title, const QString& text,
           QMessageBox::StandardButtons buttons, QMessageBox::StandardButton escape, bool destructive = false) {
    const TNormalCursor cursor;
    QMessageBox box(icon, title, text, buttons, DialogOwner());
    box.setObjectName(u"messageBox"_s);
    box.setTextFormat(Qt::PlainText);
    box.setEscapeButton(escape);
    // Returns the chosen StandardButton from exec(); closing the box counts as the escape button.
    // For example, AskDestructive passes Yes|No with escape No and destructive true, so No is the
    // default and Enter does not confirm.
    box.setDefaultButton(qobject_cast<QPushButton*>(
        box.button(buttons & QMessageBox::Yes && !destructive ? QMessageBox::Yes : escape)));
    return box.exec();
}

} // namespace

QWidget* DialogOwner() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return QApplication::activeWindow();
}

// Each kind chooses its icon, title and single button; ErrorBox shows Cancel rather than Ok, and
// the answer is ignored.
void TQtUserInterface::Show(TMessageKind kind, const QString& text) {
    switch (kind) {
    case TMessageKind::Warning:
        RunBox(QMessageBox::Warning, u"Warning"_s, text, QMessageBox::Ok, QMessageBox::Ok);
        break;
    case TMessageKind::Information:
        RunBox(QMessageBox::Information, u"Information"_s, text, QMessageBox::Ok, QMessageBox::Ok);
        break;
    case TMessageKind::Message:
        RunBox(QMessageBox::NoIcon, ApplicationTitle(), text, QMessageBox::Ok, QMessageBox::Ok);
        break;
    case TMessageKind::ErrorBox:
        RunBox(QMessageBox::Critical, u"Error"_s, text, QMessageBox::Cancel, QMessageBox::Cancel);
        break;
    case TMessageKind::Error:
        RunBox(QMessageBox::Critical, ApplicationTitle(), text, QMessageBox::Ok, QMessageBox::Ok);
        break;
    }
}

bool TQtUserInterface::Ask(TQuestionKind kind, const QString& text) {
    // Closing the box counts as the second button (No or Cancel).
    const QMessageBox::StandardButton second =
        kind == TQuestionKind::YesNo ? QMessageBox::No : QMessageBox::Cancel;
    // True only for Yes; Yes is the default here, so Enter also answers Yes.
    return RunBox(QMessageBox::Question, u"Confirm"_s, text, QMessageBox::Yes | second, second) ==
           QMessageBox::Yes;
}

// Like a YesNo question from Ask, but No is the default, so pressing Enter declines.
bool TQtUserInterface::AskDestructive(const QString& text) {
    return RunBox(QMessageBox::Question, u"Confirm"_s, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
                  true) == QMessageBox::Yes;
}

// Save is the default button; closing the box cancels.
TSaveAnswer TQtUserInterface::AskSaveDiscardCancel(const QString& text) {
    // RunBox would make Cancel the default here because there is no Yes button, so this box is set
    // up directly with Save as the default.
    const TNormalCursor cursor;
    QMessageBox box(QMessageBox::Question, u"Confirm"_s, text,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, DialogOwner());
    box.setObjectName(u"messageBox"_s);
    box.setTextFormat(Qt::PlainText);
    box.setEscapeButton(QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Save);
    switch (box.exec()) {
    case QMessageBox::Save: return TSaveAnswer::Save;
    case QMessageBox::Discard: return TSaveAnswer::Discard;
    // Cancel, Escape and closing the box all give Cancel.
    default: return TSaveAnswer::Cancel;
    }
}

// Yes is the default button; closing the box cancels.
TYesNoCancel TQtUserInterface::AskYesNoCancel(const QString& text) {
    switch (RunBox(QMessageBox::Question, u"Confirm"_s, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                   QMessageBox::Cancel)) {
    case QMessageBox::Yes: return TYesNoCancel::Yes;
    case QMessageBox::No: return TYesNoCancel::No;
    default: return TYesNoCancel::Cancel;
    }
}

// The caller owns the result; destroying it deletes the progress window if that window still
// exists.
std::unique_ptr<TProgressWindow> TQtUserInterface::CreateProgress(const QString& comment, int steps) {
    return std::make_unique<TQtProgress>(comment, steps);
}

// Each true pushes a wait cursor onto Qt's override stack and each false pops one; unpaired calls
// leave the wait cursor showing, or pop a cursor pushed by other code.
void TQtUserInterface::SetBusy(bool busy) {
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

QString TQtUserInterface::AskSaveFileName(const QString& caption, const QString& suggested,
                                          const QString& filter) {
    // The caller asks before it replaces a file, after the checks of the writing policy.
    return QFileDialog::getSaveFileName(DialogOwner(), caption, suggested, filter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

// Returns an empty string when the user cancels.
QString TQtUserInterface::AskOpenFileName(const QString& caption, const QString& start, const QString& filter) {
    return QFileDialog::getOpenFileName(DialogOwner(), caption, start, filter);
}

// Returns an empty string when the user cancels.
QString TQtUserInterface::AskDirectory(const QString& caption, const QString& start) {
    return QFileDialog::getExistingDirectory(DialogOwner(), caption, start);
}

QString TQtUserInterface::AskText(const QString& caption, const QString& label, const QString& suggested) {
    bool ok = false;
    const QString text = QInputDialog::getText(DialogOwner(), caption, label, QLineEdit::Normal, suggested, &ok);
    // Cancel gives an empty QString, so the caller cannot tell it from an accepted empty text.
    return ok ? text : QString();
}
