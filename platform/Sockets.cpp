/*
 * Provides POSIX socket calls for network lines and listening services. connectSocket resolves a
 * host and numeric port and tries each address in turn under one shared deadline, then tunes the
 * connected socket. receiveSome and sendSome move bytes without blocking. listenSocket,
 * acceptSocket and localPort serve the listening side. The wait helpers either poll directly or
 * hand the descriptor to waitForAny and waitForRoomOn. A Socket is a descriptor widened to
 * intptr_t and cast back to int at each call.
 */
#include "platform/Sockets.h"

#include "platform/PollWait.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace kesmo::net {

namespace {

// Failures are ignored; the options only tune a socket that already works.
void setOption(int fd, int level, int name, int value) {
    ::setsockopt(fd, level, name, &value, sizeof value);
}

// A non-blocking socket for one address a name resolved to, or -1 with `error`.
int socketFor(const addrinfo* a, int& error) {
    // Non-blocking, so connect returns at once and poll can bound it. Close-on-exec, so spawned
    // children do not inherit the socket.
    const int fd =
        ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0)
        error = errno;
    return fd;
}

} // namespace

Socket connectSocket(const LineAddress& address, std::chrono::milliseconds timeout, int& error) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // The port must be numeric. Any resolution failure is reported as ENXIO, whatever getaddrinfo
    // returned.
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (::getaddrinfo(address.host.c_str(), address.port.c_str(), &hints, &found) != 0 || !found) {
        error = ENXIO;
        return -1;
    }
    error = ECONNREFUSED;
    int result = -1;
    // The loop ends at the first address that connects.
    for (const addrinfo* a = found; a && result < 0; a = a->ai_next) {
        const int fd = socketFor(a, error);
        if (fd < 0)
            continue;
        // A non-blocking connect normally reports EINPROGRESS. EINTR also leaves the connection
        // completing, so both go to the wait.
        int status = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0 ? 0 : errno;
        while (status == EINPROGRESS || status == EINTR) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                status = ETIMEDOUT;
                break;
            }
            pollfd p{fd, POLLOUT, 0};
            const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0) {
                status = ready == 0 ? ETIMEDOUT : errno;
                break;
            }
            // Once poll reports the socket writable, SO_ERROR gives the outcome: 0 for connected,
            // else the connection's error. That error ends the loop unless it is EINPROGRESS or
            // EINTR.
            socklen_t size = sizeof status;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &status, &size) != 0)
                status = errno;
        }
        if (status == 0) {
            result = fd;
        } else {
            error = status;
            ::close(fd);
            // A time-out stops the whole attempt, since the deadline covers all addresses. Other
            // errors move on, for example from a refused IPv6 address to the IPv4 one.
            if (status == ETIMEDOUT)
                break;
        }
    }
    ::freeaddrinfo(found);
    if (result >= 0) {
        // Frames are small and answered one by one: no batching, and a dead peer is noticed
        // within seconds rather than hours.
        setOption(result, IPPROTO_TCP, TCP_NODELAY, 1);
        setOption(result, SOL_SOCKET, SO_KEEPALIVE, 1);
        // Probes start after 5 s idle and repeat every 2 s, three times, so a silent peer is
        // dropped after about 5 + 3 × 2 = 11 s. TCP_USER_TIMEOUT drops the connection when sent
        // data stays unacknowledged for 10 s.
        setOption(result, IPPROTO_TCP, TCP_KEEPIDLE, 5);
        setOption(result, IPPROTO_TCP, TCP_KEEPINTVL, 2);
        setOption(result, IPPROTO_TCP, TCP_KEEPCNT, 3);
        setOption(result, IPPROTO_TCP, TCP_USER_TIMEOUT, 10000);
    }
    return result;
}

void closeSocket(Socket socket) {
    ::close(static_cast<int>(socket));
}

Io receiveSome(Socket socket, std::span<std::uint8_t> out, std::size_t& got, int& error) {
    got = 0;
    for (;;) {
        // EINTR retries; a 0 from recv is the peer's orderly shutdown.
        const ssize_t n = ::recv(static_cast<int>(socket), out.data(), out.size(), MSG_DONTWAIT);
        if (n > 0) {
            got = static_cast<std::size_t>(n);
            return Io::Done;
        }
        if (n == 0)
            return Io::Closed;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return Io::Nothing;
        if (errno != EINTR) {
            error = errno;
            return Io::Failed;
        }
    }
}

