// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/conn/CDlgLogging.h"

#include "core/conn/ConnLogger.h"
#include "gui/widgets/FileDialog.h"
#include "gui/widgets/MessageBoxes.h"
#include "platform/SystemError.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace corvale {

namespace {

// Edits the connection log's settings in a modal dialog and puts the accepted values into effect.
// RunLoggingDialog reads the stored switches and path, the constructor fills the controls from
// them, and after OK Settings reads the controls back for ApplyLogSettings. The controls hold the
// only edited copy, so nothing reaches the logger before OK. StartLoggingAtStartup does without
// the dialog and goes through StartStoredLogging; both ways show a nonzero result through
// ShowFileFailure.
constexpr const char* kFileFailure = QT_TRANSLATE_NOOP("corvale::CDlgLogging", "File operation failed:\n");
// What Browse asks for.
//: Only the descriptions are translated; each pattern after a | stays as it is.
constexpr const char* kBrowseFilter =
    QT_TRANSLATE_NOOP("corvale::CDlgLogging", "Text files (*.txt)|*.txt|All files (*.*)|*.*||");
// Neither constant is marked for translation, so the suffix and the name are the same in every
// language.
constexpr const char* kBrowseSuffix = "txt";
constexpr const char* kBrowseName = "ConnLogging";

// fromLatin1 turns each byte into one character, which suits the ASCII constants above; UTF-8 text
// beyond ASCII would come out garbled.
QString Latin(const char* text)
{
    return QString::fromLatin1(text);
}

// The heading was only marked for translation at its definition and is looked up here, so the
// context named there has to stay corvale::CDlgLogging. It ends in a newline, which puts the
// system's reason on a line of its own. Callers come here only with a nonzero error.
void ShowFileFailure(MessageBoxes& boxes, QWidget* parent, int error)
{
    boxes.Critical(parent, QGuiApplication::applicationDisplayName(),
                   CDlgLogging::tr(kFileFailure) + QString::fromStdString(FormatSystemError(error)));
}

} // namespace

// Keeps a reference to files, which must therefore outlive the dialog; settings is only read here.
CDlgLogging::CDlgLogging(const ConnLogSettings& settings, FileDialog& files, QWidget* parent)
    : QDialog(parent), m_files(files), m_pEnable(new QCheckBox(tr("Enable Connection logging"), this)),
      m_pPath(new QLineEdit(this)), m_pBrowse(new QPushButton(tr("Browse"), this)),
      m_pClear(new QCheckBox(tr("Always clear log on program start"), this)),
      m_pIgnoreFilter(new QCheckBox(tr("Ignore Filter options"), this)),
      m_pConvert(new QCheckBox(tr("Convert port number to service name"), this)),
      m_pProcess(new QCheckBox(tr("Process protocols"), this)), m_pTcp(new QRadioButton(tr("TCP"), this)),
      m_pUdp(new QRadioButton(tr("UDP"), this))
{
    setObjectName(QStringLiteral("loggingDialog"));
    setWindowTitle(tr("Logging"));
    m_pEnable->setObjectName(QStringLiteral("enableLogging"));
    m_pPath->setObjectName(QStringLiteral("logPath"));
    m_pBrowse->setObjectName(QStringLiteral("browseButton"));
    m_pClear->setObjectName(QStringLiteral("clearOnStart"));
    m_pIgnoreFilter->setObjectName(QStringLiteral("ignoreFilter"));
    m_pConvert->setObjectName(QStringLiteral("convertPorts"));
    m_pProcess->setObjectName(QStringLiteral("processProtocols"));
    m_pTcp->setObjectName(QStringLiteral("protocolTcp"));
    m_pUdp->setObjectName(QStringLiteral("protocolUdp"));
    // Push buttons in a QDialog are auto-default, so a focused Browse would take the Enter key;
    // switched off, Enter stays with OK.
    m_pBrowse->setAutoDefault(false);

    auto* log = new QGroupBox(tr("Log Properties"), this);
    auto* saveTo = new QLabel(tr("Save to:"), log);
    saveTo->setBuddy(m_pPath);
    auto* logLayout = new QGridLayout(log);
    logLayout->addWidget(m_pEnable, 0, 0, 1, 3);
    logLayout->addWidget(saveTo, 1, 0);
    logLayout->addWidget(m_pPath, 1, 1);
    logLayout->addWidget(m_pBrowse, 1, 2);
    logLayout->addWidget(m_pClear, 2, 0, 1, 3);

    auto* data = new QGroupBox(tr("Data Properties"), this);
    // The group is exclusive, so checking one protocol unchecks the other. Settings asks the UDP
    // button itself, not the group's ids.
    auto* protocols = new QButtonGroup(this);
    protocols->addButton(m_pTcp, ConnLogSettings::ProtocolTcp);
    protocols->addButton(m_pUdp, ConnLogSettings::ProtocolUdp);
    auto* radios = new QHBoxLayout;
    // Indents the radio buttons by the width of a check box indicator, to show that they belong to
    // the check box above them.
    radios->addSpacing(style()->pixelMetric(QStyle::PM_IndicatorWidth));
    radios->addWidget(m_pTcp);
    radios->addWidget(m_pUdp);
    radios->addStretch(1);
    auto* dataLayout = new QVBoxLayout(data);
    dataLayout->addWidget(m_pIgnoreFilter);
    dataLayout->addWidget(m_pConvert);
    dataLayout->addWidget(m_pProcess);
    dataLayout->addLayout(radios);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(log);
    layout->addWidget(data);
    layout->addWidget(buttons);

    // The values go in before the toggled signals are connected, so EnableControls does not run on
    // a half-filled dialog. A selectedProtocol other than ProtocolUdp checks TCP, which leaves no
    // case without a choice.
    m_pEnable->setChecked(settings.enable);
    m_pPath->setText(QString::fromStdString(settings.path));
    m_pClear->setChecked(settings.clearOnStart);
    m_pIgnoreFilter->setChecked(settings.ignoreFilter);
    m_pConvert->setChecked(settings.convert);
    m_pProcess->setChecked(settings.processProtocol);
    (settings.selectedProtocol == ConnLogSettings::ProtocolUdp ? m_pUdp : m_pTcp)->setChecked(true);
    // This direct call is needed even apart from the order of connecting: with settings.enable
    // false the new check box is already unchecked, setChecked(false) emits nothing, and the path
    // field would stay enabled.
    EnableControls();

    connect(m_pEnable, &QCheckBox::toggled, this, &CDlgLogging::EnableControls);
    connect(m_pProcess, &QCheckBox::toggled, this, &CDlgLogging::EnableControls);
    connect(m_pBrowse, &QPushButton::clicked, this, &CDlgLogging::Browse);
}

