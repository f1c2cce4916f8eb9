// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

namespace corvale {

class CMainFrame;
class FileDialog;
class IpHelper;
class MessageBoxes;
class Registry;

// The application object: creates the main frame, places and shows it as stored, and installs the
// user's keyboard shortcuts.
class CCorvaleApp
{
public:
    CCorvaleApp(Registry& reg, IpHelper& ip, FileDialog& files, MessageBoxes& boxes);
    ~CCorvaleApp();

    // The start-up sequence; false when the frame could not be made.
    bool InitInstance();
    CMainFrame* Frame() const { return m_pFrame.get(); }

private:
    Registry& m_reg;
    IpHelper& m_ip;
    FileDialog& m_files;
    MessageBoxes& m_boxes;
    std::unique_ptr<CMainFrame> m_pFrame;
};

} // namespace corvale
