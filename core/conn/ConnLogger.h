// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conn/ConnReport.h"
#include "core/conn/ConnRule.h"
#include "core/conn/ConnRuleMatcher.h"
#include "core/conn/InterfaceNameCache.h"
#include "platform/IpHelper.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace corvale {

// Connection logging: a thread of its own that, each time it is signalled, reads the TCP and UDP
// tables itself and appends one connections report block to the log file. The window's thread
// only signals it (on every tick of the view's refresh timer) and never waits for it, except in
// Stop for the block being written.
class ConnLogger
{
public:
    // Runs visit with the view's filter list while the list's lock is held.
    using FilterRulesVisit = std::function<void(const std::function<void(const ConnRuleList&)>& visit)>;
    // Told, on the logging thread, that a block could not be written: the text for the user. It is
    // told once until a block has been written again.
    using FailureSink = std::function<void(const std::string& text)>;

    // names: where the interface names of scoped IPv6 addresses come from.
    ConnLogger(IpHelper& ip, FilterRulesVisit filterRules, InterfaceNameCache::Source names = InterfaceName);
    ConnLogger(const ConnLogger&) = delete;
    ConnLogger& operator=(const ConnLogger&) = delete;
    ~ConnLogger();

    // Set while the logger is stopped.
    void SetFailureSink(FailureSink sink) { m_failure = std::move(sink); }

    // When enabled: the event, not signalled, and the worker thread. Nothing while it runs already.
    void Start();
    // Ends the worker cooperatively: a block being written is finished first. Nothing when stopped.
    void Stop();
    bool Running() const { return thread.joinable(); }
    // Opens the file (emptied with clearOnStart, else kept) and closes it again; on success path
    // names it. 0 or an errno value.
    int OpenLog(const std::string& file);
    // Wakes the worker for one block; a signal while a block is being written is dropped.
    void Signal();
    // Blocks appended to the file, and blocks that could not be, since the logger was made.
    uint64_t BlocksWritten() const { return m_nBlocks; }
    uint64_t BlocksFailed() const { return m_nFailed; }

    // The logger's fields, changed only while it is stopped (the worker reads them unguarded).
    std::atomic<bool> enabled{false}; // the worker loops while it is true
    bool ignoreFilter = false;        // every row is logged, without the filter rules
    bool logTcp = true;
    bool logUdp = false;
    bool clearOnStart = true; // OpenLog empties the file
    std::string path;         // the log file; empty: the worker writes nothing
    bool convert = false;     // ports as service names

    // What the status bar says when a block could not be appended to file.
    static std::string FailureText(const std::string& file, int error);

private:
    void Run();
    // One block of the tables as they are now, in the file's text form (CR LF line ends).
    std::string MakeBlock();
    // true when the row goes into the log: ignoreFilter, or no rule of the filter list (as it was
    // when the block began) matches it.
    bool PassesLogFilter(const ConnKey& row) const;
    void WriteBlock();

    IpHelper& m_ipHelper;
    FilterRulesVisit m_filterRules;
    InterfaceNameCache::Source m_names;
    FailureSink m_failure;

    // The auto-reset event: set by Signal, taken by the worker's wait, cleared after each block.
    struct Event
    {
        std::mutex mutex;
        std::condition_variable wake;
        bool signalled = false;
    } event;
    std::thread thread;

    // The worker's own.
    ConnRuleMatcher m_filterMatch; // the filter list of the block being made
    bool m_bFailureTold = false;
    std::atomic<uint64_t> m_nBlocks{0};
    std::atomic<uint64_t> m_nFailed{0};
};

} // namespace corvale
