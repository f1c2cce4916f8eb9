// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conn/AlarmSound.h"
#include "core/conn/ConnTypes.h"
#include "gui/widgets/CSheetPage.h"

#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace corvale {

class CSpinEdit;
class FileDialog;
class MessageBoxes;

// The General page of the connection settings sheet: the protocols shown, port conversion, the
// refresh and highlight times, the alert sound and the alarms' desktop notification. OK checks both
// times (1 to 120 seconds, told with the range message through `boxes`) and then writes the values
// into `settings` and `soundFile`. Browse asks `files` for a wave file and plays it once on the
// default device.
// Controls by object name: "displayTcp", "displayUdp", "convertPorts", "autoRefresh",
// "refreshTime", "leaveTime", "soundPlay", "soundFile", "browse", "notify".
class CConnGeneral : public CSheetPage
{
    Q_OBJECT

public:
    CConnGeneral(ConnSettings& settings, std::string& soundFile, std::string programDir, MessageBoxes& boxes,
                 FileDialog& files, QWidget* parent = nullptr);

    void OnInitPage() override;
    void OnDefault() override;
    bool OnValidate() override;
    bool OnApply() override;

private:
    // The refresh interval is usable exactly while automatic refresh is ticked, the sound file
    // while the sound is.
    void EnableRefresh();
    void EnableSound();
    void Browse();

    ConnSettings& m_settings;
    std::string& m_soundFile;
    std::string m_strProgramDir;
    MessageBoxes& m_boxes;
    FileDialog& m_files;
    AlarmSound m_preview;

    QCheckBox* m_pDisplayTcp;
    QCheckBox* m_pDisplayUdp;
    QCheckBox* m_pConvertPorts;
    QCheckBox* m_pAutoRefresh;
    QLabel* m_pRefreshLabel;
    CSpinEdit* m_pRefreshTime;
    QLabel* m_pRefreshUnit;
    CSpinEdit* m_pLeaveTime;
    QCheckBox* m_pSoundPlay;
    QLineEdit* m_pSoundFile;
    QPushButton* m_pBrowse;
    QCheckBox* m_pNotify;
};

} // namespace corvale
