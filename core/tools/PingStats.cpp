/*
 * Gathers a ping run's round trips and turns the counts into the summary line.
 */
#include "core/tools/PingStats.h"

#include <algorithm>

namespace corvale {
namespace {

constexpr uint64_t kPercent = 100;

// In whole numbers: received ÷ sent × 100 in floating point truncates 29 of 100 to 28.
uint64_t LossPercent(const PingStats& stats)
{
    if (stats.sentCount == 0)
        return 0;
    // Capped because more answers than requests would take the unsigned subtraction below zero: 5
    // for 4 gives 100 - 125.
    const uint64_t received = std::min(stats.receivedCount, stats.sentCount);
    // The received share is truncated before it is subtracted: 2 of 3 gives 66, so the loss reads
    // 34.
    return kPercent - received * kPercent / stats.sentCount;
}

} // namespace

void PingStats::AddReply(uint32_t roundTripMs)
{
    ++receivedCount;
    if (roundTripMs < minRttMs)
        minRttMs = roundTripMs;
    if (roundTripMs > maxRttMs)
        maxRttMs = roundTripMs;
    totalRttMs += roundTripMs;
}

std::string PingSummaryText(const PingStats& stats)
{
    std::string text = "Packets (Out / In / Loss): " + std::to_string(stats.sentCount) + "; " +
                       std::to_string(stats.receivedCount) + "; " + std::to_string(LossPercent(stats)) +
                       "%; ";
    // The second test keeps the average from dividing by zero.
    if (stats.HasReply() && stats.receivedCount > 0)
        text += "Times (Min / Avg / Max): " + std::to_string(stats.minRttMs) + "/" +
                std::to_string(stats.totalRttMs / stats.receivedCount) + "/" + std::to_string(stats.maxRttMs);
    return text;
}

} // namespace corvale
