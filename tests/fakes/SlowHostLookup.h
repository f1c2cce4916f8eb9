// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conn/AddressText.h"
#include "core/conn/HostLookupPool.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace corvale::test {

// A resolver that waits on a slow server: each reverse look-up blocks until Release (or for at
// most two seconds), then answers from a table of names keyed by address text. Shared with the
// look-up function, since a worker may still be inside it when the test is over.
class SlowHostLookup
{
public:
    static constexpr std::chrono::seconds kBlockBound{2};

    explicit SlowHostLookup(std::map<std::string, std::string> names) : m_names(std::move(names)) {}

    static std::shared_ptr<SlowHostLookup> Make(std::map<std::string, std::string> names)
    {
        return std::make_shared<SlowHostLookup>(std::move(names));
    }

    static HostNameLookup Lookup(std::shared_ptr<SlowHostLookup> self)
    {
        return [self](const IpAddress& addr, std::string& name) { return self->Answer(addr, name); };
    }

    // Lets every waiting and later look-up answer at once.
    void Release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_changed.notify_all();
    }

    int Calls()
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    int Returned()
    {
        std::lock_guard lock(m_mutex);
        return m_returned;
    }
    // Until `count` look-ups have started (or returned); false when the bound passes first.
    bool WaitForCalls(int count, std::chrono::milliseconds bound = std::chrono::seconds(5))
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, bound, [&] { return m_calls >= count; });
    }
    bool WaitForReturned(int count, std::chrono::milliseconds bound = std::chrono::seconds(5))
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, bound, [&] { return m_returned >= count; });
    }

private:
    bool Answer(const IpAddress& addr, std::string& name)
    {
        std::unique_lock lock(m_mutex);
        ++m_calls;
        m_changed.notify_all();
        m_changed.wait_for(lock, kBlockBound, [&] { return m_released; });
        ++m_returned;
        m_changed.notify_all();
        const auto it = m_names.find(AddressText(addr));
        if (it == m_names.end())
            return false;
        name = it->second;
        return true;
    }

    const std::map<std::string, std::string> m_names;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_released = false;
    int m_calls = 0;
    int m_returned = 0;
};

} // namespace corvale::test
