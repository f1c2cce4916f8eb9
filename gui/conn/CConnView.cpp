// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/conn/CConnView.h"

#include "core/conn/AddressText.h"
#include "core/conn/ConnCloser.h"
#include "core/conn/ConnModelErrors.h"
#include "core/conn/RuleFile.h"
#include "core/shared/CommandIds.h"
#include "core/shared/TextCatalogs.h"
#include "gui/conn/CConnGeneral.h"
#include "gui/conn/CConnRulePage.h"
#include "gui/conn/CConnSheetPages.h"
#include "gui/widgets/CAdvListCtrl.h"
#include "gui/widgets/CSheet.h"
#include "gui/widgets/MessageBoxes.h"
#include "platform/ServicesFile.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <ctime>
#include <memory>
#include <utility>

namespace corvale {

namespace {

struct ColumnSpec
{
    ConnText heading;
    Qt::Alignment alignment;
};

constexpr ColumnSpec kColumns[ConnColumnCount] = {
    {ConnText::Protocol, Qt::AlignLeft},   {ConnText::LocalAddress, Qt::AlignLeft},
    {ConnText::LocalPort, Qt::AlignLeft},  {ConnText::RemoteAddress, Qt::AlignLeft},
    {ConnText::RemotePort, Qt::AlignLeft}, {ConnText::Status, Qt::AlignHCenter},
};

// The search field's texts; it goes between the caption and the list.
constexpr const char* kSearchPlaceholder = QT_TRANSLATE_NOOP("corvale::CConnView", "Search");
constexpr const char* kSearchName = QT_TRANSLATE_NOOP("corvale::CConnView", "Search connections");
constexpr int kSearchFieldPlace = 1;

// The system's timers do not fire faster than this.
constexpr int kMinTimerMs = 10;

// The IPv6 switch's value, stored at once when its command flips it.
constexpr const char* kIpv6Value = "General.IPv6";

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// The text after the last point of the file name, as the file dialogs report an extension.
std::string FileExtension(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t name = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.find_last_of('.');
    return dot == std::string::npos || dot < name ? std::string() : path.substr(dot + 1);
}

bool IsMonitorFile(const std::string& path)
{
    return FileExtension(path) == "monitor";
}

// The directory of the running program, where the default alert sound lies.
std::string ProgramDirectory()
{
    return QCoreApplication::applicationDirPath().toStdString() + '/';
}

} // namespace

CConnView::CConnView(Registry& reg, IpHelper& ip, ConnAlertSink& alerts, MessageBoxes& boxes, QWidget* parent)
    : CViewEx(VIEW_CONNECTIONS, parent), m_reg(reg), m_ipHelper(ip), m_boxes(boxes),
      m_model(ip, *this, *this, alerts), m_settingsTable(m_model.Settings(), m_model.Colors(), m_options),
      m_refreshTimer(this), m_logger(ip, [this](const auto& visit) { m_model.VisitFilterRules(visit); }),
      m_reader(
          this, ip, [this] { return PlanTableRead(); },
          [](ConnTableRead& read, IpHelper& ip) { read.Read(ip); },
          [this](ConnTableRead& read) { ApplyTableRead(read); })
{
    setObjectName(QStringLiteral("connectionsView"));
    SetStoredValues(m_settingsTable);
    SetDefaultWidths(ConnColumnCount, ConnColumnValues().widths);
    m_refreshTimer.setObjectName(QStringLiteral("refreshTimer"));
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] {
        m_logger.Signal();
        emit refreshTimerTicked();
        Update();
    });
    // From the logging thread: the view's thread tells it.
    m_logger.SetFailureSink([this](const std::string& text) {
        QMetaObject::invokeMethod(
            this, [this, text = Q(text)] { emit loggingFailed(text); }, Qt::QueuedConnection);
    });
}

CConnView::~CConnView()
{
    m_refreshTimer.stop();
    m_logger.Stop();
    // The workers post their results to this object; they must be done before the object goes.
    // A read cannot be cut short, but it is one table dump; closing stops after its current request.
    m_bStopClosing = true;
    m_reader.WaitForDone();
    if (m_closeThread.joinable())
        m_closeThread.join();
    SetRedraw(false);
    m_model.ClearList();
    SetRedraw(true);
}

