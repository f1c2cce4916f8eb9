// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/conn/CConProperty.h"

#include "gui/conn/CConnView.h"
#include "gui/widgets/CAdvListCtrl.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvale {

namespace {

// Shows the selected connections as pages of labels and fills in host names as look-ups answer.
// ShowProperties gathers the selected row numbers and a source that reads a row on demand, then
// opens the dialog. Back, Next and the constructor lead to ShowPage, which reads the row, gives it
// to m_pages and passes the look-ups that m_pages asks for to m_lookups. Answers come from a
// worker, are queued to the window's thread and reach TakeAnswer, which rewrites the labels
// through ShowFields.
constexpr const char* kCaption = QT_TRANSLATE_NOOP("corvale::CConProperty", "Property");
constexpr const char* kBack = QT_TRANSLATE_NOOP("corvale::CConProperty", "< Back");
constexpr const char* kNext = QT_TRANSLATE_NOOP("corvale::CConProperty", "Next >");
constexpr const char* kOk = QT_TRANSLATE_NOOP("corvale::CConProperty", "OK");

// Ties a form row to its string in ConnPropertyFields through a member pointer, so the constructor
// and ShowFields run over the same table and cannot disagree on the order.
struct FieldSpec
{
    // Kept untranslated here; tr() is applied when the constructor builds the form.
    const char* label;
    const char* name;
    std::string ConnPropertyFields::*text;
};

// In column order.
const FieldSpec kFields[ConnColumnCount] = {
    {QT_TRANSLATE_NOOP("corvale::CConProperty", "Protocol:"), "protocol", &ConnPropertyFields::protocol},
    {QT_TRANSLATE_NOOP("corvale::CConProperty", "Local Address:"), "localAddress",
     &ConnPropertyFields::localAddress},
    {QT_TRANSLATE_NOOP("corvale::CConProperty", "Local Port:"), "localPort", &ConnPropertyFields::localPort},
    {QT_TRANSLATE_NOOP("corvale::CConProperty", "Remote Address:"), "remoteAddress",
     &ConnPropertyFields::remoteAddress},
    {QT_TRANSLATE_NOOP("corvale::CConProperty", "Remote Port:"), "remotePort",
     &ConnPropertyFields::remotePort},
    {QT_TRANSLATE_NOOP("corvale::CConProperty", "Status:"), "status", &ConnPropertyFields::status},
};

QPushButton* Button(const QString& caption, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    // Inside a dialog a button is auto-default unless told otherwise, and one with the focus would
    // then take Enter from OK.
    button->setAutoDefault(false);
    return button;
}

} // namespace

// The answer callback captures this before the body has run. That holds because no look-up is
// requested until the ShowPage at the end, when the labels exist.
CConProperty::CConProperty(std::vector<int> listIndices, RowSource rows, HostNameLookup lookup,
                           QWidget* parent)
    : QDialog(parent), m_pages(std::move(listIndices)), m_rows(std::move(rows)),
      m_lookups(std::move(lookup), [this](HostLookupAnswer answer) {
          // On a worker: the answer is taken on the window's thread, or dropped if the dialog has gone.
          QMetaObject::invokeMethod(
              this, [this, answer = std::move(answer)] { TakeAnswer(answer); }, Qt::QueuedConnection);
      })
{
    setObjectName(QStringLiteral("connectionProperty"));
    setWindowTitle(tr(kCaption));

    m_pGroup = new QGroupBox(this);
    m_pGroup->setObjectName(QStringLiteral("connectionGroup"));
    auto* form = new QFormLayout(m_pGroup);
    // m_pValues and kFields both have ConnColumnCount entries, so one index serves both.
    for (size_t i = 0; i < m_pValues.size(); ++i) {
        auto* value = new QLabel(m_pGroup);
        value->setObjectName(QString::fromLatin1(kFields[i].name));
        // Host names come from the resolver: shown as they are, never as markup.
        value->setTextFormat(Qt::PlainText);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(tr(kFields[i].label), value);
        m_pValues[i] = value;
    }

    m_pBack = Button(tr(kBack), "back", this);
    m_pNext = Button(tr(kNext), "next", this);
    m_pOk = Button(tr(kOk), "ok", this);
    m_pOk->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_pBack);
    buttons->addWidget(m_pNext);
    buttons->addWidget(m_pOk);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pGroup);
    layout->addLayout(buttons);
    // The dialog cannot get smaller than its contents need, so it grows when a long host name
    // replaces a short numeric address.
    layout->setSizeConstraint(QLayout::SetMinimumSize);

    connect(m_pBack, &QPushButton::clicked, this, [this] {
        if (m_pages.GoBack())
            ShowPage();
    });
    connect(m_pNext, &QPushButton::clicked, this, [this] {
        if (m_pages.GoNext())
            ShowPage();
    });
    connect(m_pOk, &QPushButton::clicked, this, &QDialog::accept);

    ShowPage();
}

CConProperty::~CConProperty() = default;

void CConProperty::ShowPage()
{
    // The look-ups queued for the page left are of no use any more.
    m_lookups.DropQueued();
    // Must follow DropQueued, which would otherwise throw away the new page's own requests. The
    // row source may return none, and Show is given that as it is.
    for (HostLookupRequest& request : m_pages.Show(m_rows(m_pages.ListIndex())))
        m_lookups.Request(std::move(request));
    m_pGroup->setTitle(QString::fromStdString(m_pages.Caption()));
    m_pBack->setEnabled(m_pages.CanGoBack());
    m_pNext->setEnabled(m_pages.CanGoNext());
    ShowFields();
}

void CConProperty::ShowFields()
{
    const ConnPropertyFields& fields = m_pages.Fields();
    for (size_t i = 0; i < m_pValues.size(); ++i)
        m_pValues[i]->setText(QString::fromStdString(fields.*kFields[i].text));
}

// An answer may already be waiting in the event loop when the user steps to another page, so
// m_pages decides whether it counts; the labels are rewritten only if it does.
void CConProperty::TakeAnswer(const HostLookupAnswer& answer)
{
    if (m_pages.TakeAnswer(answer))
        ShowFields();
}

CConProperty* ShowProperties(CConnView& view, QWidget* parent, HostNameLookup lookup)
{
    std::vector<int> rows = view.List()->GetSelectedRows();
    if (rows.empty())
        return nullptr;
    // Each step reads the row as the list shows it then; the view may have refreshed meanwhile.
    auto source = [list = QPointer<CConnView>(&view)](int row) -> std::optional<ConnRowTexts> {
        // The dialog can outlive the view, and the list can shrink: row 7 of a list now 5 rows
        // long gives none.
        if (list == nullptr || row < 0 || row >= list->GetItemCount())
            return std::nullopt;
        ConnRowTexts texts;
        for (int column = 0; column < ConnColumnCount; ++column)
            texts[size_t(column)] = list->GetItemText(row, column).toStdString();
        return texts;
    };
    auto* dialog = new CConProperty(std::move(rows), std::move(source), std::move(lookup), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, so the row source holds its own guarded pointer and nothing local to
    // this function.
    dialog->open();
    return dialog;
}

} // namespace corvale
