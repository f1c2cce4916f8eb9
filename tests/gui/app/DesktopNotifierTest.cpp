// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/DesktopNotifier.h"

#include "gui/app/MainFrameFixture.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace corvale {
namespace {

// Checks desktop notifications against a fake service on a private D-Bus daemon, so that no real
// desktop is involved. PrivateBus starts the daemon before the first test and publishes its
// address; DesktopNotify puts the fake service on one connection while notifiers send over
// another, so each call really crosses the bus. The fake's slot runs in the test's own thread,
// which is why tests must wait through WaitForCalls() and WaitForAnswers(), which keep the event
// loop turning. The last test goes through the main frame and its stored option instead of a
// notifier made by hand.
constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr int kWaitMs = 5000;
constexpr uint kFirstId = 41;

// The arguments of Notify that the tests compare; the fake drops the others.
struct NotifyCall
{
    QString appName;
    uint replacesId = 0;
    QString summary;
    QString body;
};

// The desktop's notification service as far as Notify goes: it records each call and answers a
// new id, or, while `silent`, never answers.
class FakeNotifications : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    std::vector<NotifyCall> calls;
    bool silent = false;

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout,
                const QDBusMessage& message)
    {
        (void)icon, (void)actions, (void)hints, (void)timeout;
        calls.push_back({appName, replacesId, summary, body});
        // A delayed reply tells Qt not to send the return value, so the caller hears nothing and
        // its call can end only by timing out.
        if (silent)
            message.setDelayedReply(true);
        // The call is already in the list, hence the minus one: the first gets 41 + 1 - 1 = 41,
        // the second 42.
        return kFirstId + uint(calls.size()) - 1;
    }
};

// One private session bus for the program, made the session bus of this process before anything
// connects to one; each test brings up the fake service on a connection of its own.
class PrivateBus : public ::testing::Environment
{
public:
    void SetUp() override
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        ASSERT_FALSE(daemon.isEmpty()) << "dbus-daemon is not installed (scripts/install-deps.sh)";
        // With --nofork the daemon stays the process that m_daemon holds, so TearDown() can kill
        // it.
        m_daemon.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                QStringLiteral("--print-address")});
        ASSERT_TRUE(m_daemon.waitForStarted(kWaitMs));
        // A started daemon may not have printed yet, and one read may bring only part of the line,
        // so this waits for a whole one.
        while (!m_daemon.canReadLine())
            ASSERT_TRUE(m_daemon.waitForReadyRead(kWaitMs)) << "dbus-daemon printed no address";
        s_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        ::setenv("DBUS_SESSION_BUS_ADDRESS", s_address.toUtf8().constData(), 1);
    }
    void TearDown() override
    {
        m_daemon.kill();
        m_daemon.waitForFinished(kWaitMs);
    }

    // Static, so that the fixture can reach the address without the environment object.
    static QString s_address;

private:
    QProcess m_daemon;
};

QString PrivateBus::s_address;
// Registered during static initialisation, before the tests run; GoogleTest owns the object and
// deletes it.
const auto* const g_bus = ::testing::AddGlobalTestEnvironment(new PrivateBus);

class DesktopNotify : public test::MainFrameFixture
{
protected:
    // Stopping here takes the service off the bus even when an assertion has ended the test early.
    void TearDown() override
    {
        StopService();
        MainFrameFixture::TearDown();
    }

