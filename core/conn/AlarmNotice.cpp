// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/conn/AlarmNotice.h"

#include "core/conn/AddressText.h"
#include "core/conn/RuleListEditor.h"
#include "core/shared/MarkupEscape.h"

#include <algorithm>

namespace corvale {

namespace {

constexpr const char* kSummary = "Monitor alarm";
constexpr const char* kRuleLabel = "Rule: ";
constexpr const char* kAnyField = "*";
constexpr const char* kAnyProtocol = "Any";
constexpr const char* kArrow = " \u2192 ";
constexpr const char* kMoreBefore = "and ";
constexpr const char* kMoreAfter = " more";

// A row without a remote end reads "N/A" there once, not for address and port.
std::string Endpoint(const std::string& addr, const std::string& port)
{
    if (addr == NotApplicableText())
        return addr;
    return (addr.empty() ? kAnyField : addr) + ":" + (port.empty() ? kAnyField : port);
}

// The row texts in the list's order, a short row read as empty fields.
std::string Field(const std::vector<std::string>& texts, int column)
{
    return size_t(column) < texts.size() ? texts[size_t(column)] : std::string();
}

std::string Line(const std::vector<std::string>& texts, const std::string& emptyProtocol)
{
    std::string protocol = Field(texts, ColProtocol);
    std::string line = protocol.empty() ? emptyProtocol : protocol;
    line += ' ';
    line += Endpoint(Field(texts, ColLocalAddress), Field(texts, ColLocalPort));
    line += kArrow;
    line += Endpoint(Field(texts, ColRemoteAddress), Field(texts, ColRemotePort));
    if (const std::string state = Field(texts, ColStatus); !state.empty())
        line += ' ' + state;
    return line;
}

} // namespace

std::string EscapeNoticeMarkup(const std::string& text)
{
    return EscapeMarkup(text, MarkupQuotes::Keep);
}

AlarmNotice AlarmNoticeFor(const std::vector<std::string>& rowTexts, const ConnRule& rule)
{
    // The rule's texts have the list's column order, so one line form serves both.
    const RuleRowTexts ruleTexts = RuleTexts(rule, RulePage::Filter);
    AlarmNotice notice;
    notice.summary = kSummary;
    notice.body = EscapeNoticeMarkup(Line(rowTexts, std::string())) + "\n" +
                  EscapeNoticeMarkup(kRuleLabel + Line(ruleTexts, kAnyProtocol));
    return notice;
}

AlarmNotice AlarmNoticeFor(const ConnKey& key, const ConnRule& rule, bool convertPorts)
{
    std::vector<std::string> texts;
    texts.reserve(ConnColumnCount);
    for (int column = 0; column < ConnColumnCount; ++column)
        texts.push_back(ConnColumnText(key, column, convertPorts));
    return AlarmNoticeFor(texts, rule);
}

AlarmNotice WithHeldCount(AlarmNotice notice, uint32_t more)
{
    if (more > 0)
        notice.body += "\n" + std::string(kMoreBefore) + std::to_string(more) + kMoreAfter;
    return notice;
}

std::optional<AlarmNotice> AlarmNoticeLimiter::Send(AlarmNotice notice, uint32_t more, int64_t nowMs)
{
    m_lastSentMs = nowMs;
    m_held = 0;
    m_latest = {};
    return WithHeldCount(std::move(notice), more);
}

std::optional<AlarmNotice> AlarmNoticeLimiter::Offer(const AlarmNotice& notice, int64_t nowMs)
{
    // Held ones not told yet (their flush is late) are told by this notice.
    if (!m_lastSentMs || nowMs - *m_lastSentMs >= kIntervalMs)
        return Send(notice, m_held, nowMs);
    m_latest = notice;
    ++m_held;
    return std::nullopt;
}

std::optional<AlarmNotice> AlarmNoticeLimiter::Flush(int64_t nowMs)
{
    if (m_held == 0 || FlushDelay(nowMs) > 0)
        return std::nullopt;
    // The latest held one is shown; the count is of the others.
    return Send(m_latest, m_held - 1, nowMs);
}

int64_t AlarmNoticeLimiter::FlushDelay(int64_t nowMs) const
{
    if (m_held == 0)
        return -1;
    return std::max<int64_t>(0, *m_lastSentMs + kIntervalMs - nowMs);
}

} // namespace corvale
