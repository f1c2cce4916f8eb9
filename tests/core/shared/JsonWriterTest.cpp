// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/shared/JsonWriter.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace corvale {
namespace {

using namespace std::string_literals;

TEST(JsonWriter, StringsAreEscapedAndMadeValidUtf8)
{
    const struct
    {
        std::string text;
        const char* json;
    } cases[] = {
        {"", R"("")"},
        {"plain", R"("plain")"},
        {"a \"quoted\" word", R"("a \"quoted\" word")"},
        {"C:\\path\\", R"("C:\\path\\")"},
        {"/ stays", R"("/ stays")"},
        {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {"\x01\x1f\x7f", R"("\u0001\u001f\u007f")"},
        {"nul\0inside"s, R"("nul\u0000inside")"},
        // Well-formed UTF-8 of every length passes as it is.
        {"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
         "\"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
        {"\xEF\xBF\xBF", "\"\xEF\xBF\xBF\""},
        {"\xF4\x8F\xBF\xBF", "\"\xF4\x8F\xBF\xBF\""},
        // Each byte that starts no well-formed sequence becomes U+FFFD, the rest is read afresh.
        {"\xFF", "\"\xEF\xBF\xBD\""},
        {"a\x80z", "\"a\xEF\xBF\xBDz\""},
        {"\xC3", "\"\xEF\xBF\xBD\""},                                 // cut short at the end
        {"\xC3(", "\"\xEF\xBF\xBD(\""},                               // a continuation missing
        {"\xE2\x82", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},                 // three-byte lead, one follower
        {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},                 // overlong "/"
        {"\xE0\x80\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""}, // overlong, three bytes
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""}, // a surrogate
        {"\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""}, // past U+10FFFF
        {"\xF8\x88\x80\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"\xC3\"", "\"\xEF\xBF\xBD\\\"\""}, // a quote after a broken lead is still escaped
    };
    for (const auto& c : cases) {
        std::string out = "x";
        AppendJsonString(out, c.text);
        EXPECT_EQ(out, "x"s + c.json) << c.json;
    }
}

TEST(JsonWriter, CommasSeparateMembersAndElementsAtEveryDepth)
{
    JsonWriter json;
    json.BeginObject();
    json.Key("empty").BeginObject().EndObject();
    json.Key("none").BeginArray().EndArray();
    json.Key("list").BeginArray().Number(int64_t(-1)).Null().Bool(true).Bool(false).String("s");
    json.BeginObject().Key("a").Number(uint32_t(1)).Key("b").BeginArray().Number(int32_t(2)).EndArray();
    json.EndObject().EndArray();
    json.Key("max").Number(std::numeric_limits<uint64_t>::max());
    json.Key("min").Number(std::numeric_limits<int64_t>::min());
    json.Key("some").Number(std::optional<uint64_t>(7)).Key("missing").Number(std::optional<uint64_t>());
    json.Key("k\"ey").String("v");
    json.EndObject();
    EXPECT_EQ(json.Text(), R"({"empty":{},"none":[],"list":[-1,null,true,false,"s",{"a":1,"b":[2]}],)"
                           R"("max":18446744073709551615,"min":-9223372036854775808,"some":7,"missing":null,)"
                           R"("k\"ey":"v"})");
}

} // namespace
} // namespace corvale
