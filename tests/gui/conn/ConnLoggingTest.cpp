// SPDX-License-Identifier: GPL-3.0-or-later
// The Logging dialog offscreen, its OK and the start-up against a hive of the test's own, and the
// connections view waking its logger on timer ticks only.
#include "core/conn/ConnLogSettings.h"
#include "core/conn/ConnLogger.h"
#include "core/shared/CommandIds.h"
#include "fakes/FakeIpHelper.h"
#include "fakes/RecordingMessageBoxes.h"
#include "fakes/ScriptedFileDialog.h"
#include "gui/conn/CConnView.h"
#include "gui/conn/CDlgLogging.h"
#include "platform/Registry.h"
#include "platform/SystemError.h"
#include "platform/TempDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace corvale {
namespace {

using test::FakeIpHelper;
using test::ReadBytes;
using test::RecordingMessageBoxes;
using test::ScriptedFileDialog;
using test::TempDir;

constexpr int kWaitMs = 10000;

template <class W> W* Control(QWidget& dialog, const char* name)
{
    W* widget = dialog.findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

class ConnLogging : public ::testing::Test
{
protected:
    struct Stored
    {
        int result = -1;
        uint32_t type = 0;
        std::string data;
    };
    Stored Query(const char* name)
    {
        Stored s;
        s.data.resize(4096);
        uint32_t size = uint32_t(s.data.size());
        s.result = m_reg.QueryValue(kRootKey, name, &s.type, s.data.data(), &size);
        s.data.resize(s.result == 0 ? size : 0);
        return s;
    }

    // The Logging command with the dialog answered by answer, which gets the dialog shown.
    void RunDialog(const std::function<void(CDlgLogging&)>& answer)
    {
        bool answered = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<CDlgLogging*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr) << "no Logging dialog";
            answered = true;
            answer(*dialog);
        });
        RunLoggingDialog(m_reg, m_logger, m_boxes, m_files, nullptr);
        EXPECT_TRUE(answered);
    }
    // On the button's left end, where a check box that a layout stretched still has its indicator.
    static void Click(CDlgLogging& dialog, const char* name)
    {
        QAbstractButton* button = Control<QAbstractButton>(dialog, name);
        const QPoint at = qobject_cast<QPushButton*>(button)
                              ? button->rect().center()
                              : QPoint(button->height() / 2, button->height() / 2);
        QTest::mouseClick(button, Qt::LeftButton, {}, at);
    }

    TempDir m_dir;
    Registry m_reg{m_dir.Path() / "registry.reg"};
    FakeIpHelper m_ip;
    ConnRuleList m_filter;
    ConnLogger m_logger{m_ip, [this](const auto& visit) { visit(m_filter); }};
    RecordingMessageBoxes m_boxes;
    ScriptedFileDialog m_files;
};

// The path and Browse follow "Enable Connection logging", the protocols "Process protocols", when
// the dialog opens and at each click.
TEST_F(ConnLogging, ControlsAreEnabledByTheirSwitches)
{
    for (const bool enable : {false, true}) {
        for (const bool process : {false, true}) {
            SCOPED_TRACE(std::string(enable ? "enable" : "disable") + (process ? ", process" : ""));
            ConnLogSettings settings;
            settings.enable = enable;
            settings.processProtocol = process;
            CDlgLogging dialog(settings, m_files);
            const auto expect = [&](bool logging, bool selecting) {
                EXPECT_EQ(Control<QLineEdit>(dialog, "logPath")->isEnabled(), logging);
                EXPECT_EQ(Control<QPushButton>(dialog, "browseButton")->isEnabled(), logging);
                EXPECT_EQ(Control<QRadioButton>(dialog, "protocolTcp")->isEnabled(), selecting);
                EXPECT_EQ(Control<QRadioButton>(dialog, "protocolUdp")->isEnabled(), selecting);
            };
            expect(enable, process);
            dialog.show();
            Click(dialog, "enableLogging");
            expect(!enable, process);
            Click(dialog, "processProtocols");
            expect(!enable, !process);
        }
    }
}

