// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/IpHelper.h"

#include <QMetaObject>
#include <QObject>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <utility>

namespace corvale {

// One read of a view's data at a time. Inline when the platform answers at once; otherwise on one
// worker thread, the finished read handed back on the window's thread. A request made while a read
// is under way runs once, after that read has been applied.
//
// A view plans the read from its model (plan), the worker fills it touching nothing but the read
// and the IpHelper (run), and the view applies it (apply). The owner is the view: results are posted
// to it, so they are dropped once it is gone, and the destructor waits for the worker.
template <class Read> class ViewReader
{
public:
    ViewReader(QObject* owner, IpHelper& ip, std::function<Read()> plan,
               std::function<void(Read&, IpHelper&)> run, std::function<void(Read&)> apply)
        : m_owner(owner), m_ip(ip), m_plan(std::move(plan)), m_run(std::move(run)), m_apply(std::move(apply)),
          m_bBackground(ip.ReadsMayBlock())
    {
        m_pool.setMaxThreadCount(1);
    }
    ~ViewReader() { m_pool.waitForDone(); }
    ViewReader(const ViewReader&) = delete;
    ViewReader& operator=(const ViewReader&) = delete;

    void Request()
    {
        if (!m_bBackground) {
            Read read = m_plan();
            m_run(read, m_ip);
            m_apply(read);
            return;
        }
        if (m_bInFlight) {
            m_bPending = true;
            return;
        }
        Start(m_plan());
    }
    // Once the read being applied is done, another one follows (the model found it overtaken).
    void RequestAgain() { m_bPending = true; }

    bool InFlight() const { return m_bInFlight; }
    bool Background() const { return m_bBackground; }
    void SetBackground(bool on) { m_bBackground = on; }
    void WaitForDone() { m_pool.waitForDone(); }

private:
    void Start(Read plan)
    {
        m_bInFlight = true;
        auto read = std::make_shared<Read>(std::move(plan));
        m_pool.start([this, read] {
            m_run(*read, m_ip);
            QMetaObject::invokeMethod(
                m_owner,
                [this, read] {
                    m_bInFlight = false;
                    m_apply(*read);
                    if (std::exchange(m_bPending, false))
                        Request();
                },
                Qt::QueuedConnection);
        });
    }

    QObject* m_owner;
    IpHelper& m_ip;
    std::function<Read()> m_plan;
    std::function<void(Read&, IpHelper&)> m_run;
    std::function<void(Read&)> m_apply;
    bool m_bBackground;
    bool m_bInFlight = false;
    bool m_bPending = false;
    QThreadPool m_pool; // one worker: reads never overlap
};

} // namespace corvale
