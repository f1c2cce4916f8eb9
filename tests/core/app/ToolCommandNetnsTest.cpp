// SPDX-License-Identifier: GPL-3.0-or-later
// `corvale --ping` and `corvale --trace` as a user runs them, inside namespaces of the test's own:
// loopback of both families, a neighbour behind a veth (link-local with its zone too), silent
// addresses, a router that reports unreachable, a route the client refuses; Ctrl+C and SIGTERM while
// a run waits; the usage errors and the failures to start.
#include "JsonLines.h"
#include "netns/NetnsFixture.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace corvale::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Longer than any run here takes; a program still going then is killed and the case fails.
constexpr auto kRunLimit = 20s;
// A stopped run must end well within the -w 5 wait it interrupts.
constexpr auto kStopLimit = 2s;
constexpr auto kFirstRequest = 300ms;

constexpr const char* kEchoReply = "Echo reply";
constexpr const char* kTimeout = "Timeout by receiving";

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A request's line: number, address, host name, message, time.
std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        fields.push_back(line.substr(start, tab - start));
    fields.push_back(line.substr(start));
    return fields;
}

bool IsNumber(const std::string& text)
{
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The first name of `getent hosts address` in the namespace, empty when none names it.
std::string OfficialName(const NetnsFixture& ns, const std::string& address)
{
    std::istringstream entry(ns.Exec({"getent", "hosts", address}));
    std::string listed, name;
    entry >> listed >> name;
    return name;
}

// The program with both streams read while it runs, so that a test can signal it midway.
class Program
{
public:
    // stdoutFile, when given, takes the standard output instead of the pipe.
    explicit Program(const std::vector<std::string>& argv, const char* stdoutFile = nullptr)
    {
        int out[2], err[2];
        if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (stdoutFile)
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdoutFile, O_WRONLY, 0);
        else
            posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        if (posix_spawnp(&m_pid, args[0], &actions, nullptr, args.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        close(err[1]);
        m_fds[0] = out[0];
        m_fds[1] = err[0];
    }
    ~Program()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        for (int fd : m_fds) {
            if (fd >= 0)
                close(fd);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool Started() const { return m_pid > 0; }

    // Reads until the standard output holds lines lines; false when the streams end or limit passes.
    bool WaitForLines(size_t lines, Clock::duration limit)
    {
        return Read([&] { return size_t(std::count(out.begin(), out.end(), '\n')) >= lines; }, limit);
    }

    // Waits until the program catches sig (its handler shows in /proc), so that a signal sent now
    // meets the run and not the default action.
    bool WaitForHandler(int sig, Clock::duration limit)
    {
        const unsigned long long bit = 1ULL << (sig - 1);
        for (const auto end = Clock::now() + limit; Clock::now() < end;) {
            std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
            for (std::string line; std::getline(status, line);) {
                if (line.starts_with("SigCgt:") && (std::stoull(line.substr(7), nullptr, 16) & bit) != 0)
                    return true;
            }
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }

    void Signal(int sig) const { kill(m_pid, sig); }

    // Reads both streams to their end and reaps the program: false (it is killed) when limit passes.
    bool Finish(Clock::duration limit)
    {
        const bool ended = Read([] { return false; }, limit);
        if (!ended)
            kill(m_pid, SIGKILL);
        int wstatus = 0;
        waitpid(m_pid, &wstatus, 0);
        m_pid = -1;
        status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -WTERMSIG(wstatus);
        return ended;
    }

    std::string out;
    std::string err;
    int status = -1000; // the exit code, or the negated signal that ended it

private:
    // Reads until done holds (true), both streams end (true), or limit passes (false).
    bool Read(const std::function<bool()>& done, Clock::duration limit)
    {
        const auto end = Clock::now() + limit;
        while (!done()) {
            pollfd fds[2] = {{m_fds[0], POLLIN, 0}, {m_fds[1], POLLIN, 0}};
            if (fds[0].fd < 0 && fds[1].fd < 0)
                return true;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            if (left <= 0ms || poll(fds, 2, int(left.count())) == 0)
                return false;
            for (int i = 0; i < 2; ++i) {
                if (fds[i].revents == 0)
                    continue;
                char chunk[4096];
                const ssize_t n = read(m_fds[i], chunk, sizeof chunk);
                if (n > 0) {
                    (i == 0 ? out : err).append(chunk, size_t(n));
                } else if (n == 0 || errno != EINTR) {
                    close(m_fds[i]);
                    m_fds[i] = -1;
                }
            }
        }
        return true;
    }

    pid_t m_pid = -1;
    int m_fds[2] = {-1, -1};
};

// The program with args inside the namespace, after prefix (a program that starts it).
std::vector<std::string> Corvale(const NetnsFixture& ns, const std::vector<std::string>& args,
                                 const std::vector<std::string>& prefix = {})
{
    std::vector<std::string> argv = {"ip", "netns", "exec", ns.Name()};
    argv.insert(argv.end(), prefix.begin(), prefix.end());
    argv.push_back(CORVALE_BINARY);
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

std::string Joined(const std::vector<std::string>& args)
{
    std::string text;
    for (const std::string& arg : args)
        text += arg + " ";
    return text;
}

// c (the client) - r (a router), link 10.93.1.0/24 with fe80::93:1 and fe80::93:2 on it. Through the
// router, 10.93.7.0/24 and fd93:7::/64 go into a blackhole (silence, not even a time-exceeded report)
// and 10.93.9.0/24 is reported unreachable; the client itself refuses 10.93.8.0/24.
class ToolCommandNetns : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const std::string reason = NetnsFixture::SkipReason(); !reason.empty())
            GTEST_SKIP() << reason;
        m_client = std::make_unique<NetnsFixture>();
        m_router = std::make_unique<NetnsFixture>();
        NetnsFixture& c = *m_client;
        NetnsFixture& r = *m_router;
        ASSERT_TRUE(c.Ok() && r.Ok()) << c.Error() << r.Error();
        ASSERT_TRUE(
            Ip(c, {"link", "add", "c0", "type", "veth", "peer", "name", "r0", "netns", r.Name()}) &&
            Ip(c, {"addr", "add", "10.93.1.1/24", "dev", "c0"}) &&
            Ip(c, {"-6", "addr", "add", "fe80::93:1/64", "dev", "c0", "nodad"}) &&
            Ip(c, {"link", "set", "c0", "up"}) && Ip(r, {"addr", "add", "10.93.1.2/24", "dev", "r0"}) &&
            Ip(r, {"-6", "addr", "add", "fe80::93:2/64", "dev", "r0", "nodad"}) &&
            Ip(r, {"link", "set", "r0", "up"}) &&
            Ip(c, {"route", "add", "10.93.7.0/24", "via", "10.93.1.2"}) &&
            Ip(c, {"route", "add", "10.93.9.0/24", "via", "10.93.1.2"}) &&
            Ip(c, {"-6", "route", "add", "fd93:7::/64", "via", "fe80::93:2", "dev", "c0"}) &&
            Ip(c, {"route", "add", "unreachable", "10.93.8.0/24"}) &&
            Ip(r, {"route", "add", "blackhole", "10.93.7.0/24"}) &&
            Ip(r, {"-6", "route", "add", "blackhole", "fd93:7::/64"}) &&
            Ip(r, {"route", "add", "unreachable", "10.93.9.0/24"}) && Sysctl(r, "net.ipv4.ip_forward=1") &&
            Sysctl(r, "net.ipv6.conf.all.forwarding=1") && Sysctl(r, "net.ipv4.icmp_ratelimit=0"));
        // The veth pair carries nothing until both ends have their carrier: ping tells when it does.
        for (const char* peer : {"10.93.1.2", "fe80::93:2%c0"})
            ASSERT_TRUE(Answers(c, peer)) << peer;
    }

    static bool Ip(const NetnsFixture& ns, const std::vector<std::string>& args)
    {
        std::vector<std::string> argv = {"ip", "-n", ns.Name()};
        argv.insert(argv.end(), args.begin(), args.end());
        int status = -1;
        NetnsFixture::Run(argv, &status);
        return status == 0;
    }
    static bool Answers(const NetnsFixture& ns, const std::string& address)
    {
        constexpr int kTries = 10;
        for (int i = 0; i < kTries; ++i) {
            int status = -1;
            ns.Exec({"ping", "-c", "1", "-W", "1", address}, &status);
            if (status == 0)
                return true;
        }
        return false;
    }
    static bool Sysctl(const NetnsFixture& ns, const std::string& setting)
    {
        int status = -1;
        ns.Exec({"sysctl", "-q", "-w", setting}, &status);
        return status == 0;
    }

    // Runs the program in the client namespace to its end.
    std::unique_ptr<Program> Run(const std::vector<std::string>& args,
                                 const std::vector<std::string>& prefix = {})
    {
        auto program = std::make_unique<Program>(Corvale(*m_client, args, prefix));
        EXPECT_TRUE(program->Started());
        EXPECT_TRUE(program->Finish(kRunLimit)) << Joined(args) << "did not end";
        return program;
    }

    std::unique_ptr<NetnsFixture> m_client, m_router;
};

// One line a request with the answer's source, then the summary or how the trace ended.
TEST_F(ToolCommandNetns, AnsweredRunsPrintARowPerRequestAndExitZero)
{
    const struct
    {
        std::vector<std::string> args;
        const char* source;
        const char* message;
        size_t rows;
        const char* last; // the summary's or the end line's start
    } cases[] = {
        {{"--ping", "127.0.0.1", "-n", "2"},
         "127.0.0.1",
         kEchoReply,
         2,
         "Packets (Out / In / Loss): 2; 2; 0%; Times (Min / Avg / Max): "},
        {{"--ping", "::1", "-n", "1", "-s", "1500", "-t", "1"},
         "::1",
         kEchoReply,
         1,
         "Packets (Out / In / Loss): 1; 1; 0%; Times (Min / Avg / Max): "},
        {{"--ping", "10.93.1.2", "-n", "3", "-s", "0"},
         "10.93.1.2",
         kEchoReply,
         3,
         "Packets (Out / In / Loss): 3; 3; 0%; Times (Min / Avg / Max): "},
        {{"--ping", "fe80::93:2%c0", "-n", "1"},
         "fe80::93:2",
         kEchoReply,
         1,
         "Packets (Out / In / Loss): 1; 1; 0%; Times (Min / Avg / Max): "},
        {{"--trace", "127.0.0.1"}, "127.0.0.1", kEchoReply, 1, "Tracer: Done"},
        {{"--trace", "::1", "-m", "1"}, "::1", kEchoReply, 1, "Tracer: Done"},
        // The router's report ends a trace as an answer does.
        {{"--trace", "10.93.9.1"}, "10.93.1.2", "Dest. host unreachable", 1, "Tracer: Done"},
    };
    for (const auto& c : cases) {
        const std::string name = Joined(c.args);
        const auto program = Run(c.args);
        EXPECT_EQ(program->status, 0) << name << program->err;
        EXPECT_EQ(program->err, "") << name;
        const std::vector<std::string> lines = Lines(program->out);
        ASSERT_EQ(lines.size(), c.rows + 1) << name << program->out;
        for (size_t i = 0; i < c.rows; ++i) {
            const std::vector<std::string> fields = Fields(lines[i]);
            ASSERT_EQ(fields.size(), 5u) << name << lines[i];
            EXPECT_EQ(fields[0], std::to_string(i + 1)) << name;
            EXPECT_EQ(fields[1], c.source) << name;
            EXPECT_EQ(fields[3], c.message) << name;
            EXPECT_TRUE(IsNumber(fields[4])) << name << lines[i];
            // The resolver's official name as getent gives it; ping shows "Unavailable" for none.
            const bool ping = c.args[0] == "--ping";
            const std::string official = OfficialName(*m_client, c.source);
            EXPECT_EQ(fields[2], official.empty() && ping ? "Unavailable" : official) << name;
        }
        EXPECT_TRUE(lines.back().starts_with(c.last)) << name << lines.back();
    }
}

// No echo reply: the time-out or failure in the row, the summary, exit 1. The router's unreachable
// report counts as received in the summary, as in the pane, but is no answer from the host.
TEST_F(ToolCommandNetns, RunsWithoutAnAnswerExitOne)
{
    const struct
    {
        std::vector<std::string> args;
        std::vector<std::string> rows; // address and message of each
        const char* last;
    } cases[] = {
        {{"--ping", "10.93.7.1", "-w", "1", "-n", "2"},
         {"", kTimeout, "", kTimeout},
         "Packets (Out / In / Loss): 2; 0; 100%;"},
        {{"--ping", "fd93:7::1", "-w", "1", "-n", "1"},
         {"", kTimeout},
         "Packets (Out / In / Loss): 1; 0; 100%;"},
        {{"--ping", "10.93.9.1", "-n", "1"},
         {"10.93.1.2", "Dest. host unreachable"},
         "Packets (Out / In / Loss): 1; 1; 0%; Times (Min / Avg / Max): "},
        {{"--trace", "10.93.7.1", "-w", "1", "-m", "2"},
         {"", kTimeout, "", kTimeout},
         "Tracer: hop limit reached after 2 hops"},
    };
    for (const auto& c : cases) {
        const std::string name = Joined(c.args);
        const auto program = Run(c.args);
        EXPECT_EQ(program->status, 1) << name << program->err;
        const std::vector<std::string> lines = Lines(program->out);
        ASSERT_EQ(lines.size(), c.rows.size() / 2 + 1) << name << program->out;
        for (size_t i = 0; i + 1 < lines.size(); ++i) {
            const std::vector<std::string> fields = Fields(lines[i]);
            ASSERT_EQ(fields.size(), 5u) << name << lines[i];
            EXPECT_EQ(fields[1], c.rows[2 * i]) << name;
            EXPECT_EQ(fields[3], c.rows[2 * i + 1]) << name;
        }
        EXPECT_TRUE(lines.back().starts_with(c.last)) << name << lines.back();
    }

    // A route that the client refuses: the send fails, the row says why, nothing counts as sent.
    for (const char* tool : {"--ping", "--trace"}) {
        const auto program = Run({tool, "10.93.8.1"});
        EXPECT_EQ(program->status, 1) << tool;
        const std::vector<std::string> lines = Lines(program->out);
        ASSERT_EQ(lines.size(), 2u) << tool << program->out;
        const std::vector<std::string> fields = Fields(lines[0]);
        ASSERT_EQ(fields.size(), 5u) << lines[0];
        EXPECT_EQ(fields[1], "") << tool;
        EXPECT_NE(fields[3], "") << tool;
        EXPECT_NE(fields[3], kTimeout) << tool;
        EXPECT_EQ(lines[1], std::string(tool) == "--ping" ? "Packets (Out / In / Loss): 0; 0; 0%;"
                                                          : "Tracer: ended by the failure above");
    }
}

// A stop signal during the run: the request in flight ends as timed out, the summary follows, and
// the exit code says whether an answer came.
TEST_F(ToolCommandNetns, StopSignalsEndTheRunWithItsSummary)
{
    const struct
    {
        std::vector<std::string> args;
        int sig;
        size_t linesFirst; // rows to wait for before the signal
        int status;
        const char* last;
    } cases[] = {
        {{"--ping", "127.0.0.1", "-n", "100"}, SIGINT, 2, 0, "Packets (Out / In / Loss): "},
        {{"--ping", "10.93.7.1", "-w", "5", "-n", "1"},
         SIGINT,
         0,
         1,
         "Packets (Out / In / Loss): 1; 0; 100%;"},
        {{"--ping", "fd93:7::1", "-w", "5"}, SIGTERM, 0, 1, "Packets (Out / In / Loss): 1; 0; 100%;"},
        {{"--trace", "10.93.7.1", "-w", "5"}, SIGINT, 0, 1, "Tracer: canceled by operator"},
        {{"--trace", "10.93.7.1", "-w", "5"}, SIGTERM, 0, 1, "Tracer: canceled by operator"},
    };
    for (const auto& c : cases) {
        const std::string name = Joined(c.args) + strsignal(c.sig);
        Program program(Corvale(*m_client, c.args));
        ASSERT_TRUE(program.Started());
        ASSERT_TRUE(program.WaitForHandler(c.sig, kRunLimit)) << name;
        ASSERT_TRUE(program.WaitForLines(c.linesFirst, kRunLimit)) << name << program.out;
        // The handler comes a moment before the first request: let that go out, so that the stop
        // meets a request in flight (one before it would rightly end the run with none).
        if (c.linesFirst == 0)
            std::this_thread::sleep_for(kFirstRequest);
        program.Signal(c.sig);
        const auto signalled = Clock::now();
        ASSERT_TRUE(program.Finish(kRunLimit)) << name;
        EXPECT_LT(Clock::now() - signalled, kStopLimit) << name;
        EXPECT_EQ(program.status, c.status) << name << program.err;
        const std::vector<std::string> lines = Lines(program.out);
        ASSERT_GE(lines.size(), c.linesFirst + 1) << name << program.out;
        EXPECT_TRUE(lines.back().starts_with(c.last)) << name << lines.back();
        if (c.linesFirst > 0) {
            // Stopped early: fewer rows than asked for, each counted in the summary.
            EXPECT_LT(lines.size(), 101u) << name;
            const std::string sent = std::to_string(lines.size() - 1) + "; ";
            EXPECT_TRUE(lines.back().starts_with(std::string(c.last) + sent)) << name << lines.back();
        }
    }
}

// Nothing to run: the reason on the standard error in the pane's words, exit 1.
TEST_F(ToolCommandNetns, FailuresToStartExitOne)
{
    const struct
    {
        std::vector<std::string> args;
        const char* err;
    } cases[] = {
        {{"--ping", "no-such-host.invalid"}, "corvale: Unable to resolve no-such-host.invalid\n"},
        {{"--trace", "fe80::1%nosuch0"}, "corvale: Unable to resolve fe80::1%nosuch0\n"},
    };
    for (const auto& c : cases) {
        const auto program = Run(c.args);
        EXPECT_EQ(program->status, 1) << Joined(c.args);
        EXPECT_EQ(program->out, "") << Joined(c.args);
        EXPECT_EQ(program->err, c.err) << Joined(c.args);
    }

    // Neither ICMP socket opens for nobody while the namespace's ping group range holds nobody.
    ASSERT_TRUE(Sysctl(*m_client, "net.ipv4.ping_group_range=1 0"));
    for (const char* tool : {"--ping", "--trace"}) {
        const auto program =
            Run({tool, "127.0.0.1"}, {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
        EXPECT_EQ(program->status, 1) << tool << program->err;
        EXPECT_EQ(program->out, "") << tool;
        EXPECT_TRUE(program->err.starts_with("corvale: Socket init. failed:\n")) << program->err;
        EXPECT_NE(program->err.find("ping_group_range"), std::string::npos) << program->err;
    }
}

// The standard output cannot be written: the run stops, says so, exit 1.
TEST_F(ToolCommandNetns, AFailedWriteEndsTheRun)
{
    Program program(Corvale(*m_client, {"--ping", "127.0.0.1", "-n", "100"}), "/dev/full");
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(program.Finish(kStopLimit));
    EXPECT_EQ(program.status, 1);
    EXPECT_EQ(program.err, "corvale: writing the output failed: No space left on device\n");
}

// The JSON form of a run: its rows and summary as lines of the text form (a null round trip as the
// empty field), so that they read as the text run does; the script checks the JSON types.
constexpr const char* kToolScript = R"(
import json, sys
doc = json.load(open(sys.argv[1], 'rb'))
assert doc['tool'] in ('ping', 'trace') and type(doc['host']) is str
for r in doc['rows']:
    assert type(r['number']) is int and (r['roundTripMs'] is None or type(r['roundTripMs']) is int)
    print('\t'.join([str(r['number']), r['address'], r['hostName'], r['message'],
                     '' if r['roundTripMs'] is None else str(r['roundTripMs'])]))
if doc['tool'] == 'ping':
    s = doc['summary']
    assert all(type(s[k]) is int for k in ('sent', 'received', 'lossPercent'))
    line = 'Packets (Out / In / Loss): %d; %d; %d%%;' % (s['sent'], s['received'], s['lossPercent'])
    if s['avgMs'] is None:
        assert s['minMs'] is None and s['maxMs'] is None
    else:
        assert s['minMs'] <= s['avgMs'] <= s['maxMs']
        line += ' Times (Min / Avg / Max): %d/%d/%d' % (s['minMs'], s['avgMs'], s['maxMs'])
    print(line)
else:
    assert doc['end'] in ('done', 'hopLimit', 'stopped', 'failed')
    print(doc['end'] + '\t' + doc['endText'])
)";

// With --json a run writes one document at its end with the same rows, summary and exit code as the
// text run: the round trips as numbers (null for a time-out), the loss and times as numbers.
TEST_F(ToolCommandNetns, JsonRunsHoldTheTextRunsRowsAndSummary)
{
    const struct
    {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> fixed; // the lines whose every field a second run repeats
        const char* last;
    } cases[] = {
        {{"--ping", "10.93.7.1", "-w", "1", "-n", "2"},
         1,
         {"1\t\t\tTimeout by receiving\t", "2\t\t\tTimeout by receiving\t"},
         "Packets (Out / In / Loss): 2; 0; 100%;"},
        {{"--trace", "10.93.7.1", "-w", "1", "-m", "2"},
         1,
         {"1\t\t\tTimeout by receiving\t", "2\t\t\tTimeout by receiving\t"},
         "hopLimit\tTracer: hop limit reached after 2 hops"},
        {{"--trace", "10.93.9.1"}, 0, {}, "done\tTracer: Done"},
        {{"--ping", "127.0.0.1", "-n", "3"},
         0,
         {},
         "Packets (Out / In / Loss): 3; 3; 0%; Times (Min / Avg / Max): "},
    };
    for (const auto& c : cases) {
        const std::string name = Joined(c.args);
        const auto text = Run(c.args);
        std::vector<std::string> args = c.args;
        args.push_back("--json");
        const auto json = Run(args);
        EXPECT_EQ(json->status, c.status) << name << json->err;
        EXPECT_EQ(text->status, c.status) << name << text->err;
        EXPECT_EQ(std::count(json->out.begin(), json->out.end(), '\n'), 1) << json->out;
        int status = -1;
        const std::vector<std::string> lines = Lines(JsonLines(json->out, kToolScript, status));
        ASSERT_EQ(status, 0) << json->out;
        const std::vector<std::string> textLines = Lines(text->out);
        ASSERT_EQ(lines.size(), textLines.size()) << name << json->out;
        ASSERT_FALSE(lines.empty());
        EXPECT_TRUE(lines.back().starts_with(c.last)) << name << lines.back();
        if (std::string(c.last).starts_with("Packets")) {
            EXPECT_TRUE(textLines.back().starts_with(c.last)) << name << textLines.back();
        }
        for (size_t i = 0; i + 1 < lines.size(); ++i) {
            if (!c.fixed.empty()) {
                EXPECT_EQ(lines[i], c.fixed[i]) << name;
                EXPECT_EQ(lines[i], textLines[i]) << name;
                continue;
            }
            // Answered rows: all but the round trip as the text run's, the round trip a number.
            const std::vector<std::string> fields = Fields(lines[i]);
            std::vector<std::string> textFields = Fields(textLines[i]);
            ASSERT_EQ(fields.size(), 5u) << lines[i];
            EXPECT_TRUE(IsNumber(fields[4])) << lines[i];
            textFields[4] = fields[4];
            EXPECT_EQ(fields, textFields) << name;
        }
    }
}

// Usage errors need no namespace: exit 2, the reason and the usage on the standard error.
TEST(ToolCommandBinary, UsageErrorsExitTwo)
{
    const struct
    {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--ping"}, "'--ping' needs a host name or address"},
        {{"--trace", "127.0.0.1", "-n", "1"}, "'-n' belongs to --ping"},
        {{"--ping", "127.0.0.1", "-s", "1501"}, "'-s' takes 0 to 1500, not 1501"},
        {{"--ping", "127.0.0.1", "-w", "x"}, "'-w' takes a whole number, not 'x'"},
        {{"--ping", "127.0.0.1", "--report", "system"}, "'--report' does not go with '--ping'"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv = {CORVALE_BINARY};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        Program program(argv);
        ASSERT_TRUE(program.Started());
        ASSERT_TRUE(program.Finish(kRunLimit));
        EXPECT_EQ(program.status, 2) << Joined(c.args);
        EXPECT_EQ(program.out, "") << Joined(c.args);
        EXPECT_TRUE(program.err.starts_with("corvale: " + std::string(c.error) + "\nUsage: corvale"))
            << Joined(c.args) << program.err;
    }
}

} // namespace
} // namespace corvale::test
