// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/conn/ConnListOrder.h"

#include "core/conn/AddressText.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <numeric>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace corvale {

namespace {

// The states that have names; any other number sorts after them, by its value.
constexpr uint32_t kNamedStates = 256;
// One kind for each pair of the UDP bit (1) and the IPv6 bit (2), so the indices run from 0 to 3.
constexpr int kProtocolKinds = 4;

// Where a row sorts in one column: the class first (no value, IPv4, IPv6), then the value.
struct ColumnKey
{
    uint32_t cls = 0;
    uint64_t hi = 0;
    uint64_t lo = 0;
    uint32_t aux = 0; // an IPv6 address's interface

    // Compares the fields in the order they are declared, so moving a field changes the sort
    // order. FieldOfDigit follows the same order and has to change with it.
    auto operator<=>(const ColumnKey&) const = default;
};

// Columns without an address use Family4 for any value they have. A real 0 is then {1, 0, 0, 0}
// and sorts after a missing value, which is all zero.
enum KeyClass : uint32_t
{
    NoValue = 0,
    Family4 = 1,
    Family6 = 2,
};

// The first byte ends up most significant, so comparing two results compares the address bytes
// from left to right on any host.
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
    // The scope compares last: one address on two interfaces gives two different keys that still
    // sort side by side.
    return {Family6, BigEndian64(addr.data()), BigEndian64(addr.data() + 8), key.scopeId};
}

ColumnKey PortKey(const ConnKey& key, bool remote)
{
    if (remote && HasNoRemote(key))
        return {};
    // IPv6 rows get Family4 here too, so that ports of both families mix by number alone.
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
        // The bits of kind must mean the same here as in the index that KeyOf builds for
        // ColProtocol.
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
        // order lists the text indices in sorted order and rank is its inverse. Texts {"b", "a",
        // "b"} give order {1, 0, 2} and ranks {1, 0, 2}, which the last loop turns into {1, 0, 1}.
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
    // Built on the first call; the language makes other threads wait for it. The ranks reflect the
    // texts as they are at that moment.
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
        // Ranks go up to 255 at most, so an unnamed state such as 300 can keep its own number and
        // still sort after every named one.
        return {Family4, 0, key.state < kNamedStates ? ranks.state[key.state] : uint64_t(key.state), 0};
    default:
        return {};
    }
}

// Keeps "no value" apart from a value of 0: the first gives class 0, the second class 1.
ColumnKey NumberKey(bool has, uint64_t value)
{
    return has ? ColumnKey{Family4, 0, value, 0} : ColumnKey{};
}

// An extra column's number; a text column's is its rank among the texts of the rows (ranks).
ColumnKey DetailKeyOf(const ConnDetail* detail, int column,
                      const std::unordered_map<std::string_view, uint32_t>* ranks = nullptr)
{
    if (!detail)
        return {};
    switch (column) {
    case ColPid:
        return NumberKey(detail->pid > 0, uint64_t(detail->pid));
    case ColSent:
        return NumberKey(detail->hasTraffic, detail->sent);
    case ColReceived:
        return NumberKey(detail->hasTraffic, detail->received);
    case ColRate:
        return NumberKey(detail->hasRate, detail->rate);
    case ColProcess:
    case ColUser: {
        const std::string& text = column == ColProcess ? detail->program : detail->user;
        // Without ranks a text column has no key here; CompareDetails therefore compares those two
        // columns itself before it gets this far.
        if (text.empty() || !ranks)
            return {};
        const auto rank = ranks->find(text);
        // Both arguments are evaluated before the call, so the second needs its own check for
        // end() before it reads the rank.
        return NumberKey(rank != ranks->end(), rank == ranks->end() ? 0 : rank->second);
    }
    default:
        return {};
    }
}

// Points into detail, so the result lasts only as long as that does. A column that holds no text
// gives nullptr, as a missing detail does.
const std::string* DetailText(const ConnDetail* detail, int column)
{
    if (!detail)
        return nullptr;
    if (column == ColProcess)
        return &detail->program;
    return column == ColUser ? &detail->user : nullptr;
}

