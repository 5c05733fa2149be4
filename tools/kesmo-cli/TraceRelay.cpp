/*
 * Runs the --trace relay. start opens the port with default line settings and a raw
 * pseudo-terminal for the transport, then starts a thread. That thread copies bytes between the
 * pseudo-terminal master and the port and prints each direction through its own FrameSplitter.
 * When the port fails, the thread closes the pseudo-terminal itself. The destructor signals the
 * stop event and joins the thread before closing anything.
 */
#include "tools/kesmo-cli/TraceRelay.h"

#include "platform/NetworkLine.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace kesmo::cli {

// Stop and join first, because the thread polls m_master and the line. Descriptors the thread
// already closed are -1 by then and are skipped.
TraceRelay::~TraceRelay() {
    if (m_thread.joinable()) {
        m_stop.set();
        m_thread.join();
    }
    if (m_slaveHold >= 0)
        ::close(m_slaveHold);
    if (m_master >= 0)
        ::close(m_master);
    if (m_line)
        m_line->close();
}

bool TraceRelay::start(const std::string& port, std::string& error) {
    // Checked first because run polls the stop event's descriptor.
    if (!m_stop.valid()) {
        error = "no event";
        return false;
    }
    m_line = makeLine(port);
    if (const LineResult r = m_line->open(portPath(port)); !r.ok()) {
        error = std::strerror(r.error);
        return false;
    }
    // The line's state is read before the default LineSettings{} are written; a refusal of either
    // fails the start.
    if (!m_line->readState().ok() || !m_line->writeState(LineSettings{}).ok()) {
        error = "the line settings were refused";
        return false;
    }
    // The master is non-blocking, so writes to it can return EAGAIN, which run retries.
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    std::array<char, 128> name{};
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0 ||
        ::ptsname_r(m_master, name.data(), name.size()) != 0) {
        error = std::strerror(errno);
        return false;
    }
    m_slavePath = name.data();
    // The relay holds its own slave descriptor and sets it raw (no echo, no line editing or
    // character translation), so frame bytes pass through unaltered.
    m_slaveHold = ::open(m_slavePath.c_str(), O_RDWR | O_NOCTTY);
    termios tio{};
    if (m_slaveHold < 0 || ::tcgetattr(m_slaveHold, &tio) != 0) {
        error = std::strerror(errno);
        return false;
    }
    ::cfmakeraw(&tio);
    ::tcsetattr(m_slaveHold, TCSANOW, &tio);
    // The thread starts only once every descriptor is open. On any earlier false return, whatever
    // was opened is left for the destructor to close.
    m_thread = std::thread(&TraceRelay::run, this);
    return true;
}

void TraceRelay::print(char direction, FrameSplitter& splitter, const std::uint8_t* bytes,
                       std::size_t size) {
    for (const std::string& line : splitter.feed(bytes, size))
        m_out << direction << " " << line << "\n";
    m_out.flush();
}

void TraceRelay::run() {
    std::array<std::uint8_t, 4096> buffer{};
    for (;;) {
        // Any event on the stop descriptor, error flags included, ends the thread before more
        // bytes are copied.
        std::array<pollfd, 3> fds{{{static_cast<int>(m_stop.native()), POLLIN, 0},
                                   {m_master, POLLIN, 0},
                                   {static_cast<int>(m_line->native()), POLLIN, 0}}};
        // Waits with no timeout. EINTR retries; any other poll error returns without closing the
        // pseudo-terminal.
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[0].revents != 0)
            return;
        // Transport to port: the bytes are printed as '>' before they are written, with up to 1000
        // ms for the write. A write failure ends the loop.
        if (fds[1].revents & POLLIN) {
            const ssize_t n = ::read(m_master, buffer.data(), buffer.size());
            if (n > 0) {
                const auto size = static_cast<std::size_t>(n);
                print('>', m_written, buffer.data(), size);
                if (!m_line
                         ->write(std::span(buffer.data(), size), steadyClock(),
                                 std::chrono::milliseconds(1000))
                         .ok())
                    break;
            }
        }
        // Port to transport: a read failure ends the loop. Bytes read are printed as '<' and then
        // written fully to the master, sleeping 1 ms and retrying while it reports EAGAIN. Any
        // other write error drops the rest of that chunk.
        if (fds[2].revents & POLLIN) {
            std::size_t got = 0;
            if (!m_line->read(std::span(buffer.data(), buffer.size()), got).ok())
                break;
            print('<', m_received, buffer.data(), got);
            for (std::size_t done = 0; done < got;) {
                const ssize_t n = ::write(m_master, buffer.data() + done, got - done);
                if (n <= 0) {
                    if (n < 0 && errno == EAGAIN) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                        continue;
                    }
                    break;
                }
                done += static_cast<std::size_t>(n);
            }
        }
        // A hang-up or error on the port ends the loop only when no data is readable with it, so
        // bytes that arrive together with the hang-up are relayed first.
        if ((fds[2].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 &&
            (fds[2].revents & POLLIN) == 0)
            break;
    }
    // The port went away: so does the terminal the transport reads, which it reports as lost.
    ::close(m_slaveHold);
    // Set to -1 so that the destructor does not close these descriptors a second time.
    m_slaveHold = -1;
    ::close(m_master);
    m_master = -1;
}

} // namespace kesmo::cli
