// SPDX-License-Identifier: GPL-3.0-or-later
// The three manager dialogs against the fake platform: their controls, the log as the user reads
// it, the range message, Show, and the slow calls that keep the dialog responsive and let it close
// at once.
#include "core/conn/AddressText.h"
#include "core/shared/CommandIds.h"
#include "fakes/FakeIpHelper.h"
#include "fakes/RecordingMessageBoxes.h"
#include "gui/manage/CDlgArpManager.h"
#include "gui/manage/CDlgIpConfig.h"
#include "gui/manage/CDlgRoute.h"
#include "gui/manage/CMessageLog.h"
#include "gui/manage/ManageWorker.h"
#include "gui/widgets/CSpinEdit.h"
#include "platform/SystemError.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>

// GoogleTest finds this through argument-dependent lookup. QString lives in the global namespace,
// so the function has to stand there too, outside corvale, for a failed check to print the text.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace corvale {
namespace {

using test::FakeIpHelper;
using test::RecordingMessageBoxes;

// An upper limit and not a fixed delay: qWaitFor returns as soon as its condition holds.
constexpr int kAnswerWaitMs = 5000;
// A bracket, eight characters of time, a bracket and a space: 1 + 8 + 1 + 1.
constexpr size_t kTimeLength = 11; // "[14:05:09] "
// Closing while a call waits must not wait for it.
constexpr qint64 kCloseBoundMs = 500;

// 14:05:09 today, local time.
std::time_t FixedClock()
{
    // Starts from today's date and replaces just the time of day. localtime_r and mktime both work
    // in local time, so the log shows 14:05:09 in whatever zone the test runs.
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    tm.tm_hour = 14;
    tm.tm_min = 5;
    tm.tm_sec = 9;
    return std::mktime(&tm);
}

// Builds what the log should hold for one message. Code 0 is not kNoCode, so it too adds a second
// line with the system's text for 0; leaving the code out gives one line alone.
std::string Line(const std::string& text, int code = kNoCode)
{
    std::string line = "[14:05:09] " + text + "\r\n";
    if (code != kNoCode)
        line += FormatSystemError(code) + "\r\n";
    return line;
}

// Holds the calls that meet it until opened.
class CallGate
{
public:
    // Called on the worker's thread. Raising the count and notifying first tells WaitForCaller
    // that the call has arrived; only then does it block. The predicate guards against wake-ups
    // without Open.
    void Pass()
    {
        std::unique_lock lock(m_lock);
        ++m_waiting;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_open; });
        --m_waiting;
    }
    // The gate stays open for good, so later calls go straight through. In a loop over two
    // adapters just the first call is held.
    void Open()
    {
        std::lock_guard lock(m_lock);
        m_open = true;
        m_changed.notify_all();
    }
    // Run on the test's thread before Open, since the count drops again once a caller has passed.
    // Gives false if nobody arrives within ten seconds.
    bool WaitForCaller()
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_waiting > 0; });
    }

private:
    std::mutex m_lock;
    // Shared by both sides, callers waiting for the gate and the test waiting for a caller, hence
    // notify_all above.
    std::condition_variable m_changed;
    bool m_open = false;
    int m_waiting = 0;
};

// SendARP waits at the gate before it answers as the fake does.
class SlowArpHelper : public FakeIpHelper
{
public:
    int SendARP(uint32_t destIp, uint32_t srcIp, uint8_t* macAddr, uint32_t& physAddrLen) override
    {
        // The fake's own SendARP, which gives the answer, is not reached until the test opens the
        // gate.
        gate.Pass();
        return FakeIpHelper::SendARP(destIp, srcIp, macAddr, physAddrLen);
    }
    CallGate gate;
};

