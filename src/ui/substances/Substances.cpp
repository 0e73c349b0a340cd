/*
 * Substance library window: a filterable grid of all substances above four tabbed pages of fields
 * bound to the current rows of tblSubstances, tblSubstancesMacro and tblSubstancesPRZM. The tables
 * are opened in the constructor and closed in done, or in the destructor if done never ran;
 * m_closed makes sure the closing happens once. A move in the grid fires currentChanged, and
 * SubstanceChanged refreshes the sorption mode, the lock and parent state and the buttons, and
 * puts the rows back into editing. Edits light Save and Undo through EditChanged, and leaving
 * certain fields runs domain rules. New, Copy, Save and closing first commit the value being
 * typed.
 */
#include "ui/substances/Substances.h"

#include "domain/SubstanceCopy.h"
#include "foundation/Errors.h"
#include "store/ControlsDisabled.h"
#include "store/DataModuleKelvoADO.h"
#include "store/EventHook.h"
#include "store/Transaction.h"
#include "ui/Guard.h"
#include "ui/app/HelpSystem.h"
#include "ui/bound/CheckBoxBinding.h"
#include "ui/bound/LineEditBinding.h"
#include "ui/models/RecordSetModel.h"
#include "ui/substances/Metabolites2.h"
#include "ui/substances/PRZMspec.h"
#include "ui/substances/SubstanceFileButtons.h"
#include "ui/substances/SubstanceNew.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Help context numbers for the window and, in tab order, for its four pages. pageContexts needs
// one entry per page.
constexpr int windowContext = 5;
constexpr int pageContexts[] = {6, 11, 12, 13};
// The Metabolites button's caption doubles as its mode: MetabolitesClicked compares it with
// ViewMetabolites to open the dialog view-only.
const QString SetMetabolites = u"set Metabolites"_s;
const QString ViewMetabolites = u"view Metabolites"_s;

// Builds a caption label; an empty hint leaves the label without a tooltip.
QLabel* Caption(const QString& text, const QString& hint = {}) {
    auto* label = new QLabel(text);
    label->setToolTip(hint);
    return label;
}

} // namespace

TfrmSubstances::TfrmSubstances(TdmKelvoADO& dm, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_grid(new QTableView(this)), m_edtFilter(new QLineEdit(this)),
      m_lblShown(new QLabel(this)), m_pages(new QTabWidget(this)),
      m_btnNew(new QPushButton(u"New"_s, this)), m_btnCopy(new QPushButton(u"Copy"_s, this)),
      m_btnRemove(new QPushButton(u"Remove"_s, this)), m_btnSave(new QPushButton(u"Save"_s, this)),
      m_btnUndo(new QPushButton(u"Undo "_s, this)), m_btnClose(new QPushButton(u"Close"_s, this)) {
    setObjectName(u"frmSubstances"_s);
    setWindowTitle(u"Substances"_s);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    SetHelpContext(this, windowContext);
    m_grid->setObjectName(u"grdSubstances"_s);
    m_pages->setObjectName(u"pgSubstance"_s);
    // Turning off autoDefault keeps Enter in a field from pressing one of these buttons.
    const std::pair<QPushButton*, QString> names[] = {
        {m_btnNew, u"btnNew"_s},   {m_btnCopy, u"btnCopy"_s}, {m_btnRemove, u"btnRemove"_s},
        {m_btnSave, u"btnSave"_s}, {m_btnUndo, u"btnUndo"_s}, {m_btnClose, u"btnClose"_s}};
    for (const auto& [button, name] : names) {
        button->setObjectName(name);
        button->setAutoDefault(false);
    }

    // The tables are open before the grid and the bound fields find their fields.
    const bool open = m_dm.OpenSubstanceTables();
    // m_projects maps a code to the projects made for it. It is filled only here, so StatusCell
    // shows the projects as they were when the window opened.
    if (open) m_projects = m_dm.ProjectsBySubstance();
    auto* model =
        new TRecordSetModel(m_dm.tblSubstances, {u"SubstanceCode"_s, u"Name"_s, u"(status)"_s}, this);
    model->setColumnReadOnly(0, true);
    model->setColumnReadOnly(1, true);
    model->setHeaderData(0, Qt::Horizontal, u"Code"_s);
    model->setHeaderData(1, Qt::Horizontal, u"Name"_s);
    model->setHeaderData(2, Qt::Horizontal, u"Status"_s);
    model->setHeaderData(2, Qt::Horizontal,
                         u"Parent or metabolite; locked: a FOCUS predefined substance, shown only; used: a "
                         "project is made for it"_s,
                         Qt::ToolTipRole);
    model->setComputedColumn(2, [this](int row, int role) { return StatusCell(row, role); });
    model->bindView(m_grid);
    // The widths fit 20 'N' and 24 'n' characters plus 12 pixels of margin, so a full 20-character
    // code is visible.
    m_grid->setColumnWidth(0, m_grid->fontMetrics().horizontalAdvance(QString(20, u'N')) + 12);
    m_grid->setColumnWidth(1, m_grid->fontMetrics().horizontalAdvance(QString(24, u'n')) + 12);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // The grid only selects rows; values are changed in the page fields.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setMinimumHeight(140);

    const std::pair<QWidget*, QString> pages[] = {{GeneralPage(), u" General "_s},
                                                  {SorptionPage(), u" Sorption "_s},
                                                  {UptakePage(), u" Uptake and Wash-Off "_s},
                                                  {TransformationPage(), u" Transformation "_s}};
    int index = 0;
    // index walks pageContexts alongside pages, so the n-th tab gets the n-th help context.
    for (const auto& [page, caption] : pages) {
        m_pages->addTab(page, caption);
        SetHelpContext(page, pageContexts[index++]);
    }

    m_edtFilter->setObjectName(u"edtFilter"_s);
    m_edtFilter->setPlaceholderText(u"Type part of a code or name"_s);
    m_edtFilter->setClearButtonEnabled(true);
    m_lblShown->setObjectName(u"lblShown"_s);
    auto* filter = new QHBoxLayout;
    auto* filterCaption = new QLabel(u"&Filter:"_s, this);
    filterCaption->setBuddy(m_edtFilter);
    filter->addWidget(filterCaption);
    filter->addWidget(m_edtFilter, 1);
    filter->addWidget(m_lblShown);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {m_btnNew, m_btnCopy, m_btnRemove, m_btnSave, m_btnUndo})
        buttons->addWidget(button);
    // The hooks read m_shownCode and Modified when a button is clicked, not now.
    AddSubstanceFileButtons(this, m_dm, buttons, {[this] { return m_shownCode; }, [this] { return Modified(); }});
    buttons->addStretch();
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(m_btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filter);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    layout->addWidget(m_pages);
    layout->addLayout(bottom);
    resize(720, 640);

    Connect();
    // Activate runs only if the tables opened, and it runs inside Guarded, whose result is ignored
    // here.
    if (open) Guarded([this] { Activate(); });
}

