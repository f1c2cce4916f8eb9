// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/stats/StatSettingsTable.h"

#include "platform/Registry.h"
#include "platform/TempDir.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace corvale {
namespace {

using namespace std::string_literals;

// Runs the table against a registry file in a temporary directory. The table works on the three
// structures below, so tests set or check those fields directly and look at the stored bytes
// through Stored().
class StatSettingsTableTest : public ::testing::Test
{
protected:
    // Returns the raw bytes, or nothing if the value cannot be read. The size goes in as the room
    // in the buffer and comes back as the length of the data, to which the string is then cut.
    std::optional<std::string> Stored(const std::string& name, uint32_t* type = nullptr)
    {
        std::string data(512, '\0');
        uint32_t size = uint32_t(data.size());
        if (m_reg.QueryValue(kStatisticsKey, name, type, data.data(), &size) != 0)
            return std::nullopt;
        data.resize(size);
        return data;
    }
    // Returns void because ASSERT_EQ needs that. A failed assertion leaves only this helper, not
    // the test that called it.
    void Store(const std::string& name, const std::string& bytes)
    {
        ASSERT_EQ(m_reg.SetValue(kStatisticsKey, name, REG_BINARY, bytes.data(), uint32_t(bytes.size())), 0);
    }

    // Declared before the registry, whose path is built from it, and therefore also destroyed
    // after it.
    test::TempDir m_dir;
    Registry m_reg{m_dir.Path() / "registry.reg"};
    StatSettings m_settings;
    StatColors m_colors;
    StatViewOptions m_options;
    StatSettingsTable m_table{m_settings, m_colors, m_options};
};

// Each value with its stored bytes: flags one byte, numbers and colours four, little-endian.
const std::pair<const char*, std::string> kDefaults[] = {
    {"General.TCP", "\x01"s},
    {"General.UDP", "\x01"s},
    {"General.IP", "\x01"s},
    {"General.ICMP", "\x01"s},
    {"General.Auto Refresh", "\x01"s},
    {"General.Ticks", "\xE8\x03\0\0"s},
    {"ListCtrl.Column width", "\x32\0\0\0\x45\x01\0\0\xC8\0\0\0"s},
    {"ListCtrl.Select a full row", "\x01"s},
    {"ListCtrl.Gridlines", "\x01"s},
    {"Color.TCP.text", "\x20\x20\x20\0"s},
    {"Color.TCP.back", "\xFF\xFF\xFF\0"s},
    {"Color.UDP.text", "\x0A\x14\x30\0"s},
    {"Color.UDP.back", "\xF8\xF8\xF8\0"s},
    {"Color.IP.text", "\x0A\x14\x30\0"s},
    {"Color.IP.back", "\xFC\xFC\xFC\0"s},
    {"Color.ICMP.text", "\0\0\x30\0"s},
    {"Color.ICMP.back", "\xFA\xFA\xFA\0"s},
};

TEST_F(StatSettingsTableTest, MissingValuesAreWrittenBackWithTheirDefaults)
{
    m_table.Read(m_reg);
    // Together with the loop this shows that the table has no entry beyond those listed.
    ASSERT_EQ(m_table.Entries().size(), std::size(kDefaults));
    for (const auto& [name, bytes] : kDefaults) {
        // Starts from 0 for each value, so a type left over from the one before cannot pass the
        // check.
        uint32_t type = 0;
        EXPECT_EQ(Stored(name, &type), bytes) << name;
        EXPECT_EQ(type, uint32_t(REG_BINARY)) << name;
    }
}

TEST_F(StatSettingsTableTest, StoredValuesAreRead)
{
    // The s suffix matters: it keeps the zero byte, while a plain literal would end there and give
    // an empty string.
    Store("General.UDP", "\0"s);
    Store("General.Auto Refresh", "\0"s);
    // Low byte first: 0x10 + 0x27 * 256 = 16 + 9984 = 10000.
    Store("General.Ticks", "\x10\x27\0\0"s);
    Store("ListCtrl.Column width", "\x01\0\0\0\x02\0\0\0\x03\0\0\0"s);
    Store("ListCtrl.Gridlines", "\0"s);
    Store("Color.ICMP.back", "\x01\x02\x03\0"s);
    Store("General.IP", "\0\0\0\0"s); // longer than a flag: not read, the default is written back
    m_table.Read(m_reg);

    // UDP is off as stored, and IP is on because its four-byte value was passed over in favour of
    // the default.
    EXPECT_EQ(m_settings.show, (std::array<bool, 4>{true, false, true, true}));
    EXPECT_FALSE(m_settings.autoRefresh);
    EXPECT_EQ(m_settings.ticks, 10000);
    EXPECT_EQ(m_options.columnWidths, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_TRUE(m_options.fullRow);
    EXPECT_FALSE(m_options.gridlines);
    // The lowest byte is stored first, so the bytes 01 02 03 00 make 0x030201.
    EXPECT_EQ(m_colors.back[StatIcmp], 0x030201u);
    EXPECT_EQ(Stored("General.IP"), "\x01"s);
}

TEST_F(StatSettingsTableTest, WritesTheNamedValueOrAll)
{
    m_settings.autoRefresh = false;
    m_options.columnWidths = {7, 8, 9};
    // Writing by name touches that one value: the column widths were changed too, yet they are not
    // stored until they are named.
    EXPECT_TRUE(m_table.Write(m_reg, kStatAutoRefreshValue));
    EXPECT_EQ(Stored("General.Auto Refresh"), "\0"s);
    EXPECT_EQ(Stored("ListCtrl.Column width"), std::nullopt);
    EXPECT_TRUE(m_table.Write(m_reg, kColumnWidthValue));
    EXPECT_EQ(Stored("ListCtrl.Column width"), "\x07\0\0\0\x08\0\0\0\x09\0\0\0"s);
    // A name the table does not know is refused and leaves nothing in the registry.
    EXPECT_FALSE(m_table.Write(m_reg, "General.Refresh Time"));
    EXPECT_EQ(Stored("General.Refresh Time"), std::nullopt);

    m_colors.text[StatUdp] = 0x112233;
    m_settings.ticks = 250;
    m_table.WriteAll(m_reg);
    EXPECT_EQ(Stored("Color.UDP.text"), "\x33\x22\x11\0"s);
    EXPECT_EQ(Stored("General.Ticks"), "\xFA\0\0\0"s);
    // WriteAll also stores entries that were not changed, here a flag still at its default.
    EXPECT_EQ(Stored("General.TCP"), "\x01"s);
}

} // namespace
} // namespace corvale
