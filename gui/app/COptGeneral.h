// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/app/AppOptions.h"
#include "gui/widgets/CSheetPage.h"
#include "gui/widgets/CheckBoxBindings.h"

#include <QTimer>
#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace corvale {

class FileDialog;
class MessageBoxes;
class WavePlayer;

// The General page of the Options sheet: start-up behaviour, the rule files loaded at start and the
// sound. OK writes the boxes, the two paths and the chosen audio device into `options`. Test plays
// a wave file of the user's choice on the chosen device through `testPlayer`, which outlives the
// sheet so that a sound started here plays to its end. Controls by object name: "startUp",
// "minimize", "initFilter", "filterFile", "browseFilter", "initMonitor", "monitorFile",
// "browseMonitor", "device", "test", "enableSound".
class COptGeneral : public CSheetPage
{
    Q_OBJECT

public:
    static constexpr int kTestWatchMs = 100;

    COptGeneral(AppOptions& options, std::unique_ptr<WavePlayer>& testPlayer, MessageBoxes& boxes,
                FileDialog& files, QWidget* parent = nullptr);

    void OnInitPage() override;
    void OnDefault() override;
    bool OnApply() override;
    QString HelpTopic() const override;

    // The device id of the list's selected entry, -1 for "Wave Mapper".
    int32_t SelectedDevice() const;

private:
    void FillDevices();
    void Browse(QLineEdit* edit, const char* filter);
    void Test();
    // The test's sound has ended: a device that could not play it is told.
    void WatchTest();
    void Tell(const QString& text);

    AppOptions& m_options;
    std::unique_ptr<WavePlayer>& m_testPlayer;
    MessageBoxes& m_boxes;
    FileDialog& m_files;
    CheckBoxBindings m_checks;
    // The device the user chose; a stored id that no longer exists stays until the user picks one.
    int32_t m_nDevice = -1;
    QString m_strTestFile;
    QTimer m_testWatch;

    QLineEdit* m_pFilterFile;
    QLineEdit* m_pMonitorFile;
    QComboBox* m_pDevice;
    QPushButton* m_pTest;
};

} // namespace corvale
