/*
 * Tests NetworkLine against a loopback Winsock peer. The line connects to the peer's listener
 * before the peer accepts. Bytes then travel both ways, and the line's wait reports Readable when
 * data arrives, but an event when one is set, even with data waiting. A peer that closes leaves
 * its last bytes readable before status turns Gone, and connecting to a port nobody listens on
 * fails with ECONNREFUSED.
 */
#include "platform/NetworkLine.h"

// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
// clang-format on

#include <cerrno>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace kesmo;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A Winsock listener on a free loopback port and the one connection it accepts.
struct Peer {
    SOCKET listener = INVALID_SOCKET, conn = INVALID_SOCKET;
    int port = 0;
    Peer() {
        WSADATA data{};
        ::WSAStartup(MAKEWORD(2, 2), &data);
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        int size = sizeof a;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &size);
        port = ntohs(a.sin_port);
        ::listen(listener, 4);
    }
    ~Peer() {
        for (SOCKET s : {conn, listener})
            if (s != INVALID_SOCKET)
                ::closesocket(s);
        ::WSACleanup();
    }
    std::string address() const { return "tcp://127.0.0.1:" + std::to_string(port); }
    // Called after the line opens: the connection waits in the listen backlog until it is accepted
    // here.
    void accept() { conn = ::accept(listener, nullptr, nullptr); }
    void send(const Bytes& b) {
        ::send(conn, reinterpret_cast<const char*>(b.data()), static_cast<int>(b.size()), 0);
    }
    Bytes receive(std::size_t n) {
        Bytes out(n);
        std::size_t got = 0;
        // recv may return fewer bytes than asked, so it loops until n arrive or the connection
        // ends or fails; the result may then be shorter.
        while (got < n) {
            const int r = ::recv(conn, reinterpret_cast<char*>(out.data() + got),
                                 static_cast<int>(n - got), 0);
            if (r <= 0)
                break;
            got += static_cast<std::size_t>(r);
        }
        out.resize(got);
        return out;
    }
};

TEST(Win32NetworkLine, CarriesBytesBothWaysAndWakesTheWaitForThem) {
    Peer peer;
    NetworkLine line;
    ASSERT_TRUE(line.open(peer.address()).ok());
    peer.accept();
    const Bytes frame = {0xFF, 0x55, 0x01, 0x00, 0x20, 0x20};
    ASSERT_TRUE(line.write(frame, steadyClock(), Clock::Duration{1000}).ok());
    EXPECT_EQ(peer.receive(frame.size()), frame);

    Event shutdown;
    Event* const events[1] = {&shutdown};
    // With nothing sent and a zero limit the wait returns Timeout at once.
    EXPECT_EQ(line.wait(steadyClock(), events, Clock::Duration{0}).kind, WaitResult::Kind::Timeout);
    peer.send({1, 2, 3});
    EXPECT_EQ(line.wait(steadyClock(), events, Clock::Duration{5000}).kind,
              WaitResult::Kind::Readable);
    shutdown.set();
    // Shutdown is set while the bytes 1, 2, 3 are still unread, yet the event is reported.
    EXPECT_EQ(line.wait(steadyClock(), events, Clock::Duration{5000}).kind, WaitResult::Kind::Event)
        << "events win over the line";
    Bytes in(8);
    std::size_t got = 0;
    // The bytes are still there after the waits, so waiting does not consume them.
    ASSERT_TRUE(line.read(in, got).ok());
    in.resize(got);
    EXPECT_EQ(in, (Bytes{1, 2, 3}));
}

TEST(Win32NetworkLine, APeerThatLeavesIsAGoneLineAfterItsLastBytes) {
    Peer peer;
    NetworkLine line;
    ASSERT_TRUE(line.open(peer.address()).ok());
    peer.accept();
    peer.send({7});
    ::closesocket(peer.conn);
    peer.conn = INVALID_SOCKET;
    EXPECT_EQ(line.wait(steadyClock(), {}, Clock::Duration{5000}).kind, WaitResult::Kind::Readable);
    Bytes in(8);
    std::size_t got = 0;
    EXPECT_TRUE(line.read(in, got).ok());
    EXPECT_EQ(got, 1u);
    LineStatus s;
    // Once the last byte has been read the closed connection shows as Gone.
    EXPECT_EQ(line.status(s).kind, LineResult::Kind::Gone);
}

TEST(Win32NetworkLine, NobodyListeningFailsToOpen) {
    int port = 0;
    {
        // The peer's destructor closes its listener, so the port it was given now has no listener.
        Peer gone;
        port = gone.port;
    }
    NetworkLine line;
    const LineResult r = line.open("tcp://127.0.0.1:" + std::to_string(port));
    EXPECT_EQ(r.kind, LineResult::Kind::Failed);
    EXPECT_EQ(r.error, ECONNREFUSED);
}

} // namespace