// A window that goes without being closed drops what was not saved. Its fields lose the focus while
// they go: no rule runs then.
TfrmSubstances::~TfrmSubstances() {
    // disconnect(this) drops only the connections from each edit to this window, including its
    // lambdas; connections to other receivers stay.
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        edit->disconnect(this);
    // m_closed is set once done has closed the tables; only if it has not does the destructor undo
    // pending changes and close them here.
    if (!m_closed) {
        m_closed = true;
        m_dm.UndoSubstance();
        m_dm.CloseSubstanceTables();
    }
}

// Every bound field of the pages is made here, so each one lights the buttons on typing and
// refreshes them when it is left.
QLineEdit* TfrmSubstances::Edit(const QString& name, TTable& table, const QString& field) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    new TLineEditBinding(edit, table, field);
    // A keystroke lights Save so that a typed value can be saved; once the field is left, the binding has
    // written the value (or refused it) and the buttons show whether a row really changed.
    connect(edit, &QLineEdit::textEdited, this, [this] {
        // Any keystroke lights both Save and Undo, except on a locked substance or after the
        // window has closed.
        if (!m_closed && !Locked()) SetButtons(true, true);
    });
    connect(edit, &QLineEdit::editingFinished, this, [this] { EditChanged(); });
    return edit;
}

// Adds one captioned row: the caption in column 0, the field in 1 and the unit in 2 when given.
// The field is returned so callers can keep it.
QLineEdit* TfrmSubstances::Row(QGridLayout* grid, int row, const QString& caption, const QString& name,
                               TTable& table, const QString& field, const QString& unit,
                               const QString& hint) {
    QLineEdit* edit = Edit(name, table, field);
    grid->addWidget(Caption(caption, hint), row, 0);
    grid->addWidget(edit, row, 1);
    if (!unit.isEmpty()) grid->addWidget(new QLabel(unit), row, 2);
    return edit;
}

QWidget* TfrmSubstances::GeneralPage() {
    auto* page = new QWidget;
    page->setObjectName(u"tsGeneral"_s);
    TTable& s = m_dm.tblSubstances;
    TTable& macro = m_dm.tblSubstancesMacro;
    auto* grid = new QGridLayout(page);
    QLineEdit* code = Row(grid, 0, u"Code:"_s, u"edtCode"_s, s, u"SubstanceCode"_s);
    // The code is the key of the row: it is shown but never edited here.
    code->setEnabled(false);
    QLineEdit* name = Row(grid, 1, u"Name:"_s, u"edtName"_s, s, u"Name"_s);
    // A whole code or name of 20 characters is seen (the field column is as wide for every row).
    for (QLineEdit* edit : {code, name})
        edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QString(20, u'N')) + 12);
    m_cbParent = new QCheckBox(u"Parent"_s, page);
    m_cbParent->setObjectName(u"cbParent"_s);
    // The binding writes IsParent; the clicked handler set up in Connect then runs ParentDisplay.
    new TCheckBoxBinding(m_cbParent, s, u"IsParent"_s);
    m_btnMetabolites = new QPushButton(u"Metabolites"_s, page);
    m_btnMetabolites->setObjectName(u"btnMetabolites"_s);
    m_btnMetabolites->setAutoDefault(false);
    m_pnlLocked = new QLabel(u"Locked substance!"_s, page);
    m_pnlLocked->setObjectName(u"pnlLocked"_s);
    m_pnlLocked->setStyleSheet(u"QLabel { color: #b00000; font-weight: bold; }"_s);
    // Column 3, beside the first three rows, holds the parent box, the Metabolites button and the
    // lock notice.
    grid->addWidget(m_cbParent, 0, 3);
    grid->addWidget(m_btnMetabolites, 1, 3);
    grid->addWidget(m_pnlLocked, 2, 3);
    Row(grid, 2, u"Molar mass (g/mol):"_s, u"edtMolMass"_s, s, u"MolMass"_s);
    // Rows bind to either s or macro, so this one page edits two tables.
    Row(grid, 3, u"Saturated vapour pressure (Pa):"_s, u"DBEdit14"_s, macro, u"vap"_s);
    Row(grid, 4, u"measured at (°C):"_s, u"DBEdit31"_s, macro, u"VpTemp"_s, {}, u"Range: 0 -40"_s);
    Row(grid, 5, u"Molar enthalpy of vaporisation (J/mol):"_s, u"DBEdit17"_s, s, u"MolEntVap"_s, {},
        u"Default is 95000 J/mol"_s);
    Row(grid, 6, u"Solubility in water (mg/L):"_s, u"DBEdit15"_s, s, u"SlbWatRef"_s);
    Row(grid, 7, u"measured at (°C):"_s, u"DBEdit30"_s, s, u"TemRefSlb"_s);
    Row(grid, 8, u"Molar enthalpy of dissolution (J/mol):"_s, u"DBEdit16"_s, s, u"MolEntSlb"_s, {},
        u"Default is 27000 J/mol"_s);
    Row(grid, 9, u"Diffusion coefficient in water (m2/d):"_s, u"DBEdit19"_s, macro, u"diffusion"_s, {},
        u"Default is 0.43e-4 m2/d"_s);
    Row(grid, 10, u"Diffusion coefficient in air (m2/d):"_s, u"DBEdit20"_s, s, u"CofDifAirRef"_s, {},
        u"Default is 430000 mm2/d"_s);
    // The empty column 4 stretches, which keeps the fields at their width on the left.
    grid->setColumnStretch(4, 1);
    return page;
}

