// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>

namespace corvale {

// What an update rule says about one command: the frame applies it to the command's action.
struct CommandState
{
    bool enabled = true;
    bool checkable = false;
    bool checked = false;
    std::optional<QString> text; // a new caption, when the rule gives one
};

} // namespace corvale