void CConnView::OnInitialUpdate()
{
    if (IsInitialized())
        return;
    CViewEx::OnInitialUpdate();
    m_settingsTable.Read(m_reg, ProgramDirectory());
    m_sortTable.Read(m_reg);
    m_columnTable.Read(m_reg);
    m_sort = ShownSort(m_sortValues.Sort(), ExtraColumns());

    SetTitle(Q(ConnTexts()[ConnText::Connections]));
    for (int column = 0; column < ConnColumnCount; ++column) {
        const ColumnSpec& spec = kColumns[column];
        InsertColumn(column, Q(ConnTexts()[spec.heading]), m_options.columnWidths[size_t(column)],
                     spec.alignment);
    }
    InsertExtraColumns();
    List()->SetTextProvider(
        [this](const RowPayload& payload, int column) { return CellText(UnpackKey(payload), column); });
    List()->SetRightClickCallback(
        [this](Qt::KeyboardModifiers, const QPoint& pos) { RequestContextMenu(kContextMenu, pos); });
    connect(List(), &CAdvListCtrl::rowDoubleClicked, this,
            [this] { emit commandRequested(ID_CONN_PROPERTY); });
    List()->SetHeadingClicks(true);
    connect(List(), &CAdvListCtrl::headingClicked, this, &CConnView::ClickHeading);
    // Keys seen before the list's own copy of one cell and the field's own Escape handling.
    List()->installEventFilter(this);
    BuildSearchField();
    UpdateArrangement();

    ApplyListOptions(m_options, ConnColumnCount);
    ApplyExtraColumns(false);

    Update();
    if (m_model.Settings().autoRefresh)
        StartRefreshTimer();
}

// ---- order, search, copy

void CConnView::BuildSearchField()
{
    m_pSearch = new QLineEdit(this);
    m_pSearch->setObjectName(QStringLiteral("connSearch"));
    m_pSearch->setPlaceholderText(tr(kSearchPlaceholder));
    m_pSearch->setAccessibleName(tr(kSearchName));
    m_pSearch->setClearButtonEnabled(true);
    if (auto* box = qobject_cast<QVBoxLayout*>(layout()))
        box->insertWidget(kSearchFieldPlace, m_pSearch);
    m_pSearch->installEventFilter(this);
    connect(m_pSearch, &QLineEdit::textChanged, this, &CConnView::SetSearchText);
}

bool CConnView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (watched == List() && key->matches(QKeySequence::Copy)) {
            CopySelection();
            return true;
        }
        if (watched == m_pSearch && key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            m_pSearch->clear();
            return true;
        }
    }
    return CViewEx::eventFilter(watched, event);
}

void CConnView::SetSearchText(const QString& text)
{
    m_search = ConnSearch(text.toStdString());
    if (m_search.Empty())
        m_searchRows.Clear(); // kept in step with the list only while searching
    UpdateArrangement();
}

void CConnView::ClickHeading(int column)
{
    m_sort = NextSort(m_sort, column);
    m_sortValues.Set(m_sort);
    m_sortTable.WriteBoth(m_reg);
    UpdateArrangement();
}

void CConnView::UpdateArrangement()
{
    CListRowModel* rows = List()->RowModel();
    if (m_sort.Active() || !m_search.Empty())
        rows->SetArranger([this](std::vector<uint32_t>& order) { ArrangeRows(order); });
    else if (rows->Arranged())
        rows->SetArranger(nullptr);
    if (m_sort.Active())
        List()->SetSortIndicator(m_sort.column, m_sort.order == ConnSortOrder::Descending
                                                    ? Qt::DescendingOrder
                                                    : Qt::AscendingOrder);
    else
        List()->SetSortIndicator(-1, Qt::AscendingOrder);
}

void CConnView::ArrangeRows(std::vector<uint32_t>& order)
{
    const CListRowModel* rows = List()->RowModel();
    const int count = rows->GetRowCount();
    m_arrangeKeys.resize(size_t(count));
    for (int row = 0; row < count; ++row)
        m_arrangeKeys[size_t(row)] = UnpackKey(rows->GetPayload(row));
    const ConnExtraColumns extra = ExtraColumns();
    const ConnRowDetails* details = nullptr;
    if (extra != 0 && (IsExtraColumn(m_sort.column) || !m_search.Empty())) {
        m_arrangeDetails.resize(size_t(count));
        for (size_t row = 0; row < m_arrangeKeys.size(); ++row)
            m_arrangeDetails[row] = DetailOf(m_arrangeKeys[row]);
        details = &m_arrangeDetails;
    }
    if (m_search.Empty()) {
        m_arranger.Arrange(m_arrangeKeys, m_sort, nullptr, order, details);
        return;
    }
    const ConnSearchTexts texts{m_model.Settings().convertPorts, &m_portNames, &m_zoneNames, extra};
    // The kept texts hold the service names of the file as it was when each row's were made.
    if (texts.convertPorts) {
        if (auto services = ServicesFile::System().Current(); services != m_searchServices) {
            m_searchServices = std::move(services);
            m_searchRows.Remake();
        }
    }
    m_searchRows.Match(m_arrangeKeys, details, m_search, texts, m_arrangeShown);
    m_arranger.Arrange(m_arrangeKeys, m_sort, &m_arrangeShown, order, details);
}

