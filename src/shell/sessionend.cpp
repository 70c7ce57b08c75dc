/*
 * Carries termination signals from the handler to the event loop, where the window can be ended by
 * ordinary code. The handler writes one byte to g_pipe, the notifier wakes onReadable(), and
 * received() leads to endSession(). The desktop session's end calls endSession() directly.
 */
#include "sessionend.h"

#include "mainwindow.h"

#include <QGuiApplication>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#if QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif

namespace rira {

namespace {

    // [0] written by the handler, [1] read on the event loop.
    std::array<int, 2> g_pipe { -1, -1 };
    constexpr std::array<int, 3> kSignals { SIGTERM, SIGINT, SIGHUP };

    extern "C" void onTerminationSignal(int signalNumber)
    {
        // write() may change errno, which the interrupted code may be about to read.
        const int saved = errno;
        const char byte = static_cast<char>(signalNumber);
        // Only async-signal-safe calls here; a full pipe means a signal is already waiting.
        [[maybe_unused]] const ssize_t written = ::write(g_pipe[0], &byte, 1);
        errno = saved;
    }

} // namespace

TerminationSignals::TerminationSignals(QObject* parent)
    : QObject(parent)
{
    // Without the socket pair no handler is installed, and the signals keep the effect they had.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe.data()) != 0)
        return;
    ::fcntl(g_pipe[0], F_SETFL, ::fcntl(g_pipe[0], F_GETFL) | O_NONBLOCK);
    m_notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::onReadable);

    // Installed last, so the handler finds the pair already open.
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : kSignals)
        ::sigaction(signalNumber, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    // The handlers go first, so that none writes to a closed descriptor; the notifier goes before
    // the descriptor it watches.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : kSignals)
        ::sigaction(signalNumber, &action, nullptr);
    delete m_notifier;
    for (int& fd : g_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void TerminationSignals::onReadable()
{
    // One byte is one signal; the notifier fires again while more are waiting.
    char byte = 0;
    if (::read(g_pipe[1], &byte, 1) == 1)
        emit received(static_cast<unsigned char>(byte));
}

void EndSessionOnTermination(frmMediaViewer& window)
{
    auto* watcher = new TerminationSignals(&window);
    QObject::connect(watcher, &TerminationSignals::received, &window, &frmMediaViewer::endSession);
#if QT_CONFIG(sessionmanager)
    // Direct, so that endSession() has run before the session manager's request returns.
    QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest, &window,
        [&window](QSessionManager&) { window.endSession(); }, Qt::DirectConnection);
#endif
}

} // namespace rira