TEST_F(ConnLogging, BrowseAsksForATextFileAndPutsTheChoiceInThePath)
{
    ConnLogSettings settings;
    settings.enable = true;
    settings.path = "/var/log/before.txt";
    CDlgLogging dialog(settings, m_files);
    dialog.show();
    QLineEdit* path = Control<QLineEdit>(dialog, "logPath");
    m_files.Answer(QString()); // cancelled
    Click(dialog, "browseButton");
    EXPECT_EQ(path->text(), QStringLiteral("/var/log/before.txt"));
    m_files.Answer(QStringLiteral("/tmp/chosen.txt"));
    Click(dialog, "browseButton");
    EXPECT_EQ(path->text(), QStringLiteral("/tmp/chosen.txt"));
    ASSERT_EQ(m_files.Requests().size(), 2u);
    const ScriptedFileDialog::Request& request = m_files.Requests()[0];
    EXPECT_TRUE(request.save);
    EXPECT_EQ(request.filter, QStringLiteral("Text files (*.txt)|*.txt|All files (*.*)|*.*||"));
    EXPECT_EQ(request.defaultSuffix, QStringLiteral("txt"));
    EXPECT_EQ(request.defaultName, QStringLiteral("ConnLogging"));
}

// Opening writes the six switches that are missing with their defaults, shows them, and Cancel
// stores nothing more; the path is never written back.
TEST_F(ConnLogging, OpeningShowsTheStoredValuesAndStoresMissingSwitches)
{
    RunDialog([](CDlgLogging& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Logging"));
        EXPECT_FALSE(Control<QCheckBox>(dialog, "enableLogging")->isChecked());
        EXPECT_TRUE(Control<QCheckBox>(dialog, "clearOnStart")->isChecked());
        EXPECT_TRUE(Control<QCheckBox>(dialog, "convertPorts")->isChecked());
        EXPECT_FALSE(Control<QCheckBox>(dialog, "processProtocols")->isChecked());
        EXPECT_TRUE(Control<QRadioButton>(dialog, "protocolTcp")->isChecked());
        EXPECT_FALSE(Control<QCheckBox>(dialog, "ignoreFilter")->isChecked());
        EXPECT_EQ(Control<QLineEdit>(dialog, "logPath")->text(), QString());
        Click(dialog, "enableLogging");
        Click(dialog, "cancelButton");
    });
    const std::pair<const char*, char> defaults[] = {
        {kLogEnableValue, 0},           {kLogClearValue, 1},
        {kLogConvertValue, 1},          {kLogProcessProtocolValue, 0},
        {kLogSelectedProtocolValue, 0}, {kLogIgnoreFilterValue, 0},
    };
    for (const auto& [name, value] : defaults) {
        const Stored s = Query(name);
        EXPECT_EQ(s.result, 0) << name;
        EXPECT_EQ(s.type, uint32_t(REG_BINARY)) << name;
        EXPECT_EQ(s.data, std::string(1, value)) << name;
    }
    EXPECT_EQ(Query(kLogPathValue).result, ENOENT);
    EXPECT_FALSE(m_logger.Running());

    // Stored values are what the next opening shows.
    const std::string path = "/srv/conn.log";
    const uint8_t on = 1;
    ASSERT_EQ(m_reg.SetValue(kRootKey, kLogProcessProtocolValue, REG_BINARY, &on, 1), 0);
    ASSERT_EQ(m_reg.SetValue(kRootKey, kLogSelectedProtocolValue, REG_BINARY, &on, 1), 0);
    ASSERT_EQ(m_reg.SetValue(kRootKey, kLogPathValue, REG_SZ, path.data(), uint32_t(path.size())), 0);
    RunDialog([](CDlgLogging& dialog) {
        EXPECT_TRUE(Control<QCheckBox>(dialog, "processProtocols")->isChecked());
        EXPECT_TRUE(Control<QRadioButton>(dialog, "protocolUdp")->isChecked());
        EXPECT_EQ(Control<QLineEdit>(dialog, "logPath")->text(), QStringLiteral("/srv/conn.log"));
        Click(dialog, "cancelButton");
    });
}

