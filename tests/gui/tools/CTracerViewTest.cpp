// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/tools/CTracerView.h"

#include "ToolTestSupport.h"
#include "core/app/MenuResources.h"
#include "core/shared/CommandIds.h"
#include "core/shared/SettingsStore.h"
#include "gui/tools/CTracerDlg.h"

#include <QHeaderView>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <climits>

namespace corvale::test {
namespace {

using Clock = std::chrono::steady_clock;

// Ceiling for waiting on rows or on a run's end. The waits return as soon as their condition
// holds, so the full 20 seconds are spent only when something is wrong.
constexpr int kRunMs = 20000;
// Has to stay well below the 5 second time-out typed in the stop test; otherwise a run that merely
// waited its time-out through would pass as cancelled.
constexpr auto kPromptly = std::chrono::milliseconds(1500);

class TracerViewTest : public ToolViewFixture
{
protected:
    // Builds the view on the fixture's registry, so a second call after m_view.reset() reads what
    // the first view left there. The reset matters: the assignment constructs the new view before
    // it destroys an old one. The fixture's helpers dereference m_view, so this comes first in
    // each test.
    CTracerView& Show()
    {
        m_view = std::make_unique<CTracerView>(m_reg, m_files, m_boxes, m_names.Lookup());
        m_view->resize(700, 420);
        m_view->show();
        m_view->OnInitialUpdate();
        return static_cast<CTracerView&>(*m_view);
    }
    CTracerDlg& Tracer() { return *static_cast<CTracerView&>(*m_view).TracerPane(); }
    QString Status() { return m_view->StatusText(); }
};

TEST_F(TracerViewTest, SetUpShowsTheTracerCatalogsCaptionsTheDefaultsAndTheColumns)
{
    Show();
    EXPECT_EQ(m_view->Title(), "Tracer");
    EXPECT_EQ(Status(), "Tracer: Ready");
    QStringList labels;
    // The comparison below covers order and number too, so a label added to the pane has to be
    // added there.
    for (const QLabel* label : Pane().findChildren<QLabel*>())
        labels << label->text();
    EXPECT_EQ(labels, (QStringList{"Host or IP address:", "Max Hops:", "Timeout, s:"}));
    EXPECT_EQ(Check("resolveNames").text(), "DNS resolving");
    EXPECT_EQ(Check("gridLines").text(), "Enable grid lines");
    EXPECT_EQ(Field("maxHops").value(), 30);
    EXPECT_EQ(Field("timeout").value(), 1);
    EXPECT_TRUE(Check("resolveNames").isChecked());
    EXPECT_FALSE(Check("gridLines").isChecked());

    const QStringList headings{"#", "IP Address", "Hostname", "Response Msg", "Response Time"};
    const int widths[] = {25, 100, 200, 125, 100};
    for (int column = 0; column < 5; ++column) {
        EXPECT_EQ(List().RowModel()->GetColumnHeading(column), headings[column]);
        // The stored default, or the heading's width where the font needs more.
        EXPECT_EQ(List().GetColumnWidth(column),
                  std::max(widths[column], List().horizontalHeader()->sectionSizeHint(column)))
            << column;
    }
    // The mask looks at the centring bit alone; other alignment flags may be set.
    EXPECT_FALSE(List().RowModel()->GetColumnAlignment(0) & Qt::AlignHCenter);
}

TEST_F(TracerViewTest, TraceToTheLoopbackIsDoneAfterOneRow)
{
    // GTEST_SKIP returns from the function it stands in, so the macro belongs in the test body,
    // ahead of any work that needs the network.
    SKIP_WITHOUT_TOOL_NETWORK();
    Show();
    SetHostText("127.0.0.1");
    ASSERT_TRUE(RunToEnd(kRunMs));
    EXPECT_EQ(Status(), "Tracer: Done");
    ASSERT_EQ(m_view->Rows().size(), 1u);
    const ToolRow& row = m_view->Rows()[0];
    EXPECT_EQ(row[ColRequest], "1");
    EXPECT_EQ(row[ColAddress], "127.0.0.1");
    EXPECT_EQ(row[ColHostName], kLoopbackName) << "every source is looked up";
    EXPECT_EQ(row[ColMessage], "Echo reply");
    EXPECT_EQ(List().GetItemColors(0)->back, kAnsweredBack);
    EXPECT_FALSE(m_view->IsRunning());
    EXPECT_EQ(Button("start").text(), "&Start");
    EXPECT_EQ(HostEntries(), QStringList{"127.0.0.1"});
}

TEST_F(TracerViewTest, OneHopToASilentHostSendsOneRequestAndEndsWithoutDone)
{
    SKIP_WITHOUT_TOOL_NETWORK();
    Show();
    SetHostText(kSilentHost);
    // With one hop allowed, the first time-out uses up the limit and the run ends by itself,
    // without Stop and without an answer from the target.
    Type("maxHops", "1");
    ASSERT_TRUE(RunToEnd(kRunMs));
    ASSERT_EQ(m_view->Rows().size(), 1u);
    EXPECT_EQ(m_view->Rows()[0][ColMessage], "Timeout by receiving");
    EXPECT_EQ(List().GetItemColors(0)->back, kFailedBack);
    EXPECT_EQ(Status(), "Tracer: working...") << "the hop limit is no Done";
}

TEST_F(TracerViewTest, StopDuringAWaitCancelsWithTheTimeOutRowAndNoFurtherHop)
{
    SKIP_WITHOUT_TOOL_NETWORK();
    Show();
    SetHostText(kSilentHost);
    // Long enough that the wait is still going on when Stop is pressed and that its natural end
    // would miss kPromptly.
    Type("timeout", "5");
    QSignalSpy ended(&Pane(), &CToolDlg::runEnded);
    QTest::mouseClick(&Button("start"), Qt::LeftButton);
    ASSERT_TRUE(WaitForRows(1, kRunMs));
    EXPECT_EQ(State(ID_TOOL_START).text, "&Stop\tAlt+S");
    const auto stopped = Clock::now();
    // The same button now stops the run. The status must read canceled as soon as the click
    // returns, before runEnded has been waited for.
    QTest::mouseClick(&Button("start"), Qt::LeftButton);
    EXPECT_EQ(Status(), "Tracer: canceled by operator");
    // wait() counts only a signal that arrives after it is called, so the end has to come through
    // the event loop and not from inside the click.
    ASSERT_TRUE(ended.wait(kRunMs));
    EXPECT_LT(Clock::now() - stopped, kPromptly);
    ASSERT_EQ(m_view->Rows().size(), 1u);
    EXPECT_EQ(m_view->Rows()[0][ColMessage], "Timeout by receiving");
    EXPECT_EQ(Status(), "Tracer: canceled by operator");
}

TEST_F(TracerViewTest, GridLinesFollowTheirCheckSurviveClearAndAreNotStored)
{
    Show();
    EXPECT_FALSE(List().GridLines());
    Check("gridLines").click();
    EXPECT_TRUE(List().GridLines());
    QTest::mouseClick(&Button("clear"), Qt::LeftButton);
    EXPECT_TRUE(List().GridLines());
    EXPECT_EQ(Status(), "Tracer: Ready");
    // Even an explicit save must leave the grid lines out: the next view, made on the same
    // registry, starts without them.
    m_view->SaveSettings();
    m_view.reset();
    Show();
    EXPECT_FALSE(List().GridLines());
    EXPECT_FALSE(Check("gridLines").isChecked());
    // On and off again, which covers the way back that the first half leaves out.
    Check("gridLines").click();
    Check("gridLines").click();
    EXPECT_FALSE(List().GridLines());
}

TEST_F(TracerViewTest, NumberFieldsKeepTheirRangesAndTheValuesAreStoredByName)
{
    Show();
    struct Case
    {
        const char* field;
        NumberRange range;
    };
    // Typed values are clamped to the range and steps stop at its top. With a top of 128, typing
    // 129 gives 128, a step up stays at 128 and a step down gives 127, the number both settings
    // are expected to hold after the loop.
    for (const Case& c : {Case{"maxHops", kMaxHopsRange}, Case{"timeout", kTimeoutRange}}) {
        SCOPED_TRACE(c.field);
        CNumberField& field = Field(c.field);
        Type(c.field, "0");
        EXPECT_EQ(field.value(), c.range.low);
        Type(c.field, QString::number(c.range.high + 1));
        EXPECT_EQ(field.value(), c.range.high);
        field.stepBy(1);
        EXPECT_EQ(field.value(), c.range.high);
        field.stepBy(-1);
        EXPECT_EQ(field.value(), c.range.high - 1);
    }
    EXPECT_EQ(Tracer().Settings().maxHops, 127);
    EXPECT_EQ(Tracer().Settings().timeoutSec, 127);
    Check("resolveNames").click();
    m_view->SetHost("10.0.0.9");
    // SaveSettings is not called here: once the view is gone, the values must be in the registry
    // all the same.
    m_view.reset();

    struct Expected
    {
        const char* name;
        uint32_t type;
        std::string data;
    };
    // Data is compared byte for byte. The explicit length 1 keeps the zero byte, which a string
    // made from the bare literal would lose, and the column widths are five 32-bit numbers end to
    // end, 20 bytes in all.
    const Expected stored[] = {
        {"MaxHops", REG_DWORD, U32(127)},
        {"Timeout", REG_DWORD, U32(127)},
        {"Enable DNS", REG_BINARY, {"\0", 1}},
        {"Recent.0", REG_SZ, "10.0.0.9"},
        {"ListCtrl.Column width", REG_BINARY, U32(25) + U32(100) + U32(200) + U32(125) + U32(100)},
    };
    for (const Expected& e : stored) {
        const StoredValue value = Query(m_reg, kTracerKey, e.name);
        ASSERT_EQ(value.result, 0) << e.name;
        EXPECT_EQ(value.type, e.type) << e.name;
        EXPECT_EQ(value.data, e.data) << e.name;
    }
}

TEST_F(TracerViewTest, SendToPingAndTheContextMenuAreTheTracersOwn)
{
    Show();
    // The row is fed in by hand, first as a request and then with its reply under the same index,
    // so this test needs no network.
    ToolRow row = RequestRow(0);
    m_view->RowAdded(0, row);
    // The address is given in network byte order: on a little-endian machine 0x0100007F lies in
    // memory as 7F 00 00 01, which is 127.0.0.1. ICMP type 11 with code 0 is the reply of a hop
    // where the time to live ran out.
    SetReply(row, IpAddress::V4(0x0100007F), "", 11, 0, 1);
    m_view->RowDone(0, row);
    EXPECT_EQ(List().GetItemText(0, ColMessage), "Time to live exceeded");
    List().SetSelectionMark(0);
    EXPECT_TRUE(State(ID_TRACER_TO_PING).enabled);
    QSignalSpy sent(m_view.get(), &CToolView::sendToRequested);
    m_view->OnCommand(ID_TRACER_TO_PING);
    ASSERT_EQ(sent.count(), 1);
    EXPECT_EQ(sent[0][0].toInt(), ID_TRACER_TO_PING);
    EXPECT_EQ(sent[0][1].toString(), "127.0.0.1");
    // Asked directly and not through State(), which expects the view to know the command.
    CommandState other;
    EXPECT_FALSE(m_view->OnUpdateCommand(ID_PING_TO_TRACER, other)) << "the ping view's command";

    // The right click below aims at a cell's position, so the window has to be on screen and laid
    // out first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
    QSignalSpy menu(m_view.get(), &CViewEx::contextMenuRequested);
    const QPoint cell = List().visualRect(List().RowModel()->index(0, 1)).center();
    QTest::mouseClick(List().viewport(), Qt::RightButton, {}, cell);
    ASSERT_EQ(menu.count(), 1);
    EXPECT_EQ(menu[0][0].toInt(), kPopupTracerView);
}

} // namespace
} // namespace corvale::test