QWidget* TfrmSubstances::SorptionPage() {
    auto* page = new QWidget;
    page->setObjectName(u"tsSorption"_s);
    TTable& s = m_dm.tblSubstances;
    TTable& macro = m_dm.tblSubstancesMacro;
    auto* group =
        new QGroupBox(u" Freundlich Equilibrium Sorption on Soil, Suspended Solids and Sediment "_s, page);
    m_rbDetailed = new QRadioButton(u"Detailed"_s, group);
    m_rbDetailed->setObjectName(u"rbDetailed"_s);
    m_rbGeneral = new QRadioButton(u"General"_s, group);
    m_rbGeneral->setObjectName(u"rbGeneral"_s);
    auto* mode = new QHBoxLayout;
    mode->addWidget(new QLabel(u"Coefficient for sorption (L/kg) on"_s));
    mode->addWidget(m_rbDetailed);
    mode->addWidget(m_rbGeneral);
    mode->addStretch();

    // The captions sit in a grid of their own, with an empty first row matching the column titles
    // of both panels. One set of captions therefore serves whichever panel is shown.
    const QStringList rows = {u"Kom:"_s, u"Koc:"_s, u"Freundlich exponent (-):"_s,
                              u"Ref. concentration in liquid phase (g/m3):"_s};
    auto* captions = new QGridLayout;
    captions->addWidget(new QLabel(QString()), 0, 0);
    for (int row = 0; row < rows.size(); ++row)
        captions->addWidget(new QLabel(rows[row]), row + 1, 0);

    m_pnlGeneral = new QWidget(group);
    m_pnlGeneral->setObjectName(u"pnlGeneral"_s);
    auto* general = new QGridLayout(m_pnlGeneral);
    general->setContentsMargins(0, 0, 0, 0);
    general->addWidget(new QLabel(u"General"_s), 0, 0);
    // In general mode Koc lives in macro, and the other three fields live in s.
    const std::pair<QString, std::pair<TTable*, QString>> generalFields[] = {
        {u"edtKom"_s, {&s, u"Kom"_s}},
        {u"edtKoc"_s, {&macro, u"Koc"_s}},
        {u"edtFreund"_s, {&s, u"ExpFre"_s}},
        {u"edtclr"_s, {&s, u"ConLiqRef"_s}}};
    // Rows start at 1, under the "General" title, to line up with the captions.
    int row = 1;
    for (const auto& [name, field] : generalFields)
        general->addWidget(Edit(name, *field.first, field.second), row++, 0);

    m_pnlDetailed = new QWidget(group);
    m_pnlDetailed->setObjectName(u"pnlDetailed"_s);
    auto* detailed = new QGridLayout(m_pnlDetailed);
    detailed->setContentsMargins(0, 0, 0, 0);
    const QStringList columns = {u"Soil"_s, u"Susp. Solids"_s, u"Sediment"_s};
    const QStringList names[] = {{u"edtKomSol"_s, u"edtKomSus"_s, u"edtKomSed"_s},
                                 {u"edtKocSol"_s, u"edtKocSus"_s, u"edtKocSed"_s},
                                 {u"edtfreundSol"_s, u"edtFreundSus"_s, u"edtFreundSed"_s},
                                 {u"edtclrSol"_s, u"edtclrSus"_s, u"edtclrSed"_s}};
    // fields[r][column] pairs with names[r][column]: r is the sorption quantity and column is the
    // medium.
    const QStringList fields[] = {{u"KomSol"_s, u"KomSus"_s, u"KomSed"_s},
                                  {u"KocSol"_s, u"KocSus"_s, u"KocSed"_s},
                                  {u"freund"_s, u"ExpFreSus"_s, u"ExpFreSed"_s},
                                  {u"ConLiqRefSol"_s, u"ConLiqRefSus"_s, u"ConLiqRefSed"_s}};
    for (int column = 0; column < columns.size(); ++column) {
        detailed->addWidget(new QLabel(columns[column]), 0, column);
        for (int r = 0; r < 4; ++r) {
            // Only the soil Freundlich exponent (r 2, column 0, field freund) is in macro; every
            // other detailed field is in s.
            TTable& table = r == 2 && column == 0 ? macro : s;
            detailed->addWidget(Edit(names[r][column], table, fields[r][column]), r + 1, column);
        }
    }

    // findChildren searches both panels, so all of their fields get one width and line up with the
    // shared captions.
    for (QLineEdit* edit : group->findChildren<QLineEdit*>())
        edit->setFixedWidth(110);
    auto* values = new QHBoxLayout;
    values->addLayout(captions);
    values->addWidget(m_pnlGeneral);
    // Both panels are added, and SorptionMode shows only the one matching the checked radio
    // button.
    values->addWidget(m_pnlDetailed);
    values->addStretch();
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addLayout(mode);
    groupLayout->addLayout(values);
    groupLayout->addStretch();
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(group);
    return page;
}

