/*
 * Every show, ask, progress and busy call goes to the handler installed last, or to a built-in
 * fallback that writes each text to stderr, answers No to every question and cancels every file,
 * folder and text request. The free functions are thin wrappers over UserInterface(), so
 * installing another handler redirects all of them at once. Progress windows leave here as raw
 * pointers released from the handler's unique_ptr; CloseProgressWindow deletes them, and the Start
 * and Step wrappers ignore a null window. ShowCurrentException turns the exception being handled
 * into a message and must run inside a catch block.
 */
#include "foundation/UserInterface.h"

#include "foundation/Errors.h"

#include <QTextStream>
#include <new>

namespace {

// Does nothing on Start or Step, so code that waits and steps a progress note runs unchanged
// without a window.
class TFallbackProgress : public TProgressWindow {
public:
    void Start() override {}
    void Step() override {}
};

class TFallbackUserInterface : public TUserInterface {
public:
    void Show(TMessageKind, const QString& text) override { QTextStream(stderr) << text << Qt::endl; }
    // Always false; through the base-class defaults this also makes AskDestructive answer No,
    // AskSaveDiscardCancel answer Cancel and AskYesNoCancel answer No.
    bool Ask(TQuestionKind, const QString& text) override {
        QTextStream(stderr) << text << " (answered No)" << Qt::endl;
        return false;
    }
    std::unique_ptr<TProgressWindow> CreateProgress(const QString&, int) override {
        return std::make_unique<TFallbackProgress>();
    }
    QString AskSaveFileName(const QString& caption, const QString&, const QString&) override {
        QTextStream(stderr) << caption << " (cancelled)" << Qt::endl;
        return {};
    }
    QString AskDirectory(const QString& caption, const QString&) override {
        QTextStream(stderr) << caption << " (cancelled)" << Qt::endl;
        return {};
    }
    QString AskOpenFileName(const QString& caption, const QString&, const QString&) override {
        QTextStream(stderr) << caption << " (cancelled)" << Qt::endl;
        return {};
    }
    QString AskText(const QString& caption, const QString&, const QString&) override {
        QTextStream(stderr) << caption << " (cancelled)" << Qt::endl;
        return {};
    }
};

// A static object, so UserInterface() has a handler to return even before anything is installed.
TFallbackUserInterface fallback;
// Not owned: an installed handler must outlive its installation, or nullptr must be installed
// before it is destroyed.
TUserInterface* installed = nullptr;

} // namespace

void InstallUserInterface(TUserInterface* handler) {
    installed = handler;
}

TUserInterface& UserInterface() {
    return installed ? *installed : fallback;
}

void ShowWarning(const QString& text) {
    UserInterface().Show(TMessageKind::Warning, text);
}
void ShowInformation(const QString& text) {
    UserInterface().Show(TMessageKind::Information, text);
}
void ShowMessage(const QString& text) {
    UserInterface().Show(TMessageKind::Message, text);
}
void ShowErrorBox(const QString& text) {
    UserInterface().Show(TMessageKind::ErrorBox, text);
}
void ShowError(const QString& text) {
    UserInterface().Show(TMessageKind::Error, text);
}
bool AskConfirmation(const QString& text) {
    return UserInterface().Ask(TQuestionKind::YesNo, text);
}
bool AskYesCancel(const QString& text) {
    return UserInterface().Ask(TQuestionKind::YesCancel, text);
}
bool AskDestructive(const QString& text) {
    return UserInterface().AskDestructive(text);
}
TSaveAnswer AskSaveDiscardCancel(const QString& text) {
    return UserInterface().AskSaveDiscardCancel(text);
}
TYesNoCancel AskYesNoCancel(const QString& text) {
    return UserInterface().AskYesNoCancel(text);
}
QString AskOpenFileName(const QString& caption, const QString& start, const QString& filter) {
    return UserInterface().AskOpenFileName(caption, start, filter);
}

QString AskSaveFileName(const QString& caption, const QString& suggested, const QString& filter) {
    return UserInterface().AskSaveFileName(caption, suggested, filter);
}
QString AskDirectory(const QString& caption, const QString& start) {
    return UserInterface().AskDirectory(caption, start);
}

QString AskText(const QString& caption, const QString& label, const QString& suggested) {
    return UserInterface().AskText(caption, label, suggested);
}

// Rethrowing lets one catch chain pick the message; EAbort is a silent cancel and shows nothing.
// std::bad_alloc is caught before std::exception, which it derives from, so it shows the memory
// text instead of its what() text.
void ShowCurrentException() {
    try {
        throw;
    } catch (const EAbort&) {
    } catch (const EKelvoError& e) {
        ShowError(e.Message());
    } catch (const std::bad_alloc&) {
        ShowError(QStringLiteral("Not enough memory: the operation was stopped"));
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowError(QStringLiteral("Unexpected error"));
    }
}

// Releases the handler's unique_ptr: the caller now owns the window and gives it back through
// CloseProgressWindow.
TProgressWindow* CreateProgressWindow(const QString& comment, int steps) {
    return UserInterface().CreateProgress(comment, steps).release();
}

void StartProgress(TProgressWindow* window) {
    if (window) window->Start();
}

void StepProgress(TProgressWindow* window) {
    if (window) window->Step();
}

void CloseProgressWindow(TProgressWindow* window) {
    delete window;
}

// SetBusy(true) here is paired with SetBusy(false) in the destructor; the base-class SetBusy,
// which the fallback keeps, does nothing.
TBusyCursor::TBusyCursor() {
    UserInterface().SetBusy(true);
}
TBusyCursor::~TBusyCursor() {
    UserInterface().SetBusy(false);
}
