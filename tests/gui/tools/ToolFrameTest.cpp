// SPDX-License-Identifier: GPL-3.0-or-later
// The ping and tracer views in the frame: their place, the commands that reach them and the
// addresses other views send them.
#include "ToolTestSupport.h"
#include "core/app/MenuResources.h"
#include "core/shared/CommandIds.h"
#include "gui/app/CViewFrame.h"
#include "gui/app/CommandTable.h"
#include "gui/app/MainFrameFixture.h"
#include "gui/conn/CConnView.h"
#include "gui/tools/CPingView.h"
#include "gui/tools/CTracerView.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

namespace corvale::test {
namespace {

constexpr int kRunMs = 20000;

// Runs the tool views inside a whole main frame, so a command passes through the frame's command
// table to the view concerned, and its effect is read from the current view, the status pane and
// the tool panes.
class ToolFrameTest : public MainFrameFixture
{
protected:
    CToolView& Tool(CMainFrame& frame, int number)
    {
        auto* view = qobject_cast<CToolView*>(frame.ViewFrame()->GetView(number));
        EXPECT_NE(view, nullptr) << number;
        return *view;
    }
    // Selection and selection mark are separate in the list; setting both makes them name the same
    // row for the command that follows.
    void SelectRow(CMainFrame& frame, int row)
    {
        CAdvListCtrl* list = frame.ConnView()->List();
        list->SelectItem(row);
        list->SetSelectionMark(row);
    }
    bool Enabled(CMainFrame& frame, int id) { return frame.Commands()->State(id).enabled; }
    // Emits the signal a popup sends before it opens, then reads the action's text. This gets the
    // caption a user would see without opening a menu, which would wait for input.
    QString ShownCaption(CMainFrame& frame, int menu, int id)
    {
        emit frame.Commands()->Popup(menu)->aboutToShow();
        return frame.Commands()->Action(id)->text();
    }
};

TEST_F(ToolFrameTest, TheToolViewsFollowTheOthersAndTheirCommandsShowThemWithTheirStatus)
{
    CMainFrame& frame = Start();
    CViewFrame& views = *frame.ViewFrame();
    const int order[] = {VIEW_CONNECTIONS, VIEW_SYSTEM, VIEW_STATISTICS, VIEW_PING, VIEW_TRACER};
    // An ASSERT, because the loop dereferences the widget at each of the five positions.
    ASSERT_EQ(views.count(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(qobject_cast<CViewEx*>(views.widget(i))->ViewNumber(), order[i]) << i;
    EXPECT_NE(qobject_cast<CPingView*>(views.GetView(VIEW_PING)), nullptr);
    EXPECT_NE(qobject_cast<CTracerView*>(views.GetView(VIEW_TRACER)), nullptr);

    ASSERT_TRUE(frame.Commands()->Execute(ID_VIEW_PING));
    EXPECT_EQ(views.CurrentNumber(), VIEW_PING);
    EXPECT_EQ(frame.StatusPaneText(1), "Ping: Ready");
    ASSERT_TRUE(frame.Commands()->Execute(ID_VIEW_TRACER));
    EXPECT_EQ(views.CurrentNumber(), VIEW_TRACER);
    EXPECT_EQ(frame.StatusPaneText(1), "Tracer: Ready");
}

TEST_F(ToolFrameTest, SendToPutsTheRemoteAddressInThePaneBeforeItsViewShows)
{
    // The tables are filled before Start(), so the rows can be looked up right after it without a
    // refresh.
    ip.SetTcp({Tcp("10.0.0.1", 40000, "10.0.0.2", 80, MIB_TCP_STATE_ESTAB)});
    // A UDP entry has a local end but no remote one, which leaves nothing to send.
    ip.SetUdp({{InetAddr("0.0.0.0"), NetPort(53)}});
    // A link-local pair, fe80::1 to fe80::2: bytes 0 and 1 hold the prefix and byte 15 the last
    // digit. Such an address is ambiguous without its interface, so the %lo zone must reach the
    // tracer's host field along with it.
    MibTcp6Row linkLocal;
    linkLocal.dwState = MIB_TCP_STATE_ESTAB;
    linkLocal.ucLocalAddr[0] = 0xfe, linkLocal.ucLocalAddr[1] = 0x80, linkLocal.ucLocalAddr[15] = 1;
    linkLocal.ucRemoteAddr[0] = 0xfe, linkLocal.ucRemoteAddr[1] = 0x80, linkLocal.ucRemoteAddr[15] = 2;
    linkLocal.dwLocalScopeId = linkLocal.dwRemoteScopeId = 1; // the loopback
    linkLocal.dwLocalPort = NetPort(40001);
    linkLocal.dwRemotePort = NetPort(22);
    ip.SetTcp6({linkLocal});
    CMainFrame& frame = Start();
    CConnView& conn = *frame.ConnView();
    const int tcp = conn.FindItem("TCP", ColProtocol);
    const int tcp6 = conn.FindItem("TCPv6", ColProtocol);
    const int udp = conn.FindItem("UDP", ColProtocol);
    // Row 0 is a valid find, so the test is for zero or more and not for a true value.
    ASSERT_GE(tcp, 0);
    ASSERT_GE(tcp6, 0);
    ASSERT_GE(udp, 0);
    ASSERT_EQ(conn.GetItemText(tcp6, ColRemoteAddress), "fe80::2%lo");

    SelectRow(frame, udp);
    EXPECT_FALSE(Enabled(frame, ID_SEND_TO_PING));
    SelectRow(frame, tcp);
    // One command does two things: it fills the pane's host field and brings its view to the
    // front. It does not start a run, as the IsRunning() check shows.
    ASSERT_TRUE(frame.Commands()->Execute(ID_SEND_TO_PING));
    EXPECT_EQ(frame.ViewFrame()->CurrentNumber(), VIEW_PING);
    EXPECT_EQ(Tool(frame, VIEW_PING).Pane()->HostText(), "10.0.0.2");
    EXPECT_FALSE(Tool(frame, VIEW_PING).IsRunning());

    // The first send left the ping view in front; this goes back to the connections before another
    // of their rows is sent.
    ASSERT_TRUE(frame.Commands()->Execute(ID_CONN_ALL));
    SelectRow(frame, tcp6);
    EXPECT_TRUE(Enabled(frame, ID_SEND_TO_TRACER)) << "IPv6 hosts are traced too";
    ASSERT_TRUE(frame.Commands()->Execute(ID_SEND_TO_TRACER));
    EXPECT_EQ(frame.ViewFrame()->CurrentNumber(), VIEW_TRACER);
    EXPECT_EQ(Tool(frame, VIEW_TRACER).Pane()->HostText(), "fe80::2%lo");
    EXPECT_EQ(frame.StatusPaneText(1), "Tracer: Ready");
}

TEST_F(ToolFrameTest, TheToolsSendTheSelectedAddressToEachOther)
{
    CMainFrame& frame = Start();
    CToolView& ping = Tool(frame, VIEW_PING);
    CToolView& tracer = Tool(frame, VIEW_TRACER);
    // Both tools get their rows by hand, so no request goes out and the test runs without the tool
    // network.
    ToolRow row = RequestRow(0);
    ping.RowAdded(0, row);
    SetReply(row, AddressFromText("192.0.2.9"), "", 0, 0, 1);
    ping.RowDone(0, row);
    EXPECT_FALSE(Enabled(frame, ID_PING_TO_TRACER)) << "no selection mark";
    // The save commands answer for the view in front, so ping has to be shown before its row can
    // enable them. After the send the tracer is in front with an empty list, and the same command
    // is disabled.
    ASSERT_TRUE(frame.Commands()->Execute(ID_VIEW_PING));
    ping.List()->SetSelectionMark(0);
    EXPECT_TRUE(Enabled(frame, ID_PING_TO_TRACER));
    EXPECT_TRUE(Enabled(frame, ID_SAVE_AS_TEXT));
    ASSERT_TRUE(frame.Commands()->Execute(ID_PING_TO_TRACER));
    EXPECT_EQ(frame.ViewFrame()->CurrentNumber(), VIEW_TRACER);
    EXPECT_EQ(tracer.Pane()->HostText(), "192.0.2.9");
    EXPECT_FALSE(Enabled(frame, ID_SAVE_AS_TEXT)) << "the tracer's list is empty";

    // A fresh request row, so that nothing of the ping reply is carried into the tracer's.
    row = RequestRow(0);
    tracer.RowAdded(0, row);
    SetReply(row, AddressFromText("fd00::7"), "", 11, 0, 1);
    tracer.RowDone(0, row);
    tracer.List()->SetSelectionMark(0);
    ASSERT_TRUE(frame.Commands()->Execute(ID_TRACER_TO_PING));
    EXPECT_EQ(frame.ViewFrame()->CurrentNumber(), VIEW_PING);
    EXPECT_EQ(ping.Pane()->HostText(), "fd00::7");
}

TEST_F(ToolFrameTest, StartAndClearPressThePanesButtonsAndStartIsCaptionedStopWhileRunning)
{
    SKIP_WITHOUT_TOOL_NETWORK();
    CMainFrame& frame = Start();
    CToolView& ping = Tool(frame, VIEW_PING);
    ASSERT_TRUE(frame.Commands()->Execute(ID_VIEW_PING));
    QMenu* popup = frame.Commands()->Popup(kPopupPingView);
    ASSERT_NE(popup, nullptr);
    // Separators are written as "-", so the comparison checks the grouping of the commands as well
    // as their captions.
    QStringList captions;
    for (QAction* action : popup->actions())
        captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(captions, (QStringList{"&Start\tAlt+S", "&Clear\tAlt+C", "-", "&Tracer", "-", "Save"}));

    // A host that never answers keeps the request pending, which leaves time to see the Stop
    // caption and the working status.
    ping.SetHost(kSilentHost);
    QSignalSpy ended(ping.Pane(), &CToolDlg::runEnded);
    ASSERT_TRUE(frame.Commands()->Execute(ID_TOOL_START));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ping.Rows().size() == 1; }, kRunMs));
    EXPECT_TRUE(ping.IsRunning());
    EXPECT_EQ(ShownCaption(frame, kPopupPingView, ID_TOOL_START), "&Stop\tAlt+S");
    EXPECT_EQ(frame.StatusPaneText(1), "Ping: working...");
    // The same command now stops the run. The caption is back to Start at once, while runEnded
    // follows later and is waited for below.
    ASSERT_TRUE(frame.Commands()->Execute(ID_TOOL_START));
    EXPECT_EQ(ShownCaption(frame, kPopupPingView, ID_TOOL_START), "&Start\tAlt+S");
    ASSERT_TRUE(ended.wait(kRunMs));
    // One request out and none answered is a loss of 1 of 1, so 100%. Only the start of the text
    // is compared; the counts are all this test is about.
    EXPECT_TRUE(frame.StatusPaneText(1).startsWith("Packets (Out / In / Loss): 1; 0; 100%;"));
    // Stopping keeps the row in the list; it takes the Clear command below to empty it.
    ASSERT_EQ(ping.List()->GetItemCount(), 1);

    ASSERT_TRUE(frame.Commands()->Execute(ID_TOOL_CLEAR));
    EXPECT_EQ(ping.List()->GetItemCount(), 0);
    EXPECT_EQ(frame.StatusPaneText(1), "Ping: Ready");

    // Elsewhere the tool commands do nothing.
    ASSERT_TRUE(frame.Commands()->Execute(ID_CONN_ALL));
    // The result is not checked, only the effect: the pane must be neither looking up a host nor
    // running.
    frame.Commands()->Execute(ID_TOOL_START);
    EXPECT_FALSE(ping.Pane()->IsResolving());
    EXPECT_FALSE(ping.IsRunning());
}

} // namespace
} // namespace corvale::test
