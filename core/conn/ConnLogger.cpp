// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/conn/ConnLogger.h"

#include "core/shared/TextMode.h"
#include "platform/AppendFile.h"
#include "platform/SystemError.h"

#include <ctime>

namespace corvale {

ConnLogger::ConnLogger(IpHelper& ip, FilterRulesVisit filterRules, InterfaceNameCache::Source names)
    : m_ipHelper(ip), m_filterRules(std::move(filterRules)), m_names(names)
{
}

ConnLogger::~ConnLogger()
{
    Stop();
}

void ConnLogger::Start()
{
    if (!enabled || thread.joinable())
        return;
    {
        const std::lock_guard lock(event.mutex);
        event.signalled = false;
    }
    m_bFailureTold = false;
    thread = std::thread([this] { Run(); });
}

void ConnLogger::Stop()
{
    if (!thread.joinable())
        return;
    {
        // Under the event's lock, so that the worker cannot miss the wake-up between its test and its wait.
        const std::lock_guard lock(event.mutex);
        enabled = false;
        event.signalled = true;
    }
    event.wake.notify_all();
    thread.join();
    thread = std::thread();
}

int ConnLogger::OpenLog(const std::string& file)
{
    const int rc = PrepareFile(file, clearOnStart);
    if (rc == 0)
        path = file;
    return rc;
}

void ConnLogger::Signal()
{
    {
        const std::lock_guard lock(event.mutex);
        event.signalled = true;
    }
    event.wake.notify_one();
}

std::string ConnLogger::FailureText(const std::string& file, int error)
{
    return "Connection logging to " + file + " failed: " + FormatSystemError(error);
}

void ConnLogger::Run()
{
    for (;;) {
        {
            std::unique_lock lock(event.mutex);
            event.wake.wait(lock, [this] { return event.signalled || !enabled; });
            event.signalled = false;
            // Stop's own wake-up writes nothing: the block would belong to no tick.
            if (!enabled)
                return;
        }
        if (!path.empty())
            WriteBlock();
        // Ticks that came while the block was being made are dropped.
        const std::lock_guard lock(event.mutex);
        event.signalled = false;
    }
}

std::string ConnLogger::MakeBlock()
{
    const std::time_t now = std::time(nullptr);
    ConnTableRead read;
    read.tcp = logTcp;
    read.udp = logUdp;
    read.ipv6 = true;
    read.Read(m_ipHelper);

    RowFilter passes;
    if (!ignoreFilter) {
        // The lock is held only while the matcher takes the list in (one comparison when it has not
        // changed); the rows are tested without it.
        m_filterRules([this](const ConnRuleList& rules) { m_filterMatch.Sync(rules); });
        passes = [this](const ConnKey& row) { return PassesLogFilter(row); };
    }
    std::string block;
    // The log is a text-mode file: every "\n" reaches the disk as CR LF.
    WriteReportBlock([&block](const std::string& piece) { AppendTextMode(block, piece); }, now, read, convert,
                     passes, m_names);
    return block;
}

bool ConnLogger::PassesLogFilter(const ConnKey& row) const
{
    return ignoreFilter || m_filterMatch.FirstMatch(row) < 0;
}

void ConnLogger::WriteBlock()
{
    // Made whole in memory and appended at once: a reader of the log never sees half a block, and
    // a block that does not fit leaves nothing behind.
    const int rc = AppendWhole(path, MakeBlock());
    if (rc == 0) {
        m_bFailureTold = false;
        ++m_nBlocks;
        return;
    }
    if (!m_bFailureTold) {
        m_bFailureTold = true;
        if (m_failure)
            m_failure(FailureText(path, rc));
    }
    ++m_nFailed;
}

} // namespace corvale
