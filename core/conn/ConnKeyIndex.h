// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conn/ConnTypes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace corvale {

// A 64-bit finaliser that spreads every input bit over the result.
inline uint64_t HashMix(uint64_t x)
{
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return x;
}

// The sixteen bytes of an IPv6 address folded into one word to hash, a scope mixed in.
inline uint64_t FoldAddress6(const Ip6Bytes& bytes, uint32_t scope = 0)
{
    uint64_t hi = 0, lo = 0;
    std::memcpy(&hi, bytes.data(), 8);
    std::memcpy(&lo, bytes.data() + 8, 8);
    return HashMix(hi ^ (uint64_t(scope) << 16)) ^ lo;
}

// A hash that agrees with KeysEqual: equal keys hash alike. Inline: the refresh hashes every row
// and every item.
inline uint64_t KeyHash(const ConnKey& key)
{
    const auto pair = [](uint32_t hi, uint32_t lo) { return (uint64_t(hi) << 32) | lo; };
    if (key.IsV6()) {
        const uint64_t local =
            HashMix(FoldAddress6(key.localAddr6, key.scopeId) ^ key.localPort ^ (uint64_t(key.udp) << 40));
        if (key.udp)
            return local;
        const uint64_t remote = FoldAddress6(key.remoteAddr6) ^ key.remotePort ^ (uint64_t(key.state) << 48);
        return HashMix(local ^ remote * 0x9e3779b97f4a7c15ULL);
    }
    const uint64_t local = pair(key.localAddr, key.localPort) ^ (uint64_t(key.udp) << 40);
    if (key.udp)
        return HashMix(local);
    // One multiply folds the remote fields in; the finaliser spreads the sum.
    const uint64_t remote = pair(key.remoteAddr, key.remotePort) * 0x9e3779b97f4a7c15ULL;
    return HashMix(local ^ remote ^ (uint64_t(key.state) << 48));
}

// Open-addressing index of keys held by the caller, compared with KeysEqual. It stands in for the
// linear searches of the refresh.
class ConnKeyIndex
{
public:
    static constexpr uint32_t npos = UINT32_MAX;

    // Indexes keys, removing from it (in place, order kept) every key equal to an earlier one.
    // The index refers to keys, which must stay as they are while it is used.
    void IndexDistinct(std::vector<ConnKey>& keys);
    // The index of the indexed key equal to key, or npos; hash is KeyHash(key).
    uint32_t Find(const ConnKey& key, uint64_t hash) const;
    uint32_t Find(const ConnKey& key) const { return Find(key, KeyHash(key)); }
    // Starts loading the slot of a hash ahead of its Find: a large index misses the cache.
    void Prefetch(uint64_t hash) const { __builtin_prefetch(&m_slots[size_t(hash) & m_mask]); }

    static constexpr size_t kPrefetchAhead = 16;

private:
    struct Slot
    {
        uint32_t tag = 0;
        uint32_t index = npos;
    };

    void Reset(const ConnKey* keys, size_t count);
    uint32_t Insert(uint32_t i, uint64_t hash);

    const ConnKey* m_keys = nullptr;
    std::vector<Slot> m_slots;
    size_t m_mask = 0;
    std::vector<uint64_t> m_hashes;
};

// Open-addressing index of entries 0..n-1 by a 64-bit hash of each, duplicates kept. Visit walks
// the entries whose hash is the one asked for, in ascending order (they were placed in that order
// along one probe sequence), until the visitor answers true.
class ConnHashIndex
{
public:
    void Build(const std::vector<uint64_t>& hashes);
    template <class F> void Visit(uint64_t hash, F&& visit) const
    {
        if (m_slots.empty())
            return;
        for (size_t pos = size_t(hash) & m_mask;; pos = (pos + 1) & m_mask) {
            const uint32_t entry = m_slots[pos];
            if (entry == ConnKeyIndex::npos)
                return;
            if ((*m_hashes)[entry] == hash && visit(entry))
                return;
        }
    }

private:
    const std::vector<uint64_t>* m_hashes = nullptr;
    std::vector<uint32_t> m_slots;
    size_t m_mask = 0;
};

} // namespace corvale
