/*
 * Connects TCP streams on Windows and moves bytes over them without blocking, reporting Winsock
 * failures as errno values through errnoOfSocket. connectSocket starts Winsock once, resolves the
 * host and tries each resolved address against one shared deadline, leaving the returned socket
 * non-blocking. receiveSome and sendSome return at once. When they find nothing to read or no
 * room, waitOnSocket or waitForRoom wraps the socket in a SocketSide whose event the Win32 handle
 * wait arms and then checks. Each SocketSide lives for one wait only.
 */
#include "platform/Sockets.h"

// clang-format off
// Winsock before windows.h, which the wait brings.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <mstcpip.h>
// clang-format on

#include "platform/win32/HandleWait.h"

#include <cerrno>

namespace kesmo::net {

namespace {

// Winsock once per process, before the first socket; it stays up until the process ends.
bool winsockReady() {
    // The lambda runs on the first call only; a failed startup is kept, and every later call sees
    // false without retrying.
    static const bool ready = [] {
        WSADATA data{};
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return ready;
}

// Only the listed Winsock codes get their own errno; every other code becomes EIO, so callers can
// branch on these few only. WSAECONNABORTED, for one, reports as ECONNRESET.
int errnoOfSocket(int error) {
    switch (error) {
    case WSAECONNREFUSED:
        return ECONNREFUSED;
    case WSAETIMEDOUT:
        return ETIMEDOUT;
    case WSAECONNRESET:
    case WSAECONNABORTED:
        return ECONNRESET;
    case WSAENETUNREACH:
    case WSAEHOSTUNREACH:
        return EHOSTUNREACH;
    case WSAENOTCONN:
    case WSAESHUTDOWN:
        return EPIPE;
    default:
        return EIO;
    }
}

// The socket and what its event is to report.
class SocketSide final : public win32::WaitSide {
public:
    // m_what is the FD_ mask to watch, FD_READ or FD_WRITE from the two waits below; arm creates
    // the event lazily.
    SocketSide(SOCKET socket, long what) : m_socket(socket), m_what(what) {}
    // Cancels the socket's event selection before closing the event; the socket itself stays open
    // and non-blocking.
    ~SocketSide() override {
        if (m_event != WSA_INVALID_EVENT) {
            ::WSAEventSelect(m_socket, nullptr, 0);
            ::WSACloseEvent(m_event);
        }
    }
    SocketSide(const SocketSide&) = delete;
    SocketSide& operator=(const SocketSide&) = delete;

    // The event is created and selected once, and later arms reuse it. On failure handle stays
    // nullptr and the Winsock error comes back as an errno.
    WaitResult arm(HANDLE& handle) override {
        handle = nullptr;
        if (m_event == WSA_INVALID_EVENT) {
            m_event = ::WSACreateEvent();
            // Data already waiting, or room to write, signals the event at once.
            if (m_event == WSA_INVALID_EVENT ||
                ::WSAEventSelect(m_socket, m_event, m_what | FD_CLOSE) != 0)
                return {WaitResult::Kind::Failed, 0, errnoOfSocket(::WSAGetLastError())};
        }
        handle = m_event;
        return {};
    }
    // WSAEnumNetworkEvents also resets the event. A watched event or a close reports Readable, for
    // the FD_WRITE side too; otherwise the default-constructed result comes back.
    WaitResult signalled() override {
        WSANETWORKEVENTS seen{};
        if (::WSAEnumNetworkEvents(m_socket, m_event, &seen) != 0)
            return {WaitResult::Kind::Failed, 0, errnoOfSocket(::WSAGetLastError())};
        // Bytes before the end are read first; the read then finds the end.
        if (seen.lNetworkEvents & (m_what | FD_CLOSE))
            return {WaitResult::Kind::Readable, 0};
        return {};
    }

private:
    SOCKET m_socket;
    long m_what;
    WSAEVENT m_event = WSA_INVALID_EVENT;
};

void setOption(SOCKET socket, int level, int name, int value) {
    ::setsockopt(socket, level, name, reinterpret_cast<const char*>(&value), sizeof value);
}

// Frames are small and answered one by one: no batching, and a dead peer is noticed within
// seconds rather than hours.
void tune(SOCKET socket) {
    setOption(socket, IPPROTO_TCP, TCP_NODELAY, 1);
    // Keep-alive on, first probe after 5000 ms idle, then one every 2000 ms; failures of both
    // calls are ignored and the connection works untuned.
    tcp_keepalive keepalive{1, 5000, 2000};
    DWORD ignored = 0;
    ::WSAIoctl(socket, SIO_KEEPALIVE_VALS, &keepalive, sizeof keepalive, nullptr, 0, &ignored,
               nullptr, nullptr);
}

// Ends a connect begun without blocking within `left`: 0 or an errno.
int finishConnect(SOCKET socket, std::chrono::milliseconds left) {
    if (left.count() <= 0)
        return ETIMEDOUT;
    fd_set writable, failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(socket, &writable);
    FD_SET(socket, &failed);
    // Splits milliseconds into seconds and microseconds: 2500 ms becomes 2 s and 500000 us.
    timeval tv{static_cast<long>(left.count() / 1000),
               static_cast<long>(left.count() % 1000) * 1000};
    // Winsock ignores the first argument; a refused connect shows in the failed set, success in
    // the writable one, and SO_ERROR below tells which.
    const int ready = ::select(0, nullptr, &writable, &failed, &tv);
    if (ready == 0)
        return ETIMEDOUT;
    if (ready < 0)
        return errnoOfSocket(::WSAGetLastError());
    int status = 0;
    int size = sizeof status;
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&status), &size) != 0)
        return errnoOfSocket(::WSAGetLastError());
    return status == 0 ? 0 : errnoOfSocket(status);
}

} // namespace

