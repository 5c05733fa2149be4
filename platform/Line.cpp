/*
 * Line helpers: the number at the end of a port name, and a write that goes on until every byte is
 * out or one deadline passes.
 */
#include "platform/Line.h"

#include <atomic>
#include <cctype>
#include <cerrno>

namespace kesmo {

int portNumber(std::string_view name) {
    std::size_t start = name.size();
    while (start > 0 && std::isdigit(static_cast<unsigned char>(name[start - 1])))
        --start;
    int number = 0;
    // Only the trailing digits count: "COM12" gives 12, a name without them 0; stopping at
    // 100000000 keeps the value within int.
    for (std::size_t i = start; i < name.size() && number < 100000000; ++i)
        number = number * 10 + (name[i] - '0');
    return number;
}

LineResult Line::write(std::span<const std::uint8_t> bytes, Clock& clock, Clock::Duration timeout) {
    // The deadline is fixed once, so each wait gets only what is left of the one overall timeout.
    const Clock::TimePoint end = clock.now() + timeout;
    std::size_t done = 0;
    while (done < bytes.size()) {
        std::size_t n = 0;
        if (const LineResult r = writeSome(bytes.subspan(done), n); !r.ok())
            return r;
        // Progress goes straight to the next write; only a write that took nothing waits for room,
        // and with no time left it fails with ETIMEDOUT.
        if (n > 0) {
            done += n;
            continue;
        }
        const auto left = std::chrono::duration_cast<Clock::Duration>(end - clock.now());
        if (left <= Clock::Duration::zero())
            return {LineResult::Kind::Failed, ETIMEDOUT};
        if (const LineResult r = waitForRoom(clock, left); !r.ok())
            return r;
    }
    return {};
}

} // namespace kesmo
