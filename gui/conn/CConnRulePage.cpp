// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/conn/CConnRulePage.h"

#include "core/shared/TextCatalogs.h"
#include "gui/widgets/CAdvListCtrl.h"
#include "gui/widgets/MessageBoxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace corvale {

namespace {

// Lets the user build connection rules from text fields and keep them in a list. OnInitPage loads
// the live rules into m_editor; Add, Remove and RemoveAll change that copy, and OnApply assigns it
// back. Each change is made in m_editor and repeated on m_pList, so row n of the list must stay
// row n of the editor: Remove and Activate pass row numbers from one to the other. One class
// serves both the Monitor and the Filter page, with RulePage choosing the captions, the columns,
// the port validators and the action list.
constexpr const char* kActionLabel = QT_TRANSLATE_NOOP("corvale::CConnRulePage", "Action:");

// The captions that tell the two pages apart.
struct PageTexts
{
    SettingsText title;
    SettingsText group;
    // The label above the rule list.
    SettingsText params;
    SettingsText enable;
};

constexpr PageTexts kMonitorTexts = {SettingsText::RuleMonitor, SettingsText::RuleMonitorOptions,
                                     SettingsText::RuleMonitorParams, SettingsText::RuleEnableMonitor};
constexpr PageTexts kFilterTexts = {SettingsText::RuleFilter, SettingsText::RuleFilterOptions,
                                    SettingsText::RuleFilterParams, SettingsText::RuleEnableFilter};

// Returns a reference to one of two constants, so the caller may keep it. Every page other than
// Monitor gets the Filter texts.
const PageTexts& TextsOf(RulePage page)
{
    return page == RulePage::Monitor ? kMonitorTexts : kFilterTexts;
}

QString Text(SettingsText index)
{
    return QString::fromStdString(SettingsTexts()[index]);
}

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

QStringList Items(const std::vector<std::string>& items)
{
    QStringList list;
    for (const std::string& item : items)
        list << Q(item);
    return list;
}

QComboBox* NewList(const std::vector<std::string>& items, const char* name, QWidget* parent)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    // Filling an empty combo box selects its first item and signals a change. The constructor
    // connects to the protocol list later, so OnProtocolChanged does not run on a half-built page.
    list->addItems(Items(items));
    return list;
}

