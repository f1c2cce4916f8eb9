// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace corvale {

// Entry names of the seven catalogs, one enum per catalog; each enumerator's value is its entry's
// index. Names marked (not read) belong to entries that no window shows.

enum class StatText : size_t
{
    // Numbering starts at 0 and rises by one per name, so the order of the lines is the data:
    // TcpRtoMin is 8 and IpForwarding 28. Inserting or moving a name shifts those after it, and
    // the catalog's texts have to shift with them.
    ColumnName,
    ColumnDescription,
    ColumnState,
    TcpRtoAlgorithm,
    // Not in the order of the standard TCP MIB, which numbers these other 1, constant 2,
    // MIL-STD-1778 3 and Van Jacobson 4. Here Other comes last, so a reported number needs a case
    // for each value, not an offset.
    RtoConstant,
    RtoMilStd1778,
    RtoVanJacobson,
    RtoOther,
    TcpRtoMin,
    TcpRtoMax,
    TcpMaxConn,
    TcpMaxConnVariable,
    TcpActiveOpens,
    TcpPassiveOpens,
    TcpAttemptFails,
    TcpEstabResets,
    TcpCurrEstab,
    TcpInSegs,
    TcpOutSegs,
    TcpRetransSegs,
    TcpInErrs,
    TcpOutRsts,
    TcpNumConns,
    UdpInDatagrams,
    UdpNoPorts,
    UdpInErrors,
    UdpOutDatagrams,
    UdpNumAddrs,
    IpForwarding,
    IpDefaultTtl,
    IpInReceives,
    IpInHdrErrors,
    IpInAddrErrors,
    IpForwDatagrams,
    IpInUnknownProtos,
    IpInDiscards,
    IpInDelivers,
    IpOutRequests,
    IpRoutingDiscards,
    IpOutDiscards,
    IpOutNoRoutes,
    IpReasmTimeout,
    IpReasmReqds,
    IpReasmOks,
    IpReasmFails,
    IpFragOks,
    IpFragFails,
    IpFragCreates,
    IpNumIf,
    IpNumAddr,
    IpNumRoutes,
    IcmpInMsgs,
    IcmpOutMsgs,
    IcmpInErrors,
    IcmpOutErrors,
    IcmpInDestUnreachs,
    IcmpOutDestUnreachs,
    IcmpInTimeExcds,
    IcmpOutTimeExcds,
    IcmpInParmProbs,
    IcmpOutParmProbs,
    IcmpInSrcQuenchs,
    IcmpOutSrcQuenchs,
    IcmpInRedirects,
    IcmpOutRedirects,
    IcmpInEchos,
    IcmpOutEchos,
    IcmpInEchoReps,
    IcmpOutEchoReps,
    IcmpInTimestamps,
    IcmpOutTimestamps,
    IcmpInTimestampReps,
    IcmpOutTimestampReps,
    IcmpInAddrMasks,
    IcmpOutAddrMasks,
    IcmpInAddrMaskReps,
    IcmpOutAddrMaskReps,
    // Stands one past the last entry and so equals the number of names: 77, with 76 the highest
    // valid index. It has no text of its own. A new name goes above it.
    Count
};

