// SPDX-License-Identifier: GPL-3.0-or-later
// The system view's model against the fake platform: modes, section order, flags, refresh.
#include "core/sys/SysModel.h"

#include "SysRowsFixture.h"
#include "fakes/FakeIpHelper.h"
#include "fakes/RecordingSysRowSink.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace corvale::test {
namespace {

// Holds a small machine: two links, one IPv4 address, one default route and one neighbour. Tests
// change the fake's tables or results, refresh the model and compare the recorded list with the
// model's own rows.
class SysModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_ip.networkParams.value.hostName = "host";
        m_ip.adapters.value = {IpAdapterInfo{}};
        m_ip.ifTable.value = {Link(1, "lo", 24), Link(2, "eth0", 6, {2, 0, 0, 0, 0, 1})};
        m_ip.ipAddrTable.value = {Addr(1, "127.0.0.1", "255.0.0.0")};
        m_ip.forwardTable.value = {Route("0.0.0.0", "0.0.0.0", "192.0.2.1", 2, 0, 4, 3)};
        m_ip.netTable.value = {Neighbour(2, "192.0.2.1", {2, 0, 0, 0, 0, 2}, 3)};
        // Leaves the IPv4 neighbour as the only one, so the ARP section does not depend on IPv6
        // data.
        m_ip.net6Table.result = kNoDataError;
    }

    // The column-0 texts of the list, one per run of equal tags.
    std::vector<std::string> TagRuns() const
    {
        std::vector<std::string> runs;
        for (const auto& row : m_sink.rows) {
            const std::string tag = m_model.CellText(row.ref, SysColName);
            // The test for an empty vector has to come first, as back() may not be called on one.
            // A tag that came up again after another section would give a second run, so scattered
            // rows are noticed too.
            if (runs.empty() || runs.back() != tag)
                runs.push_back(tag);
        }
        return runs;
    }

    // The list holds exactly the model's rows, each section's in order and standing together.
    void ExpectListMatchesModel() const
    {
        size_t at = 0;
        for (const SysSection section : kSysSections) {
            // Holds for empty sections as well: their start is the place where their rows would
            // go, which is where the next section begins.
            EXPECT_EQ(m_model.SectionStart(section), int(at));
            for (size_t i = 0; i < m_model.Count(section); ++i, ++at) {
                // Keeps the next lines from reading past a list that is too short. It leaves only
                // this helper; the calling test goes on.
                ASSERT_LT(at, m_sink.rows.size());
                EXPECT_EQ(m_sink.rows[at].ref.section, section);
                EXPECT_EQ(m_sink.rows[at].ref.index, i);
                EXPECT_EQ(m_sink.rows[at].colors, m_model.Row({section, i})->colors);
            }
        }
        // Rows left over behind the last section would make the list longer than the sum of the
        // counts.
        EXPECT_EQ(at, m_sink.rows.size());
        EXPECT_EQ(m_sink.badUpdates, 0);
    }

    // Goes to a single section in three steps: take the other rows out, set the mode, read again.
    // The cast works because modes 0 to 4 carry the numbers of their sections.
    void ShowOnly(SysSection section)
    {
        m_model.RemoveOtherSections(section);
        m_model.SetMode(int(section));
        m_model.Refresh(m_ip);
    }

    FakeIpHelper m_ip;
    RecordingSysRowSink m_sink;
    SysModel m_model{m_sink};
};

// Without any settings the adapter and ARP sections are off, although the fake has data for both.
TEST_F(SysModelTest, DefaultsShowNetworkInterfacesAndRoutesInOrder)
{
    EXPECT_EQ(m_model.Mode(), SysModeAll);
    m_model.Refresh(m_ip);
    EXPECT_EQ(TagRuns(), (std::vector<std::string>{"NET", "IF", "IP"}));
    ExpectListMatchesModel();
    EXPECT_EQ(m_sink.redrawOff, 0);
    // Only what the shown sections need is read.
    EXPECT_EQ(m_ip.adapters.calls, 0);
    // The neighbour table belongs to the hidden ARP section, so it must not be asked for.
    EXPECT_EQ(m_ip.netTable.calls, 0);
    EXPECT_EQ(m_ip.ipAddrTable.calls, 1);
}

