// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/MenuResources.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace corvale {
namespace {

// tests/data/menus.txt: the menu trees, the prompts and the idle text as the program must show them.
struct ListedMenus
{
    std::map<int, std::vector<MenuItem>> menus; // 128: the main menu; 154 to 162: a popup's entries
    // The map above sorts by number, so the order of the popups in the text file is kept here to
    // be compared with PopupMenuResources().
    std::vector<int> popupOrder;
    // The whole text by command id; a newline in it separates the prompt from the tooltip.
    std::map<int, std::string> prompts;
    std::string idle;
};

// The text between the first and the last double quote, with \t, \n, \" and \\ read as escapes.
std::string QuotedText(const std::string& line)
{
    const size_t open = line.find('"');
    const size_t close = line.rfind('"');
    EXPECT_TRUE(open != std::string::npos && close > open) << line;
    // A line with a single quote has open == close and one without quotes has npos for both;
    // either way the failure is recorded and the text is empty.
    if (open == std::string::npos || close <= open)
        return {};
    std::string text;
    for (size_t i = open + 1; i < close; ++i) {
        // A backslash right before the closing quote is kept as it is, because reading an escape
        // there would take the closing quote into the text.
        if (line[i] != '\\' || i + 1 == close) {
            text += line[i];
            continue;
        }
        const char escaped = line[++i];
        text += escaped == 't' ? '\t' : escaped == 'n' ? '\n' : escaped;
    }
    return text;
}

// Reads the file line by line. An unindented line starts a menu or popup, or gives a prompt or the
// idle text; an indented line adds an entry to the list that its indentation selects. Errors are
// recorded with EXPECT_ and ADD_FAILURE, as the fatal ASSERT_ macros cannot be used in a function
// that returns a value.
ListedMenus ReadListedMenus()
{
    ListedMenus listed;
    std::ifstream in(CORVALE_TEST_DATA "/menus.txt");
    EXPECT_TRUE(in) << "cannot open menus.txt";
    // The open item lists, outermost first; depth n holds the entries indented by 2n blanks.
    std::vector<std::vector<MenuItem>*> open;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const size_t indent = line.find_first_not_of(' ');
        std::istringstream fields(line);
        std::string word;
        fields >> word;
        if (indent == 0) {
            // Every unindented line closes the open lists, so an indented line after a prompt is
            // reported instead of joining the previous menu.
            open.clear();
            int number = 0;
            if (word == "menu" || word == "popup") {
                fields >> number;
                open.push_back(&listed.menus[number]);
                if (word == "popup")
                    listed.popupOrder.push_back(number);
            } else if (word == "prompt") {
                fields >> number;
                EXPECT_EQ(listed.prompts.count(number), 0u) << "prompt listed twice: " << line;
                listed.prompts[number] = QuotedText(line);
            } else if (word == "idle") {
                listed.idle = QuotedText(line);
            } else {
                ADD_FAILURE() << "unknown line: " << line;
            }
            continue;
        }
        const size_t depth = indent / 2;
        // The indentation is at least 1 here, so an even one gives a depth of 1 or more. A depth
        // beyond the open lists would mean an entry with no parent; reading stops there and the
        // menus read so far are returned.
        if (indent % 2 != 0 || depth > open.size() || open.empty()) {
            ADD_FAILURE() << "badly indented: " << line;
            break;
        }
        // Drops the lists deeper than this entry. With a submenu open there are two lists: 4
        // blanks keep both and add to the submenu, 2 blanks go back to the menu itself. This must
        // come before the push_back below, which may move the parent's items and leave pointers to
        // their lists dangling.
        open.resize(depth);
        MenuItem item;
        if (word == "item") {
            item.kind = MenuItem::Command;
            fields >> item.id;
            item.caption = QuotedText(line);
        } else if (word == "submenu") {
            item.kind = MenuItem::Submenu;
            item.caption = QuotedText(line);
        } else {
            // A separator keeps the values that MenuItem starts with, so those defaults have to
            // describe one.
            EXPECT_EQ(word, "sep") << line;
        }
        open.back()->push_back(item);
        // The pointer is taken from the copy inside the list, since the local item is gone at the
        // end of this pass.
        if (item.kind == MenuItem::Submenu)
            open.push_back(&open.back()->back().items);
    }
    return listed;
}

