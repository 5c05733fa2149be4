/*
 * Builds a poll() set of up to eight event descriptors followed by one line descriptor and turns
 * the outcome into a WaitResult. The helpers fill a pollfd array and hand a PollWaiter to the
 * clock; its waitFor polls and reports the first ready entry by priority.
 */
#include "platform/PollWait.h"

#include <array>
#include <cerrno>

namespace kesmo {

namespace {

constexpr std::size_t kMaxEvents = 8;

// A signal ends poll() early; wait out the rest of the timeout.
int pollFor(std::span<pollfd> fds, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Rounding up keeps a sub-millisecond remainder from becoming a zero timeout; once time is
        // gone, poll runs once with 0.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now())
                .count();
        const int n = ::poll(fds.data(), static_cast<nfds_t>(fds.size()),
                             left > 0 ? static_cast<int>(left) : 0);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

} // namespace

WaitResult PollWaiter::waitFor(std::chrono::milliseconds timeout) {
    const int n = pollFor(m_fds, timeout);
    if (n < 0)
        return {WaitResult::Kind::Failed, 0, errno};
    if (n == 0)
        return {WaitResult::Kind::Timeout, 0};
    // Events are checked first, lowest index first; the line sits right after them, at index
    // m_events.
    for (std::size_t i = 0; i < m_events; ++i)
        if (m_fds[i].revents & POLLIN)
            return {WaitResult::Kind::Event, i};
    if (m_fds.size() > m_events) {
        const short line = m_fds[m_events].revents;
        // Bytes still waiting are read before a hang-up is noticed; no room is left after one.
        if (line & POLLIN)
            return {WaitResult::Kind::Readable, 0};
        if (line & (POLLHUP | POLLERR | POLLNVAL))
            return {WaitResult::Kind::PortGone, 0};
        // POLLOUT is how waitForRoomOn, whose only entry is the line, learns there is room.
        if (line & POLLOUT)
            return {WaitResult::Kind::Readable, 0};
    }
    return {WaitResult::Kind::Failed, 0, EIO};
}

WaitResult waitForAny(Clock& clock, std::span<Event* const> events, int fd,
                      Clock::Duration timeout) {
    if (events.size() > kMaxEvents)
        return {WaitResult::Kind::Failed, 0, EINVAL};
    std::array<pollfd, kMaxEvents + 1> fds{};
    for (std::size_t i = 0; i < events.size(); ++i)
        fds[i] = {static_cast<int>(events[i]->native()), POLLIN, 0};
    // poll() skips negative descriptors.
    fds[events.size()] = {fd, POLLIN, 0};
    PollWaiter waiter(std::span(fds.data(), events.size() + 1), events.size());
    return clock.wait(waiter, timeout);
}

WaitResult waitForRoomOn(Clock& clock, int fd, Clock::Duration timeout) {
    pollfd p{fd, POLLOUT, 0};
    PollWaiter waiter(std::span(&p, 1), 0);
    return clock.wait(waiter, timeout);
}

WaitResult waitForEvents(Clock& clock, std::span<Event* const> events, Clock::Duration timeout) {
    return waitForAny(clock, events, -1, timeout);
}

} // namespace kesmo
