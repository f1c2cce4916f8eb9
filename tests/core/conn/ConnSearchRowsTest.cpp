// SPDX-License-Identifier: GPL-3.0-or-later
// The search's texts kept with the rows must match exactly as ConnSearch::Matches over the shown
// texts does, whatever rows came, went or changed since the texts were made.
#include "core/conn/ConnSearchRows.h"

#include "core/conn/AddressText.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace corvale {
namespace {

constexpr uint32_t kEstablished = 5;
constexpr uint32_t kListen = 2;
constexpr uint32_t kCloseWait = 8;

ConnKey Tcp4(const char* local, uint16_t lport, const char* remote, uint16_t rport)
{
    ConnKey key;
    inet_pton(AF_INET, local, &key.localAddr);
    inet_pton(AF_INET, remote, &key.remoteAddr);
    key.localPort = NetPort(lport);
    key.remotePort = NetPort(rport);
    key.state = kEstablished;
    return key;
}

ConnKey Tcp6(const char* local, uint16_t lport, const char* remote, uint16_t rport)
{
    ConnKey key;
    key.family = IpFamily::V6;
    inet_pton(AF_INET6, local, key.localAddr6.data());
    inet_pton(AF_INET6, remote, key.remoteAddr6.data());
    key.localPort = NetPort(lport);
    key.remotePort = NetPort(rport);
    key.state = kEstablished;
    return key;
}

ConnKey Udp4(const char* local, uint16_t lport)
{
    ConnKey key;
    key.udp = 1;
    inet_pton(AF_INET, local, &key.localAddr);
    key.localPort = NetPort(lport);
    key.state = kListen;
    return key;
}

ConnDetail Owner(const char* program, const char* user)
{
    ConnDetail detail;
    detail.pid = 4321;
    detail.program = program;
    detail.user = user;
    return detail;
}

// What the search shows, row by row, when every text is made afresh.
std::vector<uint8_t> Expected(const std::vector<ConnKey>& keys, const ConnRowDetails* details,
                              const ConnSearch& search, ConnExtraColumns shown)
{
    std::vector<uint8_t> expected;
    for (size_t i = 0; i < keys.size(); ++i)
        expected.push_back(
            search.Matches(keys[i], false, nullptr, nullptr, details ? (*details)[i] : nullptr, shown));
    return expected;
}

struct MatchCase
{
    const char* name;
    std::string text;
    ConnExtraColumns shown;
    std::vector<uint8_t> matches; // per row of the table below
};

// A row's columns are searched one by one, as the list shows them: a match never spans two of
// them ("1" ending an address and "80" the next column), and the owner's texts count only while
// their column shows.
TEST(ConnSearchRows, MatchesEachShownColumnsTextIgnoringCase)
{
    const ConnDetail firefox = Owner("Firefox", "alice");
    const std::vector<ConnKey> keys = {
        Tcp4("10.0.0.1", 80, "192.168.1.2", 443),
        Tcp6("2001:db8::1", 22, "fe80::2", 6000),
        Udp4("0.0.0.0", 53),
    };
    const ConnRowDetails details = {&firefox, nullptr, nullptr};
    const ConnExtraColumns process = ExtraColumnBit(ColProcess);
    for (const MatchCase& c : std::vector<MatchCase>{
             {"address", "10.0.0.1", 0, {1, 0, 0}},
             {"upper_case", "TCPV6", 0, {0, 1, 0}},
             {"ipv6", "DB8::1", 0, {0, 1, 0}},
             {"across_columns", "180", 0, {0, 0, 0}},
             {"no_remote", "n/a", 0, {0, 0, 1}},
             {"nul", std::string("1\0", 2), 0, {0, 0, 0}},
             {"process_hidden", "firef", 0, {0, 0, 0}},
             {"process_shown", "firef", process, {1, 0, 0}},
             {"user_not_shown", "alice", process, {0, 0, 0}},
         }) {
        const ConnSearch search(c.text);
        const ConnSearchTexts texts{false, nullptr, nullptr, c.shown};
        ConnSearchRows rows;
        std::vector<uint8_t> shown;
        rows.Match(keys, c.shown ? &details : nullptr, search, texts, shown);
        EXPECT_EQ(shown, c.matches) << c.name;
        EXPECT_EQ(shown, Expected(keys, c.shown ? &details : nullptr, search, c.shown)) << c.name;
    }
}

// Only rows that came or whose details changed get texts made; a new search text tests the kept
// texts again; other names or another form of the texts make every row's again.
TEST(ConnSearchRows, MakesTextsOnlyForRowsThatCameOrChanged)
{
    std::vector<ConnKey> keys = {Tcp4("10.0.0.1", 80, "10.0.0.2", 5000),
                                 Tcp4("10.0.0.1", 80, "10.0.0.3", 5001), Udp4("127.0.0.1", 53),
                                 Tcp6("::1", 631, "::1", 40000)};
    ConnSearchRows rows;
    std::vector<uint8_t> shown;
    ConnSearch search("10.0.0.3");
    ConnSearchTexts texts;
    const auto match = [&](const ConnRowDetails* details = nullptr) {
        rows.Match(keys, details, search, texts, shown);
        EXPECT_EQ(shown, Expected(keys, details, search, texts.shown));
        return rows.Made();
    };
    EXPECT_EQ(match(), 4u);
    EXPECT_EQ(match(), 0u) << "nothing changed";

    // One row comes before the second, the last goes.
    keys.insert(keys.begin() + 1, Tcp4("10.0.0.3", 22, "10.0.0.9", 6000));
    rows.Insert(1);
    keys.pop_back();
    rows.Erase(4);
    EXPECT_EQ(match(), 1u);
    EXPECT_EQ(shown, (std::vector<uint8_t>{0, 1, 1, 0}));

    search = ConnSearch("UDP");
    EXPECT_EQ(match(), 0u) << "the kept texts are tested again";
    EXPECT_EQ(shown, (std::vector<uint8_t>{0, 0, 0, 1}));
    rows.Remake(); // the services file changed
    EXPECT_EQ(match(), 4u);

    // The process column is shown: every row's texts are made with it; then only a changed value
    // (not its age, which shows nowhere) makes a row's again.
    std::vector<ConnDetail> values = {Owner("sshd", "root"), Owner("curl", "bob"), Owner("curl", "bob"),
                                      Owner("dnsmasq", "nobody")};
    ConnRowDetails details;
    for (const ConnDetail& value : values)
        details.push_back(&value);
    texts.shown = ExtraColumnBit(ColProcess);
    search = ConnSearch("CURL");
    EXPECT_EQ(match(&details), 4u);
    EXPECT_EQ(shown, (std::vector<uint8_t>{0, 1, 1, 0}));
    values[0].age = 3;
    EXPECT_EQ(match(&details), 0u);
    values[0].program = "curl";
    details[3] = nullptr;
    EXPECT_EQ(match(&details), 2u);
    EXPECT_EQ(shown, (std::vector<uint8_t>{1, 1, 1, 0}));

    // Hidden again: the process names no longer count.
    texts.shown = 0;
    EXPECT_EQ(match(), 4u);
    EXPECT_EQ(shown, (std::vector<uint8_t>{0, 0, 0, 0}));
}

// Rows that were not told: a list of another length is made again as a whole, a row whose key is
// not the one its texts were made for on its own.
TEST(ConnSearchRows, RowsOutOfStepAreMadeAgain)
{
    std::vector<ConnKey> keys = {Tcp4("10.0.0.1", 80, "10.0.0.2", 5000), Udp4("127.0.0.1", 53),
                                 Tcp4("10.0.0.1", 80, "10.0.0.4", 5002)};
    ConnSearchRows rows;
    std::vector<uint8_t> shown;
    const ConnSearch search("10.0.0.4");
    const ConnSearchTexts texts;
    rows.Match(keys, nullptr, search, texts, shown);
    EXPECT_EQ(shown, (std::vector<uint8_t>{0, 0, 1}));

    keys.push_back(Tcp4("10.0.0.4", 22, "10.0.0.5", 5003)); // no Insert
    rows.Match(keys, nullptr, search, texts, shown);
    EXPECT_EQ(rows.Made(), 4u);
    EXPECT_EQ(shown, (std::vector<uint8_t>{0, 0, 1, 1}));

    keys[0] = Tcp4("10.0.0.4", 80, "10.0.0.2", 5000); // no Erase, no Insert
    keys[2].state = kCloseWait;                       // the same endpoints in another state
    rows.Match(keys, nullptr, search, texts, shown);
    EXPECT_EQ(rows.Made(), 2u);
    EXPECT_EQ(shown, (std::vector<uint8_t>{1, 0, 1, 1}));
}

// Refreshes as the list makes them: rows come and go at ascending places, a few each time, in a
// long list; the kept matches stay those of a search made afresh.
TEST(ConnSearchRows, ChurnAtAscendingPlacesKeepsTheMatchesExact)
{
    constexpr int kRows = 3000;
    constexpr int kRounds = 20;
    constexpr int kChurn = 40;
    std::mt19937 random(7);
    const auto key = [&random] {
        std::uniform_int_distribution<int> port(1, 65535);
        return random() % 4 == 0
                   ? Tcp6("2001:db8::1", uint16_t(port(random)), "::1", uint16_t(port(random)))
                   : Tcp4("10.1.2.3", uint16_t(port(random)), "10.4.5.6", uint16_t(port(random)));
    };
    std::vector<ConnKey> keys;
    for (int i = 0; i < kRows; ++i)
        keys.push_back(key());
    ConnSearchRows rows;
    std::vector<uint8_t> shown;
    const ConnSearch search("12");
    const ConnSearchTexts texts;
    rows.Match(keys, nullptr, search, texts, shown);
    for (int round = 0; round < kRounds; ++round) {
        size_t made = 0;
        for (int edit = 0; edit < kChurn; ++edit) {
            const size_t at = size_t(edit) * keys.size() / kChurn;
            if (random() % 2 == 0) {
                keys.erase(keys.begin() + ptrdiff_t(at));
                rows.Erase(at);
            } else {
                keys.insert(keys.begin() + ptrdiff_t(at), key());
                rows.Insert(at);
                ++made;
            }
        }
        rows.Match(keys, nullptr, search, texts, shown);
        ASSERT_EQ(shown, Expected(keys, nullptr, search, 0)) << "round " << round;
        EXPECT_EQ(rows.Made(), made) << "round " << round;
    }
}

} // namespace
} // namespace corvale
