// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/shared/SettingsStore.h"

#include "platform/TempDir.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

namespace corvale {
namespace {

// Pins down what the settings functions leave in the registry and in the caller's variables, for
// single values, whole sections, the shortcut table and the window layout. The tests put raw bytes
// in with Put, call the function, then compare both the variable and the stored type and bytes
// through IsStored. A variable's value before a read serves as its default, so what it is set to
// beforehand is part of the test. Missing values, short ones and long ones take different paths,
// and the write count shows how many writes of the hive a series of calls costs.
constexpr const char* kSection = "Software\\Brimwell\\Corvale\\Connections\\";

// What one query returned. The result code starts at -1, which is neither success nor an errno
// value, so an unset result cannot pass for a real one.
struct Stored
{
    int rc = -1;
    uint32_t type = 0;
    std::string data;
};

class SettingsStoreTest : public ::testing::Test
{
protected:
    // The size goes in as the buffer's capacity and comes back as the value's length. The data is
    // taken on success alone, so after a failure it stays empty and the code tells why.
    Stored Read(const std::string& key, const std::string& name)
    {
        Stored s;
        std::vector<char> buf(4096);
        uint32_t size = static_cast<uint32_t>(buf.size());
        s.rc = m_reg.QueryValue(key, name, &s.type, buf.data(), &size);
        if (s.rc == 0)
            s.data.assign(buf.data(), size);
        return s;
    }
    void Put(const std::string& key, const std::string& name, uint32_t type, std::string_view data)
    {
        // ASSERT leaves this helper but not the test that called it, so a failed write is reported
        // and the test runs on.
        ASSERT_EQ(m_reg.SetValue(key, name, type, data.data(), static_cast<uint32_t>(data.size())), 0);
    }
    ::testing::AssertionResult IsStored(const std::string& key, const std::string& name, uint32_t type,
                                        std::string_view data)
    {
        Stored s = Read(key, name);
        if (s.rc != 0)
            return ::testing::AssertionFailure() << name << ": " << std::strerror(s.rc);
        if (s.type != type || s.data != data)
            return ::testing::AssertionFailure()
                   << name << ": type " << s.type << ", " << s.data.size() << " bytes";
        return ::testing::AssertionSuccess();
    }