TEST_F(SysModelTest, RefreshRebuildsEachSectionWholeWithoutGrowing)
{
    m_model.Refresh(m_ip);
    const size_t first = m_sink.rows.size();
    m_ip.forwardTable.value.push_back(Route("198.51.100.0", "255.255.255.0", "0.0.0.0", 2));
    m_model.Refresh(m_ip);
    // One route takes eight rows. The old ones must be replaced and not added again, or the list
    // would grow by more than that.
    EXPECT_EQ(m_sink.rows.size(), first + 8);
    // Index 8 is the first row of the second route, and the number counts routes from 1.
    EXPECT_EQ(m_model.Row({SysSection::Route, 8})->number, 2);
    ExpectListMatchesModel();
    // An empty table read without error gives no rows at all, unlike a failed read, which leaves a
    // row with a message.
    m_ip.forwardTable.value.clear();
    m_model.Refresh(m_ip);
    EXPECT_EQ(m_model.Count(SysSection::Route), 0u);
    EXPECT_EQ(TagRuns(), (std::vector<std::string>{"NET", "IF"}));
}

TEST_F(SysModelTest, RowsThatKeepTheirPlaceStayInTheList)
{
    m_model.Refresh(m_ip);
    const size_t shown = m_sink.rows.size();
    // The sink's counters run on through the test, so the count after the first refresh is kept
    // for comparison.
    const int inserts = m_sink.inserts;
    m_model.Refresh(m_ip);
    EXPECT_EQ(m_sink.inserts, inserts);
    EXPECT_EQ(m_sink.deletes, 0);
    EXPECT_EQ(m_sink.recolours, 0);
    // Each row is updated in place once. Taking rows out and putting them back would give the same
    // list but also count insertions and deletions.
    EXPECT_EQ(size_t(m_sink.updated), shown);

    // A failed read in place of the interfaces: one row kept in the error colours, the rest gone.
    m_ip.ifTable.result = EIO;
    m_model.Refresh(m_ip);
    EXPECT_EQ(m_sink.recolours, 1);
    EXPECT_EQ(m_sink.deletes, 1);
    EXPECT_EQ(m_model.CellText({SysSection::Interface, 0}, SysColDescription),
              "Reading interface table are failed");
    ExpectListMatchesModel();
    m_ip.ifTable.result = 0;
    m_model.Refresh(m_ip);
    // The second recolouring takes the kept row from the error colours back to its normal ones.
    EXPECT_EQ(m_sink.recolours, 2);
    ExpectListMatchesModel();
}

TEST_F(SysModelTest, SectionModesShowOneSectionAndSystemRebuildsAllEnabled)
{
    m_model.Refresh(m_ip);
    const struct
    {
        SysSection section;
        const char* tag;
    } cases[] = {
        {SysSection::Network, "NET"}, {SysSection::Adapter, "Adapter"}, {SysSection::Interface, "IF"},
        {SysSection::Route, "IP"},    {SysSection::Arp, "ARP"},
    };
    // Goes from one section straight to the next, so each step must both remove the previous rows
    // and bring in a section that was not shown.
    for (const auto& c : cases) {
        ShowOnly(c.section);
        EXPECT_EQ(m_model.Mode(), int(c.section));
        EXPECT_EQ(TagRuns(), std::vector<std::string>{c.tag});
        ExpectListMatchesModel();
    }
    m_model.SetMode(SysModeAll);
    m_model.Refresh(m_ip);
    EXPECT_EQ(TagRuns(), (std::vector<std::string>{"NET", "IF", "IP"}));
    ExpectListMatchesModel();
}

TEST_F(SysModelTest, FlagsActInModeFiveOnly)
{
    m_model.Refresh(m_ip);
    // Adapters come in between the network and interface sections; cleared sections leave.
    m_model.Settings().showAdapter = true;
    m_model.Settings().showArp = true;
    m_model.Settings().showInterface = false;
    m_model.Refresh(m_ip);
    EXPECT_EQ(TagRuns(), (std::vector<std::string>{"NET", "Adapter", "IP", "ARP"}));
    ExpectListMatchesModel();

    // In a section's own mode the flag does not count, so the routes stay after theirs is cleared.
    ShowOnly(SysSection::Route);
    m_model.Settings().showRoute = false;
    m_model.Refresh(m_ip);
    EXPECT_EQ(TagRuns(), std::vector<std::string>{"IP"});
}