QWidget* TfrmSubstances::UptakePage() {
    auto* page = new QWidget;
    page->setObjectName(u"tsUptake"_s);
    auto* grid = new QGridLayout(page);
    Row(grid, 0, u"Factor for the uptake by plant roots in soil:"_s, u"DBEdit37"_s, m_dm.tblSubstancesMacro,
        u"fstar"_s, {}, u"Default is 0.5"_s);
    // Kept, like m_edtWashOffPRZM and m_edtCandeg, for ParentDisplay, which enables these fields
    // only for a parent substance.
    m_edtWashOffMacro = Row(grid, 1, u"Wash-Off factor from crop:"_s, u"edtWashOffMacro"_s,
                            m_dm.tblSubstancesMacro, u"fext"_s, u"(1/mm)"_s);
    grid->addWidget(new QLabel(u"(MACRO)"_s), 1, 3);
    // The second wash-off field is bound to tblSubstancesPRZM. It has no caption of its own and
    // sits under the first one in column 1.
    m_edtWashOffPRZM = Edit(u"edtWashOffPRZM"_s, m_dm.tblSubstancesPRZM, u"fextrc"_s);
    grid->addWidget(m_edtWashOffPRZM, 2, 1);
    grid->addWidget(new QLabel(u"(1/cm)"_s), 2, 2);
    grid->addWidget(new QLabel(u"(PRZM)"_s), 2, 3);
    grid->setColumnStretch(4, 1);
    grid->setRowStretch(3, 1);
    return page;
}

QWidget* TfrmSubstances::TransformationPage() {
    auto* page = new QWidget;
    page->setObjectName(u"tsPartitioning"_s);
    TTable& s = m_dm.tblSubstances;
    TTable& macro = m_dm.tblSubstancesMacro;
    // grid has no parent; it joins the page through layout->addLayout below.
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(u"Half-life time (d):"_s), 1, 0);
    grid->addWidget(new QLabel(u"Measured at (°C):"_s), 2, 0);
    const QStringList columns = {u"Water"_s, u"Soil"_s, u"Sediment"_s, u"Crop"_s};
    for (int column = 0; column < columns.size(); ++column)
        grid->addWidget(new QLabel(columns[column]), 0, column + 1);
    // Each column pairs a half-life with its reference temperature. Water and sediment come from
    // s, soil comes from macro, and crop has only candeg.
    grid->addWidget(Edit(u"DBEdit4"_s, s, u"DT50WatRef"_s), 1, 1);
    grid->addWidget(Edit(u"DBEdit1"_s, s, u"TemRefTraWat"_s), 2, 1);
    grid->addWidget(Edit(u"DBEdit2"_s, macro, u"halflife"_s), 1, 2);
    grid->addWidget(Edit(u"DBEdit3"_s, macro, u"tref"_s), 2, 2);
    grid->addWidget(Edit(u"DBEdit7"_s, s, u"DT50SedRef"_s), 1, 3);
    grid->addWidget(Edit(u"DBEdit10"_s, s, u"TemRefTraSed"_s), 2, 3);
    m_edtCandeg = Edit(u"edtCandeg"_s, macro, u"candeg"_s);
    grid->addWidget(m_edtCandeg, 1, 4);

    auto* temperature = new QGroupBox(u" Effect of temperature "_s, page);
    auto* effect = new QGridLayout(temperature);
    Row(effect, 0, u"Activation energy (J/mol):"_s, u"DBEdit8"_s, s, u"MolEntTra"_s, u"(TOXSWA)"_s,
        u"Default is 54000 J/mol"_s);
    Row(effect, 1, u"Exponent (1/K):"_s, u"DBEdit6"_s, macro, u"tresp"_s, u"(MACRO)"_s,
        u"no temperature correction: fill in 0"_s);
    Row(effect, 2, u"Q10fac (-):"_s, u"DBEdit22"_s, m_dm.tblSubstancesPRZM, u"q10fac"_s, u"(PRZM)"_s,
        u"no temperature correction: fill in 1.0"_s);
    m_btnPRZM = new QPushButton(u"Specifications on transformation in soil..."_s, page);
    m_btnPRZM->setObjectName(u"btnPRZM"_s);
    m_btnPRZM->setAutoDefault(false);

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(grid);
    layout->addWidget(temperature);
    layout->addWidget(m_btnPRZM, 0, Qt::AlignLeft);
    layout->addStretch();
    return page;
}

