// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/COptKeyboard.h"

#include "core/app/HelpTopics.h"
#include "core/app/ShortcutTable.h"
#include "core/app/VirtualKeys.h"
#include "gui/app/QtKeys.h"
#include "gui/widgets/CAdvListCtrl.h"
#include "gui/widgets/CHotKeyCtrl.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

namespace corvale {

namespace {

// Lets the user edit shortcuts as pending values and commits them in one step. OnInitPage builds
// m_editor from the table and fills the list; Assign, Remove and OnDefault change the editor and
// the key column together, and OnApply writes the editor into the table. A list row number serves
// directly as the editor's index, so the two have to stay in the same order. Before OnInitPage has
// run there is no editor, and the table is left alone.
constexpr uint32_t kHelpTopic = 0x200a3;
// The macro only marks the text for extraction; the lookup happens in tr(kTitle) in the
// constructor. The context named here has to match the class, or the translation is not found.
constexpr const char* kTitle = QT_TRANSLATE_NOOP("corvale::COptKeyboard", "Keyboard");
constexpr int kCommandColumn = 0;
constexpr int kKeyColumn = 1;

QPushButton* NewButton(const QString& caption, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}

} // namespace

COptKeyboard::COptKeyboard(CShortcutTable& table, QWidget* parent)
    : CSheetPage(tr(kTitle), parent), m_table(table), m_pList(new CAdvListCtrl(this)),
      m_pHotKey(new CHotKeyCtrl(this))
{
    m_pList->setObjectName(QStringLiteral("shortcutList"));
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->InsertColumn(kCommandColumn, tr("Command"), kCommandColumnWidth);
    m_pList->InsertColumn(kKeyColumn, tr("Key"), kKeyColumnWidth);
    // Both columns in sight: the page, and so the sheet, is as wide as they are.
    m_pList->setMinimumWidth(kCommandColumnWidth + kKeyColumnWidth +
                             m_pList->verticalScrollBar()->sizeHint().width() + 2 * m_pList->frameWidth());
    m_pHotKey->setObjectName(QStringLiteral("hotKey"));
    auto* assign = NewButton(tr("&Assign"), "assign", this);
    auto* remove = NewButton(tr("&Remove"), "remove", this);

    auto* listLabel = new QLabel(tr("Keyboard shortcuts:"), this);
    listLabel->setBuddy(m_pList);
    auto* keyLabel = new QLabel(tr("Press shortcut key(s):"), this);
    keyLabel->setBuddy(m_pHotKey);

    auto* grid = new QGridLayout(this);
    grid->addWidget(listLabel, 0, 0, 1, 3);
    grid->addWidget(m_pList, 1, 0, 1, 3);
    grid->addWidget(keyLabel, 2, 0, 1, 3);
    grid->addWidget(m_pHotKey, 3, 0);
    grid->addWidget(assign, 3, 1);
    grid->addWidget(remove, 3, 2);
    // The list takes the extra height and the hot-key field the extra width; the buttons keep
    // their size.
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(0, 1);

    connect(m_pList, &QAbstractItemView::clicked, this, &COptKeyboard::OnItemClicked);
    connect(assign, &QPushButton::clicked, this, [this] { Assign(); });
    connect(remove, &QPushButton::clicked, this, [this] { Remove(); });
}

COptKeyboard::~COptKeyboard() = default;

void COptKeyboard::OnInitPage()
{
    // emplace discards an earlier editor, so opening the page again drops combinations that were
    // never applied. The list is emptied for the same reason, as its rows would otherwise double.
    m_editor.emplace(m_table);
    m_pList->DeleteAllItems();
    for (const ShortcutCommand& command : ShortcutCommands()) {
        m_pList->InsertItem(-1, {QString::fromLatin1(command.name),
                                 QString::fromStdString(m_table.GetShortcutText(command.id))});
    }
}

void COptKeyboard::OnDefault()
{
    if (!m_editor)
        return;
    m_editor->Default();
    // Defaults can change any command, so the key text of every row is rewritten.
    for (size_t i = 0; i < m_editor->Count(); ++i)
        m_pList->SetItemText(int(i), kKeyColumn, QString::fromStdString(m_editor->KeyText(i)));
}

bool COptKeyboard::OnApply()
{
    if (m_editor)
        m_editor->Apply(m_table);
    return true;
}

QString COptKeyboard::HelpTopic() const
{
    return QString::fromStdString(HelpTargetFor(kHelpTopic).anchor);
}

int COptKeyboard::SelectedRow() const
{
    const std::vector<int> rows = m_pList->GetSelectedRows();
    // A missing editor counts as no selection. Callers that have checked for a row of 0 or more
    // can therefore use m_editor without testing it again.
    return rows.empty() || !m_editor ? -1 : rows.front();
}

void COptKeyboard::OnItemClicked(const QModelIndex&)
{
    if (const int row = SelectedRow(); row >= 0) {
        const ShortcutEditor::Pending& pending = m_editor->At(size_t(row));
        m_pHotKey->SetHotKey(KeyCombinationFromAccel(pending.flags, pending.key));
    }
    // The focus moves even when no row is selected, so the next key press goes to the hot-key
    // control and not to the list.
    m_pHotKey->setFocus(Qt::MouseFocusReason);
}

void COptKeyboard::Assign()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    // These starting values are stored unchanged when the hot-key control is empty: toCombined()
    // is 0, the conversion below is skipped, and the row is assigned key 0 with just these two
    // flags.
    uint8_t flags = FVIRTKEY | FNOINVERT;
    uint16_t key = 0;
    const QKeyCombination combination = m_pHotKey->HotKey();
    // A key that the stored table has no code for cannot be assigned.
    if (combination.toCombined() != 0 && !AccelFromKeyCombination(combination, flags, key))
        return;
    m_editor->Assign(size_t(row), flags, key);
    // The text comes from the control, which still holds the combination just assigned.
    m_pList->SetItemText(row, kKeyColumn, m_pHotKey->HotKeyText());
}

void COptKeyboard::Remove()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    // The editor entry, the control and the key column are cleared together; the shortcut table
    // keeps the old key until OnApply.
    m_editor->Remove(size_t(row));
    m_pHotKey->SetHotKey(QKeyCombination());
    m_pList->SetItemText(row, kKeyColumn, QString());
}

} // namespace corvale
