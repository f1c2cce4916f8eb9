// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/conn/CConnGeneral.h"

#include "core/conn/ConnSettingsTable.h"
#include "core/shared/TextCatalogs.h"
#include "gui/widgets/CSpinEdit.h"
#include "gui/widgets/FileDialog.h"
#include "gui/widgets/MessageBoxes.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvale {

namespace {

//: Only the descriptions are translated; each pattern after a | stays as it is.
constexpr const char* kSoundFilter =
    QT_TRANSLATE_NOOP("corvale::CConnGeneral", "Windows PCM (*.wav)|*.WAV|All files (*.*)|*.*||");
// The preview plays on the system's default output, as the alarm's own choice of device is the
// options' business.
constexpr int32_t kDefaultDevice = -1;
// Seconds added or taken by one step of either spin edit.
constexpr int kSecondsStep = 1;
constexpr const char* kNotifyText =
    QT_TRANSLATE_NOOP("corvale::CConnGeneral", "Show alarms as desktop &notifications");

// Looked up at the call. The constructor copies the results into the widgets, so captions stay as
// they were when the page was built.
QString Text(SettingsText index)
{
    return QString::fromStdString(SettingsTexts()[index]);
}

} // namespace

// Builds the controls without values; OnInitPage fills them. The page keeps references to the
// settings, the sound file, the boxes and the file dialog, so all four must outlive it. programDir
// is copied, for OnDefault.
CConnGeneral::CConnGeneral(ConnSettings& settings, std::string& soundFile, std::string programDir,
                           MessageBoxes& boxes, FileDialog& files, QWidget* parent)
    : CSheetPage(Text(SettingsText::ConnGeneral), parent), m_settings(settings), m_soundFile(soundFile),
      m_strProgramDir(std::move(programDir)), m_boxes(boxes), m_files(files),
      m_pDisplayTcp(new QCheckBox(Text(SettingsText::ConnDisplayTcp), this)),
      m_pDisplayUdp(new QCheckBox(Text(SettingsText::ConnDisplayUdp), this)),
      m_pConvertPorts(new QCheckBox(Text(SettingsText::ConnConvertPorts), this)),
      m_pAutoRefresh(new QCheckBox(Text(SettingsText::ConnEnableAutoRefresh), this)),
      m_pRefreshLabel(new QLabel(Text(SettingsText::ConnRefreshInterval), this)),
      m_pRefreshTime(new CSpinEdit(kSecondsStep, kConnMinSeconds, this)),
      m_pRefreshUnit(new QLabel(Text(SettingsText::ConnSeconds), this)),
      m_pLeaveTime(new CSpinEdit(kSecondsStep, kConnMinSeconds, this)),
      m_pSoundPlay(new QCheckBox(Text(SettingsText::ConnEnablePlaySound), this)),
      m_pSoundFile(new QLineEdit(this)), m_pBrowse(new QPushButton(Text(SettingsText::ConnBrowse), this)),
      m_pNotify(new QCheckBox(tr(kNotifyText), this))
{
    m_pDisplayTcp->setObjectName(QStringLiteral("displayTcp"));
    m_pDisplayUdp->setObjectName(QStringLiteral("displayUdp"));
    m_pConvertPorts->setObjectName(QStringLiteral("convertPorts"));
    m_pAutoRefresh->setObjectName(QStringLiteral("autoRefresh"));
    m_pRefreshTime->setObjectName(QStringLiteral("refreshTime"));
    m_pLeaveTime->setObjectName(QStringLiteral("leaveTime"));
    m_pSoundPlay->setObjectName(QStringLiteral("soundPlay"));
    m_pSoundFile->setObjectName(QStringLiteral("soundFile"));
    m_pBrowse->setObjectName(QStringLiteral("browse"));
    // Otherwise Enter in a dialog could open the file choice instead of pressing the default
    // button.
    m_pBrowse->setAutoDefault(false);
    m_pNotify->setObjectName(QStringLiteral("notify"));

    auto* buttons = new QGroupBox(Text(SettingsText::ConnButtonOptions), this);
    auto* buttonLayout = new QVBoxLayout(buttons);
    // The check boxes were made as children of the page; adding them to a group's layout moves
    // them into that group box. The other groups work the same way.
    buttonLayout->addWidget(m_pDisplayTcp);
    buttonLayout->addWidget(m_pDisplayUdp);

    auto* special = new QGroupBox(Text(SettingsText::ConnSpecialOptions), this);
    auto* specialLayout = new QVBoxLayout(special);
    specialLayout->addWidget(m_pConvertPorts);

    auto* refresh = new QGroupBox(Text(SettingsText::ConnRefreshOptions), this);
    auto* refreshGrid = new QGridLayout(refresh);
    auto* leaveLabel = new QLabel(Text(SettingsText::ConnHighlightInterval), refresh);
    auto* leaveUnit = new QLabel(Text(SettingsText::ConnSeconds), refresh);
    // A shortcut in the label's text moves the focus to its buddy, as a label cannot take it.
    m_pRefreshLabel->setBuddy(m_pRefreshTime);
    leaveLabel->setBuddy(m_pLeaveTime);
    refreshGrid->addWidget(m_pAutoRefresh, 0, 0, 1, 3);
    refreshGrid->addWidget(m_pRefreshLabel, 1, 0);
    refreshGrid->addWidget(m_pRefreshTime, 1, 1);
    refreshGrid->addWidget(m_pRefreshUnit, 1, 2);
    refreshGrid->addWidget(leaveLabel, 2, 0);
    refreshGrid->addWidget(m_pLeaveTime, 2, 1);
    refreshGrid->addWidget(leaveUnit, 2, 2);
    // The units' column takes the spare width, so the spin edits stay next to their labels.
    refreshGrid->setColumnStretch(2, 1);

    auto* sound = new QGroupBox(Text(SettingsText::ConnSoundAlert), this);
    auto* soundLayout = new QVBoxLayout(sound);
    auto* fileLabel = new QLabel(Text(SettingsText::ConnSelectedFile), sound);
    fileLabel->setBuddy(m_pSoundFile);
    // Has no parent yet. addLayout below hands it to soundLayout, and the edit and the button move
    // into the sound box then.
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(m_pSoundFile, 1);
    fileRow->addWidget(m_pBrowse);
    soundLayout->addWidget(m_pSoundPlay);
    soundLayout->addWidget(fileLabel);
    soundLayout->addLayout(fileRow);
    soundLayout->addWidget(m_pNotify);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buttons);
    layout->addWidget(special);
    layout->addWidget(refresh);
    layout->addWidget(sound);
    layout->addStretch(1);

    // toggled also comes from setChecked, not just from a click, so the dependent controls follow
    // a change made by code.
    connect(m_pAutoRefresh, &QCheckBox::toggled, this, [this] { EnableRefresh(); });
    connect(m_pSoundPlay, &QCheckBox::toggled, this, [this] { EnableSound(); });
    connect(m_pBrowse, &QPushButton::clicked, this, [this] { Browse(); });
}

