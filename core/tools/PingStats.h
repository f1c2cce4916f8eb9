// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace corvale {

// The figures of one ping run, reset at its start and read for its summary once the worker ends.
struct PingStats
{
    // minRttMs until the first reply.
    static constexpr uint32_t kNoReply = 0xFFFFFFFF;

    uint32_t sentCount = 0;
    uint32_t receivedCount = 0;
    uint32_t minRttMs = kNoReply;
    uint32_t maxRttMs = 0;
    // 64 bits: a long run's sum of round trips would wrap 32 and spoil the average.
    uint64_t totalRttMs = 0;

    void AddReply(uint32_t roundTripMs);
    bool HasReply() const { return minRttMs != kNoReply; }
};

// "Packets (Out / In / Loss): 4; 4; 0%; Times (Min / Avg / Max): 0/1/3"; without a reply the text
// ends after "%; ". Loss and average are truncated towards zero; a run that sent nothing lost nothing.
std::string PingSummaryText(const PingStats& stats);
// The summary's figures: the loss in whole percent of the requests sent (0 for none), the mean
// round trip in whole ms (0 without a reply).
uint64_t PingLossPercent(const PingStats& stats);
uint64_t PingAverageRttMs(const PingStats& stats);

} // namespace corvale
