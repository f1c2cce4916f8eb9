// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/tools/CPingView.h"

#include "ToolTestSupport.h"
#include "core/app/MenuResources.h"
#include "core/conn/AddressText.h"
#include "core/shared/CommandIds.h"
#include "core/shared/SettingsStore.h"
#include "gui/tools/CPingDlg.h"
#include "gui/widgets/CCaptionBar.h"

#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <climits>
#include <future>
#include <linux/capability.h>

namespace corvale::test {
namespace {

using Clock = std::chrono::steady_clock;

// Long enough for any loopback run on a loaded machine; a run that needs more has hung.
constexpr int kRunMs = 20000;
// What "at once" means for a stopped wait of five seconds or a view going mid-run.
constexpr auto kPromptly = std::chrono::milliseconds(1500);

ToolRow Answered(size_t index, const char* source)
{
    ToolRow row = RequestRow(index);
    SetReply(row, AddressFromText(source), "", 0, 0, 3);
    return row;
}

ToolRow TimedOut(size_t index)
{
    ToolRow row = RequestRow(index);
    SetTimeout(row);
    return row;
}

class PingViewTest : public ToolViewFixture
{
protected:
    CPingView& Show()
    {
        m_view = std::make_unique<CPingView>(m_reg, m_files, m_boxes, m_names.Lookup());
        m_view->resize(700, 420);
        m_view->show();
        m_view->OnInitialUpdate();
        return static_cast<CPingView&>(*m_view);
    }
    CPingDlg& Ping() { return *static_cast<CPingView&>(*m_view).PingPane(); }
    QString Status() { return m_view->StatusText(); }
    // A short run: host, count, a 1 ms pause between requests.
    void Prepare(const char* host, int count)
    {
        SetHostText(QString::fromLatin1(host));
        Type("packetCount", QString::number(count));
        Type("delay", "1");
    }
};

// ---- set-up

TEST_F(PingViewTest, SetUpShowsTheCatalogCaptionsTheDefaultsAndTheColumns)
{
    Show();
    EXPECT_EQ(m_view->Title(), "Ping");
    EXPECT_EQ(Status(), "Ping: Ready");
    QStringList labels;
    for (const QLabel* label : Pane().findChildren<QLabel*>())
        labels << label->text();
    EXPECT_EQ(labels, (QStringList{"Host or IP address:", "Packets number:", "Packet size:", "TTL:",
                                   "Delay, ms:", "Timeout, s:"}));
    EXPECT_EQ(Button("start").text(), "&Start");
    EXPECT_EQ(Button("clear").text(), "&Clear");
    EXPECT_EQ(Check("resolveNames").text(), "DNS resolving");
    EXPECT_EQ(Check("dontFragment").text(), "Don't fragment");
    EXPECT_EQ(Check("untilInterrupted").text(), "Ping until interrupted");

    struct Number
    {
        const char* field;
        int value;
    };
    for (const Number& n :
         {Number{"packetCount", 4}, {"delay", 100}, {"packetSize", 56}, {"timeout", 1}, {"ttl", 255}})
        EXPECT_EQ(Field(n.field).value(), n.value) << n.field;
    EXPECT_TRUE(Check("resolveNames").isChecked());
    EXPECT_TRUE(Check("dontFragment").isChecked());
    EXPECT_FALSE(Check("untilInterrupted").isChecked());
    EXPECT_TRUE(Field("packetCount").isEnabled());

    const QStringList headings{"#", "IP Address", "Hostname", "Response Message", "Response Time"};
    const int widths[] = {30, 75, 125, 125, 125};
    ASSERT_EQ(List().GetColumnCount(), 5);
    for (int column = 0; column < 5; ++column) {
        EXPECT_EQ(List().RowModel()->GetColumnHeading(column), headings[column]);
        // The stored default, or the heading's width where the font needs more.
        EXPECT_EQ(List().GetColumnWidth(column),
                  std::max(widths[column], List().horizontalHeader()->sectionSizeHint(column)))
            << column;
    }
    EXPECT_TRUE(List().RowModel()->GetColumnAlignment(0) & Qt::AlignHCenter);
    EXPECT_FALSE(List().GridLines());
}

TEST_F(PingViewTest, CaptionListAndPaneShareTheHeightThePaneAlongTheBottom)
{
    Show();
    m_view->resize(640, 480);
    QCoreApplication::processEvents();
    const int paneHeight = m_view->PaneHeight();
    ASSERT_GT(paneHeight, 1);
    EXPECT_EQ(m_view->Caption()->geometry(), QRect(0, 0, 640, 24));
    EXPECT_EQ(List().geometry(), QRect(0, 24, 640, 480 - 24 - paneHeight));
    EXPECT_EQ(Pane().geometry(), QRect(0, 480 - paneHeight + 1, 640, paneHeight - 1));
    // The etched line spans the pane whatever its width.
    const auto& line = Child<QFrame>("line");
    m_view->resize(900, 480);
    QCoreApplication::processEvents();
    EXPECT_EQ(Pane().width(), 900);
    EXPECT_GT(line.width(), 900 - 2 * 12);
}

// ---- runs against the kernel

TEST_F(PingViewTest, ThreeRequestsToTheLoopbackGiveThreeAnsweredRowsAndTheSummary)
{
    SKIP_WITHOUT_TOOL_NETWORK();
    Show();
    Prepare("127.0.0.1", 3);
    ASSERT_TRUE(RunToEnd(kRunMs));
    EXPECT_TRUE(m_boxes.takeRecords().empty());
    ASSERT_EQ(m_view->Rows().size(), 3u);
    ASSERT_EQ(List().GetItemCount(), 3);
    for (int row = 0; row < 3; ++row) {
        const ToolRow& shown = m_view->Rows()[size_t(row)];
        EXPECT_EQ(shown.state, ToolRowState::Answered) << row;
        EXPECT_EQ(shown[ColRequest], std::to_string(row + 1));
        EXPECT_EQ(shown[ColAddress], "127.0.0.1");
        EXPECT_EQ(shown[ColHostName], kLoopbackName) << "the name taken at Start";
        EXPECT_EQ(shown[ColMessage], "Echo reply");
        for (int column = 0; column < int(kToolColumns); ++column)
            EXPECT_EQ(List().GetItemText(row, column).toStdString(), shown.texts[size_t(column)]);
        EXPECT_EQ(List().GetItemColors(row)->back, kAnsweredBack) << row;
    }
    EXPECT_EQ(m_names.calls->load(), 1) << "answers from the target reuse the name taken at Start";
    EXPECT_TRUE(Status().startsWith("Packets (Out / In / Loss): 3; 3; 0%; Times (Min / Avg / Max): "))
        << Status().toStdString();
    EXPECT_FALSE(m_view->IsRunning());
    EXPECT_EQ(Button("start").text(), "&Start");
    EXPECT_TRUE(State(ID_SAVE_AS_TEXT).enabled);
}

TEST_F(PingViewTest, Ipv6LoopbackAnswersUnderItsOwnAddressWithoutDnsResolving)
{
    SKIP_WITHOUT_TOOL_NETWORK();
    Show();
    Prepare("::1", 1);
    Check("resolveNames").click();
    ASSERT_TRUE(RunToEnd(kRunMs));
    ASSERT_EQ(m_view->Rows().size(), 1u);
    EXPECT_EQ(m_view->Rows()[0][ColAddress], "::1");
    EXPECT_EQ(m_view->Rows()[0][ColHostName], "");
    EXPECT_EQ(m_view->Rows()[0][ColMessage], "Echo reply");
    EXPECT_EQ(m_names.calls->load(), 0);
    EXPECT_TRUE(Status().startsWith("Packets (Out / In / Loss): 1; 1; 0%; Times")) << Status().toStdString();
}

TEST_F(PingViewTest, StopDuringALongWaitEndsAtOnceWithTheTimeOutRowAndTheSummary)
{
    SKIP_WITHOUT_TOOL_NETWORK();
    Show();
    SetHostText(kSilentHost);
    Type("timeout", "5");
    QSignalSpy ended(&Pane(), &CToolDlg::runEnded);
    QTest::mouseClick(&Button("start"), Qt::LeftButton);
    ASSERT_TRUE(WaitForRows(1, kRunMs));
    EXPECT_TRUE(m_view->IsRunning());
    EXPECT_EQ(Button("start").text(), "&Stop");
    EXPECT_EQ(State(ID_TOOL_START).text, "&Stop\tAlt+S");
    EXPECT_EQ(Status(), "Ping: working...");
    EXPECT_EQ(List().GetItemColors(0)->back, kRequestedBack) << "the request is out";

    const auto stopped = Clock::now();
    ASSERT_TRUE(m_view->OnCommand(ID_TOOL_START));
    EXPECT_FALSE(m_view->IsRunning());
    EXPECT_EQ(State(ID_TOOL_START).text, "&Start\tAlt+S");
    ASSERT_TRUE(ended.wait(kRunMs));
    EXPECT_LT(Clock::now() - stopped, kPromptly);
    ASSERT_EQ(m_view->Rows().size(), 1u);
    EXPECT_EQ(m_view->Rows()[0][ColMessage], "Timeout by receiving");
    EXPECT_EQ(m_view->Rows()[0][ColAddress], "");
    EXPECT_EQ(List().GetItemColors(0)->back, kFailedBack);
    EXPECT_EQ(Status(), "Packets (Out / In / Loss): 1; 0; 100%; ");
    EXPECT_TRUE(State(ID_TOOL_START).enabled);
}

TEST_F(PingViewTest, UntilInterruptedGoesPastTheCountUntilStopAndDisablesTheCount)
{
    SKIP_WITHOUT_TOOL_NETWORK();
    Show();
    Prepare("127.0.0.1", 1);
    Check("untilInterrupted").click();
    EXPECT_FALSE(Field("packetCount").isEnabled());
    QSignalSpy ended(&Pane(), &CToolDlg::runEnded);
    QTest::mouseClick(&Button("start"), Qt::LeftButton);
    ASSERT_TRUE(WaitForRows(4, kRunMs));
    QTest::mouseClick(&Button("start"), Qt::LeftButton);
    ASSERT_TRUE(ended.wait(kRunMs));
    const size_t sent = m_view->Rows().size();
    EXPECT_GE(sent, 4u);
    EXPECT_TRUE(Status().startsWith(QStringLiteral("Packets (Out / In / Loss): %1; ").arg(sent)))
        << Status().toStdString();

    Check("untilInterrupted").click();
    EXPECT_TRUE(Field("packetCount").isEnabled());
}

// Clear takes the rows, not the run: the requests that follow are shown whole.
TEST_F(PingViewTest, ClearEmptiesTheListSaysReadyAndARunGoesOnShowingItsNextRows)
{
    SKIP_WITHOUT_TOOL_NETWORK();
    Show();
    Prepare("127.0.0.1", 1);
    Type("delay", "20");
    Check("untilInterrupted").click();
    QSignalSpy ended(&Pane(), &CToolDlg::runEnded);
    QTest::mouseClick(&Button("start"), Qt::LeftButton);
    ASSERT_TRUE(WaitForRows(2, kRunMs));
    QTest::mouseClick(&Button("clear"), Qt::LeftButton);
    EXPECT_EQ(List().GetItemCount(), 0);
    EXPECT_TRUE(m_view->Rows().empty());
    EXPECT_EQ(Status(), "Ping: Ready");
    EXPECT_FALSE(State(ID_SAVE_AS_TEXT).enabled);
    EXPECT_TRUE(m_view->IsRunning());

    ASSERT_TRUE(WaitForRows(3, kRunMs));
    QTest::mouseClick(&Button("start"), Qt::LeftButton);
    ASSERT_TRUE(ended.wait(kRunMs));
    for (size_t row = 0; row < m_view->Rows().size(); ++row) {
        EXPECT_NE(m_view->Rows()[row].state, ToolRowState::Requested) << row;
        EXPECT_NE(List().GetItemColors(int(row))->back, kRequestedBack) << row;
    }
}

// ---- number fields

TEST_F(PingViewTest, NumberFieldsKeepTheirRangesWhenTypedAndSpun)
{
    Show();
    struct Case
    {
        const char* field;
        NumberRange range;
        const int32_t PingSettings::*value;
    };
    const Case cases[] = {
        {"packetCount", kPacketCountRange, &PingSettings::packetCount},
        {"delay", kDelayRange, &PingSettings::delayMs},
        {"packetSize", kPacketSizeRange, &PingSettings::packetSize},
        {"timeout", kTimeoutRange, &PingSettings::timeoutSec},
        {"ttl", kTtlRange, &PingSettings::ttl},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        CNumberField& field = Field(c.field);
        if (c.range.low > 0) {
            Type(c.field, QString::number(c.range.low - 1));
            EXPECT_EQ(field.value(), c.range.low) << "below the lowest";
        }
        if (c.range.high < INT_MAX) {
            Type(c.field, QString::number(int64_t(c.range.high) + 1));
            EXPECT_EQ(field.value(), c.range.high) << "above the highest";
            EXPECT_EQ(Ping().Settings().*c.value, c.range.high);
        }
        field.SetNumber(c.range.high);
        field.stepBy(1);
        EXPECT_EQ(field.value(), c.range.high) << "up at the highest";
        field.SetNumber(c.range.low);
        field.stepBy(-1);
        EXPECT_EQ(field.value(), c.range.low) << "down at the lowest";
        field.stepBy(1);
        EXPECT_EQ(field.value(), c.range.low + 1) << "the upper arrow adds one";
        EXPECT_EQ(Ping().Settings().*c.value, c.range.low + 1);
        Type(c.field, QString::number(c.range.low));
        EXPECT_EQ(Ping().Settings().*c.value, c.range.low) << "a number within the range is taken";
    }
}

// ---- remembered hosts

TEST_F(PingViewTest, SetHostSelectsTheEntryThatBeginsWithTheTextOrAppendsIt)
{
    StoreText(kPingKey, "Recent.0", "10.0.0.15");
    StoreText(kPingKey, "Recent.1", "192.0.2.7");
    Show();
    EXPECT_EQ(HostEntries(), (QStringList{"10.0.0.15", "192.0.2.7"}));
    EXPECT_EQ(Host().currentText(), "10.0.0.15") << "the first entry is selected after loading";

    m_view->SetHost("10.0.0.1");
    EXPECT_EQ(Host().currentIndex(), 0);
    EXPECT_EQ(Host().currentText(), "10.0.0.15");
    m_view->SetHost("192.0.2.7");
    EXPECT_EQ(Host().currentIndex(), 1);
    m_view->SetHost("fe80::2%lo");
    EXPECT_EQ(HostEntries(), (QStringList{"10.0.0.15", "192.0.2.7", "fe80::2%lo"}));
    EXPECT_EQ(Host().currentText(), "fe80::2%lo");
    EXPECT_FALSE(m_view->IsRunning()) << "a host sent over starts nothing";
}

TEST_F(PingViewTest, StartPutsItsTextOnTopInPlaceOfTheEntryItBeginsAndSavesTheSettings)
{
    SKIP_WITHOUT_TOOL_NETWORK();
    StoreText(kPingKey, "Recent.0", "10.1.1.1");
    StoreText(kPingKey, "Recent.1", "127.0.0.15");
    Show();
    Prepare("127.0.0.1", 1);
    Type("ttl", "64");
    Check("resolveNames").click();
    ASSERT_TRUE(RunToEnd(kRunMs));
    EXPECT_EQ(HostEntries(), (QStringList{"127.0.0.1", "10.1.1.1"}));
    EXPECT_EQ(Host().currentIndex(), 0);

    struct Expected
    {
        const char* name;
        uint32_t type;
        std::string data;
    };
    const Expected stored[] = {
        {"PacketsNum", REG_DWORD, U32(1)},
        {"Delay", REG_DWORD, U32(1)},
        {"Enable DNS", REG_BINARY, {"\0", 1}},
        {"PacketSize", REG_DWORD, U32(56)},
        {"Timeout", REG_DWORD, U32(1)},
        {"Fragment", REG_BINARY, {"\1", 1}},
        {"TTL", REG_DWORD, U32(64)},
        {"Interrupt", REG_BINARY, {"\0", 1}},
        {"Recent.0", REG_SZ, "127.0.0.1"},
        {"Recent.1", REG_SZ, "10.1.1.1"},
        {"ListCtrl.Column width", REG_BINARY, U32(30) + U32(75) + U32(125) + U32(125) + U32(125)},
    };
    for (const Expected& e : stored) {
        const StoredValue value = Query(m_reg, kPingKey, e.name);
        ASSERT_EQ(value.result, 0) << e.name;
        EXPECT_EQ(value.type, e.type) << e.name;
        EXPECT_EQ(value.data, e.data) << e.name;
    }
    EXPECT_NE(Query(m_reg, kPingKey, "Recent.2").result, 0);
}

TEST_F(PingViewTest, OnlyEightHostsAreSavedAndTheNextStartLoadsThemInOrder)
{
    Show();
    QStringList hosts;
    for (char c = 'a'; c <= 'j'; ++c)
        hosts << QStringLiteral("%1.example.test").arg(QLatin1Char(c));
    for (const QString& host : hosts)
        m_view->SetHost(host);
    EXPECT_EQ(HostEntries(), hosts) << "the list holds more while the program runs";
    m_view.reset();

    for (int n = 0; n < 8; ++n) {
        const StoredValue value = Query(m_reg, kPingKey, "Recent." + std::to_string(n));
        EXPECT_EQ(value.type, uint32_t(REG_SZ)) << n;
        EXPECT_EQ(value.data, hosts[n].toStdString()) << n << ": the text without a zero";
    }
    EXPECT_NE(Query(m_reg, kPingKey, "Recent.8").result, 0);

    Show();
    EXPECT_EQ(HostEntries(), hosts.mid(0, 8));
    EXPECT_EQ(Host().currentText(), hosts[0]);
}

// ---- stored values

TEST_F(PingViewTest, StoredValuesAreShownAndOutOfRangeOnesKeptWithinTheirFields)
{
    const int32_t ttl = 300, count = 9;
    const uint8_t on = 1;
    ASSERT_EQ(m_reg.SetValue(kPingKey, "TTL", REG_DWORD, &ttl, 4), 0);
    ASSERT_EQ(m_reg.SetValue(kPingKey, "PacketsNum", REG_DWORD, &count, 4), 0);
    ASSERT_EQ(m_reg.SetValue(kPingKey, "Interrupt", REG_BINARY, &on, 1), 0);
    Show();
    EXPECT_EQ(Field("ttl").value(), 255);
    EXPECT_EQ(Ping().Settings().ttl, 255);
    EXPECT_EQ(Field("packetCount").value(), 9);
    EXPECT_TRUE(Check("untilInterrupted").isChecked());
    EXPECT_FALSE(Field("packetCount").isEnabled());
}

TEST_F(PingViewTest, AFinishedColumnDragWritesAllFiveWidthsAndTheNextStartShowsThem)
{
    Show();
    QHeaderView* header = List().horizontalHeader();
    const int border = header->sectionViewportPosition(1) + header->sectionSize(1) - 1;
    const int dragged = header->sectionSize(1) + 40;
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, {border, 5});
    QMouseEvent move(QEvent::MouseMove, QPointF(border + 40, 5),
                     header->viewport()->mapToGlobal(QPointF(border + 40, 5)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &move);
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, {border + 40, 5});
    const StoredValue value = Query(m_reg, kPingKey, "ListCtrl.Column width");
    EXPECT_EQ(value.type, uint32_t(REG_BINARY));
    // The other four keep their stored defaults, not the widths they are shown at.
    EXPECT_EQ(value.data, U32(30) + U32(uint32_t(dragged)) + U32(125) + U32(125) + U32(125));