// The ranks of the distinct texts of a text column among the rows, in byte order.
std::unordered_map<std::string_view, uint32_t> TextRanksOf(const std::vector<uint32_t>& rows,
                                                           const ConnRowDetails& details, int column)
{
    // The map's keys are views of the strings in details, which must neither change nor go away
    // while the map is in use.
    std::unordered_map<std::string_view, uint32_t> ranks;
    for (const uint32_t row : rows)
        if (const std::string* text = DetailText(details[row], column); text && !text->empty())
            ranks.emplace(*text, 0);
    std::vector<std::string_view> texts;
    texts.reserve(ranks.size());
    for (const auto& entry : ranks)
        texts.push_back(entry.first);
    std::sort(texts.begin(), texts.end());
    // Fills in the places that were 0 until now. With "bash", "curl" and "bash" among the rows,
    // bash gets 0 and curl 1. This is the same byte order that CompareDetails uses.
    for (uint32_t i = 0; i < texts.size(); ++i)
        ranks[texts[i]] = i;
    return ranks;
}

struct SortEntry
{
    ColumnKey key;
    uint32_t row;
};

// A key as 16-bit digits, the most significant first: the class, hi, lo, then aux.
constexpr int kDigitBits = 16;
constexpr uint32_t kDigitValues = 1u << kDigitBits;
constexpr uint64_t kDigitMask = kDigitValues - 1;
constexpr int kWideDigits = 64 / kDigitBits;
constexpr int kAuxDigits = 32 / kDigitBits;
// Eleven digits: 0 is the class, 1 to 4 are hi, 5 to 8 are lo, and 9 and 10 are aux.
constexpr int kKeyDigits = 1 + 2 * kWideDigits + kAuxDigits;

// digit 0 is the most significant.
uint64_t FieldOfDigit(const ColumnKey& key, int digit, int& shift)
{
    if (digit == 0) {
        // The class takes a single digit, so only its low 16 bits take part in the sort; the
        // KeyClass values fit easily.
        shift = 0;
        return key.cls;
    }
    if (digit <= kWideDigits) {
        // Digit 1 gets shift 48, the top 16 bits of hi, and digit 4 gets shift 0. The fields below
        // follow the same pattern.
        shift = (kWideDigits - digit) * kDigitBits;
        return key.hi;
    }
    if (digit <= 2 * kWideDigits) {
        shift = (2 * kWideDigits - digit) * kDigitBits;
        return key.lo;
    }
    shift = (kKeyDigits - 1 - digit) * kDigitBits;
    return key.aux;
}

uint32_t Digit(const ColumnKey& key, int digit)
{
    int shift = 0;
    const uint64_t field = FieldOfDigit(key, digit, shift);
    return uint32_t(field >> shift & kDigitMask);
}

// One pass of a stable LSD radix sort: entries by the digit that digitOf gives, 0 first.
template <class Entry, class DigitOf>
void RadixPass(std::vector<Entry>& entries, std::vector<Entry>& scratch, std::vector<uint32_t>& counts,
               bool descending, DigitOf digitOf)
{
    scratch.resize(entries.size());
    counts.assign(kDigitValues, 0u);
    const auto place = [&](const Entry& e) {
        const uint32_t d = digitOf(e);
        // Descending mirrors the digit (3 goes to place 65532) instead of reversing the finished
        // list, which would also reverse the rows that tie.
        return descending ? uint32_t(kDigitMask) - d : d;
    };
    for (const Entry& e : entries)
        ++counts[place(e)];
    // Turns the counts into the first position of each place: {2, 0, 3} becomes {0, 2, 2}.
    uint32_t sum = 0;
    for (uint32_t& count : counts)
        sum += std::exchange(count, sum);
    // Going forwards keeps entries with equal digits in their present order. Without that, a pass
    // would undo the work of the passes on lower digits.
    for (const Entry& e : entries)
        scratch[counts[place(e)]++] = e;
    // The result is back in entries, and scratch keeps the old storage for the next pass.
    entries.swap(scratch);
}

