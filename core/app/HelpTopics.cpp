// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/HelpTopics.h"

#include <array>
#include <cstdio>

namespace corvale {

namespace {

// Turns numeric help topics into a page and an anchor through one fixed table, and finds the
// directory that holds the pages. The topic lookup builds the anchor from the number, and the
// reverse lookup runs the table's entries through it, so both directions share one anchor format.
// A topic or anchor without a match falls back to the contents page, whose presence also marks a
// candidate directory as the help directory.
constexpr const char* kContentsPage = "index.html";

struct TopicPage
{
    uint32_t topic;
    const char* page;
};

constexpr auto kTopics = std::to_array<TopicPage>({
    {0x50066, "connections.html"}, {0x50067, "statistics.html"},  {0x50068, "system.html"},
    {0x50069, "ping.html"},        {0x5006a, "tracer.html"},      {0x18030, "support.html"},
    {0x20000, "index.html"},       {0x20084, "settings.html"},    {0x20086, "settings.html"},
    {0x20082, "settings.html"},    {0x20009, "rules.html"},       {0x20083, "rules.html"},
    {0x2008e, "settings.html"},    {0x2008f, "settings.html"},    {0x2008d, "settings.html"},
    {0x20091, "settings.html"},    {0x20092, "settings.html"},    {0x20090, "settings.html"},
    {0x2008a, "settings.html"},    {0x2008b, "settings.html"},    {0x200a3, "settings.html"},
    {0x20088, "connections.html"}, {0x20087, "connections.html"}, {0x200a6, "managers.html"},
    {0x200a5, "managers.html"},    {0x200a4, "managers.html"},
});

} // namespace

HelpTarget HelpTargetFor(uint32_t topic)
{
    for (const TopicPage& entry : kTopics) {
        if (entry.topic == topic) {
            char anchor[32];
            // Topic 0x50066 gives "topic-0x50066". Even eight hex digits need only 17 bytes with
            // the terminator, so the buffer never cuts an anchor short.
            std::snprintf(anchor, sizeof anchor, "topic-0x%05x", static_cast<unsigned>(topic));
            return {entry.page, anchor};
        }
    }
    return {kContentsPage, {}};
}

HelpTarget HelpTargetForAnchor(const std::string& anchor)
{
    for (const TopicPage& entry : kTopics) {
        if (HelpTarget target = HelpTargetFor(entry.topic); target.anchor == anchor)
            return target;
    }
    return {kContentsPage, {}};
}

HelpTarget FaqTarget()
{
    return {"faq.html", "faq"};
}

std::filesystem::path FindHelpDirectory(const std::filesystem::path& programDir)
{
    const std::filesystem::path candidates[] = {
        programDir / "help",
        programDir / ".." / "share" / "corvale" / "help",
    };
    std::error_code ec;
    for (const std::filesystem::path& dir : candidates) {
        // With ec passed, a missing or unreadable path answers false instead of throwing, and the
        // loop moves on to the next candidate. The returned path has its ".." folded textually:
        // /usr/bin leads to /usr/share/corvale/help.
        if (std::filesystem::is_regular_file(dir / kContentsPage, ec))
            return dir.lexically_normal();
    }
    return {};
}

} // namespace corvale
