// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/shared/TextCatalogs.h"

namespace corvale {
namespace {

// Compiled-in English texts. Every table pairs each text with the name of its index, in index
// order; the compiler checks the order, so a name always reads the text written beside it.

template <typename Index> struct Entry
{
    // The enumerator that the text belongs to, kept so that the order check can compare it with
    // the entry's position.
    Index index;
    // Points at a string literal, which lasts for the whole run; the catalogs hold their own
    // copies.
    const char* text;
};

// Evaluated in the static_assert of a catalog. It compares the count and then each position, so a
// missing, extra, doubled or swapped entry stops the build. The wording is beyond its reach: two
// texts exchanged beside the right names still pass. The array is taken by reference because that
// keeps its length N in the type.
template <typename Index, size_t N> constexpr bool InIndexOrder(const Entry<Index> (&entries)[N])
{
    // Count has to follow the last index, so that its value equals the number of entries. This
    // catches a table that stops short, whose entries could all stand in the right places and pass
    // the loop below.
    if (N != size_t(Index::Count))
        return false;
    for (size_t i = 0; i < N; ++i) {
        // Position i must hold the enumerator of value i. If entries 3 and 4 change places, i = 3
        // finds the value 4 and the check fails. An index listed twice fails too, as one value
        // cannot equal two positions.
        if (size_t(entries[i].index) != i)
            return false;
    }
    // Here the values are known to run from 0 to N - 1 without a gap, so an enumerator's value can
    // serve as a position.
    return true;
}

// Copies the texts in table order and drops the indexes. From then on position is the one link
// between an enumerator and its text, so the result is right only for a table that has passed
// InIndexOrder.
template <typename Index, size_t N> TextCatalog<Index> Build(const Entry<Index> (&entries)[N])
{
    std::vector<std::string> texts;
    // The number of texts is known, so the vector allocates once and no string is moved while it
    // grows.
    texts.reserve(N);
    for (const Entry<Index>& entry : entries)
        texts.emplace_back(entry.text);
    // The local vector is not needed after this, so it is handed over as an rvalue.
    return TextCatalog<Index>(std::move(texts));
}

} // namespace

// Each catalog is built on first use (thread-safe) and never changes.

const TextCatalog<StatText>& StatTexts()
{
    using enum StatText;
    // A new text needs its enumerator and its entry at the same place in one change, or the build
    // stops. Wordings may repeat: "Received datagrams" belongs to both UdpInDatagrams and
    // IpInReceives, so a text does not lead back to one index. The short names come from the using
    // enum above, which ends with the function; that is why ColumnName can also be an enumerator
    // of SysText.
    static constexpr Entry<StatText> entries[] = {
        {ColumnName, "Name"},
        {ColumnDescription, "Description"},
        {ColumnState, "State"},
        {TcpRtoAlgorithm, "Retransmission time-out (RTO) algorithm"},
        {RtoConstant, "Constant Time-out"},
        {RtoMilStd1778, "MIL-STD-1778 Appendix B"},
        {RtoVanJacobson, "Van Jacobson's Algorithm"},
        {RtoOther, "Other"},
        {TcpRtoMin, "Minimum retransmission time-out"},
        {TcpRtoMax, "Maximum retransmission time-out"},
        {TcpMaxConn, "Maximum number of connections"},
        {TcpMaxConnVariable, "Variable"},
        {TcpActiveOpens, "Active opens"},
        {TcpPassiveOpens, "Passive opens"},
        {TcpAttemptFails, "Failed connection attempts"},
        {TcpEstabResets, "Reset established connections"},
        {TcpCurrEstab, "Established connections"},
        {TcpInSegs, "Received segments"},
        {TcpOutSegs, "Transmitted segments"},
        {TcpRetransSegs, "Retransmitted segments"},
        {TcpInErrs, "Received errors"},
        {TcpOutRsts, "Transmitted segments with reset flag"},
        {TcpNumConns, "Cumulative number of connections"},
        {UdpInDatagrams, "Received datagrams"},
        {UdpNoPorts, "Discarded due to invalid port"},
        {UdpInErrors, "Erroneous datagrams"},
        {UdpOutDatagrams, "Transmitted datagrams"},
        {UdpNumAddrs, "Number of entries in the UDP listened table"},
        {IpForwarding, "IP forwarding enabled"},
        {IpDefaultTtl, "Default time-to-live (TTL)"},
        {IpInReceives, "Received datagrams"},
        {IpInHdrErrors, "Datagrams with header errors"},
        {IpInAddrErrors, "Datagrams with address errors"},
        {IpForwDatagrams, "Forwarded datagrams"},
        {IpInUnknownProtos, "Unknown protocol datagrams"},
        {IpInDiscards, "Discarded datagrams"},
        {IpInDelivers, "Delivered datagrams"},
        {IpOutRequests, "Outgoing datagram requests"},
        {IpRoutingDiscards, "Discarded outgoing datagrams"},
        {IpOutDiscards, "Discarded transmitted datagrams"},
        {IpOutNoRoutes, "Discarded due to no route"},
        {IpReasmTimeout, "Reassemby timeout"},
        {IpReasmReqds, "Reassembly required datagrams"},
        {IpReasmOks, "Successfully reassembled datagrams"},
        {IpReasmFails, "Failed reassembled datagrams"},
        {IpFragOks, "Succesfully fragmented datagrams"},
        {IpFragFails, "Failed fragmented datagrams"},
        {IpFragCreates, "Fragments created"},
        {IpNumIf, "Number of interfaces"},
        {IpNumAddr, "Number of IP addresses"},
        {IpNumRoutes, "Number of routes"},
        {IcmpInMsgs, "Messages received"},
        {IcmpOutMsgs, "Messages sent"},
        {IcmpInErrors, "Errors received"},
        {IcmpOutErrors, "Errors sent"},
        {IcmpInDestUnreachs, "Destination unreachable messages received"},
        {IcmpOutDestUnreachs, "Destination unreachable messages sent"},
        {IcmpInTimeExcds, "Time-to-live exceeded messages received"},
        {IcmpOutTimeExcds, "Time-to-live exceeded messages sent"},
        {IcmpInParmProbs, "Parameter problem messages received"},
        {IcmpOutParmProbs, "Parameter problem messagess sent"},
        {IcmpInSrcQuenchs, "Source quench messages received"},
        {IcmpOutSrcQuenchs, "Source quench messages sent"},
        {IcmpInRedirects, "Redirection messages received"},
        {IcmpOutRedirects, "Redirection messages sent"},
        {IcmpInEchos, "Echo requests received"},
        {IcmpOutEchos, "Echo requests sent"},
        {IcmpInEchoReps, "Echo replies received"},
        {IcmpOutEchoReps, "Echo replies sent"},
        {IcmpInTimestamps, "Time-stamp requests received"},
        {IcmpOutTimestamps, "Time-stamp requests sent"},
        {IcmpInTimestampReps, "Time-stamp replies received"},
        {IcmpOutTimestampReps, "Time-stamp replies sent"},
        {IcmpInAddrMasks, "Address mask requests received"},
        {IcmpOutAddrMasks, "Address mask requests sent"},
        {IcmpInAddrMaskReps, "Address mask replies received"},
        {IcmpOutAddrMaskReps, "Address mask replies sent"},
    };
    // The check has to happen on this array, because the catalog made from it no longer holds the
    // indexes and could not reveal a wrong order.
    static_assert(InIndexOrder(entries));
    // If building throws, for example when memory runs out, the static counts as not initialised
    // and the next call tries again.
    static const TextCatalog<StatText> catalog = Build(entries);
    // The reference stays valid until static objects are destroyed at program exit, so a caller
    // may keep it instead of asking again.
    return catalog;
}

// Holds labels, values, window captions, failure messages and one format pattern side by side in a
// single index range. Nothing in a text tells which of these it is, so a caller has to know the
// role of the index it passes.
const TextCatalog<SysText>& SysTexts()
{
    using enum SysText;
    // ErrorCode is a printf-style pattern that takes one int, so 5 gives "Error: 5"; a new wording
    // must keep the %d. ListIpAddress and ListSubnetMask begin with four spaces and StatusPrefix
    // ends with one, and these blanks are part of the text. Entries whose names begin with Unused
    // still hold a position: taking one out means taking out its enumerator too, which lowers the
    // value of each later one by one.
    static constexpr Entry<SysText> entries[] = {
        {NetHostName, "Host name"},
        {NetDomain, "Domain"},
        {NetDomainNotRegistered, "Not registered"},
        {NetDnsServers, "DNS servers used by the local computer:"},
        {NetNodeType, "Node type"},
        {NodeBroadcast, "Broadcast"},
        {NodePeerToPeer, "Peer-to-peer"},
        {NodeMixed, "Mixed"},
        {NodeHybrid, "Hybrid"},
        {NodeUnknown, "Unknown"},
        {NetScopeName, "DHCP scope name"},
        {NetRoutingEnabled, "IP routing enabled"},
        {NetWinsProxyEnabled, "WINS proxy enabled"},
        {NetBiosUsesDns, "NetBIOS resolution uses DNS"},
        {UnusedIpAddress, "IP address"},
        {UnusedMaskAddress, "Mask address"},
        {ArpPhysicalAddress, "Physical address"},
        {ArpIpAddress, "IP address"},
        {ArpType, "Type"},
        {ArpTypeStatic, "Static"},
        {ArpTypeDynamic, "Dynamic"},
        {ArpTypeInvalid, "Invalid"},
        {ArpTypeOther, "Other"},
        {UnusedName, "Name"},
        {IfType, "Type"},
        {IfTypeOther, "Other"},
        {IfTypeEthernet, "Ethernet"},
        {IfTypeTokenRing, "TokenRing"},
        {IfTypeFddi, "FDDI"},
        {IfTypePpp, "PPP"},
        {IfTypeLoopback, "Loopback"},
        {IfTypeSlip, "SLIP"},
        {IfMtu, "Maximum Transmission Unit (MTU)"},
        {IfSpeed, "Speed (bits per second)"},
        {IfPhysicalAddress, "Physical address"},
        {IfAdminEnabled, "Administratively enabled"},
        {IfOperStatus, "Operational status"},
        {IfOperNonOperational, "Non Operational"},
        {IfOperUnreachable, "Unreachable"},
        {IfOperDisconnected, "Disconnected"},
        {IfOperConnecting, "Connecting"},
        {IfOperConnected, "Connected"},
        {IfOperOperational, "Operational"},
        {IfInOctets, "Octets of data received"},
        {IfInUcastPkts, "Unicast packets received"},
        {IfInNUcastPkts, "Non-unicast packets received"},
        {IfInDiscards, "Discarded packets"},
        {IfInErrors, "Discarded erroneous packets"},
        {IfInUnknownProtos, "Discarded packets with unknown protocol"},
        {IfOutOctets, "Octets of data sent"},
        {IfOutUcastPkts, "Unicast packets sent"},
        {IfOutNUcastPkts, "Non-unicast packets sent"},
        {IfOutDiscards, "Discarded packets sent"},
        {IfOutErrors, "Discarded erroneous packets sent"},
        {IfOutQLen, "Output queue length"},
        {IfDescription, "Description"},
        {InterfaceAddress, "Interface address"},
        {InterfaceSubnetMask, "Subnet mask"},
        {InterfaceBroadcastAddress, "Broadcast address"},
        {InterfaceReasmSize, "Maximum re-assembly size for received datagrams"},
        {RouteDestination, "Destination IP address"},
        {RouteDestinationMask, "Destination subnet mask"},
        {RoutePolicy, "Conditions for multi-path route"},
        {RouteNextHop, "Next-hop address"},
        {RouteType, "Route type"},
        {RouteTypeRemote, "Remote"},
        {RouteTypeLocal, "Local"},
        {RouteTypeInvalid, "Invalid"},
        {RouteTypeOther, "Other"},
        {RouteProtocol, "Route protocol"},
        {RouteNextHopAs, "Autonomous system number of the next hop"},
        {RouteMetric, "Metric"},
        {AdapterName, "Name"},
        {AdapterDescription, "Description"},
        {AdapterHardwareAddress, "Hardware address"},
        {AdapterType, "Type"},
        {AdapterDhcpEnabled, "DHCP enabled"},
        {AdapterIpAddressList, "List of IP addresses:"},
        {AdapterGatewayList, "Default Gateway:"},
        {AdapterDhcpServer, "DHCP server"},
        {AdapterUsesWins, "Uses WINS"},
        {AdapterPrimaryWins, "Primary WINS server"},
        {AdapterSecondaryWins, "Secondary WINS server"},
        {AdapterLeaseObtained, "DHCP lease obtained"},
        {AdapterLeaseExpires, "DHCP lease expires"},
        {ColumnName, "Name"},
        {ColumnNumber, "#"},
        {ColumnDescription, "Description"},
        {ColumnValue, "Value"},
        {TagNetwork, "NET"},
        {TagAdapter, "Adapter"},
        {TagInterface, "IF"},
        {TagRoute, "IP"},
        {TagArp, "ARP"},
        {ListIpAddress, "    IP Address"},
        {ListSubnetMask, "    Subnet Mask"},
        {UnusedRouteTable, "Table of IP route entries:"},
        {ValueYes, "Yes"},
        {ValueNo, "No"},
        {ValueNotAvailable, "N/A"},
        {MetricUnused, "Unused"},
        {TypeUnknown, "???"},
        {ProtoNetMgmt, "NETMGMT"},
        {ProtoIcmp, "ICMP"},
        {ProtoEgp, "EGP"},
        {ProtoGgp, "GGP"},
        {ProtoHello, "HELLO"},
        {ProtoRip, "RIP"},
        {ProtoIsIs, "IS IS"},
        {ProtoEsIs, "ES IS"},
        {ProtoCisco, "CISCO"},
        {ProtoBbn, "BBN"},
        {ProtoOspf, "OSPF"},
        {ProtoBgp, "BGP"},
        {ProtoNtAutoStatic, "NT_AUTOSTATIC"},
        {ProtoNtStatic, "NT_STATIC"},
        {ProtoNtStaticNonDod, "NT_STATIC_NON_DOD"},
        {NetReadFailed, "Reading parametres are failed"},
        {AdapterReadFailed, "Reading adapters info are failed"},
        {AdapterNone, "No adapter information exists for the local computer"},
        {AdapterNoData, "No data"},
        {IfReadFailed, "Reading interface table are failed"},
        {RouteReadFailed, "Reading IP route entries are failed"},
        {ArpReadFailed, "Reading ARP table are failed"},
        {ArpNone, "No entries in ARP cache"},
        {ArpNoData, "No Data"},
        {ErrorCode, "Error: %d"},
        {Ipv6Address, "IPv6 address"},
        {StatusPrefix, "System: "},
        {CaptionSystem, "System Properties"},
        {CaptionNetwork, "Network Parameters"},
        {CaptionAdapters, "Adapter Information"},
        {CaptionInterfaces, "Interface Information"},
        {CaptionRoutes, "IP routing table"},
        {CaptionArp, "Address Resolution Protocol (ARP)"},
        {SheetTitle, "System Settings"},
        {GeneralTitle, "General"},
        {GeneralButtonOptions, "Button Options"},
        {GeneralNetwork, "Network"},
        {GeneralAdapters, "Adapters"},
        {GeneralInterfaces, "Interfaces"},
        {GeneralRoutes, "Routes"},
        {GeneralArp, "ARP"},
        {GeneralAdvanced, "Advanced"},
        {GeneralIfStat, "Show interface statistics"},
        {GeneralIpInfo, "Show IP routes additional information"},
        {ColorNetwork, "Network"},
        {ColorInterface, "Interface"},
        {ColorAdapter, "Adapter"},
        {ColorRoutes, "Routes"},
        {ColorArp, "ARP"},
    };
    // In a table this long a slip is hard to see. Without the check, leaving out IfTypeFddi would
    // move IfTypePpp and all later texts one place forward, and each would be read under its
    // neighbour's name.
    static_assert(InIndexOrder(entries));
    // The index type and the length are deduced from the array, so this line stays as it is when
    // the table grows.
    static const TextCatalog<SysText> catalog = Build(entries);
    return catalog;
}

// Supplies the titles, column heads and state names for connections from one catalog that all
// callers share.
const TextCatalog<ConnText>& ConnTexts()
{
    using enum ConnText;
    // The twelve state names stand together at positions 12 to 23, right after Blank at 11. The
    // state at place n of that run, counted from 1, has index 11 + n: StateEstablished is the
    // fifth and has index 16. Moving a state together with its enumerator passes the check, but it
    // would upset any code that computes an index from a state number.
    static constexpr Entry<ConnText> entries[] = {
        {Connections, "Connections"},
        {Protocol, "Protocol"},
        {LocalAddress, "Local Address"},
        {RemoteAddress, "Remote Address"},
        {Status, "Status"},
        {Time, "Time"},
        {TcpConnections, "TCP Connections"},
        {UdpConnections, "UDP Connections"},
        {ConnectionSettings, "Connection Settings"},
        {LocalPort, "Local Port"},
        {RemotePort, "Remote Port"},
        {Blank, ""},
        {StateClosed, "CLOSED"},
        {StateListen, "LISTEN"},
        {StateSynSent, "SYN_SENT"},
        {StateSynRcvd, "SYN_RCVD"},
        {StateEstablished, "ESTABLISHED"},
        {StateFinWait1, "FIN_WAIT1"},
        {StateFinWait2, "FIN_WAIT2"},
        {StateCloseWait, "CLOSE_WAIT"},
        {StateClosing, "CLOSING"},
        {StateLastAck, "LAST_ACK"},
        {StateTimeWait, "TIME_WAIT"},
        {StateDeleteTcb, "DELETE_TCB"},
        {NotApplicable, "N/A"},
    };
    // With 25 entries, NotApplicable must have the value 24 and Count 25.
    static_assert(InIndexOrder(entries));
    static const TextCatalog<ConnText> catalog = Build(entries);
    return catalog;
}

// Supplies short texts that belong to no single view, such as protocol names and the marks for any
// value.
const TextCatalog<CommonText>& CommonTexts()
{
    using enum CommonText;
    // AnyProtocol gives "ANY" while AnyValue gives "*", so the two are not interchangeable where a
    // text is compared. FieldSeparator includes the space after its semicolon; code that splits on
    // it has to expect both characters.
    static constexpr Entry<CommonText> entries[] = {
        {Unknown, "Unknown"},
        {UnknownValue, "Unknown value"},
        {InvalidValue, "Invalid value"},
        {Tcp, "TCP"},
        {Udp, "UDP"},
        {AnyProtocol, "ANY"},
        {AnyValue, "*"},
        {FieldSeparator, "; "},
        {Blank, ""},
        {Comment, "//"},
    };
    // Ten entries: Comment must have the value 9 and Count 10.
    static_assert(InIndexOrder(entries));
    static const TextCatalog<CommonText> catalog = Build(entries);
    return catalog;
}

// Differs from the other catalogs in that some indexes stand for one text and others for a list of
// messages chosen by number. Build cannot make such a mix, so the entries are filled by index in
// two passes, plain texts first and lists second, and then handed to the catalog.
const PingCatalog& PingTexts()
{
    using enum PingText;
    // Each text is placed by its index, so the order of these lines does not affect the result.
    // The array is shorter than the catalog because the indexes of the message lists are filled
    // separately. In "&Start" the & marks the S as access key, by the convention of Windows dialog
    // texts.
    static constexpr Entry<PingText> texts[] = {
        {HostOrAddress, "Host or IP address:"},
        {PacketsNumber, "Packets number:"},
        {Delay, "Delay, ms:"},
        {Start, "&Start"},
        {Clear, "&Clear"},
        {DnsResolving, "DNS resolving"},
        {PacketSize, "Packet size:"},
        {Timeout, "Timeout, s:"},
        {Ttl, "TTL:"},
        {DontFragment, "Don't fragment"},
        {PingUntilInterrupted, "Ping until interrupted"},
        {Stop, "&Stop"},
        {InvalidIcmpType, "Invalid ICMP type"},
        {TimeoutBySending, "Timeout by sending"},
        {TimeoutByReceiving, "Timeout by receiving"},
    };
    // Pairs an index with its list of messages. It owns strings in a vector, so unlike the texts
    // above it is made at run time and not as a constexpr array.
    struct Table
    {
        // The slot of the catalog that the list fills. It is used directly as a vector index, so
        // it must be below PingText::Count.
        PingText index;
        // Message n stands at position n, counted from 0. The lists differ in length: 16 for
        // UnreachableCodes, 19 for IcmpTypes, 4 for RedirectCodes and 2 for each of the others.
        std::vector<std::string> texts;
    };
    // The lambda is called on the spot, which allows several statements to prepare the catalog and
    // still leaves it const. Its local tables and entries are gone once the catalog is made.
    static const PingCatalog catalog = [] {
        // The number in an ICMP message is the position in its list: type 3 reads "Dest.
        // unreachable", and code 3 in UnreachableCodes reads "Dest. port unreachable". The filler
        // entries must therefore stay. With one of the two after "Echo reply" removed, type 3
        // would read "Source quench". The lists end at their last named or filler position, so
        // type 18 is the highest that IcmpTypes covers.
        const Table tables[] = {
            {UnreachableCodes,
             {"Dest. net unreachable", "Dest. host unreachable", "Dest. protocol unreachable",
              "Dest. port unreachable", "Fragmentation needed and DF set", "Source route failed", "", "", "",
              "", "", "", "", "", "", ""}},
            // Index = ICMP type.
            {IcmpTypes,
             {"Echo reply", "", "", "Dest. unreachable", "Source quench", "Redirect", "", "", "Echo request",
              "", "", "Time exceeded", "Parameter problem", "Timestamp request", "Timestamp reply",
              "Information request", "Information reply", "Address mask request", "Address mask reply"}},
            {RedirectCodes,
             {"Redirect network", "Redirect host", "Redirect type of service and network",
              "Redirect type of service and host"}},
            {TimeExceededCodes, {"Time to live exceeded", "Frag reassembly time exceeded"}},
            {ParamProblemCodes, {"Invalid IP header", "No wanting parameter"}},
        };
        // Made at full size with default entries, so that the loops can assign in any order. An
        // index that neither loop names keeps its default entry.
        std::vector<PingCatalog::Entry> entries(static_cast<size_t>(PingText::Count));
        // Only the text member is set here; the other members keep their defaults.
        for (const Entry<PingText>& text : texts)
            entries[size_t(text.index)].text = text.text;
        // Here the whole entry is replaced, with the list and with true as its third member. As
        // this loop runs second, a list would wipe out a plain text of the same index, so the two
        // arrays must name different indexes.
        for (const Table& table : tables)
            entries[size_t(table.index)] = {std::string(), MessageTable(table.texts), true};
        return PingCatalog(std::move(entries));
    }();
    return catalog;
}

// Supplies the labels and column heads of the tracer. Some wordings, such as "DNS resolving" and
// "Timeout, s:", also stand in PingTexts. The two catalogs share nothing, so a new wording must be
// entered in both if they are to stay alike.
const TextCatalog<TracerText>& TracerTexts()
{
    using enum TracerText;
    // The labels take positions 0 to 7 and the column heads 8 to 12, from ColumnNumber to
    // ColumnResponseTime. A new label among the first group moves the value of each column index
    // up by one.
    static constexpr Entry<TracerText> entries[] = {
        {Tracer, "Tracer"},
        {HostOrAddress, "Host or IP address:"},
        {MaxHops, "Max Hops:"},
        {DnsResolving, "DNS resolving"},
        {Start, "&Start"},
        {Stop, "&Stop"},
        {Clear, "&Clear"},
        {Timeout, "Timeout, s:"},
        {ColumnNumber, "#"},
        {ColumnIpAddress, "IP Address"},
        {ColumnHostname, "Hostname"},
        {ColumnResponseMsg, "Response Msg"},
        {ColumnResponseTime, "Response Time"},
    };
    // Thirteen entries: ColumnResponseTime must have the value 12 and Count 13.
    static_assert(InIndexOrder(entries));
    static const TextCatalog<TracerText> catalog = Build(entries);
    return catalog;
}

// Supplies the texts of the settings pages and of the view bar. The first part of each name gives
// its group, which keeps equal wordings apart: "Colors" is stored under both ColorTitle and
// ConnColorTitle, and either can be reworded without touching the other.
const TextCatalog<SettingsText>& SettingsTexts()
{
    using enum SettingsText;
    // The letter after an & is the access key: E in "R&emember all changes", W in "Bro&wse". The
    // Opt texts use R, E, M, F, O, B, W, N and T once each, so a further one needs a letter
    // outside that set to stay distinct. The & is part of the stored text and remains in it when
    // the text is used elsewhere.
    static constexpr Entry<SettingsText> entries[] = {
        {OptStart, "Start"},
        {OptRunOnStartup, "&Run on Windows startup"},
        {OptRememberChanges, "R&emember all changes"},
        {OptMinimizeOnStart, "&Minimize on program start"},
        {OptInitFilter, "Init &filter settings"},
        {OptInitMonitor, "Init m&onitor settings"},
        {OptBrowseFilter, "&Browse"},
        {OptBrowseMonitor, "Bro&wse"},
        {OptSoundControls, "Sound Controls"},
        {OptSelectAudioDevice, "Select audio device:"},
        {OptEnableSounds, "E&nable play sounds"},
        {OptTest, "&Test"},
        {OptWaveMapper, "Wave Mapper"},
        {OptGeneral, "General"},
        {OptSystemTray, "System Tray"},
        {OptHideOnMinimize, "Hide from taskbar on minimization"},
        {OptEnableBlinking, "Enable blinking"},
        {OptToolBar, "ToolBar"},
        {OptTextOnButtons, "Display text on buttons"},
        {OptLanguage, "Language"},
        {OptSelectLanguage, "Select program language:"},
        {OptDownload, "Download"},
        {OptFontGroup, "Font"},
        {OptSelectControl, "Select control:"},
        {OptFont, "Font"},
        {OptInterface, "Interface"},
        {ElementViewBarFolder, "ViewBar.Folder"},
        {ElementViewBarItem, "ViewBar.Item"},
        {ElementBlank, ""},
        {ElementToolbar, "Toolbar"},
        {ElementViewCaption, "View.Caption"},
        {ElementViewControls, "View.Controls"},
        {StatButtonOptions, "Button Options"},
        {StatUpdate, "Update"},
        {StatAutoUpdate, "Automatically update statistics"},
        {StatMilliseconds, "ms"},
        {StatGeneral, "General"},
        {ViewFullRow, "Select a full row"},
        {ViewGridlines, "Displays gridlines around items and subitems"},
        {ViewColumns, "Columns"},
        {ViewSelectedColumn, "Selected column:"},
        {ViewColumnWidth, "Column width (in pixels):"},
        {ViewListView, "List View"},
        {ViewTitle, "View"},
        {ColorText, "Text Color"},
        {ColorBackground, "Background Color"},
        {ColorTitle, "Colors"},
        {ConnColorTitle, "Colors"},
        {ConnColorText, "Text Color"},
        {ConnColorBackground, "Background Color"},
        {ConnColorNewItem, "New Item"},
        {ConnColorMonitorItem, "Monitor Item"},
        {ConnColorRemovedItem, "Removed Item"},
        {RuleFilter, "Filter"},
        {RuleMonitor, "Monitor"},
        {RuleAdd, "&Add"},
        {RuleRemove, "&Remove"},
        {RuleRemoveAll, "&Remove All"},
        {RuleEnableMonitor, "Enable Monitor"},
        {RuleEnableFilter, "Enable Filter"},
        {RuleMonitorOptions, "Monitor Options"},
        {RuleMonitorParams, "Monitor Params:"},
        {RuleFilterOptions, "Filter Options"},
        {RuleFilterParams, "Filter Params:"},
        {RuleProtocol, "Protocol:"},
        {RuleStatus, "Status:"},
        {RuleLocalAddress, "Local Address:"},
        {RuleLocalPort, "Local Port:"},
        {RuleRemoteAddress, "Remote Address:"},
        {RuleRemotePort, "Remote Port:"},
        {RuleBlank, ""},
        {RuleTcp, "TCP"},
        {RuleUdp, "UDP"},
        {ConnGeneral, "General"},
        {ConnButtonOptions, "Button Options"},
        {ConnDisplayTcp, "Display TCP"},
        {ConnDisplayUdp, "Display UDP"},
        {ConnSpecialOptions, "Special Options"},
        {ConnRefreshOptions, "Refresh Options"},
        {ConnEnableAutoRefresh, "Enable Auto Refresh"},
        {ConnRefreshInterval, "Refresh time interval:"},
        {ConnSeconds, "seconds"},
        {ConnHighlightInterval, "Highlight time interval:"},
        {ConnConvertPorts, "Convert ports to service names"},
        {ConnSoundAlert, "Sound Alert"},
        {ConnEnablePlaySound, "Enable play sound"},
        {ConnSelectedFile, "Selected file:"},
        {ConnBrowse, "&Browse"},
        {BarConnections, "Connections"},
        {BarStatistics, "Statistics"},
        {BarSystem, "System"},
        {BarUtilities, "Utilities"},
        {BarTcp, "TCP"},
        {BarUdp, "UDP"},
        {BarSettings, "Settings"},
        {BarIp, "IP"},
        {BarIcmp, "ICMP"},
        {BarNetwork, "Network"},
        {BarAdapters, "Adapters"},
        {BarInterface, "Interface"},
        {BarRoutes, "Routes"},
        {BarArp, "ARP"},
        {BarPing, "Ping"},
        {BarTracer, "Tracer"},
    };
    // New entries belong inside their group, with the enumerator at the same place; adding just
    // one of the two breaks either the count or the order and stops the build here.
    static_assert(InIndexOrder(entries));
    static const TextCatalog<SettingsText> catalog = Build(entries);
    // Callers get the shared catalog itself, so a lookup costs no copy of the table.
    return catalog;
}

} // namespace corvale
