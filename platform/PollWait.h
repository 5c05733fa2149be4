#pragma once

#include "platform/Clock.h"
#include "platform/Event.h"

#include <cerrno>
#include <cstddef>
#include <poll.h>
#include <span>
#include <sys/types.h>

namespace kesmo {

// poll() over descriptors, as a clock runs it: the first `events` descriptors are the
// transport's events, the one after them, when there is one, the line.
class PollWaiter final : public Waiter {
public:
    PollWaiter(std::span<pollfd> fds, std::size_t events) : m_fds(fds), m_events(events) {}
    WaitResult waitFor(std::chrono::milliseconds timeout) override;

private:
    std::span<pollfd> m_fds;
    std::size_t m_events;
};

// Waits until one of the events is set, the descriptor `fd` (or -1 for none) becomes readable
// or goes away, or the timeout passes. Events win over the descriptor, and lower indices over
// higher.
WaitResult waitForAny(Clock& clock, std::span<Event* const> events, int fd,
                      Clock::Duration timeout);
// Runs a non-blocking write call again after a signal: the bytes it took (0 when there was no
// room), or -1 with errno set when it failed.
template <class Call> ssize_t writeWithoutBlocking(Call call) {
    for (;;) {
        const ssize_t n = call();
        if (n >= 0)
            return n;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        if (errno != EINTR)
            return -1;
    }
}
// Waits until `fd` has room for bytes or goes away, or the timeout passes.
WaitResult waitForRoomOn(Clock& clock, int fd, Clock::Duration timeout);

} // namespace kesmo
