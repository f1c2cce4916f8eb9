// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/AutostartEntry.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace corvale {
namespace {

// What the file holds for one program path: the argument quoted, '"', '`', '$' and '\' escaped
// inside the quotes, '%' doubled, then every backslash doubled by the file's string escape.
TEST(AutostartEntry, ExecArgumentIsQuotedThenEscapedForTheFile)
{
    struct Case
    {
        const char* what;
        std::string path;
        // Holds nullopt where the path cannot be written into an entry at all, as opposed to an
        // empty argument.
        std::optional<std::string> exec;
    };
    // In the row of four, a quote becomes \" inside the quotes and then \\" in the file, while the
    // one backslash becomes two and then four. The control character's literal is split because
    // \x01b would be read as one longer hex escape.
    const Case cases[] = {
        {"plain", "/usr/bin/corvale", R"("/usr/bin/corvale")"},
        {"spaces", "/opt/my apps/corvale", R"("/opt/my apps/corvale")"},
        {"percent, no field code", "/opt/100%/corvale %f", R"("/opt/100%%/corvale %%f")"},
        {"the four escaped inside quotes", R"(/a"b`c$d\e)", R"("/a\\"b\\`c\\$d\\\\e")"},
        {"shell characters need only the quotes", "/x'y;&|<>~*?#()=", R"("/x'y;&|<>~*?#()=")"},
        {"UTF-8", "/home/jos\xc3\xa9/corvale", "\"/home/jos\xc3\xa9/corvale\""},
        {"a newline cannot stand in an entry", "/a\nb", std::nullopt},
        {"nor another control character",
         "/a\x01"
         "b",
         std::nullopt},
        {"nor a byte that is not UTF-8", "/a\xff", std::nullopt},
        {"nor a cut UTF-8 sequence", "/a\xc3", std::nullopt},
        {"nor an overlong form", "/a\xc0\xaf", std::nullopt},
        {"nor a surrogate", "/a\xed\xa0\x80", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DesktopExecArgument(c.path), c.exec) << c.what;
}

TEST(AutostartEntry, EntryStartsTheProgramByItsPath)
{
    const std::optional<std::string> text = AutostartEntryText("/opt/my apps/corvale");
    ASSERT_TRUE(text);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(text->rfind("[Desktop Entry]\n", 0), 0u);
    // The newlines on both sides make the key a whole line, so it cannot match as part of another.
    EXPECT_NE(text->find("\nType=Application\n"), std::string::npos);
    EXPECT_NE(text->find("\nExec=\"/opt/my apps/corvale\"\n"), std::string::npos);
    EXPECT_FALSE(AutostartEntryText("/a\nb"));
}

} // namespace
} // namespace corvale