// OK stores all seven values, each with its name, type and size, and starts logging on the file.
TEST_F(ConnLogging, OkStoresTheSevenValuesAndStartsLogging)
{
    const std::string file = (m_dir.Path() / "connections.txt").string();
    RunDialog([&](CDlgLogging& dialog) {
        Click(dialog, "enableLogging");
        Control<QLineEdit>(dialog, "logPath")->setText(QString::fromStdString(file));
        Click(dialog, "clearOnStart");
        Click(dialog, "ignoreFilter");
        Click(dialog, "convertPorts");
        Click(dialog, "processProtocols");
        Click(dialog, "protocolUdp");
        Click(dialog, "okButton");
    });
    const std::pair<const char*, char> flags[] = {
        {kLogEnableValue, 1},           {kLogClearValue, 0},
        {kLogConvertValue, 0},          {kLogProcessProtocolValue, 1},
        {kLogSelectedProtocolValue, 1}, {kLogIgnoreFilterValue, 1},
    };
    for (const auto& [name, value] : flags) {
        const Stored s = Query(name);
        EXPECT_EQ(s.type, uint32_t(REG_BINARY)) << name;
        EXPECT_EQ(s.data, std::string(1, value)) << name;
    }
    const Stored path = Query(kLogPathValue);
    EXPECT_EQ(path.type, uint32_t(REG_SZ));
    EXPECT_EQ(path.data, file) << "the path is stored without its terminator";
    EXPECT_TRUE(m_boxes.takeRecords().empty());

    ASSERT_TRUE(m_logger.Running());
    EXPECT_EQ(m_logger.path, file);
    EXPECT_FALSE(m_logger.logTcp);
    EXPECT_TRUE(m_logger.logUdp);
    EXPECT_TRUE(m_logger.ignoreFilter);
    EXPECT_FALSE(m_logger.convert);
    EXPECT_FALSE(m_logger.clearOnStart);
    m_logger.Signal();
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_logger.BlocksWritten() == 1; }, kWaitMs));
    EXPECT_TRUE(ReadBytes(file).starts_with("\r\nReport: Connections\r\n"));
}

// A log file that cannot be opened, at start-up or on the dialog's OK: the box tells why, and
// logging stays stopped.
TEST_F(ConnLogging, AFileThatCannotBeOpenedIsToldAndLoggingStaysStopped)
{
    const std::string missing = (m_dir.Path() / "gone" / "log.txt").string();
    const std::string expected = "File operation failed:\n" + FormatSystemError(ENOENT);
    const auto onOk = [&] {
        RunDialog([&](CDlgLogging& dialog) {
            Click(dialog, "enableLogging");
            Control<QLineEdit>(dialog, "logPath")->setText(QString::fromStdString(missing));
            Click(dialog, "okButton");
        });
        EXPECT_EQ(Query(kLogPathValue).data, missing) << "the values are stored all the same";
    };
    // Logging.Enable and the path as the OK before stored them.
    const auto atStartUp = [&] { StartLoggingAtStartup(m_reg, m_logger, m_boxes, nullptr); };
    const std::pair<const char*, std::function<void()>> entries[] = {{"OK", onOk}, {"start-up", atStartUp}};
    for (const auto& [name, run] : entries) {
        SCOPED_TRACE(name);
        run();
        const std::vector<RecordingMessageBoxes::Record> boxes = m_boxes.takeRecords();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
        EXPECT_EQ(boxes[0].text.toStdString(), expected);
        EXPECT_FALSE(m_logger.Running());
    }
}

// The view signals its logger on every tick of its refresh timer: with Auto Refresh off, and on a
// manual refresh, nothing is logged.
TEST_F(ConnLogging, TheViewLogsOnTimerTicksOnly)
{
    struct : ConnAlertSink
    {
        void RaiseAlarm(const ConnItem&) override {}
    } alerts;
    CConnView view(m_reg, m_ip, alerts, m_boxes);
    view.show();
    view.OnInitialUpdate();
    ASSERT_TRUE(view.RefreshTimer().isActive());
    ASSERT_TRUE(view.OnCommand(ID_CONN_AUTO_REFRESH));
    ASSERT_FALSE(view.RefreshTimer().isActive());

    ConnLogger& logger = view.Logger();
    const std::string file = (m_dir.Path() / "view.txt").string();
    logger.enabled = true;
    ASSERT_EQ(logger.OpenLog(file), 0);
    logger.Start();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(view.OnCommand(ID_REFRESH));
    QTest::qWait(300);
    EXPECT_EQ(logger.BlocksWritten(), 0u);

    ASSERT_TRUE(view.OnCommand(ID_CONN_AUTO_REFRESH));
    EXPECT_TRUE(QTest::qWaitFor([&] { return logger.BlocksWritten() >= 1; }, kWaitMs));
    // The view stops its logger as it goes.
}

} // namespace
} // namespace corvale