// Reports a missing control by name, but still returns the null pointer, so a wrong name also
// breaks the line that uses it.
template <class T> T* Child(QWidget* parent, const char* name)
{
    T* child = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// The captions as they stand, top to bottom.
QStringList Labels(QWidget* dialog)
{
    QList<QLabel*> labels = dialog->findChildren<QLabel*>();
    // findChildren does not promise the order on screen, so the labels are sorted by their y
    // position. Positions count once the dialog is laid out, so the tests call this after Prepare.
    std::sort(labels.begin(), labels.end(), [](QLabel* a, QLabel* b) { return a->y() < b->y(); });
    QStringList texts;
    for (QLabel* label : labels)
        texts << label->text();
    return texts;
}

QStringList Items(QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// Replaces the whole text at once, without key events. Anything that is not a QComboBox is taken
// to be a QLineEdit unchecked, so pass nothing else.
void Type(QWidget* field, const QString& text)
{
    if (auto* combo = qobject_cast<QComboBox*>(field))
        combo->setEditText(text);
    else
        static_cast<QLineEdit*>(field)->setText(text);
}

// The runs of every dialog have ended, so that nothing outlives the fake.
void ExpectRunsEnded()
{
    // qWaitFor keeps the event loop going while it waits. Tests that start a worker call this
    // before their gate and the fixture's fake go out of scope, because a running call still uses
    // both.
    EXPECT_TRUE(QTest::qWaitFor([] { return ManageWorker::Running() == 0; }, kAnswerWaitMs));
}

class ManageDialogTest : public ::testing::Test
{
protected:
    // The machine the dialogs see: one IPv4 address on interface 2. The IPv6 tables answer with
    // errors, so the expected lists hold IPv4 entries alone.
    ManageDialogTest()
    {
        MibIpAddrRow a;
        a.dwAddr = InetAddr("10.0.0.5");
        a.dwIndex = 2;
        a.dwMask = InetAddr("255.255.255.0");
        m_ip.ipAddrTable.value = {a};
        m_ip.ipAddr6Table.result = EAFNOSUPPORT;
        m_ip.forward6Table.result = EAFNOSUPPORT;
        m_ip.net6Table.result = kNoDataError;
    }
    void Prepare(CManageDlg& dialog)
    {
        // The clock comes first, so that lines logged from here on carry the fixed time. Lines
        // written by the dialog's constructor are already in the log by then.
        dialog.Log()->SetClock(FixedClock);
        dialog.show();
    }
    SendCommand Recorder()
    {
        // The callback captures the fixture and notes each command in order, so Show can be
        // checked without a main window.
        return [this](int id) { m_sent.push_back(id); };
    }

    SlowArpHelper m_ip;
    RecordingMessageBoxes m_boxes;
    std::vector<int> m_sent;
};

TEST_F(ManageDialogTest, RouteDialogChecksAndLogsEachPress)
{
    MibIpForwardRow route;
    route.dwForwardDest = InetAddr("10.9.0.0");
    route.dwForwardMask = InetAddr("255.255.0.0");
    route.dwForwardIfIndex = 0x1a;
    // The same route twice: the lists must offer its address once, while Delete must act on both
    // entries.
    m_ip.forwardTable.value = {route, route};
    m_ip.bestInterface.value = 2;
    CDlgRoute dialog(m_ip, m_boxes, Recorder());
    Prepare(dialog);
    EXPECT_EQ(dialog.windowTitle(), "IP Route");
    EXPECT_EQ(Labels(&dialog),
              (QStringList{"Destination:", "Mask:", "Gateway:", "Interface:", "Metric:", "Message:"}));
    auto* destination = Child<QComboBox>(&dialog, "destination");
    auto* mask = Child<QLineEdit>(&dialog, "mask");
    auto* gateway = Child<QComboBox>(&dialog, "gateway");
    auto* interface = Child<QComboBox>(&dialog, "interface");
    auto* metric = Child<CSpinEdit>(&dialog, "metric");
    EXPECT_EQ(Items(destination), QStringList{"10.9.0.0"});
    EXPECT_EQ(Items(gateway), QStringList{"10.9.0.0"});
    EXPECT_EQ(Items(interface), QStringList{"10.0.0.5"});
    for (QComboBox* combo : {destination, gateway, interface})
        EXPECT_TRUE(combo->currentText().isEmpty());
    EXPECT_EQ(metric->value(), 1);
    EXPECT_TRUE(dialog.Log()->isReadOnly());

    auto* add = Child<QPushButton>(&dialog, "addButton");
    auto* del = Child<QPushButton>(&dialog, "deleteButton");
    EXPECT_EQ(add->text(), "&Add");
    EXPECT_EQ(del->text(), "&Delete");
    // A metric outside its range is told in a box, and nothing else happens.
    Type(destination, "10.1.2.0");
    Type(mask, "255.255.0.0");
    Type(gateway, "10.0.0.1");
    // Above the upper limit of 256. Each of the two buttons must bring up its own box and leave
    // the log empty.
    metric->setValue(300);
    for (QPushButton* button : {add, del})
        QTest::mouseClick(button, Qt::LeftButton);
    const auto boxes = m_boxes.takeRecords();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Please enter an integer between 1 and 256.");
    EXPECT_TRUE(dialog.Log()->Text().empty());

    metric->setValue(256);
    QTest::mouseClick(add, Qt::LeftButton);
    Type(destination, "10.9.0.0");
    QTest::mouseClick(add, Qt::LeftButton);
    // With the gateway empty, destination and mask are enough to match, so both copies of the
    // route go, with one line each. Their index 0x1a is the one set on the route above.
    Type(gateway, "");
    QTest::mouseClick(del, Qt::LeftButton);
    const std::string log = Line("Invalid network mask:255.255.0.0") + Line("Add a route entry:", 0) +
                            Line("The route (interface index: 0x1a) is successfully deleted.") +
                            Line("The route (interface index: 0x1a) is successfully deleted.");
    EXPECT_EQ(dialog.Log()->Text(), log);
    // The edit shows the lines and keeps its end in sight.
    QString shown = QString::fromStdString(log);
    // The log's own text ends its lines with CR LF, while toPlainText gives LF alone.
    shown.remove('\r');
    EXPECT_EQ(dialog.Log()->toPlainText(), shown);
    EXPECT_EQ(dialog.Log()->verticalScrollBar()->value(), dialog.Log()->verticalScrollBar()->maximum());
    // One call for two presses of Add: the refused mask did not reach the system. Interface 2 is
    // the fake's best interface, as the interface field was left empty.
    ASSERT_EQ(m_ip.setIpForwardEntry.calls.size(), 1u);
    EXPECT_EQ(m_ip.setIpForwardEntry.calls[0].dwForwardMetric1, 256u);
    EXPECT_EQ(m_ip.setIpForwardEntry.calls[0].dwForwardIfIndex, 2u);

    QTest::mouseClick(Child<QPushButton>(&dialog, "showButton"), Qt::LeftButton);
    EXPECT_EQ(m_sent, std::vector<int>{ID_SYS_ROUTES});
}

TEST_F(ManageDialogTest, ArpDetectWaitsOffTheWindowThreadThenFillsTheMacField)
{
    MibIpNetRow neighbour;
    neighbour.dwAddr = InetAddr("10.0.0.1");
    m_ip.netTable.value = {neighbour};
    m_ip.sendArp.value = {0x00, 0x0c, 0x29, 0x3a, 0x5b, 0x7c};
    CDlgArpManager dialog(m_ip, Recorder());
    Prepare(dialog);
    EXPECT_EQ(dialog.windowTitle(), "ARP Cache");
    EXPECT_EQ(Labels(&dialog),
              (QStringList{"IP address:", "MAC address:", "Interface address:", "Message:"}));
    auto* address = Child<QComboBox>(&dialog, "ipAddress");
    auto* hardware = Child<QLineEdit>(&dialog, "macAddress");
    auto* detect = Child<QPushButton>(&dialog, "detectButton");
    auto* add = Child<QPushButton>(&dialog, "addButton");
    auto* del = Child<QPushButton>(&dialog, "deleteButton");
    auto* show = Child<QPushButton>(&dialog, "showButton");
    EXPECT_EQ(Items(address), QStringList{"10.0.0.1"});
    EXPECT_EQ(Items(Child<QComboBox>(&dialog, "interfaceAddress")), QStringList{"10.0.0.5"});
    EXPECT_EQ(detect->text(), "D&etect");

    // Nothing to ask for: told at once, the buttons stay.
    QTest::mouseClick(detect, Qt::LeftButton);
    EXPECT_TRUE(detect->isEnabled());
    EXPECT_EQ(m_ip.sendArp.calls, 0);

    address->setEditText("10.0.0.1");
    QTest::mouseClick(detect, Qt::LeftButton);
    // From here the request is known to be held at the gate, so the checks below see the dialog in
    // the middle of the call.
    ASSERT_TRUE(m_ip.gate.WaitForCaller());
    for (QPushButton* button : {detect, add, del})
        EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(show->isEnabled());
    // The window goes on answering while the request waits.
    QTest::keyClicks(hardware, "typed");
    QApplication::processEvents();
    EXPECT_EQ(hardware->text(), "typed");

    m_ip.gate.Open();
    // The answer returns to the dialog through the event loop, which qWaitFor runs; the three
    // buttons come back with it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return detect->isEnabled(); }, kAnswerWaitMs));
    EXPECT_TRUE(add->isEnabled());
    EXPECT_TRUE(del->isEnabled());
    EXPECT_EQ(hardware->text(), "00-0C-29-3A-5B-7C");
    // Add takes the detected address without typing.
    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_EQ(m_ip.setIpNetEntry.calls.size(), 1u);
    // The last of the six bytes, so the whole address was parsed from the field.
    EXPECT_EQ(m_ip.setIpNetEntry.calls[0].bPhysAddr[5], 0x7c);
    EXPECT_EQ(dialog.Log()->Text(),
              Line("Bad IP address") + Line("Detect MAC address:", 0) + Line("Add an ARP entry:", 0));

    QTest::mouseClick(show, Qt::LeftButton);
    EXPECT_EQ(m_sent, std::vector<int>{ID_SYS_ARP});
    ExpectRunsEnded();
}

TEST_F(ManageDialogTest, ArpDialogClosesAtOnceWhileDetectWaits)
{
    // On the heap, so that the test can delete it in the middle of the call and time that.
    auto* dialog = new CDlgArpManager(m_ip, Recorder());
    Prepare(*dialog);
    Child<QComboBox>(dialog, "ipAddress")->setEditText("10.0.0.1");
    QTest::mouseClick(Child<QPushButton>(dialog, "detectButton"), Qt::LeftButton);
    ASSERT_TRUE(m_ip.gate.WaitForCaller());
    QElapsedTimer timer;
    timer.start();
    // The gate is still shut here. A destructor that waited for the call would not return at all,
    // since the gate is opened further down.
    delete dialog;
    EXPECT_LT(timer.elapsed(), kCloseBoundMs);
    // The late answer finds nobody, and harms nobody.
    m_ip.gate.Open();
    ExpectRunsEnded();
    // Delivers whatever the ended run may still have queued for the deleted dialog.
    QApplication::processEvents();
    EXPECT_EQ(m_ip.sendArp.calls, 1);
}

class IpConfigDialogTest : public ManageDialogTest
{
protected:
    // The adapter list and the interface list describe the same two devices and are tied by their
    // indexes, 2 and 3.
    IpConfigDialogTest()
    {
        IpAdapterInfo eth0;
        eth0.index = 2;
        eth0.description = "Intel PRO/1000";
        IpAdapterInfo wlan0;
        wlan0.index = 3;
        wlan0.description = "Wireless";
        m_ip.adapters.value = {eth0, wlan0};
        m_ip.interfaceInfo.value = {{2, "eth0"}, {3, "wlan0"}};
    }
};

TEST_F(IpConfigDialogTest, RenewRunsOffTheWindowThreadAndLogsEachFailureInOrder)
{
    CallGate gate;
    // Runs on the worker. A different error for each adapter lets the log show the order:
    // ETIMEDOUT for index 2, then EIO for index 3.
    m_ip.ipRenewAddress.onCall = [&](const IpAdapterIndexMap& entry) {
        gate.Pass();
        return entry.index == 2 ? ETIMEDOUT : EIO;
    };
    m_ip.ipReleaseAddress.result = EOPNOTSUPP;
    CDlgIpConfig dialog(m_ip, Recorder());
    Prepare(dialog);
    EXPECT_EQ(dialog.windowTitle(), "IP Configuration");
    EXPECT_EQ(Labels(&dialog), (QStringList{"Adapter", "Message:"}));
    auto* adapters = Child<QComboBox>(&dialog, "adapterList");
    auto* renew = Child<QPushButton>(&dialog, "renewButton");
    auto* release = Child<QPushButton>(&dialog, "releaseButton");
    EXPECT_EQ(Items(adapters), (QStringList{"All adapters", "Intel PRO/1000", "Wireless"}));
    EXPECT_EQ(adapters->currentIndex(), 0);
    EXPECT_FALSE(adapters->isEditable());
    EXPECT_EQ(renew->text(), "Re&new");
    EXPECT_EQ(release->text(), "&Release");

    // "All adapters" is still selected, so one press renews both. The first call waits at the
    // gate, and the second finds it open.
    QTest::mouseClick(renew, Qt::LeftButton);
    ASSERT_TRUE(gate.WaitForCaller());
    EXPECT_FALSE(renew->isEnabled());
    EXPECT_FALSE(release->isEnabled());
    EXPECT_TRUE(adapters->isEnabled());
    gate.Open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return renew->isEnabled(); }, kAnswerWaitMs));
    EXPECT_TRUE(release->isEnabled());

    // Entry 0 is "All adapters", so entry 2 is the second adapter, "Wireless", whose interface
    // index is 3.
    adapters->setCurrentIndex(2);
    QTest::mouseClick(release, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return release->isEnabled(); }, kAnswerWaitMs));
    EXPECT_EQ(dialog.Log()->Text(),
              Line("Renew IP address of All adapters is failed with error:", ETIMEDOUT) +
                  Line("Renew IP address of All adapters is failed with error:", EIO) +
                  Line("Release IP address of Wireless is failed with error:", EOPNOTSUPP));
    ASSERT_EQ(m_ip.ipReleaseAddress.calls.size(), 1u);
    EXPECT_EQ(m_ip.ipReleaseAddress.calls[0].index, 3u);

    QTest::mouseClick(Child<QPushButton>(&dialog, "showButton"), Qt::LeftButton);
    EXPECT_EQ(m_sent, std::vector<int>{ID_SYS_ADAPTERS});
    // Needed before the end of the test, because the renew callback refers to the local gate.
    ExpectRunsEnded();
}