    // Declared before the registry so that the directory exists when the registry opens its file,
    // and is removed after the registry is gone.
    test::TempDir m_dir;
    Registry m_reg{m_dir.Path() / "registry.reg"};
};

// The bytes of a 32-bit value, lowest first: 0x11223344 gives 44 33 22 11. The string may hold
// zero bytes, so its length counts, not a terminator.
std::string Le32(uint32_t v)
{
    std::string s;
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>(v >> (8 * i));
    return s;
}

TEST_F(SettingsStoreTest, QueryOrInitValueReadsOrStoresTheDefault)
{
    // Missing: the default is written with the caller's type and stays in the buffer.
    uint32_t value = 0x11223344;
    // The return value tells whether a stored value was used; false means the default stands.
    EXPECT_FALSE(QueryOrInitValue(m_reg, kSection, "Number", &value, 4, REG_DWORD));
    EXPECT_EQ(value, 0x11223344u);
    EXPECT_TRUE(IsStored(kSection, "Number", REG_DWORD, Le32(0x11223344)));

    // Present with the expected size, whatever its type.
    Put(kSection, "Number", REG_BINARY, Le32(7));
    EXPECT_TRUE(QueryOrInitValue(m_reg, kSection, "Number", &value, 4, REG_DWORD));
    EXPECT_EQ(value, 7u);
    EXPECT_TRUE(IsStored(kSection, "Number", REG_BINARY, Le32(7))) << "a good read writes nothing";

    // Shorter than expected: only the first bytes are replaced.
    Put(kSection, "Number", REG_BINARY, "\xAA\xBB");
    // Set again because the read above left 7 here. In memory the bytes are 44 33 22 11; the two
    // stored ones replace the first two, giving AA BB 22 11, which reads as 0x1122BBAA.
    value = 0x11223344;
    EXPECT_TRUE(QueryOrInitValue(m_reg, kSection, "Number", &value, 4, REG_BINARY));
    EXPECT_EQ(value, 0x1122BBAAu);

    // Longer than expected: not read, and the default goes over it.
    uint8_t flag = 1;
    Put(kSection, "Flag", REG_BINARY, Le32(0));
    // Four stored bytes do not fit the one-byte flag. They are not cut down to fit, or the flag
    // would have become 0.
    EXPECT_FALSE(QueryOrInitValue(m_reg, kSection, "Flag", &flag, 1, REG_BINARY));
    EXPECT_EQ(flag, 1);
    EXPECT_TRUE(IsStored(kSection, "Flag", REG_BINARY, "\x01"));
}

TEST_F(SettingsStoreTest, TextsAreReadUpTo259Bytes)
{
    struct Case
    {
        size_t length;
        bool read;
    };
    // 259 and 260 sit on either side of the limit. An empty text counts as read, which sets it
    // apart from a missing one.
    for (Case c : {Case{0, true}, Case{1, true}, Case{259, true}, Case{260, false}, Case{1000, false}}) {
        const std::string stored(c.length, 'p');
        Put(kSection, "Option.Filter File", REG_SZ, stored);
        // A marker that shows whether a refused read left the caller's text alone.
        std::string text = "unchanged";
        EXPECT_EQ(ReadText(m_reg, kSection, "Option.Filter File", text), c.read) << c.length;
        EXPECT_EQ(text, c.read ? stored : "unchanged") << c.length;
        // Unlike QueryOrInitValue, ReadText leaves a value that is too long as it is in the store.
        EXPECT_TRUE(IsStored(kSection, "Option.Filter File", REG_SZ, stored)) << "never written back";
    }
    // A text stored with its terminator ends there.
    Put(kSection, "With NUL", REG_SZ, std::string("/x/y\0", 5));
    std::string text;
    // The explicit length of 5 put the four characters and the NUL into the store; the text read
    // back stops before the NUL.
    EXPECT_TRUE(ReadText(m_reg, kSection, "With NUL", text));
    EXPECT_EQ(text, "/x/y");

    EXPECT_FALSE(ReadText(m_reg, kSection, "Missing", text));
    EXPECT_EQ(Read(kSection, "Missing").rc, ENOENT);
}

// A section of every kind of value, as the views declare theirs.
struct Section
{
    bool flagOn = true;
    bool flagOff = false;
    int32_t number = -5;
    uint32_t colour = 0x00FF8000;
    std::string text;
    RectL rect{10, 20, 810, 620};
    std::vector<int32_t> widths{80, 110, 100, 110, 70, 80};

