// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/conn/ConnSearchRows.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace corvale {

namespace {

constexpr uint32_t kNoSlot = std::numeric_limits<uint32_t>::max(); // a row whose texts are not made
constexpr size_t kFirstCapacity = 64;

// Every field of the key, any of which may show in a text. A row is told apart from the one its
// texts were made for by this alone: that costs no look at the texts while the rows stay in step.
uint64_t RowKeyHash(const ConnKey& key)
{
    constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    constexpr int kHalf = 32;
    uint64_t hash = 0;
    const auto mix = [&hash](uint64_t value) {
        hash = (hash ^ value) * kMultiplier;
        hash ^= hash >> kHalf;
    };
    mix(uint64_t(key.localAddr) << kHalf | key.remoteAddr);
    mix(uint64_t(key.localPort) << kHalf | key.remotePort);
    mix(uint64_t(key.state) << kHalf | uint64_t(key.udp) << 8 | uint64_t(key.family));
    mix(key.scopeId);
    for (const Ip6Bytes* addr : {&key.localAddr6, &key.remoteAddr6}) {
        uint64_t words[2];
        std::memcpy(words, addr->data(), sizeof words);
        mix(words[0]);
        mix(words[1]);
    }
    return hash;
}

// The values the extra columns' texts are made of (the age shows nowhere).
bool SameValues(const ConnDetail& a, const ConnDetail& b)
{
    return a.pid == b.pid && a.hasTraffic == b.hasTraffic && a.sent == b.sent && a.received == b.received &&
           a.hasRate == b.hasRate && a.rate == b.rate && a.program == b.program && a.user == b.user;
}

} // namespace

// A row's place in the list, read for every row on each refresh: small, in the list's order.
struct ConnSearchRows::Entry
{
    uint64_t keyHash = 0;
    uint32_t slot = kNoSlot;
    bool made = false;
    bool matched = false;
};

// What a row's texts were made of, and the texts; looked at only when they may have changed.
struct ConnSearchRows::Row
{
    std::unique_ptr<ConnDetail> detail; // the extra columns' values, for a row made with details
    std::string folded;                 // AppendSearchTexts's
};

// The list's rows as slots in a gap buffer: a refresh's rows come and go at ascending indices, so
// its edits cost one pass over the list, not one each.
class ConnSearchRows::Slots
{
public:
    size_t Size() const { return m_slots.size() - GapLength(); }
    Entry& operator[](size_t index) { return m_slots[index < m_gapBegin ? index : index + GapLength()]; }

    void Insert(size_t index)
    {
        if (GapLength() == 0)
            Grow();
        MoveGap(index);
        m_slots[m_gapBegin++] = Entry{};
    }
    Entry Erase(size_t index)
    {
        MoveGap(index);
        return m_slots[m_gapEnd++];
    }
    void Clear()
    {
        m_gapBegin = 0;
        m_gapEnd = m_slots.size();
    }

private:
    size_t GapLength() const { return m_gapEnd - m_gapBegin; }
    void MoveGap(size_t index)
    {
        if (index < m_gapBegin) {
            std::move_backward(m_slots.begin() + ptrdiff_t(index), m_slots.begin() + ptrdiff_t(m_gapBegin),
                               m_slots.begin() + ptrdiff_t(m_gapEnd));
            m_gapEnd -= m_gapBegin - index;
            m_gapBegin = index;
        } else if (index > m_gapBegin) {
            const size_t count = index - m_gapBegin;
            std::move(m_slots.begin() + ptrdiff_t(m_gapEnd), m_slots.begin() + ptrdiff_t(m_gapEnd + count),
                      m_slots.begin() + ptrdiff_t(m_gapBegin));
            m_gapBegin += count;
            m_gapEnd += count;
        }
    }
    void Grow()
    {
        std::vector<Entry> grown(std::max(kFirstCapacity, 2 * m_slots.size()));
        std::copy(m_slots.begin(), m_slots.begin() + ptrdiff_t(m_gapBegin), grown.begin());
        const size_t tail = m_slots.size() - m_gapEnd;
        std::copy(m_slots.begin() + ptrdiff_t(m_gapEnd), m_slots.end(), grown.end() - ptrdiff_t(tail));
        m_gapEnd = grown.size() - tail;
        m_slots.swap(grown);
    }

