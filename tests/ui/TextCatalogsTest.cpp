/*
 * Checks the compiled-in catalogs with table-driven tests: one for the entry counts, one for
 * chosen entries at fixed positions, and one for the run of TCP state names. The tables refer to
 * the catalogs instead of copying them, and a mismatch in the first two tests prints the row's
 * name. The count notices an added or dropped entry, while the listed positions notice a text that
 * moved although the count stayed the same.
 */
#include "ui/TextCatalogs.h"

#include <gtest/gtest.h>
#include <iterator>

namespace corvale {
namespace {

struct CatalogSize
{
    const char* name;
    // A reference is enough, since the catalogs are function-local statics that outlive the table.
    const TextCatalog& catalog;
    size_t size;
};

TEST(TextCatalogs, EachCatalogHasItsFixedNumberOfEntries)
{
    const PingCatalog& ping = PingTexts();
    // Empty entries count as well: PingTexts.unreachable has 16 because codes 6 to 15 are present
    // without a text.
    const CatalogSize cases[] = {
        {"StatTexts", StatTexts(), 77},
        {"SysTexts", SysTexts(), 97},
        {"ConnTexts", ConnTexts(), 25},
        {"CommonTexts", CommonTexts(), 10},
        {"TracerTexts", TracerTexts(), 13},
        {"SettingsTexts", SettingsTexts(), 104},
        {"PingTexts.texts", ping.texts, 15},
        {"PingTexts.unreachable", ping.unreachable, 16},
        {"PingTexts.icmpTypes", ping.icmpTypes, 19},
        {"PingTexts.redirect", ping.redirect, 4},
        {"PingTexts.timeExceeded", ping.timeExceeded, 2},
        {"PingTexts.paramProblem", ping.paramProblem, 2},
    };
    for (const CatalogSize& c : cases)
        EXPECT_EQ(c.catalog.size(), c.size) << c.name;
}

struct Entry
{
    const char* name;
    const TextCatalog& catalog;
    // Must be below the catalog's size; the count is checked only in the other test.
    size_t index;
    const char* text;
};

// First and last entries pin the order; misspellings, leading blanks and empty entries are kept as
// they are, and the entries after an empty one keep their places.
TEST(TextCatalogs, EntriesSitAtTheirIndicesExactlyAsWritten)
{
    const PingCatalog& ping = PingTexts();
    // For each catalog the highest index listed is its size minus one, such as 76 for the 77 Stat
    // entries, so a change of size touches this table and the one above. Entries not listed here
    // are not compared; a text that has to stay at a certain index needs a row of its own.
    const Entry cases[] = {
        {"Stat", StatTexts(), 0, "Name"},
        {"Stat", StatTexts(), 6, "Van Jacobson's Algorithm"},
        {"Stat", StatTexts(), 41, "Reassemby timeout"},
        {"Stat", StatTexts(), 45, "Succesfully fragmented datagrams"},
        {"Stat", StatTexts(), 60, "Parameter problem messagess sent"},
        {"Stat", StatTexts(), 76, "Address mask replies sent"},
        {"Sys", SysTexts(), 0, "Host name"},
        {"Sys", SysTexts(), 27, "TokenRing"},
        {"Sys", SysTexts(), 86, "#"},
        {"Sys", SysTexts(), 94, "    IP Address"},
        {"Sys", SysTexts(), 95, "    Subnet Mask"},
        {"Sys", SysTexts(), 96, "Table of IP route entries:"},
        {"Conn", ConnTexts(), 0, "Connections"},
        {"Conn", ConnTexts(), 10, "Remote Port"},
        {"Conn", ConnTexts(), 11, ""},
        {"Conn", ConnTexts(), 12, "CLOSED"},
        {"Conn", ConnTexts(), 23, "DELETE_TCB"},
        {"Conn", ConnTexts(), 24, "N/A"},
        {"Common", CommonTexts(), 3, "TCP"},
        {"Common", CommonTexts(), 5, "ANY"},
        {"Common", CommonTexts(), 6, "*"},
        {"Common", CommonTexts(), 7, "; "},
        {"Common", CommonTexts(), 8, ""},
        {"Common", CommonTexts(), 9, "//"},
        {"Tracer", TracerTexts(), 0, "Tracer"},
        {"Tracer", TracerTexts(), 12, "Response Time"},
        {"Settings", SettingsTexts(), 1, "&Run on Windows startup"},
        {"Settings", SettingsTexts(), 26, "ViewBar.Folder"},
        {"Settings", SettingsTexts(), 28, ""},
        {"Settings", SettingsTexts(), 29, "Toolbar"},
        {"Settings", SettingsTexts(), 70, ""},
        {"Settings", SettingsTexts(), 71, "TCP"},
        {"Settings", SettingsTexts(), 103, "Tracer"},
        {"Ping", ping.texts, 3, "&Start"},
        {"Ping", ping.texts, 11, "&Stop"},
        {"Ping", ping.texts, 12, "Invalid ICMP type"},
        {"Ping", ping.texts, 13, "Timeout by sending"},
        {"Ping", ping.texts, 14, "Timeout by receiving"},
        {"Unreachable", ping.unreachable, 4, "Fragmentation needed and DF set"},
        {"Unreachable", ping.unreachable, 5, "Source route failed"},
        {"Unreachable", ping.unreachable, 13, ""},
        {"Unreachable", ping.unreachable, 15, ""},
        {"Types", ping.icmpTypes, 0, "Echo reply"},
        {"Types", ping.icmpTypes, 1, ""},
        {"Types", ping.icmpTypes, 3, "Dest. unreachable"},
        {"Types", ping.icmpTypes, 10, ""},
        {"Types", ping.icmpTypes, 18, "Address mask reply"},
        {"Redirect", ping.redirect, 3, "Redirect type of service and host"},
        {"TimeExceeded", ping.timeExceeded, 1, "Frag reassembly time exceeded"},
        {"ParamProblem", ping.paramProblem, 1, "No wanting parameter"},
    };
    for (const Entry& e : cases)
        EXPECT_EQ(e.catalog[e.index], e.text) << e.name << " " << e.index;
}

// State i, counted from 0, has its name at 12 + i: 0 gives CLOSED at 12, 4 gives ESTABLISHED at 16
// and 11 gives DELETE_TCB at 23. CLOSING comes before LAST_ACK in this order.
TEST(TextCatalogs, TcpStateNamesRunInStateOrder)
{
    const char* states[] = {"CLOSED",    "LISTEN",     "SYN_SENT", "SYN_RCVD", "ESTABLISHED", "FIN_WAIT1",
                            "FIN_WAIT2", "CLOSE_WAIT", "CLOSING",  "LAST_ACK", "TIME_WAIT",   "DELETE_TCB"};
    for (size_t i = 0; i < std::size(states); ++i)
        EXPECT_EQ(ConnTexts()[12 + i], states[i]);
}

} // namespace
} // namespace corvale