QString CConnView::SelectionText() const
{
    std::vector<int> rows = List()->GetSelectedRows();
    const CListRowModel* model = List()->RowModel();
    std::sort(rows.begin(), rows.end(),
              [model](int a, int b) { return model->ShownRow(a) < model->ShownRow(b); });
    std::vector<int> columns;
    std::vector<std::string> headings;
    for (int column = 0; column < ConnListColumnCount; ++column) {
        if (!ShowsColumn(ExtraColumns(), column))
            continue;
        columns.push_back(column);
        headings.push_back(column < ConnColumnCount ? ConnTexts()[kColumns[column].heading]
                                                    : ExtraColumnHeading(column));
    }
    std::vector<std::vector<std::string>> cells;
    for (const int row : rows) {
        std::vector<std::string>& line = cells.emplace_back();
        for (const int column : columns)
            line.push_back(GetItemText(row, column).toStdString());
    }
    return Q(TabSeparatedText(headings, cells));
}

void CConnView::CopySelection()
{
    if (GetSelectedCount() == 0)
        return;
    QGuiApplication::clipboard()->setText(SelectionText());
}

// ---- refresh

void CConnView::Update()
{
    // Nothing is read before the view's settings are.
    if (IsInitialized())
        m_reader.Request();
}

void CConnView::ApplyTableRead(ConnTableRead& read)
{
    // Names are looked up again once per refresh, so an edited services file or a renamed
    // interface shows at the next one.
    m_portNames.Clear();
    m_zoneNames.Clear();
    TakeDetails(read);
    SetRedraw(false);
    m_model.ApplyRead(read);
    if (ExtraColumns() != 0) {
        // The values change without a row coming or going: an order or search by them is made again.
        CListRowModel* rows = List()->RowModel();
        if (rows->Arranged() && ((m_sort.Active() && IsExtraColumn(m_sort.column)) || !m_search.Empty()))
            rows->Rearrange();
        else
            rows->UpdateAllRows();
    }
    SetRedraw(true);
    UpdateStatus();
}

void CConnView::WaitForTableRead()
{
    m_reader.WaitForDone();
}

void CConnView::UpdateStatus()
{
    if (m_bClosing)
        ShowCloseProgress(m_nCloseDone);
    else
        SetStatusText(Q(m_model.StatusText(std::time(nullptr))), true);
    ReportSoundFailure();
}

void CConnView::SetStatusText(const QString& text, bool store)
{
    StoreStatusText(text, store);
}

// ---- timer

void CConnView::StartRefreshTimer()
{
    const int64_t ms = int64_t(m_model.Settings().refreshTime) * 1000;
    m_refreshTimer.start(int(std::clamp<int64_t>(ms, kMinTimerMs, INT_MAX)));
}

void CConnView::RestartRefreshTimer()
{
    m_refreshTimer.stop();
    if (m_model.Settings().autoRefresh)
        StartRefreshTimer();
}

// ---- row operations of the model

