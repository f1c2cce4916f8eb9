// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/JsonReports.h"

#include "core/conn/AddressText.h"
#include "core/conn/InterfaceNameCache.h"
#include "core/conn/TextFormat.h"
#include "core/shared/JsonWriter.h"
#include "platform/SocketOwners.h"
#include "platform/SystemError.h"

#include <algorithm>
#include <charconv>
#include <iterator>

namespace corvale {
namespace {

// Builds the JSON documents for connections, statistics and system reports, each in a JsonWriter
// of its own and returned as text with a closing line end. For connections, the requested socket
// tables are read first, then the owning processes are looked up by the inodes found there, and
// only then are rows written, so a failed read produces no partial document. One row writer serves
// all four tables, with overloads on the row type covering the differences between protocols and
// families.
constexpr const char* kFamily4 = "IPv4";
constexpr const char* kFamily6 = "IPv6";

std::string ReadFailure(const char* table, int error)
{
    return "corvale: reading the " + std::string(table) + " table failed: " + FormatSystemError(error) + "\n";
}

// What every row of both protocols and families shares, whatever its record.
class ConnRowWriter
{
public:
    ConnRowWriter(JsonWriter& json, const SocketOwners* owners) : m_json(json), m_owners(owners) {}

    // Begin opens the row's object and stores the state that NoRemote or Remote writes, so it must
    // run first; the object stays open until the traffic fields are in.
    template <class Row> void Tcp(const Row& row)
    {
        Begin(false, row, row.dwState);
        if (row.dwState == MIB_TCP_STATE_LISTEN)
            NoRemote();
        else
            Remote(row);
        Owner(row, row.dwState);
        m_json.Key("bytesSent");
        // Null keeps "no counters for this socket" apart from a real count of 0.
        row.hasTraffic ? m_json.Number(row.bytesAcked) : m_json.Null();
        m_json.Key("bytesReceived");
        row.hasTraffic ? m_json.Number(row.bytesReceived) : m_json.Null();
        m_json.EndObject();
    }

    template <class Row> void Udp(const Row& row)
    {
        // The text report shows a UDP socket as listening; so does its row here.
        Begin(true, row, MIB_TCP_STATE_LISTEN);
        NoRemote();
        Owner(row, MIB_TCP_STATE_LISTEN);
        m_json.Key("bytesSent").Null().Key("bytesReceived").Null();
        m_json.EndObject();
    }

private:
    static constexpr bool IsV6(const MibTcp6Row&) { return true; }
    static constexpr bool IsV6(const MibUdp6Row&) { return true; }
    static constexpr bool IsV6(const MibTcpRow&) { return false; }
    static constexpr bool IsV6(const MibUdpRow&) { return false; }

    // The unnamed scope parameter lets Begin and Remote call Address the same way for both
    // families; an IPv4 address has no use for it.
    void Address(uint32_t addr, uint32_t)
    {
        char text[kDottedTextSize];
        m_json.String(std::string_view(text, DottedText(addr, text)));
    }
    // Both ends of a socket bound to an interface are on that interface's link, as in the text report.
    void Address(const uint8_t (&addr)[16], uint32_t scopeId)
    {
        Ip6Bytes bytes;
        std::copy(std::begin(addr), std::end(addr), bytes.begin());
        m_json.String(ScopedIp6Text(bytes, scopeId, m_zones));
    }
    static uint32_t ScopeOf(const MibTcpRow&) { return 0; }
    static uint32_t ScopeOf(const MibUdpRow&) { return 0; }
    static uint32_t ScopeOf(const MibTcp6Row& row) { return row.dwLocalScopeId; }
    static uint32_t ScopeOf(const MibUdp6Row& row) { return row.dwLocalScopeId; }
    // Returning by reference keeps the IPv6 address a 16-byte array, which is what selects the
    // matching Address overload; returned by plain auto it would decay to a pointer and fit
    // neither.
    static const auto& LocalOf(const MibTcpRow& row) { return row.dwLocalAddr; }
    static const auto& LocalOf(const MibUdpRow& row) { return row.dwLocalAddr; }
    static const auto& LocalOf(const MibTcp6Row& row) { return row.ucLocalAddr; }
    static const auto& LocalOf(const MibUdp6Row& row) { return row.ucLocalAddr; }
    // There are no UDP overloads because UDP rows go through NoRemote, so calling Remote for one
    // would not compile.
    static const auto& RemoteOf(const MibTcpRow& row) { return row.dwRemoteAddr; }
    static const auto& RemoteOf(const MibTcp6Row& row) { return row.ucRemoteAddr; }

    template <class Row> void Begin(bool udp, const Row& row, uint32_t state)
    {
        m_json.BeginObject();
        m_json.Key("protocol").String(ProtocolText(udp));
        m_json.Key("family").String(IsV6(row) ? kFamily6 : kFamily4);
        m_json.Key("localAddress");
        Address(LocalOf(row), ScopeOf(row));
        m_json.Key("localPort").Number(uint32_t(HostPort(row.dwLocalPort)));
        m_state = state;
    }
    void NoRemote()
    {
        m_json.Key("remoteAddress").Null().Key("remotePort").Null();
        m_json.Key("state").String(StateName(m_state));
    }
    template <class Row> void Remote(const Row& row)
    {
        m_json.Key("remoteAddress");
        Address(RemoteOf(row), ScopeOf(row));
        m_json.Key("remotePort").Number(uint32_t(HostPort(row.dwRemotePort)));
        m_json.Key("state").String(StateName(m_state));
    }
    // The uid and user keys are present in every row and turn null together when the socket has no
    // owning user. The pid and process keys are left out altogether when owners were not asked
    // for, and are null when they were but no process was found.
    void Owner(const SocketOwnerFields& row, uint32_t state)
    {
        m_json.Key("inode").Number(row.inode);
        const bool owned = HasOwningUser(row, state);
        m_json.Key("uid");
        owned ? m_json.Number(row.uid) : m_json.Null();
        m_json.Key("user");
        owned ? m_json.String(m_users.Name(row.uid)) : m_json.Null();
        if (!m_owners)
            return;
        // Inode 0 identifies no socket, so it is not looked up and the row gets a null pid and
        // process.
        const SocketProcess* process = row.inode != 0 ? m_owners->Find(row.inode) : nullptr;
        m_json.Key("pid");
        process ? m_json.Number(int64_t(process->pid)) : m_json.Null();
        m_json.Key("process");
        process ? m_json.String(process->program) : m_json.Null();
    }

