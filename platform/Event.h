#pragma once

#include "platform/Clock.h"

#include <cstdint>
#include <span>

namespace kesmo {

// A manual-reset event: it stays signalled until reset, and a wait on the line sees it beside
// the line (an eventfd on Linux).
class Event {
public:
    Event();
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // False when the system object could not be created.
    bool valid() const;
    // The system object behind it (a descriptor on Linux).
    std::intptr_t native() const { return m_native; }

    void set();
    void reset();
    bool isSet() const;

private:
    std::intptr_t m_native;
};

// Waits until one of the events is set or the timeout passes; lower indices win.
WaitResult waitForEvents(Clock& clock, std::span<Event* const> events, Clock::Duration timeout);

} // namespace kesmo