namespace {

// Where a key lies in its row's payload: the local and the remote address in two words each (an
// IPv4 address in the low half of the first, the second zero), the interface and both ports in
// one word, the state, protocol and family in the last.
constexpr size_t kLocalAddrWord = 0;
constexpr size_t kRemoteAddrWord = 2;
constexpr size_t kEndpointWord = 4;
constexpr size_t kKindWord = 5;
static_assert(kKindWord < RowPayload::kWords);
static_assert(sizeof(Ip6Bytes) == 2 * sizeof(uint64_t));

constexpr int kLocalPortShift = 32;
constexpr int kRemotePortShift = 48;
constexpr int kUdpShift = 8;
constexpr int kFamilyShift = 16;
constexpr uint64_t kPortMask = 0xFFFF;
constexpr uint64_t kByteMask = 0xFF;

void PackAddress(RowPayload& payload, size_t word, bool v6, uint32_t addr, const Ip6Bytes& addr6)
{
    if (v6)
        std::memcpy(&payload.words[word], addr6.data(), addr6.size());
    else
        payload.words[word] = addr;
}

void UnpackAddress(const RowPayload& payload, size_t word, bool v6, uint32_t& addr, Ip6Bytes& addr6)
{
    if (v6)
        std::memcpy(addr6.data(), &payload.words[word], addr6.size());
    else
        addr = uint32_t(payload.words[word]);
}

} // namespace

RowPayload CConnView::PackKey(const ConnKey& key)
{
    RowPayload payload;
    const bool v6 = key.IsV6();
    PackAddress(payload, kLocalAddrWord, v6, key.localAddr, key.localAddr6);
    PackAddress(payload, kRemoteAddrWord, v6, key.remoteAddr, key.remoteAddr6);
    payload.words[kEndpointWord] = uint64_t(key.scopeId) | (key.localPort & kPortMask) << kLocalPortShift |
                                   (key.remotePort & kPortMask) << kRemotePortShift;
    payload.words[kKindWord] = (key.state & kByteMask) | uint64_t(key.udp ? 1 : 0) << kUdpShift |
                               uint64_t(key.family) << kFamilyShift;
    return payload;
}

ConnKey CConnView::UnpackKey(const RowPayload& payload)
{
    ConnKey key;
    const uint64_t kind = payload.words[kKindWord];
    key.family = (kind >> kFamilyShift & kByteMask) == uint64_t(IpFamily::V6) ? IpFamily::V6 : IpFamily::V4;
    const bool v6 = key.IsV6();
    UnpackAddress(payload, kLocalAddrWord, v6, key.localAddr, key.localAddr6);
    UnpackAddress(payload, kRemoteAddrWord, v6, key.remoteAddr, key.remoteAddr6);
    const uint64_t endpoints = payload.words[kEndpointWord];
    key.scopeId = uint32_t(endpoints);
    key.localPort = uint32_t(endpoints >> kLocalPortShift & kPortMask);
    key.remotePort = uint32_t(endpoints >> kRemotePortShift & kPortMask);
    key.state = uint32_t(kind & kByteMask);
    key.udp = uint8_t(kind >> kUdpShift & 1);
    return key;
}

void CConnView::AddListItem(const ConnItem& item, int listIndex, ItemColors colors)
{
    const int row = List()->InsertItem(listIndex, PackKey(item.key), colors);
    if (!m_search.Empty() && row >= 0)
        m_searchRows.Insert(size_t(row));
}

void CConnView::DeleteItem(int listIndex)
{
    if (List()->DeleteItem(listIndex) && !m_search.Empty())
        m_searchRows.Erase(size_t(listIndex));
}

void CConnView::SetItemColor(int listIndex, ItemColors colors)
{
    if (listIndex < 0 || listIndex >= GetItemCount()) {
        InternalError(SetItemColorErrorText(listIndex, GetItemCount()));
        return;
    }
    if (List()->GetItemColors(listIndex))
        List()->SetItemColors(listIndex, colors);
}

void CConnView::SetItemText(int listIndex, int column, const std::string& text)
{
    List()->SetItemText(listIndex, column, Q(text));
}

void CConnView::UpdateRow(int listIndex)
{
    List()->UpdateRow(listIndex);
}

void CConnView::SetRedraw(bool redraw)
{
    List()->SetRedraw(redraw);
}

int CConnView::GetItemCount() const
{
    return List()->GetItemCount();
}

void CConnView::InternalError(const std::string& message)
{
    m_boxes.Critical(this, QGuiApplication::applicationDisplayName(), Q(message));
}

// ---- settings sheet

