// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace corvale {

// Where users find the product and reach its makers: the about box shows both, internal error
// messages name the contact address.
inline constexpr const char* kProductWebPage = "https://brimwell.example/corvale/";
inline constexpr const char* kSupportAddress = "support@brimwell.example";

} // namespace corvale
