/*
 * Carries termination signals out of the handler through a socket pair: onSignal writes the signal
 * number as one byte, and slReadSignal reads it from the event loop and emits it.
 */
#include "platform/iunixsignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// The handler writes to index 0 and the notifier watches index 1; global because a signal handler
// is given no object.
int g_signalFds[2] = { -1, -1 };

void onSignal(int signal)
{
    // Async-signal-safe: one byte into the pipe, read on the GUI thread.
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_signalFds[0], &byte, 1);
}
} // namespace

IUnixSignals::IUnixSignals(QObject *parent)
    : QObject(parent)
{
    // Without the pair no handler is installed.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalFds) != 0)
        return;
    m_notifier = new QSocketNotifier(g_signalFds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &IUnixSignals::slReadSignal);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : { SIGTERM, SIGINT, SIGHUP })
        ::sigaction(signal, &action, nullptr);
}

IUnixSignals::~IUnixSignals()
{
    for (int signal : { SIGTERM, SIGINT, SIGHUP })
        std::signal(signal, SIG_DFL);
}

void IUnixSignals::slReadSignal()
{
    char byte = 0;
    if (::read(g_signalFds[1], &byte, 1) == 1)
        emit sgTerminate(int(byte));
}