std::unique_ptr<CSheet> CConnView::CreateSettingsSheet(QWidget* parent)
{
    ConnSettings& settings = m_model.Settings();
    m_sheetFilter = m_model.FilterRules();
    m_sheetMonitor = m_model.MonitorRules();
    auto sheet = std::make_unique<CSheet>(Q(ConnTexts()[ConnText::ConnectionSettings]), parent);
    sheet->setObjectName(QStringLiteral("connectionSettings"));
    sheet->AddPage(new CConnGeneral(settings, m_options.soundFile, ProgramDirectory(), m_boxes, *m_pFiles));
    sheet->AddPage(new CConnViewCtrl(m_options, m_columnValues));
    sheet->AddPage(new CConColor(m_model.Colors()));
    sheet->AddPage(new CConnMonitor(m_sheetMonitor, settings.monitorEnabled, m_boxes));
    sheet->AddPage(new CConnFilter(m_sheetFilter, settings.filterEnabled, m_boxes));
    return sheet;
}

void CConnView::OpenSettings(int startPage)
{
    const std::unique_ptr<CSheet> sheet = CreateSettingsSheet(window());
    if (sheet->DoModal(startPage) == QDialog::Accepted)
        ApplySettings();
}

void CConnView::ApplySettings()
{
    const Registry::Batch batch(m_reg);
    m_settingsTable.WriteSheetValues(m_reg, ConnSheetValues::General);
    ApplyListOptions(m_options, ConnColumnCount);
    if (m_model.ViewMode() == ConnModel::ModeAll) {
        SetRedraw(false);
        if (!m_model.Settings().showUdp)
            m_model.RemoveProtocol(true);
        if (!m_model.Settings().showTcp)
            m_model.RemoveProtocol(false);
        SetRedraw(true);
    }
    ApplyColours();
    m_settingsTable.WriteSheetValues(m_reg, ConnSheetValues::Colours);
    m_settingsTable.WriteSheetValues(m_reg, ConnSheetValues::ListAndSwitches);
    m_columnTable.WriteAll(m_reg);
    ApplyExtraColumns(false); // the refresh below reads what they show
    UpdatePortTexts();
    m_model.ReplaceRules(std::move(m_sheetFilter), std::move(m_sheetMonitor));
    m_sheetFilter.clear();
    m_sheetMonitor.clear();
    SetRedraw(false);
    m_model.ReapplyFilter();
    Update();
    SetRedraw(true);
    RestartRefreshTimer();
}

// ---- settings sheet support

void CConnView::ApplyColours()
{
    SetRedraw(false);
    m_model.Recolour();
    List()->RowModel()->UpdateAllRows();
    SetRedraw(true);
}

// The port columns come from the row's key as they are painted, so a changed Convert Ports shows
// on repaint. Only a TCP row with no remote port needs a text of its own.
void CConnView::UpdatePortTexts()
{
    SetRedraw(false);
    int row = 0;
    for (const ConnItem& item : m_model.Items()) {
        if (!item.visible)
            continue;
        if (!item.key.udp && HostPort(item.key.remotePort) == 0)
            SetItemText(row, ColRemotePort, NotApplicableText());
        ++row;
    }
    List()->RowModel()->UpdateAllRows();
    if (!m_search.Empty())
        List()->RowModel()->Rearrange(); // the search sees the port texts as they are shown
    SetRedraw(true);
}

// ---- rule files

int CConnView::OpenRuleFile(const std::string& path)
{
    ConnRuleList rules;
    if (const int err = ReadRules(path, rules); err != 0)
        return err;
    if (IsMonitorFile(path)) {
        m_model.SetMonitorRules(std::move(rules));
        Update();
        return 0;
    }
    m_model.SetFilterRules(std::move(rules));
    SetRedraw(false);
    m_model.ReapplyFilter();
    Update();
    SetRedraw(true);
    return 0;
}

int CConnView::SaveRuleFile(const std::string& path)
{
    const bool monitor = IsMonitorFile(path);
    return WriteRules(path, monitor ? m_model.MonitorRules() : m_model.FilterRules(), monitor);
}

void CConnView::LoadStartupRules(bool initFilter, const std::string& filterFile, bool initMonitor,
                                 const std::string& monitorFile)
{
    ConnRuleList rules;
    if (initFilter && !filterFile.empty() && ReadRules(filterFile, rules) == 0)
        m_model.SetFilterRules(std::move(rules));
    rules.clear();
    if (initMonitor && !monitorFile.empty() && ReadRules(monitorFile, rules) == 0)
        m_model.SetMonitorRules(std::move(rules));
}

// ---- list events

void CConnView::OnColumnWidthChanged(int column, int width)
{
    if (IsExtraColumn(column) && width >= 0) {
        StoreExtraWidth(column, width);
        return;
    }
    StoreColumnWidth(m_options, ConnColumnCount, column, width, m_settingsTable, m_reg);
}

