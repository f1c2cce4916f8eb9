// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <functional>
#include <memory>

class QObject;

namespace corvale {

class PostGuard;

// A manager dialog's slow platform call (an ARP request, a DHCP client run) on a thread of its
// own, so that the dialog stays responsive meanwhile. The thread holds only the state shared here,
// never the dialog: the dialog does not wait for it when it closes, and once the worker is gone
// (with its dialog) nothing the thread hands back arrives. What the call itself uses (the
// IpHelper) must outlive the call.
class ManageWorker
{
public:
    // The thread's side.
    class Channel
    {
    public:
        // Queues call to the receiver's thread; false once the receiver has gone.
        bool Post(std::function<void()> call);
        // Whether anyone still waits for the answer: false once the receiver has gone.
        bool Wanted() const;

    private:
        friend class ManageWorker;
        struct Shared;
        explicit Channel(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}
        std::shared_ptr<Shared> m_shared;
    };

    // The receiver owns the worker (a member of the dialog).
    explicit ManageWorker(QObject* receiver);
    ~ManageWorker();
    ManageWorker(const ManageWorker&) = delete;
    ManageWorker& operator=(const ManageWorker&) = delete;

    // Runs work on a new thread, then finished on the receiver's thread (unless it has gone). One
    // run at a time: false, and nothing started, while one is under way.
    bool Start(std::function<void(Channel&)> work, std::function<void()> finished);
    bool Busy() const { return m_bBusy; }

    // Runs that have not ended yet, over all dialogs.
    static int Running();

private:
    std::shared_ptr<Channel::Shared> m_shared;
    bool m_bBusy = false;
};

} // namespace corvale
