// SPDX-License-Identifier: GPL-3.0-or-later
#include "ToolTestSupport.h"
#include "core/conn/AddressText.h"
#include "core/shared/CommandIds.h"
#include "core/tools/ToolReport.h"
#include "gui/tools/CPingView.h"
#include "gui/tools/CTracerView.h"

#include <QTest>
#include <cerrno>
#include <ctime>

namespace corvale::test {
namespace {

constexpr int kRunMs = 20000;

// One report to check: the tool and command that ask for it, and the kind the view is expected to
// choose. The name becomes the test's suffix, so it must be unique and made of letters, digits or
// underscores.
struct ReportCase
{
    const char* name;
    ToolKind tool;
    int command;
    ToolReportKind kind;
};

// Both tools share the same two command ids, so the kind of report depends on which view receives
// the command.
const ReportCase kReportCases[] = {
    {"PingText", ToolKind::Ping, ID_SAVE_AS_TEXT, ToolReportKind::PingText},
    {"PingHtml", ToolKind::Ping, ID_SAVE_AS_HTML, ToolReportKind::PingHtml},
    {"TracerText", ToolKind::Tracer, ID_SAVE_AS_TEXT, ToolReportKind::TracerText},
    {"TracerHtml", ToolKind::Tracer, ID_SAVE_AS_HTML, ToolReportKind::TracerHtml},
};

class ToolReportTest : public ToolViewFixture, public ::testing::WithParamInterface<ReportCase>
{
protected:
    void Show(ToolKind tool)
    {
        if (tool == ToolKind::Ping)
            m_view = std::make_unique<CPingView>(m_reg, m_files, m_boxes, m_names.Lookup());
        else
            m_view = std::make_unique<CTracerView>(m_reg, m_files, m_boxes, m_names.Lookup());
        m_view->show();
        m_view->OnInitialUpdate();
    }
    // What the core writes for the view's rows of a run to the loopback with the defaults.
    std::string Expected(ToolReportKind kind, std::time_t now)
    {
        // These headings repeat what the panes hold when untouched, such as 30 hops and name
        // look-up on for the tracer. A changed default, or another field typed into by the test,
        // has to be followed here.
        const IpAddress target = AddressFromText("127.0.0.1");
        const PingReportHeading ping{target, kLoopbackName, 56};
        const TracerReportHeading tracer{target, 30, true};
        const std::vector<ToolRow>& rows = m_view->Rows();
        // Without a default label a compiler can warn about a kind that is not handled; the last
        // kind leaves the switch so that the function ends in a return.
        switch (kind) {
        case ToolReportKind::PingText:
            return PingTextReport(ping, rows, now);
        case ToolReportKind::PingHtml:
            return PingHtmlReport(ping, rows, now);
        case ToolReportKind::TracerText:
            return TracerTextReport(tracer, rows, now);
        case ToolReportKind::TracerHtml:
            break;
        }
        return TracerHtmlReport(tracer, rows, now);
    }
};

TEST_P(ToolReportTest, TheReportOfTheShownRowsIsWhatTheCoreWritesForThem)
{
    SKIP_WITHOUT_TOOL_NETWORK();
    const ReportCase& c = GetParam();
    Show(c.tool);
    SetHostText("127.0.0.1");
    // Ping is cut to two requests to keep the run short. The trace needs no such limit, since the
    // loopback answers at the first hop.
    if (c.tool == ToolKind::Ping) {
        Type("packetCount", "2");
        Type("delay", "1");
    }
    EXPECT_FALSE(State(c.command).enabled) << "nothing to report yet";
    ASSERT_TRUE(RunToEnd(kRunMs));
    ASSERT_FALSE(m_view->Rows().empty());
    ASSERT_TRUE(State(c.command).enabled);

    const std::filesystem::path path = m_dir.Path() / "report";
    // The answer must be in place before the command, because the dialog is asked while OnCommand
    // runs.
    m_files.Answer(QString::fromStdString(path.string()));
    const std::time_t before = std::time(nullptr);
    ASSERT_TRUE(m_view->OnCommand(c.command));
    const std::time_t after = std::time(nullptr);

    ASSERT_EQ(m_files.Requests().size(), 1u);
    const ScriptedFileDialog::Request& asked = m_files.Requests()[0];
    const ReportFileChoice& choice = ReportFileChoiceFor(c.kind);
    EXPECT_TRUE(asked.save);
    EXPECT_EQ(asked.filter, choice.filter);
    EXPECT_EQ(asked.defaultSuffix, choice.extension);
    EXPECT_EQ(asked.defaultName, choice.defaultName);
    EXPECT_TRUE(m_boxes.takeRecords().empty());

    const std::string written = ReadBytes(path);
    bool same = false;
    // The report carries the time of writing, which is known only to lie between before and after.
    // Each second in that span is tried: if the clock went from 100 to 101 during the command, a
    // report stamped with either one matches.
    for (std::time_t now = before; now <= after && !same; ++now)
        same = written == Expected(c.kind, now);
    EXPECT_TRUE(same) << written;
}

INSTANTIATE_TEST_SUITE_P(Reports, ToolReportTest, ::testing::ValuesIn(kReportCases),
                         [](const auto& info) { return std::string(info.param.name); });

using ToolReportFiles = ToolViewFixture;

TEST_F(ToolReportFiles, AReportCancelledWritesNothingAndOneThatCannotBeWrittenSaysWhy)
{
    m_view = std::make_unique<CPingView>(m_reg, m_files, m_boxes, m_names.Lookup());
    m_view->OnInitialUpdate();
    // A request without a reply is enough to have a row, so no network is needed.
    m_view->RowAdded(0, RequestRow(0));
    // An empty path stands for a cancelled dialog, which must pass without a message box.
    m_files.Answer("");
    m_view->SaveTextReport();
    EXPECT_TRUE(m_boxes.takeRecords().empty());

    // The directory does not exist, so opening the file fails with ENOENT; saving must report that
    // and not create the directory.
    m_files.Answer(QString::fromStdString((m_dir.Path() / "missing" / "report.htm").string()));
    m_view->SaveHtmlReport();
    const auto boxes = m_boxes.takeRecords();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(boxes[0].text.toStdString(), ReportFailureMessage(ENOENT));
    EXPECT_FALSE(std::filesystem::exists(m_dir.Path() / "missing"));
}

} // namespace
} // namespace corvale::test
