/*
 * Adds three buttons to a window's layout: archive the current project, open an archive to check
 * it, and restore a project from an archive. Each button is made with AddGuardedButton and calls
 * one handler here. The window passes in hooks: currentProject names the project to archive, or
 * returns an empty name for none, and reload runs after a restore. Every handler returns quietly
 * when its file or directory dialog is cancelled.
 */
#include "ui/screens/ProjectArchiveButtons.h"

#include "domain/FreeProjectName.h"
#include "domain/Project.h"
#include "domain/ProjectArchive.h"
#include "foundation/UserInterface.h"
#include "store/DataModuleKelvoADO.h"
#include "ui/GuardedButton.h"

#include <QBoxLayout>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString Filter = u"Project archives (*.kelvo.zip);;All files (*)"_s;

void ArchiveClicked(TdmKelvoADO& dm, const TProjectBrowserHooks& hooks) {
    // An empty name means the window has no current project.
    const QString name = hooks.currentProject();
    if (name.isEmpty()) {
        ShowMessage(u"no project available"_s);
        return;
    }
    // The file name offered is the project name plus ArchiveSuffix.
    const QString file =
        AskSaveFileName(u"Archive project %1"_s.arg(name), name + QString::fromLatin1(ArchiveSuffix), Filter);
    if (file.isEmpty()) return;
    // AskOutputFile settles how an existing file is treated; an empty optional means the user gave
    // up.
    const std::optional<TExistingOutput> existing = AskOutputFile(file);
    if (!existing) return;
    // The message shows the location that WriteProjectArchive returns.
    ShowInformation(u"Archived project %1 in %2"_s.arg(name, WriteProjectArchive(dm, name, file, *existing)));
}

// The archive is read and every checksum checked; a bad one raises its message.
void OpenArchiveClicked(TdmKelvoADO&, const TProjectBrowserHooks&) {
    // Neither the data module nor the hooks are used: the archive is only read and reported.
    const QString file = AskOpenFileName(u"Open project archive"_s, {}, Filter);
    if (file.isEmpty()) return;
    const TProjectArchive archive = ReadProjectArchive(file);
    ShowInformation(u"%1: project %2, %3 files, every checksum right"_s.arg(file, archive.projectName())
                        .arg(archive.files.size()));
}

// The archive goes into the root the user chooses, under its project's name or, while that is refused,
// under a name the user types, a free one offered; a cancel anywhere restores nothing.
void RestoreClicked(TdmKelvoADO& dm, const TProjectBrowserHooks& hooks) {
    const QString file = AskOpenFileName(u"Restore project from archive"_s, {}, Filter);
    if (file.isEmpty()) return;
    const TProjectArchive archive = ReadProjectArchive(file);
    TRestoreOptions options;
    options.root = AskDirectory(u"Project root for %1"_s.arg(archive.projectName()), DefaultProjectRoot());
    if (options.root.isEmpty()) return;
    options.name = archive.projectName();
    // The name is checked again after every answer. For example, if the archive's name is refused,
    // the user is shown the reason and offered FreeProjectName of it; whatever they type is
    // trimmed and tested again.
    for (QString refusal = ProjectNameRefusal(options.name); !refusal.isEmpty();
         refusal = ProjectNameRefusal(options.name)) {
        options.name = AskText(u"Restore project %1"_s.arg(archive.projectName()),
                               u"%1: %2\nRestore the project as:"_s.arg(options.name, refusal),
                               FreeProjectName(options.name)).trimmed();
        if (options.name.isEmpty()) return;
    }
    const QString restored = RestoreProjectArchive(dm, archive, options);
    // The window reloads its lists before the message, so the restored project is already listed.
    hooks.reload();
    ShowInformation(u"Restored project %1 from %2"_s.arg(restored, file));
}

} // namespace

// dm is captured by reference and must outlive the buttons; each button holds its own copy of
// hooks.
void AddProjectArchiveButtons(QWidget* window, TdmKelvoADO& dm, QBoxLayout* buttons, TProjectBrowserHooks hooks) {
    AddGuardedButton(window, buttons, u"btnArchive"_s, u"Archive..."_s,
                     [&dm, hooks] { ArchiveClicked(dm, hooks); });
    AddGuardedButton(window, buttons, u"btnOpenArchive"_s, u"Open archive..."_s,
                     [&dm, hooks] { OpenArchiveClicked(dm, hooks); });
    AddGuardedButton(window, buttons, u"btnRestore"_s, u"Restore..."_s,
                     [&dm, hooks] { RestoreClicked(dm, hooks); });
}
