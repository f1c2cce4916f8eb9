// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/CCorvaleApp.h"

#include "core/shared/SettingsStore.h"
#include "gui/app/CMainFrame.h"

#include <QCoreApplication>

namespace corvale {

CCorvaleApp::CCorvaleApp(Registry& reg, IpHelper& ip, FileDialog& files, MessageBoxes& boxes)
    : m_reg(reg), m_ip(ip), m_files(files), m_boxes(boxes)
{
}

CCorvaleApp::~CCorvaleApp() = default;

bool CCorvaleApp::InitInstance()
{
    int32_t sizeType = 0;
    {
        // What the start reads and writes back goes to the disk in one write, before the window shows.
        const Registry::Batch batch(m_reg);
        m_pFrame = std::make_unique<CMainFrame>(m_reg, m_ip, m_files, m_boxes);
        if (!m_pFrame->Create()) {
            m_pFrame.reset();
            return false;
        }
        m_pFrame->InitialUpdateFrame();
        QObject::connect(m_pFrame.get(), &CMainFrame::closed, qApp, &QCoreApplication::quit,
                         Qt::QueuedConnection);
        QueryOrInitValue(m_reg, kRootKey, "MainFrame.Size Type", &sizeType, sizeof sizeType, REG_BINARY);
    }

    // Minimising wins over maximising.
    if (m_pFrame->Options().minimize) {
        m_pFrame->ShowMinimizedAtStart();
    } else {
        m_pFrame->show();
        if (sizeType == 2)
            m_pFrame->showMaximized();
    }

    m_pFrame->Shortcuts().Load(m_reg);
    return true;
}

} // namespace corvale