TEST_F(SysModelTest, AStaleRefreshIsDropped)
{
    m_model.Refresh(m_ip);
    const std::vector<RecordingSysRowSink::Row> before = m_sink.rows;

    // Plans and reads in mode 5, then changes the mode before applying. The result no longer fits
    // the view, so it is refused as a whole.
    SysRefresh planned = m_model.PlanRefresh();
    planned.Run(m_ip);
    m_model.SetMode(SysModeRoute);
    EXPECT_FALSE(m_model.ApplyRefresh(planned));

    // The comma operator sets the mode first and plans afterwards, so this refresh fits the mode
    // again and only the colour change below can make it stale.
    SysRefresh recoloured = (m_model.SetMode(SysModeAll), m_model.PlanRefresh());
    recoloured.Run(m_ip);
    m_model.Colors().routeText = 0x123456;
    EXPECT_FALSE(m_model.ApplyRefresh(recoloured));
    // Neither the refused refreshes nor the mode changes alone have touched the list.
    EXPECT_EQ(m_sink.rows.size(), before.size());

    SysRefresh current = m_model.PlanRefresh();
    current.Run(m_ip);
    EXPECT_TRUE(m_model.ApplyRefresh(current));
    // Planned after the colour change, this one is accepted. Routes are the last section shown by
    // default, so the last row carries the new text colour.
    EXPECT_EQ(m_sink.rows.back().colors.text, 0x123456u);
}

TEST_F(SysModelTest, FailedReadsStayInTheirSections)
{
    m_model.Settings().showAdapter = true;
    m_model.Settings().showArp = true;
    // Four of the five sources fail, each with its own code. A section without data gets a message
    // instead of an error number, while the interfaces, which can be read, are listed as usual.
    m_ip.networkParams.result = EIO;
    m_ip.adapters.result = kNoDataError;
    m_ip.forwardTable.result = EACCES;
    m_ip.netTable.result = kNoDataError;
    m_model.Refresh(m_ip);
    EXPECT_EQ(TagRuns(), (std::vector<std::string>{"NET", "Adapter", "IF", "IP", "ARP"}));
    const struct
    {
        SysSection section;
        const char* description;
        const char* value;
    } failures[] = {
        {SysSection::Network, "Reading parametres are failed", "Error: 5"},
        {SysSection::Adapter, "No adapter information exists for the local computer", "No data"},
        {SysSection::Route, "Reading IP route entries are failed", "Error: 13"},
        {SysSection::Arp, "No entries in ARP cache", "No Data"},
    };
    for (const auto& f : failures) {
        // A failed section consists of one message row. The test stops on another count, because
        // index 0 is read next.
        ASSERT_EQ(m_model.Count(f.section), 1u) << f.description;
        const SysRowRef ref{f.section, 0};
        EXPECT_EQ(m_model.CellText(ref, SysColDescription), f.description);
        EXPECT_EQ(m_model.CellText(ref, SysColValue), f.value);
        // The message belongs to no numbered item, so the number cell stays empty.
        EXPECT_EQ(m_model.CellText(ref, SysColNumber), "");
        EXPECT_EQ(m_model.Row(ref)->colors, kSysErrorColors);
    }
    ExpectListMatchesModel();
}

TEST_F(SysModelTest, CellTextsAndStatus)
{
    m_model.Refresh(m_ip);
    const SysRowRef ref{SysSection::Interface, 0};
    EXPECT_EQ(m_model.CellText(ref, SysColName), "IF");
    EXPECT_EQ(m_model.CellText(ref, SysColNumber), "1");
    EXPECT_EQ(m_model.CellText(ref, SysColDescription), "Description");
    EXPECT_EQ(m_model.CellText(ref, SysColValue), "lo");
    // A row index past the section, or a column after the last one (3), gives an empty text and
    // not an error.
    EXPECT_EQ(m_model.CellText({SysSection::Interface, 9999}, SysColName), "");
    EXPECT_EQ(m_model.CellText(ref, 4), "");

    const std::string status = m_model.StatusText(0);
    EXPECT_EQ(status.rfind("System: Updated: ", 0), 0u) << status;
    // The hour depends on the local time zone, so only the length of the time is compared.
    ASSERT_EQ(status.size(), std::string("System: Updated: 00:00:00").size());
}

TEST_F(SysModelTest, ModesOutsideTheRangeAreIgnored)
{
    for (int mode : {-1, 6, 104}) {
        // Starts each round from ARP, so a wrong mode accepted in one round cannot affect the
        // next. Valid modes are 0 to 5, and -1 and 6 lie just outside.
        m_model.SetMode(SysModeArp);
        m_model.SetMode(mode);
        EXPECT_EQ(m_model.Mode(), SysModeArp) << mode;
    }
}

} // namespace
} // namespace corvale::test
