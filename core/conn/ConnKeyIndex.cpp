#include "core/conn/ConnKeyIndex.h"

#include <cstring>

namespace corvale {

namespace {

inline uint64_t Mix(uint64_t x)
{
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return x;
}

uint64_t Pair(uint32_t hi, uint32_t lo)
{
    return (uint64_t(hi) << 32) | lo;
}

// The sixteen address bytes folded into 64 bits, the scope mixed in.
uint64_t Fold6(const Ip6Bytes& bytes, uint32_t scope)
{
    uint64_t hi = 0, lo = 0;
    std::memcpy(&hi, bytes.data(), 8);
    std::memcpy(&lo, bytes.data() + 8, 8);
    return Mix(hi ^ (uint64_t(scope) << 16)) ^ lo;
}

} // namespace

uint64_t HashMix(uint64_t x)
{
    return Mix(x);
}

uint64_t KeyHash(const ConnKey& key)
{
    if (key.IsV6()) {
        const uint64_t local =
            Mix(Fold6(key.localAddr6, key.scopeId) ^ key.localPort ^ (uint64_t(key.udp) << 40));
        if (key.udp)
            return local;
        const uint64_t remote = Fold6(key.remoteAddr6, 0) ^ key.remotePort ^ (uint64_t(key.state) << 48);
        return Mix(local ^ remote * 0x9e3779b97f4a7c15ULL);
    }
    const uint64_t local = Pair(key.localAddr, key.localPort) ^ (uint64_t(key.udp) << 40);
    if (key.udp)
        return Mix(local);
    // One multiply folds the remote fields in; the finaliser spreads the sum.
    const uint64_t remote = Pair(key.remoteAddr, key.remotePort) * 0x9e3779b97f4a7c15ULL;
    return Mix(local ^ remote ^ (uint64_t(key.state) << 48));
}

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
