// SPDX-License-Identifier: GPL-3.0-or-later
// The panes' stored values and remembered hosts, against a hive of their own.
#include "core/tools/ToolSettings.h"

#include "core/tools/HostHistory.h"
#include "platform/Registry.h"
#include "platform/TempDir.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace corvale {
namespace {

using namespace std::string_literals;
using Entries = std::vector<std::string>;

// Gives each test a Registry on a file in its own temporary directory, so values stored by one
// test are not seen by another. Stored and Store go straight to the raw values, past the settings
// and history classes, so that types and exact bytes can be checked or planted.
class ToolSettingsTest : public ::testing::Test
{
protected:
    std::optional<std::string> Stored(const char* key, const std::string& name, uint32_t* type = nullptr)
    {
        std::string data(512, '\0');
        // Goes in as the room in the buffer and comes back as the number of bytes read, which the
        // resize below relies on.
        uint32_t size = uint32_t(data.size());
        if (m_reg.QueryValue(key, name, type, data.data(), &size) != 0)
            return std::nullopt;
        data.resize(size);
        return data;
    }
    void Store(const char* key, const std::string& name, uint32_t type, const std::string& bytes)
    {
        // A failed ASSERT leaves only this helper; the calling test is marked as failed but goes
        // on.
        ASSERT_EQ(m_reg.SetValue(key, name, type, bytes.data(), uint32_t(bytes.size())), 0);
    }