// Scoped enums let the same name stand in several catalogs at different positions: ColumnName is 0
// in StatText but 85 here. The compiler rejects an enumerator of one catalog as index into
// another.
enum class SysText : size_t
{
    NetHostName,
    NetDomain,
    NetDomainNotRegistered,
    NetDnsServers,
    NetNodeType,
    // Windows reports the node type as 1, 2, 4 or 8 for these four, so the distance from
    // NodeBroadcast is not the reported value less one: hybrid is 8 but stands three places on.
    NodeBroadcast,
    NodePeerToPeer,
    NodeMixed,
    NodeHybrid,
    NodeUnknown,
    NetScopeName,
    NetRoutingEnabled,
    NetWinsProxyEnabled,
    NetBiosUsesDns,
    // An entry that is not read still holds its place. Without this one and the next,
    // ArpPhysicalAddress would drop from 16 to 14, and the names after it would point at texts two
    // places too early.
    UnusedIpAddress,   // (not read)
    UnusedMaskAddress, // (not read)
    ArpPhysicalAddress,
    ArpIpAddress,
    ArpType,
    // Reverse of the MIB numbering, where other is 1, invalid 2, dynamic 3 and static 4. The route
    // types below are reversed in the same way, with remote (indirect) 4 and local (direct) 3.
    ArpTypeStatic,
    ArpTypeDynamic,
    ArpTypeInvalid,
    ArpTypeOther,
    UnusedName, // (not read)
    IfType,
    // The standard interface type numbers have gaps (other 1, Ethernet 6, token ring 9, FDDI 15,
    // PPP 23, loopback 24, SLIP 28), so a type has to be matched by value.
    IfTypeOther,
    IfTypeEthernet,
    IfTypeTokenRing,
    IfTypeFddi,
    IfTypePpp,
    IfTypeLoopback,
    IfTypeSlip,
    IfMtu,
    IfSpeed,
    IfPhysicalAddress,
    IfAdminEnabled,
    IfOperStatus,
    IfOperNonOperational,
    IfOperUnreachable,
    IfOperDisconnected,
    IfOperConnecting,
    IfOperConnected,
    IfOperOperational,
    IfInOctets,
    IfInUcastPkts,
    IfInNUcastPkts,
    IfInDiscards,
    IfInErrors,
    IfInUnknownProtos,
    IfOutOctets,
    IfOutUcastPkts,
    IfOutNUcastPkts,
    IfOutDiscards,
    IfOutErrors,
    IfOutQLen,
    IfDescription,
    InterfaceAddress,
    InterfaceSubnetMask,
    InterfaceBroadcastAddress,
    InterfaceReasmSize,
    RouteDestination,
    RouteDestinationMask,
    RoutePolicy,
    RouteNextHop,
    RouteType,
    RouteTypeRemote,
    RouteTypeLocal,
    RouteTypeInvalid,
    RouteTypeOther,
    RouteProtocol,
    RouteNextHopAs,
    RouteMetric,
    AdapterName,
    AdapterDescription,
    AdapterHardwareAddress,
    AdapterType,
    AdapterDhcpEnabled,
    AdapterIpAddressList,
    AdapterGatewayList,
    AdapterDhcpServer,
    AdapterUsesWins,
    AdapterPrimaryWins,
    AdapterSecondaryWins,
    AdapterLeaseObtained,
    AdapterLeaseExpires,
    ColumnName,
    ColumnNumber,
    ColumnDescription,
    ColumnValue,
    TagNetwork,
    TagAdapter,
    TagInterface,
    TagRoute,
    TagArp,
    ListIpAddress,
    ListSubnetMask,
    UnusedRouteTable, // (not read)
    // The view's value names, failure rows, captions and settings page texts.
    ValueYes,
    ValueNo,
    ValueNotAvailable,
    MetricUnused,
    TypeUnknown,
    // From here to ProtoBgp the order is that of the Windows route protocol numbers 3 to 14,
    // without gaps.
    ProtoNetMgmt,
    ProtoIcmp,
    ProtoEgp,
    ProtoGgp,
    ProtoHello,
    ProtoRip,
    ProtoIsIs,
    ProtoEsIs,
    ProtoCisco,
    ProtoBbn,
    ProtoOspf,
    ProtoBgp,
    // The run of small numbers ends above: Windows gives these three 10002, 10006 and 10007, so an
    // offset that fits the earlier protocols would land far outside the catalog.
    ProtoNtAutoStatic,
    ProtoNtStatic,
    ProtoNtStaticNonDod,
    NetReadFailed,
    AdapterReadFailed,
    AdapterNone,
    AdapterNoData,
    IfReadFailed,
    RouteReadFailed,
    ArpReadFailed,
    ArpNone,
    ArpNoData,
    ErrorCode, // "%d" stands for the code
    Ipv6Address,
    StatusPrefix,
    CaptionSystem,
    CaptionNetwork,
    CaptionAdapters,
    CaptionInterfaces,
    CaptionRoutes,
    CaptionArp,
    SheetTitle,
    GeneralTitle,
    GeneralButtonOptions,
    GeneralNetwork,
    GeneralAdapters,
    GeneralInterfaces,
    GeneralRoutes,
    GeneralArp,
    GeneralAdvanced,
    GeneralIfStat,
    GeneralIpInfo,
    ColorNetwork,
    ColorInterface,
    ColorAdapter,
    ColorRoutes,
    ColorArp,
    Count
};

