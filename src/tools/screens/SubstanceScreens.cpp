// The substance editor (every page, on an unlocked and on a locked substance), the new substance dialog,
// the soil transformation dialog and the metabolite scheme dialog in each scheme.

#include "tools/screens/Screens.h"

#include "domain/MetaboliteScheme.h"
#include "domain/NewSubstance.h"
#include "domain/SubstanceCopy.h"
#include "store/DataModuleKelvoADO.h"
#include "store/Locate.h"
#include "ui/substances/Metabolites2.h"
#include "ui/substances/PRZMspec.h"
#include "ui/substances/SubstanceNew.h"
#include "ui/substances/Substances.h"

#include <QAbstractButton>
#include <QTabWidget>

using namespace Qt::Literals::StringLiterals;

namespace {

// An unlocked parent forming an unlocked metabolite, copied from the example substances as the
// editor's Copy does.
void MakeUnlockedSubstances(TdmKelvoADO& dm) {
    dm.OpenSubstanceTables();
    for (const auto& [code, source] :
         {std::pair{u"MY_PARENT"_s, u"EXAMPLE_P"_s}, {u"MY_METAB"_s, u"EXAMPLE_M1"_s}}) {
        // The source row is located before each new substance is made and filled from it:
        // MY_PARENT from EXAMPLE_P, MY_METAB from EXAMPLE_M1.
        LocateByTextKeys(dm.tblSubstances, {source}, 1);
        CreateNewSubstance(dm, code, code == u"MY_PARENT"_s ? u"My parent"_s : u"My metabolite"_s);
        CopySubstanceInto(dm, code, source);
    }
    // The parent's scheme gets MY_METAB as its first metabolite with a fraction of 0.5 before it
    // is applied to MY_PARENT.
    TMetaboliteScheme scheme = ReadMetaboliteScheme(dm, u"MY_PARENT"_s, 2);
    scheme.metabolite1 = u"MY_METAB"_s;
    EnterFraction(dm, scheme, 1, false, u"0.5"_s);
    ApplyMetaboliteScheme(dm, u"MY_PARENT"_s, scheme);
    // AskBeforeSave is cleared only around this save and set back to true right after it.
    dm.AskBeforeSave = false;
    dm.SaveSubstance();
    dm.AskBeforeSave = true;
    dm.CloseSubstanceTables();
}

void RenderSubstances(TScreenContext& context) {
    TdmKelvoADO& dm = context.dm;
    MakeUnlockedSubstances(dm);
    TfrmSubstances editor(dm);
    auto* pages = editor.findChild<QTabWidget*>(u"pgSubstance"_s);
    // Every page is captured twice, on the unlocked MY_PARENT and on EXAMPLE_P. Each picture is
    // named from the prefix and the page's object name, e.g. frmSubstances-locked-<page>.
    for (const auto& [code, name] :
         {std::pair{u"MY_PARENT"_s, u"frmSubstances"_s}, {u"EXAMPLE_P"_s, u"frmSubstances-locked"_s}}) {
        LocateByTextKeys(dm.tblSubstances, {code}, 1);
        for (int i = 0; i < pages->count(); ++i) {
            pages->setCurrentIndex(i);
            context.Save(&editor, name + u'-' + pages->widget(i)->objectName());
        }
    }
    // The first page is shown again before the dialogs open over the editor.
    pages->setCurrentIndex(0);
    {
        TfrmNewSubstance dialog(dm, &editor);
        dialog.Propose(u"cMY_PARENT"_s, u"copy_of_MY_PARENT"_s);
        context.Save(&dialog, u"frmNewSubstance"_s);
    }
    // MY_PARENT is located again after the new substance dialog, before the PRZM dialog is made.
    LocateByTextKeys(dm.tblSubstances, {u"MY_PARENT"_s}, 1);
    {
        TfrmPRZMspec dialog(dm, &editor);
        context.Save(&dialog, u"frmPRZMspec"_s);
    }
    {
        TfrmMetabolites2 dialog(dm, &editor);
        // Each scheme's button is clicked before its capture, giving four pictures of the one
        // dialog.
        for (const QString& scheme : {u"rbOneNo"_s, u"RbOneOne"_s, u"rbOneTwo"_s, u"rbOneOneTwo"_s}) {
            dialog.findChild<QAbstractButton*>(scheme)->click();
            context.Save(&dialog, u"frmMetabolites2-"_s + scheme);
        }
    }
    // The substance's edits are undone before the editor is rejected.
    dm.UndoSubstance();
    editor.reject();
}

// Registers the renderer under the name 3-substances through a namespace-scope object, so it is
// registered during static initialization.
const TScreensRegistrar substances(u"3-substances"_s, RenderSubstances);

} // namespace
