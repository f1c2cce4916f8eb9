// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/sys/SysValueText.h"

#include "core/conn/TimeText.h"
#include "core/shared/TextCatalogs.h"

#include <algorithm>
#include <ctime>

namespace corvale {
namespace {

// The longest hardware address that is written out.
constexpr uint32_t kMaxShownPhysAddrLen = 7;
constexpr uint32_t kUnusedMetric = 0xFFFFFFFF;
// Four digits at most: a later year would not fit the time's form.
constexpr int kLastYear = 9999;
// tm_year counts from 1900, so the last year accepted, 9999, is a tm_year of 8099.
constexpr int kTmYearBase = 1900;

struct NumberName
{
    uint32_t number;
    SysText text;
};

const std::string& Sys(SysText text)
{
    return SysTexts()[text];
}

// Returns a reference, possibly to otherwise itself, so the fallback must outlive the result; the
// callers here pass catalog texts. The search is linear, so the tables need no particular order.
template <size_t N>
const std::string& NameOf(const NumberName (&names)[N], uint32_t number, const std::string& otherwise)
{
    const auto it = std::find_if(std::begin(names), std::end(names),
                                 [number](const NumberName& name) { return name.number == number; });
    return it != std::end(names) ? Sys(it->text) : otherwise;
}

// Serves both InterfaceTypeName and AdapterTypeName, which differ only in the text for a type not
// listed.
constexpr NumberName kIfTypes[] = {
    {1, SysText::IfTypeOther}, {6, SysText::IfTypeEthernet}, {9, SysText::IfTypeTokenRing},
    {15, SysText::IfTypeFddi}, {23, SysText::IfTypePpp},     {24, SysText::IfTypeLoopback},
    {28, SysText::IfTypeSlip},
};

constexpr NumberName kNodeTypes[] = {
    {1, SysText::NodeBroadcast},
    {2, SysText::NodePeerToPeer},
    {4, SysText::NodeMixed},
    {8, SysText::NodeHybrid},
};

constexpr NumberName kOperStatus[] = {
    {0, SysText::IfOperNonOperational}, {1, SysText::IfOperUnreachable}, {2, SysText::IfOperDisconnected},
    {3, SysText::IfOperConnecting},     {4, SysText::IfOperConnected},   {5, SysText::IfOperOperational},
};

constexpr NumberName kRouteTypes[] = {
    {1, SysText::RouteTypeOther},
    {2, SysText::RouteTypeInvalid},
    {3, SysText::RouteTypeLocal},
    {4, SysText::RouteTypeRemote},
};

// The protocol names 1 and 2 are the route types' "Other" and "Local".
constexpr NumberName kRouteProtocols[] = {
    {1, SysText::RouteTypeOther},
    {2, SysText::RouteTypeLocal},
    {3, SysText::ProtoNetMgmt},
    {4, SysText::ProtoIcmp},
    {5, SysText::ProtoEgp},
    {6, SysText::ProtoGgp},
    {7, SysText::ProtoHello},
    {8, SysText::ProtoRip},
    {9, SysText::ProtoIsIs},
    {10, SysText::ProtoEsIs},
    {11, SysText::ProtoCisco},
    {12, SysText::ProtoBbn},
    {13, SysText::ProtoOspf},
    {14, SysText::ProtoBgp},
    {10002, SysText::ProtoNtAutoStatic},
    {10006, SysText::ProtoNtStatic},
    {10007, SysText::ProtoNtStaticNonDod},
};

constexpr NumberName kArpTypes[] = {
    {1, SysText::ArpTypeOther},
    {2, SysText::ArpTypeInvalid},
    {3, SysText::ArpTypeDynamic},
    {4, SysText::ArpTypeStatic},
};

} // namespace

// Writes two upper-case digits per byte with dashes between: the bytes 0, 26 and 255 give
// "00-1A-FF". Length 0 gives an empty text, which the interface section uses to drop the row,
// while more than 7 bytes give the not-available text without reading any byte.
std::string HardwareAddressText(const uint8_t* bytes, uint32_t length)
{
    if (length == 0)
        return {};
    if (length > kMaxShownPhysAddrLen)
        return Sys(SysText::ValueNotAvailable);
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (uint32_t i = 0; i < length; ++i) {
        if (i > 0)
            text += '-';
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 0xF];
    }
    return text;
}

std::string UtcTimeText(int64_t seconds)
{
    static_assert(sizeof(std::time_t) >= sizeof(int64_t), "every value is a time_t");
    const std::time_t t = std::time_t(seconds);
    std::tm tm{};
    // gmtime_r fails when the year does not fit its field. Both cases give an empty text; there is
    // no lower limit, so times before 1970 are formatted too.
    if (gmtime_r(&t, &tm) == nullptr || tm.tm_year > kLastYear - kTmYearBase)
        return {};
    return FormatClassicTime(tm, "%a %b %d %H:%M:%S %Y");
}

std::string YesNoText(bool on)
{
    return Sys(on ? SysText::ValueYes : SysText::ValueNo);
}

std::string NumberValueText(uint64_t value)
{
    return std::to_string(value);
}

std::string ErrorCodeText(int code)
{
    // A copy, because the number is put into it and the catalog's own text must stay as it is.
    std::string text = Sys(SysText::ErrorCode);
    const size_t at = text.find("%d");
    // Only the first placeholder is replaced, and a catalog text without one is returned
    // unchanged, so the code is then not shown.
    if (at != std::string::npos)
        text.replace(at, 2, std::to_string(code));
    return text;
}

// Returns its own argument when that is not empty, so the result must not be kept longer than the
// text passed in.
const std::string& OrNotAvailable(const std::string& text)
{
    return text.empty() ? Sys(SysText::ValueNotAvailable) : text;
}

const std::string& NodeTypeName(uint32_t type)
{
    return NameOf(kNodeTypes, type, Sys(SysText::NodeUnknown));
}

const std::string& InterfaceTypeName(uint32_t type)
{
    return NameOf(kIfTypes, type, Sys(SysText::ValueNotAvailable));
}

const std::string& AdapterTypeName(uint32_t type)
{
    return NameOf(kIfTypes, type, CommonTexts()[CommonText::UnknownValue]);
}

const std::string& OperStatusName(uint32_t status)
{
    return NameOf(kOperStatus, status, Sys(SysText::ValueNotAvailable));
}

const std::string& RouteTypeName(uint32_t type)
{
    return NameOf(kRouteTypes, type, Sys(SysText::TypeUnknown));
}

const std::string& RouteProtocolName(uint32_t protocol)
{
    return NameOf(kRouteProtocols, protocol, CommonTexts()[CommonText::UnknownValue]);
}

const std::string& ArpTypeName(uint32_t type)
{
    return NameOf(kArpTypes, type, Sys(SysText::TypeUnknown));
}

// Only the highest 32-bit value counts as unused; a metric of 0 is shown as "0".
std::string MetricText(uint32_t metric)
{
    return metric == kUnusedMetric ? Sys(SysText::MetricUnused) : NumberValueText(metric);
}

} // namespace corvale
