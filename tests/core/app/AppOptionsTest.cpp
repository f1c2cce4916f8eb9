// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/AppOptions.h"

#include "platform/TempDir.h"

#include <cstring>
#include <gtest/gtest.h>

namespace corvale {
namespace {

// Checks how AppOptionsTable carries settings between an AppOptions object and a Registry stored
// in a file of a temporary directory. A test builds a table over an options object, calls
// ReadGeneral and ReadInterface, then looks at the members or, through Query, at the raw stored
// values. Reading has a side effect that the tests rely on: a numeric or switch value not yet
// stored is written with its default. The fixture is built anew for each test, so nothing stored
// by one test reaches the next.
class AppOptionsTest : public ::testing::Test
{
protected:
    struct Stored
    {
        int result = -1;
        uint32_t type = 0;
        uint32_t size = 0;
        uint8_t data[64] = {};
    };
    Stored Query(const char* name)
    {
        Stored s;
        // The size goes in as the room in data and comes out as the stored length, which is why it
        // must be set before the call.
        s.size = sizeof s.data;
        s.result = reg.QueryValue(kRootKey, name, &s.type, s.data, &s.size);
        return s;
    }

    // Must stay above reg: members are built in order and destroyed in reverse, so the directory
    // exists before the registry opens its path and outlives it.
    test::TempDir dir;
    Registry reg{dir.Path() / "registry.reg"};
};

TEST_F(AppOptionsTest, FirstReadWritesEveryDefaultButTheTexts)
{
    AppOptions options;
    AppOptionsTable table(options);
    table.ReadGeneral(reg);
    table.ReadInterface(reg);

    struct Expected
    {
        const char* name;
        uint32_t type;
        uint32_t size;
        uint32_t value;
    } expected[] = {
        {"Option.General.Start Up", REG_BINARY, 1, 0},
        {"Option.General.Enable Sound", REG_BINARY, 1, 1},
        {"Option.General.Minimize", REG_BINARY, 1, 0},
        {"Option.General.Init Filter", REG_BINARY, 1, 0},
        {"Option.General.Init Monitor", REG_BINARY, 1, 0},
        {"Option.Device ID", REG_DWORD, 4, 0xFFFFFFFF},
        {"Option.Interface.Hide", REG_BINARY, 1, 0},
        {"Option.Interface.Enable Blinking", REG_BINARY, 1, 1},
        {"Option.Interface.Toolbar Text", REG_BINARY, 1, 1},
    };
    for (const Expected& e : expected) {
        const Stored s = Query(e.name);
        ASSERT_EQ(s.result, 0) << e.name;
        EXPECT_EQ(s.type, e.type) << e.name;
        ASSERT_EQ(s.size, e.size) << e.name;
        // Zeroed first because a REG_BINARY switch fills only one of the four bytes. The size
        // check above stops the test before a longer value could overrun this variable.
        uint32_t value = 0;
        std::memcpy(&value, s.data, s.size);
        EXPECT_EQ(value, e.value) << e.name;
    }
    // The two file names are the exception: reading them when absent leaves them absent.
    EXPECT_NE(Query("Option.Filter File").result, 0);
    EXPECT_NE(Query("Option.Monitor File").result, 0);
}

TEST_F(AppOptionsTest, GeneralAndInterfaceHalvesReadOnlyTheirOwnValues)
{
    AppOptions options;
    AppOptionsTable table(options);
    EXPECT_EQ(table.Entries().size(), table.GeneralEntries().size() + table.InterfaceEntries().size());
    table.ReadGeneral(reg);
    EXPECT_NE(Query("Option.Interface.Hide").result, 0);
    EXPECT_EQ(Query("Option.Device ID").result, 0);
}

TEST_F(AppOptionsTest, StoredValuesReachTheMembersAndWriteAllStoresThemBack)
{
    const uint8_t on = 1;
    const uint8_t off = 0;
    const int32_t device = 2;
    reg.SetValue(kRootKey, "Option.General.Minimize", REG_BINARY, &on, 1);
    reg.SetValue(kRootKey, "Option.Interface.Toolbar Text", REG_BINARY, &off, 1);
    reg.SetValue(kRootKey, "Option.Device ID", REG_DWORD, &device, 4);
    // 16 is the length of the text without its terminating null, and the member must still come
    // back complete.
    reg.SetValue(kRootKey, "Option.Filter File", REG_SZ, "/home/u/a.filter", 16);

    AppOptions options;
    AppOptionsTable table(options);
    table.ReadGeneral(reg);
    table.ReadInterface(reg);
    EXPECT_TRUE(options.minimize);
    EXPECT_FALSE(options.toolbarText);
    EXPECT_EQ(options.deviceId, 2);
    EXPECT_EQ(options.filterFile, "/home/u/a.filter");
    EXPECT_EQ(options.monitorFile, "");

    options.monitorFile = "/home/u/b.monitor";
    options.hide = true;
    table.WriteAll(reg);
    // A second object and table show that the values come from the registry and not from the first
    // object's members.
    AppOptions again;
    AppOptionsTable againTable(again);
    againTable.ReadGeneral(reg);
    againTable.ReadInterface(reg);
    EXPECT_EQ(again.monitorFile, "/home/u/b.monitor");
    EXPECT_TRUE(again.hide);
    EXPECT_TRUE(again.minimize);
}

} // namespace
} // namespace corvale