void TfrmSubstances::Connect() {
    // click wraps a member handler in Guarded, so a throw from any button handler ends there
    // instead of leaving the slot.
    const auto click = [this](QPushButton* button, void (TfrmSubstances::*handler)()) {
        connect(button, &QPushButton::clicked, this,
                [this, handler] { Guarded([&] { (this->*handler)(); }); });
    };
    click(m_btnNew, &TfrmSubstances::NewClicked);
    click(m_btnCopy, &TfrmSubstances::CopyClicked);
    click(m_btnRemove, &TfrmSubstances::RemoveClicked);
    click(m_btnSave, &TfrmSubstances::SaveClicked);
    click(m_btnUndo, &TfrmSubstances::UndoClicked);
    click(m_btnMetabolites, &TfrmSubstances::MetabolitesClicked);
    click(m_btnPRZM, &TfrmSubstances::PRZMClicked);
    // Close goes through accept and therefore through the overridden done, where unsaved changes
    // are dealt with.
    connect(m_btnClose, &QPushButton::clicked, this, &QDialog::accept);
    // Typing in the filter passes follow as true, so a current substance that no longer matches
    // gives way. Model changes pass false.
    connect(m_edtFilter, &QLineEdit::textChanged, this, [this] { Guarded([this] { ApplyFilter(true); }); });
    // New, copied, removed and renamed substances are filtered as the others.
    QAbstractItemModel* model = m_grid->model();
    const auto refilter = [this] { ApplyFilter(false); };
    connect(model, &QAbstractItemModel::modelReset, this, refilter);
    connect(model, &QAbstractItemModel::rowsInserted, this, refilter);
    connect(model, &QAbstractItemModel::rowsRemoved, this, refilter);
    // A changed name is filtered again; a move changes nothing the filter sees.
    connect(model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& top, const QModelIndex& bottom) {
        // The filter matches only columns 0 and 1. A change in the status column, or no active
        // filter, needs no refiltering.
        if (!m_filtered || top.column() > 1) return;
        FilterRows(top.row(), bottom.row());
        ShowCount();
    });
    connect(&m_dm.tblSubstances, &TRecordSet::currentChanged, this, [this] {
        // currentChanged can fire while the same substance stays current. Comparing with
        // m_shownCode avoids rerunning SubstanceChanged, which would reset the buttons and the
        // lost edit state.
        const QString code = m_dm.tblSubstances.active() && !m_dm.tblSubstances.isEmpty()
                                 ? m_dm.tblSubstances.fieldByName(u"SubstanceCode"_s).asString()
                                 : QString();
        if (code != m_shownCode) Guarded([this] { SubstanceChanged(); });
    });
    connect(m_cbParent, &QCheckBox::clicked, this, [this] { Guarded([this] { ParentDisplay(); }); });
    for (QRadioButton* mode : {m_rbDetailed, m_rbGeneral})
        connect(mode, &QRadioButton::clicked, this, [this] { Guarded([this] { SorptionMode(); }); });
    // A tab takes no focus when clicked: the typed value is written before its page goes.
    connect(m_pages, &QTabWidget::tabBarClicked, this, [this] { CommitTypedValue(); });
    // PageShown puts the detail rows into editing when the Uptake and Wash-Off tab appears.
    connect(m_pages, &QTabWidget::currentChanged, this,
            [this](int page) { Guarded([&] { PageShown(page); }); });

    // Leaving a field whose value others follow; the binding has written the field by then.
    const auto leave = [this](const QString& name, std::function<void()> rule) {
        // Fields are found by object name, so the names here must match those given in the page
        // builders.
        connect(findChild<QLineEdit*>(name), &QLineEdit::editingFinished, this, [this, rule] { Rule(rule); });
    };
    // Most rules capture the data module, not the window. The two wash-off rules capture this
    // because they read m_busyCreating.
    TdmKelvoADO& dm = m_dm;
    const std::pair<QString, TSorptionColumn> sorption[] = {{u"Kom"_s, TSorptionColumn::General},
                                                            {u"KomSol"_s, TSorptionColumn::Soil},
                                                            {u"KomSus"_s, TSorptionColumn::SuspendedSolids},
                                                            {u"KomSed"_s, TSorptionColumn::Sediment}};
    for (const auto& [suffix, column] : sorption) {
        const TSorptionColumn c = column;
        // suffix.mid(3) drops "Kom": Kom gives edtKoc, KomSol gives edtKocSol, and so on, so each
        // Kom field and its Koc field share a column.
        leave(u"edt"_s + suffix, [&dm, c] { KomEntered(dm, c); });
        leave(u"edtKoc"_s + suffix.mid(3), [&dm, c] { KocEntered(dm, c); });
    }
    leave(u"edtFreund"_s, [&dm] { FreundlichEntered(dm); });
    leave(u"edtclr"_s, [&dm] { ReferenceConcentrationEntered(dm); });
    leave(u"edtWashOffMacro"_s, [this] {
        // While New or Copy runs, m_busyCreating is set, and leaving either wash-off field during
        // that time runs no wash-off rule.
        if (!m_busyCreating) WashOffMacroEntered(m_dm);
    });
    leave(u"edtWashOffPRZM"_s, [this] {
        if (!m_busyCreating) WashOffPRZMEntered(m_dm);
    });
    leave(u"DBEdit22"_s, [&dm] { Q10Entered(dm); });
}

bool TfrmSubstances::Locked() const {
    return IsCurrentSubstanceLocked(m_dm);
}

