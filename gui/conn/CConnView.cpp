#include "gui/conn/CConnView.h"

#include "core/shared/CommandIds.h"
#include "core/conn/AddressText.h"
#include "core/conn/ConnModelErrors.h"
#include "core/conn/RuleFile.h"
#include "platform/LinuxIpHelper.h"
#include "gui/widgets/CAdvListCtrl.h"
#include "gui/widgets/MessageBox.h"
#include "core/shared/TextCatalogs.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <algorithm>
#include <climits>
#include <ctime>
#include <memory>
#include <mutex>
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

// The system's timers do not fire faster than this.
constexpr int kMinTimerMs = 10;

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

// One read of the tables that a refresh needs, made on the worker or in line.
struct CConnView::TableRead
{
    bool tcp = false; // the TCP table was asked for
    bool udp = false;
    int tcpResult = 0;
    int udpResult = 0;
    uint32_t tcpCount = 0;
    uint32_t udpCount = 0;
    ConnSnapshot tcpRows;
    ConnSnapshot udpRows;

    void Read(IpHelper& ip)
    {
        if (tcp) {
            MibTcpTable table;
            tcpResult = ip.GetTcpTable(table, true);
            if (tcpResult == 0) {
                tcpCount = uint32_t(table.size());
                tcpRows = ConnModel::SnapshotFromTable(table);
            }
        }
        if (udp) {
            MibUdpTable table;
            udpResult = ip.GetUdpTable(table, true);
            if (udpResult == 0) {
                udpCount = uint32_t(table.size());
                udpRows = ConnModel::SnapshotFromTable(table);
            }
        }
    }
};

CConnView::CConnView(Registry& reg, IpHelper& ip, ConnAlertSink& alerts, QWidget* parent)
    : CViewEx(VIEW_CONNECTIONS, parent), m_reg(reg), m_ipHelper(ip), m_model(ip, *this, *this, alerts),
      m_settingsTable(m_model.m_settings, m_model.m_colors, m_options), m_refreshTimer(this),
      m_bBackgroundReads(dynamic_cast<LinuxIpHelper*>(&ip) != nullptr)
{
    setObjectName(QStringLiteral("connectionsView"));
    m_refreshTimer.setObjectName(QStringLiteral("refreshTimer"));
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] {
        emit refreshTimerTicked();
        Update();
    });
    m_readPool.setMaxThreadCount(1);
}

CConnView::~CConnView()
{
    m_refreshTimer.stop();
    // The worker posts its result to this object; it must be done before the object goes.
    m_readPool.waitForDone();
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

    SetTitle(Q(ConnTexts()[ConnText::Connections]));
    for (int column = 0; column < ConnColumnCount; ++column) {
        const ColumnSpec& spec = kColumns[column];
        InsertColumn(column, Q(ConnTexts()[spec.heading]), m_options.columnWidths[size_t(column)],
                     spec.alignment);
    }
    List()->SetTextProvider([this](const RowPayload& payload, int column) {
        return Q(ConnColumnText(UnpackKey(payload), column, m_model.m_settings.convertPorts, &m_portNames));
    });
    List()->SetRightClickCallback(
        [this](Qt::KeyboardModifiers, const QPoint& pos) { RequestContextMenu(kContextMenu, pos); });
    connect(List(), &CAdvListCtrl::rowDoubleClicked, this,
            [this] { emit commandRequested(ID_CONN_PROPERTY); });

    std::vector<uint32_t> widths(m_options.columnWidths.begin(), m_options.columnWidths.end());
    SetListStyle(widths.data(), int(widths.size()), m_options.gridlines, m_options.fullRow);

    Update();
    if (m_model.m_settings.autoRefresh)
        StartRefreshTimer();
}

// ---- refresh

void CConnView::Update()
{
    // Nothing is read before the view's settings are.
    if (!IsInitialized())
        return;

    TableRead read;
    read.tcp = Shows(false);
    read.udp = Shows(true);

    if (!m_bBackgroundReads) {
        read.Read(m_ipHelper);
        ApplyTableRead(read);
        return;
    }
    if (m_bReadInFlight) {
        m_bUpdatePending = true;
        return;
    }
    ReadTablesInBackground(read.tcp, read.udp);
}

