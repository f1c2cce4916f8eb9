// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/conn/ConnSettingsTable.h"

#include "platform/Registry.h"
#include "platform/TempDir.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace corvale {
namespace {

// Checks that connection settings travel correctly between the registry and the three structs the
// table is built on. A test either puts raw bytes in the registry with Store, calls Read and looks
// at the structs, or changes the structs, writes through the table and looks at the raw bytes with
// Stored. Comparing bytes rather than parsed values pins down stored length and byte order as
// well. The fixture is built anew for each test, with its registry in a temporary directory, so a
// value the test has not stored starts out missing.
class ConnSettingsTableTest : public ::testing::Test
{
protected:
    // Gives nullopt when the query returns anything but 0. The type is not asked for, so tests
    // that check it call QueryValue themselves.
    std::optional<std::string> Stored(const std::string& name)
    {
        std::string data(512, '\0');
        uint32_t size = uint32_t(data.size());
        if (m_reg.QueryValue(kConnectionsKey, name, nullptr, data.data(), &size) != 0)
            return std::nullopt;
        // QueryValue has put the used length in size; without this cut a one-byte flag would
        // compare as 512 bytes, mostly zeros.
        data.resize(size);
        return data;
    }
    void Store(const std::string& name, uint32_t type, const std::string& bytes)
    {
        // A failed ASSERT leaves only this helper; the calling test runs on.
        ASSERT_EQ(m_reg.SetValue(kConnectionsKey, name, type, bytes.data(), uint32_t(bytes.size())), 0);
    }

