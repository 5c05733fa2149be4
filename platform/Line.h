#pragma once

#include "platform/Clock.h"
#include "platform/Event.h"
#include "platform/Wait.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace kesmo {

enum class Parity { None, Odd, Even, Mark, Space };
enum class StopBits { One, OneAndHalf, Two };

struct LineSettings {
    unsigned baud = 115200;
    Parity parity = Parity::None;
    int dataBits = 8;
    StopBits stopBits = StopBits::One;
};

// The outcome of one call on the line. Gone: the device went away (hang-up, unplugged);
// Failed: any other failure. `error` is the errno behind it.
struct LineResult {
    enum class Kind { Ok, Gone, Failed };
    Kind kind = Kind::Ok;
    int error = 0;
    bool ok() const { return kind == Kind::Ok; }
};

// Line error flags seen since the last query.
namespace lineerror {
inline constexpr unsigned kFrame = 1, kOverrun = 2, kParity = 4, kBreak = 8;
}

struct LineStatus {
    std::size_t waiting = 0;
    unsigned errors = 0;
};

// The system's path of a port name, or the name itself when it is already a path or a network
// address (tcp://HOST:PORT, rfc2217://HOST:PORT).
std::string portPath(std::string_view name);
// The trailing decimal digits of a port name or path ("ttyUSB3" is 3); 0 when there are none.
int portNumber(std::string_view name);

// A line the serial transport carries frames over: a serial port, or a serial device server
// reached over the network. Each kind knows how to wait on itself together with the
// transport's events, so that the transport's algorithm is written once above them all.
class Line {
public:
    Line() = default;
    virtual ~Line() = default;
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;

    virtual LineResult open(const std::string& path) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // Reads the current line settings; writeState applies `settings` over them, raw mode,
    // receiver on, modem lines ignored, RTS held on.
    virtual LineResult readState() = 0;
    virtual LineResult writeState(const LineSettings& settings) = 0;

    // Discards pending input and/or output.
    virtual LineResult purge(bool input = true, bool output = true) = 0;
    // Bytes waiting and line errors; Gone once the other end hung up.
    virtual LineResult status(LineStatus& out) = 0;
    // Reads what is there without blocking; `got` may be 0.
    virtual LineResult read(std::span<std::uint8_t> out, std::size_t& got) = 0;
    // Hands every byte over, waiting for room for at most `timeout`.
    virtual LineResult write(std::span<const std::uint8_t> bytes, Clock& clock,
                             Clock::Duration timeout);

    // Waits until one of the events is set, the line has bytes to read or goes away, or the
    // timeout passes. Events win over the line, and lower indices over higher.
    virtual WaitResult wait(Clock& clock, std::span<Event* const> events,
                            Clock::Duration timeout) = 0;
    // The system object behind the line (a descriptor on Linux), for a tool that waits on it
    // beside objects of its own.
    virtual std::intptr_t native() const = 0;

protected:
    // Hands over what fits now without blocking; `done` may be 0.
    virtual LineResult writeSome(std::span<const std::uint8_t> bytes, std::size_t& done) = 0;
    // Waits for room to write for at most `timeout`; Ok also when the time ran out.
    virtual LineResult waitForRoom(Clock& clock, Clock::Duration timeout) = 0;
};

// A serial port of this system (termios on Linux).
std::unique_ptr<Line> makeSerialLine();

} // namespace kesmo
