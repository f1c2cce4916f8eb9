// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/conn/CConProperty.h"

#include "core/conn/AddressText.h"
#include "core/shared/SettingsStore.h"
#include "fakes/FakeIpHelper.h"
#include "fakes/RecordingMessageBoxes.h"
#include "fakes/SlowHostLookup.h"
#include "gui/conn/CConnView.h"
#include "gui/widgets/CAdvListCtrl.h"
#include "platform/Registry.h"
#include "platform/Resolver.h"
#include "platform/TempDir.h"

#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace corvale {
namespace {

using test::FakeIpHelper;
using test::SlowHostLookup;
using test::TempDir;

// Drives the property dialog over a real connections view that is fed from a fake IP helper with
// one TCP, one TCPv6 and one UDP row. The host names come from a resolver that blocks until the
// test releases it, so a test can look at the dialog before, during and after the look-ups. The
// usual course is to open the dialog on some rows, check the numbers, release the resolver and
// wait for the names. The expected field texts are kept in the fixture, once with numbers and once
// with names.
class NoAlerts : public ConnAlertSink
{
public:
    void RaiseAlarm(const ConnItem&) override {}
};

// EXPECT is used because ASSERT cannot return from a function with a result; a text that does not
// parse is reported.
Ip6Bytes Addr6(const char* text)
{
    Ip6Bytes bytes{};
    EXPECT_TRUE(ParseIp6(text, bytes)) << text;
    return bytes;
}

// The property dialog over a connections view of IPv4 and IPv6 rows, its names from a resolver
// that holds every answer until the test releases it.
class ConnPropertyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_reg = std::make_unique<Registry>(m_dir.Path() / "registry.reg");
        // The list shows port numbers; the dialog names their services.
        const char off = 0;
        // Stored before the view is created on this registry. With the option off the list would
        // show 21 where the dialog shows "ftp [21]".
        ASSERT_EQ(m_reg->SetValue(kConnectionsKey, "General.Convert Ports", REG_BINARY, &off, 1), 0);
        m_ip.SetTcp({{MIB_TCP_STATE_ESTAB, InetAddr("10.0.0.1"), NetPort(40000), InetAddr("192.0.2.7"),
                      NetPort(21)}});
        MibTcp6Row tcp6;
        tcp6.dwState = MIB_TCP_STATE_ESTAB;
        std::memcpy(tcp6.ucLocalAddr, Addr6("fe80::1").data(), sizeof tcp6.ucLocalAddr);
        std::memcpy(tcp6.ucRemoteAddr, Addr6("fe80::2:3").data(), sizeof tcp6.ucRemoteAddr);
        tcp6.dwLocalScopeId = tcp6.dwRemoteScopeId = 1; // the loopback, "lo" in every namespace
        tcp6.dwLocalPort = NetPort(40001);
        tcp6.dwRemotePort = NetPort(22);
        m_ip.SetTcp6({tcp6});
        m_ip.SetUdp({{InetAddr("0.0.0.0"), NetPort(53)}});

        m_view = std::make_unique<CConnView>(*m_reg, m_ip, m_alerts, m_boxes);
        m_view->show();
        m_view->OnInitialUpdate();
        // The tests select rows by index: 0 is the TCP row, 1 the TCPv6 row and 2 the UDP row.
        ASSERT_EQ(m_view->GetItemCount(), 3);
        ASSERT_TRUE(GetLocalHostName(m_host));
    }
    void TearDown() override
    {
        // Look-ups still blocked are let go first. The dialog goes before the view it was opened
        // on; if it has already deleted itself, m_dialog is null and the delete does nothing.
        m_resolver->Release();
        delete m_dialog.data();
        m_view.reset();
    }

    CConProperty* Open(std::initializer_list<int> rows)
    {
        // Selections add up: {0, 1, 2} opens on three connections. An empty list selects nothing,
        // and the result is then null.
        for (int row : rows)
            m_view->List()->SelectItem(row);
        m_dialog = ShowProperties(*m_view, m_view.get(), SlowHostLookup::Lookup(m_resolver));
        return m_dialog.data();
    }

    QString Label(const char* name)
    {
        return m_dialog->findChild<QLabel*>(QString::fromLatin1(name))->text();
    }
    std::vector<QString> Texts()
    {
        std::vector<QString> texts;
        for (const char* name :
             {"protocol", "localAddress", "localPort", "remoteAddress", "remotePort", "status"})
            texts.push_back(Label(name));
        return texts;
    }
    QString Caption() { return m_dialog->findChild<QGroupBox*>(QStringLiteral("connectionGroup"))->title(); }
    QPushButton* Button(const char* name)
    {
        return m_dialog->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    void Click(const char* name) { QTest::mouseClick(Button(name), Qt::LeftButton); }
    // Until the dialog shows texts, letting the answers in.
    bool WaitForTexts(const std::vector<QString>& texts)
    {
        // qWaitFor() processes events between its checks, which lets the dialog take in answers
        // while the test waits.
        return QTest::qWaitFor([&] { return Texts() == texts; }, 5000);
    }

    TempDir m_dir;
    std::unique_ptr<Registry> m_reg;
    FakeIpHelper m_ip;
    NoAlerts m_alerts;
    test::RecordingMessageBoxes m_boxes;
    std::unique_ptr<CConnView> m_view;
    // Only the remote addresses have names here, so the local ones stay as numbers in the named
    // texts too.
    std::shared_ptr<SlowHostLookup> m_resolver =
        SlowHostLookup::Make({{"192.0.2.7", "far.example"}, {"fe80::2:3", "peer6.example"}});
    // Becomes null when the dialog is deleted, whoever deletes it.
    QPointer<CConProperty> m_dialog;
    std::string m_host;

    // A field reads "name [number]", and an address without a name stands in its own place. Port
    // 40000 has no service name and is shown bare.
    const std::vector<QString> kTcpNumeric = {
        "TCP", "10.0.0.1 [10.0.0.1]", "40000", "192.0.2.7 [192.0.2.7]", "ftp [21]", "ESTABLISHED"};
    const std::vector<QString> kTcpNamed = {
        "TCP", "10.0.0.1 [10.0.0.1]", "40000", "far.example [192.0.2.7]", "ftp [21]", "ESTABLISHED"};
    const std::vector<QString> kTcp6Numeric = {
        "TCPv6", "fe80::1 [fe80::1%lo]", "40001", "fe80::2:3 [fe80::2:3%lo]", "ssh [22]", "ESTABLISHED"};
    const std::vector<QString> kTcp6Named = {
        "TCPv6", "fe80::1 [fe80::1%lo]", "40001", "peer6.example [fe80::2:3%lo]", "ssh [22]", "ESTABLISHED"};
};

