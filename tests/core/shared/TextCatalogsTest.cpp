// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/shared/TextCatalogs.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace corvale {
namespace {

// One entry of tests/data/text_catalogs.txt: a text, or an ICMP message table of the ping catalog.
struct ListedEntry
{
    std::string text;
    bool isTable = false;
    std::vector<std::string> table;
    // The count given in the list after the word "table". It is compared with the rows actually
    // found, so a list that lost a row is noticed.
    size_t declaredTableSize = 0;
};

struct ListedCatalog
{
    // The count on the catalog's own line, checked later against the entries read.
    size_t declaredSize = 0;
    std::vector<ListedEntry> entries;
};

// The text between the first and the last double quote; false when the line has no such pair.
bool QuotedText(const std::string& line, std::string& text)
{
    const size_t open = line.find('"');
    const size_t close = line.rfind('"');
    // One quote makes both searches stop at the same place, and none makes both fail. Searching
    // from each end lets a text contain quotes itself: in 3 "a"b" the text is a"b.
    if (open == std::string::npos || close == open)
        return false;
    text = line.substr(open + 1, close - open - 1);
    return true;
}

// Reads the list, checking as it goes that every index is the one its position gives.
std::map<std::string, ListedCatalog> ReadListedCatalogs()
{
    std::map<std::string, ListedCatalog> catalogs;
    std::ifstream in(CORVALE_TEST_DATA "/text_catalogs.txt");
    EXPECT_TRUE(in) << "cannot open text_catalogs.txt";
    // Points into the map. Adding further catalogs does not move the elements of a std::map, so it
    // stays valid until the next catalog line replaces it.
    ListedCatalog* catalog = nullptr;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string first;
        fields >> first;
        if (first == "catalog") {
            std::string name;
            fields >> name;
            // Creates the catalog on first sight. A repeated name would go on filling the same
            // entries and replace the declared count.
            catalog = &catalogs[name];
            fields >> catalog->declaredSize;
            continue;
        }
        if (catalog == nullptr) {
            // The ASSERT macros need a function that returns void, so the failure is recorded and
            // the loop left by hand.
            ADD_FAILURE() << "entry before any catalog: " << line;
            break;
        }
        // std::stoul throws when the line does not begin with a number.
        const size_t index = std::stoul(first);
        // A leading blank marks a row of the table above it; an entry of the catalog itself starts
        // in the first column. The stream skips blanks, so this has to look at the raw line.
        const bool inTable = line[0] == ' ';
        if (inTable) {
            if (catalog->entries.empty() || !catalog->entries.back().isTable) {
                ADD_FAILURE() << "table entry outside a table: " << line;
                break;
            }
            std::vector<std::string>& table = catalog->entries.back().table;
            // Row numbers start again at 0 in each table, and the rows do not advance the
            // catalog's own index.
            EXPECT_EQ(index, table.size()) << line;
            std::string text;
            EXPECT_TRUE(QuotedText(line, text)) << line;
            table.push_back(text);
            continue;
        }
        EXPECT_EQ(index, catalog->entries.size()) << line;
        ListedEntry entry;
        std::string kind;
        // A text entry has its opening quote on the second word, so even the text "table" is not
        // taken for a table.
        if (fields >> kind && kind == "table") {
            entry.isTable = true;
            fields >> entry.declaredTableSize;
        } else {
            // Takes the text from the whole line, since reading it by words would lose its blanks.
            EXPECT_TRUE(QuotedText(line, entry.text)) << line;
        }
        catalog->entries.push_back(entry);
    }
    return catalogs;
}

// The file is read once, on the first call. A mistake found while reading is therefore reported in
// whichever test asks first.
const std::map<std::string, ListedCatalog>& Listed()
{
    static const std::map<std::string, ListedCatalog> catalogs = ReadListedCatalogs();
    return catalogs;
}

// Brings a catalog into the same form as the list, so both can be compared entry by entry. The
// declared table size stays 0 here because it describes the list alone.
template <typename Index> std::vector<ListedEntry> EntriesOf(const TextCatalog<Index>& catalog)
{
    std::vector<ListedEntry> entries;
    for (size_t i = 0; i < catalog.size(); ++i)
        entries.push_back({catalog[Index(i)], false, {}, 0});
    return entries;
}

// The table is copied for text entries too; theirs is empty, so no case distinction is needed. Its
// size comes from the catalog, not from the list.
std::vector<ListedEntry> EntriesOf(const PingCatalog& catalog)
{
    std::vector<ListedEntry> entries;
    for (size_t i = 0; i < catalog.size(); ++i) {
        const PingText index = PingText(i);
        ListedEntry entry{catalog[index], catalog.IsTable(index), {}, 0};
        const MessageTable& table = catalog.Table(index);
        for (size_t code = 0; code < table.size(); ++code)
            entry.table.push_back(table[code]);
        entries.push_back(entry);
    }
    return entries;
}

struct CatalogCase
{
    const char* name;
    // The catalogs have different types, so each case holds a plain function that returns the
    // common form. The catalog is not touched until the test calls it.
    std::vector<ListedEntry> (*entries)();
    size_t enumCount; // the entry count that the catalog's enum names
};

const CatalogCase kCatalogs[] = {
    {"StatTexts", [] { return EntriesOf(StatTexts()); }, size_t(StatText::Count)},
    {"SysTexts", [] { return EntriesOf(SysTexts()); }, size_t(SysText::Count)},
    {"ConnTexts", [] { return EntriesOf(ConnTexts()); }, size_t(ConnText::Count)},
    {"CommonTexts", [] { return EntriesOf(CommonTexts()); }, size_t(CommonText::Count)},
    {"PingTexts", [] { return EntriesOf(PingTexts()); }, size_t(PingText::Count)},
    {"TracerTexts", [] { return EntriesOf(TracerTexts()); }, size_t(TracerText::Count)},
    {"SettingsTexts", [] { return EntriesOf(SettingsTexts()); }, size_t(SettingsText::Count)},
};

