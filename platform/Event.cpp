/*
 * A Linux event on an eventfd: set adds to its counter, reset drains it, and it counts as set
 * while the counter is nonzero.
 */
#include "platform/Event.h"

#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace kesmo {

// Nonblocking, so reset on an unset event returns at once instead of waiting for a set.
Event::Event() : m_native(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

Event::~Event() {
    if (valid())
        ::close(static_cast<int>(m_native));
}

bool Event::valid() const {
    return m_native >= 0;
}

void Event::set() {
    if (!valid())
        return;
    const std::uint64_t one = 1;
    // Fails only when the counter is saturated, which is signalled all the same.
    [[maybe_unused]] const auto n = ::write(static_cast<int>(m_native), &one, sizeof one);
}

void Event::reset() {
    if (!valid())
        return;
    std::uint64_t count = 0;
    // One read returns the whole counter and sets it to zero.
    [[maybe_unused]] const auto n = ::read(static_cast<int>(m_native), &count, sizeof count);
}

bool Event::isSet() const {
    if (!valid())
        return false;
    pollfd p{static_cast<int>(m_native), POLLIN, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0;
}

} // namespace kesmo