void CConnView::ReadTablesInBackground(bool tcp, bool udp)
{
    m_bReadInFlight = true;
    const uint64_t generation = m_nReadGeneration;
    m_readPool.start([this, tcp, udp, generation] {
        auto read = std::make_shared<TableRead>();
        read->tcp = tcp;
        read->udp = udp;
        read->Read(m_ipHelper);
        QMetaObject::invokeMethod(
            this,
            [this, read, generation] {
                m_bReadInFlight = false;
                if (generation == m_nReadGeneration)
                    ApplyTableRead(*read);
                if (std::exchange(m_bUpdatePending, false))
                    Update();
            },
            Qt::QueuedConnection);
    });
}

bool CConnView::Shows(bool udp) const
{
    const int mode = m_model.m_nViewMode;
    if (mode == ConnModel::ModeAll)
        return udp ? m_model.m_settings.showUdp : m_model.m_settings.showTcp;
    return mode == (udp ? ConnModel::ModeUdp : ConnModel::ModeTcp);
}

// The effects of the model's Update in its order: TCP before UDP, each counter set by a successful
// read, then the status line. The whole pass is one batch of the list. A table that the view mode
// no longer shows (it changed while the read was under way) is left out, as the model's Update would.
void CConnView::ApplyTableRead(TableRead& read)
{
    // Names are looked up again once per refresh, so an edited services file shows at the next one.
    m_portNames.Clear();
    const bool showTcp = Shows(false);
    const bool showUdp = Shows(true);

    SetRedraw(false);
    if (read.tcp && read.tcpResult == 0 && showTcp) {
        m_model.m_dwTcpCount = read.tcpCount;
        m_model.Refresh(std::move(read.tcpRows), false);
    }
    if (read.udp && read.udpResult == 0 && showUdp) {
        m_model.m_dwUdpCount = read.udpCount;
        m_model.Refresh(std::move(read.udpRows), true);
    }
    SetRedraw(true);
    UpdateStatus();
}

void CConnView::WaitForTableRead()
{
    m_readPool.waitForDone();
}

void CConnView::UpdateStatus()
{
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
    const int64_t ms = int64_t(m_model.m_settings.refreshTime) * 1000;
    m_refreshTimer.start(int(std::clamp<int64_t>(ms, kMinTimerMs, INT_MAX)));
}

void CConnView::RestartRefreshTimer()
{
    m_refreshTimer.stop();
    if (m_model.m_settings.autoRefresh)
        StartRefreshTimer();
}

// ---- row operations of the model

RowPayload CConnView::PackKey(const ConnKey& key)
{
    RowPayload payload;
    payload.a = uint64_t(key.localAddr) | uint64_t(key.remoteAddr) << 32;
    payload.b = uint64_t(key.localPort & 0xFFFF) | uint64_t(key.remotePort & 0xFFFF) << 16 |
                uint64_t(key.state & 0xFF) << 32 | uint64_t(key.udp ? 1 : 0) << 40;
    return payload;
}

ConnKey CConnView::UnpackKey(const RowPayload& payload)
{
    ConnKey key;
    key.localAddr = uint32_t(payload.a);
    key.remoteAddr = uint32_t(payload.a >> 32);
    key.localPort = uint32_t(payload.b & 0xFFFF);
    key.remotePort = uint32_t(payload.b >> 16 & 0xFFFF);
    key.state = uint32_t(payload.b >> 32 & 0xFF);
    key.udp = uint8_t(payload.b >> 40 & 1);
    return key;
}

void CConnView::AddListItem(const ConnItem& item, int listIndex, ItemColors colors)
{
    List()->InsertItem(listIndex, PackKey(item.key), colors);
}

void CConnView::DeleteItem(int listIndex)
{
    List()->DeleteItem(listIndex);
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
    MessageBox::critical(this, QGuiApplication::applicationDisplayName(), Q(message));
}