    void StartService()
    {
        m_serviceBus =
            QDBusConnection::connectToBus(PrivateBus::s_address, QStringLiteral("fake-notifications"));
        ASSERT_TRUE(m_serviceBus.isConnected());
        // The object comes before the service name, so whoever sees the name on the bus also finds
        // the object behind it.
        ASSERT_TRUE(m_serviceBus.registerObject(QString::fromLatin1(kPath), &service,
                                                QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(m_serviceBus.registerService(QString::fromLatin1(kService)));
    }
    void StopService()
    {
        // Makes the call harmless in a test that never started the service.
        if (!m_serviceBus.isConnected())
            return;
        m_serviceBus.unregisterService(QString::fromLatin1(kService));
        m_serviceBus.unregisterObject(QString::fromLatin1(kPath));
        QDBusConnection::disconnectFromBus(m_serviceBus.name());
        // Qt closes a connection only when the last object referring to it is gone, so this member
        // has to let go of it too.
        m_serviceBus = QDBusConnection(QString());
    }
    static QDBusConnection ClientBus()
    {
        // Qt returns the existing connection when the name is already in use, so notifiers made
        // from this share one.
        return QDBusConnection::connectToBus(PrivateBus::s_address, QStringLiteral("client"));
    }
    bool WaitForCalls(size_t count) const
    {
        // Returns as soon as `count` is reached, so a test that allows no further calls must check
        // the exact size afterwards.
        return QTest::qWaitFor([&] { return service.calls.size() >= count; }, kWaitMs);
    }
    static bool WaitForAnswers(const DesktopNotifier& notifier)
    {
        // True once no call is pending, whether it was answered or failed; LastId() tells the two
        // apart.
        return QTest::qWaitFor([&] { return notifier.Outstanding() == 0; }, kWaitMs);
    }

    FakeNotifications service;

private:
    QDBusConnection m_serviceBus{QString()};
};

AlarmNotice Numbered(int n)
{
    return {"Monitor alarm", "alarm " + std::to_string(n)};
}

TEST_F(DesktopNotify, AnAlarmSendsOneNotifyWithItsTexts)
{
    StartService();
    DesktopNotifier notifier(ClientBus());
    notifier.Alarm({"Monitor alarm", "TCP 10.0.0.1:80 \u2192 10.0.0.2:443\nRule: TCP *:* \u2192 *:443"});
    // Sent without waiting for the answer.
    EXPECT_EQ(notifier.Outstanding(), 1);
    ASSERT_TRUE(WaitForCalls(1));
    ASSERT_TRUE(WaitForAnswers(notifier));
    ASSERT_EQ(service.calls.size(), 1u);
    EXPECT_EQ(service.calls[0].summary, "Monitor alarm");
    EXPECT_EQ(service.calls[0].body,
              QString::fromUtf8("TCP 10.0.0.1:80 \u2192 10.0.0.2:443\nRule: TCP *:* \u2192 *:443"));
    EXPECT_EQ(service.calls[0].replacesId, 0u);
    EXPECT_EQ(notifier.LastId(), kFirstId);
}

// A burst within the second: the first at once, then the latest with the count of the others,
// replacing the first rather than piling up.
TEST_F(DesktopNotify, ABurstSendsOneThenTheCountReplacingIt)
{
    StartService();
    DesktopNotifier notifier(ClientBus());
    // Alarm 1 goes out at once and 2 to 4 are held back. The second call then shows alarm 4 and
    // counts 2 and 3 as "and 2 more", replacing id 41.
    for (int n = 1; n <= 4; ++n)
        notifier.Alarm(Numbered(n));
    ASSERT_TRUE(WaitForCalls(2));
    ASSERT_TRUE(WaitForAnswers(notifier));
    ASSERT_EQ(service.calls.size(), 2u);
    EXPECT_EQ(service.calls[0].body, "alarm 1");
    EXPECT_EQ(service.calls[1].body, "alarm 4\nand 2 more");
    EXPECT_EQ(service.calls[1].replacesId, kFirstId);
}

// No service on the bus, a service that never answers, no bus at all: nothing fails, the calls end
// (at once or at their timeout) and the next alarm is sent as usual.
TEST_F(DesktopNotify, WithoutAServiceOrBusNothingFailsAndNothingWaits)
{
    {
        // The bus is there but nobody owns the service name, so the call ends with an error and no
        // id is stored.
        DesktopNotifier notifier(ClientBus());
        notifier.Alarm(Numbered(1));
        EXPECT_TRUE(WaitForAnswers(notifier));
        EXPECT_EQ(notifier.LastId(), 0u);
    }
    {
        // No socket exists at this path, so the notifier gets a connection that was never
        // established.
        DesktopNotifier notifier(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                               QStringLiteral("no-bus")));
        notifier.Alarm(Numbered(1));
        EXPECT_TRUE(WaitForAnswers(notifier));
    }
    StartService();
    service.silent = true;
    DesktopNotifier notifier(ClientBus());
    notifier.Alarm(Numbered(1));
    ASSERT_TRUE(WaitForCalls(1));
    EXPECT_EQ(notifier.Outstanding(), 1);
    // With no answer coming, the count can fall to 0 only if the call times out within kWaitMs.
    EXPECT_TRUE(WaitForAnswers(notifier));
    EXPECT_EQ(notifier.LastId(), 0u);
}

ConnRule RemotePortRule(uint16_t hostPort)
{
    ConnRule rule;
    rule.protocol = RuleTcp;
    rule.useRemotePort = true;
    rule.remotePort = NetPort(hostPort);
    return rule;
}

ConnItem Item()
{
    ConnItem item;
    item.key = {InetAddr("10.0.0.1"), NetPort(40000), InetAddr("10.0.0.2"), NetPort(443), 5, 0};
    return item;
}

// The frame notifies through the session bus only while the view's option is on; its stored default
// is off.
TEST_F(DesktopNotify, TheFrameNotifiesOnlyWithTheOptionOn)
{
    StartService();
    {
        CMainFrame& frame = Start();
        // The first start has already written the default: a single byte of 0.
        const Stored notify = Query(kConnectionsKey, "Monitor.Notify");
        EXPECT_EQ(notify.result, 0);
        EXPECT_EQ(notify.type, REG_BINARY);
        EXPECT_EQ(notify.data, std::vector<uint8_t>{0});
        frame.NotifyAlarm(Item(), RemotePortRule(443));
        // Sending raises this count at once, as the first test shows, so 0 means that no call was
        // made.
        EXPECT_EQ(frame.Notifier()->Outstanding(), 0);
        Stop();
    }
    EXPECT_TRUE(service.calls.empty());

    const uint8_t on = 1;
    // Written while no frame is running, so the next Start() finds the option on.
    ASSERT_EQ(reg.SetValue(kConnectionsKey, "Monitor.Notify", REG_BINARY, &on, 1), 0);
    CMainFrame& frame = Start();
    frame.NotifyAlarm(Item(), RemotePortRule(443));
    ASSERT_TRUE(WaitForCalls(1));
    // The expected text comes from the same item and rule, so this checks that the frame passes
    // them on, not how the text is worded.
    EXPECT_EQ(service.calls[0].body.toStdString(),
              AlarmNoticeFor(Item().key, RemotePortRule(443), true).body);
    EXPECT_EQ(service.calls[0].appName, QGuiApplication::applicationDisplayName());
    ASSERT_TRUE(WaitForAnswers(*frame.Notifier()));
}

} // namespace
} // namespace corvale

#include "DesktopNotifierTest.moc"
