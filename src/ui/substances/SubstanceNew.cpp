/*
 * Dialog that asks for the code and name of a new substance and creates it when OK is pressed.
 * Both fields are capped at MaxLength and trimmed on closing. Each code keystroke is checked for
 * allowed characters, but only to warn. On OK, done checks the pair against the database and, if
 * it is allowed, creates the substance. A refusal keeps the dialog open with the focus on the
 * refused field. Callers may prefill the fields with Propose before exec and read Code and Name
 * afterwards.
 */
#include "ui/substances/SubstanceNew.h"

#include "domain/NewSubstance.h"
#include "foundation/Errors.h"
#include "store/TextRules.h"
#include "ui/DialogButtons.h"
#include "ui/Guard.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Codes and names are keys and labels of at most 20 characters.
constexpr int MaxLength = 20;

} // namespace

TfrmNewSubstance::TfrmNewSubstance(TdmKelvoADO& dm, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_code(new QLineEdit(this)), m_name(new QLineEdit(this)) {
    setObjectName(u"frmNewSubstance"_s);
    setWindowTitle(u"New Substance"_s);
    // Removes the title-bar help button.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_code->setObjectName(u"edtCodeNew"_s);
    m_name->setObjectName(u"edtNameNew"_s);
    m_code->setMaxLength(MaxLength);
    m_name->setMaxLength(MaxLength);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(u"Enter a new unique code for the substance  (max 20 chars)"_s, this));
    auto* form = new QFormLayout;
    form->addRow(u"Code:"_s, m_code);
    form->addRow(u"Name:"_s, m_name);
    layout->addLayout(form);
    layout->addWidget(OkCancelButtons(this));
    // With a fixed size constraint the dialog takes its layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_code, &QLineEdit::textChanged, this, &TfrmNewSubstance::CodeEdited);
}

void TfrmNewSubstance::Propose(const QString& code, const QString& name) {
    m_code->setText(code);
    m_name->setText(name);
}

QString TfrmNewSubstance::Code() const {
    return m_code->text();
}
QString TfrmNewSubstance::Name() const {
    return m_name->text();
}

void TfrmNewSubstance::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The focus is set after the base show, so the user can type the code at once.
    m_code->setFocus();
}

// The text keeps the character; the refusal is only said.
void TfrmNewSubstance::CodeEdited(const QString& text) {
    Guarded([&text] { CheckSubstanceCodeCharacters(text); });
}

void TfrmNewSubstance::done(int result) {
    // Trimming happens before the result test, so Code and Name return trimmed text even after
    // Cancel.
    m_code->setText(m_code->text().trimmed());
    m_name->setText(m_name->text().trimmed());
    if (result != Accepted) {
        QDialog::done(result);
        return;
    }
    // The checks read the database: an error keeps the dialog open with the message.
    TNewSubstanceCheck check;
    if (!Guarded([&] { check = CheckNewSubstance(m_dm, Code(), Name()); })) return;
    if (check.refused != TNewSubstanceCheck::None) {
        ShowMessage(check.message);
        (check.refused == TNewSubstanceCheck::Name ? m_name : m_code)->setFocus();
        return;
    }
    // A false from CreateNewSubstance is turned into EAbort so that Guarded reports it like any
    // other failure. The dialog then closes as Rejected instead of staying open.
    const bool created = Guarded([this] {
        if (!CreateNewSubstance(m_dm, Code(), Name())) throw EAbort();
    });
    QDialog::done(created ? Accepted : Rejected);
}
