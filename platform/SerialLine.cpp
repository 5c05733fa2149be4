/*
 * Drives a serial device through termios and ioctl on one non-blocking descriptor. open takes the
 * device exclusively and records the driver's error counters as a baseline. readState must succeed
 * before writeState, which builds raw settings over the read state with composeTermios. status
 * reports the bytes waiting and which counters moved since the last look. read, writeSome,
 * waitForRoom and wait map errno values to LineResult kinds, with the device-loss errors as Gone.
 */
#include "platform/SerialLine.h"

#include "platform/PollWait.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace kesmo {

namespace {

// The errors by which a line tells that its device is no longer there.
bool deviceGone(int error) {
    return error == EIO || error == ENXIO || error == ENODEV || error == EBADF || error == EPIPE ||
           error == ENOENT;
}

// Keeps the errno in the result and picks Gone or Failed by it.
LineResult failure(int error) {
    return {deviceGone(error) ? LineResult::Kind::Gone : LineResult::Kind::Failed, error};
}

LineResult lastFailure() {
    return failure(errno);
}

// Only the rates listed map. Any other baud, for example 14400, returns false and leaves `out`
// untouched.
bool speedFor(unsigned baud, speed_t& out) {
    struct Rate {
        unsigned baud;
        speed_t speed;
    };
    static constexpr Rate kRates[] = {
        {110, B110},       {300, B300},       {600, B600},       {1200, B1200},     {2400, B2400},
        {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
        {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
    };
    for (const Rate& r : kRates)
        if (r.baud == baud) {
            out = r.speed;
            return true;
        }
    return false;
}

// Only 5 to 8 data bits map to a termios size; anything else returns false.
bool sizeFor(int dataBits, tcflag_t& out) {
    switch (dataBits) {
    case 5:
        out = CS5;
        return true;
    case 6:
        out = CS6;
        return true;
    case 7:
        out = CS7;
        return true;
    case 8:
        out = CS8;
        return true;
    default:
        return false;
    }
}

} // namespace

// A name with a slash is used as given; "ttyUSB0" becomes "/dev/ttyUSB0".
std::string portPath(std::string_view name) {
    if (name.find('/') != std::string_view::npos)
        return std::string(name);
    return "/dev/" + std::string(name);
}

std::unique_ptr<Line> makeSerialLine() {
    return std::make_unique<SerialLine>();
}

SerialLine::~SerialLine() {
    close();
}

LineResult SerialLine::open(const std::string& path) {
    close();
    // O_NOCTTY stops the device becoming the controlling terminal. O_NONBLOCK makes open and later
    // reads return at once instead of waiting.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return lastFailure();
    // Exclusive use: later opens of the same line fail with EBUSY.
    if (::ioctl(fd, TIOCEXCL) != 0) {
        // errno is saved before close can overwrite it.
        const int error = errno;
        ::close(fd);
        return {LineResult::Kind::Failed, error};
    }
    m_fd = fd;
    // State read from an earlier descriptor does not carry over, so writeState fails until
    // readState runs on this one.
    m_haveState = false;
    // Baselines let status report only errors counted after open. If the ioctl is unsupported,
    // status skips the comparison too.
    serial_icounter_struct counts{};
    if (::ioctl(m_fd, TIOCGICOUNT, &counts) == 0) {
        m_frameCount = counts.frame;
        m_overrunCount = counts.overrun + counts.buf_overrun;
        m_parityCount = counts.parity;
        m_breakCount = counts.brk;
    }
    return {};
}

void SerialLine::close() {
    if (m_fd >= 0) {
        ::ioctl(m_fd, TIOCNXCL);
        ::close(m_fd);
    }
    m_fd = -1;
    m_haveState = false;
}

LineResult SerialLine::readState() {
    if (::tcgetattr(m_fd, &m_state) != 0)
        return lastFailure();
    m_haveState = true;
    return {};
}

bool composeTermios(termios& t, const LineSettings& settings) {
    speed_t speed{};
    tcflag_t size{};
    if (!speedFor(settings.baud, speed) || !sizeFor(settings.dataBits, size))
        return false;
    ::cfmakeraw(&t);
    // Clears size, parity, stop-bit and hardware flow bits first, so only the settings' choices
    // remain. CLOCAL ignores the modem control lines and CREAD turns the receiver on.
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    t.c_cflag |= size | CLOCAL | CREAD;
    switch (settings.parity) {
    case Parity::None:
        break;
    case Parity::Odd:
        t.c_cflag |= PARENB | PARODD;
        break;
    case Parity::Even:
        t.c_cflag |= PARENB;
        break;
    case Parity::Mark:
        // With CMSPAR the parity bit is fixed: always 1 with PARODD (mark), always 0 without it
        // (space).
        t.c_cflag |= PARENB | CMSPAR | PARODD;
        break;
    case Parity::Space:
        t.c_cflag |= PARENB | CMSPAR;
        break;
    }
    // termios has no one and a half: two stop bits is what a UART sends for it.
    if (settings.stopBits != StopBits::One)
        t.c_cflag |= CSTOPB;
    // With a minimum of one byte an empty non-blocking read says EAGAIN, and 0 means hang-up.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    // False when either direction's speed cannot be set.
    return ::cfsetispeed(&t, speed) == 0 && ::cfsetospeed(&t, speed) == 0;
}

// Works on a copy, so m_state changes only after tcsetattr succeeds; a rejected setting leaves it
// as it was.
LineResult SerialLine::writeState(const LineSettings& settings) {
    if (!m_haveState)
        return {LineResult::Kind::Failed, EINVAL};
    termios t = m_state;
    if (!composeTermios(t, settings))
        return {LineResult::Kind::Failed, EINVAL};
    if (::tcsetattr(m_fd, TCSANOW, &t) != 0)
        return lastFailure();
    m_state = t;

    // Pseudo-terminals and some adapters have no modem lines; that is not a failure.
    const int rts = TIOCM_RTS;
    // Raises RTS after the settings take effect.
    if (::ioctl(m_fd, TIOCMBIS, &rts) != 0 && errno != ENOTTY && errno != EINVAL)
        return lastFailure();
    return {};
}

LineResult SerialLine::purge(bool input, bool output) {
    // Example: input only gives TCIFLUSH. Neither makes no call and returns success.
    const int which = input && output ? TCIOFLUSH : input ? TCIFLUSH : TCOFLUSH;
    if ((input || output) && ::tcflush(m_fd, which) != 0)
        return lastFailure();
    return {};
}

LineResult SerialLine::status(LineStatus& out) {
    out = {};
    if (m_fd < 0)
        return {LineResult::Kind::Gone, EBADF};
    pollfd p{m_fd, POLLIN, 0};
    // A zero-timeout poll catches a hang-up or error before FIONREAD is asked.
    if (::poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
        return {LineResult::Kind::Gone, EIO};
    int waiting = 0;
    if (::ioctl(m_fd, FIONREAD, &waiting) != 0)
        return lastFailure();
    // A negative count is treated as nothing waiting.
    out.waiting = waiting > 0 ? static_cast<std::size_t>(waiting) : 0;

    serial_icounter_struct counts{};
    if (::ioctl(m_fd, TIOCGICOUNT, &counts) == 0) {
        // Hardware and buffer overruns are summed, matching the baseline taken in open.
        const int overrun = counts.overrun + counts.buf_overrun;
        // A flag is set when its counter moved since open or the last status; for example, frame
        // going from 3 to 5 sets kFrame. The baselines then advance, so each error is reported
        // once.
        if (counts.frame != m_frameCount)
            out.errors |= lineerror::kFrame;
        if (overrun != m_overrunCount)
            out.errors |= lineerror::kOverrun;
        if (counts.parity != m_parityCount)
            out.errors |= lineerror::kParity;
        if (counts.brk != m_breakCount)
            out.errors |= lineerror::kBreak;
        m_frameCount = counts.frame;
        m_overrunCount = overrun;
        m_parityCount = counts.parity;
        m_breakCount = counts.brk;
    }
    return {};
}

LineResult SerialLine::read(std::span<std::uint8_t> out, std::size_t& got) {
    got = 0;
    for (;;) {
        const ssize_t n = ::read(m_fd, out.data(), out.size());
        // A 0 from a zero-length read is success with nothing read. Otherwise, with VMIN at 1, a 0
        // means the device hung up.
        if (n > 0 || (n == 0 && out.empty())) {
            got = static_cast<std::size_t>(n);
            return {};
        }
        if (n == 0)
            return {LineResult::Kind::Gone, EIO};
        // Nothing waiting is success with got 0.
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return {};
        if (errno != EINTR)
            return lastFailure();
    }
}

LineResult SerialLine::writeSome(std::span<const std::uint8_t> bytes, std::size_t& done) {
    const ssize_t n =
        writeWithoutBlocking([&] { return ::write(m_fd, bytes.data(), bytes.size()); });
    // done is 0 both when there was no room and on failure.
    done = n > 0 ? static_cast<std::size_t>(n) : 0;
    return n < 0 ? lastFailure() : LineResult{};
}

LineResult SerialLine::waitForRoom(Clock& clock, Clock::Duration timeout) {
    const WaitResult r = waitForRoomOn(clock, m_fd, timeout);
    if (r.kind == WaitResult::Kind::Failed)
        return failure(r.error);
    // Readable and Timeout both come back as success, so the next writeSome shows whether room
    // appeared.
    return r.kind == WaitResult::Kind::PortGone ? LineResult{LineResult::Kind::Gone, EIO}
                                                : LineResult{};
}

WaitResult SerialLine::wait(Clock& clock, std::span<Event* const> events, Clock::Duration timeout) {
    return waitForAny(clock, events, m_fd, timeout);
}

} // namespace kesmo