// ---- settings sheet support

void CConnView::ApplyColours()
{
    SetRedraw(false);
    int row = 0;
    for (const ConnItem& item : m_model.m_arrItem) {
        if (item.visible)
            SetItemColor(row++, m_model.RowColors(item));
    }
    List()->RowModel()->UpdateAllRows();
    SetRedraw(true);
}

// The port columns come from the row's key as they are painted, so a changed Convert Ports shows
// on repaint. Only a TCP row with no remote port needs a text of its own.
void CConnView::UpdatePortTexts()
{
    SetRedraw(false);
    int row = 0;
    for (const ConnItem& item : m_model.m_arrItem) {
        if (!item.visible)
            continue;
        if (!item.key.udp && HostPort(item.key.remotePort) == 0)
            SetItemText(row, ColRemotePort, NotApplicableText());
        ++row;
    }
    List()->RowModel()->UpdateAllRows();
    SetRedraw(true);
}

// ---- rule files

int CConnView::OpenRuleFile(const std::string& path)
{
    ConnRuleList rules;
    if (const int err = ReadRules(path, rules); err != 0)
        return err;
    if (IsMonitorFile(path)) {
        m_model.m_arrMonitor = std::move(rules);
        Update();
        return 0;
    }
    {
        std::lock_guard lock(m_model.m_mtxFilter);
        m_model.m_arrFilter = std::move(rules);
    }
    SetRedraw(false);
    m_model.ReapplyFilter();
    Update();
    SetRedraw(true);
    return 0;
}

int CConnView::SaveRuleFile(const std::string& path)
{
    const bool monitor = IsMonitorFile(path);
    return WriteRules(path, monitor ? m_model.m_arrMonitor : m_model.m_arrFilter, monitor);
}

void CConnView::LoadStartupRules(bool initFilter, const std::string& filterFile, bool initMonitor,
                                 const std::string& monitorFile)
{
    if (initFilter && !filterFile.empty()) {
        ConnRuleList rules;
        if (ReadRules(filterFile, rules) == 0) {
            std::lock_guard lock(m_model.m_mtxFilter);
            m_model.m_arrFilter = std::move(rules);
        }
    }
    if (initMonitor && !monitorFile.empty())
        ReadRules(monitorFile, m_model.m_arrMonitor);
}

// ---- list events

void CConnView::OnColumnWidthChanged(int column, int width)
{
    if (column < 0 || column >= ConnColumnCount || width < 0)
        return;
    m_options.columnWidths[size_t(column)] = width;
    m_settingsTable.Write(m_reg, kConnColumnWidthValue);
}

// ---- commands

bool CConnView::IsActive() const
{
    return isVisible();
}

std::vector<int> CConnView::SelectedRows() const
{
    return List()->GetSelectedRows();
}

QString CConnView::SelectionRemoteAddress() const
{
    const int mark = GetSelectionMark();
    return mark < 0 ? Q(NotApplicableText()) : GetItemText(mark, ColRemoteAddress);
}

std::optional<ConnItem> CConnView::RowConnection(int row) const
{
    const auto portValue = [&](int column) -> uint32_t {
        const std::string text = GetItemText(row, column).toStdString();
        return text == NotApplicableText() ? 0 : PortFromText(text);
    };
    const auto addressValue = [&](int column) -> uint32_t {
        const std::string text = GetItemText(row, column).toStdString();
        return text == NotApplicableText() ? 0 : InetAddr(text);
    };
    const uint32_t localPort = portValue(ColLocalPort);
    const uint32_t localAddr = addressValue(ColLocalAddress);
    const uint32_t remoteAddr = addressValue(ColRemoteAddress);
    const uint32_t remotePort = portValue(ColRemotePort);
    for (const ConnItem& item : m_model.m_arrItem) {
        const ConnKey& k = item.key;
        if (k.localAddr == localAddr && k.localPort == localPort && k.remoteAddr == remoteAddr &&
            k.remotePort == remotePort)
            return item;
    }
    return std::nullopt;
}

