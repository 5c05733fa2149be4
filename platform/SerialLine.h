#pragma once

#include "platform/Line.h"

#include <termios.h>

namespace kesmo {

// Raw mode with the settings over `t`; false for a rate or data width termios cannot set.
bool composeTermios(termios& t, const LineSettings& settings);

// A serial line on termios, opened exclusively, in raw mode and non-blocking; the transport
// waits on it and its events with poll().
class SerialLine : public Line {
public:
    SerialLine() = default;
    ~SerialLine() override;

    LineResult open(const std::string& path) override;
    void close() override;
    bool isOpen() const override { return m_fd >= 0; }
    LineResult readState() override;
    LineResult writeState(const LineSettings& settings) override;
    // On a pseudo-terminal, output means what the other end has not read yet.
    LineResult purge(bool input = true, bool output = true) override;
    LineResult status(LineStatus& out) override;
    LineResult read(std::span<std::uint8_t> out, std::size_t& got) override;
    WaitResult wait(Clock& clock, std::span<Event* const> events, Clock::Duration timeout) override;
    std::intptr_t native() const override { return m_fd; }

    int fd() const { return m_fd; }
    // The settings as last read or written (tests read them back).
    const termios& state() const { return m_state; }

protected:
    LineResult writeSome(std::span<const std::uint8_t> bytes, std::size_t& done) override;
    LineResult waitForRoom(Clock& clock, Clock::Duration timeout) override;

private:
    int m_fd = -1;
    termios m_state{};
    bool m_haveState = false;
    int m_frameCount = 0, m_overrunCount = 0, m_parityCount = 0, m_breakCount = 0;
};

} // namespace kesmo
