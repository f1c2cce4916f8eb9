// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/sys/SysTypes.h"

#include "core/shared/TextCatalogs.h"

namespace corvale {

const std::string& SectionTag(SysSection section)
{
    // Indexed by the section's number, so the order must be that of SysSection; Route, for
    // example, is 3 and takes the fourth entry.
    static constexpr SysText kTags[kSysSectionCount] = {
        SysText::TagNetwork, SysText::TagAdapter, SysText::TagInterface, SysText::TagRoute, SysText::TagArp};
    return SysTexts()[kTags[int(section)]];
}

bool SysSettings::Shows(SysSection section) const
{
    switch (section) {
    case SysSection::Network:
        return showNetwork;
    case SysSection::Adapter:
        return showAdapter;
    case SysSection::Interface:
        return showInterface;
    case SysSection::Route:
        return showRoute;
    case SysSection::Arp:
        return showArp;
    }
    return false;
}

ItemColors SysColors::Of(SysSection section) const
{
    switch (section) {
    case SysSection::Network:
        return {networkText, networkBack};
    case SysSection::Adapter:
        return {adapterText, adapterBack};
    case SysSection::Interface:
        return {interfaceText, interfaceBack};
    case SysSection::Route:
        return {routeText, routeBack};
    case SysSection::Arp:
        return {arpText, arpBack};
    }
    return {};
}

std::string NumberText(int number)
{
    // Only -1 means no number; 0 would be shown as "0".
    return number == SysRow::kNoNumber ? std::string() : std::to_string(number);
}

} // namespace corvale