QLineEdit* NewEdit(const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

QPushButton* NewButton(SettingsText caption, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(Text(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    // Keeps Enter in one of the fields from pressing Add or a Remove button in a dialog.
    button->setAutoDefault(false);
    return button;
}

// findText gives -1 for a text that is not in the list; max(0, -1) then picks the first item, so
// the box is not left without a selection.
void SelectText(QComboBox* list, const std::string& text)
{
    list->setCurrentIndex(std::max(0, list->findText(Q(text))));
}

} // namespace

// Keeps references to the live rules, the switch and the boxes, which must outlive the page. The
// controls start without rules; OnInitPage loads them.
CConnRulePage::CConnRulePage(RulePage page, ConnRuleList& rules, bool& enabled, MessageBoxes& boxes,
                             QWidget* parent)
    : CSheetPage(Text(TextsOf(page).title), parent), m_liveRules(rules), m_bLiveEnabled(enabled),
      m_boxes(boxes), m_editor(page), m_pProtocol(NewList(RuleProtocolItems(), "protocol", this)),
      m_pStatus(NewList(RuleStatusItems(), "status", this)), m_pLocalAddress(NewEdit("localAddress", this)),
      m_pLocalPort(NewEdit("localPort", this)), m_pRemoteAddress(NewEdit("remoteAddress", this)),
      m_pRemotePort(NewEdit("remotePort", this)), m_pList(new CAdvListCtrl(this)),
      m_pEnable(new QCheckBox(Text(TextsOf(page).enable), this))
{
    const PageTexts& texts = TextsOf(page);
    m_pList->setObjectName(QStringLiteral("rules"));
    m_pEnable->setObjectName(QStringLiteral("enable"));
    if (page == RulePage::Filter) {
        // Numbers only, as the page's port edits take them.
        const QRegularExpression digits(QStringLiteral("[0-9]*"));
        // The pattern has to match the whole text: 80 passes, 80-90 does not, and an empty edit is
        // fine. It sets no upper limit, so 99999 can be typed and is passed on to m_editor.Add.
        m_pLocalPort->setValidator(new QRegularExpressionValidator(digits, m_pLocalPort));
        m_pRemotePort->setValidator(new QRegularExpressionValidator(digits, m_pRemotePort));
    }

    auto* group = new QGroupBox(Text(texts.group), this);
    auto* form = new QFormLayout;
    form->addRow(Text(SettingsText::RuleProtocol), m_pProtocol);
    form->addRow(Text(SettingsText::RuleStatus), m_pStatus);
    form->addRow(Text(SettingsText::RuleLocalAddress), m_pLocalAddress);
    form->addRow(Text(SettingsText::RuleLocalPort), m_pLocalPort);
    form->addRow(Text(SettingsText::RuleRemoteAddress), m_pRemoteAddress);
    form->addRow(Text(SettingsText::RuleRemotePort), m_pRemotePort);
    // The Filter page has no action, so m_pAction stays null there and its users test it first.
    if (page == RulePage::Monitor) {
        m_pAction = NewList(RuleActionItems(), "action", group);
        form->addRow(tr(kActionLabel), m_pAction);
    }
    QPushButton* add = NewButton(SettingsText::RuleAdd, "add", group);
    QPushButton* remove = NewButton(SettingsText::RuleRemove, "remove", group);
    QPushButton* removeAll = NewButton(SettingsText::RuleRemoveAll, "removeAll", group);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addWidget(removeAll);
    buttons->addStretch(1);
    auto* fields = new QHBoxLayout;
    fields->addLayout(form, 1);
    fields->addLayout(buttons);

    for (const RuleColumnSpec& column : RuleListColumns(page))
        m_pList->InsertColumn(-1, Q(column.heading), column.width);
    m_pList->SetFullRowSelect(true);
    // Sends the list's events through eventFilter below before the list sees them.
    m_pList->installEventFilter(this);

    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addLayout(fields);
    groupLayout->addWidget(new QLabel(Text(texts.params), group));
    groupLayout->addWidget(m_pList, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group, 1);
    layout->addWidget(m_pEnable);

    connect(m_pProtocol, &QComboBox::currentIndexChanged, this, [this] { OnProtocolChanged(); });
    connect(add, &QPushButton::clicked, this, [this] { Add(); });
    connect(remove, &QPushButton::clicked, this, [this] { Remove(); });
    connect(removeAll, &QPushButton::clicked, this, [this] { RemoveAll(); });
    connect(m_pList, &CAdvListCtrl::rowDoubleClicked, this, [this](int row) { Activate(row); });
}

void CConnRulePage::OnInitPage()
{
    m_editor.Load(m_liveRules);
    // Repainting is held back while the rows are replaced, and must be turned on again afterwards.
    m_pList->SetRedraw(false);
    m_pList->DeleteAllItems();
    for (const RuleRowTexts& row : m_editor.Rows())
        m_pList->InsertItem(-1, Items(row));
    m_pList->SetRedraw(true);
    m_pEnable->setChecked(m_bLiveEnabled);
    m_pProtocol->setCurrentIndex(0);
    m_pStatus->setCurrentIndex(0);
    if (m_pAction)
        m_pAction->setCurrentIndex(0);
    // Needed because setCurrentIndex(0) signals nothing when the index is 0 already, as on the
    // first opening. It comes after the status reset, since the protocol may call for another
    // status.
    OnProtocolChanged();
}

// Empties the editor's copy and the list; the live rules stay until OnApply.
void CConnRulePage::OnDefault()
{
    RemoveAll();
}

bool CConnRulePage::OnApply()
{
    // Replaces the whole live list, so rules added to it elsewhere since OnInitPage are lost.
    m_liveRules = m_editor.Rules();
    m_bLiveEnabled = m_pEnable->isChecked();
    return true;
}

// Fits the other fields to the chosen protocol. Greying an edit does not clear it, so Add still
// reads its text.
void CConnRulePage::OnProtocolChanged()
{
    const RuleProtocolChoice choice = ChooseRuleProtocol(m_pProtocol->currentText().toStdString());
    m_pRemoteAddress->setEnabled(choice.remoteEnabled);
    m_pRemotePort->setEnabled(choice.remoteEnabled);
    // A negative item means that the protocol asks for no particular status, and the user's choice
    // stays.
    if (choice.statusItem >= 0)
        m_pStatus->setCurrentIndex(choice.statusItem);
    m_pStatus->setEnabled(choice.statusEnabled);
}

// Hands the field texts to m_editor, which judges them, and shows the outcome. On the Filter page
// the action text is left empty.
void CConnRulePage::Add()
{
    RuleFieldTexts fields;
    fields.protocol = m_pProtocol->currentText().toStdString();
    fields.localAddr = m_pLocalAddress->text().toStdString();
    fields.localPort = m_pLocalPort->text().toStdString();
    fields.remoteAddr = m_pRemoteAddress->text().toStdString();
    fields.remotePort = m_pRemotePort->text().toStdString();
    fields.status = m_pStatus->currentText().toStdString();
    if (m_pAction)
        fields.action = m_pAction->currentText().toStdString();

    const RuleListEditor::AddResult result = m_editor.Add(fields);
    switch (result.outcome) {
    case RuleListEditor::AddOutcome::Refused:
        m_boxes.Warning(this, Q(result.error.field), Q(result.error.text));
        // Takes the user to the refused field, with its text selected for retyping. A combo box
        // gets the focus only, and a column without a control is passed over.
        if (QWidget* control = FieldControl(result.error.column)) {
            control->setFocus(Qt::OtherFocusReason);
            if (auto* edit = qobject_cast<QLineEdit*>(control))
                edit->selectAll();
        }
        break;
    case RuleListEditor::AddOutcome::Added:
        // The editor has the new rule at the front, so it goes in at row 0 here; anywhere else the
        // two would no longer match.
        m_pList->InsertItem(0, Items(m_editor.Rows().front()));
        break;
    // The editor took in no rule, so the list has nothing to follow.
    case RuleListEditor::AddOutcome::Nothing:
    case RuleListEditor::AddOutcome::Duplicate:
        break;
    }
}

void CConnRulePage::Remove()
{
    m_pList->SetRedraw(false);
    // Deleting a row moves those below it up, so the loop depends on the order the editor returns.
    // For rows 1 and 3, deleting 3 and then 1 hits both; after deleting 1 first, the old row 3
    // would be at 2.
    for (const int row : m_editor.Remove(m_pList->GetSelectedRows()))
        m_pList->DeleteItem(row);
    m_pList->SetRedraw(true);
}

void CConnRulePage::RemoveAll()
{
    m_editor.RemoveAll();
    m_pList->DeleteAllItems();
}

void CConnRulePage::Activate(int row)
{
    // The row can come from Enter with no marked row, or be past the end; the fields then stay as
    // they are.
    if (row < 0 || size_t(row) >= m_editor.Rows().size())
        return;
    const RuleFieldTexts fields = m_editor.FieldsOfRow(row);
    {
        // The selection change runs once, after every field has its text.
        const QSignalBlocker blocker(m_pProtocol);
        SelectText(m_pProtocol, fields.protocol);
    }
    SelectText(m_pStatus, fields.status);
    m_pLocalAddress->setText(Q(fields.localAddr));
    m_pLocalPort->setText(Q(fields.localPort));
    m_pRemoteAddress->setText(Q(fields.remoteAddr));
    m_pRemotePort->setText(Q(fields.remotePort));
    // The blocked signal would have made this call. It runs last because the protocol may replace
    // the status set above and decides which fields are enabled.
    OnProtocolChanged();
}

// Gives null for the action on the Filter page and for a value outside the enum, so callers must
// test the result.
QWidget* CConnRulePage::FieldControl(RuleColumn column) const
{
    switch (column) {
    case RuleColProtocol:
        return m_pProtocol;
    case RuleColLocalAddress:
        return m_pLocalAddress;
    case RuleColLocalPort:
        return m_pLocalPort;
    case RuleColRemoteAddress:
        return m_pRemoteAddress;
    case RuleColRemotePort:
        return m_pRemotePort;
    case RuleColStatus:
        return m_pStatus;
    case RuleColAction:
        return m_pAction;
    }
    return nullptr;
}

// Enter on a row fills the fields; it must not reach the sheet, where it would press OK.
bool CConnRulePage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pList && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Key_Return is the main Enter key and Key_Enter the one on the keypad.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Activate(m_pList->GetSelectionMark());
            return true;
        }
    }
    // Other keys and events go on as usual, so moving through the list by keyboard still works.
    return CSheetPage::eventFilter(watched, event);
}

// Fixes the page kind and adds nothing else; the base class does the work.
CConnMonitor::CConnMonitor(ConnRuleList& rules, bool& enabled, MessageBoxes& boxes, QWidget* parent)
    : CConnRulePage(RulePage::Monitor, rules, enabled, boxes, parent)
{
}

// As for the Monitor page, but this kind gives digit-only ports and no action list.
CConnFilter::CConnFilter(ConnRuleList& rules, bool& enabled, MessageBoxes& boxes, QWidget* parent)
    : CConnRulePage(RulePage::Filter, rules, enabled, boxes, parent)
{
}

} // namespace corvale