    JsonWriter& m_json;
    // Null when the request did not ask for owners. Otherwise it is borrowed, and must outlive the
    // writer.
    const SocketOwners* m_owners;
    InterfaceNameCache m_zones;
    UserNames m_users;
    // State of the row being written, set by Begin for each row.
    uint32_t m_state = 0;
};

// Gathers the inodes of all the tables in argument order. The fold over the comma operator runs
// the lambda once per table, which lets the tables have different row types. Zeros and duplicates
// are passed on as they are, and a table that was not read adds nothing.
template <class... Tables> std::vector<uint64_t> InodesOf(const Tables&... tables)
{
    std::vector<uint64_t> inodes;
    (
        [&] {
            for (const auto& row : tables)
                inodes.push_back(row.inode);
        }(),
        ...);
    return inodes;
}

// A counter's value as a number where its text is one.
void StatValue(JsonWriter& json, const std::string& text)
{
    uint64_t number = 0;
    const char* end = text.data() + text.size();
    const auto [stop, rc] = std::from_chars(text.data(), end, number);
    // The whole text must be a number that fits 64 bits: "42" is written as 42, while "-1", "12
    // ms", an empty text or a value past the 64-bit range stays a string.
    if (!text.empty() && rc == std::errc() && stop == end)
        json.Number(number);
    else
        json.String(text);
}

} // namespace

int ConnectionsJson(IpHelper& ip, const ConnJsonRequest& request, std::string& text, std::string& error)
{
    MibTcpTableEx tcp;
    MibTcp6TableEx tcp6;
    MibUdpTableEx udp;
    MibUdp6TableEx udp6;
    // A protocol that was not requested leaves its tables empty, so the later steps need no
    // further checks; with both off, the document has an empty connections array.
    if (request.tcp) {
        if (const int rc = ip.GetTcpTablesEx(tcp, tcp6, true, kReadTraffic); rc != 0) {
            error = ReadFailure("TCP", rc);
            return rc;
        }
    }
    if (request.udp) {
        if (const int rc = ip.GetUdpTablesEx(udp, udp6, true); rc != 0) {
            error = ReadFailure("UDP", rc);
            return rc;
        }
    }
    SocketOwners owners;
    if (request.owners) {
        // This has to follow the table reads, since the inodes come from them. A failure here
        // fails the whole report, even though the sockets were read.
        if (const int rc = owners.Update(InodesOf(tcp, tcp6, udp, udp6)); rc != 0) {
            error = "corvale: listing the processes failed: " + FormatSystemError(rc) + "\n";
            return rc;
        }
    }
    JsonWriter json;
    json.BeginObject().Key("report").String("connections").Key("connections").BeginArray();
    ConnRowWriter rows(json, request.owners ? &owners : nullptr);
    for (const MibTcpRowEx& row : tcp)
        rows.Tcp(row);
    for (const MibTcp6RowEx& row : tcp6)
        rows.Tcp(row);
    for (const MibUdpRowEx& row : udp)
        rows.Udp(row);
    for (const MibUdp6RowEx& row : udp6)
        rows.Udp(row);
    json.EndArray().EndObject();
    // The caller's text is assigned only here, so the early returns above leave it untouched.
    text = json.Text() + "\n";
    return 0;
}

std::string StatisticsJson(const std::vector<StatRowText>& rows)
{
    JsonWriter json;
    json.BeginObject().Key("report").String("statistics").Key("counters").BeginArray();
    for (const StatRowText& row : rows) {
        json.BeginObject();
        json.Key("protocol").String(row.name);
        json.Key("number").Number(row.number);
        json.Key("description").String(row.label);
        json.Key("value");
        // Because the type follows the text, readers must accept either a number or a string under
        // this key.
        StatValue(json, row.value);
        json.EndObject();
    }
    json.EndArray().EndObject();
    return json.Text() + "\n";
}

std::string SystemJson(const SysRefresh& refresh, const std::vector<std::string>& failures)
{
    JsonWriter json;
    json.BeginObject().Key("report").String("system").Key("rows").BeginArray();
    for (const SysSection section : kSysSections) {
        // Sections come out in the order of kSysSections, while their rows are found by the
        // section's own numeric value, so the two orders need not agree.
        for (const SysRow& row : refresh.rows[size_t(section)]) {
            json.BeginObject();
            json.Key("section").String(SectionTag(section));
            json.Key("number");
            // The kNoNumber marker must not reach the output, where it would look like a real row
            // number.
            row.number == SysRow::kNoNumber ? json.Null() : json.Number(row.number);
            json.Key("description").String(row.label);
            json.Key("value").String(row.value);
            json.EndObject();
        }
    }
    // The failures array is written even when empty, so a reader can rely on the key. A failure
    // does not stop the report: the rows passed in are written beside it.
    json.EndArray().Key("failures").BeginArray();
    for (const std::string& failure : failures)
        json.String(failure);
    json.EndArray().EndObject();
    return json.Text() + "\n";
}

} // namespace corvale
