// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <mutex>

class QObject;

namespace corvale {

// The way back to a window object from a thread that may outlive it (a detached look-up): calls
// posted while the object is there run later on its thread; once the object has cancelled the
// guard, on its way out, posts are dropped. Neither side waits for the other.
class PostGuard
{
public:
    explicit PostGuard(QObject* receiver) : m_pReceiver(receiver) {}
    PostGuard(const PostGuard&) = delete;
    PostGuard& operator=(const PostGuard&) = delete;

    // From the receiver's thread, before it goes.
    void Cancel();
    // From any thread: queues call to the receiver's thread; false when it has gone.
    bool Post(std::function<void()> call);

private:
    std::mutex m_lock;
    QObject* m_pReceiver;
};

} // namespace corvale