// ---- commands

bool CConnView::IsActive() const
{
    return isVisible();
}

std::vector<ConnRowRef> CConnView::SelectedRows() const
{
    std::vector<ConnRowRef> refs;
    for (const int row : List()->GetSelectedRows())
        refs.push_back({row, UnpackKey(List()->GetItemPayload(row))});
    return refs;
}

QString CConnView::SelectionRemoteAddress() const
{
    const int mark = GetSelectionMark();
    return mark < 0 ? Q(NotApplicableText()) : GetItemText(mark, ColRemoteAddress);
}

void CConnView::CloseSelected()
{
    if (m_bClosing)
        return;
    std::vector<ConnKey> keys = m_model.KeysToClose(SelectedRows());
    if (keys.empty())
        return;
    if (m_closeThread.joinable())
        m_closeThread.join(); // the last close has told its outcome already
    m_bClosing = true;
    m_bStopClosing = false;
    m_nCloseTotal = keys.size();
    ShowCloseProgress(0);
    m_closeThread = std::thread([this, &ip = m_ipHelper, keys = std::move(keys)] {
        using Clock = std::chrono::steady_clock;
        // Progress at a pace the eye can follow, not once per request.
        constexpr auto kProgressEvery = std::chrono::milliseconds(100);
        auto shown = Clock::now();
        const CloseOutcome outcome = CloseConnections(ip, keys, m_bStopClosing, [&](size_t done) {
            if (Clock::now() - shown < kProgressEvery)
                return;
            shown = Clock::now();
            QMetaObject::invokeMethod(
                this, [this, done] { ShowCloseProgress(done); }, Qt::QueuedConnection);
        });
        QMetaObject::invokeMethod(
            this, [this, rc = outcome.firstRefusal] { FinishClose(rc); }, Qt::QueuedConnection);
    });
}

void CConnView::WaitForClose()
{
    if (m_closeThread.joinable())
        m_closeThread.join();
}

void CConnView::ShowCloseProgress(size_t done)
{
    m_nCloseDone = done;
    SetStatusText(tr("Closing connections: %1 of %2").arg(done).arg(m_nCloseTotal), true);
}

void CConnView::FinishClose(int firstRefusal)
{
    m_bClosing = false;
    UpdateStatus();
    // The refusal is otherwise silent; without CAP_NET_ADMIN the user would not know why.
    if (firstRefusal != 0)
        emit closeFailed(Q(CloseRefusalText(firstRefusal)));
}

void CConnView::PlayAlarmSound(bool soundEnabled, int32_t deviceId)
{
    // Add to monitor over many rows raises an alarm for each: the sound still playing answers
    // them all without a look at the file for each.
    if (m_model.Settings().soundPlay && soundEnabled && !m_alarmSound.Busy())
        m_alarmSound.Play(AlarmSound::ResolveFile(m_options.soundFile, ProgramDirectory()), deviceId);
    ReportSoundFailure();
}

// An alarm that cannot sound would otherwise be silent without a word. The device's verdict
// comes from the player's thread, so it is looked for again at each refresh.
void CConnView::ReportSoundFailure()
{
    if (const std::string text = m_alarmSound.TakeFailure(); !text.empty())
        emit alarmSoundFailed(Q(text));
}

void CConnView::SetViewMode(int mode, const QString& title)
{
    SetTitle(title);
    SetRedraw(false);
    m_model.SetViewMode(mode);
    Update();
    SetRedraw(true);
}

void CConnView::ToggleAutoRefresh()
{
    bool& on = m_model.Settings().autoRefresh;
    on = !on;
    if (on)
        StartRefreshTimer();
    else
        m_refreshTimer.stop();
}

void CConnView::ToggleMonitor()
{
    m_model.ToggleMonitor();
    m_settingsTable.Write(m_reg, kConnMonitorEnabledValue);
}

// The pass after the new rules drops the rows. A read already under way gives it: its tables are
// diffed under the rules as they are when it is applied.
void CConnView::AddToFilter()
{
    SetRedraw(false);
    m_model.AddToFilter(SelectedRows());
    if (!m_reader.InFlight())
        Update();
    SetRedraw(true);
}

// The IPv6 rows leave at once; shown again, they come back with the refresh as new rows.
void CConnView::ToggleIpv6()
{
    SetRedraw(false);
    m_model.SetShowIpv6(!m_model.Settings().showIpv6);
    Update();
    SetRedraw(true);
    m_settingsTable.Write(m_reg, kIpv6Value);
}