Io sendSome(Socket socket, std::span<const std::uint8_t> bytes, std::size_t& done, int& error) {
    const ssize_t n = writeWithoutBlocking([&] {
        // MSG_NOSIGNAL keeps a send on a broken connection from raising SIGPIPE; the error comes
        // back as Failed instead.
        return ::send(static_cast<int>(socket), bytes.data(), bytes.size(),
                      MSG_NOSIGNAL | MSG_DONTWAIT);
    });
    done = n > 0 ? static_cast<std::size_t>(n) : 0;
    error = n < 0 ? errno : 0;
    return n < 0 ? Io::Failed : Io::Done;
}

bool waitReadable(Socket socket, std::chrono::milliseconds timeout, int& error) {
    pollfd p{static_cast<int>(socket), POLLIN, 0};
    // Readiness, time-out and an interrupted poll all return true. Only a failing poll returns
    // false.
    if (::poll(&p, 1, static_cast<int>(timeout.count())) < 0 && errno != EINTR) {
        error = errno;
        return false;
    }
    return true;
}

Socket listenSocket(const std::string& host, int port, int& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // Numeric host only, so no name lookup happens. With an empty host, AI_PASSIVE gives the
    // wildcard address.
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (::getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints, &found) !=
            0 ||
        !found) {
        error = EADDRNOTAVAIL;
        return kNoSocket;
    }
    error = EADDRNOTAVAIL;
    int result = -1;
    for (const addrinfo* a = found; a && result < 0; a = a->ai_next) {
        const int fd = socketFor(a, error);
        if (fd < 0)
            continue;
        // Lets a restarted service bind the port again while old connections are still in
        // TIME_WAIT.
        setOption(fd, SOL_SOCKET, SO_REUSEADDR, 1);
        // A backlog of 4 pending connections.
        if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, 4) == 0) {
            result = fd;
        } else {
            error = errno;
            ::close(fd);
        }
    }
    ::freeaddrinfo(found);
    return result;
}

// After listening on port 0, this reports the port the system chose. It returns 0 on failure or
// for a family other than IPv4 or IPv6.
int localPort(Socket socket) {
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    if (::getsockname(static_cast<int>(socket), reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return 0;
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return 0;
}

Socket acceptSocket(Socket listener, std::string& peer, int& error) {
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    error = 0;
    const int fd = ::accept4(static_cast<int>(listener), reinterpret_cast<sockaddr*>(&address),
                             &size, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
        // No connection waiting, or an interrupted accept, returns kNoSocket with error still 0.
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            error = errno;
        return kNoSocket;
    }
    char text[INET6_ADDRSTRLEN] = {};
    // The address field is picked by family. If inet_ntop fails, `peer` is empty.
    const void* where =
        address.ss_family == AF_INET6
            ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in6&>(address).sin6_addr)
            : static_cast<const void*>(&reinterpret_cast<const sockaddr_in&>(address).sin_addr);
    peer = ::inet_ntop(address.ss_family, where, text, sizeof text) ? text : "";
    // Accepted sockets get TCP_NODELAY but none of the keepalive settings connectSocket applies.
    setOption(fd, IPPROTO_TCP, TCP_NODELAY, 1);
    return fd;
}

bool waitAnyReadable(std::span<const Socket> sockets, std::chrono::milliseconds timeout,
                     int& error) {
    // One pollfd per socket, in the same order.
    std::vector<pollfd> polls;
    for (const Socket s : sockets)
        polls.push_back({static_cast<int>(s), POLLIN, 0});
    if (::poll(polls.data(), polls.size(), static_cast<int>(timeout.count())) < 0 &&
        errno != EINTR) {
        error = errno;
        return false;
    }
    return true;
}

WaitResult waitOnSocket(Clock& clock, std::span<Event* const> events, Socket socket,
                        Clock::Duration timeout) {
    return waitForAny(clock, events, static_cast<int>(socket), timeout);
}

WaitResult waitForRoom(Clock& clock, Socket socket, Clock::Duration timeout) {
    return waitForRoomOn(clock, static_cast<int>(socket), timeout);
}

} // namespace kesmo::net