    std::vector<Entry> m_slots; // [0, m_gapBegin) and [m_gapEnd, end) hold the rows
    size_t m_gapBegin = 0;
    size_t m_gapEnd = 0;
};

ConnSearchRows::ConnSearchRows() : m_list(std::make_unique<Slots>()) {}

ConnSearchRows::~ConnSearchRows() = default;

void ConnSearchRows::Insert(size_t row)
{
    if (row <= m_list->Size())
        m_list->Insert(row);
}

void ConnSearchRows::Erase(size_t row)
{
    if (row >= m_list->Size())
        return;
    if (const uint32_t slot = m_list->Erase(row).slot; slot != kNoSlot)
        m_free.push_back(slot);
}

void ConnSearchRows::Clear()
{
    m_list->Clear();
    m_rows.clear();
    m_free.clear();
    m_anyDetail = false;
}

size_t ConnSearchRows::Size() const
{
    return m_list->Size();
}

void ConnSearchRows::Remake()
{
    for (size_t row = 0; row < m_list->Size(); ++row)
        (*m_list)[row].made = false;
}

ConnSearchRows::Row& ConnSearchRows::Take(uint32_t& slot)
{
    if (slot != kNoSlot)
        return m_rows[slot];
    if (!m_free.empty()) {
        slot = m_free.back();
        m_free.pop_back();
    } else {
        slot = uint32_t(m_rows.size());
        m_rows.emplace_back();
    }
    return m_rows[slot];
}

void ConnSearchRows::Make(Row& row, const ConnKey& key, const ConnDetail* detail,
                          const ConnSearchTexts& texts)
{
    m_anyDetail = m_anyDetail || detail;
    if (!detail)
        row.detail.reset();
    else if (row.detail)
        *row.detail = *detail;
    else
        row.detail = std::make_unique<ConnDetail>(*detail);
    row.folded.clear();
    AppendSearchTexts(row.folded, key, texts.convertPorts, texts.names, texts.zones, detail, texts.shown);
}

void ConnSearchRows::Match(const std::vector<ConnKey>& keys, const ConnRowDetails* details,
                           const ConnSearch& search, const ConnSearchTexts& texts,
                           std::vector<uint8_t>& shown)
{
    m_made = 0;
    if (keys.size() != m_list->Size()) {
        Clear();
        for (size_t row = 0; row < keys.size(); ++row)
            m_list->Insert(row);
    }
    // Texts of another form, or made with details that are not given now: every row's are made again.
    if (texts.convertPorts != m_convertPorts || texts.shown != m_shown || (!details && m_anyDetail)) {
        Remake();
        m_convertPorts = texts.convertPorts;
        m_shown = texts.shown;
        m_anyDetail = false;
    }
    const bool sameSearch = search.Text() == m_search;
    shown.resize(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        Entry& entry = (*m_list)[i];
        const uint64_t keyHash = RowKeyHash(keys[i]);
        const ConnDetail* detail = details ? (*details)[i] : nullptr;
        bool changed = !entry.made || entry.keyHash != keyHash;
        if (!changed && details) {
            const Row& row = m_rows[entry.slot];
            changed = !row.detail != !detail || (detail && !SameValues(*row.detail, *detail));
        }
        if (changed) {
            Row& row = Take(entry.slot);
            Make(row, keys[i], detail, texts);
            entry.keyHash = keyHash;
            entry.made = true;
            entry.matched = search.MatchesTexts(row.folded);
            ++m_made;
        } else if (!sameSearch) {
            entry.matched = search.MatchesTexts(m_rows[entry.slot].folded);
        }
        shown[i] = entry.matched;
    }
    m_search = search.Text();
}

} // namespace corvale