void CConnView::ToggleFilter()
{
    SetRedraw(false);
    m_model.ToggleFilter();
    Update();
    SetRedraw(true);
    m_settingsTable.Write(m_reg, kConnFilterEnabledValue);
}

bool CConnView::OnCommand(int id)
{
    switch (id) {
    case ID_REFRESH:
        Update();
        return true;
    case ID_CONN_AUTO_REFRESH:
        ToggleAutoRefresh();
        return true;
    case ID_CONN_ALL:
        SetViewMode(ConnModel::ModeAll, Q(ConnTexts()[ConnText::Connections]));
        return true;
    case ID_CONN_TCP:
        SetViewMode(ConnModel::ModeTcp, Q(ConnTexts()[ConnText::TcpConnections]));
        return true;
    case ID_CONN_UDP:
        SetViewMode(ConnModel::ModeUdp, Q(ConnTexts()[ConnText::UdpConnections]));
        return true;
    case ID_MONITOR_ADD:
        SetRedraw(false);
        m_model.AddToMonitor(SelectedRows());
        SetRedraw(true);
        return true;
    case ID_MONITOR_REMOVE:
        SetRedraw(false);
        m_model.RemoveFromMonitor(SelectedRows());
        SetRedraw(true);
        return true;
    case ID_MONITOR_ENABLE:
        ToggleMonitor();
        return true;
    case ID_FILTER_ADD:
        AddToFilter();
        return true;
    case ID_FILTER_ENABLE:
        ToggleFilter();
        return true;
    case ID_CONN_IPV6:
        ToggleIpv6();
        return true;
    case ID_CLOSE_CONNECTION:
        CloseSelected();
        return true;
    case ID_SEND_TO_PING:
    case ID_SEND_TO_TRACER:
        emit sendToRequested(id, SelectionRemoteAddress());
        return true;
    case ID_SETTINGS_CONNECTIONS:
        OpenSettings(kGeneralPage);
        return true;
    case ID_MONITOR_OPEN:
        OpenSettings(kMonitorPage);
        return true;
    case ID_FILTER_OPEN:
        OpenSettings(kFilterPage);
        return true;
    case ID_CONN_PROPERTY:
        emit commandRequested(id);
        return true;
    default:
        return false;
    }
}

bool CConnView::OnUpdateCommand(int id, CommandState& state)
{
    const auto check = [&](bool on) {
        state.enabled = true;
        state.checkable = true;
        state.checked = on;
    };
    const int mark = GetSelectionMark();
    switch (id) {
    case ID_REFRESH:
    case ID_CONN_ALL:
    case ID_CONN_TCP:
    case ID_CONN_UDP:
    case ID_MONITOR_OPEN:
    case ID_FILTER_OPEN:
    case ID_SETTINGS_CONNECTIONS:
        state.enabled = true;
        return true;
    case ID_CONN_AUTO_REFRESH:
        check(m_model.Settings().autoRefresh);
        return true;
    case ID_MONITOR_ENABLE:
        check(m_model.Settings().monitorEnabled);
        return true;
    case ID_FILTER_ENABLE:
        check(m_model.Settings().filterEnabled);
        return true;
    case ID_CONN_IPV6:
        check(m_model.Settings().showIpv6);
        state.enabled = IsActive();
        return true;
    case ID_MONITOR_ADD:
    case ID_MONITOR_REMOVE:
    case ID_FILTER_ADD:
    case ID_CONN_PROPERTY:
        state.enabled = GetSelectedCount() > 0;
        return true;
    case ID_CLOSE_CONNECTION:
        // One close at a time: a second would race the first for the same rows.
        state.enabled = !m_bClosing && IsActive() && mark >= 0 &&
                        GetItemText(mark, ColStatus) == Q(StateName(MIB_TCP_STATE_ESTAB));
        return true;
    case ID_SEND_TO_PING:
    case ID_SEND_TO_TRACER: {
        // The tools reach IPv6 hosts too, a link-local one through the zone its address text carries.
        const QString protocol = mark >= 0 ? GetItemText(mark, ColProtocol) : QString();
        state.enabled = protocol == Q(ProtocolText(false)) || protocol == Q(ProtocolText(false, true));
        return true;
    }
    default:
        return false;
    }
}

} // namespace corvale
