#pragma once

#include <chrono>
#include <cstddef>

namespace kesmo {

struct WaitResult {
    enum class Kind {
        Event,    // events[index] is set
        Readable, // the line has bytes waiting (or room for bytes, when that was waited for)
        PortGone, // the line hung up or its descriptor is no longer valid
        Timeout,
        Failed,
    };
    Kind kind = Kind::Timeout;
    std::size_t index = 0;
    int error = 0; // Failed: the errno behind it
};

// One wait on system objects (descriptors, handles), which a clock runs: for the timeout it is
// given, or for none at all when the clock only looks.
class Waiter {
public:
    virtual ~Waiter() = default;
    virtual WaitResult waitFor(std::chrono::milliseconds timeout) = 0;
};

} // namespace kesmo
