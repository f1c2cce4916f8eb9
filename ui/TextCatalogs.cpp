/*
 * Holds the program's fixed display texts, grouped into catalogs that are read by number. An
 * accessor builds its list in a function-local static and hands out a const reference to it; no
 * set-up call is needed, even from another file's static initialisers. An entry's index comes only
 * from its position in the list, and the numbers beside the entries are notes that the compiler
 * does not check. Inserting, removing or reordering a line therefore changes what callers read
 * without a compile error. Empty strings hold places and count as entries.
 */
#include "ui/TextCatalogs.h"

namespace corvale {

// Compiled-in English texts. Each catalog is built on first use (thread-safe) and never changes;
// readers address entries by the fixed indices noted beside them.

const TextCatalog& StatTexts()
{
    // After the headings and the TCP texts come UDP at 23 to 27, IP at 28 to 50 and ICMP from 51
    // on. The ICMP entries alternate, with the received text at an odd index and its sent partner
    // right after it: the echo requests are at 65 and 66. A single line added there would swap the
    // two roles for the pairs below it. "Received datagrams" stands at 23 for UDP and again at 30
    // for IP, and both must stay to keep the later positions.
    static const TextCatalog catalog({
        "Name",                                        // 0
        "Description",                                 // 1
        "State",                                       // 2
        "Retransmission time-out (RTO) algorithm",     // 3
        "Constant Time-out",                           // 4
        "MIL-STD-1778 Appendix B",                     // 5
        "Van Jacobson's Algorithm",                    // 6
        "Other",                                       // 7
        "Minimum retransmission time-out",             // 8
        "Maximum retransmission time-out",             // 9
        "Maximum number of connections",               // 10
        "Variable",                                    // 11
        "Active opens",                                // 12
        "Passive opens",                               // 13
        "Failed connection attempts",                  // 14
        "Reset established connections",               // 15
        "Established connections",                     // 16
        "Received segments",                           // 17
        "Transmitted segments",                        // 18
        "Retransmitted segments",                      // 19
        "Received errors",                             // 20
        "Transmitted segments with reset flag",        // 21
        "Cumulative number of connections",            // 22
        "Received datagrams",                          // 23
        "Discarded due to invalid port",               // 24
        "Erroneous datagrams",                         // 25
        "Transmitted datagrams",                       // 26
        "Number of entries in the UDP listened table", // 27
        "IP forwarding enabled",                       // 28
        "Default time-to-live (TTL)",                  // 29
        "Received datagrams",                          // 30
        "Datagrams with header errors",                // 31
        "Datagrams with address errors",               // 32
        "Forwarded datagrams",                         // 33
        "Unknown protocol datagrams",                  // 34
        "Discarded datagrams",                         // 35
        "Delivered datagrams",                         // 36
        "Outgoing datagram requests",                  // 37
        "Discarded outgoing datagrams",                // 38
        "Discarded transmitted datagrams",             // 39
        "Discarded due to no route",                   // 40
        "Reassemby timeout",                           // 41
        "Reassembly required datagrams",               // 42
        "Successfully reassembled datagrams",          // 43
        "Failed reassembled datagrams",                // 44
        "Succesfully fragmented datagrams",            // 45
        "Failed fragmented datagrams",                 // 46
        "Fragments created",                           // 47
        "Number of interfaces",                        // 48
        "Number of IP addresses",                      // 49
        "Number of routes",                            // 50
        "Messages received",                           // 51
        "Messages sent",                               // 52
        "Errors received",                             // 53
        "Errors sent",                                 // 54
        "Destination unreachable messages received",   // 55
        "Destination unreachable messages sent",       // 56
        "Time-to-live exceeded messages received",     // 57
        "Time-to-live exceeded messages sent",         // 58
        "Parameter problem messages received",         // 59
        "Parameter problem messagess sent",            // 60
        "Source quench messages received",             // 61
        "Source quench messages sent",                 // 62
        "Redirection messages received",               // 63
        "Redirection messages sent",                   // 64
        "Echo requests received",                      // 65
        "Echo requests sent",                          // 66
        "Echo replies received",                       // 67
        "Echo replies sent",                           // 68
        "Time-stamp requests received",                // 69
        "Time-stamp requests sent",                    // 70
        "Time-stamp replies received",                 // 71
        "Time-stamp replies sent",                     // 72
        "Address mask requests received",              // 73
        "Address mask requests sent",                  // 74
        "Address mask replies received",               // 75
        "Address mask replies sent",                   // 76
    });
    // The reference points to the static object, so callers may keep it until static destruction
    // at program exit. Later calls cost only the check that the object has been built. If building
    // it throws, the next call tries again.
    return catalog;
}

// Gives the texts for host, address, interface, route and adapter details. Where a label has a
// fixed set of values, they stand right after it: "Node type" at 4 is followed by its five values
// at 5 to 9, and "Operational status" at 36 by six at 37 to 42. A new value inside such a run
// moves everything below it, so the indices used for later blocks have to move too, along with the
// size of 97 that the tests expect.
const TextCatalog& SysTexts()
{
    // Some texts recur, such as "Other" at 22, 25 and 68 or "Type" at 18, 24 and 75. Each copy
    // belongs to a different run, so merging two would shift the rest, and rewording one leaves
    // the others as they are. The four leading blanks at 94 and 95 are part of the text; the tests
    // compare them exactly, so trimming them would fail there.
    static const TextCatalog catalog({
        "Host name",                                       // 0
        "Domain",                                          // 1
        "Not registered",                                  // 2
        "DNS servers used by the local computer:",         // 3
        "Node type",                                       // 4
        "Broadcast",                                       // 5
        "Peer-to-peer",                                    // 6
        "Mixed",                                           // 7
        "Hybrid",                                          // 8
        "Unknown",                                         // 9
        "DHCP scope name",                                 // 10
        "IP routing enabled",                              // 11
        "WINS proxy enabled",                              // 12
        "NetBIOS resolution uses DNS",                     // 13
        "IP address",                                      // 14
        "Mask address",                                    // 15
        "Physical address",                                // 16
        "IP address",                                      // 17
        "Type",                                            // 18
        "Static",                                          // 19
        "Dynamic",                                         // 20
        "Invalid",                                         // 21
        "Other",                                           // 22
        "Name",                                            // 23
        "Type",                                            // 24
        "Other",                                           // 25
        "Ethernet",                                        // 26
        "TokenRing",                                       // 27
        "FDDI",                                            // 28
        "PPP",                                             // 29
        "Loopback",                                        // 30
        "SLIP",                                            // 31
        "Maximum Transmission Unit (MTU)",                 // 32
        "Speed (bits per second)",                         // 33
        "Physical address",                                // 34
        "Administratively enabled",                        // 35
        "Operational status",                              // 36
        "Non Operational",                                 // 37
        "Unreachable",                                     // 38
        "Disconnected",                                    // 39
        "Connecting",                                      // 40
        "Connected",                                       // 41
        "Operational",                                     // 42
        "Octets of data received",                         // 43
        "Unicast packets received",                        // 44
        "Non-unicast packets received",                    // 45
        "Discarded packets",                               // 46
        "Discarded erroneous packets",                     // 47
        "Discarded packets with unknown protocol",         // 48
        "Octets of data sent",                             // 49
        "Unicast packets sent",                            // 50
        "Non-unicast packets sent",                        // 51
        "Discarded packets sent",                          // 52
        "Discarded erroneous packets sent",                // 53
        "Output queue length",                             // 54
        "Description",                                     // 55
        "Interface address",                               // 56
        "Subnet mask",                                     // 57
        "Broadcast address",                               // 58
        "Maximum re-assembly size for received datagrams", // 59
        "Destination IP address",                          // 60
        "Destination subnet mask",                         // 61
        "Conditions for multi-path route",                 // 62
        "Next-hop address",                                // 63
        "Route type",                                      // 64
        "Remote",                                          // 65
        "Local",                                           // 66
        "Invalid",                                         // 67
        "Other",                                           // 68
        "Route protocol",                                  // 69
        "Autonomous system number of the next hop",        // 70
        "Metric",                                          // 71
        "Name",                                            // 72
        "Description",                                     // 73
        "Hardware address",                                // 74
        "Type",                                            // 75
        "DHCP enabled",                                    // 76
        "List of IP addresses:",                           // 77
        "Default Gateway:",                                // 78
        "DHCP server",                                     // 79
        "Uses WINS",                                       // 80
        "Primary WINS server",                             // 81
        "Secondary WINS server",                           // 82
        "DHCP lease obtained",                             // 83
        "DHCP lease expires",                              // 84
        "Name",                                            // 85
        "#",                                               // 86
        "Description",                                     // 87
        "Value",                                           // 88
        "NET",                                             // 89
        "Adapter",                                         // 90
        "IF",                                              // 91
        "IP",                                              // 92
        "ARP",                                             // 93
        "    IP Address",                                  // 94
        "    Subnet Mask",                                 // 95
        "Table of IP route entries:",                      // 96
    });
    return catalog;
}

// Gives the headings and field labels for connections, followed by the TCP state names. The names
// work as a table: add a state's place in the run to 12. Place 0 gives "CLOSED", and place 10
// gives 12 + 10 = 22, "TIME_WAIT". Places 0 to 11 are valid; 12 would lead to "N/A" at 24, and
// anything higher lies past the end.
const TextCatalog& ConnTexts()
{
    // The empty entry at 11 keeps "CLOSED" at 12; without it, place 0 would give "LISTEN".
    // Counting the states from 1 reaches the same names through 11 + n, with n = 5 giving
    // "ESTABLISHED" at 16, and the empty entry then answers for 0. The order is not that of the
    // Linux kernel's state numbers, where ESTABLISHED is 1: used directly as a place, that 1 would
    // give "LISTEN" at 13, so kernel values must be mapped first.
    static const TextCatalog catalog({
        "Connections",         // 0
        "Protocol",            // 1
        "Local Address",       // 2
        "Remote Address",      // 3
        "Status",              // 4
        "Time",                // 5
        "TCP Connections",     // 6
        "UDP Connections",     // 7
        "Connection Settings", // 8
        "Local Port",          // 9
        "Remote Port",         // 10
        "",                    // 11
        "CLOSED",              // 12
        "LISTEN",              // 13
        "SYN_SENT",            // 14
        "SYN_RCVD",            // 15
        "ESTABLISHED",         // 16
        "FIN_WAIT1",           // 17
        "FIN_WAIT2",           // 18
        "CLOSE_WAIT",          // 19
        "CLOSING",             // 20
        "LAST_ACK",            // 21
        "TIME_WAIT",           // 22
        "DELETE_TCB",          // 23
        "N/A",                 // 24
    });
    // Calling this inside a loop is cheap, as the tests do for the state names: the calls after
    // the first return the same object.
    return catalog;
}

// Gives ten short texts: fallback wordings, the protocol names, "ANY" and "*", and bits of
// punctuation. The protocol names also exist in the settings catalog, at 71 and 72 and again at 92
// and 93, so a change here does not reach those copies.
const TextCatalog& CommonTexts()
{
    // Blanks count here: the entry at 7 is a semicolon with a trailing space, so texts joined with
    // it need no extra space. The empty entry at 8 keeps "//" at 9; if it were dropped, 8 would
    // give "//" and 9 would lie past the end.
    static const TextCatalog catalog({
        "Unknown",       // 0
        "Unknown value", // 1
        "Invalid value", // 2
        "TCP",           // 3
        "UDP",           // 4
        "ANY",           // 5
        "*",             // 6
        "; ",            // 7
        "",              // 8
        "//",            // 9
    });
    return catalog;
}

// Gives the route tracer's title, input labels, button texts and column headings. The headings
// close the list, from "#" at 8 to "Response Time" at 12, so column c, counted from 0, has its
// text at 8 + c: column 2 is "Hostname" at 10.
const TextCatalog& TracerTexts()
{
    // The ampersands are part of the entries. By custom, GUI toolkits take the letter after one as
    // the shortcut key, so "&Start" and "&Stop" share S while "&Clear" has C. Where a text is
    // shown without that handling, the mark has to be removed first. The labels at 1, 2 and 7
    // carry their own colon, so code that shows them need not add one.
    static const TextCatalog catalog({
        "Tracer",              // 0
        "Host or IP address:", // 1
        "Max Hops:",           // 2
        "DNS resolving",       // 3
        "&Start",              // 4
        "&Stop",               // 5
        "&Clear",              // 6
        "Timeout, s:",         // 7
        "#",                   // 8
        "IP Address",          // 9
        "Hostname",            // 10
        "Response Msg",        // 11
        "Response Time",       // 12
    });
    // The tests expect 13 entries, so a heading added after 12 needs a new count there but leaves
    // the present indices alone.
    return catalog;
}

// Gives the texts for the settings pages, the largest catalog here with 104 entries. The names at
// 88 to 103 close the list, from "Connections" to "Tracer". The same wording can appear at several
// indices, for example "General" at 13, 36 and 73 or "Colors" at 46 and 47. Treat each index as a
// text of its own: rewording one leaves the others unchanged, and removing a repeat would move
// everything after it.
const TextCatalog& SettingsTexts()
{
    // Near-equal entries are not interchangeable. "&Browse" at 6 and "Bro&wse" at 7 mark different
    // letters, and together the entries at 1 to 7 mark R, e, M, f, o, B and w, with no letter used
    // twice. "ToolBar" at 17 and "Toolbar" at 29 differ in case. The empty entries at 28 and 70
    // hold their places: dropping the one at 28 would move the 75 entries after it down by one, so
    // the tests check 28, 29, 70 and 71.
    static const TextCatalog catalog({
        "Start",                                        // 0
        "&Run on Windows startup",                      // 1
        "R&emember all changes",                        // 2
        "&Minimize on program start",                   // 3
        "Init &filter settings",                        // 4
        "Init m&onitor settings",                       // 5
        "&Browse",                                      // 6
        "Bro&wse",                                      // 7
        "Sound Controls",                               // 8
        "Select audio device:",                         // 9
        "E&nable play sounds",                          // 10
        "&Test",                                        // 11
        "Wave Mapper",                                  // 12
        "General",                                      // 13
        "System Tray",                                  // 14
        "Hide from taskbar on minimization",            // 15
        "Enable blinking",                              // 16
        "ToolBar",                                      // 17
        "Display text on buttons",                      // 18
        "Language",                                     // 19
        "Select program language:",                     // 20
        "Download",                                     // 21
        "Font",                                         // 22
        "Select control:",                              // 23
        "Font",                                         // 24
        "Interface",                                    // 25
        "ViewBar.Folder",                               // 26
        "ViewBar.Item",                                 // 27
        "",                                             // 28
        "Toolbar",                                      // 29
        "View.Caption",                                 // 30
        "View.Controls",                                // 31
        "Button Options",                               // 32
        "Update",                                       // 33
        "Automatically update statistics",              // 34
        "ms",                                           // 35
        "General",                                      // 36
        "Select a full row",                            // 37
        "Displays gridlines around items and subitems", // 38
        "Columns",                                      // 39
        "Selected column:",                             // 40
        "Column width (in pixels):",                    // 41
        "List View",                                    // 42
        "View",                                         // 43
        "Text Color",                                   // 44
        "Background Color",                             // 45
        "Colors",                                       // 46
        "Colors",                                       // 47
        "Text Color",                                   // 48
        "Background Color",                             // 49
        "New Item",                                     // 50
        "Monitor Item",                                 // 51
        "Removed Item",                                 // 52
        "Filter",                                       // 53
        "Monitor",                                      // 54
        "&Add",                                         // 55
        "&Remove",                                      // 56
        "&Remove All",                                  // 57
        "Enable Monitor",                               // 58
        "Enable Filter",                                // 59
        "Monitor Options",                              // 60
        "Monitor Params:",                              // 61
        "Filter Options",                               // 62
        "Filter Params:",                               // 63
        "Protocol:",                                    // 64
        "Status:",                                      // 65
        "Local Address:",                               // 66
        "Local Port:",                                  // 67
        "Remote Address:",                              // 68
        "Remote Port:",                                 // 69
        "",                                             // 70
        "TCP",                                          // 71
        "UDP",                                          // 72
        "General",                                      // 73
        "Button Options",                               // 74
        "Display TCP",                                  // 75
        "Display UDP",                                  // 76
        "Special Options",                              // 77
        "Refresh Options",                              // 78
        "Enable Auto Refresh",                          // 79
        "Refresh time interval:",                       // 80
        "seconds",                                      // 81
        "Highlight time interval:",                     // 82
        "Convert ports to service names",               // 83
        "Sound Alert",                                  // 84
        "Enable play sound",                            // 85
        "Selected file:",                               // 86
        "&Browse",                                      // 87
        "Connections",                                  // 88
        "Statistics",                                   // 89
        "System",                                       // 90
        "Utilities",                                    // 91
        "TCP",                                          // 92
        "UDP",                                          // 93
        "Settings",                                     // 94
        "IP",                                           // 95
        "ICMP",                                         // 96
        "Network",                                      // 97
        "Adapters",                                     // 98
        "Interface",                                    // 99
        "Routes",                                       // 100
        "ARP",                                          // 101
        "Ping",                                         // 102
        "Tracer",                                       // 103
    });
    // A text appended at the end gets index 104, and the size expected by the tests grows to 105;
    // the entries before it stay where they are.
    return catalog;
}

// Gives the ping page's own texts together with five tables for ICMP messages. The tables follow
// the protocol's numbers: the type selects a name in icmpTypes, and for types 3, 5, 11 and 12 the
// code selects a detail in unreachable, redirect, timeExceeded or paramProblem. Type 11 with code
// 1 gives "Time exceeded" and "Frag reassembly time exceeded". A number taken from a packet has to
// be compared with the table's size before the lookup: type 30, for example, lies past the last
// entry, 18.
const PingCatalog& PingTexts()
{
    // The six lists fill the members by position, in the order texts, unreachable, icmpTypes,
    // redirect, timeExceeded and paramProblem. They share one type, so two swapped lists would
    // still compile. Numbers without a text have empty entries: types 1, 2, 6, 7, 9 and 10, and
    // unreachable codes 6 to 15, whose single line holds ten strings and brings that list to 6 +
    // 10 = 16. Leaving out the entry for type 1 would make type 2 read "Dest. unreachable".
    static const PingCatalog catalog{
        TextCatalog({
            "Host or IP address:",    // 0
            "Packets number:",        // 1
            "Delay, ms:",             // 2
            "&Start",                 // 3
            "&Clear",                 // 4
            "DNS resolving",          // 5
            "Packet size:",           // 6
            "Timeout, s:",            // 7
            "TTL:",                   // 8
            "Don't fragment",         // 9
            "Ping until interrupted", // 10
            "&Stop",                  // 11
            "Invalid ICMP type",      // 12
            "Timeout by sending",     // 13
            "Timeout by receiving",   // 14
        }),
        // Destination-unreachable codes.
        TextCatalog({
            "Dest. net unreachable",                // 0
            "Dest. host unreachable",               // 1
            "Dest. protocol unreachable",           // 2
            "Dest. port unreachable",               // 3
            "Fragmentation needed and DF set",      // 4
            "Source route failed",                  // 5
            "", "", "", "", "", "", "", "", "", "", // 6..15
        }),
        // ICMP types.
        TextCatalog({
            "Echo reply",           // 0
            "",                     // 1
            "",                     // 2
            "Dest. unreachable",    // 3
            "Source quench",        // 4
            "Redirect",             // 5
            "",                     // 6
            "",                     // 7
            "Echo request",         // 8
            "",                     // 9
            "",                     // 10
            "Time exceeded",        // 11
            "Parameter problem",    // 12
            "Timestamp request",    // 13
            "Timestamp reply",      // 14
            "Information request",  // 15
            "Information reply",    // 16
            "Address mask request", // 17
            "Address mask reply",   // 18
        }),
        // Redirect codes.
        TextCatalog({
            "Redirect network",                     // 0
            "Redirect host",                        // 1
            "Redirect type of service and network", // 2
            "Redirect type of service and host",    // 3
        }),
        // Time-exceeded codes.
        TextCatalog({
            "Time to live exceeded",         // 0
            "Frag reassembly time exceeded", // 1
        }),
        // Parameter-problem codes.
        TextCatalog({
            "Invalid IP header",    // 0
            "No wanting parameter", // 1
        }),
    };
    // The six catalogs live in one static object, so the first call builds all of them. References
    // to its members, such as the tests keep in their tables, last as long as the object itself.
    return catalog;
}

} // namespace corvale
