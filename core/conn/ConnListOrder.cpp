#include "core/conn/ConnListOrder.h"

#include "core/conn/AddressText.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace corvale {

namespace {

// The states that have names; any other number sorts after them, by its value.
constexpr uint32_t kNamedStates = 256;
constexpr int kProtocolKinds = 4;

// Where a row sorts in one column: the class first (no value, IPv4, IPv6), then the value.
struct ColumnKey
{
    uint32_t cls = 0;
    uint64_t hi = 0;
    uint64_t lo = 0;
    uint32_t aux = 0; // an IPv6 address's interface

    auto operator<=>(const ColumnKey&) const = default;
};

enum KeyClass : uint32_t
{
    NoValue = 0,
    Family4 = 1,
    Family6 = 2,
};

uint64_t BigEndian64(const uint8_t* bytes)
{
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value = value << 8 | bytes[i];
    return value;
}

uint32_t HostAddress(uint32_t netAddr)
{
    const auto* b = reinterpret_cast<const uint8_t*>(&netAddr);
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

ColumnKey AddressKey(const ConnKey& key, bool remote)
{
    if (remote && HasNoRemote(key))
        return {};
    if (!key.IsV6())
        return {Family4, 0, HostAddress(remote ? key.remoteAddr : key.localAddr), 0};
    const Ip6Bytes& addr = remote ? key.remoteAddr6 : key.localAddr6;
    return {Family6, BigEndian64(addr.data()), BigEndian64(addr.data() + 8), key.scopeId};
}

ColumnKey PortKey(const ConnKey& key, bool remote)
{
    if (remote && HasNoRemote(key))
        return {};
    return {Family4, 0, HostPort(remote ? key.remotePort : key.localPort), 0};
}

// The texts' order, found once: the catalogs do not change while the program runs.
struct TextRanks
{
    std::array<uint32_t, kProtocolKinds> protocol{};
    std::array<uint32_t, kNamedStates> state{};

    TextRanks()
    {
        std::array<std::string, kProtocolKinds> names;
        for (int kind = 0; kind < kProtocolKinds; ++kind)
            names[size_t(kind)] = ProtocolText(kind & 1, kind & 2);
        Rank(names, protocol);
        std::array<std::string, kNamedStates> states;
        for (uint32_t s = 0; s < kNamedStates; ++s)
            states[s] = StateName(s);
        Rank(states, state);
    }

    template <size_t N>
    static void Rank(const std::array<std::string, N>& texts, std::array<uint32_t, N>& rank)
    {
        std::array<uint32_t, N> order;
        std::iota(order.begin(), order.end(), 0u);
        std::stable_sort(order.begin(), order.end(),
                         [&](uint32_t a, uint32_t b) { return texts[a] < texts[b]; });
        for (uint32_t i = 0; i < N; ++i)
            rank[order[i]] = i;
        // Equal texts get one rank, so that they compare equal.
        for (uint32_t i = 1; i < N; ++i)
            if (texts[order[i]] == texts[order[i - 1]])
                rank[order[i]] = rank[order[i - 1]];
    }
};

const TextRanks& Ranks()
{
    static const TextRanks ranks;
    return ranks;
}

ColumnKey KeyOf(const ConnKey& key, int column, const TextRanks& ranks)
{
    switch (column) {
    case ColProtocol:
        return {Family4, 0, ranks.protocol[size_t((key.udp ? 1 : 0) | (key.IsV6() ? 2 : 0))], 0};
    case ColLocalAddress:
    case ColRemoteAddress:
        return AddressKey(key, column == ColRemoteAddress);
    case ColLocalPort:
    case ColRemotePort:
        return PortKey(key, column == ColRemotePort);
    case ColStatus:
        return {Family4, 0, key.state < kNamedStates ? ranks.state[key.state] : uint64_t(key.state), 0};
    default:
        return {};
    }
}

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

std::string CellText(const std::string& text)
{
    std::string cell = text;
    std::replace_if(
        cell.begin(), cell.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
    return cell;
}

} // namespace

ConnSort SortFromStored(uint32_t column, uint32_t order)
{
    ConnSort sort;
    if (column >= uint32_t(ConnColumnCount) ||
        (order != uint32_t(ConnSortOrder::Ascending) && order != uint32_t(ConnSortOrder::Descending)))
        return sort;
    sort.column = int(column);
    sort.order = ConnSortOrder(order);
    return sort;
}

ConnSort NextSort(const ConnSort& current, int column)
{
    if (column < 0 || column >= ConnColumnCount)
        return current;
    if (!current.Active() || current.column != column)
        return {column, ConnSortOrder::Ascending};
    if (current.order == ConnSortOrder::Ascending)
        return {column, ConnSortOrder::Descending};
    return {};
}

int CompareByColumn(const ConnKey& a, const ConnKey& b, int column)
{
    const TextRanks& ranks = Ranks();
    const auto order = KeyOf(a, column, ranks) <=> KeyOf(b, column, ranks);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

std::vector<uint32_t> ArrangeRows(const std::vector<ConnKey>& keys, const ConnSort& sort,
                                  const std::vector<uint8_t>* shown)
{
    std::vector<uint32_t> rows;
    rows.reserve(keys.size());
    for (uint32_t i = 0; i < keys.size(); ++i)
        if (!shown || (*shown)[i])
            rows.push_back(i);
    if (!sort.Active())
        return rows;
    // The keys computed once per row: the sort compares each row about log n times.
    struct Entry
    {
        ColumnKey key;
        uint32_t row;
    };
    const TextRanks& ranks = Ranks();
    std::vector<Entry> entries;
    entries.reserve(rows.size());
    for (const uint32_t row : rows)
        entries.push_back({KeyOf(keys[row], sort.column, ranks), row});
    const bool down = sort.order == ConnSortOrder::Descending;
    std::sort(entries.begin(), entries.end(), [down](const Entry& a, const Entry& b) {
        if (a.key != b.key)
            return down ? b.key < a.key : a.key < b.key;
        return a.row < b.row;
    });
    for (size_t i = 0; i < entries.size(); ++i)
        rows[i] = entries[i].row;
    return rows;
}

ConnSearch::ConnSearch(const std::string& text) : m_text(text), m_needle(text)
{
    std::transform(m_needle.begin(), m_needle.end(), m_needle.begin(), Lower);
}

bool ConnSearch::MatchesText(const std::string& text) const
{
    if (m_needle.empty())
        return true;
    const auto hit = std::search(text.begin(), text.end(), m_needle.begin(), m_needle.end(),
                                 [](char a, char b) { return Lower(a) == b; });
    return hit != text.end();
}

bool ConnSearch::Matches(const ConnKey& key, bool convertPorts, PortNameCache* names,
                         InterfaceNameCache* zones) const
{
    if (m_needle.empty())
        return true;
    for (int column = 0; column < ConnColumnCount; ++column)
        if (MatchesText(ConnColumnText(key, column, convertPorts, names, zones)))
            return true;
    return false;
}

std::string TabSeparatedText(const std::vector<std::string>& headings,
                             const std::vector<std::vector<std::string>>& rows)
{
    std::string text;
    const auto line = [&text](const std::vector<std::string>& cells) {
        for (size_t i = 0; i < cells.size(); ++i) {
            if (i > 0)
                text += '\t';
            text += CellText(cells[i]);
        }
        text += '\n';
    };
    line(headings);
    for (const auto& row : rows)
        line(row);
    return text;
}

} // namespace corvale
