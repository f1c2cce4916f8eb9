// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ServicesFile.h"

#include "platform/TempDir.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <regex>
#include <sched.h>
#include <set>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace corvale {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::WriteBytes;

// A missing entry becomes "-", the same mark SystemName gives for no answer, so the parsed table
// and the C library can be compared as plain strings.
std::string NameOf(const ServicesTable& table, uint16_t port, std::string_view protocol)
{
    const std::string* name = table.Name(port, protocol);
    return name ? *name : "-";
}

// getservbyport_r as the oracle: the name, or "-".
std::string SystemName(uint16_t port, const std::string& protocol)
{
    // ERANGE means the buffer was too small for the entry, so it doubles from 4096 bytes and the
    // lookup runs again. Growth stops at 1 MiB, after eight doublings; an ERANGE at that size ends
    // as "-".
    std::vector<char> buffer(4096);
    for (;;) {
        servent entry{};
        servent* result = nullptr;
        const int rc =
            getservbyport_r(htons(port), protocol.c_str(), &entry, buffer.data(), buffer.size(), &result);
        if (rc == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // A port that isn't found can come back as rc 0 with a null result, so both are checked.
        // s_name points into buffer, and the conversion to the returned std::string copies it
        // before the buffer goes away.
        return rc == 0 && result ? result->s_name : "-";
    }
}

// Lines the way services files hold them and the ways they go wrong; the comment says what the C
// library's files backend makes of each.
constexpr char kOddFile[] = "# a comment line\n"
                            "\n"
                            "ftp\t\t21/tcp\n"
                            "ftp-second\t21/tcp\t\t# a later entry for 21/tcp loses\n"
                            "fsp\t\t21/udp\t\tfspd # aliases are not names\n"
                            "   indented\t22/tcp\n"
                            "\tindented-tab\t23/tcp\n"
                            "web 80/tcp http www\n"
                            "web-udp 80/udp\n"
                            "upper 81/TCP\n"
                            "octal 010/tcp\n"
                            "hex 0x1f/tcp\n"
                            "wraps 65618/tcp\n"
                            "negative -1/tcp\n"
                            "too-big 4294967296/udp\n"
                            "largest 4294967295/sctp\n"
                            "slashes 90//tcp\n"
                            "blank-protocol 91/ tcp\n"
                            "no-protocol 92\n"
                            "name-only\n"
                            "crlf 93/tcp\r\n"
                            "hash-tail 94/tcp#tail\n"
                            "#95 commented/tcp\n"
                            "garbage 96x/tcp\n"
                            "sctp-only 97/sctp\n"
                            "nul 98/tcp\0junk 99/tcp\n"
                            "empty-protocol 100/\n"
                            "plus +101/tcp\n"
                            "  # an indented comment 103/tcp\n"
                            "tab\t104/udp\textra\tfields\n"
                            "last-line 102/tcp";

std::string_view OddFile()
{
    // The length comes from the array, less the closing NUL, because the text holds a NUL of its
    // own in the 98/tcp line. A view built from the bare pointer would end there and lose every
    // line after it. The array is static, so the view stays valid.
    return std::string_view(kOddFile, sizeof kOddFile - 1);
}

TEST(ServicesTable, KeepsTheFirstEntryOfEachPortAndProtocol)
{
    const ServicesTable table = ServicesTable::Parse(OddFile());
    // Numbers follow C notation: 010 is port 8 and 0x1f is 31. A larger value keeps its low 16
    // bits, so 65618 - 65536 gives 82 and 4294967295 gives 65535, but 4294967296 no longer fits 32
    // bits and yields no entry at 0/udp. Protocols match by case, and a blank or missing one is
    // stored as "", as for 91, 92 and 100.
    struct Case
    {
        uint16_t port;
        const char* protocol;
        const char* name;
    } cases[] = {
        {21, "tcp", "ftp"},       {21, "udp", "fsp"},
        {22, "tcp", "indented"},  {23, "tcp", "indented-tab"},
        {80, "tcp", "web"},       {80, "udp", "web-udp"},
        {81, "tcp", "-"},         {81, "TCP", "upper"},
        {8, "tcp", "octal"},      {31, "tcp", "hex"},
        {82, "tcp", "wraps"},     {65535, "tcp", "-"},
        {0, "udp", "-"},          {65535, "sctp", "largest"},
        {65535, "udp", "-"},      {90, "tcp", "slashes"},
        {91, "tcp", "-"},         {91, "", "blank-protocol"},
        {92, "", "no-protocol"},  {93, "tcp", "crlf"},
        {94, "tcp", "hash-tail"}, {95, "tcp", "-"},
        {96, "tcp", "-"},         {97, "sctp", "sctp-only"},
        {97, "tcp", "-"},         {98, "tcp", "nul"},
        {99, "tcp", "-"},         {100, "", "empty-protocol"},
        {101, "tcp", "plus"},     {102, "tcp", "last-line"},
        {103, "tcp", "-"},        {104, "udp", "tab"},
        {21, "ftp", "-"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NameOf(table, c.port, c.protocol), c.name) << c.port << "/" << c.protocol;
}

TEST(ServicesTable, EmptyAndCommentOnlyTextsHaveNoEntries)
{
    // A name with no port field makes no entry, unlike "no-protocol 92" in the odd file, which has
    // a port and gets one with an empty protocol.
    for (const char* text : {"", "\n\n", "# only a comment\n", "   \t\n", "name-only\n"})
        EXPECT_EQ(ServicesTable::Parse(text).Size(), 0u) << text;
}

bool IsRoot()
{
    return geteuid() == 0;
}

// Runs the C library's getservbyport_r in a child whose /etc/services is the given file, bound over
// it in a mount namespace of the child's own, for every query; answers "port/protocol=name" lines.
std::vector<std::string> SystemAnswers(const fs::path& file,
                                       const std::vector<std::pair<uint16_t, std::string>>& queries)
{
    // The answers come back through a pipe because the child's changed view of /etc/services ends
    // with the child; the test process keeps the real file throughout.
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return {"pipe failed"};
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        // The order matters. The child first leaves the shared mount namespace, then marks every
        // mount private so that nothing propagates back, and only then binds the file. Without the
        // first two steps the bind could show up for the whole system.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount(file.c_str(), "/etc/services", nullptr, MS_BIND, nullptr) != 0)
            _exit(3);
        // The lookups run only after the bind, so they read the substituted file.
        std::string out;
        for (const auto& [port, protocol] : queries)
            out += std::to_string(port) + "/" + protocol + "=" + SystemName(port, protocol) + "\n";
        const char* at = out.data();
        size_t left = out.size();
        // write may take only part of the data, so the loop moves on by what was accepted until
        // nothing is left. The child leaves with _exit, which skips the exit handlers and stdio
        // buffers it inherited from the test process.
        while (left > 0) {
            const ssize_t put = write(pipeFds[1], at, left);
            if (put <= 0)
                _exit(4);
            at += put;
            left -= size_t(put);
        }
        _exit(0);
    }
    // The parent must drop its own write end, or read would never report end of file once the
    // child is done.
    close(pipeFds[1]);
    std::string text;
    char chunk[4096];
    ssize_t got;
    // The pipe is drained before waitpid. Waiting first could hang both sides if the child filled
    // the pipe and blocked in write.
    while ((got = read(pipeFds[0], chunk, sizeof chunk)) > 0)
        text.append(chunk, size_t(got));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A failure comes back as a single line of text in place of the answers. The number is the raw
    // wait status, so a child that left with _exit(3) shows as 768, which is 3 * 256.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {"child failed with status " + std::to_string(status)};
    std::vector<std::string> lines;
    // Each answer was written with a closing newline, so find always has one to stop at, and end +
    // 1 is the start of the next answer or the end of the text.
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Builds the same "port/protocol=name" lines in the same query order as SystemAnswers, so the two
// lists can be compared index by index.
std::vector<std::string> TableAnswers(const ServicesTable& table,
                                      const std::vector<std::pair<uint16_t, std::string>>& queries)
{
    std::vector<std::string> lines;
    for (const auto& [port, protocol] : queries)
        lines.push_back(std::to_string(port) + "/" + protocol + "=" + NameOf(table, port, protocol));
    return lines;
}

// The odd lines read as the C library reads them, each asked of the library itself.
TEST(ServicesTable, AnswersAsTheCLibraryDoesForTheSameFile)
{
    if (!IsRoot())
        GTEST_SKIP() << "binding a file over /etc/services in a mount namespace needs root";
    TempDir dir;
    const fs::path file = dir.Path() / "services";
    WriteBytes(file, OddFile());
    std::vector<std::pair<uint16_t, std::string>> queries;
    for (const char* protocol : {"tcp", "udp", "TCP", "sctp", ""}) {
        for (uint16_t port = 0; port <= 110; ++port)
            queries.emplace_back(port, protocol);
        // 65535 is where -1 and 4294967295 land when cut to 16 bits, and the loop above stops at
        // 110, so the high ports are asked separately.
        for (uint16_t port : {65535, 65534, 82})
            queries.emplace_back(port, protocol);
    }
    const std::vector<std::string> ours = TableAnswers(ServicesTable::Parse(OddFile()), queries);
    const std::vector<std::string> system = SystemAnswers(file, queries);
    // This has to stop the test, since the loop below indexes both lists by the size of one. When
    // the child failed, system[0] holds its error text and is printed here.
    ASSERT_EQ(ours.size(), system.size()) << (system.empty() ? "" : system[0]);
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_EQ(ours[i], system[i]);
}

// The system's own file, every port it names and its neighbours, against getservbyport_r in place.
TEST(ServicesTable, AnswersAsTheCLibraryDoesForTheSystemFile)
{
    const std::string text = test::ReadBytes("/etc/services");
    if (text.empty())
        GTEST_SKIP() << "no /etc/services here";
    const ServicesTable table = ServicesTable::Parse(text);
    std::set<uint16_t> ports = {0, 1, 65535};
    const std::regex number("[0-9]+");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), number); it != std::sregex_iterator();
         ++it) {
        // Every run of digits counts, even in comments. Six digits are enough to tell a value
        // above 65535, and cutting there keeps stoul from overflowing on a long run.
        const unsigned long value = std::stoul(it->str().substr(0, 6));
        // 21 adds 20, 21 and 22; 0 starts at 0 because subtracting one would wrap; 65536 adds only
        // 65535; 70000 adds nothing. The set drops repeats.
        for (unsigned long near = value ? value - 1 : 0; near <= value + 1 && near <= 65535; ++near)
            ports.insert(uint16_t(near));
    }
    size_t named = 0;
    for (uint16_t port : ports) {
        for (const char* protocol : {"tcp", "udp", "sctp", "ddp"}) {
            const std::string expected = SystemName(port, protocol);
            named += expected != "-";
            EXPECT_EQ(NameOf(table, port, protocol), expected) << port << "/" << protocol;
        }
    }
    // Without a floor on the names found, the test would also pass if both sides answered "-" for
    // everything.
    EXPECT_GT(named, 100u);
}

