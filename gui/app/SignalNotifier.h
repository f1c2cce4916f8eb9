// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QSocketNotifier;

namespace corvale {

// Turns SIGTERM and SIGINT into a signal on the event loop: the handler only writes the signal's
// number into a socket pair, which the loop reads.
class SignalNotifier : public QObject
{
    Q_OBJECT

public:
    explicit SignalNotifier(QObject* parent = nullptr);
    ~SignalNotifier() override;

    // Whether the handlers are installed (a socket pair could be made).
    bool IsActive() const { return m_pNotifier != nullptr; }

signals:
    void terminationRequested(int signalNumber);

private:
    void OnReadable();

    QSocketNotifier* m_pNotifier = nullptr;
};

} // namespace corvale
