// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/tools/ToolReport.h"

#include "core/conn/AddressText.h"
#include "core/conn/TimeText.h"
#include "core/shared/MarkupEscape.h"
#include "core/shared/TextMode.h"
#include "platform/AtomicFile.h"
#include "platform/SystemError.h"

namespace corvale {
namespace {

// Renders a ping or tracer run as a text or HTML report and saves it. Each of the four report
// functions fills a ReportFile of its own: a header helper writes the opening, the function adds
// its lines about the target, and a shared writer adds the rows. Take then hands over the finished
// bytes. Text from the run passes through Escaped on its way into HTML, while the fixed markup is
// written directly. Saving is a separate step that gets the finished string.
constexpr const char* kProgram = "Corvale";
constexpr const char* kPingTool = "Ping";
constexpr const char* kTracerTool = "Tracer";

// Both tools' HTML tables carry these headings, whatever their lists show.
constexpr const char* kHtmlHeadings[kToolColumns] = {"#", "IP Address", "Hostname", "Response Msg",
                                                     "Response Time"};
constexpr const char* kHtmlStyle[] = {
    "<style type=\"text/css\">",
    "\tBODY { font-size: 12px; color: black; font-family: Tahoma, Verdana;}",
    "\tTABLE { border: black 1px solid; font-size: 12px; }",
    "\tTR.header { border: deepskyblue 1px solid; background-color: lightsteelblue; }",
    "\tTD { text-indent: 3px; }",
    "</style>",
};
constexpr const char* kRule = "<hr SIZE=\"2\">";

// What an empty cell shows in the HTML table.
constexpr const char* kPingEmptyHost = " ";
// Stands for a missing message in both tools' tables, and for a missing host name in the tracer's.
constexpr const char* kEmptyCell = "*";

// The order must follow ToolReportKind, whose value is the index: TracerText is 2 and picks
// "TraceReport".
constexpr ReportFileChoice kFileChoices[] = {
    {"txt", "PingReport", "Text files (*.txt)|*.txt|All files (*.*)|*.*||"},
    {"htm", "PingReport", "HTML files (*.htm)|*.htm|All files (*.*)|*.*||"},
    {"txt", "TraceReport", "Text files (*.txt)|*.txt|All files (*.*)|*.*||"},
    {"htm", "TracerReport", "HTML files (*.htm)|*.htm|All files (*.*)|*.*||"},
};

// A report file written in text mode: every "\n" reaches the disk as CR LF.
class ReportFile
{
public:
    void WriteString(std::string_view text) { AppendTextMode(m_bytes, text); }
    void WriteLine(std::string_view text)
    {
        WriteString(text);
        WriteString("\n");
    }
    void WriteTitle(std::string_view text)
    {
        // The title is not escaped here, so a caller must pass fixed text, as WriteHtmlHeader
        // does, or escape it first.
        WriteString("<title>");
        WriteString(text);
        WriteString("</title>\n");
    }
    // Moves the bytes out, so it has to be the last call on the object.
    std::string Take() { return std::move(m_bytes); }

private:
    std::string m_bytes;
};

// Text from the run inside HTML: names come from reverse look-ups, which anybody's DNS answers.
std::string Escaped(std::string_view text)
{
    return EscapeMarkup(text, MarkupQuotes::Escape);
}

struct Stamp
{
    std::string date;
    std::string time;
};

Stamp StampOf(std::time_t now)
{
    // One conversion feeds both texts, so date and time belong to the same moment.
    const std::tm tm = LocalTime(now);
    return {HeaderDate(tm), HeaderTime(tm)};
}

std::string NameInBrackets(std::string_view name)
{
    // The leading space is part of the result, so callers append it straight to the address.
    return " [" + std::string(name) + "]";
}

// The lines every text report starts with.
void WriteTextHeader(ReportFile& file, const char* tool, std::time_t now)
{
    const Stamp stamp = StampOf(now);
    file.WriteString(std::string("Report: ") + tool + "\n");
    file.WriteString("Generated on " + stamp.date);
    file.WriteString(" at " + stamp.time + " by " + kProgram + "\n\n");
}

// "#1\t10.0.0.1 [host]:\tEcho reply, 3 ms"; the name in brackets when bracketName says so.
template <class BracketName>
void WriteTextRows(ReportFile& file, std::span<const ToolRow> rows, BracketName bracketName)
{
    for (const ToolRow& row : rows) {
        file.WriteString("#" + row[ColRequest] + "\t");
        file.WriteString(row[ColAddress]);
        // The caller's rule alone decides: when it returns true for an empty name, the line shows
        // " []".
        if (bracketName(row[ColHostName]))
            file.WriteString(NameInBrackets(row[ColHostName]));
        file.WriteString(":\t");
        file.WriteString(row[ColMessage] + ", ");
        file.WriteString(row[ColTime] + " ms");
        file.WriteString("\n");
    }
}

// Everything up to the first horizontal rule.
void WriteHtmlHeader(ReportFile& file, const char* tool, std::time_t now)
{
    const Stamp stamp = StampOf(now);
    file.WriteString("<html>\n");
    file.WriteString("<head>\n");
    file.WriteTitle(std::string(kProgram) + " Report: " + tool);
    for (const char* line : kHtmlStyle)
        file.WriteLine(line);
    file.WriteString("</head>\n");
    file.WriteLine("<body>");
    file.WriteLine(std::string("<div><b>Report: ") + tool + "</b></div>");
    file.WriteString("<div>Generated on " + stamp.date);
    file.WriteString(" at " + stamp.time);
    file.WriteLine(std::string(" by ") + kProgram + "</div>");
    // The caller writes its lines about the target after this rule; WriteHtmlTable then closes
    // that block with the second one.
    file.WriteLine(kRule);
}

// The second rule, the table's headings, one table row per list row, and the page's end. The
// table stays open: the body ends right after the last row.
void WriteHtmlTable(ReportFile& file, std::span<const ToolRow> rows, const char* emptyHost)
{
    file.WriteLine(kRule);
    file.WriteLine("<table cellspacing=2 cellpadding=2 border=1>");
    file.WriteLine("<tr class=\"header\">");
    // Headings and cells both run over kToolColumns, so a new column needs its heading in
    // kHtmlHeadings.
    for (const char* heading : kHtmlHeadings)
        file.WriteString(std::string("<td>") + heading + "</td>\n");
    file.WriteLine("</tr>");
    for (const ToolRow& row : rows) {
        file.WriteLine("<tr>");
        for (size_t column = 0; column < kToolColumns; ++column) {
            const std::string& text = row.texts[column];
            std::string cell = Escaped(text);
            // The test looks at the raw text, and the placeholder replaces the cell after
            // escaping, so it reaches the page unchanged. Empty cells in the other columns stay
            // empty.
            if (text.empty() && column == ColHostName)
                cell = emptyHost;
            else if (text.empty() && column == ColMessage)
                cell = kEmptyCell;
            file.WriteString("\t<td>" + cell + "</td>\n");
        }
        file.WriteLine("</tr>");
    }
    file.WriteLine("</body>");
    file.WriteString("</html>\n");
}

// "10.0.0.1 [name]", the name left out when the run looked none up.
std::string PingTarget(const PingReportHeading& heading, std::string (*text)(std::string_view))
{
    // The text function is applied to address and name separately, and the brackets are added
    // outside it. Passing AsIs or Escaped lets one function serve both report forms.
    std::string target = text(AddressText(heading.target));
    if (!heading.targetName.empty())
        target += NameInBrackets(text(heading.targetName));
    return target;
}

std::string AsIs(std::string_view text)
{
    // Has the same signature as Escaped, so that PingTarget can take either.
    return std::string(text);
}

} // namespace

std::string PingTextReport(const PingReportHeading& heading, std::span<const ToolRow> rows, std::time_t now)
{
    ReportFile file;
    WriteTextHeader(file, kPingTool, now);
    file.WriteString("Pinging " + PingTarget(heading, AsIs) + " with ");
    file.WriteString(std::to_string(heading.packetSize) + " bytes of data:\n\n");
    // Ping decides row by row: a row without a name gets no brackets.
    WriteTextRows(file, rows, [](const std::string& name) { return !name.empty(); });
    return file.Take();
}

std::string PingHtmlReport(const PingReportHeading& heading, std::span<const ToolRow> rows, std::time_t now)
{
    ReportFile file;
    WriteHtmlHeader(file, kPingTool, now);
    // The name as well as the address goes through Escaped here, since PingTarget applies it to
    // both.
    file.WriteString("<div>Pinging " + PingTarget(heading, Escaped) + " with " +
                     std::to_string(heading.packetSize) + " bytes of data</div>\n");
    WriteHtmlTable(file, rows, kPingEmptyHost);
    return file.Take();
}

std::string TracerTextReport(const TracerReportHeading& heading, std::span<const ToolRow> rows,
                             std::time_t now)
{
    ReportFile file;
    WriteTextHeader(file, kTracerTool, now);
    file.WriteString("Tracing route to " + AddressText(heading.target) + "\n");
    file.WriteString("The number of maximum hops is " + std::to_string(heading.maxHops) + "\n");
    file.WriteString("\n");
    const bool resolveNames = heading.resolveNames;
    // The tracer decides for the whole run: with name resolving on, even a row without a name gets
    // its brackets.
    WriteTextRows(file, rows, [resolveNames](const std::string&) { return resolveNames; });
    return file.Take();
}

std::string TracerHtmlReport(const TracerReportHeading& heading, std::span<const ToolRow> rows,
                             std::time_t now)
{
    ReportFile file;
    WriteHtmlHeader(file, kTracerTool, now);
    file.WriteString("<div>Tracing route to " + Escaped(AddressText(heading.target)));
    file.WriteLine("</div>");
    file.WriteLine("<div>");
    file.WriteString("The number of maximum hops is " + std::to_string(heading.maxHops));
    file.WriteLine("</div>");
    WriteHtmlTable(file, rows, kEmptyCell);
    return file.Take();
}

const ReportFileChoice& ReportFileChoiceFor(ToolReportKind kind)
{
    // The index is not checked, so kind must be one of the four enumerators. The reference is to a
    // constant table and stays valid for the whole program.
    return kFileChoices[size_t(kind)];
}

int SaveToolReport(const std::string& path, std::string_view report)
{
    // The report already has its CR LF line ends, so it is handed on unchanged.
    return WriteFileAtomically(path, report);
}

std::string ReportFailureMessage(int error)
{
    return "File operation failed:\n" + FormatSystemError(error);
}

} // namespace corvale
