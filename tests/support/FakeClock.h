#pragma once

#include "platform/Clock.h"

#include <atomic>
#include <cstdint>

namespace kesmo {

// Virtual time: sleeping advances it at once; a wait looks without blocking and, when nothing
// is ready, advances it by the whole timeout.
class FakeClock final : public Clock {
public:
    TimePoint now() const override;
    void sleep(Duration d) override;
    WaitResult wait(Waiter& waiter, Duration timeout) override;

    void advance(Duration d);
    // Virtual time elapsed since construction.
    Duration elapsed() const;
    // Waits that found nothing ready and ran into their timeout.
    std::uint64_t timedOutWaits() const { return m_timedOutWaits.load(); }

private:
    std::atomic<std::int64_t> m_elapsedMs{0};
    std::atomic<std::uint64_t> m_timedOutWaits{0};
};

} // namespace kesmo
