/*
 * Adds Export and Import buttons to a substance window's button row and runs the dialogs behind
 * them. Each button is made by AddGuardedButton with a lambda that holds the data module by
 * reference and its own copy of the hooks. The hooks report the shown substance's code and whether
 * it has unsaved changes. Export asks for the scope, then the file name, then how to treat an
 * existing output file, and writes. Import refuses while changes are pending, reads the file, and
 * asks how to treat codes the library already has. It then imports and reports the counts and any
 * renamings.
 */
#include "ui/substances/SubstanceFileButtons.h"

#include "domain/SubstanceExchangeFormat.h"
#include "domain/SubstanceImport.h"
#include "foundation/UserInterface.h"
#include "store/DataModuleKelvoADO.h"
#include "ui/GuardedButton.h"

#include <QBoxLayout>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace {

// Qt file-dialog filter with two entries separated by ";;": substance files as csv or json, or any
// file.
const QString Filter = u"Substance files (*.csv *.json);;All files (*)"_s;

// All substances, or the current one only when the user says so.
void ExportClicked(TdmKelvoADO& dm, const TSubstanceEditorHooks& hooks) {
    const QString current = hooks.currentCode();
    QStringList codes;
    // With no shown substance there is no question, and codes stays empty, which means export all.
    // Answering No adds the current code, so only that one goes out.
    if (!current.isEmpty() &&
        !AskConfirmation(u"Export all substances?\n\nNo exports the selected substance %1 only."_s.arg(current)))
        codes << current;
    // The proposed file name follows the scope: with current "ABC" and the answer No it is
    // ABC.csv, otherwise substances.csv.
    const QString file = AskSaveFileName(u"Export substances"_s,
                                         (codes.isEmpty() ? u"substances"_s : current) + u".csv"_s, Filter);
    if (file.isEmpty()) return;
    // An empty optional means the user cancelled the question about an existing file, so nothing
    // is written.
    const std::optional<TExistingOutput> existing = AskOutputFile(file);
    if (!existing) return;
    // The format is taken from the chosen file name, not from the filter entry picked in the
    // dialog.
    ExportSubstancesToFile(dm, codes, SubstanceFormatOfName(file), file, *existing);
    ShowInformation(u"Exported %1 to %2"_s.arg(codes.isEmpty() ? u"all substances"_s : current, file));
}

// Codes the library has already are replaced or come in under new codes, as the user chooses.
void ImportClicked(TdmKelvoADO& dm, const TSubstanceEditorHooks& hooks) {
    // An import writes substance rows, so pending edits of the shown substance would be mixed in
    // or lost. They must be saved or undone first.
    if (hooks.modified()) {
        ShowMessage(u"Save or undo the changes of the current substance first."_s);
        return;
    }
    const QString fileName = AskOpenFileName(u"Import substances"_s, {}, Filter);
    if (fileName.isEmpty()) return;
    const TSubstanceFile file = ReadSubstanceFileFrom(fileName);
    const QStringList existing = ExistingSubstanceCodes(dm, file);
    TSubstanceImportOptions options;
    // A question is asked only when codes collide; otherwise the default TSubstanceImportOptions
    // stand.
    if (!existing.isEmpty()) {
        switch (AskYesNoCancel(u"The library has substances with these codes already: %1.\n\nYes replaces them, "
                               u"No imports them under new codes (c2_...), Cancel imports nothing."_s.arg(
                                   existing.join(u", "_s)))) {
        case TYesNoCancel::Yes: options.existing = TExistingSubstance::Replace; break;
        case TYesNoCancel::No: options.existing = TExistingSubstance::Rename; break;
        case TYesNoCancel::Cancel: return;
        }
    }
    const TSubstanceImportResult result = ImportSubstances(dm, file, options);
    QString text = u"Imported from %1: %2 added, %3 replaced."_s.arg(fileName)
                       .arg(result.added.size())
                       .arg(result.replaced.size());
    // renamed maps each incoming code to the code it was given, and each pair becomes one line of
    // the report.
    for (auto it = result.renamed.begin(); it != result.renamed.end(); ++it)
        text += u"\n%1 came in as %2."_s.arg(it.key(), it.value());
    ShowInformation(text);
}

} // namespace

// The lambdas capture dm by reference, so the data module must outlive the buttons. hooks is
// copied into each lambda.
void AddSubstanceFileButtons(QWidget* window, TdmKelvoADO& dm, QBoxLayout* buttons, TSubstanceEditorHooks hooks) {
    AddGuardedButton(window, buttons, u"btnExport"_s, u"Export..."_s,
                     [&dm, hooks] { ExportClicked(dm, hooks); });
    AddGuardedButton(window, buttons, u"btnImport"_s, u"Import..."_s,
                     [&dm, hooks] { ImportClicked(dm, hooks); });
}
