#pragma once

#include "platform/Clock.h"
#include "platform/Event.h"
#include "platform/NetworkLine.h"

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

// The few socket calls a network line makes, one implementation per system; errors are errno
// values on every system.
namespace kesmo::net {

using Socket = std::intptr_t;
inline constexpr Socket kNoSocket = -1;

// A connected non-blocking socket, or kNoSocket with the errno of the last failure in `error`.
// The time-out covers every address the name resolves to.
Socket connectSocket(const LineAddress& address, std::chrono::milliseconds timeout, int& error);
void closeSocket(Socket socket);

enum class Io { Done, Nothing, Closed, Failed };
// Takes what has arrived without waiting: Done with `got` bytes, Nothing when none are
// waiting, Closed when the peer ended the connection, Failed with `error`.
Io receiveSome(Socket socket, std::span<std::uint8_t> out, std::size_t& got, int& error);
// Hands over what fits without waiting: Done with `done` bytes (0 when there was no room), or
// Failed with `error`.
Io sendSome(Socket socket, std::span<const std::uint8_t> bytes, std::size_t& done, int& error);

// Linux only (the services that listen are built for Linux alone).
// A listening socket on `host`'s numeric address and `port` (0: one the system picks), or
// kNoSocket with `error`.
Socket listenSocket(const std::string& host, int port, int& error);
// The local port a socket is bound to, or 0.
int localPort(Socket socket);
// A waiting connection, non-blocking, with the peer's numeric address in `peer`; kNoSocket with
// `error` 0 when none is waiting.
Socket acceptSocket(Socket listener, std::string& peer, int& error);
// Waits until one of `sockets` can be read (or accepted from, or has gone), or the time passes.
bool waitAnyReadable(std::span<const Socket> sockets, std::chrono::milliseconds timeout,
                     int& error);

// Waits on the steady clock until bytes arrive, the peer goes, or the time passes; false with
// `error` when the wait itself failed.
bool waitReadable(Socket socket, std::chrono::milliseconds timeout, int& error);
// The transport's wait: events, then the socket.
WaitResult waitOnSocket(Clock& clock, std::span<Event* const> events, Socket socket,
                        Clock::Duration timeout);
// Waits until the socket has room for bytes or goes away, or the timeout passes.
WaitResult waitForRoom(Clock& clock, Socket socket, Clock::Duration timeout);

} // namespace kesmo::net