void TfrmSubstances::Activate() {
    ReenterEdit();
    SetButtons(false, false);
    // The hook is kept in m_moveRule until done resets it, so the data module's afterScroll
    // handler runs for this window while it is open.
    m_moveRule = std::make_unique<TEventHook>(m_dm.tblSubstances.afterScroll,
                                              [this](TRecordSet& rs) { m_dm.tblSubstancesAfterScroll(rs); });
    m_pages->setCurrentIndex(0);
    m_busyCreating = false;
    SubstanceChanged();
    ApplyFilter(false);
}

void TfrmSubstances::SubstanceChanged() {
    TTable& s = m_dm.tblSubstances;
    // An inactive or empty table gives an empty code, which disables Remove and makes Rule do
    // nothing.
    m_shownCode = s.active() && !s.isEmpty() ? s.fieldByName(u"SubstanceCode"_s).asString() : QString();
    m_dm.AskBeforeSave = true;
    // The radio buttons are set from the stored mode before SorptionMode runs, so it finds them
    // equal and writes nothing.
    const bool detailed = s.active() && !s.isEmpty() && s.fieldByName(u"DetailedSorption"_s).asBoolean();
    m_rbDetailed->setChecked(detailed);
    m_rbGeneral->setChecked(!detailed);
    Guarded([this] { SorptionMode(); });
    const bool locked = Locked();
    m_pnlLocked->setVisible(locked);
    // A locked substance's fields are shown read-only by their bindings; its sorption mode so too.
    m_rbDetailed->setEnabled(!locked);
    m_rbGeneral->setEnabled(!locked);
    m_btnRemove->setEnabled(!locked && !m_shownCode.isEmpty());
    // A locked substance, or one used in a project, can only view its metabolites and keeps its
    // parent flag. Otherwise the flag can change while it is set, or while the substance is no
    // metabolite of another.
    if (!locked && !m_dm.IsSubstanceUsedInProject(m_shownCode)) {
        m_btnMetabolites->setText(SetMetabolites);
        m_cbParent->setEnabled(s.fieldByName(u"IsParent"_s).asBoolean() ||
                               !m_dm.IsMetaboliteOfAnother(m_shownCode));
    } else {
        m_btnMetabolites->setText(ViewMetabolites);
        m_cbParent->setEnabled(false);
    }
    ParentDisplay();
    // After the display is refreshed, the rows go back into editing, or a locked one is undone,
    // and both buttons start dimmed.
    ReenterEdit();
    SetButtons(false, false);
    m_dm.LastAskedCode.clear();
}

void TfrmSubstances::ReenterEdit() {
    TTable* tables[] = {&m_dm.tblSubstances, &m_dm.tblSubstancesMacro, &m_dm.tblSubstancesPRZM};
    // A locked substance is never put into editing; UndoSubstance drops anything pending instead.
    if (Locked()) {
        m_dm.UndoSubstance();
        return;
    }
    // Each table is tried on its own: a failing ensureEditing is swallowed and does not stop the
    // other tables.
    for (TTable* table : tables)
        try {
            if (table->active() && !table->isEmpty()) table->ensureEditing();
        } catch (...) {
        }
}

void TfrmSubstances::SetButtons(bool save, bool undo) {
    m_btnSave->setEnabled(save);
    m_btnUndo->setEnabled(undo);
}

void TfrmSubstances::CommitTypedValue() {
    auto* edit = qobject_cast<QLineEdit*>(focusWidget());
    // Emitting editingFinished by hand runs the binding and any rule as leaving the field would.
    // isModified skips fields that were not typed in.
    if (edit && edit->isModified()) emit edit->editingFinished();
}

bool TfrmSubstances::Modified() const {
    for (const TTable* table : {&m_dm.tblSubstances, &m_dm.tblSubstancesMacro, &m_dm.tblSubstancesPRZM})
        if (table->active() && table->modified()) return true;
    return false;
}

void TfrmSubstances::EditChanged() {
    if (m_closed || Locked()) return;
    const bool modified = Modified();
    // Save and Undo follow the real state, so both are on or both are off.
    SetButtons(modified, modified);
}

void TfrmSubstances::ParentDisplay() {
    const bool parent = m_cbParent->isChecked();
    m_btnMetabolites->setVisible(parent);
    // The two wash-off fields and the candeg field are editable only for a parent.
    for (QLineEdit* edit : {m_edtWashOffMacro, m_edtWashOffPRZM, m_edtCandeg})
        edit->setEnabled(parent);
    EditChanged();
}

void TfrmSubstances::SorptionMode() {
    TTable& s = m_dm.tblSubstances;
    // Only a real change of mode is written. If SetDetailedSorption fails, the buttons return to
    // the stored mode before the panels are chosen.
    if (s.active() && !s.isEmpty() &&
        s.fieldByName(u"DetailedSorption"_s).asBoolean() != m_rbDetailed->isChecked() &&
        !Guarded([this] { SetDetailedSorption(m_dm, m_rbDetailed->isChecked()); })) {
        const bool detailed = s.fieldByName(u"DetailedSorption"_s).asBoolean();
        m_rbDetailed->setChecked(detailed);
        m_rbGeneral->setChecked(!detailed);
    }
    // One panel shows at a time, matching whichever radio button is checked.
    m_pnlDetailed->setVisible(m_rbDetailed->isChecked());
    m_pnlGeneral->setVisible(m_rbGeneral->isChecked());
    EditChanged();
}

