#include "core/conn/ConnReport.h"

#include "core/conn/AddressText.h"
#include "core/conn/ConnTableRead.h"
#include "core/conn/PortNameCache.h"
#include "core/conn/TextFormat.h"
#include "core/conn/TimeText.h"
#include "core/shared/TextCatalogs.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <vector>

namespace corvale {
namespace {

// Column titles in the connections catalog, in column order.
constexpr ConnText kColumnTitles[] = {ConnText::Protocol,      ConnText::LocalAddress, ConnText::LocalPort,
                                      ConnText::RemoteAddress, ConnText::RemotePort,   ConnText::Status};
// The line is "%8s, %14s, %12s, %14s, %12s, %8s\n": minimum widths, right-aligned, longer texts whole.
constexpr size_t kColumnWidths[] = {8, 14, 12, 14, 12, 8};
constexpr size_t kColumns = std::size(kColumnWidths);
constexpr size_t kAddressColumns[] = {ColLocalAddress, ColRemoteAddress};
// Rows go out in pieces of about this size: few calls of the output, none of them huge.
constexpr size_t kPieceSize = 256 * 1024;
constexpr size_t kTypicalLine = 90;

using Fields = std::string_view[kColumns];
using Widths = size_t[kColumns];

void AppendLine(std::string& text, const Fields& fields, const Widths& widths)
{
    for (size_t i = 0; i < kColumns; ++i) {
        if (i > 0)
            text.append(", ");
        if (fields[i].size() < widths[i])
            text.append(widths[i] - fields[i].size(), ' ');
        text.append(fields[i]);
    }
    text.push_back('\n');
}

// Hands the piece to the output once it is large enough.
void FlushFull(std::string& piece, const ReportOut& out)
{
    if (piece.size() >= kPieceSize) {
        out(piece);
        piece.clear();
    }
}

// The lines from the first IPv6 row on, held until the widths of the IPv6 lines' address columns are
// known: the addresses are what makes them longer, the other columns are as in IPv4 lines. A
// snapshot of both families holds its IPv6 rows at its end, so the IPv4 lines before them go out
// at once.
class HeldLines
{
public:
    HeldLines() { std::copy(std::begin(kColumnWidths), std::end(kColumnWidths), m_widths6); }

    bool Empty() const { return m_lines.empty(); }

    void Add(bool v6, const Fields& fields)
    {
        Line line{m_texts.size(), {}, v6};
        for (size_t i = 0; i < kColumns; ++i) {
            m_texts.append(fields[i]);
            line.lengths[i] = fields[i].size();
        }
        if (v6) {
            for (const size_t column : kAddressColumns)
                m_widths6[column] = std::max(m_widths6[column], fields[column].size());
        }
        m_lines.push_back(line);
    }

    void WriteTo(std::string& piece, const ReportOut& out) const
    {
        for (const Line& line : m_lines) {
            Fields fields;
            size_t offset = line.offset;
            for (size_t i = 0; i < kColumns; ++i) {
                fields[i] = std::string_view(m_texts).substr(offset, line.lengths[i]);
                offset += line.lengths[i];
            }
            AppendLine(piece, fields, line.v6 ? m_widths6 : kColumnWidths);
            FlushFull(piece, out);
        }
    }

private:
    struct Line
    {
        size_t offset;
        size_t lengths[kColumns];
        bool v6;
    };
    std::string m_texts; // the fields of every line, one after the other
    std::vector<Line> m_lines;
    Widths m_widths6;
};

std::string_view AddressField(bool v6, uint32_t addr, const Ip6Bytes& addr6, char (&buffer)[kIp6TextSize])
{
    return std::string_view(buffer, v6 ? Ip6Text(addr6, buffer) : DottedText(addr, buffer));
}

// Port texts of one table: service names from one look at the services file, numbers otherwise.
class PortTexts
{
public:
    PortTexts(bool udp, bool convert) : m_udp(udp), m_convert(convert) {}

