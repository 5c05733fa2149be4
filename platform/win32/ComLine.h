#pragma once

#include "platform/Line.h"
#include "platform/win32/HandleWait.h"

#include <windows.h>

namespace kesmo {

// A COM port opened for overlapped I/O. An overlapped WaitCommEvent stays posted between
// waits; its event is the comm event the transport waits on beside its own.
class ComLine final : public Line, private win32::WaitSide {
public:
    // Receive-character and clear-to-send, the transport's mask.
    static constexpr DWORD kEventMask = EV_RXCHAR | EV_CTS;
    static constexpr DWORD kQueueSize = 115200;

    ComLine();
    ~ComLine() override;

    LineResult open(const std::string& path) override;
    void close() override;
    bool isOpen() const override { return m_port != INVALID_HANDLE_VALUE; }
    LineResult readState() override;
    LineResult writeState(const LineSettings& settings) override;
    LineResult purge(bool input = true, bool output = true) override;
    LineResult status(LineStatus& out) override;
    LineResult read(std::span<std::uint8_t> out, std::size_t& got) override;
    LineResult write(std::span<const std::uint8_t> bytes, Clock& clock,
                     Clock::Duration timeout) override;
    WaitResult wait(Clock& clock, std::span<Event* const> events, Clock::Duration timeout) override;
    std::intptr_t native() const override { return reinterpret_cast<std::intptr_t>(m_port); }

    // The settings as last read or written (tests read them back).
    const DCB& state() const { return m_state; }

protected:
    LineResult writeSome(std::span<const std::uint8_t> bytes, std::size_t& done) override;
    LineResult waitForRoom(Clock& clock, Clock::Duration timeout) override;

private:
    WaitResult arm(HANDLE& handle) override;
    WaitResult signalled() override;
    // Ends a posted WaitCommEvent, so that its record may be reused or freed.
    void cancelWait();
    // Runs one overlapped call to its end: what it did, or the error it failed with.
    LineResult finish(BOOL started, OVERLAPPED& ov, DWORD& done);

    HANDLE m_port = INVALID_HANDLE_VALUE;
    HANDLE m_commEvent = nullptr, m_ioEvent = nullptr;
    OVERLAPPED m_waitOv{};
    DWORD m_eventsSeen = 0;
    bool m_waitPosted = false;
    DCB m_state{};
    bool m_haveState = false;
};

} // namespace kesmo