// Edits as a package manager, an editor or a user make them, each seen at the next look.
TEST(ServicesFile, ReadsTheFileAgainOnlyWhenItChanged)
{
    TempDir dir;
    const fs::path path = dir.Path() / "services";
    WriteBytes(path, "ftp 21/tcp\n");
    ServicesFile file(path.string());

    const auto first = file.Current();
    EXPECT_EQ(NameOf(*first, 21, "tcp"), "ftp");
    // The returned handles are compared, not the names in them, so parsing the unchanged file
    // again into an equal table would fail here.
    EXPECT_EQ(file.Current(), first) << "unchanged file, same table";

    // Same size, written in place, and the modification time put back: the change time still moves.
    struct stat before
    {
    };
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    // File timestamps advance in coarse kernel ticks, so the pause makes sure the edit gets a
    // later change time than the first write.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    WriteBytes(path, "ftx 21/tcp\n");
    // Both texts are 11 bytes and the old times are restored, which leaves the change time as the
    // telling difference. utimensat cannot set that one; calling it moves it forward.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    const auto edited = file.Current();
    EXPECT_EQ(NameOf(*edited, 21, "tcp"), "ftx");

    // Replaced by a new file (a new inode), as editors and packages do.
    const fs::path replacement = dir.Path() / "services.new";
    WriteBytes(replacement, "ssh 22/tcp\n");
    fs::rename(replacement, path);
    const auto replaced = file.Current();
    EXPECT_EQ(NameOf(*replaced, 21, "tcp"), "-");
    EXPECT_EQ(NameOf(*replaced, 22, "tcp"), "ssh");
    EXPECT_EQ(NameOf(*edited, 21, "tcp"), "ftx") << "a table handed out stays as it was";

    fs::remove(path);
    EXPECT_EQ(file.Current()->Size(), 0u) << "no file, no names";
    // The second look covers a file that was already missing at the look before, not one that has
    // just vanished.
    EXPECT_EQ(file.Current()->Size(), 0u);
    WriteBytes(path, "http 80/tcp\n");
    EXPECT_EQ(NameOf(*file.Current(), 80, "tcp"), "http") << "the file came back";
}

