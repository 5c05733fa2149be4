/*
 * Waits on transport events and an optional line object with one WaitForMultipleObjects call, and
 * maps Win32 error codes to errno values and line results. Each pass of the waiter re-arms the
 * line through WaitSide::arm and puts its handle after the events. Events are checked first, then
 * any result arm already gave, then the line's signal through WaitSide::signalled. A line signal
 * with nothing to report restarts the pass until the deadline.
 */
#include "platform/win32/HandleWait.h"

#include <array>
#include <cerrno>

namespace kesmo::win32 {

namespace {

// Far below the system's limit of 64 objects.
constexpr std::size_t kMaxEvents = 8;

class HandleWaiter final : public Waiter {
public:
    HandleWaiter(std::span<Event* const> events, WaitSide* line) : m_events(events), m_line(line) {}

    WaitResult waitFor(std::chrono::milliseconds timeout) override {
        using Steady = std::chrono::steady_clock;
        // The deadline is fixed once, so repeated passes after empty line signals do not stretch
        // the total wait.
        const auto end = Steady::now() + timeout;
        // One slot beyond the events holds the line handle, which is rewritten on every pass.
        std::array<HANDLE, kMaxEvents + 1> handles{};
        for (std::size_t i = 0; i < m_events.size(); ++i)
            handles[i] = reinterpret_cast<HANDLE>(m_events[i]->native());
        for (;;) {
            HANDLE lineHandle = nullptr;
            // Without a line, the default result stands for Timeout, meaning nothing is ready yet.
            const WaitResult early = m_line ? m_line->arm(lineHandle) : WaitResult{};
            std::size_t count = m_events.size();
            if (lineHandle != nullptr)
                handles[count++] = lineHandle;
            // Rounding up means that 0.3 ms left still waits 1 ms instead of returning at once.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Steady::now());
            // When arm already has a result, the wait only polls, so a set event still wins over
            // the line.
            const DWORD ms = early.kind != WaitResult::Kind::Timeout || left.count() <= 0
                                 ? 0
                                 : static_cast<DWORD>(left.count());
            // With no handles at all, the rest of the timeout is slept out, unless arm already
            // gave a result.
            if (count == 0) {
                if (early.kind != WaitResult::Kind::Timeout)
                    return early;
                ::Sleep(ms);
                return {WaitResult::Kind::Timeout, 0};
            }
            const DWORD r =
                ::WaitForMultipleObjects(static_cast<DWORD>(count), handles.data(), FALSE, ms);
            // Indices below the event count are events; WAIT_OBJECT_0 + i names event i.
            if (r < WAIT_OBJECT_0 + m_events.size())
                return {WaitResult::Kind::Event, r - WAIT_OBJECT_0};
            if (early.kind != WaitResult::Kind::Timeout)
                return early;
            // The line handle sits right after the events.
            if (r == WAIT_OBJECT_0 + m_events.size() && lineHandle != nullptr) {
                const WaitResult got = m_line->signalled();
                if (got.kind != WaitResult::Kind::Timeout)
                    return got;
                // A line event with nothing to read (a modem line changed): wait on.
                if (Steady::now() < end)
                    continue;
                return {WaitResult::Kind::Timeout, 0};
            }
            if (r == WAIT_TIMEOUT)
                return {WaitResult::Kind::Timeout, 0};
            // Any other return, such as WAIT_FAILED, is reported with the thread's last error.
            return {WaitResult::Kind::Failed, 0, errnoOf(::GetLastError())};
        }
    }

private:
    std::span<Event* const> m_events;
    WaitSide* m_line;
};

} // namespace

int errnoOf(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        // Access denied and sharing violations both mean that another holder has the object, read
        // here as busy.
        return EBUSY;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    case ERROR_BAD_COMMAND:
    case ERROR_NOT_READY:
    case ERROR_DEVICE_NOT_CONNECTED:
        return ENODEV;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
        return EPIPE;
    case ERROR_INVALID_PARAMETER:
        return EINVAL;
    case ERROR_SEM_TIMEOUT:
    // WAIT_TIMEOUT is not an error code, but it maps the same way when passed in.
    case WAIT_TIMEOUT:
        return ETIMEDOUT;
    case ERROR_OPERATION_ABORTED:
        return ECANCELED;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    default:
        return EIO;
    }
}

bool goneError(DWORD error) {
    // Access denied, invalid handle and bad command are what a vanished device gives; not
    // ready and broken pipe are what Wine and some USB-serial drivers give for it.
    return error == ERROR_ACCESS_DENIED || error == ERROR_INVALID_HANDLE ||
           error == ERROR_BAD_COMMAND || error == ERROR_NOT_READY || error == ERROR_BROKEN_PIPE;
}

LineResult lineFailure(DWORD error) {
    if (goneError(error))
        return {LineResult::Kind::Gone, errnoOf(error) == EBUSY ? ENODEV : errnoOf(error)};
    return {LineResult::Kind::Failed, errnoOf(error)};
}

WaitResult waitOnHandles(Clock& clock, std::span<Event* const> events, WaitSide* line,
                         Clock::Duration timeout) {
    // More events than the handle array holds fail with EINVAL before any wait starts.
    if (events.size() > kMaxEvents)
        return {WaitResult::Kind::Failed, 0, EINVAL};
    // The waiter borrows the span and the line, so both must outlive this call.
    HandleWaiter waiter(events, line);
    return clock.wait(waiter, timeout);
}

} // namespace kesmo::win32
