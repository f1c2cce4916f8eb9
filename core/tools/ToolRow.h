// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conn/IpAddress.h"
#include "core/shared/ItemColors.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace corvale {

// The five columns of a ping or tracer row, in list order.
enum ToolColumn : size_t
{
    ColRequest,  // request number, counting from 1
    ColAddress,  // source address of the answer
    ColHostName, // host name of that address
    ColMessage,  // message text
    ColTime,     // round trip in milliseconds, no unit
    kToolColumns
};

// What a row shows: the request is out, an answer came, or the request timed out or failed.
enum class ToolRowState : uint8_t
{
    Requested,
    Answered,
    Failed
};

// Row backgrounds of the ping and tracer lists.
inline constexpr COLORREF kRequestedBack = 0xEBFFEB; // pale green
inline constexpr COLORREF kFailedBack = 0xF5F6FF;    // pale rose
inline constexpr COLORREF kAnsweredBack = 0xFFFFFF;  // white

COLORREF ToolRowBackground(ToolRowState state);

// One list row of a ping or tracer run: the texts it shows, which the reports write as they are.
struct ToolRow
{
    std::array<std::string, kToolColumns> texts;
    ToolRowState state = ToolRowState::Requested;

    const std::string& operator[](ToolColumn column) const { return texts[column]; }
    bool operator==(const ToolRow&) const = default;
};

// The row of request index (counting from 0): its number and the new-request look.
ToolRow RequestRow(size_t index);
// An answer from source: its address text (either family), host name (empty when none is shown),
// message text and round trip.
void SetReply(ToolRow& row, const IpAddress& source, std::string hostName, uint8_t type, uint8_t code,
              uint32_t roundTripMs);
void SetTimeout(ToolRow& row);
void SetFailure(ToolRow& row, std::string message);

// The message column of an answer: the type's text from the ping catalog, replaced by the code's
// text where the type has a code table holding the code (an empty entry replaces it too).
const std::string& IcmpMessageText(uint8_t type, uint8_t code);

} // namespace corvale
