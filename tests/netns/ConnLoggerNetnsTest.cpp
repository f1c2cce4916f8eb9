// SPDX-License-Identifier: GPL-3.0-or-later
// Connection logging against the real kernel: the logger's thread, started inside a namespace with
// sockets of every kind in both families, appends one block per signal holding a line for every
// socket that ss lists there, in the connections report's format with CR LF line ends.
#include "core/conn/ConnLogSettings.h"
#include "core/conn/ConnLogger.h"
#include "netns/ConnNetnsFixture.h"
#include "netns/ReportLines.h"
#include "netns/SsRowTexts.h"
#include "netns/SsTable.h"
#include "platform/SystemError.h"
#include "platform/TempDir.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <sys/mount.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace corvale::test {
namespace {

namespace fs = std::filesystem;

constexpr auto kWaitStep = std::chrono::milliseconds(10);
constexpr int kWaitSteps = 1000;
// Long enough for a tick that was wrongly taken to show its block.
constexpr auto kQuietWait = std::chrono::milliseconds(300);
constexpr const char* kBlockStart = "\r\nReport: Connections\r\n";
constexpr const char* kColumnLine =
    "Protocol,  Local Address,   Local Port, Remote Address,  Remote Port,   Status";

bool WaitFor(const std::function<bool()>& done)
{
    for (int i = 0; i < kWaitSteps; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(kWaitStep);
    }
    return done();
}

size_t ThreadCount()
{
    return size_t(std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
}

std::string Lines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// The log's blocks, each as its rows; header lines that are not as the report writes them, or a
// line break without its carriage return, fail the test.
std::vector<std::vector<std::string>> LogBlocks(const std::string& log)
{
    std::vector<std::vector<std::string>> blocks;
    EXPECT_TRUE(log.empty() || log.starts_with(kBlockStart)) << log.substr(0, 80);
    for (size_t at = 0; at < log.size();) {
        const size_t next = log.find(kBlockStart, at + 1);
        const std::string block = log.substr(at, next == std::string::npos ? std::string::npos : next - at);
        at = next == std::string::npos ? log.size() : next;
        std::vector<std::string> lines;
        for (size_t start = 2; start < block.size();) {
            const size_t end = block.find("\r\n", start);
            if (end == std::string::npos) {
                ADD_FAILURE() << "a block ends inside a line:\n" << block.substr(start);
                break;
            }
            lines.push_back(block.substr(start, end - start));
            start = end + 2;
        }
        for (const std::string& line : lines)
            EXPECT_EQ(line.find('\n'), std::string::npos) << "a line break without CR: " << line;
        if (lines.size() < 4) {
            ADD_FAILURE() << "a block without its header:\n" << block;
            continue;
        }
        EXPECT_EQ(lines[0], "Report: Connections");
        EXPECT_TRUE(lines[1].starts_with("Generated on ") && lines[1].find(" at ") != std::string::npos)
            << lines[1];
        EXPECT_EQ(lines[2], "");
        EXPECT_EQ(lines[3], kColumnLine);
        blocks.emplace_back(lines.begin() + 4, lines.end());
    }
    return blocks;
}

std::string ReadLog(const fs::path& file)
{
    return ReadBytes(file);
}

void WriteText(const fs::path& file, const std::string& text)
{
    std::ofstream(file, std::ios::binary) << text;
}

// A rule on the local port of one protocol, any local address.
ConnRule PortRule(int32_t protocol, uint16_t port)
{
    ConnRule rule;
    rule.protocol = protocol;
    rule.useLocalPort = true;
    rule.localPort = Port(port);
    return rule;
}

class ConnLoggerNetns : public ConnNetns
{
protected:
    void SetUp() override
    {
        ConnNetns::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        MakeMixed(m_mixed);
        m_model.Settings().filterEnabled = false; // the log's filter does not ask it
        m_logger = std::make_unique<ConnLogger>(m_helper, [this](const auto& visit) {
            if (m_beforeFilter)
                m_beforeFilter();
            m_model.VisitFilterRules(visit);
        });
        m_logger->SetFailureSink([this](const std::string& text) {
            const std::lock_guard lock(m_mutex);
            m_failures.push_back(text);
        });
    }
    void TearDown() override { m_logger.reset(); }

    // Started on a thread inside the namespace, whose tables the logger's thread then reads.
    void StartLogger()
    {
        Inside([&] { m_logger->Start(); });
        ASSERT_TRUE(m_logger->Running());
    }
    // One tick whose block is written.
    void Tick()
    {
        const uint64_t before = m_logger->BlocksWritten();
        m_logger->Signal();
        ASSERT_TRUE(WaitFor([&] { return m_logger->BlocksWritten() > before; })) << "no block was written";
    }
    // One tick whose block could not be written.
    void TickFailing()
    {
        const uint64_t before = m_logger->BlocksFailed();
        m_logger->Signal();
        ASSERT_TRUE(WaitFor([&] { return m_logger->BlocksFailed() > before; })) << "no block was tried";
    }
    std::vector<std::string> Failures()
    {
        const std::lock_guard lock(m_mutex);
        return m_failures;
    }

    // ss's sockets of the namespace as a block's lines: TCP then UDP, each IPv4 then IPv6, without
    // the rows that keep returns false for.
    std::vector<std::string> SsLines(bool tcp, bool udp,
                                     const std::function<bool(const RowTexts&)>& keep = {})
    {
        MibTcpTable tcp4;
        MibTcp6Table tcp6;
        MibUdpTable udp4;
        MibUdp6Table udp6;
        EXPECT_TRUE(SsTcpTables(*m_ns, tcp4, tcp6));
        EXPECT_TRUE(SsUdpTables(*m_ns, udp4, udp6));
        const InterfaceNames names = NamespaceInterfaceNames(*m_ns);
        const auto kept = [&](std::vector<RowTexts> rows) {
            if (keep)
                std::erase_if(rows, [&](const RowTexts& row) { return !keep(row); });
            return rows;
        };
        std::vector<std::string> lines;
        const auto add = [&](const std::vector<std::string>& more) {
            lines.insert(lines.end(), more.begin(), more.end());
        };
        if (tcp)
            add(ReportBlock(kept(TextsOfTables(names, Sorted(tcp4))),
                            kept(TextsOfTables(names, Sorted(tcp6)))));
        if (udp)
            add(ReportBlock(kept(TextsOfTables(names, Sorted(udp4))),
                            kept(TextsOfTables(names, Sorted(udp6)))));
        return lines;
    }

    // Every block of the log holds exactly the lines.
    void ExpectBlocks(const fs::path& file, size_t count, const std::vector<std::string>& lines)
    {
        const std::vector<std::vector<std::string>> blocks = LogBlocks(ReadLog(file));
        ASSERT_EQ(blocks.size(), count);
        for (size_t i = 0; i < blocks.size(); ++i)
            EXPECT_EQ(blocks[i], lines) << "block " << i << "\nlog:\n"
                                        << Lines(blocks[i]) << "ss:\n"
                                        << Lines(lines);
    }

    Mixed m_mixed;
    TempDir m_dir;
    std::unique_ptr<ConnLogger> m_logger;
    std::function<void()> m_beforeFilter; // runs on the logger's thread as each block takes the rules

private:
    std::mutex m_mutex;
    std::vector<std::string> m_failures;
};

TEST_F(ConnLoggerNetns, EachTickAppendsABlockOfTheProtocolsChosen)
{
    struct Case
    {
        const char* name;
        bool processProtocol;
        int selected;
        bool tcp;
        bool udp;
    };
    const Case cases[] = {
        {"both", false, ConnLogSettings::ProtocolUdp, true, true},
        {"TCP only", true, ConnLogSettings::ProtocolTcp, true, false},
        {"UDP only", true, ConnLogSettings::ProtocolUdp, false, true},
    };
    constexpr size_t kTicks = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConnLogSettings settings;
        settings.enable = true;
        settings.convert = false; // port numbers, as ss prints them
        settings.processProtocol = c.processProtocol;
        settings.selectedProtocol = c.selected;
        settings.Configure(*m_logger);
        const fs::path file = m_dir.Path() / (std::string(c.name) + ".txt");
        ASSERT_EQ(m_logger->OpenLog(file), 0);
        StartLogger();
        for (size_t i = 0; i < kTicks; ++i)
            Tick();
        m_logger->Stop();
        EXPECT_FALSE(m_logger->Running());
        ExpectBlocks(file, kTicks, SsLines(c.tcp, c.udp));
    }
}

// The filter rules keep their rows out of the log although the view's filter is off; Ignore Filter
// lets every row in.
TEST_F(ConnLoggerNetns, FilterRulesKeepRowsOutUnlessIgnored)
{
    m_model.SetFilterRules({PortRule(RuleTcp, Mixed::kShared), PortRule(RuleUdp, Mixed::kUdpShared)});
    const auto unfiltered = [](const RowTexts& row) {
        const bool tcp = row[0].starts_with("TCP");
        return row[2] != std::to_string(tcp ? Mixed::kShared : Mixed::kUdpShared);
    };
    const std::vector<std::string> all = SsLines(true, true);
    const std::vector<std::string> filtered = SsLines(true, true, unfiltered);
    ASSERT_LT(filtered.size(), all.size() - 4) << "the rules must hide rows of both protocols and families";

    for (const bool ignore : {false, true}) {
        SCOPED_TRACE(ignore ? "Ignore Filter" : "filtered");
        ConnLogSettings settings;
        settings.enable = true;
        settings.convert = false;
        settings.ignoreFilter = ignore;
        settings.Configure(*m_logger);
        const fs::path file = m_dir.Path() / (ignore ? "all.txt" : "filtered.txt");
        ASSERT_EQ(m_logger->OpenLog(file), 0);
        StartLogger();
        Tick();
        m_logger->Stop();
        ExpectBlocks(file, 1, ignore ? all : filtered);
    }
}

// The dialog's OK: the same path goes on with the file as it is, a new one is opened first (and
// emptied only with Clear Log on start), Enable off stops.
TEST_F(ConnLoggerNetns, OkKeepsTheFileUnlessThePathChanges)
{
    Registry reg(m_dir.Path() / "registry.reg");
    const fs::path first = m_dir.Path() / "first.txt";
    const fs::path second = m_dir.Path() / "second.txt";
    const std::string earlier = "earlier\r\n";
    WriteText(first, earlier);
    WriteText(second, earlier);
    ConnLogSettings settings;
    settings.enable = true;
    settings.clearOnStart = false;
    settings.path = first.string();
    // Started from the window's thread in the namespace, as the frame's would be.
    const auto apply = [&] {
        int rc = -1;
        Inside([&] { rc = ApplyLogSettings(reg, *m_logger, settings); });
        return rc;
    };

    ASSERT_EQ(apply(), 0);
    EXPECT_EQ(ReadLog(first), earlier) << "Clear Log on start off keeps the earlier content";
    Tick();
    const std::string oneBlock = ReadLog(first);
    EXPECT_TRUE(oneBlock.starts_with(earlier + kBlockStart)) << oneBlock.substr(0, 40);

    settings.clearOnStart = true;
    ASSERT_EQ(apply(), 0);
    EXPECT_EQ(ReadLog(first), oneBlock) << "the same path is not opened again, so not emptied";
    Tick();
    EXPECT_EQ(LogBlocks(ReadLog(first).substr(earlier.size())).size(), 2u);

    settings.path = second.string();
    ASSERT_EQ(apply(), 0);
    EXPECT_EQ(ReadLog(second), "") << "a new path is emptied with Clear Log on start";
    Tick();
    EXPECT_EQ(LogBlocks(ReadLog(second)).size(), 1u);

    settings.enable = false;
    const std::string kept = ReadLog(second);
    ASSERT_EQ(apply(), 0);
    EXPECT_FALSE(m_logger->Running());
    m_logger->Signal();
    std::this_thread::sleep_for(kQuietWait);
    EXPECT_EQ(ReadLog(second), kept);
}

// Start-up follows the stored values: no path or Enable off, no logging and the file untouched;
// an empty path starts a logger that writes nothing; a file that cannot be opened is an error.
TEST_F(ConnLoggerNetns, StartUpStartsAsStored)
{
    const fs::path file = m_dir.Path() / "log.txt";
    const std::string missing = (m_dir.Path() / "gone" / "log.txt").string();
    struct Case
    {
        const char* name;
        bool enable;
        bool storePath;
        std::string path;
        int result;
        bool running;
    };
    const Case cases[] = {
        {"stored path", true, true, file.string(), 0, true},
        {"empty path", true, true, "", 0, true},
        {"no path stored", true, false, "", 0, false},
        {"logging off", false, true, file.string(), 0, false},
        {"missing directory", true, true, missing, ENOENT, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string earlier = "earlier\r\n";
        WriteText(file, earlier);
        Registry reg(m_dir.Path() / (std::string(c.name) + ".reg"));
        const uint8_t enable = c.enable ? 1 : 0;
        ASSERT_EQ(reg.SetValue(kRootKey, kLogEnableValue, REG_BINARY, &enable, 1), 0);
        if (c.storePath) {
            ASSERT_EQ(reg.SetValue(kRootKey, kLogPathValue, REG_SZ, c.path.data(), uint32_t(c.path.size())),
                      0);
        }
        int rc = -1;
        Inside([&] { rc = StartStoredLogging(reg, *m_logger); });
        EXPECT_EQ(rc, c.result);
        EXPECT_EQ(m_logger->Running(), c.running);
        if (c.running && !c.path.empty()) {
            EXPECT_EQ(ReadLog(file), "") << "Clear Log on start is on by default";
            Tick();
            EXPECT_EQ(LogBlocks(ReadLog(file)).size(), 1u);
        } else {
            const uint64_t blocks = m_logger->BlocksWritten();
            m_logger->Signal();
            std::this_thread::sleep_for(kQuietWait);
            EXPECT_EQ(m_logger->BlocksWritten(), blocks);
            EXPECT_EQ(ReadLog(file), earlier);
        }
        m_logger->Stop();
        m_logger->path.clear();
    }
}

// Stop while a block of a few thousand sockets is being made: Stop waits for it, the block goes
// out whole, and the logger's thread is gone.
TEST_F(ConnLoggerNetns, StopWhileABlockIsBeingWrittenLeavesItWhole)
{
    constexpr int kSockets = 3000;
    std::vector<Fd> many;
    Inside([&] {
        for (int i = 0; i < kSockets; ++i)
            many.push_back(UdpBind("127.0.0.1", 0));
    });
    ASSERT_TRUE(std::all_of(many.begin(), many.end(), [](const Fd& fd) { return fd.Valid(); }));

    // The logger's thread stops inside its block until Stop has begun.
    std::mutex mutex;
    std::condition_variable changed;
    bool inBlock = false;
    bool stopping = false;
    m_beforeFilter = [&] {
        std::unique_lock lock(mutex);
        inBlock = true;
        changed.notify_all();
        changed.wait(lock, [&] { return stopping; });
    };
    ConnLogSettings settings;
    settings.enable = true;
    settings.convert = false;
    settings.Configure(*m_logger);
    const fs::path file = m_dir.Path() / "big.txt";
    ASSERT_EQ(m_logger->OpenLog(file), 0);
    const std::vector<std::string> lines = SsLines(true, true);
    ASSERT_GT(lines.size(), size_t(kSockets));
    const size_t threads = ThreadCount();
    StartLogger();
    m_logger->Signal();
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return inBlock; }));
    }
    std::thread stopper([&] { m_logger->Stop(); });
    ASSERT_TRUE(WaitFor([&] { return !m_logger->enabled; })) << "Stop did not begin";
    {
        const std::lock_guard lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    stopper.join();

    // Read at once: the block is whole when Stop returns, not some time after.
    const std::string log = ReadLog(file);
    EXPECT_FALSE(m_logger->Running());
    // A joined thread leaves the process's task list a moment after it ended.
    EXPECT_TRUE(WaitFor([&] { return ThreadCount() == threads; }))
        << ThreadCount() << " threads, " << threads << " before";
    const std::vector<std::vector<std::string>> blocks = LogBlocks(log);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0], lines) << Lines(blocks[0]) << "ss:\n" << Lines(lines);
}