    // Declared before m_reg, whose initialiser needs the path. Members are destroyed in reverse
    // order, so the Registry goes before its directory.
    test::TempDir m_dir;
    Registry m_reg{m_dir.Path() / "registry.reg"};
};

struct StoredValue
{
    const char* name;
    uint32_t type;
    // The exact bytes of the value. Expected ones are written with the s suffix, because a plain
    // "\x04\0\0\0" would end at its first zero and give one byte instead of four.
    std::string bytes;
};

TEST_F(ToolSettingsTest, MissingValuesAreWrittenBackWithTheirDefaults)
{
    // Numbers are four bytes with the lowest first, so "\x64\0\0\0" is 100 and "\x38\0\0\0" is 56;
    // the switches are one byte.
    const StoredValue ping[] = {
        {"PacketsNum", REG_DWORD, "\x04\0\0\0"s}, {"Delay", REG_DWORD, "\x64\0\0\0"s},
        {"Enable DNS", REG_BINARY, "\x01"s},      {"PacketSize", REG_DWORD, "\x38\0\0\0"s},
        {"Timeout", REG_DWORD, "\x01\0\0\0"s},    {"Fragment", REG_BINARY, "\x01"s},
        {"TTL", REG_DWORD, "\xFF\0\0\0"s},        {"Interrupt", REG_BINARY, "\0"s},
    };
    const StoredValue tracer[] = {
        {"MaxHops", REG_DWORD, "\x1E\0\0\0"s},
        {"Timeout", REG_DWORD, "\x01\0\0\0"s},
        {"Enable DNS", REG_BINARY, "\x01"s},
    };
    PingSettings pingSettings;
    PingSettingsTable pingTable(pingSettings);
    TracerSettings tracerSettings;
    TracerSettingsTable tracerTable(tracerSettings);
    pingTable.Read(m_reg);
    tracerTable.Read(m_reg);
    const auto check = [&](const char* key, const auto& values, size_t entries) {
        // Compares the counts first, so a setting added to a table without an expected value here
        // fails the test.
        EXPECT_EQ(entries, std::size(values)) << key;
        for (const StoredValue& value : values) {
            uint32_t type = 0;
            EXPECT_EQ(Stored(key, value.name, &type), value.bytes) << key << value.name;
            EXPECT_EQ(type, value.type) << key << value.name;
        }
    };
    check(kPingKey, ping, pingTable.Entries().size());
    check(kTracerKey, tracer, tracerTable.Entries().size());
}

TEST_F(ToolSettingsTest, StoredValuesAreReadAndKeptWithinTheFieldsBounds)
{
    Store(kPingKey, "PacketsNum", REG_DWORD, "\0\0\0\0"s);     // below 1
    Store(kPingKey, "PacketSize", REG_DWORD, "\xDD\x05\0\0"s); // 1501
    Store(kPingKey, "TTL", REG_DWORD, "\x40\0\0\0"s);
    Store(kPingKey, "Timeout", REG_DWORD, "\xFF\xFF\xFF\xFF"s); // -1
    Store(kPingKey, "Interrupt", REG_BINARY, "\x01"s);
    Store(kTracerKey, "MaxHops", REG_DWORD, "\x81\0\0\0"s); // 129
    PingSettings ping;
    PingSettingsTable(ping).Read(m_reg);
    TracerSettings tracer;
    TracerSettingsTable(tracer).Read(m_reg);
    // The bounds are checked only after this step. The stored timeout must arrive as -1 and rise
    // to the lower bound 1; taken as unsigned 4294967295 it would end at the upper bound 128.
    ping.ClampToRanges();
    tracer.ClampToRanges();
    EXPECT_EQ(ping.packetCount, 1);
    EXPECT_EQ(ping.packetSize, 1500);
    EXPECT_EQ(ping.ttl, 64);
    EXPECT_EQ(ping.timeoutSec, 1);
    EXPECT_TRUE(ping.untilInterrupted);
    EXPECT_EQ(tracer.maxHops, 128);
    EXPECT_EQ(ReplyTimeoutMs(3), 3000u);
}

TEST(NumberRangeTest, ValuesOutsideTakeTheNearestBound)
{
    struct Case
    {
        NumberRange range;
        // Wider than the result so that 1LL << 40 reaches Clamp whole; cut to 32 bits it would be
        // 0 and would not test the upper end.
        int64_t value;
        int32_t kept;
    };
    const Case cases[] = {
        {kPacketSizeRange, -1, 0},
        {kPacketSizeRange, 0, 0},
        {kPacketSizeRange, 1501, 1500},
        {kTimeoutRange, 0, 1},
        {kTimeoutRange, 129, 128},
        {kTtlRange, 256, 255},
        {kTtlRange, 1, 1},
        {kMaxHopsRange, 200, 128},
        {kPacketCountRange, 0, 1},
        {kDelayRange, 1LL << 40, kNoUpperBound},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.range.Clamp(c.value), c.kept) << c.value;
}

// Fills the list through FindOrAdd, so an entry that begins an earlier one would be dropped; the
// lists used here avoid that.
HostHistory With(const Entries& entries)
{
    HostHistory history;
    for (const std::string& entry : entries)
        history.FindOrAdd(entry);
    return history;
}

TEST(HostHistoryTest, PrefixSearchStartsAfterTheFirstEntryAndEndsWithIt)
{
    struct Case
    {
        Entries entries;
        std::string text;
        size_t found;
    };
    // With three entries the order is 1, 2, 0. "Example" begins all three when case is ignored, so
    // index 1 is found. An empty text matches the first entry tried.
    const Case cases[] = {
        {{"10.0.0.15", "host"}, "10.0.0.1", 0},
        {{"example.org", "EXAMPLE.net", "example.com"}, "Example", 1}, // the second entry comes first
        {{"a.example", "b.example"}, "A.EX", 0},
        {{"a.example"}, "a.example.org", HostHistory::kNotFound}, // longer than the entry
        {{}, "x", HostHistory::kNotFound},
        {{"x"}, "", 0},
    };
    for (const Case& c : cases) {
        const HostHistory history = With(c.entries);
        EXPECT_EQ(history.FindPrefix(c.text), c.found) << c.text;
    }
}

TEST(HostHistoryTest, FindOrAddSelectsAPrefixedEntryOrAppends)
{
    HostHistory history = With({"10.0.0.15", "gateway"});
    EXPECT_EQ(history.FindOrAdd("10.0.0.1"), 0u);
    EXPECT_EQ(history.FindOrAdd("192.0.2.7"), 2u);
    EXPECT_EQ(history.Entries(), (Entries{"10.0.0.15", "gateway", "192.0.2.7"}));
}

TEST(HostHistoryTest, AStartedTextGoesToTheTopInPlaceOfTheEntryItPrefixes)
{
    HostHistory history = With({"alpha", "10.0.0.15", "beta"});
    history.MoveToTop("10.0.0.1");
    EXPECT_EQ(history.Entries(), (Entries{"10.0.0.1", "alpha", "beta"}));
    history.MoveToTop("beta");
    EXPECT_EQ(history.Entries(), (Entries{"beta", "10.0.0.1", "alpha"}));
    history.MoveToTop("new");
    EXPECT_EQ(history.Entries(), (Entries{"new", "beta", "10.0.0.1", "alpha"}));
}

TEST_F(ToolSettingsTest, OnlyTheFirstEightEntriesAreSavedAsTextsWithoutAZero)
{
    HostHistory history;
    // Counts down because each text goes to the top: host0 is added last and ends first, which
    // makes index n hold host n.
    for (int i = 9; i >= 0; --i)
        history.MoveToTop("host" + std::to_string(i) + ".example");
    // The list itself may grow past eight; the limit applies when it is saved.
    ASSERT_EQ(history.Size(), 10u);
    history.Save(m_reg, kPingKey);
    for (size_t n = 0; n < 8; ++n) {
        uint32_t type = 0;
        // Stored returns every byte of the value, so a saved terminating zero would make this
        // comparison fail.
        EXPECT_EQ(Stored(kPingKey, "Recent." + std::to_string(n), &type),
                  "host" + std::to_string(n) + ".example");
        EXPECT_EQ(type, uint32_t(REG_SZ));
    }
    EXPECT_EQ(Stored(kPingKey, "Recent.8"), std::nullopt);

    HostHistory loaded;
    loaded.Load(m_reg, kPingKey);
    EXPECT_EQ(loaded.Entries(), Entries(history.Entries().begin(), history.Entries().begin() + 8));
}

TEST_F(ToolSettingsTest, LoadingSkipsEmptyAndUnreadableValuesAndMergesPrefixes)
{
    Store(kTracerKey, "Recent.0", REG_SZ, "router.example");
    Store(kTracerKey, "Recent.1", REG_SZ, "");
    Store(kTracerKey, "Recent.2", REG_SZ, std::string(300, 'a')); // longer than the read buffer
    Store(kTracerKey, "Recent.3", REG_SZ, "ROUTER");              // prefixes entry 0: not added again
    Store(kTracerKey, "Recent.4", REG_SZ, "10.0.0.1\0junk"s);
    Store(kTracerKey, "Recent.9", REG_SZ, "beyond");
    HostHistory history;
    history.Load(m_reg, kTracerKey);
    EXPECT_EQ(history.Entries(), (Entries{"router.example", "10.0.0.1"}));
}

} // namespace
} // namespace corvale
