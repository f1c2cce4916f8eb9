// SPDX-License-Identifier: GPL-3.0-or-later
// The Options sheet, run at log-on and the about box.
#include "core/app/AutostartEntry.h"
#include "core/app/HelpTopics.h"
#include "core/shared/WavePlayer.h"
#include "gui/app/CAboutDlg.h"
#include "gui/app/CMainFrame.h"
#include "gui/app/COptGeneral.h"
#include "gui/app/COptInterface.h"
#include "gui/app/COptKeyboard.h"
#include "gui/app/CSysTray.h"
#include "gui/widgets/CSheet.h"
#include "platform/Autostart.h"
#include "platform/Registry.h"
#include "platform/SystemError.h"

#include <cerrno>

namespace corvale {

namespace {
constexpr const char* kOptionsCaption = QT_TRANSLATE_NOOP("corvale::CMainFrame", "Options");
}

void CMainFrame::OnOptions()
{
    CSheet sheet(tr(kOptionsCaption), this);
    sheet.setObjectName(QStringLiteral("optionsSheet"));
    sheet.AddPage(new COptGeneral(m_options, m_pTestPlayer, m_boxes, m_files));
    sheet.AddPage(new COptInterface(m_options));
    // OK writes the page's shortcuts into the table that key presses go through.
    sheet.AddPage(new COptKeyboard(m_shortcuts));
    sheet.SetHelpHandler(
        [this](const QString& anchor) { OpenHelpPage(HelpTargetForAnchor(anchor.toStdString())); });
    if (sheet.DoModal() == QDialog::Accepted)
        ApplyOptions();
}

// The pages have taken their values; they are stored in one write and applied now.
void CMainFrame::ApplyOptions()
{
    {
        const Registry::Batch batch(m_reg);
        m_shortcuts.Save(m_reg);
        ApplyRunAtLogon();
        m_optionsTable.WriteAll(m_reg);
    }
    ApplyToolbarText(m_options.toolbarText);
    if (!m_options.enableBlinking)
        m_pTray->StopBlink();
    m_pTray->SetBlinkEnabled(m_options.enableBlinking);
}

// The desktop starts the program at log-on from its autostart entry, which names this program's
// file. A failure is told in the status bar: the box would otherwise claim what is not so.
void CMainFrame::ApplyRunAtLogon()
{
    const std::string program = ProgramPath();
    int error = 0;
    if (!m_options.startUp) {
        error = RemoveAutostartEntry(kAutostartFileName);
    } else if (program.empty()) {
        error = ENOENT;
    } else if (const std::optional<std::string> entry = AutostartEntryText(program)) {
        error = WriteAutostartEntry(kAutostartFileName, *entry);
    } else {
        error = EILSEQ;
    }
    if (error != 0) {
        const QString file = QString::fromStdString((AutostartDirectory() / kAutostartFileName).string());
        ShowNotice(tr("Run at log-on cannot be set up: %1: %2")
                       .arg(file, QString::fromStdString(FormatSystemError(error))));
    }
}

void CMainFrame::OnAbout()
{
    CAboutDlg about(this);
    about.exec();
}

} // namespace corvale