int CConnView::CloseSelected()
{
    const QString tcp = Q(ProtocolText(false));
    int firstFailure = 0;
    for (const int row : SelectedRows()) {
        if (GetItemText(row, ColProtocol) != tcp)
            continue;
        // A LISTEN row among the selected connections is a listener, never closed.
        if (const std::optional<ConnItem> item = RowConnection(row);
            item && item->key.state != MIB_TCP_STATE_LISTEN) {
            const int rc = m_model.CloseConnection(*item);
            if (firstFailure == 0 && IsCloseRefusal(rc))
                firstFailure = rc;
        }
    }
    return firstFailure;
}

void CConnView::PlayAlarmSound(bool soundEnabled, int32_t deviceId)
{
    if (m_model.m_settings.soundPlay && soundEnabled)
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
    m_model.m_nViewMode = mode;
    SetRedraw(false);
    if (mode == ConnModel::ModeTcp) {
        m_model.RemoveProtocol(true);
    } else if (mode == ConnModel::ModeUdp) {
        m_model.RemoveProtocol(false);
    } else {
        if (!m_model.m_settings.showUdp)
            m_model.RemoveProtocol(true);
        if (!m_model.m_settings.showTcp)
            m_model.RemoveProtocol(false);
    }
    Update();
    SetRedraw(true);
}

void CConnView::ToggleAutoRefresh()
{
    bool& on = m_model.m_settings.autoRefresh;
    on = !on;
    if (on)
        StartRefreshTimer();
    else
        m_refreshTimer.stop();
}

void CConnView::ToggleMonitor()
{
    m_model.m_settings.monitorEnabled = !m_model.m_settings.monitorEnabled;
    m_settingsTable.Write(m_reg, kConnMonitorEnabledValue);
}

// The model's own refresh follows the rules it adds, reading the tables in line; a background read
// begun before it would bring back what the new rules hide, so its result is dropped.
void CConnView::AddToFilter()
{
    ++m_nReadGeneration;
    SetRedraw(false);
    m_model.AddToFilter(SelectedRows());
    SetRedraw(true);
    UpdateStatus();
}

void CConnView::ToggleFilter()
{
    m_model.m_settings.filterEnabled = !m_model.m_settings.filterEnabled;
    SetRedraw(false);
    m_model.ReapplyFilter();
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
        m_model.AddToMonitor(SelectedRows());
        return true;
    case ID_MONITOR_REMOVE:
        m_model.RemoveFromMonitor(SelectedRows());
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
    case ID_CLOSE_CONNECTION:
        // The refusal is otherwise silent; without CAP_NET_ADMIN the user would not know why.
        if (const int rc = CloseSelected(); rc != 0)
            emit closeFailed(Q(CloseRefusalText(rc)));
        return true;
    case ID_SEND_TO_PING:
    case ID_SEND_TO_TRACER:
        emit sendToRequested(id, SelectionRemoteAddress());
        return true;
    case ID_MONITOR_OPEN:
    case ID_FILTER_OPEN:
    case ID_SETTINGS_CONNECTIONS:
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
        check(m_model.m_settings.autoRefresh);
        return true;
    case ID_MONITOR_ENABLE:
        check(m_model.m_settings.monitorEnabled);
        return true;
    case ID_FILTER_ENABLE:
        check(m_model.m_settings.filterEnabled);
        return true;
    case ID_MONITOR_ADD:
    case ID_MONITOR_REMOVE:
    case ID_FILTER_ADD:
    case ID_CONN_PROPERTY:
        state.enabled = GetSelectedCount() > 0;
        return true;
    case ID_CLOSE_CONNECTION:
        state.enabled =
            IsActive() && mark >= 0 && GetItemText(mark, ColStatus) == Q(StateName(MIB_TCP_STATE_ESTAB));
        return true;
    case ID_SEND_TO_PING:
    case ID_SEND_TO_TRACER:
        state.enabled = mark >= 0 && GetItemText(mark, ColProtocol) == Q(ProtocolText(false));
        return true;
    default:
        return false;
    }
}

} // namespace corvale
