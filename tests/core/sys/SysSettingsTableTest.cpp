// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/sys/SysSettingsTable.h"

#include "platform/Registry.h"
#include "platform/TempDir.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace corvale {
namespace {

// Checks how the settings table moves settings, colours and view options between a registry
// section and memory. Each test gets a registry backed by a file in its own temporary directory.
// Store puts raw bytes in before a Read, and Stored fetches the raw bytes after a Read or Write,
// so both sides of the table are checked without the table itself. The table works on the
// fixture's m_settings, m_colors and m_options: a test reads results from them and changes them
// before writing.
class SysSettingsTableTest : public ::testing::Test
{
protected:
    std::optional<std::string> Stored(const std::string& name, uint32_t* type = nullptr)
    {
        std::string data(512, '\0');
        uint32_t size = uint32_t(data.size());
        // size goes in as the buffer's capacity and comes back as the value's length, to which
        // data is then cut.
        if (m_reg.QueryValue(kSystemKey, name, type, data.data(), &size) != 0)
            return std::nullopt;
        data.resize(size);
        return data;
    }
    void Store(const std::string& name, const std::string& bytes)
    {
        // A failed ASSERT leaves only Store, not the calling test, which runs on with the value
        // unset.
        ASSERT_EQ(m_reg.SetValue(kSystemKey, name, REG_BINARY, bytes.data(), uint32_t(bytes.size())), 0);
    }

    // The order of the members matters: the registry's path needs m_dir, and m_table is built from
    // the three objects above it. Destruction runs backwards, so the registry goes before its
    // directory.
    test::TempDir m_dir;
    Registry m_reg{m_dir.Path() / "registry.reg"};
    SysSettings m_settings;
    SysColors m_colors;
    SysViewOptions m_options;
    SysSettingsTable m_table{m_settings, m_colors, m_options};
};

// Appends byte by byte because the values hold zeros, at which a string built from a C literal
// would end.
std::string Bytes(std::initializer_list<int> bytes)
{
    std::string text;
    for (int b : bytes)
        text += char(b);
    return text;
}

// Every value of the section with its stored bytes when it is first read: names, types, sizes and
// defaults as the hive keeps them.
TEST_F(SysSettingsTableTest, FirstReadWritesEveryDefault)
{
    m_table.Read(m_reg);
    // Numbers lie low byte first: in the column widths 69, 1, 0, 0 is 69 + 256 = 325, so the four
    // are 60, 20, 325 and 150.
    const std::vector<std::pair<const char*, std::string>> expected = {
        {"General.Network", Bytes({1})},
        {"General.Interface", Bytes({1})},
        {"General.Adapter", Bytes({0})},
        {"General.Route", Bytes({1})},
        {"General.ARP", Bytes({0})},
        {"General.IfStat", Bytes({1})},
        {"General.IpInfo", Bytes({1})},
        {"ListCtrl.Column width", Bytes({60, 0, 0, 0, 20, 0, 0, 0, 69, 1, 0, 0, 150, 0, 0, 0})},
        {"ListCtrl.Select a full row", Bytes({1})},
        {"ListCtrl.Gridlines", Bytes({1})},
        {"Color.Network text", Bytes({0, 0, 0, 0})},
        {"Color.Network back", Bytes({0xFF, 0xFF, 0xFF, 0})},
        {"Color.Interface text", Bytes({0, 0, 0x18, 0})},
        {"Color.Interface back", Bytes({0xFF, 0xFF, 0xFF, 0})},
        {"Color.Adapter text", Bytes({0, 0, 0x30, 0})},
        {"Color.Adapter back", Bytes({0xFF, 0xFF, 0xFF, 0})},
        {"Color.Route text", Bytes({0, 0, 0x20, 0})},
        {"Color.Route back", Bytes({0xFF, 0xFF, 0xFF, 0})},
        {"Color.ARP text", Bytes({0, 0, 0, 0})},
        {"Color.ARP back", Bytes({0xFF, 0xFF, 0xFF, 0})},
    };
    // Makes a new table entry fail here until its default is listed above.
    ASSERT_EQ(m_table.Entries().size(), expected.size());
    for (const auto& [name, bytes] : expected) {
        uint32_t type = 0;
        EXPECT_EQ(Stored(name, &type), bytes) << name;
        EXPECT_EQ(type, uint32_t(REG_BINARY)) << name;
    }
    // The colour names have a blank, not a point, before "text" and "back".
    EXPECT_EQ(Stored("Color.Network.text"), std::nullopt);
}

TEST_F(SysSettingsTableTest, StoredValuesAreReadAndBrokenOnesReplaced)
{
    Store("General.Adapter", Bytes({1}));
    Store("General.IfStat", Bytes({0}));
    Store("Color.ARP text", Bytes({1, 2, 3, 0}));
    Store("ListCtrl.Column width", Bytes({10, 0, 0, 0, 11, 0, 0, 0, 12, 0, 0, 0, 13, 0, 0, 0}));
    Store("General.Route", Bytes({0, 0})); // too long for a flag: its default is written back
    m_table.Read(m_reg);
    // Adapter is off and IfStat on by default, so both checks would fail if Read ignored the
    // stored bytes.
    EXPECT_TRUE(m_settings.showAdapter);
    EXPECT_FALSE(m_settings.ifStat);
    EXPECT_EQ(m_colors.arpText, 0x030201u);
    EXPECT_EQ(m_options.columnWidths, (std::vector<int32_t>{10, 11, 12, 13}));
    EXPECT_TRUE(m_settings.showRoute);
    EXPECT_EQ(Stored("General.Route"), Bytes({1}));
}

TEST_F(SysSettingsTableTest, WritesByNameAndWhole)
{
    m_table.Read(m_reg);
    m_options.columnWidths = {1, 2, 3, 4};
    m_settings.showArp = true;
    EXPECT_TRUE(m_table.Write(m_reg, kColumnWidthValue));
    EXPECT_FALSE(m_table.Write(m_reg, "General.Nothing"));
    EXPECT_EQ(Stored(kColumnWidthValue), Bytes({1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0}));
    // Still the default that Read stored: writing one value by name must not carry the changed
    // showArp along.
    EXPECT_EQ(Stored("General.ARP"), Bytes({0}));
    m_table.WriteAll(m_reg);
    EXPECT_EQ(Stored("General.ARP"), Bytes({1}));
}

} // namespace
} // namespace corvale
