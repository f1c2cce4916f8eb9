// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/RegFile.h"

#include "platform/Registry.h"
#include "platform/TempDir.h"

#include <gtest/gtest.h>
#include <random>

namespace corvale {
namespace {

namespace fs = std::filesystem;
using test::DataFile;
using test::ReadBytes;

// Checks the text form of the registry in both directions: ParseRegFile turns bytes into a RegHive
// with a damage flag and the first bad line, and FormatRegFile turns a hive back into text.
// Fixture files pin down exact values and what survives damage, while random hives and mutated
// bytes check that a hive which is formatted and parsed again comes out equal. Find and HasValue
// do the lookups, and RandomHive feeds the round-trip and line-width tests. The random generators
// have fixed seeds, so a failure repeats on the next run.
const std::string kCorvale = "HKEY_CURRENT_USER\\Software\\Brimwell\\Corvale";
const std::string kConnections = kCorvale + "\\Connections";

// Adds no terminating NUL, so an expected REG_SZ is the text alone: "yes" is three bytes. A view
// built with an explicit length keeps its embedded NULs.
std::vector<uint8_t> Bytes(std::string_view s)
{
    return {s.begin(), s.end()};
}

// Null stands for a missing key as well as for a missing value; a test that must tell the two
// apart asks FindKey or KeyExists.
const RegValue* Find(const RegHive& hive, const std::string& key, const std::string& name)
{
    const RegKey* k = hive.FindKey(key);
    return k ? k->FindValue(name) : nullptr;
}

::testing::AssertionResult HasValue(const RegHive& hive, const std::string& key, const std::string& name,
                                    uint32_t type, const std::vector<uint8_t>& data)
{
    const RegValue* v = Find(hive, key, name);
    if (!v)
        return ::testing::AssertionFailure() << key << " \"" << name << "\" missing";
    // Type and data must both match. The message gives the type and length that were found, not
    // the bytes.
    if (v->type != type || v->data != data)
        return ::testing::AssertionFailure()
               << "\"" << name << "\" has type " << v->type << ", " << v->data.size() << " bytes";
    return ::testing::AssertionSuccess();
}

TEST(RegFile, RegeditFileReadsAndIsWrittenBackByteForByte)
{
    const std::string text = ReadBytes(DataFile("registry/Regedit.reg"));
    RegParseResult r = ParseRegFile(text);
    ASSERT_FALSE(r.damaged) << "line " << r.firstBadLine;
    const RegHive& h = r.hive;

    EXPECT_TRUE(HasValue(h, kCorvale, "MainFrame.LastView", REG_BINARY, {0x66, 0, 0, 0}));
    // A dword is kept as its four bytes, lowest first, so the number 2 is 02 00 00 00.
    EXPECT_TRUE(HasValue(h, kCorvale, "MainFrame.Folder", REG_DWORD, {2, 0, 0, 0}));
    EXPECT_TRUE(HasValue(h, kCorvale, "Option.Device ID", REG_DWORD, {0xff, 0xff, 0xff, 0xff}));
    EXPECT_TRUE(
        HasValue(h, kCorvale, "Option.Filter File", REG_SZ, Bytes("/home/ann/rules/\"office\".filter")));
    // An empty text is a value with no bytes, which is not the same as a missing value.
    EXPECT_TRUE(HasValue(h, kCorvale, "Option.Monitor File", REG_SZ, {}));
    const RegValue* accel = Find(h, kCorvale, "AccelTable");
    ASSERT_NE(accel, nullptr);
    EXPECT_EQ(accel->data.size(), 72u);
    // Length and last byte together show that the value was read through to its end.
    EXPECT_EQ(accel->data.back(), 0x80);

    // The empty name is the key's default value, which the file spells as @.
    EXPECT_TRUE(HasValue(h, kConnections, "", REG_SZ, Bytes("default text")));
    EXPECT_TRUE(HasValue(h, kConnections, "General.TCP", REG_BINARY, {1}));
    EXPECT_TRUE(HasValue(h, kConnections, "General.Refresh Time", REG_DWORD, {1, 0, 0, 0}));
    EXPECT_TRUE(HasValue(h, kConnections, "General.Sound File", REG_SZ, Bytes("/usr/bin/beep.wav")));
    EXPECT_TRUE(HasValue(h, kConnections, "Windows Path", REG_SZ, Bytes("C:\\Program Files\\Corvale\\")));
    EXPECT_EQ(Find(h, kConnections, "ListCtrl.Column width")->data.size(), 24u);
    EXPECT_TRUE(HasValue(h, kConnections, "Note", REG_SZ, Bytes("line 1\nline 2")));
    // The explicit length of 7 takes in the zero byte behind the six characters of %HOME%; without
    // it the view would end before that byte.
    EXPECT_TRUE(HasValue(h, kConnections, "Expand", 2, Bytes(std::string_view("%HOME%\0", 7))));
    EXPECT_TRUE(HasValue(h, kConnections, "Nothing", REG_BINARY, {}));
    EXPECT_TRUE(HasValue(h, kConnections, "Untyped", REG_NONE, {}));
    // A dword need not have four bytes: the two given are kept, neither padded nor refused.
    EXPECT_TRUE(HasValue(h, kConnections, "Short dword", REG_DWORD, {1, 2}));
    EXPECT_TRUE(HasValue(h, kConnections, "Big", 0xb, {1, 2, 3, 4, 5, 6, 7, 8}));
    const RegValue* big = Find(h, kConnections, "Long");
    ASSERT_NE(big, nullptr);
    ASSERT_EQ(big->data.size(), 512u);
    // The data counts from 0 to 255 twice, so a lost or doubled byte shows at its index: byte 300
    // must be 44.
    for (size_t i = 0; i < big->data.size(); ++i)
        ASSERT_EQ(big->data[i], i % 256) << i;

    // Compares the text and not only the hive, so a change in key order, wrapping or escaping
    // fails here even if the result would still parse.
    EXPECT_EQ(FormatRegFile(h), text);
}

TEST(RegFile, HandWrittenFileIsReadAsTheRegistryWould)
{
    RegParseResult r = ParseRegFile(ReadBytes(DataFile("registry/HandWritten.reg")));
    ASSERT_FALSE(r.damaged) << "line " << r.firstBadLine;
    const RegHive& h = r.hive;

    // The second spelling of the key and of "General.TCP" lands in the first, which keeps its name.
    ASSERT_NE(h.FindKey(kConnections), nullptr);
    EXPECT_EQ(h.FindKey(kConnections)->path, kConnections);
    EXPECT_TRUE(HasValue(h, kConnections, "GENERAL.TCP", REG_BINARY, {0}));
    // Looked up in lower case on purpose: FindValue ignores case, so only the stored name tells
    // which spelling was kept.
    EXPECT_EQ(Find(h, kConnections, "general.tcp")->name, "General.TCP");
    EXPECT_TRUE(HasValue(h, kConnections, "General.Refresh Time", REG_DWORD, {5, 0, 0, 0}));
    EXPECT_TRUE(HasValue(h, kConnections, "Color.TCP text", REG_BINARY, {0xff, 0, 0, 0}));
    EXPECT_TRUE(HasValue(h, kConnections, "", REG_SZ, Bytes("the default")));
    EXPECT_EQ(Find(h, kConnections, "Old"), nullptr);
    EXPECT_TRUE(HasValue(h, kConnections, "Indented", REG_SZ, Bytes("yes")));
    EXPECT_TRUE(HasValue(h, kConnections, "Sound", REG_SZ, Bytes("C:\\Sounds\\alarm.wav")));
    EXPECT_TRUE(HasValue(h, kConnections, "Second Section", REG_BINARY, {2}));

    const std::string ping = kCorvale + "\\Ping";
    // The bytes e8 03 00 00 are 1000 with the lowest byte first.
    EXPECT_TRUE(HasValue(h, ping, "Timeout", REG_BINARY, {0xe8, 0x03, 0, 0}));
    EXPECT_TRUE(HasValue(h, ping, "Name with \"quotes\" and \\", REG_SZ, Bytes("x")));

    // The deleted key goes with its subkeys; a key that only shares the start of its name stays.
    EXPECT_FALSE(h.KeyExists(kCorvale + "\\Old Stuff"));
    EXPECT_FALSE(h.KeyExists(kCorvale + "\\Old Stuff\\Deeper"));
    EXPECT_TRUE(HasValue(h, kCorvale + "\\Old Stuff Kept", "C", REG_BINARY, {3}));
    // Searches every key, so the value is found wherever it might wrongly have landed.
    for (const RegKey& k : h.keys)
        EXPECT_EQ(k.FindValue("Ignored"), nullptr) << k.path;

    // What it reads is written back in the canonical form, which reads the same again.
    RegParseResult again = ParseRegFile(FormatRegFile(h));
    EXPECT_FALSE(again.damaged);
    // The hives are compared, not the texts: the layout of the hand-written file need not survive,
    // only its meaning.
    EXPECT_EQ(again.hive, h);
}

struct BrokenCase
{
    const char* file;
    size_t firstBadLine;
    std::vector<std::pair<std::string, std::string>> kept; // key, value name
    // Pairs that must be absent; left empty where the case asks for no loss.
    std::vector<std::pair<std::string, std::string>> lost;
};

class RegFileBroken : public ::testing::TestWithParam<BrokenCase>
{
};

// Damage is reported but does not empty the hive: in BrokenGarbage.reg the first bad line is 5,
// MainFrame.Folder is lost, and Option.Device ID can still be read.
TEST_P(RegFileBroken, KeepsWhatCanBeRead)
{
    const BrokenCase& c = GetParam();
    RegParseResult r = ParseRegFile(ReadBytes(DataFile(c.file)));
    EXPECT_TRUE(r.damaged);
    EXPECT_EQ(r.firstBadLine, c.firstBadLine);
    for (const auto& [key, name] : c.kept)
        EXPECT_NE(Find(r.hive, key, name), nullptr) << name;
    for (const auto& [key, name] : c.lost)
        EXPECT_EQ(Find(r.hive, key, name), nullptr) << name;
}

// The stem of the file name becomes the test's name, so each stem must be unique and hold only
// characters that gtest allows there.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, RegFileBroken,
    ::testing::Values(
        BrokenCase{"registry/BrokenTruncated.reg",
                   15,
                   {{kCorvale, "MainFrame.LastView"}, {kCorvale, "Option.Monitor File"}},
                   {{kCorvale, "AccelTable"}}},
        BrokenCase{"registry/BrokenGarbage.reg",
                   5,
                   {{kCorvale, "MainFrame.LastView"}, {kCorvale, "Option.Device ID"}},
                   {{kCorvale, "MainFrame.Folder"},
                    {kCorvale, "Unterminated"},
                    {kCorvale, "Bad byte"},
                    {kCorvale + "\\Tracer", "MaxHops"}}},
        BrokenCase{"registry/BrokenNoHeader.reg", 1, {{kCorvale + "\\System", "General.Auto Refresh"}}, {}}),
    [](const auto& info) { return fs::path(info.param.file).stem().string(); });

TEST(RegFile, EmptyOrBlankTextIsAnEmptyHive)
{
    // Blank text is no damage even though the header is missing, whereas real content without a
    // header is, as BrokenNoHeader.reg shows. A header alone makes no key.
    for (std::string_view text : {"", "\n", "  \r\n\t\n", "REGEDIT4\r\n\r\n"}) {
        RegParseResult r = ParseRegFile(text);
        EXPECT_FALSE(r.damaged) << '"' << text << '"';
        EXPECT_TRUE(r.hive.keys.empty());
    }
}

// Aims at the writer's special cases but may only build hives that the file can hold exactly,
// because the round-trip test asks for equality. The repair of path parts and the skipping of
// duplicate names below serve that rule.
RegHive RandomHive(std::mt19937& rng)
{
    // Gives 0 to n - 1, so n must be above zero.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // Names mix the characters that need escaping with ordinary ones.
    auto name = [&] {
        static const char kChars[] = "abcXYZ .\\\"=@[];-_09\xe4\t";
        std::string s;
        // The length is 0 to 11, so the empty name of the default value comes up too. The - 1
        // below leaves out the literal's closing NUL, which a name cannot hold.
        for (int i = pick(12); i > 0; --i)
            s += kChars[pick(sizeof kChars - 1)];
        return s;
    };
    RegHive hive;
    // Counts down to zero inclusive, so CreateKey is called one to six times; the loop over values
    // may run no times at all.
    for (int k = pick(6); k >= 0; --k) {
        std::string path = "HKEY_CURRENT_USER\\Software";
        for (int d = pick(3); d >= 0; --d) {
            std::string part = name();
            // A backslash at either end of a part, or a doubled one, would make an empty part in
            // the path. Trailing ones are cut off, and a part that is still unfit is replaced. A
            // single one inside stays and only adds a level: a\b becomes b below a.
            while (!part.empty() && part.back() == '\\')
                part.pop_back();
            if (part.empty() || part.find("\\\\") != std::string::npos || part.front() == '\\')
                part = "K" + std::to_string(pick(100));
            path += "\\" + part;
        }
        RegKey& key = hive.CreateKey(path);
        for (int v = pick(8); v > 0; --v) {
            RegValue value;
            value.name = name();
            // A name may occur once in a key, without regard to case; otherwise the later value
            // would replace the earlier one on parsing and the hives would differ. The key may
            // also hold values already, if the same path was drawn before.
            if (key.FindValue(value.name))
                continue;
            // REG_SZ stands twice so that it comes up twice as often. The pick(9) below must
            // follow the length of this table.
            static const uint32_t kTypes[] = {REG_NONE, REG_SZ, REG_SZ, REG_BINARY, REG_DWORD,
                                              2,        7,      0xb,    0xffffffff};
            value.type = kTypes[pick(9)];
            // About two dwords in three get their regular four bytes. Other sizes are 0 to 39, and
            // in about one draw of ten up to 699, which needs many wrapped lines.
            size_t size =
                value.type == REG_DWORD && pick(3) ? 4 : static_cast<size_t>(pick(pick(10) ? 40 : 700));
            // The choice between a letter and a random byte is made anew for each byte, so longer
            // texts often hold something that cannot be quoted and must go out as hex.
            for (size_t i = 0; i < size; ++i)
                value.data.push_back(
                    static_cast<uint8_t>(value.type == REG_SZ && pick(4) ? 'a' + pick(26) : rng()));
            key.values.push_back(value);
        }
    }
    return hive;
}

TEST(RegFile, AnyHiveSurvivesAFormatAndParse)
{
    std::mt19937 rng(20240611);
    for (int i = 0; i < 2000; ++i) {
        const RegHive hive = RandomHive(rng);
        const std::string text = FormatRegFile(hive);
        RegParseResult r = ParseRegFile(text);
        // The first hive that does not survive ends the test and prints its text, which exists
        // nowhere else.
        ASSERT_FALSE(r.damaged) << "line " << r.firstBadLine << " of\n" << text;
        ASSERT_EQ(r.hive, hive) << text;
    }
}

TEST(RegFile, WrittenLinesStayWithinEightyColumnsAndUseCrLf)
{
    std::mt19937 rng(7);
    for (int i = 0; i < 200; ++i) {
        const std::string text = FormatRegFile(RandomHive(rng));
        size_t start = 0;
        while (start < text.size()) {
            // The last line needs its CR LF as well: a tail without one makes find return npos.
            size_t end = text.find("\r\n", start);
            ASSERT_NE(end, std::string::npos);
            std::string_view line(text.data() + start, end - start);
            // An LF left inside the line would be a line end without its CR.
            ASSERT_EQ(line.find('\n'), std::string_view::npos);
            // Only a quoted text, or a line with a long name and one byte of data, may be longer.
            if (line.size() > 80) {
                // The first character shows a name in quotes, the default value or a key path. A
                // line that begins otherwise, such as one of hex digits alone, has to keep to 80.
                ASSERT_TRUE(line.front() == '"' || line.front() == '@' || line.front() == '[') << line;
            }
            start = end + 2;
        }
    }
}

TEST(RegFile, TextsThatCannotBeQuotedAreWrittenAsHex)
{
    RegHive hive;
    RegKey& k = hive.CreateKey(kCorvale);
    // Quotes and backslashes can be escaped, so this text stays quoted; the line ends and the NUL
    // in the next two force hex.
    k.values.push_back({"Plain", REG_SZ, Bytes("a \"b\" \\c")});
    k.values.push_back({"Lines", REG_SZ, Bytes("a\r\nb")});
    k.values.push_back({"Nul", REG_SZ, Bytes(std::string_view("ab\0", 3))});
    // Three bytes do not fill a dword, so they go out as hex(4), which keeps their number.
    k.values.push_back({"Odd dword", REG_DWORD, {1, 2, 3}});
    const std::string text = FormatRegFile(hive);
    // Escaped once for C++ and once for the file, whose line reads "Plain"="a \"b\" \\c".
    EXPECT_NE(text.find("\"Plain\"=\"a \\\"b\\\" \\\\c\"\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Lines\"=hex(1):61,0d,0a,62\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Nul\"=hex(1):61,62,00\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Odd dword\"=hex(4):01,02,03\r\n"), std::string::npos) << text;
}

TEST(RegFile, NewKeysGoBelowTheirParents)
{
    RegHive hive;
    bool created = false;
    hive.CreateKey(kCorvale + "\\Ping", &created);
    EXPECT_TRUE(created);
    hive.CreateKey("HKEY_CURRENT_USER\\Other");
    // The trailing backslash is not part of the stored path. Though made after Other, this key is
    // expected above it, behind Ping, because it joins its parent's other subkeys.
    hive.CreateKey(kCorvale + "\\Connections\\");
    created = false;
    hive.CreateKey("hkey_current_user\\software\\brimwell\\corvale\\ping", &created);
    EXPECT_FALSE(created);

    std::vector<std::string> order;
    for (const RegKey& k : hive.keys)
        order.push_back(k.path);
    const std::vector<std::string> expected = {"HKEY_CURRENT_USER\\Software",
                                               "HKEY_CURRENT_USER\\Software\\Brimwell",
                                               kCorvale,
                                               kCorvale + "\\Ping",
                                               kCorvale + "\\Connections",
                                               "HKEY_CURRENT_USER\\Other"};
    EXPECT_EQ(order, expected);
    EXPECT_TRUE(hive.KeyExists("HKEY_CURRENT_USER\\SOFTWARE"));
    // Soft is only the start of an existing name; keys match by whole parts.
    EXPECT_FALSE(hive.KeyExists("HKEY_CURRENT_USER\\Soft"));
}

// Whatever the bytes, parsing ends and gives a hive that can be written and read back unchanged.
void ExpectParsesSanely(std::string_view text)
{
    // This first result may be damaged; what is written from it may not be.
    RegParseResult r = ParseRegFile(text);
    RegParseResult again = ParseRegFile(FormatRegFile(r.hive));
    // A failed ASSERT leaves only this function, so the loops of the calling test go on.
    ASSERT_FALSE(again.damaged);
    ASSERT_EQ(again.hive, r.hive);
}

TEST(RegFile, AnyInputParsesWithoutHarm)
{
    const std::string good = ReadBytes(DataFile("registry/Regedit.reg"));
    // Runs from the empty text to the whole file, so the cut falls once at each byte, also inside
    // escapes and hex pairs.
    for (size_t cut = 0; cut <= good.size(); ++cut)
        ExpectParsesSanely(std::string_view(good).substr(0, cut));

    std::mt19937 rng(99);
    for (int i = 0; i < 3000; ++i) {
        std::string mutated = good;
        // Overwrites one to eight bytes; two draws may hit the same place.
        for (int n = 1 + static_cast<int>(rng() % 8); n > 0; --n)
            mutated[rng() % mutated.size()] = static_cast<char>(rng());
        ExpectParsesSanely(mutated);
    }
    for (int i = 0; i < 200; ++i) {
        std::string noise(rng() % 4096, '\0');
        for (char& c : noise)
            c = static_cast<char>(rng());
        ExpectParsesSanely(noise);
        // The same noise again behind a good header and key, so that it is also read as the lines
        // of an open key.
        ExpectParsesSanely("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\X]\r\n" + noise);
    }
}

TEST(RegFile, MegabyteLinesAndManyKeys)
{
    // A long text on one line, a long binary value, a megabyte of garbage and 100,000 keys.
    std::string text = "REGEDIT4\r\n\r\n[" + kCorvale + "]\r\n\"Long text\"=\"" + std::string(1 << 20, 'x') +
                       "\"\r\n\"Long hex\"=hex:";
    // Each round adds one byte, and the cd behind the loop one more, hence the (1 << 20) + 1 bytes
    // expected below.
    for (int i = 0; i < (1 << 20); ++i)
        text += "ab,";
    text += "cd\r\n" + std::string(1 << 20, '#') + "\r\n";
    // Round i adds key i and deletes key i / 2, so round 6 adds K6 and deletes K3. Deletions thus
    // run all through the growth of the hive, and K0 to K49999 are gone at the end.
    for (int i = 0; i < 100000; ++i)
        text += "[HKEY_CURRENT_USER\\K" + std::to_string(i) + "]\r\n[-HKEY_CURRENT_USER\\K" +
                std::to_string(i / 2) + "]\r\n\"v\"=hex:01\r\n";
    RegParseResult r = ParseRegFile(text);
    // The long run of # characters is neither a key nor a value, which counts as damage.
    EXPECT_TRUE(r.damaged);
    EXPECT_EQ(Find(r.hive, kCorvale, "Long text")->data.size(), 1u << 20);
    EXPECT_EQ(Find(r.hive, kCorvale, "Long hex")->data.size(), (1u << 20) + 1);
    EXPECT_GT(r.hive.keys.size(), 1u);

    const std::string written = FormatRegFile(r.hive);
    EXPECT_EQ(ParseRegFile(written).hive, r.hive);
}

} // namespace
} // namespace corvale