void TfrmSubstances::Rule(const std::function<void()>& rule) {
    // A rule is skipped when no substance is shown, on a locked substance, or after close. A rule
    // that fails leaves the buttons as they were.
    if (m_closed || Locked() || m_shownCode.isEmpty()) return;
    if (Guarded(rule)) EditChanged();
}

void TfrmSubstances::PageShown(int page) {
    // Only the third tab, Uptake and Wash-Off, puts the macro and PRZM rows into editing when
    // shown, and each table's failure is ignored separately.
    if (page != 2 || Locked()) return;
    for (TTable* table : {&m_dm.tblSubstancesMacro, &m_dm.tblSubstancesPRZM})
        try {
            table->ensureEditing();
        } catch (...) {
        }
}

QVariant TfrmSubstances::StatusCell(int row, int role) const {
    // Only the text and the tooltip are computed; other roles get an empty QVariant.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    const TTable& s = m_dm.tblSubstances;
    const auto value = [&s, row](const QString& field) { return s.valueAt(row, s.fieldByName(field).index()); };
    const bool parent = value(u"IsParent"_s).toBool();
    const bool locked = value(u"Locked"_s).toBool();
    // A code missing from m_projects gives an empty list, so the row shows no "used".
    const QStringList projects = m_projects.value(value(u"SubstanceCode"_s).toString());
    if (role == Qt::DisplayRole) {
        // For example, a locked parent with one project shows "parent, locked, used".
        QStringList words{parent ? u"parent"_s : u"metabolite"_s};
        if (locked) words << u"locked"_s;
        if (!projects.isEmpty()) words << u"used"_s;
        return words.join(u", "_s);
    }
    QStringList lines{parent ? u"A parent substance"_s : u"A metabolite"_s};
    if (locked) lines << u"Locked: a FOCUS predefined substance, shown but not changed"_s;
    // One project gives "Used in the project P1", and two give "Used in the projects P1, P2".
    if (!projects.isEmpty())
        lines << (projects.size() == 1 ? u"Used in the project "_s : u"Used in the projects "_s) +
                     projects.join(u", "_s);
    return lines.join(u'\n');
}

bool TfrmSubstances::Matches(int row) const {
    const QAbstractItemModel* model = m_grid->model();
    const QString text = m_edtFilter->text().trimmed();
    // A case-insensitive substring test on the code or the name. The text is trimmed, so a filter
    // of spaces alone matches every row.
    return text.isEmpty() || model->index(row, 0).data().toString().contains(text, Qt::CaseInsensitive) ||
           model->index(row, 1).data().toString().contains(text, Qt::CaseInsensitive);
}

int TfrmSubstances::CurrentRow() const {
    // Returns -1 when the table is closed. No row equals it, so FilterRows then hides by match
    // alone and ApplyFilter does not follow.
    return m_dm.tblSubstances.active() ? m_dm.tblSubstances.currentRow() : -1;
}

// The current row is never hidden: hiding it would make the view move to another substance.
void TfrmSubstances::FilterRows(int first, int last) {
    const int current = CurrentRow();
    for (int row = first; row <= last; ++row)
        m_grid->setRowHidden(row, row != current && !Matches(row));
}

void TfrmSubstances::ShowCount() {
    const int rows = m_grid->model()->rowCount();
    // With no filter text every row counts. With text, the count uses Matches rather than the
    // hidden state, so a current row kept visible without matching is not counted.
    if (m_edtFilter->text().trimmed().isEmpty()) {
        m_lblShown->setText(u"%1 substances"_s.arg(rows));
        return;
    }
    int shown = 0;
    for (int row = 0; row < rows; ++row)
        shown += Matches(row) ? 1 : 0;
    // For example, "3 of 57 shown".
    m_lblShown->setText(u"%1 of %2 shown"_s.arg(shown).arg(rows));
}

void TfrmSubstances::ApplyFilter(bool follow) {
    const int rows = m_grid->model()->rowCount();
    const bool filtering = !m_edtFilter->text().trimmed().isEmpty();
    // Without a filter every row shows: nothing to hide when nothing was hidden.
    if (filtering || m_filtered) FilterRows(0, rows - 1);
    m_filtered = filtering;
    // A current substance filtered out gives way to the first shown, as a click moves, unless it holds a
    // change: typing in the filter never asks to save; it stays in sight until saved or left.
    const int current = CurrentRow();
    if (follow && current >= 0 && !Matches(current) && !Modified()) {
        int first = 0;
        // first becomes the lowest matching row. If no row matches, the selection and the current
        // row stay as they are.
        while (first < rows && !Matches(first))
            ++first;
        if (first < rows) {
            m_grid->selectRow(first);
            // Once the selection has moved, the old row is filtered again, since it was kept
            // visible only because it was current.
            if (CurrentRow() != current) FilterRows(current, current);
        }
    }
    ShowCount();
}

void TfrmSubstances::NewClicked() {
    CommitTypedValue();
    // m_busyCreating stays set while the dialog runs, and TDone's destructor clears it on every
    // way out of this method, a throw included.
    m_busyCreating = true;
    struct TDone {
        bool& busy;
        ~TDone() { busy = false; }
    } done{m_busyCreating};
    // Pending changes of the shown substance are saved first, and a refused save ends New.
    if (!m_dm.SaveSubstance()) return;
    TfrmNewSubstance dialog(m_dm, this);
    if (dialog.exec() == Accepted) {
        m_btnSave->setEnabled(true);
    } else {
        // On cancel the shown rows go back into editing with both buttons dimmed.
        ReenterEdit();
        SetButtons(false, false);
    }
}