// Copies the live values into the controls and changes none of them, so it can run again to
// discard edits.
void CConnGeneral::OnInitPage()
{
    m_pDisplayTcp->setChecked(m_settings.showTcp);
    m_pDisplayUdp->setChecked(m_settings.showUdp);
    m_pConvertPorts->setChecked(m_settings.convertPorts);
    m_pAutoRefresh->setChecked(m_settings.autoRefresh);
    m_pRefreshTime->setValue(int(m_settings.refreshTime));
    m_pLeaveTime->setValue(int(m_settings.leaveTime));
    m_pSoundPlay->setChecked(m_settings.soundPlay);
    m_pSoundFile->setText(QString::fromStdString(m_soundFile));
    m_pNotify->setChecked(m_settings.notify);
    // toggled stays silent when setChecked changes nothing. A new check box is clear, so with
    // autoRefresh off no signal comes, and without this call the interval would stay enabled.
    EnableRefresh();
    EnableSound();
}

// Changes the controls alone; the live settings follow in OnApply. The values come from a
// default-constructed ConnSettings, except the sound file, which is kept outside it and is derived
// from the program directory.
void CConnGeneral::OnDefault()
{
    const ConnSettings defaults;
    m_pDisplayTcp->setChecked(defaults.showTcp);
    m_pDisplayUdp->setChecked(defaults.showUdp);
    m_pConvertPorts->setChecked(defaults.convertPorts);
    m_pAutoRefresh->setChecked(defaults.autoRefresh);
    m_pRefreshTime->setValue(int(defaults.refreshTime));
    m_pLeaveTime->setValue(int(defaults.leaveTime));
    m_pSoundPlay->setChecked(defaults.soundPlay);
    m_pSoundFile->setText(QString::fromStdString(ConnSettingsTable::DefaultSoundFile(m_strProgramDir)));
    m_pNotify->setChecked(defaults.notify);
    EnableRefresh();
    EnableSound();
}

