// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/ToolCommand.h"

#include "core/tools/IcmpDatagram.h"
#include "core/tools/PingStats.h"
#include "core/tools/ToolSession.h"
#include "platform/SystemError.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <iterator>
#include <optional>

namespace corvale {
namespace {

// How a trace ended where the pane has no status text of its own.
constexpr const char* kTracerHopLimitStatus = "Tracer: hop limit reached after ";
constexpr const char* kTracerFailedStatus = "Tracer: ended by the failure above";

// The tracer's pane opens its socket with time-to-live 1 and don't-fragment on; each hop sets its own.
constexpr int kTracerOpenTtl = 1;
constexpr bool kTracerDontFragment = true;

constexpr char kFieldSeparator = '\t';
constexpr char kControlStandIn = '?';
constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7F;

constexpr int kStopSignals[] = {SIGINT, SIGTERM};

// The run that a stop signal ends. The handler reads them; only lock-free atomics are safe there.
std::atomic<ToolSession*> g_session{nullptr};
std::atomic<bool> g_stopAsked{false};
static_assert(std::atomic<ToolSession*>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

void OnStopSignal(int)
{
    const int saved = errno;
    g_stopAsked.store(true);
    if (ToolSession* session = g_session.load())
        session->Stop();
    errno = saved;
}

// SIGINT and SIGTERM stop the run for as long as the object lives; the earlier actions come back
// after it. A signal that was ignored when the program started stays ignored (nohup, background jobs).
class StopSignals
{
public:
    StopSignals()
    {
        g_stopAsked = false;
        struct sigaction action = {};
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        // A second signal while the run winds down meets the default action. Writes to a slow pipe
        // go on after the signal rather than fail with EINTR; the waits end through the stop signal.
        action.sa_flags = SA_RESETHAND | SA_RESTART;
        for (size_t i = 0; i < std::size(kStopSignals); ++i) {
            m_installed[i] = sigaction(kStopSignals[i], nullptr, &m_previous[i]) == 0 &&
                             m_previous[i].sa_handler != SIG_IGN &&
                             sigaction(kStopSignals[i], &action, nullptr) == 0;
        }
    }
    ~StopSignals()
    {
        g_session = nullptr;
        for (size_t i = 0; i < std::size(kStopSignals); ++i) {
            if (m_installed[i])
                sigaction(kStopSignals[i], &m_previous[i], nullptr);
        }
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Signals from now on stop the session's run; one that came while it was being started stops it
    // at once (the start sets the loop flag that an earlier Stop cleared).
    void Attach(ToolSession& session)
    {
        g_session = &session;
        if (g_stopAsked)
            session.Stop();
    }

private:
    struct sigaction m_previous[std::size(kStopSignals)] = {};
    bool m_installed[std::size(kStopSignals)] = {};
};

// 0 or an errno value.
int WriteLine(std::FILE* file, const std::string& text)
{
    const std::string line = text + "\n";
    if (std::fwrite(line.data(), 1, line.size(), file) != line.size() || std::fflush(file) != 0)
        return errno ? errno : EIO;
    return 0;
}

// Prints each row as it is done, on the run's thread; a failed write stops the run.
class LineSink : public ToolRowSink
{
public:
    using AnswerTest = bool (*)(const ToolRow& row);
    // With json the rows go into a document that Json finishes and WriteJson writes at the end.
    LineSink(std::FILE* out, ToolSession& session, AnswerTest answered, bool json, const char* tool,
             const std::string& host)
        : m_out(out), m_session(session), m_answered(answered), m_json(json)
    {
        if (m_json)
            m_document.BeginObject()
                .Key("tool")
                .String(tool)
                .Key("host")
                .String(host)
                .Key("rows")
                .BeginArray();
    }

    void RowAdded(size_t, const ToolRow&) override {}
    void RowDone(size_t, const ToolRow& row) override
    {
        m_anyAnswer = m_anyAnswer || m_answered(row);
        if (m_json)
            AppendToolRowJson(m_document, row);
        else
            Write(ToolRowLine(row));
    }

    bool IsJson() const { return m_json; }
    // The document after its rows, for the run's end.
    JsonWriter& Json() { return m_document; }
    void WriteJson()
    {
        m_document.EndObject();
        Write(m_document.Text());
    }

    void Write(const std::string& text)
    {
        if (m_error != 0)
            return;
        m_error = WriteLine(m_out, text);
        if (m_error != 0)
            m_session.Stop();
    }
    bool AnyAnswer() const { return m_anyAnswer; }
    // False, with the failure told on err, when a line could not be written.
    bool Finish(std::FILE* err) const
    {
        if (m_error == 0)
            return true;
        WriteLine(err, "corvale: writing the output failed: " + FormatSystemError(m_error));
        return false;
    }

private:
    std::FILE* m_out;
    ToolSession& m_session;
    AnswerTest m_answered;
    bool m_json;
    JsonWriter m_document;
    bool m_anyAnswer = false;
    int m_error = 0;
};

// Ping succeeds on an echo reply only: an unreachable report is an answer but not from the host.
bool IsEchoReply(const ToolRow& row)
{
    return row.state == ToolRowState::Answered && row[ColMessage] == IcmpMessageText(kIcmpEchoReply, 0);
}

bool IsAnswer(const ToolRow& row)
{
    return row.state == ToolRowState::Answered;
}

// Resolves the host and opens the session's socket as the panes' Start does; false with the reason
// told on err, in the words of the pane's message boxes.
bool Prepare(ToolSession& session, const std::string& text, bool takeTargetName, uint32_t replyTimeoutMs,
             int ttl, bool dontFragment, ResolvedHost& host, std::FILE* err)
{
    host = ResolveToolHost(text, takeTargetName, ResolverHostName);
    if (!host.resolved) {
        WriteLine(err, "corvale: " + std::string(kUnresolvedMessage) + text);
        return false;
    }
    const ToolOpenResult opened = session.Open(host.target, replyTimeoutMs, ttl, dontFragment);
    if (!opened.Ok()) {
        WriteLine(err, "corvale: " + opened.boxText);
        return false;
    }
    return true;
}

const char* TraceEndName(TraceEnd end)
{
    switch (end) {
    case TraceEnd::Done:
        return "done";
    case TraceEnd::HopLimit:
        return "hopLimit";
    case TraceEnd::Stopped:
        return "stopped";
    case TraceEnd::Failed:
        break;
    }
    return "failed";
}

// A whole decimal number, nothing else.
std::optional<uint64_t> WholeNumber(const std::string& text)
{
    uint64_t number = 0;
    const char* end = text.data() + text.size();
    const auto [stop, rc] = std::from_chars(text.data(), end, number);
    if (text.empty() || rc != std::errc() || stop != end)
        return std::nullopt;
    return number;
}

std::string TraceEndText(TraceEnd end, int32_t maxHops)
{
    switch (end) {
    case TraceEnd::Done:
        return kTracerDoneStatus;
    case TraceEnd::HopLimit:
        return kTracerHopLimitStatus + std::to_string(maxHops) + (maxHops == 1 ? " hop" : " hops");
    case TraceEnd::Stopped:
        return kTracerCanceledStatus;
    case TraceEnd::Failed:
        break;
    }
    return kTracerFailedStatus;
}

} // namespace

std::string ToolRowLine(const ToolRow& row)
{
    std::string line;
    for (size_t column = 0; column < kToolColumns; ++column) {
        if (column > 0)
            line += kFieldSeparator;
        // Names come from anybody's reverse zone: no control character reaches the terminal or
        // splits the line's fields.
        for (const char c : row.texts[column]) {
            const auto byte = static_cast<unsigned char>(c);
            line += byte < kFirstPrintable || byte == kDelete ? kControlStandIn : c;
        }
    }
    return line;
}

void AppendToolRowJson(JsonWriter& json, const ToolRow& row)
{
    json.BeginObject();
    json.Key("number").Number(WholeNumber(row[ColRequest]));
    json.Key("address").String(row[ColAddress]);
    json.Key("hostName").String(row[ColHostName]);
    json.Key("message").String(row[ColMessage]);
    json.Key("roundTripMs").Number(WholeNumber(row[ColTime]));
    json.EndObject();
}

bool RunPingCommand(const std::string& host, const PingSettings& settings, bool json, std::FILE* out,
                    std::FILE* err)
{
    ToolSession session(ToolKind::Ping);
    ResolvedHost resolved;
    if (!Prepare(session, host, settings.resolveNames, ReplyTimeoutMs(settings.timeoutSec), settings.ttl,
                 settings.dontFragment, resolved, err))
        return false;
    LineSink sink(out, session, IsEchoReply, json, "ping", host);
    PingStats stats;
    {
        StopSignals signals;
        session.StartPing({resolved.target, settings, resolved.targetName}, sink, ResolverHostName,
                          [&stats](const PingStats& ended) { stats = ended; });
        signals.Attach(session);
        session.Join();
    }
    if (sink.IsJson()) {
        const bool replied = stats.HasReply() && stats.receivedCount > 0;
        JsonWriter& summary = sink.Json().EndArray().Key("summary").BeginObject();
        summary.Key("sent").Number(stats.sentCount).Key("received").Number(stats.receivedCount);
        summary.Key("lossPercent").Number(PingLossPercent(stats));
        summary.Key("minMs").Number(replied ? std::optional(uint64_t(stats.minRttMs)) : std::nullopt);
        summary.Key("avgMs").Number(replied ? std::optional(PingAverageRttMs(stats)) : std::nullopt);
        summary.Key("maxMs").Number(replied ? std::optional(uint64_t(stats.maxRttMs)) : std::nullopt);
        summary.EndObject();
        sink.WriteJson();
        return sink.Finish(err) && sink.AnyAnswer();
    }
    // Without a reply the summary ends in a space where the times would follow.
    std::string summary = PingSummaryText(stats);
    while (summary.ends_with(' '))
        summary.pop_back();
    sink.Write(summary);
    return sink.Finish(err) && sink.AnyAnswer();
}

bool RunTraceCommand(const std::string& host, const TracerSettings& settings, bool json, std::FILE* out,
                     std::FILE* err)
{
    ToolSession session(ToolKind::Tracer);
    ResolvedHost resolved;
    if (!Prepare(session, host, false, ReplyTimeoutMs(settings.timeoutSec), kTracerOpenTtl,
                 kTracerDontFragment, resolved, err))
        return false;
    LineSink sink(out, session, IsAnswer, json, "trace", host);
    TraceEnd end = TraceEnd::Stopped;
    {
        StopSignals signals;
        session.StartTrace({resolved.target, settings}, sink, ResolverHostName,
                           [&end](TraceEnd ended) { end = ended; });
        signals.Attach(session);
        session.Join();
    }
    if (sink.IsJson()) {
        sink.Json().EndArray().Key("end").String(TraceEndName(end));
        sink.Json().Key("endText").String(TraceEndText(end, settings.maxHops));
        sink.WriteJson();
    } else {
        sink.Write(TraceEndText(end, settings.maxHops));
    }
    return sink.Finish(err) && sink.AnyAnswer();
}

} // namespace corvale
