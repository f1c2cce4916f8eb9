// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/SignalNotifier.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace corvale {

namespace {

// The signal handler writes to the first end and the notifier watches the second; -1 means there
// is no pair. They are global because a signal handler is given no object.
int g_fds[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGINT};

// Runs in signal context, where write() is allowed but emitting a Qt signal is not. SIGTERM, for
// instance, travels as the byte 15. errno is restored for the code that was interrupted.
void OnSignal(int number)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] ssize_t n = ::write(g_fds[0], &byte, 1);
    errno = saved;
}

void SetHandler(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : kSignals)
        ::sigaction(number, &action, nullptr);
}

} // namespace

SignalNotifier::SignalNotifier(QObject* parent) : QObject(parent)
{
    if (g_fds[0] >= 0)
        return; // one per process: the handler writes to a single pair
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_fds) != 0) {
        g_fds[0] = g_fds[1] = -1;
        return;
    }
    m_pNotifier = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, this);
    connect(m_pNotifier, &QSocketNotifier::activated, this, &SignalNotifier::OnReadable);
    // Installed last, once the pair is open and watched.
    SetHandler(OnSignal);
}

SignalNotifier::~SignalNotifier()
{
    if (m_pNotifier == nullptr)
        return;
    // The default handling comes back before the descriptors close, so that a late signal does not
    // write to a closed one.
    SetHandler(SIG_DFL);
    delete m_pNotifier;
    ::close(g_fds[0]);
    ::close(g_fds[1]);
    g_fds[0] = g_fds[1] = -1;
}

void SignalNotifier::OnReadable()
{
    unsigned char byte = 0;
    // The sockets do not block, so the loop ends once the queued bytes are read, with one emission
    // for each.
    while (::read(g_fds[1], &byte, 1) == 1)
        emit terminationRequested(byte);
}

} // namespace corvale
