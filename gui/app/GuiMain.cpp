// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/GuiMain.h"

#include "gui/app/CCorvaleApp.h"
#include "gui/app/QtTranslations.h"
#include "gui/widgets/FileDialog.h"
#include "gui/widgets/MessageBoxes.h"
#include "gui/widgets/PlaceholderPalette.h"
#include "platform/LinuxIpHelper.h"
#include "platform/Registry.h"

#include <QApplication>

namespace corvale {
namespace {

int RunGui(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvale"));
    QApplication::setDesktopFileName(QStringLiteral("corvale"));
    // The window may sit hidden in the notification area while a message box comes and goes: only
    // the frame's close request ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    // The toolkit's dialogs and buttons in the user's language; English where none is installed.
    InstallQtTranslations(app);
    // Every field's hint readable under the desktop's palette, also after the desktop changes it.
    const PlaceholderPaletteKeeper placeholders;

    Registry reg(Registry::DefaultHivePath());
    LinuxIpHelper ipHelper;
    QtFileDialog files;
    QtMessageBoxes boxes;
    CCorvaleApp corvale(reg, ipHelper, files, boxes);
    if (!corvale.InitInstance())
        return 1;
    return app.exec();
}

} // namespace
} // namespace corvale

extern "C" __attribute__((visibility("default"))) int corvale_run_gui(int argc, char** argv)
{
    return corvale::RunGui(argc, argv);
}
