/*
 * The production clock: the real steady clock, a real sleep, and a wait handed straight to the
 * waiter's own timed wait.
 */
#include "platform/Clock.h"

#include <thread>

namespace kesmo {

Clock::TimePoint SteadyClock::now() const {
    return std::chrono::steady_clock::now();
}

void SteadyClock::sleep(Duration d) {
    std::this_thread::sleep_for(d);
}

WaitResult SteadyClock::wait(Waiter& waiter, Duration timeout) {
    return waiter.waitFor(timeout);
}

Clock& steadyClock() {
    static SteadyClock clock;
    return clock;
}

} // namespace kesmo