TEST_F(ConnPropertyTest, OpensAtOnceWithNumbersFillsInNamesAndStepsThroughTheSelection)
{
    ASSERT_NE(Open({0, 1, 2}), nullptr);
    EXPECT_TRUE(m_dialog->isVisible());
    EXPECT_TRUE(m_dialog->isModal());
    EXPECT_EQ(m_dialog->windowTitle(), "Property");
    EXPECT_EQ(Texts(), kTcpNumeric);
    EXPECT_EQ(Caption(), "Connection 1 of 3");
    EXPECT_FALSE(Button("back")->isEnabled());
    EXPECT_TRUE(Button("next")->isEnabled());
    EXPECT_EQ(Button("back")->text(), "< Back");
    EXPECT_EQ(Button("next")->text(), "Next >");
    EXPECT_EQ(Button("ok")->text(), "OK");
    // One look-up each for the local and the remote address of the first row.
    ASSERT_TRUE(m_resolver->WaitForCalls(2));

    // Stepping on while both look-ups wait: the IPv6 row shows its numbers, its zone as the list
    // shows it, and the first row's answers, once they come, leave it alone.
    Click("next");
    EXPECT_EQ(Caption(), "Connection 2 of 3");
    EXPECT_EQ(Texts(), kTcp6Numeric);
    m_resolver->Release();
    EXPECT_TRUE(WaitForTexts(kTcp6Named)) << Label("remoteAddress").toStdString();
    // Two look-ups for each of the two rows visited so far. The short wait after it gives the
    // first row's late answers time to be processed, so the second comparison shows that they did
    // not replace the texts of the current row.
    ASSERT_TRUE(m_resolver->WaitForReturned(4));
    QTest::qWait(50);
    EXPECT_EQ(Texts(), kTcp6Named);

    Click("next");
    EXPECT_EQ(Caption(), "Connection 3 of 3");
    const QString host = QString::fromStdString(m_host);
    EXPECT_EQ(Texts(),
              (std::vector<QString>{"UDP", host + " [0.0.0.0]", "domain [53]", "N/A", "N/A", "LISTEN"}));
    EXPECT_TRUE(Button("back")->isEnabled());
    EXPECT_FALSE(Button("next")->isEnabled());

    Click("back");
    Click("back");
    EXPECT_EQ(Caption(), "Connection 1 of 3");
    EXPECT_FALSE(Button("back")->isEnabled());
    // Back on the first row, the names now appear where only numbers were shown at the start.
    EXPECT_TRUE(WaitForTexts(kTcpNamed)) << Label("remoteAddress").toStdString();
    EXPECT_TRUE(m_dialog->isVisible());
}

TEST_F(ConnPropertyTest, OneRowCountsOneAndNoSelectionOpensNothing)
{
    EXPECT_EQ(Open({}), nullptr);
    ASSERT_NE(Open({2}), nullptr);
    EXPECT_EQ(Caption(), "Connection 1 of 1");
    EXPECT_FALSE(Button("back")->isEnabled());
    EXPECT_FALSE(Button("next")->isEnabled());
}

// The dialog goes while its look-ups still wait on the resolver; their late answers find nothing.
TEST_F(ConnPropertyTest, ClosesAtOnceWhileALookUpWaits)
{
    ASSERT_NE(Open({0}), nullptr);
    // Both look-ups must be under way before the clock starts, or closing would not be tested
    // against a waiting resolver.
    ASSERT_TRUE(m_resolver->WaitForCalls(2));
    const auto start = std::chrono::steady_clock::now();
    Click("ok");
    // Deferred deletion normally waits for the event loop; delivering it by hand keeps waiting
    // time out of the measurement.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto closing = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(m_dialog.isNull()) << "the dialog deletes itself when closed";
    EXPECT_LT(closing, SlowHostLookup::kBlockBound / 2) << "closing waited for the resolver";
    // No look-up has returned, so the dialog really went while both were blocked.
    EXPECT_EQ(m_resolver->Returned(), 0);

    // The answers now come for a dialog that is gone. The wait lets anything they posted be
    // processed, and the view must still have its rows.
    m_resolver->Release();
    ASSERT_TRUE(m_resolver->WaitForReturned(2));
    QTest::qWait(100);
    EXPECT_EQ(m_view->GetItemCount(), 3);
}

} // namespace
} // namespace corvale
