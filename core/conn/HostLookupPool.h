// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conn/IpAddress.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace corvale {

// A reverse look-up as LookupHostName does it: true and the name when an entry names the address.
using HostNameLookup = std::function<bool(const IpAddress& addr, std::string& name)>;

// One look-up; visit and field are the asker's marks, handed back with the answer.
struct HostLookupRequest
{
    uint64_t visit = 0;
    int field = 0;
    IpAddress address;
};

struct HostLookupAnswer
{
    uint64_t visit = 0;
    int field = 0;
    IpAddress address;
    std::string name; // empty when no entry names the address
};

// Reverse look-ups on a few worker threads. A look-up may block for seconds, so the workers hold
// nothing of the owner's but the shared queue: the destructor waits for no look-up, only for an
// answer being handed over at that moment, and after it no answer is handed over any more.
class HostLookupPool
{
public:
    // Called on a worker thread for every answer, until the pool is destroyed.
    using Deliver = std::function<void(HostLookupAnswer answer)>;

    static constexpr size_t kDefaultThreads = 2; // a page's local and remote address side by side

    HostLookupPool(HostNameLookup lookup, Deliver deliver, size_t maxThreads = kDefaultThreads);
    ~HostLookupPool();
    HostLookupPool(const HostLookupPool&) = delete;
    HostLookupPool& operator=(const HostLookupPool&) = delete;

    void Request(HostLookupRequest request);
    // Forgets the requests no worker has taken yet; look-ups under way still answer.
    void DropQueued();

private:
    struct Shared;
    static void Work(const std::shared_ptr<Shared>& shared);

    std::shared_ptr<Shared> m_shared;
};

} // namespace corvale
