/*
 * Keeps virtual time as an atomic millisecond count that sleep and timed-out waits advance instead
 * of blocking, each yielding afterwards; wait polls with a zero timeout, and only a Timeout result
 * moves the clock, by the whole timeout.
 */
#include "tests/support/FakeClock.h"

#include <thread>

namespace kesmo {

Clock::TimePoint FakeClock::now() const {
    return TimePoint{} + elapsed();
}

void FakeClock::sleep(Duration d) {
    advance(d);
    // Let the other threads run, as a real sleep would.
    std::this_thread::yield();
}

WaitResult FakeClock::wait(Waiter& waiter, Duration timeout) {
    const WaitResult r = waiter.waitFor(Duration::zero());
    if (r.kind == WaitResult::Kind::Timeout) {
        advance(timeout);
        ++m_timedOutWaits;
        std::this_thread::yield();
    }
    return r;
}

void FakeClock::advance(Duration d) {
    m_elapsedMs += d.count();
}

Clock::Duration FakeClock::elapsed() const {
    return Duration{m_elapsedMs.load()};
}

} // namespace kesmo
