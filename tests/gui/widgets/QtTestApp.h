// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

namespace corvale::test {

// Messages Qt logged under `category` since the last call (the model tester reports under qt.modeltest).
QStringList TakeLoggedMessages(const char* category);

} // namespace corvale::test