// A stable sort by key, least significant digit first, skipping the digits that every entry
// shares: a refresh sorts the whole list, and ports or states need one or two passes where a
// comparison sort needs about log n of them. Entries start in table order, which ties keep.
void RadixSort(std::vector<SortEntry>& entries, bool descending, std::vector<SortEntry>& scratch,
               std::vector<uint32_t>& counts)
{
    if (entries.size() < 2)
        return;
    // The bits that differ somewhere, per field, in one pass: a digit without any is skipped.
    ColumnKey anyOne{};
    // All ones is the neutral start for the AND, as zero is for the OR above.
    ColumnKey allOnes{~0u, ~uint64_t(0), ~uint64_t(0), ~0u};
    for (const SortEntry& e : entries) {
        anyOne = {anyOne.cls | e.key.cls, anyOne.hi | e.key.hi, anyOne.lo | e.key.lo, anyOne.aux | e.key.aux};
        allOnes = {allOnes.cls & e.key.cls, allOnes.hi & e.key.hi, allOnes.lo & e.key.lo,
                   allOnes.aux & e.key.aux};
    }
    // A bit is set here when some entries have it and others do not. Ports 80 (0x050) and 443
    // (0x1BB) give 0x1FB ^ 0x010 = 0x1EB, so only the lowest digit of lo needs a pass.
    const ColumnKey differ{anyOne.cls ^ allOnes.cls, anyOne.hi ^ allOnes.hi, anyOne.lo ^ allOnes.lo,
                           anyOne.aux ^ allOnes.aux};
    // The most significant digit has to come last, since the last pass decides the order and the
    // earlier ones only settle its ties.
    for (int digit = kKeyDigits - 1; digit >= 0; --digit)
        if (Digit(differ, digit) != 0)
            RadixPass(entries, scratch, counts, descending,
                      [digit](const SortEntry& e) { return Digit(e.key, digit); });
}

// Keys whose value fits 48 bits beside a 16-bit class (every column but IPv6 addresses) sort as
// one word: entries of 16 bytes instead of 40, the passes moving less than half the memory.
struct NarrowEntry
{
    uint64_t key;
    uint32_t row;
};
constexpr int kNarrowValueBits = 48;
constexpr int kNarrowDigits = 64 / kDigitBits;

bool Narrow(const ColumnKey& key, uint64_t& narrow)
{
    // Decided by the value, not the column: ::1 with scope 0 fits, while a byte count of 2^48 or
    // more does not.
    if (key.hi != 0 || key.aux != 0 || key.lo >> kNarrowValueBits != 0 || key.cls > kDigitMask)
        return false;
    narrow = uint64_t(key.cls) << kNarrowValueBits | key.lo;
    return true;
}

void RadixSort(std::vector<NarrowEntry>& entries, bool descending, std::vector<NarrowEntry>& scratch,
               std::vector<uint32_t>& counts)
{
    if (entries.size() < 2)
        return;
    uint64_t anyOne = 0;
    uint64_t allOnes = ~uint64_t(0);
    for (const NarrowEntry& e : entries) {
        anyOne |= e.key;
        allOnes &= e.key;
    }
    const uint64_t differ = anyOne ^ allOnes;
    // Digit 0 is the least significant here, the reverse of the numbering in FieldOfDigit, so this
    // loop counts up.
    for (int digit = 0; digit < kNarrowDigits; ++digit) {
        const int shift = digit * kDigitBits;
        if ((differ >> shift & kDigitMask) != 0)
            RadixPass(entries, scratch, counts, descending,
                      [shift](const NarrowEntry& e) { return uint32_t(e.key >> shift & kDigitMask); });
    }
}

// Changes ASCII letters only and ignores the locale, so the bytes of a multibyte UTF-8 character
// pass through untouched.
char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Replaces one character by one, so a "\r\n" becomes two spaces.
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
    // Checked before the casts: both values are unsigned, so a stored 0xFFFFFFFF counts as too
    // large and never becomes column -1.
    if (column >= uint32_t(ConnListColumnCount) ||
        (order != uint32_t(ConnSortOrder::Ascending) && order != uint32_t(ConnSortOrder::Descending)))
        return sort;
    sort.column = int(column);
    sort.order = ConnSortOrder(order);
    return sort;
}