    m_view.reset();
    Show();
    EXPECT_EQ(List().GetColumnWidth(1), dragged);
}

// ---- rows, selection and commands

TEST_F(PingViewTest, SendToTracerFollowsTheAddressOfTheSelectionMark)
{
    Show();
    m_view->RowAdded(0, RequestRow(0));
    m_view->RowDone(0, Answered(0, "127.0.0.1"));
    m_view->RowAdded(1, RequestRow(1));
    m_view->RowDone(1, TimedOut(1));
    m_view->RowDone(7, Answered(7, "10.9.9.9")); // no such row: nothing changes
    ASSERT_EQ(List().GetItemCount(), 2);
    EXPECT_EQ(List().GetItemText(0, ColAddress), "127.0.0.1");
    EXPECT_EQ(List().GetItemColors(1)->back, kFailedBack);

    EXPECT_FALSE(State(ID_PING_TO_TRACER).enabled) << "no selection mark";
    QSignalSpy sent(m_view.get(), &CToolView::sendToRequested);
    List().SetSelectionMark(1);
    EXPECT_FALSE(State(ID_PING_TO_TRACER).enabled) << "a timed-out row has no address";
    m_view->OnCommand(ID_PING_TO_TRACER);
    EXPECT_EQ(sent.count(), 0);
    List().SetSelectionMark(0);
    EXPECT_TRUE(State(ID_PING_TO_TRACER).enabled);
    m_view->OnCommand(ID_PING_TO_TRACER);
    ASSERT_EQ(sent.count(), 1);
    EXPECT_EQ(sent[0][0].toInt(), ID_PING_TO_TRACER);
    EXPECT_EQ(sent[0][1].toString(), "127.0.0.1");
}

TEST_F(PingViewTest, RightClickAsksForMenu156)
{
    Show();
    m_view->RowAdded(0, RequestRow(0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
    QSignalSpy menu(m_view.get(), &CViewEx::contextMenuRequested);
    const QPoint cell = List().visualRect(List().RowModel()->index(0, 1)).center();
    QTest::mouseClick(List().viewport(), Qt::RightButton, {}, cell);
    ASSERT_EQ(menu.count(), 1);
    EXPECT_EQ(menu[0][0].toInt(), kPopupPingView);
    EXPECT_EQ(menu[0][1].toPoint(), List().viewport()->mapToGlobal(cell));
}

// ---- failures of Start

TEST_F(PingViewTest, StartWithoutAHostAsksForOneAndChangesNothingElse)
{
    Show();
    QTest::mouseClick(&Button("start"), Qt::LeftButton);
    const auto boxes = m_boxes.takeRecords();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Information);
    EXPECT_EQ(boxes[0].text, "IP address or hostname not entered!");
    EXPECT_EQ(Status(), "Ping: Ready");
    EXPECT_FALSE(Pane().IsResolving());
    EXPECT_TRUE(HostEntries().isEmpty());
}

TEST_F(PingViewTest, AHostThatDoesNotResolveIsToldInABoxAndTheStatus)
{
    SKIP_WITHOUT_TOOL_NETWORK();
    Show();
    for (const char* host : {"fe80::1%nosuchlink0", "no-such-host.invalid"}) {
        SCOPED_TRACE(host);
        SetHostText(QString::fromLatin1(host));
        QTest::mouseClick(&Button("start"), Qt::LeftButton);
        EXPECT_EQ(Status(), "Ping: Trying to resolve...");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Pane().IsResolving(); }, kRunMs));
        const auto boxes = m_boxes.takeRecords();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].icon, QMessageBox::Information);
        EXPECT_EQ(boxes[0].text, QStringLiteral("Unable to resolve %1").arg(QString::fromLatin1(host)));
        EXPECT_EQ(Status(), "Ping: unable to resolve");
        EXPECT_FALSE(m_view->IsRunning());
        EXPECT_TRUE(HostEntries().isEmpty()) << "only a resolved host is remembered";
        EXPECT_TRUE(Button("start").isEnabled());
    }
}