// Disabled controls are read like the others, so a path or protocol survives while its switch is
// off. The path is taken as typed, in UTF-8, without a check.
ConnLogSettings CDlgLogging::Settings() const
{
    ConnLogSettings settings;
    settings.enable = m_pEnable->isChecked();
    settings.path = m_pPath->text().toStdString();
    settings.clearOnStart = m_pClear->isChecked();
    settings.ignoreFilter = m_pIgnoreFilter->isChecked();
    settings.convert = m_pConvert->isChecked();
    settings.processProtocol = m_pProcess->isChecked();
    settings.selectedProtocol =
        m_pUdp->isChecked() ? ConnLogSettings::ProtocolUdp : ConnLogSettings::ProtocolTcp;
    return settings;
}

// The two switches work independently: logging governs the path and Browse, protocol processing
// the radio buttons. Disabling a control keeps its value.
void CDlgLogging::EnableControls()
{
    const bool logging = m_pEnable->isChecked();
    m_pPath->setEnabled(logging);
    m_pBrowse->setEnabled(logging);
    const bool selecting = m_pProcess->isChecked();
    m_pTcp->setEnabled(selecting);
    m_pUdp->setEnabled(selecting);
}

void CDlgLogging::Browse()
{
    const QString file =
        m_files.GetSaveFileName(this, tr(kBrowseFilter), Latin(kBrowseSuffix), Latin(kBrowseName));
    // An empty name means that no file was chosen, and the path already in the field is kept. A
    // chosen one changes only the field until OK.
    if (!file.isEmpty())
        m_pPath->setText(file);
}

void RunLoggingDialog(Registry& reg, ConnLogger& logger, MessageBoxes& boxes, FileDialog& files,
                      QWidget* parent)
{
    ConnLogSettings stored;
    stored.ReadSwitches(reg);
    stored.ReadPath(reg);
    CDlgLogging dialog(stored, files, parent);
    // The dialog object outlives exec, so its controls can still be read below once it has closed.
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The message box gets parent as its owner, since the dialog is already hidden by now.
    if (const int rc = ApplyLogSettings(reg, logger, dialog.Settings()); rc != 0)
        ShowFileFailure(boxes, parent, rc);
}

void StartLoggingAtStartup(Registry& reg, ConnLogger& logger, MessageBoxes& boxes, QWidget* parent)
{
    if (const int rc = StartStoredLogging(reg, logger); rc != 0)
        ShowFileFailure(boxes, parent, rc);
}

} // namespace corvale
