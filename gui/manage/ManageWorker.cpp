// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/manage/ManageWorker.h"

#include "gui/tools/PostGuard.h"

#include <thread>

namespace corvale {

namespace {

std::atomic<int> g_running{0};

} // namespace

struct ManageWorker::Channel::Shared
{
    explicit Shared(QObject* receiver) : guard(receiver) {}
    PostGuard guard;
    std::atomic<bool> gone{false};
};

bool ManageWorker::Channel::Post(std::function<void()> call)
{
    return m_shared->guard.Post(std::move(call));
}

bool ManageWorker::Channel::Wanted() const
{
    return !m_shared->gone.load();
}

ManageWorker::ManageWorker(QObject* receiver) : m_shared(std::make_shared<Channel::Shared>(receiver)) {}

ManageWorker::~ManageWorker()
{
    m_shared->gone = true;
    m_shared->guard.Cancel();
}

bool ManageWorker::Start(std::function<void(Channel&)> work, std::function<void()> finished)
{
    if (m_bBusy)
        return false;
    m_bBusy = true;
    ++g_running;
    // The posted end runs only while the receiver, and so this worker, is there.
    auto end = [this, finished = std::move(finished)] {
        m_bBusy = false;
        finished();
    };
    std::thread([channel = Channel(m_shared), work = std::move(work), end = std::move(end)]() mutable {
        {
            // Everything the run holds goes before it counts as ended.
            Channel own = std::move(channel);
            auto job = std::move(work);
            auto done = std::move(end);
            job(own);
            own.Post(std::move(done));
        }
        --g_running;
    }).detach();
    return true;
}

int ManageWorker::Running()
{
    return g_running.load();
}

} // namespace corvale