// Returns a copy and leaves sort alone, so a caller that keeps it gets the order back when the
// column is shown again.
ConnSort ShownSort(const ConnSort& sort, ConnExtraColumns shown)
{
    return sort.Active() && ShowsColumn(shown, sort.column) ? sort : ConnSort{};
}

ConnSort NextSort(const ConnSort& current, int column)
{
    if (column < 0 || column >= ConnListColumnCount)
        return current;
    // An inactive sort counts as no sort even when its column field happens to match, so the first
    // click always starts ascending.
    if (!current.Active() || current.column != column)
        return {column, ConnSortOrder::Ascending};
    if (current.order == ConnSortOrder::Ascending)
        return {column, ConnSortOrder::Descending};
    return {};
}

// Uses the same KeyOf as Arrange, so the two agree on the order. An extra column gives default
// keys and thus 0; CompareDetails is for those.
int CompareByColumn(const ConnKey& a, const ConnKey& b, int column)
{
    const TextRanks& ranks = Ranks();
    const auto order = KeyOf(a, column, ranks) <=> KeyOf(b, column, ranks);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

int CompareDetails(const ConnDetail* a, const ConnDetail* b, int column)
{
    const std::string* textA = DetailText(a, column);
    const std::string* textB = DetailText(b, column);
    if (column == ColProcess || column == ColUser) {
        const bool hasA = textA && !textA->empty();
        const bool hasB = textB && !textB->empty();
        // Two rows without a text are equal, and one without sorts before one with. Past this
        // point both pointers are valid.
        if (!hasA || !hasB)
            return hasA == hasB ? 0 : hasA ? 1 : -1;
        const int order = textA->compare(*textB);
        return order < 0 ? -1 : order > 0 ? 1 : 0;
    }
    const auto order = DetailKeyOf(a, column) <=> DetailKeyOf(b, column);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

// Clearing these vectors keeps their capacity, which is what saves the allocations. One arranger
// must not run Arrange on two threads at once, as both would write here.
struct ConnRowArranger::Buffers
{
    std::vector<NarrowEntry> narrow;
    std::vector<NarrowEntry> narrowScratch;
    std::vector<SortEntry> entries;
    std::vector<SortEntry> scratch;
    std::vector<uint32_t> counts;
};

ConnRowArranger::ConnRowArranger() : m_buffers(std::make_unique<Buffers>()) {}

// Defined here and not in the header because unique_ptr needs the complete Buffers to delete it.
ConnRowArranger::~ConnRowArranger() = default;

void ConnRowArranger::Arrange(const std::vector<ConnKey>& keys, const ConnSort& sort,
                              const std::vector<uint8_t>* shown, std::vector<uint32_t>& rows,
                              const ConnRowDetails* details)
{
    rows.clear();
    rows.reserve(keys.size());
    // Collects the rows in ascending table order; the stable sorts below rely on that to keep ties
    // in table order.
    for (uint32_t i = 0; i < keys.size(); ++i)
        if (!shown || (*shown)[i])
            rows.push_back(i);
    if (!sort.Active())
        return;
    const TextRanks& ranks = Ranks();
    const bool descending = sort.order == ConnSortOrder::Descending;
    const bool extra = IsExtraColumn(sort.column);
    std::unordered_map<std::string_view, uint32_t> textRanks;
    // Ranks only the rows that passed the filter, so a rank means nothing outside this call.
    if (extra && details && (sort.column == ColProcess || sort.column == ColUser))
        textRanks = TextRanksOf(rows, *details, sort.column);
    const auto keyOf = [&](uint32_t row) {
        if (!extra)
            return KeyOf(keys[row], sort.column, ranks);
        // Without details every key is the same, so no digit differs, no pass runs and the table
        // order stays.
        return details ? DetailKeyOf((*details)[row], sort.column, &textRanks) : ColumnKey{};
    };
    Buffers& b = *m_buffers;
    b.narrow.clear();
    bool narrow = true;
    // Tries the narrow form first. A single key that does not fit drops the attempt; rows has not
    // been written yet, so the wide path can start from it again.
    for (const uint32_t row : rows) {
        uint64_t key = 0;
        if (!Narrow(keyOf(row), key)) {
            narrow = false;
            break;
        }
        b.narrow.push_back({key, row});
    }
    if (narrow) {
        RadixSort(b.narrow, descending, b.narrowScratch, b.counts);
        // Every row was pushed, so narrow and rows have the same length and each element is
        // overwritten.
        for (size_t i = 0; i < b.narrow.size(); ++i)
            rows[i] = b.narrow[i].row;
        return;
    }
    b.entries.clear();
    for (const uint32_t row : rows)
        b.entries.push_back({keyOf(row), row});
    RadixSort(b.entries, descending, b.scratch, b.counts);
    for (size_t i = 0; i < b.entries.size(); ++i)
        rows[i] = b.entries[i].row;
}

std::vector<uint32_t> ArrangeRows(const std::vector<ConnKey>& keys, const ConnSort& sort,
                                  const std::vector<uint8_t>* shown, const ConnRowDetails* details)
{
    std::vector<uint32_t> rows;
    // The arranger is a temporary, so its buffers are allocated and freed on every call; a caller
    // that sorts repeatedly should keep a ConnRowArranger.
    ConnRowArranger().Arrange(keys, sort, shown, rows, details);
    return rows;
}

ConnSearch::ConnSearch(const std::string& text) : m_text(text), m_needle(text)
{
    // Only the needle is folded; m_text stays as typed for Text().
    std::transform(m_needle.begin(), m_needle.end(), m_needle.begin(), Lower);
}

bool ConnSearch::MatchesTexts(std::string_view texts) const
{
    if (m_needle.empty())
        return true;
    // No text the list shows holds a NUL, so a search text with one matches nothing.
    if (m_needle.find(kSearchTextEnd) != std::string::npos)
        return false;
    // Expects texts to be folded already. In "tcp\0" followed by "80\0" a search for "p8" finds
    // nothing, because the NUL stands between them.
    return texts.find(m_needle) != std::string_view::npos;
}

bool ConnSearch::Matches(const ConnKey& key, bool convertPorts, PortNameCache* names,
                         InterfaceNameCache* zones, const ConnDetail* detail,
                         ConnExtraColumns shownColumns) const
{
    // Answered before the texts are built, which is the costly part.
    if (m_needle.empty())
        return true;
    std::string texts;
    AppendSearchTexts(texts, key, convertPorts, names, zones, detail, shownColumns);
    return MatchesTexts(texts);
}

void AppendSearchTexts(std::string& texts, const ConnKey& key, bool convertPorts, PortNameCache* names,
                       InterfaceNameCache* zones, const ConnDetail* detail, ConnExtraColumns shownColumns)
{
    const auto append = [&texts](const std::string& text) {
        // Adds to texts without clearing it, so a caller that wants one row alone must pass an
        // empty string.
        std::transform(text.begin(), text.end(), std::back_inserter(texts), Lower);
        texts += kSearchTextEnd;
    };
    for (int column = 0; column < ConnColumnCount; ++column)
        append(ConnColumnText(key, column, convertPorts, names, zones));
    if (!detail)
        return;
    // The extra columns are numbered straight after the basic ones, so the two loops together
    // cover each list column once.
    for (int column = ConnColumnCount; column < ConnListColumnCount; ++column)
        if (ShowsColumn(shownColumns, column))
            append(ConnDetailText(*detail, column));
}

std::string TabSeparatedText(const std::vector<std::string>& headings,
                             const std::vector<std::vector<std::string>>& rows)
{
    std::string text;
    const auto line = [&text](const std::vector<std::string>& cells) {
        for (size_t i = 0; i < cells.size(); ++i) {
            // The tab goes before every cell but the first, so no line ends in one. Headings {"A",
            // "B"} and a row {"x\ty", "1"} give "A\tB\nx y\t1\n".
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
