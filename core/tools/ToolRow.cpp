// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/tools/ToolRow.h"

#include "core/conn/AddressText.h"
#include "core/shared/TextCatalogs.h"

#include <utility>

namespace corvale {
namespace {

// The code tables of the ping catalog, by the ICMP type they belong to.
struct CodeTable
{
    // In ICMPv4 numbering, which answers over IPv6 are given in too.
    uint8_t type;
    PingText table;
};
constexpr CodeTable kCodeTables[] = {
    {3, PingText::UnreachableCodes},
    {5, PingText::RedirectCodes},
    {11, PingText::TimeExceededCodes},
    {12, PingText::ParamProblemCodes},
};

} // namespace

COLORREF ToolRowBackground(ToolRowState state)
{
    switch (state) {
    case ToolRowState::Answered:
        return kAnsweredBack;
    case ToolRowState::Failed:
        return kFailedBack;
    case ToolRowState::Requested:
        break;
    }
    // Reached for Requested, and also for a value outside the enumeration.
    return kRequestedBack;
}

ToolRow RequestRow(size_t index)
{
    ToolRow row;
    // Index 0 becomes "1"; the other texts stay empty until SetReply or SetFailure fills them.
    row.texts[ColRequest] = std::to_string(index + 1);
    return row;
}

void SetReply(ToolRow& row, const IpAddress& source, std::string hostName, uint8_t type, uint8_t code,
              uint32_t roundTripMs)
{
    // Every column but the request number is overwritten, so nothing of an earlier result remains.
    row.texts[ColAddress] = AddressText(source);
    row.texts[ColHostName] = std::move(hostName);
    row.texts[ColMessage] = IcmpMessageText(type, code);
    row.texts[ColTime] = std::to_string(roundTripMs);
    row.state = ToolRowState::Answered;
}

void SetTimeout(ToolRow& row)
{
    // Going through SetFailure gives a time-out the same Failed state and colour as an error.
    SetFailure(row, PingTexts()[PingText::TimeoutByReceiving]);
}

void SetFailure(ToolRow& row, std::string message)
{
    // Address, host name and time are left as they were, which is empty on a row fresh from
    // RequestRow.
    row.texts[ColMessage] = std::move(message);
    row.state = ToolRowState::Failed;
}

const std::string& IcmpMessageText(uint8_t type, uint8_t code)
{
    const PingCatalog& catalog = PingTexts();
    const MessageTable& types = catalog.Table(PingText::IcmpTypes);
    // Checked first because the last line indexes types without a test.
    if (type >= types.size())
        return catalog[PingText::InvalidIcmpType];
    for (const CodeTable& entry : kCodeTables) {
        if (entry.type != type)
            continue;
        const MessageTable& codes = catalog.Table(entry.table);
        // A code past the end of its table leaves the loop without a match, and the type's own
        // text is used.
        if (code < codes.size())
            return codes[code];
    }
    return types[type];
}

} // namespace corvale