    // The order of these members matters: the registry path comes from m_dir, and the table is
    // built from the three structs, so it comes last and is destroyed first.
    test::TempDir m_dir;
    Registry m_reg{m_dir.Path() / "registry.reg"};
    ConnSettings m_settings;
    ConnColors m_colors;
    ConnViewOptions m_options;
    ConnSettingsTable m_table{m_settings, m_colors, m_options};
};

TEST_F(ConnSettingsTableTest, StoredValuesAreReadAndBrokenOnesReplacedByDefaults)
{
    // The explicit length keeps the zero bytes, at which a plain literal would end. Low byte
    // first, 07 00 00 00 is 7.
    Store("General.Leave Time", REG_DWORD, std::string("\x07\0\0\0", 4));
    Store("Color.New back", REG_BINARY, std::string("\x01\x02\x03\0", 4));
    Store("General.TCP", REG_BINARY, std::string("\0\0\0\0", 4)); // a flag of 4 bytes is not read
    Store("General.Sound File", REG_SZ, "/opt/alarm.wav");
    m_table.Read(m_reg, "/usr/lib/corvale");

    EXPECT_EQ(m_settings.leaveTime, 7u);
    EXPECT_EQ(m_colors.newBack, 0x030201u);
    EXPECT_TRUE(m_settings.showTcp);
    // The four-byte value is not merely skipped: the default, on, has replaced it in the registry
    // as a single byte.
    EXPECT_EQ(Stored("General.TCP"), std::string("\x01", 1));
    EXPECT_EQ(m_options.soundFile, "/opt/alarm.wav");
    // These are the 22 values of the settings sheet and General.IPv6.
    EXPECT_EQ(m_table.Entries().size(), 23u);
}

TEST_F(ConnSettingsTableTest, Ipv6FlagIsReadAndItsDefaultWrittenBack)
{
    m_table.Read(m_reg, "/usr/lib/corvale");
    EXPECT_TRUE(m_settings.showIpv6);
    EXPECT_EQ(Stored("General.IPv6"), std::string("\x01", 1));

    // Off has to be stored as one zero byte; the literal without its length would give an empty
    // value.
    Store("General.IPv6", REG_BINARY, std::string("\0", 1));
    m_table.Read(m_reg, "/usr/lib/corvale");
    EXPECT_FALSE(m_settings.showIpv6);
}

// Off unless stored on; its default is written back as one byte like the other flags.
TEST_F(ConnSettingsTableTest, NotifyFlagIsOffByDefaultWrittenBackAndRead)
{
    m_table.Read(m_reg, "/usr/lib/corvale");
    EXPECT_FALSE(m_settings.notify);
    uint32_t type = 0;
    char data[8];
    uint32_t size = sizeof data;
    ASSERT_EQ(m_reg.QueryValue(kConnectionsKey, "Monitor.Notify", &type, data, &size), 0);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(std::string(data, size), std::string("\0", 1));

    Store("Monitor.Notify", REG_BINARY, "\x01");
    m_table.Read(m_reg, "/usr/lib/corvale");
    EXPECT_TRUE(m_settings.notify);
}

TEST_F(ConnSettingsTableTest, MissingOrEmptySoundFileBecomesTheProgramDirectorysBeep)
{
    for (const char* dir : {"/usr/lib/corvale", "/usr/lib/corvale/"}) {
        m_table.Read(m_reg, dir);
        EXPECT_EQ(m_options.soundFile, "/usr/lib/corvale/beep.wav");
        EXPECT_EQ(Stored("General.Sound File"), "/usr/lib/corvale/beep.wav");
        // The first pass finds the value missing. This leaves it empty for the second pass, which
        // also covers a directory with a trailing slash.
        Store("General.Sound File", REG_SZ, "");
    }
}

TEST_F(ConnSettingsTableTest, BundledSoundIsFoundBesideTheProgramOrInTheInstallationsShare)
{
    namespace fs = std::filesystem;
    const fs::path bin = m_dir.Path() / "prefix" / "bin";
    const fs::path shared = m_dir.Path() / "prefix" / "share" / "corvale" / "sounds" / "beep.wav";
    const auto touch = [](const fs::path& file) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "RIFF";
    };
    fs::create_directories(bin);
    // With no sound file in either place the path beside the program is still returned, so a
    // result does not prove that the file exists.
    EXPECT_EQ(ConnSettingsTable::DefaultSoundFile(bin.string()), (bin / "beep.wav").string())
        << "neither there";
    touch(shared);
    EXPECT_EQ(ConnSettingsTable::DefaultSoundFile(bin.string()), shared.string()) << "installed";
    EXPECT_EQ(ConnSettingsTable::DefaultSoundFile(bin.string() + "/"), shared.string()) << "trailing slash";
    // Now both files exist, and the one beside the program wins over the shared one.
    touch(bin / "beep.wav");
    EXPECT_EQ(ConnSettingsTable::DefaultSoundFile(bin.string()), (bin / "beep.wav").string()) << "build tree";
}

TEST_F(ConnSettingsTableTest, WriteByNameWritesThatValueOnly)
{
    m_options.columnWidths = {1, 2, 3, 4, 5, 0};
    m_settings.filterEnabled = false;
    EXPECT_TRUE(m_table.Write(m_reg, kColumnWidthValue));
    EXPECT_FALSE(m_table.Write(m_reg, "No.Such Value"));
    const std::string widths = *Stored(kColumnWidthValue);
    // Six widths of four bytes make 24. The ASSERT stops the test before memcpy could read past a
    // shorter value.
    ASSERT_EQ(widths.size(), 24u);
    int32_t back[6];
    std::memcpy(back, widths.data(), 24);
    EXPECT_EQ(std::vector<int32_t>(back, back + 6), m_options.columnWidths);
    // The filter switch was changed above but not named in a Write, so it must still be missing.
    EXPECT_FALSE(Stored(kConnFilterEnabledValue));
}

