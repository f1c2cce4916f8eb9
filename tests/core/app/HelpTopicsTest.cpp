// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/HelpTopics.h"

#include "platform/TempDir.h"

#include <gtest/gtest.h>

namespace corvale {
namespace {

// Checks the lookup from help topic numbers to a page and an anchor, and the search for the
// directory that holds the help. The lookup is tested against the real pages: each target is read
// from the directory returned here, two levels above the test data and then down into res/help,
// and its anchor is searched for in the page's bytes. The directory search runs in a temporary
// tree instead, so it does not depend on the source tree.
std::filesystem::path ShippedHelp()
{
    return std::filesystem::path(CORVALE_TEST_DATA) / ".." / ".." / "res" / "help";
}

TEST(HelpTopics, EveryTopicLandsOnAnAnchorThatItsShippedPageHas)
{
    const uint32_t topics[] = {0x50066, 0x50067, 0x50068, 0x50069, 0x5006a, 0x18030, 0x20000,
                               0x20084, 0x20086, 0x20082, 0x20009, 0x20083, 0x2008e, 0x2008f,
                               0x2008d, 0x20091, 0x20092, 0x20090, 0x2008a, 0x2008b, 0x200a3,
                               0x20088, 0x20087, 0x200a6, 0x200a5, 0x200a4};
    for (uint32_t topic : topics) {
        const HelpTarget target = HelpTargetFor(topic);
        const std::string page = test::ReadBytes(ShippedHelp() / target.page);
        // An empty page ends the test, while a missing anchor is recorded and the loop goes on to
        // the next topic.
        ASSERT_FALSE(page.empty()) << target.page;
        // The closing quote is part of the search text, so a longer id that merely starts with the
        // anchor does not count.
        EXPECT_NE(page.find("id=\"" + target.anchor + "\""), std::string::npos)
            << target.page << "#" << target.anchor;
    }
    EXPECT_EQ(HelpTargetFor(0x50066).page, "connections.html");
    EXPECT_EQ(HelpTargetFor(0x5006a).anchor, "topic-0x5006a");
    EXPECT_EQ(HelpTargetFor(0x18030).anchor, "topic-0x18030");

    const HelpTarget faq = FaqTarget();
    EXPECT_NE(test::ReadBytes(ShippedHelp() / faq.page).find("id=\"" + faq.anchor + "\""), std::string::npos);
}

TEST(HelpTopics, TopicWithoutAPageOpensTheContents)
{
    const HelpTarget target = HelpTargetFor(0x12345);
    EXPECT_EQ(target.page, "index.html");
    EXPECT_EQ(target.anchor, "");
}

TEST(HelpTopics, HelpIsFoundBesideTheProgramThenInTheShareDirectory)
{
    test::TempDir dir;
    const auto bin = dir.Path() / "bin";
    const auto share = dir.Path() / "share" / "corvale" / "help";
    std::filesystem::create_directories(bin);
    EXPECT_TRUE(FindHelpDirectory(bin).empty());

    std::filesystem::create_directories(share);
    test::WriteBytes(share / "index.html", "<html></html>");
    EXPECT_EQ(FindHelpDirectory(bin), share);

    // From here both places hold an index.html, so the result depends on the order of the search
    // alone.
    std::filesystem::create_directories(bin / "help");
    test::WriteBytes(bin / "help" / "index.html", "<html></html>");
    EXPECT_EQ(FindHelpDirectory(bin), bin / "help");
}

} // namespace
} // namespace corvale