    // The text stays valid until the next call with the same buffer.
    std::string_view Text(uint32_t netPort, char (&buffer)[kDecimalTextSize])
    {
        const uint16_t port = HostPort(netPort);
        if (!m_convert)
            return std::string_view(buffer, DecimalText(port, buffer));
        return m_names.Text(port, m_udp, buffer);
    }

private:
    bool m_udp;
    bool m_convert;
    PortNameCache m_names;
};

void AppendRows(const MibTcpTable& table, ConnSnapshot& rows)
{
    for (const MibTcpRow& row : table)
        rows.push_back(
            {row.dwLocalAddr, row.dwLocalPort, row.dwRemoteAddr, row.dwRemotePort, row.dwState, 0});
}

void AppendRows(const MibUdpTable& table, ConnSnapshot& rows)
{
    for (const MibUdpRow& row : table)
        rows.push_back({row.dwLocalAddr, row.dwLocalPort, 0, 0, MIB_TCP_STATE_LISTEN, 1});
}

template <class Table, class Table6> ConnSnapshot BothFamilies(const Table& table, const Table6& table6)
{
    ConnSnapshot rows;
    rows.reserve(table.size() + table6.size());
    AppendRows(table, rows);
    AppendKeysOf(table6, rows);
    return rows;
}

} // namespace

ConnSnapshot ReportRows(const MibTcpTable& table)
{
    return BothFamilies(table, MibTcp6Table());
}

ConnSnapshot ReportRows(const MibUdpTable& table)
{
    return BothFamilies(table, MibUdp6Table());
}

ConnSnapshot ReportRows(const MibTcpTable& table, const MibTcp6Table& table6)
{
    return BothFamilies(table, table6);
}

ConnSnapshot ReportRows(const MibUdpTable& table, const MibUdp6Table& table6)
{
    return BothFamilies(table, table6);
}

void WriteHeader(const ReportOut& out, std::time_t now)
{
    const std::tm tm = LocalTime(now);
    out("\nReport: Connections\n");
    out("Generated on ");
    out(HeaderDate(tm));
    out(" at ");
    out(HeaderTime(tm));
    out("\n\n");
    const TextCatalog<ConnText>& texts = ConnTexts();
    std::string_view titles[kColumns];
    for (size_t i = 0; i < kColumns; ++i)
        titles[i] = texts[kColumnTitles[i]];
    std::string line;
    AppendLine(line, titles, kColumnWidths);
    out(line);
}

void WriteRows(const ReportOut& out, const ConnSnapshot& snapshot, bool udp, bool convert,
               const RowFilter& passes)
{
    const std::string& protocol = ProtocolText(udp);
    const std::string& protocol6 = ProtocolText(udp, true);
    const std::string& notApplicable = NotApplicableText();
    std::string states[14];
    for (uint32_t state = 0; state < std::size(states); ++state)
        states[state] = StateName(state);
    const auto stateText = [&states](uint32_t state) -> const std::string& {
        return states[std::min<size_t>(state, std::size(states) - 1)];
    };

    PortTexts ports(udp, convert);
    std::string piece;
    piece.reserve(std::min(snapshot.size() * kTypicalLine, kPieceSize) + kTypicalLine);
    HeldLines held;

    for (ConnKey row : snapshot) {
        const bool noRemote = udp || HasNoRemote(row);
        if (noRemote)
            ClearRemote(row);
        if (passes && !passes(row))
            continue;
        const bool v6 = row.IsV6();
        char localAddr[kIp6TextSize];
        char remoteAddr[kIp6TextSize];
        char localPort[kDecimalTextSize];
        char remotePort[kDecimalTextSize];
        const Fields fields = {
            v6 ? protocol6 : protocol,
            AddressField(v6, row.localAddr, row.localAddr6, localAddr),
            ports.Text(row.localPort, localPort),
            noRemote ? std::string_view(notApplicable)
                     : AddressField(v6, row.remoteAddr, row.remoteAddr6, remoteAddr),
            noRemote ? std::string_view(notApplicable) : ports.Text(row.remotePort, remotePort),
            stateText(row.state),
        };
        if (v6 || !held.Empty()) {
            held.Add(v6, fields);
            continue;
        }
        AppendLine(piece, fields, kColumnWidths);
        FlushFull(piece, out);
    }
    held.WriteTo(piece, out);
    if (!piece.empty())
        out(piece);
}

} // namespace corvale