Socket connectSocket(const LineAddress& address, std::chrono::milliseconds timeout, int& error) {
    if (!winsockReady()) {
        error = EIO;
        return kNoSocket;
    }
    // One deadline for all addresses, so a host with several addresses cannot spend several
    // timeouts.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (::getaddrinfo(address.host.c_str(), address.port.c_str(), &hints, &found) != 0 || !found) {
        error = ENXIO;
        return kNoSocket;
    }
    // Each failing address overwrites this, so on failure error holds the last reason; on success
    // it may still hold an earlier one, so callers test the returned socket.
    error = ECONNREFUSED;
    Socket result = kNoSocket;
    for (const addrinfo* a = found; a && result == kNoSocket; a = a->ai_next) {
        const SOCKET s = ::WSASocketW(a->ai_family, a->ai_socktype, a->ai_protocol, nullptr, 0,
                                      WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
        if (s == INVALID_SOCKET) {
            error = errnoOfSocket(::WSAGetLastError());
            continue;
        }
        u_long nonBlocking = 1;
        // Non-blocking before connect so finishConnect can bound it; the socket stays non-blocking
        // for receiveSome and sendSome.
        int status = ::ioctlsocket(s, static_cast<long>(FIONBIO), &nonBlocking) != 0 ? EIO : 0;
        if (status == 0 && ::connect(s, a->ai_addr, static_cast<int>(a->ai_addrlen)) != 0) {
            status = ::WSAGetLastError() == WSAEWOULDBLOCK
                         ? finishConnect(s, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                deadline - std::chrono::steady_clock::now()))
                         : errnoOfSocket(::WSAGetLastError());
        }
        if (status == 0) {
            tune(s);
            result = static_cast<Socket>(s);
        } else {
            error = status;
            ::closesocket(s);
            // A timeout has used up the shared deadline, so later addresses are not tried.
            if (status == ETIMEDOUT)
                break;
        }
    }
    ::freeaddrinfo(found);
    return result;
}

void closeSocket(Socket socket) {
    ::closesocket(static_cast<SOCKET>(socket));
}

Io receiveSome(Socket socket, std::span<std::uint8_t> out, std::size_t& got, int& error) {
    got = 0;
    // recv takes an int length, so a call asks for at most 1 GiB; a larger buffer is filled over
    // several calls.
    const int n = ::recv(static_cast<SOCKET>(socket), reinterpret_cast<char*>(out.data()),
                         static_cast<int>(std::min<std::size_t>(out.size(), 1 << 30)), 0);
    if (n > 0) {
        got = static_cast<std::size_t>(n);
        return Io::Done;
    }
    // 0 bytes from recv means the peer closed its side.
    if (n == 0)
        return Io::Closed;
    if (::WSAGetLastError() == WSAEWOULDBLOCK)
        return Io::Nothing;
    error = errnoOfSocket(::WSAGetLastError());
    return Io::Failed;
}

Io sendSome(Socket socket, std::span<const std::uint8_t> bytes, std::size_t& done, int& error) {
    done = 0;
    const int n = ::send(static_cast<SOCKET>(socket), reinterpret_cast<const char*>(bytes.data()),
                         static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 30)), 0);
    if (n >= 0) {
        done = static_cast<std::size_t>(n);
        return Io::Done;
    }
    // No room in the send buffer counts as Done with done left at 0; the caller can then wait with
    // waitForRoom.
    if (::WSAGetLastError() == WSAEWOULDBLOCK)
        return Io::Done;
    error = errnoOfSocket(::WSAGetLastError());
    return Io::Failed;
}

bool waitReadable(Socket socket, std::chrono::milliseconds timeout, int& error) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(static_cast<SOCKET>(socket), &readable);
    timeval tv{static_cast<long>(timeout.count() / 1000),
               static_cast<long>(timeout.count() % 1000) * 1000};
    // Returns false only when select fails: readiness and a timeout both return true, and error is
    // set only on failure.
    if (::select(0, &readable, nullptr, nullptr, &tv) < 0) {
        error = errnoOfSocket(::WSAGetLastError());
        return false;
    }
    return true;
}

WaitResult waitOnSocket(Clock& clock, std::span<Event* const> events, Socket socket,
                        Clock::Duration timeout) {
    // The side is destroyed when the wait returns, which detaches and closes its event.
    SocketSide side(static_cast<SOCKET>(socket), FD_READ);
    return win32::waitOnHandles(clock, events, &side, timeout);
}

WaitResult waitForRoom(Clock& clock, Socket socket, Clock::Duration timeout) {
    SocketSide side(static_cast<SOCKET>(socket), FD_WRITE);
    return win32::waitOnHandles(clock, {}, &side, timeout);
}

} // namespace kesmo::net
