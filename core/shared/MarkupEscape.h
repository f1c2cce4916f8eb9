// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace corvale {

// Text from outside (addresses, names from reverse look-ups, service names) placed in markup:
// "&", "<" and ">" always become entities, so that nothing is read as a tag; with quotes also '"'
// and "'", for HTML whose attributes may hold the text. Desktop notification bodies take the
// first form only: their markup knows no other entities.
enum class MarkupQuotes
{
    Keep,
    Escape,
};
std::string EscapeMarkup(std::string_view text, MarkupQuotes quotes);

} // namespace corvale
