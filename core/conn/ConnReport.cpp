#include "core/conn/ConnReport.h"

#include "core/conn/AddressText.h"
#include "core/conn/PortNameCache.h"
#include "core/conn/TextFormat.h"
#include "core/conn/TimeText.h"
#include "core/shared/TextCatalogs.h"

#include <algorithm>
#include <string_view>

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

void AppendLine(std::string& text, const std::string_view (&fields)[kColumns])
{
    for (size_t i = 0; i < kColumns; ++i) {
        if (i > 0)
            text.append(", ");
        if (fields[i].size() < kColumnWidths[i])
            text.append(kColumnWidths[i] - fields[i].size(), ' ');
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

} // namespace

ConnSnapshot ReportRows(const MibTcpTable& table)
{
    ConnSnapshot rows;
    rows.reserve(table.size());
    for (const MibTcpRow& row : table)
        rows.push_back(
            {row.dwLocalAddr, row.dwLocalPort, row.dwRemoteAddr, row.dwRemotePort, row.dwState, 0});
    return rows;
}

ConnSnapshot ReportRows(const MibUdpTable& table)
{
    ConnSnapshot rows;
    rows.reserve(table.size());
    for (const MibUdpRow& row : table)
        rows.push_back({row.dwLocalAddr, row.dwLocalPort, 0, 0, MIB_TCP_STATE_LISTEN, 1});
    return rows;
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
    AppendLine(line, titles);
    out(line);
}

void WriteRows(const ReportOut& out, const ConnSnapshot& snapshot, bool udp, bool convert,
               const RowFilter& passes)
{
    const std::string& protocol = ProtocolText(udp);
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

    for (ConnKey row : snapshot) {
        const bool noRemote = udp || HasNoRemote(row);
        if (noRemote) {
            row.remoteAddr = 0;
            row.remotePort = 0;
        }
        if (passes && !passes(row))
            continue;
        char localAddr[kDottedTextSize];
        char remoteAddr[kDottedTextSize];
        char localPort[kDecimalTextSize];
        char remotePort[kDecimalTextSize];
        const std::string_view fields[kColumns] = {
            protocol,
            std::string_view(localAddr, DottedText(row.localAddr, localAddr)),
            ports.Text(row.localPort, localPort),
            noRemote ? std::string_view(notApplicable)
                     : std::string_view(remoteAddr, DottedText(row.remoteAddr, remoteAddr)),
            noRemote ? std::string_view(notApplicable) : ports.Text(row.remotePort, remotePort),
            stateText(row.state),
        };
        AppendLine(piece, fields);
        if (piece.size() >= kPieceSize) {
            out(piece);
            piece.clear();
        }
    }
    if (!piece.empty())
        out(piece);
}

} // namespace corvale