// The settings sheet's OK writes three runs between its other steps: together they are every value
// of the table except General.IPv6, which its own command stores, each with its type and size.
TEST_F(ConnSettingsTableTest, SheetRunsWriteTheirValuesWithTypeAndSize)
{
    m_settings.refreshTime = 5;
    m_options.soundFile = "/opt/alarm.wav";
    m_colors.spyBack = 0x123456;
    struct Written
    {
        const char* name;
        uint32_t type;
        std::string bytes;
    };
    using namespace std::string_literals;
    // The s suffix keeps embedded zeros, so a DWORD of 5 is compared as the four bytes 05 00 00 00
    // and an off flag as one zero byte.
    const std::vector<Written> general = {
        {"General.TCP", REG_BINARY, "\x01"s},
        {"General.UDP", REG_BINARY, "\x01"s},
        {"General.Convert Ports", REG_BINARY, "\x01"s},
        {"General.Auto Refresh", REG_BINARY, "\x01"s},
        {"General.Refresh Time", REG_DWORD, "\x05\0\0\0"s},
        {"General.Leave Time", REG_DWORD, "\x03\0\0\0"s},
        {"General.Sound Play", REG_BINARY, "\x01"s},
        {"General.Sound File", REG_SZ, "/opt/alarm.wav"s},
        {"Monitor.Notify", REG_BINARY, "\0"s},
    };
    const std::vector<Written> colours = {
        {"Color.TCP text", REG_BINARY, "\0\0\0\0"s},
        {"Color.TCP back", REG_BINARY, "\xff\xff\xff\0"s},
        {"Color.UDP text", REG_BINARY, "\x20\x20\x70\0"s},
        {"Color.UDP back", REG_BINARY, "\xff\xff\xff\0"s},
        {"Color.Spy text", REG_BINARY, "\0\0\0\0"s},
        {"Color.Spy back", REG_BINARY, "\x56\x34\x12\0"s},
        {"Color.New back", REG_BINARY, "\xcb\xed\xe1\0"s},
        {"Color.Removed back", REG_BINARY, "\xf8\x60\x80\0"s},
    };
    // The expected widths are the untouched defaults, copied in memory order, so this test holds
    // whatever their values are.
    std::string widths;
    for (const int32_t w : m_options.columnWidths)
        widths.append(reinterpret_cast<const char*>(&w), sizeof w);
    const std::vector<Written> list = {
        {"ListCtrl.Column width", REG_BINARY, widths}, {"ListCtrl.Select a full row", REG_BINARY, "\x01"s},
        {"ListCtrl.Gridlines", REG_BINARY, "\x01"s},   {"Monitor.Enabled", REG_BINARY, "\x01"s},
        {"Filter.Enabled", REG_BINARY, "\x01"s},
    };

    size_t count = 0;
    for (const auto& [run, values] :
         {std::pair{ConnSheetValues::General, general}, std::pair{ConnSheetValues::Colours, colours},
          std::pair{ConnSheetValues::ListAndSwitches, list}}) {
        std::vector<std::string> names;
        for (const Written& value : values) {
            names.push_back(value.name);
            // Checked just before the run, so a value that an earlier run wrote by mistake is
            // caught here.
            EXPECT_FALSE(Stored(value.name)) << value.name << " before its run";
        }
        // The order of the names counts too. begin and end come from separate calls, which must
        // therefore refer to the same storage.
        EXPECT_EQ(std::vector<std::string>(ConnSettingsTable::SheetValueNames(run).begin(),
                                           ConnSettingsTable::SheetValueNames(run).end()),
                  names);
        m_table.WriteSheetValues(m_reg, run);
        for (const Written& value : values) {
            std::string data(512, '\0');
            uint32_t size = uint32_t(data.size());
            uint32_t type = 0;
            ASSERT_EQ(m_reg.QueryValue(kConnectionsKey, value.name, &type, data.data(), &size), 0)
                << value.name;
            data.resize(size);
            EXPECT_EQ(type, value.type) << value.name;
            EXPECT_EQ(data, value.bytes) << value.name;
        }
        count += values.size();
    }
    // The runs hold 9, 8 and 5 values, 22 in all, one less than the table's 23. A new table entry
    // that no run writes breaks this.
    EXPECT_EQ(count, m_table.Entries().size() - 1);
    EXPECT_FALSE(Stored("General.IPv6"));
}

} // namespace
} // namespace corvale
