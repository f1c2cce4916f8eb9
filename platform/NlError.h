// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace corvale {

// The errno value that a libnl error code (as libnl returns it, negative, or its absolute value)
// stands for, so that a failed read reports the system's own error; 0 for 0. Codes that name no
// system error answer EIO.
int ErrnoFromNl(int nlError);

} // namespace corvale
