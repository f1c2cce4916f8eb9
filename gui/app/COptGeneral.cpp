// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/COptGeneral.h"

#include "core/app/HelpTopics.h"
#include "core/shared/PlayerFailureText.h"
#include "core/shared/TextCatalogs.h"
#include "core/shared/WavePlayer.h"
#include "gui/widgets/FileDialog.h"
#include "gui/widgets/MessageBoxes.h"
#include "platform/AudioOutput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <new>

namespace corvale {

namespace {

// Builds the general page of the options sheet, carries its values between the widgets and the
// shared AppOptions, and plays a sound file as a test. OnInitPage fills the widgets from the
// options, OnDefault changes the widgets and the remembered device, and OnApply writes the values
// back to the options. The device id is held in m_nDevice apart from the combo box, so the stored
// choice and the row on show can differ. A test sound runs on a player that the caller owns, while
// a timer polls it so that a failure during playback can still be told.
constexpr uint32_t kHelpTopic = 0x2008a;
// Item data of the first device row. Real devices use their list index, from 0 up, so -1 cannot
// collide with one.
constexpr int32_t kWaveMapper = -1;
// The catalog's entry names the other system's start-up; here the desktop starts the program when
// the user logs on. The catalog keeps its entry and index.
constexpr const char* kRunAtLogonCaption = QT_TRANSLATE_NOOP("corvale::COptGeneral", "&Run at log-on");
//: Only the descriptions are translated; each pattern after a | stays as it is.
constexpr const char* kFilterFilter =
    QT_TRANSLATE_NOOP("corvale::COptGeneral", "Filter files (*.filter)|*.filter|All files (*.*)|*.*||");
//: Only the descriptions are translated; each pattern after a | stays as it is.
constexpr const char* kMonitorFilter =
    QT_TRANSLATE_NOOP("corvale::COptGeneral", "Monitor files (*.monitor)|*.monitor|All files (*.*)|*.*||");
//: Only the descriptions are translated; each pattern after a | stays as it is.
constexpr const char* kSoundFilter =
    QT_TRANSLATE_NOOP("corvale::COptGeneral", "Windows PCM (*.wav)|*.WAV|All files (*.*)|*.*||");
// The texts here are only marked for translation; tr() looks them up at the point of use.
constexpr const char* kNoMemory = QT_TRANSLATE_NOOP("corvale::COptGeneral", "Error: can't allocate memory");
constexpr const char* kBadFormat = QT_TRANSLATE_NOOP("corvale::COptGeneral", "Incorrect file format");

QString Text(SettingsText index)
{
    return QString::fromStdString(SettingsTexts()[index]);
}

QCheckBox* NewCheck(const QString& caption, const char* name, QWidget* parent)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

QPushButton* NewButton(const QString& caption, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    // In a dialog, push buttons are auto-default, so Enter in a path field could otherwise press
    // one of these and open a file dialog.
    button->setAutoDefault(false);
    return button;
}

} // namespace

// The path fields, the combo box and the test button start as children of the page; adding them to
// the group boxes' layouts below reparents them. Each Bind ties a check box to one option field,
// so the init, default and apply steps can handle all the boxes through m_checks.
COptGeneral::COptGeneral(AppOptions& options, std::unique_ptr<WavePlayer>& testPlayer, MessageBoxes& boxes,
                         FileDialog& files, QWidget* parent)
    // The catalog's "General" that the pages read; the options entry of that text is never read.
    : CSheetPage(Text(SettingsText::StatGeneral), parent), m_options(options), m_testPlayer(testPlayer),
      m_boxes(boxes), m_files(files), m_pFilterFile(new QLineEdit(this)), m_pMonitorFile(new QLineEdit(this)),
      m_pDevice(new QComboBox(this)), m_pTest(NewButton(Text(SettingsText::OptTest), "test", this))
{
    m_pFilterFile->setObjectName(QStringLiteral("filterFile"));
    m_pMonitorFile->setObjectName(QStringLiteral("monitorFile"));
    m_pDevice->setObjectName(QStringLiteral("device"));

    auto* start = new QGroupBox(Text(SettingsText::OptStart), this);
    auto* startGrid = new QGridLayout(start);
    auto* browseFilter = NewButton(Text(SettingsText::OptBrowseFilter), "browseFilter", start);
    auto* browseMonitor = NewButton(Text(SettingsText::OptBrowseMonitor), "browseMonitor", start);
    // "&Default" ticks start-minimised, unlike the stored default.
    startGrid->addWidget(
        m_checks.Bind(NewCheck(tr(kRunAtLogonCaption), "startUp", start), m_options.startUp, false), 0, 0, 1,
        2);
    startGrid->addWidget(m_checks.Bind(NewCheck(Text(SettingsText::OptMinimizeOnStart), "minimize", start),
                                       m_options.minimize, true),
                         1, 0, 1, 2);
    startGrid->addWidget(m_checks.Bind(NewCheck(Text(SettingsText::OptInitFilter), "initFilter", start),
                                       m_options.initFilter, false),
                         2, 0, 1, 2);
    startGrid->addWidget(m_pFilterFile, 3, 0);
    startGrid->addWidget(browseFilter, 3, 1);
    startGrid->addWidget(m_checks.Bind(NewCheck(Text(SettingsText::OptInitMonitor), "initMonitor", start),
                                       m_options.initMonitor, false),
                         4, 0, 1, 2);
    startGrid->addWidget(m_pMonitorFile, 5, 0);
    startGrid->addWidget(browseMonitor, 5, 1);
    startGrid->setColumnStretch(0, 1);

    auto* sound = new QGroupBox(Text(SettingsText::OptSoundControls), this);
    auto* soundLayout = new QVBoxLayout(sound);
    auto* deviceLabel = new QLabel(Text(SettingsText::OptSelectAudioDevice), sound);
    deviceLabel->setBuddy(m_pDevice);
    // This row has no parent yet; its widgets move into the sound group when addLayout attaches it
    // below.
    auto* deviceRow = new QHBoxLayout;
    deviceRow->addWidget(m_pDevice, 1);
    deviceRow->addWidget(m_pTest);
    soundLayout->addWidget(deviceLabel);
    soundLayout->addLayout(deviceRow);
    soundLayout->addWidget(m_checks.Bind(NewCheck(Text(SettingsText::OptEnableSounds), "enableSound", sound),
                                         m_options.enableSound, true));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(start);
    layout->addWidget(sound);
    layout->addStretch(1);

    // Only the interval is set here; the timer starts once a test sound has been started.
    m_testWatch.setInterval(kTestWatchMs);
    connect(&m_testWatch, &QTimer::timeout, this, [this] { WatchTest(); });
    connect(browseFilter, &QPushButton::clicked, this, [this] { Browse(m_pFilterFile, kFilterFilter); });
    connect(browseMonitor, &QPushButton::clicked, this, [this] { Browse(m_pMonitorFile, kMonitorFilter); });
    connect(m_pTest, &QPushButton::clicked, this, [this] { Test(); });
    // activated fires only on a user's choice, not on clear() or setCurrentIndex(), so filling the
    // list leaves m_nDevice alone.
    connect(m_pDevice, &QComboBox::activated, this, [this] { m_nDevice = SelectedDevice(); });
}

void COptGeneral::OnInitPage()
{
    m_checks.Init();
    m_pFilterFile->setText(QString::fromStdString(m_options.filterFile));
    m_pMonitorFile->setText(QString::fromStdString(m_options.monitorFile));
    // Must be set before FillDevices, which looks this id up to choose the row.
    m_nDevice = m_options.deviceId;
    FillDevices();
}

// "Wave Mapper" (ALSA's default) first, then the devices from the highest id down.
void COptGeneral::FillDevices()
{
    m_pDevice->clear();
    m_pDevice->addItem(Text(SettingsText::OptWaveMapper), kWaveMapper);
    const std::vector<AudioDevice> devices = OutputDevices();
    // The test runs before the decrement, so an empty list adds nothing and the unsigned index
    // never wraps in the body. With three devices the rows are the mapper, 2, 1, 0.
    for (size_t i = devices.size(); i-- > 0;)
        m_pDevice->addItem(QString::fromStdString(devices[i].description), int32_t(i));
    // A stored id with no row, such as 5 when only 0 to 2 exist, shows the mapper row. m_nDevice
    // still holds 5, and OnApply writes that back unless the user picks a row or asks for
    // defaults.
    const int shown = m_pDevice->findData(m_nDevice);
    m_pDevice->setCurrentIndex(shown >= 0 ? shown : 0);
}

// The two path fields keep their text.
void COptGeneral::OnDefault()
{
    m_checks.Default();
    m_pDevice->setCurrentIndex(0);
    // setCurrentIndex does not emit activated, so the remembered id has to be set by hand.
    m_nDevice = kWaveMapper;
}

// Accepts any path text, including an empty one, and always reports success.
bool COptGeneral::OnApply()
{
    m_checks.Apply();
    m_options.filterFile = m_pFilterFile->text().toStdString();
    m_options.monitorFile = m_pMonitorFile->text().toStdString();
    m_options.deviceId = m_nDevice;
    return true;
}

QString COptGeneral::HelpTopic() const
{
    return QString::fromStdString(HelpTargetFor(kHelpTopic).anchor);
}

int32_t COptGeneral::SelectedDevice() const
{
    const QVariant id = m_pDevice->currentData();
    // currentData is invalid when no row is current; that counts as the mapper.
    return id.isValid() ? id.toInt() : kWaveMapper;
}

// The paths take effect at the next start: nothing is loaded now.
void COptGeneral::Browse(QLineEdit* edit, const char* filter)
{
    // An empty result leaves the field as it was.
    const QString path = m_files.GetOpenFileName(this, tr(filter));
    if (!path.isEmpty())
        edit->setText(path);
}

// The test plays whether sounds are enabled or not.
void COptGeneral::Test()
{
    const QString path = m_files.GetOpenFileName(this, tr(kSoundFilter));
    // A sound still playing is left to finish, and the newly chosen file is dropped.
    if (path.isEmpty() || (m_testPlayer && m_testPlayer->busy))
        return;
    // Frees the finished player before a new one is made. If that allocation fails the pointer
    // stays null, which WatchTest checks for.
    m_testPlayer.reset();
    try {
        m_testPlayer = std::make_unique<WavePlayer>();
    } catch (const std::bad_alloc&) {
        Tell(tr(kNoMemory));
        return;
    }
    if (!m_testPlayer->OpenFile(path.toStdString())) {
        // A file that cannot be read is told with the system's reason, not as a wrong format.
        Tell(m_testPlayer->lastError == WavePlayer::ErrNotPcm
                 ? tr(kBadFormat)
                 : QString::fromStdString(PlayerFailureText(*m_testPlayer, path.toStdString())));
        return;
    }
    // Takes the row on show, not m_nDevice, so the choice can be heard before it is applied.
    m_testPlayer->deviceId = SelectedDevice();
    m_testPlayer->Start();
    // Kept because a playback failure is told from WatchTest, after this method has returned.
    m_strTestFile = path;
    m_testWatch.start();
}

void COptGeneral::WatchTest()
{
    if (m_testPlayer && m_testPlayer->busy)
        return;
    // Stopped before the message, so that ticks arriving while a box is open cannot report the
    // same failure again.
    m_testWatch.stop();
    if (m_testPlayer && m_testPlayer->lastError != WavePlayer::ErrNone)
        Tell(QString::fromStdString(PlayerFailureText(*m_testPlayer, m_strTestFile.toStdString())));
}

void COptGeneral::Tell(const QString& text)
{
    m_boxes.Warning(this, QGuiApplication::applicationDisplayName(), text);
}

} // namespace corvale
