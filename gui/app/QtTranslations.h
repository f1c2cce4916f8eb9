// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>

class QCoreApplication;
class QTranslator;

namespace corvale {

// Loads the toolkit's own translations (standard buttons, file and colour dialogs) for the locale
// from the toolkit's translations folder and installs them in the application, which owns them.
// Null when none is found for the locale (they then speak English).
QTranslator* InstallQtTranslations(QCoreApplication& app, const QLocale& locale = QLocale());

} // namespace corvale