TEST(ServicesFile, ManyThreadsShareOneFileWhileItChanges)
{
    TempDir dir;
    const fs::path path = dir.Path() / "services";
    WriteBytes(path, "ftp 21/tcp\n");
    ServicesFile file(path.string());
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            while (!stop) {
                const std::string name = NameOf(*file.Current(), 21, "tcp");
                // Any name from neither version of the file counts as bad. "-" is let through, so
                // this check does not catch a reader that briefly sees no entry.
                if (name != "ftp" && name != "ftx" && name != "-")
                    ++bad;
            }
        });
    }
    for (int i = 0; i < 200; ++i) {
        // Each version is written beside the real file and renamed over it, so a reader opening
        // the path gets a whole old or whole new file, never a half-written one.
        const fs::path next = dir.Path() / "next";
        WriteBytes(next, i % 2 ? "ftp 21/tcp\n" : "ftx 21/tcp\n");
        fs::rename(next, path);
    }
    // The flag must be set before the joins, as the readers loop until they see it. They also use
    // file, stop and bad by reference, so they have to finish before those locals go away.
    stop = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(bad.load(), 0);
    // The last round is i = 199, which is odd and writes "ftp". A table left over from round 198
    // would still say "ftx".
    EXPECT_EQ(NameOf(*file.Current(), 21, "tcp"), "ftp");
}

} // namespace
} // namespace corvale
