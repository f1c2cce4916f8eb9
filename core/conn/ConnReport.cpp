// SPDX-License-Identifier: GPL-3.0-or-later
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

// The lines of one table's rows, handed to the output in pieces.
class RowLines
{
public:
    RowLines(const ReportOut& out, bool udp, bool convert, size_t rows, InterfaceNameCache::Source names)
        : m_out(out), m_udp(udp), m_protocol(ProtocolText(udp)), m_protocol6(ProtocolText(udp, true)),
          m_notApplicable(NotApplicableText()), m_ports(udp, convert), m_zones(names)
    {
        for (uint32_t state = 0; state < std::size(m_states); ++state)
            m_states[state] = StateName(state);
        m_piece.reserve(std::min(rows * kTypicalLine, kPieceSize) + kTypicalLine);
    }
    ~RowLines()
    {
        if (!m_piece.empty())
            m_out(m_piece);
    }

    bool NoRemote(const ConnKey& row) const { return m_udp || HasNoRemote(row); }

    // The filter's verdict on the row as the report shows it, without the remote end it has not.
    bool Passes(const ConnKey& row, const RowFilter& passes) const
    {
        if (!passes)
            return true;
        if (!NoRemote(row))
            return passes(row);
        ConnKey shown = row;
        ClearRemote(shown);
        return passes(shown);
    }

    // Widens the address columns to the row's addresses.
    void Widen(const ConnKey& row, Widths& widths)
    {
        char text[kIp6TextSize];
        widths[ColLocalAddress] = std::max(widths[ColLocalAddress], AddressField(row, false, text).size());
        if (!NoRemote(row))
            widths[ColRemoteAddress] =
                std::max(widths[ColRemoteAddress], AddressField(row, true, text).size());
    }

    void Write(const ConnKey& row, const Widths& widths)
    {
        const bool noRemote = NoRemote(row);
        char localAddr[kIp6TextSize];
        char remoteAddr[kIp6TextSize];
        char localPort[kDecimalTextSize];
        char remotePort[kDecimalTextSize];
        const Fields fields = {
            row.IsV6() ? m_protocol6 : m_protocol,
            AddressField(row, false, localAddr),
            m_ports.Text(row.localPort, localPort),
            noRemote ? std::string_view(m_notApplicable) : AddressField(row, true, remoteAddr),
            noRemote ? std::string_view(m_notApplicable) : m_ports.Text(row.remotePort, remotePort),
            m_states[std::min<size_t>(row.state, std::size(m_states) - 1)],
        };
        AppendLine(m_piece, fields, widths);
        if (m_piece.size() >= kPieceSize) {
            m_out(m_piece);
            m_piece.clear();
        }
    }

private:
    // The text stays valid until the next call with the same buffer and end.
    std::string_view AddressField(const ConnKey& row, bool remote, char (&buffer)[kIp6TextSize])
    {
        if (!row.IsV6())
            return std::string_view(buffer, DottedText(remote ? row.remoteAddr : row.localAddr, buffer));
        const Ip6Bytes& addr = remote ? row.remoteAddr6 : row.localAddr6;
        if (row.scopeId == 0)
            return std::string_view(buffer, Ip6Text(addr, buffer));
        // Both ends of a socket bound to an interface are on that interface's link.
        std::string& text = m_scoped[remote ? 1 : 0];
        text.clear();
        AppendScopedIp6(text, addr, row.scopeId, m_zones);
        return text;
    }

    const ReportOut& m_out;
    bool m_udp;
    const std::string& m_protocol;
    const std::string& m_protocol6;
    const std::string& m_notApplicable;
    std::string m_states[14];
    PortTexts m_ports;
    InterfaceNameCache m_zones;
    std::string m_scoped[2]; // the scoped address texts of the row's two ends
    std::string m_piece;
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
               const RowFilter& passes, InterfaceNameCache::Source names)
{
    RowLines lines(out, udp, convert, snapshot.size(), names);
    // IPv4 lines go out as they come, up to the first IPv6 row (a read of both families puts the
    // IPv6 rows last).
    size_t first6 = 0;
    for (; first6 < snapshot.size() && !snapshot[first6].IsV6(); ++first6) {
        if (lines.Passes(snapshot[first6], passes))
            lines.Write(snapshot[first6], kColumnWidths);
    }
    if (first6 == snapshot.size())
        return;
    // From there on the filter is asked first, and the IPv6 lines that pass set their widths.
    std::vector<bool> passed(snapshot.size() - first6);
    Widths widths6;
    std::copy(std::begin(kColumnWidths), std::end(kColumnWidths), widths6);
    for (size_t i = first6; i < snapshot.size(); ++i) {
        passed[i - first6] = lines.Passes(snapshot[i], passes);
        if (passed[i - first6] && snapshot[i].IsV6())
            lines.Widen(snapshot[i], widths6);
    }
    for (size_t i = first6; i < snapshot.size(); ++i) {
        if (passed[i - first6])
            lines.Write(snapshot[i], snapshot[i].IsV6() ? widths6 : kColumnWidths);
    }
}

void WriteReportBlock(const ReportOut& out, std::time_t now, const ConnTableRead& read, bool convert,
                      const RowFilter& passes, InterfaceNameCache::Source names)
{
    WriteHeader(out, now);
    if (read.tcp && read.tcpResult == 0)
        WriteRows(out, read.tcpRows, false, convert, passes, names);
    if (read.udp && read.udpResult == 0)
        WriteRows(out, read.udpRows, true, convert, passes, names);
}

} // namespace corvale