// gtest finds this by its name and prints the case's name instead of its raw bytes.
void PrintTo(const CatalogCase& c, std::ostream* os)
{
    *os << c.name;
}

class TextCatalogList : public ::testing::TestWithParam<CatalogCase>
{
};

// Every entry, misspellings, leading blanks and empty entries included, sits at the index the list
// gives it; a changed, moved, missing or extra entry anywhere fails.
TEST_P(TextCatalogList, EveryEntryMatchesTheListInOrder)
{
    const CatalogCase& c = GetParam();
    const auto listed = Listed().find(c.name);
    // Must stop the test here, because the next line uses what was found.
    ASSERT_NE(listed, Listed().end()) << c.name << " is not in the list";
    const std::vector<ListedEntry>& expected = listed->second.entries;
    // Checked first, so a damaged list is not mistaken for a wrong catalog.
    ASSERT_EQ(expected.size(), listed->second.declaredSize) << "the list itself is short or long";

    const std::vector<ListedEntry> actual = c.entries();
    // EXPECT lets the test go on after a wrong count, and the loop's lower bound keeps it inside
    // both lists, so the first shifted entry is shown as well.
    EXPECT_EQ(actual.size(), expected.size());
    EXPECT_EQ(c.enumCount, expected.size());
    for (size_t i = 0; i < std::min(actual.size(), expected.size()); ++i) {
        EXPECT_EQ(actual[i].isTable, expected[i].isTable) << c.name << " " << i;
        EXPECT_EQ(actual[i].text, expected[i].text) << c.name << " " << i;
        EXPECT_EQ(actual[i].table, expected[i].table) << c.name << " " << i;
        EXPECT_EQ(expected[i].table.size(), expected[i].declaredTableSize) << "the list's table " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(AllCatalogs, TextCatalogList, ::testing::ValuesIn(kCatalogs),
                         [](const ::testing::TestParamInfo<CatalogCase>& info) { return info.param.name; });

TEST(TextCatalogs, ListHoldsTheSevenCatalogs)
{
    // The cases look up their own names; this count catches a catalog in the list that has no case
    // here.
    EXPECT_EQ(Listed().size(), std::size(kCatalogs));
}

// The names that the views use read the texts they stand for (the ping texts after the message
// tables included).
TEST(TextCatalogs, NamedIndicesReadTheirTexts)
{
    EXPECT_EQ(ConnTexts()[ConnText::TcpConnections], "TCP Connections");
    EXPECT_EQ(ConnTexts()[ConnText::RemotePort], "Remote Port");
    EXPECT_EQ(ConnTexts()[ConnText::StateEstablished], "ESTABLISHED");
    EXPECT_EQ(ConnTexts()[ConnText::NotApplicable], "N/A");
    EXPECT_EQ(CommonTexts()[CommonText::FieldSeparator], "; ");
    EXPECT_EQ(CommonTexts()[CommonText::AnyValue], "*");
    EXPECT_EQ(SettingsTexts()[SettingsText::BarConnections], "Connections");
    EXPECT_EQ(SettingsTexts()[SettingsText::BarTracer], "Tracer");
    EXPECT_EQ(TracerTexts()[TracerText::ColumnResponseMsg], "Response Msg");

    // The index counts a whole message table as one entry, however many rows it has, so a table
    // added or removed before this text would shift it.
    EXPECT_EQ(size_t(PingText::InvalidIcmpType), 17u);
    EXPECT_EQ(PingTexts()[PingText::InvalidIcmpType], "Invalid ICMP type");
    EXPECT_EQ(PingTexts()[PingText::TimeoutByReceiving], "Timeout by receiving");
    EXPECT_EQ(PingTexts().Table(PingText::IcmpTypes)[3], "Dest. unreachable");
    EXPECT_EQ(PingTexts().Table(PingText::UnreachableCodes)[5], "Source route failed");
    EXPECT_EQ(PingTexts().Table(PingText::ParamProblemCodes)[1], "No wanting parameter");
}

// A table entry has no text and a text entry has no table, so reading the wrong kind gives empty.
TEST(TextCatalogs, PingEntriesAreTextsOrTablesNeverBoth)
{
    const PingCatalog& ping = PingTexts();
    for (size_t i = 0; i < ping.size(); ++i) {
        const PingText index = PingText(i);
        if (ping.IsTable(index)) {
            EXPECT_TRUE(ping[index].empty()) << i;
        } else {
            EXPECT_EQ(ping.Table(index).size(), 0u) << i;
        }
    }
}

// The state names run in state order from CLOSED: the state texts are looked up by that offset.
TEST(TextCatalogs, TcpStateNamesRunInStateOrder)
{
    const char* states[] = {"CLOSED",    "LISTEN",     "SYN_SENT", "SYN_RCVD", "ESTABLISHED", "FIN_WAIT1",
                            "FIN_WAIT2", "CLOSE_WAIT", "CLOSING",  "LAST_ACK", "TIME_WAIT",   "DELETE_TCB"};
    // The offset from StateClosed picks the text: 4 gives "ESTABLISHED".
    for (size_t i = 0; i < std::size(states); ++i)
        EXPECT_EQ(ConnTexts()[ConnText(size_t(ConnText::StateClosed) + i)], states[i]);
    // Twelve names span a distance of 11, so a state inserted into or dropped from the enum fails
    // here.
    EXPECT_EQ(size_t(ConnText::StateDeleteTcb) - size_t(ConnText::StateClosed), std::size(states) - 1);
}

} // namespace
} // namespace corvale
