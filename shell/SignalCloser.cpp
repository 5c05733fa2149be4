/*
 * Turns SIGTERM and SIGINT into a normal close of the window. The constructor opens a non-blocking
 * pipe and installs a handler that only writes one byte to it. A socket notifier on the read end
 * then runs arrived() in the event loop, which empties the pipe and closes the window. The pipe is
 * a single global, so only the first instance sets this up and only that instance tears it down.
 */
#include "shell/SignalCloser.h"

#include <QSocketNotifier>
#include <QWidget>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace kesmo {

namespace {

// One closer per process: the handler can reach nothing but this pipe.
int g_pipe[2] = {-1, -1};

extern "C" void onCloseSignal(int signal) {
    // errno is saved and restored so that the interrupted code sees its own value after the write.
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal);
    // A full pipe already holds a close request.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

void install(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls that the signal interrupted resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

} // namespace

SignalCloser::SignalCloser(QWidget& window) : QObject(&window), m_window(window) {
    // A second closer, or a failed pipe2, leaves m_notifier null, so its destructor does nothing.
    if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalCloser::arrived);
    install(onCloseSignal);
}

SignalCloser::~SignalCloser() {
    if (m_notifier == nullptr)
        return;
    // Default handling comes back before the pipe closes, so no later signal writes to a closed
    // descriptor.
    install(SIG_DFL);
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void SignalCloser::arrived() {
    unsigned char drained[64];
    // Several signals may have queued bytes. Reading until the non-blocking read fails empties
    // them all, and a single close follows.
    while (::read(g_pipe[0], drained, sizeof drained) > 0) {
    }
    m_window.close();
}

} // namespace kesmo
