// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/sys/CSysView.h"

#include "core/app/MenuResources.h"
#include "core/shared/CommandIds.h"
#include "core/shared/TextCatalogs.h"
#include "gui/sys/CSysGeneral.h"
#include "gui/sys/CSysSheetPages.h"
#include "gui/widgets/CAdvListCtrl.h"
#include "gui/widgets/CSheet.h"

#include <algorithm>
#include <ctime>
#include <utility>

namespace corvale {

namespace {

// Shows the model's rows in a list and turns menu commands into mode changes and refreshes. A
// refresh is planned by the model, run against the IpHelper by m_reader and handed back to the
// model, which changes the list through the row functions here. The list keeps only a section and
// an index for each row and asks the model for cell text when it needs it. OnInitialUpdate has to
// come first, because Refresh does nothing until the view is initialised.
constexpr SysText kColumnHeadings[SysViewOptions::kColumnCount] = {
    SysText::ColumnName, SysText::ColumnNumber, SysText::ColumnDescription, SysText::ColumnValue};

struct SectionCommand
{
    int id;
    SysSection section;
    SysText caption;
};

constexpr SectionCommand kSectionCommands[] = {
    {ID_SYS_NETWORK, SysSection::Network, SysText::CaptionNetwork},
    {ID_SYS_ADAPTERS, SysSection::Adapter, SysText::CaptionAdapters},
    {ID_SYS_INTERFACE, SysSection::Interface, SysText::CaptionInterfaces},
    {ID_SYS_ROUTES, SysSection::Route, SysText::CaptionRoutes},
    {ID_SYS_ARP, SysSection::Arp, SysText::CaptionArp},
};

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

QString Sys(SysText text)
{
    return Q(SysTexts()[text]);
}

} // namespace

// The settings table is built over the model's and the view's own values, so it has to come after
// both. Of the three reader steps the middle one captures nothing and works on the refresh alone,
// which lets it run on a worker; planning and showing use the model.
CSysView::CSysView(Registry& reg, IpHelper& ip, QWidget* parent)
    : CViewEx(VIEW_SYSTEM, parent), m_reg(reg), m_model(*this),
      m_settingsTable(m_model.Settings(), m_model.Colors(), m_options),
      m_reader(
          this, ip, [this] { return m_model.PlanRefresh(); },
          [](SysRefresh& refresh, IpHelper& ip) { refresh.Run(ip); },
          [this](SysRefresh& refresh) { ShowRefresh(refresh); })
{
    setObjectName(QStringLiteral("systemView"));
    SetStoredValues(m_settingsTable);
}

// The worker has to be finished before the model is emptied. The rows are cleared in this body
// because the model calls back into the view's virtual row functions, which no longer lead here
// once the body has ended.
CSysView::~CSysView()
{
    m_reader.WaitForDone();
    SetRedraw(false);
    m_model.ClearList();
    SetRedraw(true);
}

void CSysView::OnInitialUpdate()
{
    // A second call would insert the four columns again.
    if (IsInitialized())
        return;
    CViewEx::OnInitialUpdate();
    SetTitle(Sys(SysText::CaptionSystem));
    // Read before the columns are made, since their widths come from m_options.
    m_settingsTable.Read(m_reg);
    for (int column = 0; column < kColumnCount; ++column)
        InsertColumn(column, Sys(kColumnHeadings[column]), m_options.columnWidths[size_t(column)]);
    // A row carries no text of its own. Whatever it refers to in the model must stay valid for as
    // long as the row is in the list.
    List()->SetTextProvider([this](const RowPayload& payload, int column) {
        return Q(m_model.CellText(UnpackRef(payload), column));
    });
    List()->SetRightClickCallback(
        [this](Qt::KeyboardModifiers, const QPoint& pos) { RequestContextMenu(kPopupSysView, pos); });
    ApplyListStyle();
    Refresh();
}

void CSysView::ApplyListStyle()
{
    ApplyListOptions(m_options, kColumnCount);
}

// ---- refresh

void CSysView::Refresh()
{
    // Nothing is read before the view's settings are.
    if (IsInitialized())
        m_reader.Request();
}

// A refresh that the mode or settings have overtaken while it was read is dropped by the model and
// asked for again.
void CSysView::ShowRefresh(SysRefresh& refresh)
{
    if (!m_model.ApplyRefresh(refresh)) {
        m_reader.RequestAgain();
        return;
    }
    // The time passed is that of showing the rows, which with a background read is later than that
    // of asking for them.
    SetStatusText(Q(m_model.StatusText(std::time(nullptr))), true);
}

void CSysView::WaitForRefresh()
{
    m_reader.WaitForDone();
}

void CSysView::SetStatusText(const QString& text, bool store)
{
    StoreStatusText(text, store);
}

// ---- rows of the model

RowPayload CSysView::PackRef(SysRowRef ref)
{
    // Word 0 is the section and word 1 the index within it. UnpackRef has to read them in the same
    // order, as the text provider has nothing else to find a row by.
    RowPayload payload;
    payload.words[0] = uint64_t(ref.section);
    payload.words[1] = uint64_t(ref.index);
    return payload;
}

SysRowRef CSysView::UnpackRef(const RowPayload& payload)
{
    return {SysSection(int(payload.words[0])), size_t(payload.words[1])};
}

void CSysView::InsertRow(int listIndex, SysRowRef ref, ItemColors colors)
{
    List()->InsertItem(listIndex, PackRef(ref), colors);
}

void CSysView::DeleteRows(int listIndex, int count)
{
    // The index stays put because each deletion moves the following rows up: DeleteRows(4, 3)
    // removes the rows that were 4, 5 and 6. A count of 0 removes nothing.
    for (int i = 0; i < count; ++i)
        List()->DeleteItem(listIndex);
}

void CSysView::SetRowColors(int listIndex, ItemColors colors)
{
    List()->SetItemColors(listIndex, colors);
}

void CSysView::UpdateRows(int listIndex, int count)
{
    // No row moves here, so the index advances: UpdateRows(4, 3) updates rows 4, 5 and 6.
    for (int i = 0; i < count; ++i)
        List()->UpdateRow(listIndex + i);
}

void CSysView::SetRedraw(bool redraw)
{
    List()->SetRedraw(redraw);
}

// ---- list events

void CSysView::OnColumnWidthChanged(int column, int width)
{
    StoreColumnWidth(m_options, kColumnCount, column, width, m_settingsTable, m_reg);
}

// ---- settings sheet

std::unique_ptr<CSheet> CSysView::CreateSettingsSheet(QWidget* parent)
{
    auto sheet = std::make_unique<CSheet>(Sys(SysText::SheetTitle), parent);
    sheet->setObjectName(QStringLiteral("systemSettings"));
    // The pages are given the live values of the model and the view, not copies, so the sheet must
    // not outlive the view.
    sheet->AddPage(new CSysGeneral(m_model.Settings()));
    sheet->AddPage(new CSysViewCtrl(m_options));
    sheet->AddPage(new CSysColor(m_model.Colors()));
    return sheet;
}

void CSysView::OpenSettings()
{
    // The main window is the sheet's parent, but the sheet is destroyed on return from here
    // whether it was accepted or not.
    const std::unique_ptr<CSheet> sheet = CreateSettingsSheet(window());
    if (sheet->DoModal() == QDialog::Accepted)
        ApplySettings();
}

void CSysView::ApplySettings()
{
    // With background reads the values are written without waiting for the rebuilt rows to appear.
    ApplyListStyle();
    Refresh();
    m_settingsTable.WriteAll(m_reg);
}

// ---- commands

void CSysView::ShowAll()
{
    SetTitle(Sys(SysText::CaptionSystem));
    update();
    // The mode is set before the refresh is asked for, because the plan is made from the model's
    // state.
    m_model.SetMode(SysModeAll);
    Refresh();
}

void CSysView::ShowSection(SysSection section, SysText caption)
{
    SetTitle(Sys(caption));
    update();
    // The other sections go at once, so that a background read does not leave their rows under the
    // new caption until it is done. When reads are answered in step, the new rows also arrive
    // before redraw is turned on again.
    SetRedraw(false);
    m_model.RemoveOtherSections(section);
    // The section's number serves as the mode, so the values of SysSection and the model's
    // single-section modes have to agree.
    m_model.SetMode(int(section));
    Refresh();
    SetRedraw(true);
}

bool CSysView::OnCommand(int id)
{
    switch (id) {
    case ID_REFRESH:
        Refresh();
        return true;
    case ID_SYS_ALL:
        ShowAll();
        return true;
    case ID_SETTINGS_SYSTEM:
        OpenSettings();
        return true;
    default:
        break;
    }
    // A further section command needs a row in this table and a case in OnUpdateCommand; an id
    // found in neither the switch nor the table is reported as not handled.
    const auto command = std::find_if(std::begin(kSectionCommands), std::end(kSectionCommands),
                                      [id](const SectionCommand& c) { return c.id == id; });
    if (command == std::end(kSectionCommands))
        return false;
    ShowSection(command->section, command->caption);
    return true;
}

// The commands stay enabled during a background read, since a refresh asked for then is run after
// the current one.
bool CSysView::OnUpdateCommand(int id, CommandState& state)
{
    switch (id) {
    case ID_REFRESH:
    case ID_SYS_ALL:
    case ID_SYS_NETWORK:
    case ID_SYS_ADAPTERS:
    case ID_SYS_INTERFACE:
    case ID_SYS_ROUTES:
    case ID_SYS_ARP:
    case ID_SETTINGS_SYSTEM:
        state.enabled = true;
        return true;
    default:
        return false;
    }
}

} // namespace corvale