// The && stops at the first failure, so the user gets one message at a time: with both times out
// of range, only the refresh time is reported. That time is checked even while automatic refresh
// is off and its control is greyed.
bool CConnGeneral::OnValidate()
{
    return m_pRefreshTime->CheckRange(m_boxes, kConnMinSeconds, kConnMaxSeconds) &&
           m_pLeaveTime->CheckRange(m_boxes, kConnMinSeconds, kConnMaxSeconds);
}

// Does no checks of its own and relies on OnValidate having passed. The casts need that: a value
// of -1 would be stored as 4294967295.
bool CConnGeneral::OnApply()
{
    m_settings.showTcp = m_pDisplayTcp->isChecked();
    m_settings.showUdp = m_pDisplayUdp->isChecked();
    m_settings.convertPorts = m_pConvertPorts->isChecked();
    m_settings.autoRefresh = m_pAutoRefresh->isChecked();
    m_settings.refreshTime = uint32_t(m_pRefreshTime->value());
    m_settings.leaveTime = uint32_t(m_pLeaveTime->value());
    m_settings.soundPlay = m_pSoundPlay->isChecked();
    // Stored even while the sound is off, so the path is still there when it is ticked again.
    m_soundFile = m_pSoundFile->text().toStdString();
    m_settings.notify = m_pNotify->isChecked();
    return true;
}

// The label and the unit are greyed along with the number. The highlight time is left alone, as it
// does not hang on automatic refresh.
void CConnGeneral::EnableRefresh()
{
    const bool on = m_pAutoRefresh->isChecked();
    m_pRefreshLabel->setEnabled(on);
    m_pRefreshTime->setEnabled(on);
    m_pRefreshUnit->setEnabled(on);
}

// The notification box stays usable, since it is stored apart from the sound switch.
void CConnGeneral::EnableSound()
{
    const bool on = m_pSoundPlay->isChecked();
    m_pSoundFile->setEnabled(on);
    m_pBrowse->setEnabled(on);
}

// Puts the chosen path into the edit; m_soundFile gets it in OnApply. An empty path means nothing
// was chosen, and the old text stays.
void CConnGeneral::Browse()
{
    const QString path = m_files.GetOpenFileName(this, tr(kSoundFilter));
    if (path.isEmpty())
        return;
    // The path is taken as chosen; a file that cannot be played is told now, not at the first alarm.
    if (!m_preview.Play(path.toStdString(), kDefaultDevice)) {
        // A failure that leaves no text brings up no message box.
        if (const std::string text = m_preview.TakeFailure(); !text.empty())
            m_boxes.Warning(this, QGuiApplication::applicationDisplayName(), QString::fromStdString(text));
    }
    // Reached after a failed preview too, so the user's choice is kept in spite of the warning.
    m_pSoundFile->setText(path);
}

} // namespace corvale