TEST_F(PingViewTest, ASocketThatCannotBeOpenedIsToldInAStopBoxAndNoRunStarts)
{
    SKIP_WITHOUT_TOOL_NETWORK();
    Show();
    SetHostText("127.0.0.1");
    {
        // Without the capability, and outside the namespace's (empty) ping group range, neither
        // ICMP socket opens.
        CapabilityOff raw(CAP_NET_RAW);
        ASSERT_TRUE(raw.Ok());
        QTest::mouseClick(&Button("start"), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Pane().IsResolving(); }, kRunMs));
    }
    const auto boxes = m_boxes.takeRecords();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(boxes[0].text.startsWith("Socket init. failed:\nNeither ICMP socket can be opened."))
        << boxes[0].text.toStdString();
    EXPECT_EQ(Status(), "Ping: Socket initialization failed!");
    EXPECT_FALSE(m_view->IsRunning());
    EXPECT_TRUE(m_view->Rows().empty());
    EXPECT_EQ(HostEntries(), QStringList{"127.0.0.1"}) << "the host resolved and is remembered";
    EXPECT_TRUE(Button("start").isEnabled());
}

// The target's name is taken while resolving, off the window's thread: a look-up that hangs leaves
// the window working, and the view can go meanwhile without waiting for it.
TEST_F(PingViewTest, AResolveUnderWayKeepsTheWindowFreeAndTheViewCanGoWithoutWaiting)
{
    SKIP_WITHOUT_TOOL_NETWORK();
    auto release = std::make_shared<std::promise<void>>();
    auto entered = std::make_shared<std::atomic<bool>>(false);
    std::shared_future<void> released = release->get_future().share();
    m_view = std::make_unique<CPingView>(m_reg, m_files, m_boxes, [released, entered](const IpAddress&) {
        *entered = true;
        released.wait();
        return std::string("late.test");
    });
    m_view->show();
    m_view->OnInitialUpdate();
    SetHostText("127.0.0.1");
    QTest::mouseClick(&Button("start"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return entered->load(); }, kRunMs));
    EXPECT_EQ(Status(), "Ping: Trying to resolve...");
    EXPECT_TRUE(Pane().IsResolving());
    EXPECT_FALSE(Button("start").isEnabled());
    EXPECT_FALSE(State(ID_TOOL_START).enabled);
    EXPECT_EQ(Pane().cursor().shape(), Qt::BusyCursor);
    EXPECT_NE(m_view->cursor().shape(), Qt::BusyCursor) << "only the pane shows the wait";

    const auto going = Clock::now();
    m_view.reset();
    EXPECT_LT(Clock::now() - going, kPromptly);
    release->set_value();
    // The answer finds nobody; nothing runs.
    QTest::qWait(100);
    QCoreApplication::processEvents();
}

TEST_F(PingViewTest, DestroyingTheViewDuringARunReturnsPromptly)
{
    SKIP_WITHOUT_TOOL_NETWORK();
    Show();
    SetHostText(kSilentHost);
    Type("timeout", "5");
    QTest::mouseClick(&Button("start"), Qt::LeftButton);
    ASSERT_TRUE(WaitForRows(1, kRunMs));
    const auto going = Clock::now();
    m_view.reset();
    EXPECT_LT(Clock::now() - going, kPromptly);
    QCoreApplication::processEvents();
}

} // namespace
} // namespace corvale::test
