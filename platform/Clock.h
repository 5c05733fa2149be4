#pragma once

#include "platform/Wait.h"

#include <chrono>

namespace kesmo {

// Time as the transports see it: now, sleeping, and the timeout of a wait on the line and the
// transport's events. Tests inject a fake so retries and time-outs run in virtual time.
class Clock {
public:
    using Duration = std::chrono::milliseconds;
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~Clock() = default;
    virtual TimePoint now() const = 0;
    virtual void sleep(Duration d) = 0;
    // Runs the wait for at most `timeout`.
    virtual WaitResult wait(Waiter& waiter, Duration timeout) = 0;
};

class SteadyClock final : public Clock {
public:
    TimePoint now() const override;
    void sleep(Duration d) override;
    WaitResult wait(Waiter& waiter, Duration timeout) override;
};

// The clock of production code.
Clock& steadyClock();

} // namespace kesmo