enum class ConnText : size_t
{
    Connections,
    Protocol,
    LocalAddress,
    RemoteAddress,
    Status,
    Time, // (not read)
    TcpConnections,
    UdpConnections,
    ConnectionSettings,
    LocalPort,
    RemotePort,
    Blank, // (not read)
    // The twelve TCP states fill 12 to 23. Closing stands before LastAck, as in the Windows
    // numbering; the standard TCP MIB has these two the other way round, and Linux numbers its
    // states differently again.
    StateClosed,
    StateListen,
    StateSynSent,
    StateSynRcvd,
    StateEstablished,
    StateFinWait1,
    StateFinWait2,
    StateCloseWait,
    StateClosing,
    StateLastAck,
    StateTimeWait,
    StateDeleteTcb,
    NotApplicable,
    Count
};

enum class CommonText : size_t
{
    Unknown,
    UnknownValue,
    InvalidValue,
    Tcp,
    Udp,
    AnyProtocol,
    AnyValue,
    FieldSeparator,
    Blank,
    Comment,
    Count
};

// Entries 12 to 16 are the ICMP message tables; the others are texts.
enum class PingText : size_t
{
    HostOrAddress,
    PacketsNumber,
    Delay,
    Start,
    Clear,
    DnsResolving,
    PacketSize,
    Timeout,
    Ttl,
    DontFragment,
    PingUntilInterrupted,
    Stop,
    // This and the four names after it select whole tables, to be fetched with Table(); operator[]
    // gives an empty string for them. By the ICMP standard, a message of type 11 and code 0 is
    // entry 11 of IcmpTypes and entry 0 of TimeExceededCodes.
    UnreachableCodes,
    IcmpTypes,
    RedirectCodes,
    TimeExceededCodes,
    ParamProblemCodes,
    InvalidIcmpType,
    TimeoutBySending, // (not read)
    TimeoutByReceiving,
    Count
};

enum class TracerText : size_t
{
    Tracer,
    HostOrAddress,
    MaxHops,
    DnsResolving,
    Start,
    Stop,
    Clear,
    Timeout,
    ColumnNumber,
    ColumnIpAddress,
    ColumnHostname,
    ColumnResponseMsg,
    ColumnResponseTime,
    Count
};

enum class SettingsText : size_t
{
    OptStart,
    OptRunOnStartup,
    OptRememberChanges, // (not read)
    OptMinimizeOnStart,
    OptInitFilter,
    OptInitMonitor,
    OptBrowseFilter,
    OptBrowseMonitor,
    OptSoundControls,
    OptSelectAudioDevice,
    OptEnableSounds,
    OptTest,
    OptWaveMapper,
    OptGeneral, // (not read)
    OptSystemTray,
    OptHideOnMinimize,
    OptEnableBlinking,
    OptToolBar,
    OptTextOnButtons,
    OptLanguage,
    OptSelectLanguage,
    OptDownload,
    OptFontGroup,
    OptSelectControl,
    OptFont,
    OptInterface,
    // These six names hold 26 to 31, which keeps StatButtonOptions at 32.
    ElementViewBarFolder, // (not read)
    ElementViewBarItem,   // (not read)
    ElementBlank,         // (not read)
    ElementToolbar,       // (not read)
    ElementViewCaption,   // (not read)
    ElementViewControls,  // (not read)
    StatButtonOptions,
    StatUpdate,
    StatAutoUpdate,
    StatMilliseconds,
    StatGeneral,
    ViewFullRow,
    ViewGridlines,
    ViewColumns,
    ViewSelectedColumn,
    ViewColumnWidth,
    ViewListView,
    ViewTitle,
    ColorText,
    ColorBackground,
    ColorTitle,
    ConnColorTitle,
    ConnColorText,
    ConnColorBackground,
    ConnColorNewItem,
    ConnColorMonitorItem,
    ConnColorRemovedItem,
    RuleFilter,
    RuleMonitor,
    RuleAdd,
    RuleRemove,
    RuleRemoveAll,
    RuleEnableMonitor,
    RuleEnableFilter,
    RuleMonitorOptions,
    RuleMonitorParams,
    RuleFilterOptions,
    RuleFilterParams,
    RuleProtocol,
    RuleStatus,
    RuleLocalAddress,
    RuleLocalPort,
    RuleRemoteAddress,
    RuleRemotePort,
    RuleBlank,
    RuleTcp,
    RuleUdp,
    ConnGeneral,
    ConnButtonOptions,
    ConnDisplayTcp,
    ConnDisplayUdp,
    ConnSpecialOptions,
    ConnRefreshOptions,
    ConnEnableAutoRefresh,
    ConnRefreshInterval,
    ConnSeconds,
    ConnHighlightInterval,
    ConnConvertPorts,
    ConnSoundAlert,
    ConnEnablePlaySound,
    ConnSelectedFile,
    ConnBrowse,
    BarConnections,
    BarStatistics,
    BarSystem,
    BarUtilities,
    BarTcp,
    BarUdp,
    BarSettings,
    BarIp,
    BarIcmp,
    BarNetwork,
    BarAdapters,
    BarInterface,
    BarRoutes,
    BarArp,
    BarPing,
    BarTracer,
    // 104, one past BarTracer. A name added directly above this line moves nothing but Count,
    // while one added higher up renumbers those below it.
    Count
};

