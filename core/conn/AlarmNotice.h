// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conn/ConnRule.h"
#include "core/conn/ConnTypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvale {

// A desktop notification for a monitor alarm: a summary line and a body in the notification
// service's markup, every outside text escaped.
struct AlarmNotice
{
    std::string summary;
    std::string body;
    bool operator==(const AlarmNotice&) const = default;
};

// "&", "<" and ">" as entities, so that an address or service name is never read as markup.
std::string EscapeNoticeMarkup(const std::string& text);

// The notice for a connection whose row shows `rowTexts` (protocol, local address, local port,
// remote address, remote port, state, as the list shows them) and the rule that matched it.
AlarmNotice AlarmNoticeFor(const std::vector<std::string>& rowTexts, const ConnRule& rule);
// The same with the row's texts made from the key as the list makes them.
AlarmNotice AlarmNoticeFor(const ConnKey& key, const ConnRule& rule, bool convertPorts);

// The notice that also tells `more` held alarms ("and 3 more"); `more` 0 leaves it as it is.
AlarmNotice WithHeldCount(AlarmNotice notice, uint32_t more);

// At most one notice per interval: an alarm within the interval of the last notice sent is held,
// the latest held one sent with the count of the others once the interval is over. Times are
// milliseconds of a steady clock, given by the caller.
class AlarmNoticeLimiter
{
public:
    static constexpr int64_t kIntervalMs = 1000;

    // The notice to send now, or nothing when it is held.
    std::optional<AlarmNotice> Offer(const AlarmNotice& notice, int64_t nowMs);
    // The held notice with its count once the interval is over; nothing before or when none is held.
    std::optional<AlarmNotice> Flush(int64_t nowMs);
    // Milliseconds until Flush sends, or -1 when nothing is held.
    int64_t FlushDelay(int64_t nowMs) const;
    uint32_t Held() const { return m_held; }

private:
    std::optional<AlarmNotice> Send(AlarmNotice notice, uint32_t more, int64_t nowMs);

    std::optional<int64_t> m_lastSentMs;
    AlarmNotice m_latest;
    uint32_t m_held = 0;
};

} // namespace corvale
