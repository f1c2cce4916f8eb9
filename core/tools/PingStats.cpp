// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/tools/PingStats.h"

#include <algorithm>

namespace corvale {
namespace {

// Collects the replies of a ping run through AddReply and turns the counts into loss, average and
// a summary line, with a guard before each division.
constexpr uint64_t kPercent = 100;

} // namespace

// In whole numbers: received ÷ sent × 100 in floating point truncates 29 of 100 to 28.
uint64_t PingLossPercent(const PingStats& stats)
{
    if (stats.sentCount == 0)
        return 0;
    // More replies than requests would make the unsigned subtraction below wrap; 5 of 4 counts as
    // 4 of 4, a loss of 0.
    const uint64_t received = std::min(stats.receivedCount, stats.sentCount);
    // The received share is what gets truncated: 2 of 3 gives 100 - 66 = 34.
    return kPercent - received * kPercent / stats.sentCount;
}

uint64_t PingAverageRttMs(const PingStats& stats)
{
    return stats.HasReply() && stats.receivedCount > 0 ? stats.totalRttMs / stats.receivedCount : 0;
}

void PingStats::AddReply(uint32_t roundTripMs)
{
    ++receivedCount;
    if (roundTripMs < minRttMs)
        minRttMs = roundTripMs;
    // Not an else branch, because the first reply has to set both the minimum and the maximum.
    if (roundTripMs > maxRttMs)
        maxRttMs = roundTripMs;
    totalRttMs += roundTripMs;
}

std::string PingSummaryText(const PingStats& stats)
{
    std::string text = "Packets (Out / In / Loss): " + std::to_string(stats.sentCount) + "; " +
                       std::to_string(stats.receivedCount) + "; " + std::to_string(PingLossPercent(stats)) +
                       "%; ";
    if (stats.HasReply() && stats.receivedCount > 0)
        text += "Times (Min / Avg / Max): " + std::to_string(stats.minRttMs) + "/" +
                std::to_string(PingAverageRttMs(stats)) + "/" + std::to_string(stats.maxRttMs);
    return text;
}

} // namespace corvale