    // The entries point into this object, so it must outlive them and stay where it is. Flags, the
    // colour, the rectangle and the widths share REG_BINARY, so the registry type alone does not
    // tell them apart; the pointer's type does.
    std::vector<SettingEntry> Entries()
    {
        return {
            {"General.On", REG_BINARY, &flagOn},
            {"General.Off", REG_BINARY, &flagOff},
            {"General.Number", REG_DWORD, &number},
            {"Color.TCP text", REG_BINARY, &colour},
            {"General.Sound File", REG_SZ, &text},
            {"Window.Rect", REG_BINARY, &rect},
            {"ListCtrl.Column width", REG_BINARY, &widths},
        };
    }
};

TEST_F(SettingsStoreTest, FreshStoreWritesEveryDefaultButTexts)
{
    Section s;
    ReadSettings(m_reg, kSection, s.Entries());
    EXPECT_TRUE(IsStored(kSection, "General.On", REG_BINARY, "\x01"));
    // Built with a length, because a literal "\0" would turn into an empty string view and stand
    // for no bytes at all.
    EXPECT_TRUE(IsStored(kSection, "General.Off", REG_BINARY, std::string(1, '\0')));
    // As unsigned, -5 is 0xFFFFFFFB, stored as FB FF FF FF.
    EXPECT_TRUE(IsStored(kSection, "General.Number", REG_DWORD, Le32(static_cast<uint32_t>(-5))));
    EXPECT_TRUE(IsStored(kSection, "Color.TCP text", REG_BINARY, Le32(0x00FF8000)));
    EXPECT_TRUE(IsStored(kSection, "Window.Rect", REG_BINARY, Le32(10) + Le32(20) + Le32(810) + Le32(620)));
    EXPECT_TRUE(IsStored(kSection, "ListCtrl.Column width", REG_BINARY,
                         Le32(80) + Le32(110) + Le32(100) + Le32(110) + Le32(70) + Le32(80)));
    // A missing text stays missing: reading does not store its empty default.
    EXPECT_EQ(Read(kSection, "General.Sound File").rc, ENOENT);
    EXPECT_TRUE(s.flagOn);
    EXPECT_EQ(s.text, "");
}

// Each table read or written, the layout and a whole start are one write of the hive each.
TEST_F(SettingsStoreTest, EachBurstIsOneWrite)
{
    Section s;
    ReadSettings(m_reg, kSection, s.Entries());
    // Six defaults were missing and stored, yet the hive was written once.
    EXPECT_EQ(m_reg.WriteCount(), 1u);
    ReadSettings(m_reg, kSection, s.Entries());
    EXPECT_EQ(m_reg.WriteCount(), 1u) << "nothing missing, nothing written";
    s.number = 77;
    s.flagOff = true;
    WriteSettings(m_reg, kSection, s.Entries());
    EXPECT_EQ(m_reg.WriteCount(), 2u);
    // No layout is stored yet, so this read writes its defaults, which accounts for the third
    // write.
    ReadWindowLayout(m_reg, {0, 0, 800, 600}, 800);
    EXPECT_EQ(m_reg.WriteCount(), 3u);
    WindowLayout layout;
    layout.lastView = 104;
    layout.sizeType = 2;
    WriteWindowLayout(m_reg, layout, true);
    EXPECT_EQ(m_reg.WriteCount(), 4u);

    // A first start: every section read, the layout, the shortcut table, in one batch.
    test::TempDir other;
    Registry fresh(other.Path() / "registry.reg");
    {
        // Holds back the writes made on this registry until the scope ends, hence 0 inside the
        // block and 1 right after it.
        const Registry::Batch start(fresh);
        Section a, b;
        ReadSettings(fresh, kSection, a.Entries());
        ReadSettings(fresh, kPingKey, b.Entries());
        ReadWindowLayout(fresh, {0, 0, 800, 600}, 800);
        AccelTable table = {{1, 2, 3}};
        LoadShortcutTable(fresh, table);
        EXPECT_EQ(fresh.WriteCount(), 0u);
    }
    EXPECT_EQ(fresh.WriteCount(), 1u);
    // A second registry on the same file shows that the values reached the disk and not just the
    // first object's memory.
    Registry check(other.Path() / "registry.reg");
    int32_t lastView = 0;
    uint32_t size = 4;
    EXPECT_EQ(check.QueryValue(kRootKey, "MainFrame.LastView", nullptr, &lastView, &size), 0);
    EXPECT_EQ(lastView, 102);
}

TEST(SettingsFailureNotice, TellsTheFirstFailureOfEachKindOnce)
{
    const std::filesystem::path hive = "/home/ann/.config/corvale/registry.reg";
    // One notice remembers what it has already told, so the order of the calls below matters and
    // each new scenario starts with a fresh object.
    SettingsFailureNotice notice;
    EXPECT_EQ(notice.Take({RegistryFailure::Read, EACCES, hive}),
              "Settings could not be read, defaults are in use (/home/ann/.config/corvale/registry.reg: "
              "Permission denied)");
    EXPECT_EQ(notice.Take({RegistryFailure::Read, ENOTSUP, hive}), "");
    // A write failure after a read failure is news, and its message now covers both.
    EXPECT_EQ(
        notice.Take({RegistryFailure::Write, EACCES, hive}),
        "Settings could not be read or saved (/home/ann/.config/corvale/registry.reg: Permission denied)");
    EXPECT_EQ(notice.Take({RegistryFailure::Write, ENOSPC, hive}), "");

    SettingsFailureNotice busy;
    // EWOULDBLOCK gets its own wording about the lock in place of the system's error text.
    EXPECT_EQ(busy.Take({RegistryFailure::Write, EWOULDBLOCK, hive}),
              "Settings could not be saved: another process holds the lock on "
              "/home/ann/.config/corvale/registry.reg");
    // The order is not symmetric: a read failure followed by a write failure gives two messages,
    // but after a write failure a read failure stays silent.
    EXPECT_EQ(busy.Take({RegistryFailure::Read, EIO, hive}), "") << "told already that nothing is saved";

    SettingsFailureNotice full;
    EXPECT_EQ(
        full.Take({RegistryFailure::Write, ENOSPC, hive}),
        "Settings could not be saved (/home/ann/.config/corvale/registry.reg: No space left on device)");
}

TEST_F(SettingsStoreTest, WrittenSettingsReadBack)
{
    // These values all differ from the section's defaults, so a field that was not written or not
    // read back shows up below.
    Section written;
    written.flagOn = false;
    written.flagOff = true;
    written.number = 123456;
    written.colour = 0x00123456;
    written.text = "/usr/share/sounds/alarm.wav";
    // Negative coordinates check that the sign survives storage.
    written.rect = {-8, -8, 1928, 1088};
    written.widths = {1, 2, 3, 4, 5, 6};
    WriteSettings(m_reg, kSection, written.Entries());
    EXPECT_TRUE(IsStored(kSection, "General.Sound File", REG_SZ, "/usr/share/sounds/alarm.wav"));
    EXPECT_TRUE(IsStored(kSection, "General.Off", REG_BINARY, "\x01"));

    Section read;
    ReadSettings(m_reg, kSection, read.Entries());
    EXPECT_FALSE(read.flagOn);
    EXPECT_TRUE(read.flagOff);
    EXPECT_EQ(read.number, 123456);
    EXPECT_EQ(read.colour, 0x00123456u);
    EXPECT_EQ(read.text, written.text);
    EXPECT_EQ(read.rect, written.rect);
    EXPECT_EQ(read.widths, written.widths);
}

TEST_F(SettingsStoreTest, FlagsAreOnForAnyNonZeroByte)
{
    struct Case
    {
        std::string stored;
        bool defaultValue;
        bool expected;
        std::string after; // what is stored after the read
    };
    // The stored byte is kept as it is, so 0x02 is not normalised to 0x01. In the last row the
    // four bytes begin with 01, yet the flag stays false: a value that is too long is replaced,
    // not cut to its first byte.
    const Case cases[] = {
        {"\x02", false, true, "\x02"},
        {"\xff", false, true, "\xff"},
        {std::string(1, '\0'), true, false, std::string(1, '\0')},
        {"", true, true, ""},          // shorter: the default's byte stays
        {Le32(0), true, true, "\x01"}, // four bytes: not read, overwritten with the default
        {Le32(1), false, false, std::string(1, '\0')},
    };
    for (const Case& c : cases) {
        Put(kSection, "Flag", REG_BINARY, c.stored);
        bool flag = c.defaultValue;
        SettingEntry entry{"Flag", REG_BINARY, &flag};
        // The braces pass a list of one entry, given as pointer and count.
        ReadSettings(m_reg, kSection, {&entry, 1});
        EXPECT_EQ(flag, c.expected) << c.stored.size() << " bytes";
        EXPECT_TRUE(IsStored(kSection, "Flag", REG_BINARY, c.after));
    }
}

// Twelve entries. Their order matters to the tests below, which compare shortened tables with the
// first three.
const AccelTable kBuiltIn = {
    {0x03, 0x72, 32785}, {0x13, '1', 32773}, {0x0B, 'L', 32811},  {0x0B, 'O', 57601},
    {0x0B, 'S', 57603},  {0x13, '3', 32799}, {0x03, 0x74, 32772}, {0x13, '2', 32797},
    {0x13, 'C', 32788},  {0x13, '4', 32806}, {0x13, 'S', 32787},  {0x13, '5', 32807},
};

TEST(ShortcutTableCodec, EncodesSixBytesAnEntry)
{
    const AccelTable table = {{0x0F, 0x58, 32803}, {0x00, 0x0000, 57601}};
    // An entry is one byte, one padding byte, then two 16-bit values with the low byte first:
    // 32803 is 0x8023 and gives 23 80, 57601 is 0xE101 and gives 01 E1.
    const std::vector<uint8_t> expected = {0x0F, 0, 0x58, 0, 0x23, 0x80, 0x00, 0, 0, 0, 0x01, 0xE1};
    EXPECT_EQ(EncodeShortcutTable(table), expected);
    EXPECT_EQ(DecodeShortcutTable(expected.data(), expected.size()), table);

    // Padding is ignored, and a remainder shorter than an entry is dropped.
    std::vector<uint8_t> bytes = EncodeShortcutTable(kBuiltIn);
    // Byte 1 is the padding of the first entry, so changing it must not change the result.
    bytes[1] = 0xEE;
    // 20 bytes are three entries of six and two left over.
    bytes.resize(20);
    const AccelTable three(kBuiltIn.begin(), kBuiltIn.begin() + 3);
    EXPECT_EQ(DecodeShortcutTable(bytes.data(), bytes.size()), three);
    EXPECT_TRUE(DecodeShortcutTable(bytes.data(), 5).empty());
}

TEST_F(SettingsStoreTest, ShortcutTableLoadsOnlyWhenStored)
{
    AccelTable table = kBuiltIn;
    // With nothing stored, the caller's table is left alone, so the built-in one stays in use.
    EXPECT_FALSE(LoadShortcutTable(m_reg, table));
    EXPECT_EQ(table, kBuiltIn);
    EXPECT_EQ(Read(kRootKey, "AccelTable").rc, ENOENT) << "nothing is written back";

    SaveShortcutTable(m_reg, kBuiltIn);
    Stored s = Read(kRootKey, "AccelTable");
    EXPECT_EQ(s.type, REG_BINARY);
    // Twelve entries of six bytes.
    EXPECT_EQ(s.data.size(), 72u);

    // 20 bytes give 3 entries; a longer value beside it sizes the buffer.
    std::string twenty = s.data.substr(0, 20);
    Put(kRootKey, "AccelTable", REG_BINARY, twenty);
    Put(kRootKey, "Longer", REG_BINARY, std::string(300, 'x'));
    // Starts out full, so getting three entries shows that loading replaces the table and does not
    // add to it.
    AccelTable loaded = kBuiltIn;
    EXPECT_TRUE(LoadShortcutTable(m_reg, loaded));
    EXPECT_EQ(loaded, AccelTable(kBuiltIn.begin(), kBuiltIn.begin() + 3));

    // The stored type is not compared; an empty value gives an empty table.
    Put(kRootKey, "AccelTable", REG_NONE, "");
    EXPECT_TRUE(LoadShortcutTable(m_reg, loaded));
    // An empty stored table still counts as loaded, unlike a missing one: it clears the caller's
    // entries.
    EXPECT_TRUE(loaded.empty());
}

constexpr RectL kCurrentRect{100, 50, 1100, 750};
constexpr int32_t kClientWidth = 987;

TEST_F(SettingsStoreTest, FreshLayoutTakesTheDefaultsAndStoresThem)
{
    WindowLayout l = ReadWindowLayout(m_reg, kCurrentRect, kClientWidth);
    EXPECT_EQ(l.sizeType, 0);
    EXPECT_TRUE(l.applyWindowSize);
    EXPECT_EQ(l.windowSize, kCurrentRect);
    // 197 matches a fifth of the client width, 987 / 5 = 197.4 with the fraction dropped, and the
    // window width below is the rest: 987 - 197 = 790.
    EXPECT_EQ(l.viewBarWidth, 197);
    EXPECT_EQ(l.windowWidth, 790);
    EXPECT_EQ(l.lastView, 102);
    EXPECT_EQ(l.folder, 0);

    // The four bytes of a number look the same either way, but the size type and the last view are
    // stored as REG_BINARY and the widths and the folder as REG_DWORD.
    EXPECT_TRUE(IsStored(kRootKey, "MainFrame.Size Type", REG_BINARY, Le32(0)));
    EXPECT_TRUE(IsStored(kRootKey, "MainFrame.Window Size", REG_BINARY,
                         Le32(100) + Le32(50) + Le32(1100) + Le32(750)));
    EXPECT_TRUE(IsStored(kRootKey, "MainFrame.ViewBar Width", REG_DWORD, Le32(197)));
    EXPECT_TRUE(IsStored(kRootKey, "MainFrame.Window Width", REG_DWORD, Le32(790)));
    EXPECT_TRUE(IsStored(kRootKey, "MainFrame.LastView", REG_BINARY, Le32(102)));
    EXPECT_TRUE(IsStored(kRootKey, "MainFrame.Folder", REG_DWORD, Le32(0)));
}

TEST_F(SettingsStoreTest, WindowWidthDefaultFollowsTheStoredBarWidth)
{
    Put(kRootKey, "MainFrame.ViewBar Width", REG_DWORD, Le32(300));
    WindowLayout l = ReadWindowLayout(m_reg, kCurrentRect, kClientWidth);
    EXPECT_EQ(l.viewBarWidth, 300);
    // The stored 300 is used before the default is worked out, so the width is 987 - 300 = 687 and
    // not the 790 of a fresh store.
    EXPECT_EQ(l.windowWidth, kClientWidth - 300);
}

TEST_F(SettingsStoreTest, LayoutRoundTrips)
{
    struct Case
    {
        const char* name;
        int32_t sizeType;
        bool applied;
    };
    // The cases share one store, so each write must replace everything the previous case left.
    for (Case c : {Case{"restored", 0, true}, Case{"minimised", 1, false}, Case{"maximised", 2, false}}) {
        WindowLayout closed;
        closed.lastView = 105;
        closed.folder = 3;
        closed.viewBarWidth = 150;
        closed.windowWidth = 650;
        closed.windowSize = {30, 40, 830, 640};
        closed.sizeType = c.sizeType;
        WriteWindowLayout(m_reg, closed, true);
        EXPECT_TRUE(IsStored(kRootKey, "MainFrame.Show ViewBar", REG_BINARY, "\x01"));
        // The window size is stored for all three size types; whether it is used is decided on
        // reading.
        EXPECT_TRUE(IsStored(kRootKey, "MainFrame.Window Size", REG_BINARY,
                             Le32(30) + Le32(40) + Le32(830) + Le32(640)));

        WindowLayout l = ReadWindowLayout(m_reg, kCurrentRect, kClientWidth);
        EXPECT_EQ(l.sizeType, c.sizeType) << c.name;
        EXPECT_EQ(l.applyWindowSize, c.applied) << c.name;
        // Not applied: the window keeps its default place.
        EXPECT_EQ(l.windowSize, c.applied ? closed.windowSize : kCurrentRect) << c.name;
        EXPECT_EQ(l.lastView, 105);
        EXPECT_EQ(l.folder, 3);
        EXPECT_EQ(l.viewBarWidth, 150);
        EXPECT_EQ(l.windowWidth, 650);
    }
}

TEST_F(SettingsStoreTest, HiddenBarKeepsItsLastWidthsAndFolder)
{
    WindowLayout shown;
    shown.folder = 2;
    shown.viewBarWidth = 170;
    shown.windowWidth = 700;
    shown.windowSize = {0, 0, 870, 600};
    WriteWindowLayout(m_reg, shown, true);

    WindowLayout hidden = shown;
    hidden.folder = 0;
    hidden.viewBarWidth = 0;
    hidden.windowWidth = 870;
    hidden.lastView = 104;
    hidden.windowSize = {5, 5, 505, 405};
    // With false for the bar, the folder 0 and the widths 0 and 870 are not stored, while the last
    // view and the window size are. Storing the 0 would bring the bar back with no width.
    WriteWindowLayout(m_reg, hidden, false);
    EXPECT_TRUE(IsStored(kRootKey, "MainFrame.Show ViewBar", REG_BINARY, std::string(1, '\0')));

    WindowLayout l = ReadWindowLayout(m_reg, kCurrentRect, kClientWidth);
    // The folder and both widths come from the first write, the last view and window size from the
    // second.
    EXPECT_EQ(l.folder, 2);
    EXPECT_EQ(l.viewBarWidth, 170);
    EXPECT_EQ(l.windowWidth, 700);
    EXPECT_EQ(l.lastView, 104);
    EXPECT_EQ(l.windowSize, hidden.windowSize);
}

} // namespace
} // namespace corvale