const ListedMenus& Listed()
{
    // The file is read once, on the first call, so a failure in reading it is reported in the test
    // that happens to call first.
    static const ListedMenus listed = ReadListedMenus();
    return listed;
}

// Gives the words used in menus.txt, so that a difference in kind reads like the list.
const char* KindName(MenuItem::Kind kind)
{
    switch (kind) {
    case MenuItem::Command:
        return "item";
    case MenuItem::Separator:
        return "sep";
    case MenuItem::Submenu:
        return "submenu";
    }
    return "?";
}

// Entry by entry, depth first; `path` names the place of a difference ("128 > &Process > Monitor > 3").
void ExpectSameEntries(const std::vector<MenuItem>& actual, const std::vector<MenuItem>& expected,
                       const std::string& path)
{
    EXPECT_EQ(actual.size(), expected.size()) << path << ": number of entries";
    // Stops at the shorter list: the entries both sides have are still compared after a difference
    // in number.
    for (size_t i = 0; i < std::min(actual.size(), expected.size()); ++i) {
        const MenuItem& a = actual[i];
        const MenuItem& e = expected[i];
        const std::string where = path + " > " + std::to_string(i);
        EXPECT_STREQ(KindName(a.kind), KindName(e.kind)) << where << " (" << e.caption << ")";
        EXPECT_EQ(a.caption, e.caption) << where;
        EXPECT_EQ(a.id, e.id) << where << " (" << e.caption << ")";
        // One submenu is enough to descend, so a wrong kind also shows which nested entries are
        // missing or extra.
        if (a.kind == MenuItem::Submenu || e.kind == MenuItem::Submenu)
            ExpectSameEntries(a.items, e.items, path + " > " + e.caption);
    }
}

TEST(MenuResources, MainMenuMatchesTheListEntryByEntry)
{
    const auto listed = Listed().menus.find(kMainMenu);
    ASSERT_NE(listed, Listed().menus.end());
    ExpectSameEntries(MainMenu(), listed->second, "128");
}

TEST(MenuResources, EveryPopupMenuMatchesTheListEntryByEntry)
{
    const std::span<const int> resources = PopupMenuResources();
    EXPECT_EQ(std::vector<int>(resources.begin(), resources.end()), Listed().popupOrder);
    for (int resource : Listed().popupOrder) {
        const MenuItem* popup = PopupMenu(resource);
        ASSERT_NE(popup, nullptr) << resource;
        EXPECT_EQ(popup->kind, MenuItem::Submenu) << resource;
        ExpectSameEntries(popup->items, Listed().menus.at(resource), std::to_string(resource));
    }
    // 153 and 163 lie just outside the popups' range, and the main menu has a number but is not a
    // popup.
    for (int other : {0, kMainMenu, 153, 163})
        EXPECT_EQ(PopupMenu(other), nullptr) << other;
}

// Every id, listed or not: a listed id shows its prompt and tooltip, any other id shows nothing.
TEST(MenuResources, PromptsMatchTheListAndNoOtherIdHasOne)
{
    // With an empty list the loop would expect nothing for every id and could pass without having
    // compared any text.
    ASSERT_FALSE(Listed().prompts.empty());
    // The counter is an int because a 16-bit one would wrap from 0xFFFF to 0 and never end the
    // loop.
    for (int id = 0; id <= 0xFFFF; ++id) {
        CommandPrompt expected;
        if (const auto it = Listed().prompts.find(id); it != Listed().prompts.end()) {
            const size_t newline = it->second.find('\n');
            // "Open a file\nOpen" gives the prompt "Open a file" and the tooltip "Open". Without a
            // newline, substr takes the whole text and the tooltip keeps its default.
            expected.prompt = it->second.substr(0, newline);
            if (newline != std::string::npos)
                expected.tooltip = it->second.substr(newline + 1);
        }
        const CommandPrompt actual = PromptFor(id);
        EXPECT_EQ(actual.prompt, expected.prompt) << id;
        EXPECT_EQ(actual.tooltip, expected.tooltip) << id;
    }
    EXPECT_EQ(kIdleStatusText, Listed().idle);
}

} // namespace
} // namespace corvale