TEST_F(IpConfigDialogTest, ClosingWhileARenewWaitsEndsTheLoopThere)
{
    CallGate gate;
    m_ip.ipRenewAddress.onCall = [&](const IpAdapterIndexMap&) {
        gate.Pass();
        return EIO;
    };
    auto* dialog = new CDlgIpConfig(m_ip, Recorder());
    Prepare(*dialog);
    // With "All adapters" selected the worker has two renewals to do and is held in the first when
    // the dialog goes.
    QTest::mouseClick(Child<QPushButton>(dialog, "renewButton"), Qt::LeftButton);
    ASSERT_TRUE(gate.WaitForCaller());
    QElapsedTimer timer;
    timer.start();
    delete dialog;
    EXPECT_LT(timer.elapsed(), kCloseBoundMs);
    gate.Open();
    // The loop must have ended before the calls are counted, or a second one could still follow
    // the check.
    ExpectRunsEnded();
    QApplication::processEvents();
    // The second adapter is not renewed for a dialog that has gone.
    EXPECT_EQ(m_ip.ipRenewAddress.calls.size(), 1u);
}

// Two ways to fail at opening: without adapters the list stays empty, not even "All adapters" is
// offered; without the interfaces it is filled. In both cases one message is logged and the
// controls are disabled.
TEST_F(IpConfigDialogTest, AnUnreadableListLeavesOnlyTheLog)
{
    const struct
    {
        int adapters;
        int interfaces;
        std::string log;
        QStringList items;
    } cases[] = {
        {kNoDataError, 0, Line("Reading adapters information are failed with error:", kNoDataError), {}},
        {0,
         EIO,
         Line("Getting a list of the network interface adapters is failed with error:", EIO),
         {"All adapters", "Intel PRO/1000", "Wireless"}},
    };
    for (const auto& c : cases) {
        m_ip.adapters.result = c.adapters;
        m_ip.interfaceInfo.result = c.interfaces;
        CDlgIpConfig dialog(m_ip, Recorder());
        dialog.Log()->SetClock(FixedClock);
        // The log is written while the dialog opens, before a test can set the clock: compare
        // past the time.
        const std::string& text = dialog.Log()->Text();
        EXPECT_TRUE(
            QRegularExpression("^\\[\\d\\d:\\d\\d:\\d\\d\\] ").match(QString::fromStdString(text)).hasMatch())
            << text;
        // Both texts lose their first 11 characters, the time stamp, so the real time in the log
        // does not matter. The pattern above has already checked its form.
        EXPECT_EQ(text.substr(kTimeLength), c.log.substr(kTimeLength));
        EXPECT_EQ(Items(Child<QComboBox>(&dialog, "adapterList")), c.items);
        for (const char* name : {"adapterList", "renewButton", "releaseButton", "showButton"})
            EXPECT_FALSE(Child<QWidget>(&dialog, name)->isEnabled()) << name;
        EXPECT_TRUE(dialog.Log()->isEnabled());
    }
}

} // namespace
} // namespace corvale
