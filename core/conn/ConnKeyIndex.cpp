// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/conn/ConnKeyIndex.h"

namespace corvale {

void ConnKeyIndex::IndexDistinct(std::vector<ConnKey>& keys)
{
    Reset(keys.data(), keys.size());
    m_hashes.resize(keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        m_hashes[i] = KeyHash(keys[i]);
    uint32_t kept = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (i + kPrefetchAhead < keys.size())
            Prefetch(m_hashes[i + kPrefetchAhead]);
        // Slots refer to the kept keys below `kept`, which later keys never overwrite.
        if (kept != i)
            keys[kept] = keys[i];
        if (Insert(kept, m_hashes[i]) == kept)
            ++kept;
    }
    keys.resize(kept);
}

void ConnKeyIndex::Reset(const ConnKey* keys, size_t count)
{
    m_keys = keys;
    size_t capacity = 16;
    while (capacity < count * 2)
        capacity *= 2;
    m_slots.assign(capacity, Slot{});
    m_mask = capacity - 1;
}

// Indexes keys[i] unless an equal key is indexed already; answers the index of that one, or i.
// The table is kept at most half full, so the probe always ends.
uint32_t ConnKeyIndex::Insert(uint32_t i, uint64_t h)
{
    const ConnKey& key = m_keys[i];
    const uint32_t tag = uint32_t(h >> 32);
    for (size_t pos = size_t(h) & m_mask;; pos = (pos + 1) & m_mask) {
        Slot& slot = m_slots[pos];
        if (slot.index == npos) {
            slot = {tag, i};
            return i;
        }
        if (slot.tag == tag && KeysEqual(m_keys[slot.index], key))
            return slot.index;
    }
}

uint32_t ConnKeyIndex::Find(const ConnKey& key, uint64_t h) const
{
    if (m_slots.empty())
        return npos;
    const uint32_t tag = uint32_t(h >> 32);
    for (size_t pos = size_t(h) & m_mask;; pos = (pos + 1) & m_mask) {
        const Slot& slot = m_slots[pos];
        if (slot.index == npos)
            return npos;
        if (slot.tag == tag && KeysEqual(m_keys[slot.index], key))
            return slot.index;
    }
}

void ConnHashIndex::Build(const std::vector<uint64_t>& hashes)
{
    m_hashes = &hashes;
    size_t capacity = 16;
    while (capacity < hashes.size() * 2)
        capacity *= 2;
    m_slots.assign(capacity, ConnKeyIndex::npos);
    m_mask = capacity - 1;
    for (size_t i = 0; i < hashes.size(); ++i) {
        size_t pos = size_t(hashes[i]) & m_mask;
        while (m_slots[pos] != ConnKeyIndex::npos)
            pos = (pos + 1) & m_mask;
        m_slots[pos] = uint32_t(i);
    }
}

} // namespace corvale