// A fixed, ordered array of interface texts, built once at start-up and read-only afterwards,
// addressed by its catalog's enum (or, for an ICMP message table, by type or code number).
template <typename Index> class TextCatalog
{
public:
    // An empty catalog, which PingCatalog::Entry needs for its table member when the entry is a
    // text. Indexing it throws.
    TextCatalog() = default;
    // Position is the only link between a text and its name, so the vector must follow the enum's
    // order without gaps. It is taken by value and moved in, so a caller passing a temporary
    // copies no strings.
    explicit TextCatalog(std::vector<std::string> texts) : m_texts(std::move(texts)) {}
    // at() checks the range: Count, or an ICMP type or code beyond the table's end, throws
    // std::out_of_range instead of reading past the vector. The reference points into the catalog
    // and must not outlive it.
    const std::string& operator[](Index index) const { return m_texts.at(size_t(index)); }
    // For a message table this is the first invalid type or code, so a number taken from a
    // received packet can be compared with it before indexing.
    size_t size() const { return m_texts.size(); }

private:
    std::vector<std::string> m_texts;
};

// An ICMP message table of the ping catalog: index = ICMP type, or the code within one type.
using MessageTable = TextCatalog<size_t>;

// The ping catalog: twelve texts, the five ICMP message tables, three texts, in one index range.
class PingCatalog
{
public:
    // Carries both kinds of content, so that texts and tables share one index range. Whoever fills
    // it sets isTable to match the member in use and leaves the other empty; nothing here enforces
    // that.
    struct Entry
    {
        std::string text;
        MessageTable table;
        bool isTable = false;
    };
    explicit PingCatalog(std::vector<Entry> entries) : m_entries(std::move(entries)) {}
    // The text of a text entry; empty for a table entry.
    const std::string& operator[](PingText index) const { return m_entries.at(size_t(index)).text; }
    // The table of a table entry; empty for a text entry.
    const MessageTable& Table(PingText index) const { return m_entries.at(size_t(index)).table; }
    // Tells a table from a text that happens to be empty, which the result of operator[] alone
    // cannot.
    bool IsTable(PingText index) const { return m_entries.at(size_t(index)).isTable; }
    // A table counts as one entry however many messages it holds, so a full catalog has 20, equal
    // to PingText::Count.
    size_t size() const { return m_entries.size(); }

private:
    std::vector<Entry> m_entries;
};

// Bind the result to a const reference: a plain auto variable would copy the whole catalog with
// its strings.
const TextCatalog<StatText>& StatTexts();
const TextCatalog<SysText>& SysTexts();
const TextCatalog<ConnText>& ConnTexts();
const TextCatalog<CommonText>& CommonTexts();
// Looking up a message takes two steps, such as PingTexts().Table(PingText::IcmpTypes)[type]; the
// second index is a plain number and throws when outside the table.
const PingCatalog& PingTexts();
const TextCatalog<TracerText>& TracerTexts();
const TextCatalog<SettingsText>& SettingsTexts();

} // namespace corvale
