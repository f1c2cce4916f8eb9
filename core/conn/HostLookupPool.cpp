// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/conn/HostLookupPool.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace corvale {

struct HostLookupPool::Shared
{
    HostNameLookup lookup;
    size_t maxThreads = 0;

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<HostLookupRequest> queue;
    size_t threads = 0;
    size_t idle = 0;
    bool closed = false;

    // Apart from the queue's lock, so that the destructor never waits for a look-up.
    std::mutex deliverMutex;
    Deliver deliver;
};

HostLookupPool::HostLookupPool(HostNameLookup lookup, Deliver deliver, size_t maxThreads)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->lookup = std::move(lookup);
    m_shared->deliver = std::move(deliver);
    m_shared->maxThreads = maxThreads == 0 ? 1 : maxThreads;
}

HostLookupPool::~HostLookupPool()
{
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->closed = true;
        m_shared->queue.clear();
    }
    m_shared->wake.notify_all();
    // Waits only while a worker hands an answer over; the receiver goes with the callback.
    std::lock_guard lock(m_shared->deliverMutex);
    m_shared->deliver = nullptr;
}

void HostLookupPool::Request(HostLookupRequest request)
{
    std::unique_lock lock(m_shared->mutex);
    m_shared->queue.push_back(std::move(request));
    if (m_shared->queue.size() <= m_shared->idle || m_shared->threads >= m_shared->maxThreads) {
        lock.unlock();
        m_shared->wake.notify_one();
        return;
    }
    try {
        std::thread(Work, m_shared).detach();
        ++m_shared->threads;
    } catch (const std::system_error&) {
        // No thread to be had: the workers there are take it, and without one the field keeps
        // its numeric form.
        if (m_shared->threads == 0)
            m_shared->queue.clear();
    }
}

void HostLookupPool::DropQueued()
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->queue.clear();
}

void HostLookupPool::Work(const std::shared_ptr<Shared>& shared)
{
    std::unique_lock lock(shared->mutex);
    for (;;) {
        ++shared->idle;
        shared->wake.wait(lock, [&] { return shared->closed || !shared->queue.empty(); });
        --shared->idle;
        if (shared->closed)
            break;
        const HostLookupRequest request = shared->queue.front();
        shared->queue.pop_front();
        lock.unlock();

        HostLookupAnswer answer{request.visit, request.field, request.address, {}};
        if (!shared->lookup(request.address, answer.name))
            answer.name.clear();
        {
            std::lock_guard deliverLock(shared->deliverMutex);
            if (shared->deliver)
                shared->deliver(std::move(answer));
        }
        lock.lock();
    }
    --shared->threads;
}

} // namespace corvale