void TfrmSubstances::CopyClicked() {
    CommitTypedValue();
    m_busyCreating = true;
    struct TDone {
        bool& busy;
        ~TDone() { busy = false; }
    } done{m_busyCreating};
    if (!m_dm.SaveSubstance()) return;
    const QString source = m_shownCode;
    TfrmNewSubstance dialog(m_dm, this);
    // Source "ABC" proposes code "cABC" and name "copy_of_ABC". left(12) keeps the proposed name
    // within the 20-character limit, since the 8-character prefix plus 12 makes 20.
    dialog.Propose(u"c"_s + source, u"copy_of_"_s + source.left(12));
    // The new substance and its copied values are one commit: a copy that fails leaves neither.
    TTransaction transaction(m_dm.dbKelvoADO);
    if (dialog.exec() == Accepted) {
        const QString code = dialog.Code();
        // If the copy fails, the rollback also takes back the substance the dialog created, and
        // the tables reopen at the source.
        if (!Guarded([&] { CopySubstanceInto(m_dm, code, source); })) {
            Guarded([&] {
                transaction.Rollback();
                m_dm.CloseSubstanceTables();
                m_dm.OpenSubstanceAt(source);
            });
        }
        m_btnUndo->setEnabled(false);
    }
    // The rows go back into editing whether the dialog was accepted or not.
    ReenterEdit();
}

void TfrmSubstances::RemoveClicked() {
    TTable& s = m_dm.tblSubstances;
    // Once the deletion rules allowed it, the pending edits of the substance's other rows go with it.
    const TEventHook deletionRule(s.beforeDelete, [this](TRecordSet& rs) {
        m_dm.tblSubstancesBeforeDelete(rs);
        for (TTable* detail : {&m_dm.tblSubstancesMacro, &m_dm.tblSubstancesPRZM})
            if (detail->state() == TRecordSet::TState::Edit) detail->cancel();
    });
    // deleteRecord fires beforeDelete, so the hook above runs first. If the deletion throws, only
    // ReenterEdit follows.
    const bool deleted = Guarded([&s] { s.deleteRecord(); });
    if (!deleted) {
        ReenterEdit();
        return;
    }
    // After the deletion the table sits on a remaining row, or is empty, and the tables reopen at
    // that row's code.
    const QString code = s.isEmpty() ? QString() : s.fieldByName(u"SubstanceCode"_s).asString();
    {
        // The tables are closed and reopened inside quiet's scope, and SubstanceChanged then
        // refreshes the window once.
        const TControlsDisabled quiet(s);
        m_dm.CloseSubstanceTables();
        m_dm.OpenSubstanceAt(code);
    }
    SubstanceChanged();
}

void TfrmSubstances::SaveClicked() {
    CommitTypedValue();
    m_dm.AskBeforeSave = true;
    if (!m_dm.SaveSubstance()) return;
    ReenterEdit();
    SetButtons(false, false);
    m_dm.LastAskedCode.clear();
}

void TfrmSubstances::UndoClicked() {
    m_dm.UndoSubstance();
    ReenterEdit();
    // Only Undo is dimmed here; Save keeps whatever state it had.
    m_btnUndo->setEnabled(false);
}

void TfrmSubstances::MetabolitesClicked() {
    TfrmMetabolites2 dialog(m_dm, this);
    // The caption set by SubstanceChanged decides whether the dialog is view-only: it is for a
    // locked substance or one used in a project.
    dialog.SetViewOnly(m_btnMetabolites->text() == ViewMetabolites);
    // An accepted dialog leaves edits pending, so both buttons light.
    if (dialog.exec() == Accepted) SetButtons(true, true);
}

void TfrmSubstances::PRZMClicked() {
    TfrmPRZMspec dialog(m_dm, this);
    dialog.exec();
    // Changed specifications leave edits pending, so both buttons light.
    if (dialog.Changed()) SetButtons(true, true);
}

void TfrmSubstances::done(int result) {
    // Once closing has run, done only ends the dialog, and the destructor then skips its cleanup
    // as well.
    if (m_closed) {
        QDialog::done(result);
        return;
    }
    // Esc, the close box and Close alike: the typed value counts, and a change is saved, discarded or
    // kept with the window open.
    CommitTypedValue();
    // A locked substance never asks, because its rows are never put into editing.
    if (!Locked() && Modified()) {
        switch (AskSaveDiscardCancel(u"Save changes?"_s)) {
        case TSaveAnswer::Cancel:
            // Cancel keeps the window open, with the rows back in editing.
            ReenterEdit();
            return;
        case TSaveAnswer::Discard:
            m_dm.UndoSubstance();
            break;
        case TSaveAnswer::Save:
            m_dm.AskBeforeSave = true;
            m_dm.LastAskedCode = m_shownCode; // answered: the record rule only checks the required values
            // A refused save keeps the window open.
            if (!m_dm.SaveSubstance()) {
                ReenterEdit();
                return;
            }
            break;
        }
    }
    // m_closed is set before the tables close, so Rule, EditChanged and the keystroke handler do
    // nothing on closed tables.
    m_closed = true;
    m_dm.CloseSubstanceTables();
    m_moveRule.reset();
    // The dialog always ends as Accepted, whatever result came in.
    QDialog::done(Accepted);
}