// A log on a full disk: the failure is told once, the file keeps no part of the block, logging
// goes on and writes again once there is room, and a later failure is told again.
TEST_F(ConnLoggerNetns, AFullDiskIsToldOnceAndLeavesNoPartOfABlock)
{
    const fs::path mount = m_dir.Path() / "small";
    ASSERT_TRUE(fs::create_directory(mount));
    ASSERT_EQ(::mount("tmpfs", mount.c_str(), "tmpfs", 0, "size=64k,mode=0755"), 0)
        << FormatSystemError(errno);
    struct Unmount
    {
        fs::path dir;
        ~Unmount() { ::umount2(dir.c_str(), MNT_DETACH); }
    } unmount{mount};
    // A block larger than the free part of a page, so that a full disk cuts it short.
    std::vector<Fd> more;
    Inside([&] {
        for (int i = 0; i < 100; ++i)
            more.push_back(UdpBind("127.0.0.1", 0));
    });

    ConnLogSettings settings;
    settings.enable = true;
    settings.convert = false;
    settings.Configure(*m_logger);
    const fs::path file = mount / "log.txt";
    ASSERT_EQ(m_logger->OpenLog(file), 0);
    StartLogger();
    Tick();
    const std::string oneBlock = ReadLog(file);
    ASSERT_GT(LogBlocks(oneBlock).front().size(), 100u);

    const fs::path filler = mount / "filler";
    const auto fill = [&] {
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        const std::string chunk(4096, 'x');
        while (::write(fd, chunk.data(), chunk.size()) > 0) {
        }
        EXPECT_EQ(errno, ENOSPC);
        ::close(fd);
    };
    fill();
    TickFailing();
    TickFailing();
    EXPECT_EQ(ReadLog(file), oneBlock) << "nothing of the blocks that did not fit";
    const std::vector<std::string> failures = Failures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], ConnLogger::FailureText(file.string(), ENOSPC));
    EXPECT_NE(failures[0].find(FormatSystemError(ENOSPC)), std::string::npos);

    fs::remove(filler);
    Tick();
    EXPECT_EQ(LogBlocks(ReadLog(file)).size(), 2u);
    fill();
    TickFailing();
    EXPECT_EQ(Failures().size(), 2u) << "told again after a block was written";
    EXPECT_EQ(LogBlocks(ReadLog(file)).size(), 2u);
    m_logger->Stop();
}

} // namespace
} // namespace corvale::test
