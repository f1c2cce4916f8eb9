// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/stats/StatReport.h"

#include "core/stats/StatModel.h"
#include "core/stats/StatRows.h"
#include "platform/SystemError.h"

namespace corvale {

namespace {

// The list as the model leaves it.
class CollectedRows : public StatRowSink
{
public:
    void InsertRow(int listIndex, const StatRowText& row, ItemColors) override
    {
        // An index equal to the current size appends, which is how rows arrive when blocks are
        // applied in order to an empty list.
        rows.insert(rows.begin() + listIndex, row);
    }
    void SetValueText(int listIndex, const std::string& text) override
    {
        rows[size_t(listIndex)].value = text;
    }
    void DeleteRow(int listIndex) override { rows.erase(rows.begin() + listIndex); }
    void SetRedraw(bool) override {}

    std::vector<StatRowText> rows;
};

} // namespace

// Runs the read through a fresh model, so the report follows the view's own rules for order and
// text. The model starts in mode 4 with every display flag set, so no block that was read is
// filtered out by the mode or flags.
std::vector<StatRowText> StatRowsOf(const StatRead& read)
{
    CollectedRows list;
    StatModel model(list);
    // The time goes only into the model's status text, which is dropped here, so 0 will do.
    model.ApplyRead(read, 0);
    return std::move(list.rows);
}

std::string StatReportText(const std::vector<StatRowText>& rows)
{
    std::string text;
    for (const StatRowText& row : rows)
        text += row.name + '\t' + std::to_string(row.number) + '\t' + row.label + '\t' + row.value + '\n';
    return text;
}

int WriteStatisticsReport(IpHelper& ip, std::string& text, std::string& error)
{
    std::vector<StatRowText> rows;
    const int rc = ReadStatisticsRows(ip, rows, error);
    text = StatReportText(rows);
    return rc;
}

int ReadStatisticsRows(IpHelper& ip, std::vector<StatRowText>& rows, std::string& error)
{
    StatRead read;
    read.wanted.fill(true);
    read.Read(ip);
    rows = StatRowsOf(read);
    int first = 0;
    // A failed block does not end the loop. If UDP fails with 13 and ICMP with 2, both are told
    // and 13 is returned.
    for (int p = 0; p < StatProtocolCount; ++p) {
        const int rc = read.result[size_t(p)];
        if (rc == 0)
            continue;
        // Messages are appended, so text the caller already has in error stays in front of them.
        error += "corvale: reading the " + std::string(StatBlockName(StatProtocol(p))) +
                 " statistics failed: " + FormatSystemError(rc) + "\n";
        if (first == 0)
            first = rc;
    }
    return first;
}

} // namespace corvale
