// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace corvale {

inline constexpr uint32_t kHelpViewTopicBase = 0x50000;    // + view number
inline constexpr uint32_t kHelpCommandTopicBase = 0x10000; // + command id
inline constexpr uint32_t kHelpGenericTopic = 0x20000;

// Where a help topic is shown: a page of the help directory and an anchor on it (empty for the
// page's top). A topic without a page of its own opens the contents page.
struct HelpTarget
{
    std::string page;
    std::string anchor;
};
HelpTarget HelpTargetFor(uint32_t topic);
// The target of the topic whose anchor that is (a settings page's Help), the contents page for none.
HelpTarget HelpTargetForAnchor(const std::string& anchor);

// The local page that answers the frequently asked questions.
HelpTarget FaqTarget();

// The help pages shipped with the program: "help" beside it (the build tree), else
// "../share/corvale/help" (an installation). Empty when neither holds the contents page.
std::filesystem::path FindHelpDirectory(const std::filesystem::path& programDir);

} // namespace corvale
