/*
 * Checks the settings table against a Registry backed by a file in a temporary directory: a read
 * fills the settings, colors and options, and stores a default where a value is missing or
 * unusable. The fixture's table works on the three structures beside it, so tests set and check
 * those directly, and use Store and Stored for the raw bytes.
 */
#include "core/conn/ConnSettingsTable.h"

#include "platform/Registry.h"
#include "platform/TempDir.h"

#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace corvale {
namespace {

class ConnSettingsTableTest : public ::testing::Test
{
protected:
    std::optional<std::string> Stored(const std::string& name)
    {
        // The size passed in is the buffer's capacity; the call turns it into the value's length,
        // to which the string is then cut.
        std::string data(512, '\0');
        uint32_t size = uint32_t(data.size());
        if (m_reg.QueryValue(kConnectionsKey, name, nullptr, data.data(), &size) != 0)
            return std::nullopt;
        data.resize(size);
        return data;
    }
    void Store(const std::string& name, uint32_t type, const std::string& bytes)
    {
        ASSERT_EQ(m_reg.SetValue(kConnectionsKey, name, type, bytes.data(), uint32_t(bytes.size())), 0);
    }

    test::TempDir m_dir;
    Registry m_reg{m_dir.Path() / "registry.reg"};
    ConnSettings m_settings;
    ConnColors m_colors;
    ConnViewOptions m_options;
    ConnSettingsTable m_table{m_settings, m_colors, m_options};
};

TEST_F(ConnSettingsTableTest, StoredValuesAreReadAndBrokenOnesReplacedByDefaults)
{
    Store("General.Leave Time", REG_DWORD, std::string("\x07\0\0\0", 4));
    Store("Color.New back", REG_BINARY, std::string("\x01\x02\x03\0", 4));
    Store("General.TCP", REG_BINARY, std::string("\0\0\0\0", 4)); // a flag of 4 bytes is not read
    Store("General.Sound File", REG_SZ, "/opt/alarm.wav");
    m_table.Read(m_reg, "/usr/lib/corvale");

    EXPECT_EQ(m_settings.leaveTime, 7u);
    // The bytes 01 02 03 00 are read as a little-endian number, lowest byte first.
    EXPECT_EQ(m_colors.newBack, 0x030201u);
    EXPECT_TRUE(m_settings.showTcp);
    EXPECT_EQ(Stored("General.TCP"), std::string("\x01", 1));
    EXPECT_EQ(m_options.soundFile, "/opt/alarm.wav");
    EXPECT_EQ(m_table.Entries().size(), 22u);
}

TEST_F(ConnSettingsTableTest, Ipv6FlagIsReadAndItsDefaultWrittenBack)
{
    m_table.Read(m_reg, "/usr/lib/corvale");
    EXPECT_TRUE(m_settings.showIpv6);
    EXPECT_EQ(Stored("General.IPv6"), std::string("\x01", 1));

    Store("General.IPv6", REG_BINARY, std::string("\0", 1));
    m_table.Read(m_reg, "/usr/lib/corvale");
    EXPECT_FALSE(m_settings.showIpv6);
}

TEST_F(ConnSettingsTableTest, MissingOrEmptySoundFileBecomesTheProgramDirectorysBeep)
{
    // The first pass finds no value; the second finds the empty one stored at the end of the
    // first, and its trailing slash must not be doubled.
    for (const char* dir : {"/usr/lib/corvale", "/usr/lib/corvale/"}) {
        m_table.Read(m_reg, dir);
        EXPECT_EQ(m_options.soundFile, "/usr/lib/corvale/beep.wav");
        EXPECT_EQ(Stored("General.Sound File"), "/usr/lib/corvale/beep.wav");
        Store("General.Sound File", REG_SZ, "");
    }
}

TEST_F(ConnSettingsTableTest, WriteByNameWritesThatValueOnly)
{
    m_options.columnWidths = {1, 2, 3, 4, 5, 0};
    m_settings.filterEnabled = false;
    EXPECT_TRUE(m_table.Write(m_reg, kColumnWidthValue));
    EXPECT_FALSE(m_table.Write(m_reg, "No.Such Value"));
    const std::string widths = *Stored(kColumnWidthValue);
    ASSERT_EQ(widths.size(), 24u);
    int32_t back[6];
    std::memcpy(back, widths.data(), 24);
    EXPECT_EQ(std::vector<int32_t>(back, back + 6), m_options.columnWidths);
    // The flag was changed in memory too, but writing the widths must not store it.
    EXPECT_FALSE(Stored(kConnFilterEnabledValue));
}

} // namespace
} // namespace corvale
