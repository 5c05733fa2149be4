/*
 * Tests the network line end to end against a real loopback socket. Peer plays the far end,
 * listening on a free port and accepting one connection, while readLine and waitReadable poll the
 * line's own descriptor. The address tests fix what parseLineAddress, portNameProblem and makeLine
 * accept and report, and the Telnet tests drive TelnetCodec alone through escaping, stripping
 * negotiation and answering options. The NetworkLine tests then open raw tcp and rfc2217
 * connections. For rfc2217, open itself runs the RFC 2217 negotiation, so a server that must
 * answer during open runs on a thread that is joined before the result is checked.
 */
#include "platform/NetworkLine.h"
#include "tests/support/FakeClock.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace kesmo;
using namespace kesmo::telnet;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A listening socket on a free loopback port, and the one connection it accepts.
struct Peer {
    // Both descriptors are -1 when not open; closeAll closes whichever is open and resets both, so
    // calling it again, as the destructor does, closes nothing twice.
    int listener = -1, conn = -1;
    int port = 0;
    // The zeroed address binds port 0 on loopback, so the system picks a free port, which
    // getsockname then reads back; a failed bind leaves the peer invalid, which the IPv6 test uses
    // to skip.
    explicit Peer(int family = AF_INET) {
        listener = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (family == AF_INET6) {
            sockaddr_in6 a{};
            a.sin6_family = AF_INET6;
            a.sin6_addr = in6addr_loopback;
            if (::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
                closeAll();
                return;
            }
        } else {
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
                closeAll();
                return;
            }
        }
        sockaddr_storage bound{};
        socklen_t size = sizeof bound;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &size);
        // The port is read from the family's own structure inside sockaddr_storage and turned into
        // host byte order.
        port = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                        : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
        ::listen(listener, 4);
    }
    ~Peer() { closeAll(); }
    void closeAll() {
        if (conn >= 0)
            ::close(conn);
        if (listener >= 0)
            ::close(listener);
        conn = listener = -1;
    }
    bool valid() const { return listener >= 0; }
    // Blocks until a client connects; tests may call it after open, because a connect completes
    // against the listen backlog before it is accepted.
    void accept() { conn = ::accept(listener, nullptr, nullptr); }
    void send(const Bytes& bytes) const {
        // MSG_NOSIGNAL makes a send on a closed connection return an error instead of raising
        // SIGPIPE; a short send fails the test.
        ASSERT_EQ(::send(conn, bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
    }
    // Everything that arrives until `count` bytes are there or a second passes.
    Bytes receive(std::size_t count) const {
        Bytes out;
        // It polls in 50 ms slices so the one-second limit is checked often; a recv of zero or an
        // error ends the loop early, so the result may be shorter than count.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (out.size() < count && std::chrono::steady_clock::now() < end) {
            pollfd p{conn, POLLIN, 0};
            if (::poll(&p, 1, 50) != 1)
                continue;
            std::uint8_t buffer[512];
            const ssize_t n = ::recv(conn, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            out.insert(out.end(), buffer, buffer + n);
        }
        return out;
    }
    std::string address(const char* scheme, const char* host = "127.0.0.1") const {
        return std::string(scheme) + "://" + host + ":" + std::to_string(port);
    }
};

// Polls the line until `count` bytes of data are waiting or a second passes.
Bytes readLine(NetworkLine& line, std::size_t count) {
    // The poll result is ignored and read is tried after each wait, possibly getting zero bytes.
    // Any result that is not ok, such as a connection that is gone, stops the loop, and count is
    // only a minimum, since all that one read brings is kept.
    Bytes out;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (out.size() < count && std::chrono::steady_clock::now() < end) {
        pollfd p{line.fd(), POLLIN, 0};
        ::poll(&p, 1, 50);
        std::uint8_t buffer[512];
        std::size_t got = 0;
        if (!line.read(buffer, got).ok())
            break;
        out.insert(out.end(), buffer, buffer + got);
    }
    return out;
}

// Blocks until the line's socket has something to read (data, or the end of the connection).
void waitReadable(const NetworkLine& line) {
    pollfd p{line.fd(), POLLIN, 0};
    // Fails the test if nothing is readable within a second.
    ASSERT_EQ(::poll(&p, 1, 1000), 1);
}

// The four COM-PORT-OPTION subnegotiations for 115200 8N1. The baud rate goes out as four
// big-endian bytes (0x0001C200 = 65536 + 49664 = 115200), followed by data size 8, parity 1 and
// stop size 1, which the refusal test below describes as 8N1.
Bytes settingsRequests115200() {
    return {kIac, kSb,  kComPort, kSetBaudRate, 0x00, 0x01,     0xC2,
            0x00, kIac, kSe,      kIac,         kSb,  kComPort, kSetDataSize,
            8,    kIac, kSe,      kIac,         kSb,  kComPort, kSetParity,
            1,    kIac, kSe,      kIac,         kSb,  kComPort, kSetStopSize,
            1,    kIac, kSe};
}

TEST(LineAddresses, ParsesSchemesHostsAndPorts) {
    struct Case {
        const char* text;
        bool valid;
        LineAddress::Scheme scheme;
        const char* host;
        const char* port;
    };
    using S = LineAddress::Scheme;
    // A valid address needs a tcp or rfc2217 scheme in any letter case, a host, and a decimal port
    // in 1..65535 with nothing after it; an IPv6 host must be bracketed, and the brackets are not
    // kept in host.
    const Case cases[] = {
        {"tcp://127.0.0.1:4001", true, S::Tcp, "127.0.0.1", "4001"},
        {"rfc2217://room-7.venue.lan:2001", true, S::Rfc2217, "room-7.venue.lan", "2001"},
        {"TCP://host:1", true, S::Tcp, "host", "1"},
        {"tcp://[::1]:4001", true, S::Tcp, "::1", "4001"},
        {"rfc2217://[fe80::1:2]:65535", true, S::Rfc2217, "fe80::1:2", "65535"},
        {"tcp://::1:4001", false, S::Tcp, "", ""},
        {"tcp://host", false, S::Tcp, "", ""},
        {"tcp://host:", false, S::Tcp, "", ""},
        {"tcp://:4001", false, S::Tcp, "", ""},
        {"tcp://host:0", false, S::Tcp, "", ""},
        {"tcp://host:65536", false, S::Tcp, "", ""},
        {"tcp://host:40x1", false, S::Tcp, "", ""},
        {"tcp://host:4001/", false, S::Tcp, "", ""},
        {"tcp://[::1]4001", false, S::Tcp, "", ""},
        {"tcp://[host]:4001", false, S::Tcp, "", ""},
        {"tcp://a b:4001", false, S::Tcp, "", ""},
        {"telnet://host:23", false, S::Tcp, "", ""},
        {"/dev/ttyUSB0", false, S::Tcp, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<LineAddress> a = parseLineAddress(c.text);
        ASSERT_EQ(a.has_value(), c.valid);
        if (!a)
            continue;
        EXPECT_EQ(a->scheme, c.scheme);
        EXPECT_EQ(a->host, c.host);
        EXPECT_EQ(a->port, c.port);
    }
    // hasLineScheme looks only at the start of the text and does not need the rest to parse.
    EXPECT_TRUE(hasLineScheme("tcp://host")) << "a malformed address is still an address";
    EXPECT_FALSE(hasLineScheme("/dev/tcp://x"));
    // portPath keeps a network address as it is, and makeLine gives a NetworkLine for one and some
    // other line for a serial name.
    EXPECT_EQ(portPath("tcp://[::1]:4001"), "tcp://[::1]:4001");
    EXPECT_NE(dynamic_cast<NetworkLine*>(makeLine("rfc2217://h:1").get()), nullptr);
    EXPECT_EQ(dynamic_cast<NetworkLine*>(makeLine("ttyUSB0").get()), nullptr);
}

TEST(LineAddresses, AMalformedAddressSaysWhatIsWrong) {
    // Each malformed address gets one message, the same from the out-parameter of parseLineAddress
    // and from portNameProblem.
    const std::pair<const char*, const char*> cases[] = {
        {"tcp://127.0.0.1", "the port number is missing (HOST:PORT)"},
        {"tcp://127.0.0.1:", "the port number is missing (HOST:PORT)"},
        {"tcp://127.0.0.1:0", "port 0 is not in 1..65535"},
        {"rfc2217://host:99999", "port 99999 is not in 1..65535"},
        {"tcp://host:abc", "'abc' is not a port number"},
        {"tcp://[::1]47203", "':' and the port number must follow ']'"},
        {"tcp://[::1:47203", "']' is missing after the IPv6 address"},
        {"tcp://[host]:4001", "'host' is not an IPv6 address"},
        {"tcp://::1:4001", "an IPv6 address goes in brackets ([::1]:PORT)"},
        {"tcp://:4001", "the host is missing"},
        {"tcp://a b:4001", "'a b' is not a host name"},
    };
    for (const auto& [text, problem] : cases) {
        SCOPED_TRACE(text);
        std::string said;
        EXPECT_FALSE(parseLineAddress(text, &said));
        EXPECT_EQ(said, problem);
        EXPECT_EQ(portNameProblem(text), problem);
    }
    // portNameProblem is empty both for serial names and for well-formed addresses, including an
    // upper-case scheme.
    for (const char* good : {"ttyUSB0", "/dev/pts/3", "tcp://10.0.0.20:4001", "RFC2217://[::1]:1"})
        EXPECT_EQ(portNameProblem(good), "") << good;
    EXPECT_EQ(portNameProblem(""), "the port is empty");
}

TEST(Telnet, EscapesEveryIacByte) {
    Bytes out;
    // Every 0xFF is doubled and other bytes pass unchanged, so three 0xFF among five bytes give
    // eight.
    TelnetCodec::escape(Bytes{0xFF, 0x55, 0xFF, 0xFF, 0x00}, out);
    EXPECT_EQ(out, (Bytes{0xFF, 0xFF, 0x55, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}));
}

TEST(Telnet, StripsNegotiationAndKeepsData) {
    struct Case {
        const char* what;
        Bytes in;
        Bytes data;
    };
    // Twelve 0xFF are six escaped pairs, so six data bytes; the escaped 0xFF inside the
    // notification belongs to the subnegotiation and yields no data.
    const Case cases[] = {
        {"a doubled IAC is one data byte", {0xFF, 0xFF, 0x55, 0x03}, {0xFF, 0x55, 0x03}},
        {"options between data", {0x01, kIac, kWill, kBinary, 0x02}, {0x01, 0x02}},
        {"a notification with an escaped IAC inside",
         {0x10, kIac, kSb, kComPort, 107, 0xFF, 0xFF, kIac, kSe, 0x11},
         {0x10, 0x11}},
        {"NOP and go-ahead", {kIac, 241, 0x20, kIac, 249, 0x21}, {0x20, 0x21}},
        {"a frame full of 0xFF", Bytes(12, 0xFF), Bytes(6, 0xFF)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Whole, and cut after every byte: the state carries over between reads.
        for (const bool byByte : {false, true}) {
            // A fresh codec per pass, so the byte-by-byte run starts from the same state as the
            // whole one.
            TelnetCodec codec;
            Bytes data, replies;
            if (byByte)
                for (const std::uint8_t b : c.in)
                    codec.feed(std::span(&b, 1), data, replies);
            else
                codec.feed(c.in, data, replies);
            EXPECT_EQ(data, c.data);
        }
    }
}

TEST(Telnet, AnswersOnlyChangesAndAsksForTheLineSettings) {
    TelnetCodec codec;
    // The opening offers binary, suppress-go-ahead and COM-PORT-OPTION from the client side and
    // asks the server for binary and suppress-go-ahead.
    EXPECT_EQ(codec.opening(),
              (Bytes{kIac, kWill, kBinary, kIac, kWill, kSuppressGoAhead, kIac, kWill, kComPort,
                     kIac, kDo, kBinary, kIac, kDo, kSuppressGoAhead}));
    Bytes data, replies;
    // Agreement to what was offered needs no answer; the COM-PORT-OPTION brings the settings.
    codec.feed(Bytes{kIac, kDo, kBinary, kIac, kWill, kBinary, kIac, kDo, kComPort}, data, replies);
    EXPECT_TRUE(codec.comPortAgreed());
    // With no settings given yet, the requests sent on agreement are the 115200 8N1 set.
    EXPECT_EQ(replies, settingsRequests115200());

    replies.clear();
    codec.feed(Bytes{kIac, kDo, 1, kIac, kWill, 1, kIac, kDont, kBinary, kIac, kDo, kBinary}, data,
               replies);
    EXPECT_EQ(replies, (Bytes{kIac, kWont, 1, kIac, kDont, 1, kIac, kWill, kBinary}))
        << "echo refused both ways; binary offered again after the server turned it off";
    EXPECT_TRUE(data.empty());

    replies.clear();
    // 9600 is 0x2580, so the baud bytes are 0 0 0x25 0x80; even parity goes out as 3 and two stop
    // bits as 2, in the same order as at opening.
    codec.setSettings({9600, Parity::Even, 7, StopBits::Two}, replies);
    EXPECT_EQ(replies, (Bytes{kIac, kSb,  kComPort, kSetBaudRate, 0,   0,        0x25,
                              0x80, kIac, kSe,      kIac,         kSb, kComPort, kSetDataSize,
                              7,    kIac, kSe,      kIac,         kSb, kComPort, kSetParity,
                              3,    kIac, kSe,      kIac,         kSb, kComPort, kSetStopSize,
                              2,    kIac, kSe}));

    // A separate codec, since the first one has already agreed to the option.
    TelnetCodec refused;
    replies.clear();
    refused.feed(Bytes{kIac, kDont, kComPort}, data, replies);
    // A DONT for the option the client offered counts as an answer and needs no reply.
    EXPECT_TRUE(refused.comPortAnswered());
    EXPECT_FALSE(refused.comPortAgreed());
    EXPECT_TRUE(replies.empty());
    refused.setSettings({}, replies);
    EXPECT_TRUE(replies.empty()) << "no settings to a server that refused the option";
}

TEST(NetworkLine, RawTcpCarriesBytesAsTheyAre) {
    Peer peer;
    ASSERT_TRUE(peer.valid());
    NetworkLine line;
    // The connect completes before accept through the listen backlog; readState and writeState
    // must still succeed on a raw tcp line.
    ASSERT_TRUE(line.open(peer.address("tcp")).ok());
    peer.accept();
    ASSERT_TRUE(line.readState().ok());
    ASSERT_TRUE(line.writeState({}).ok());

    int value = 0;
    // size is reused for the second query because both options are ints.
    socklen_t size = sizeof value;
    ASSERT_EQ(::getsockopt(line.fd(), IPPROTO_TCP, TCP_NODELAY, &value, &size), 0);
    EXPECT_EQ(value, 1);
    ASSERT_EQ(::getsockopt(line.fd(), SOL_SOCKET, SO_KEEPALIVE, &value, &size), 0);
    EXPECT_EQ(value, 1);

    // Raw tcp does no Telnet escaping, so 0xFF goes out and comes back unchanged.
    const Bytes frame{0xFF, 0x55, 0x03, 0x20, 0xFF, 0x22};
    FakeClock clock;
    ASSERT_TRUE(line.write(frame, clock, Clock::Duration{100}).ok());
    EXPECT_EQ(peer.receive(frame.size()), frame);

    peer.send({0xFF, 0xFF, 0x01});
    EXPECT_EQ(readLine(line, 3), (Bytes{0xFF, 0xFF, 0x01}));

    // Stale input is dropped by a purge, as on a serial line.
    peer.send({0x42, 0x43});
    // Waiting until the bytes are readable makes sure they arrived before the purge; otherwise
    // they could land after it and show up as waiting.
    waitReadable(line);
    ASSERT_TRUE(line.purge(true, false).ok());
    LineStatus status;
    ASSERT_TRUE(line.status(status).ok());
    EXPECT_EQ(status.waiting, 0u);
}

TEST(NetworkLine, AClosedOrResetConnectionIsAPortThatWentAway) {
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset" : "closed");
        Peer peer;
        ASSERT_TRUE(peer.valid());
        NetworkLine line;
        ASSERT_TRUE(line.open(peer.address("tcp")).ok());
        peer.accept();
        peer.send({0x01, 0x02});
        if (reset) {
            // Linger on with a zero timeout makes close send a reset instead of an orderly close.
            const linger l{1, 0};
            ::setsockopt(peer.conn, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        }
        ::close(peer.conn);
        peer.conn = -1;
        waitReadable(line);
        LineStatus status;
        if (reset) {
            // The data may or may not have been taken in before the reset.
            readLine(line, 2);
        } else {
            // What arrived before the close is still handed over.
            ASSERT_TRUE(line.status(status).ok());
            EXPECT_EQ(readLine(line, 2), (Bytes{0x01, 0x02}));
        }
        // In the closed case status was still ok with the close already readable; only once the
        // data is read does the end show as Gone.
        EXPECT_EQ(line.status(status).kind, LineResult::Kind::Gone);
        FakeClock clock;
        const Bytes frame{0xFF};
        // The first write after the close may still be taken by the local stack before the peer's
        // reset returns, so only the second must report Gone.
        line.write(frame, clock, Clock::Duration{100});
        EXPECT_EQ(line.write(frame, clock, Clock::Duration{100}).kind, LineResult::Kind::Gone);
    }
}

TEST(NetworkLine, AnAddressThatCannotBeReachedDoesNotOpen) {
    Peer closed;
    ASSERT_TRUE(closed.valid());
    const std::string refused = closed.address("tcp");
    // The address is taken while the port is bound and then released, so connecting to it is
    // expected to be refused.
    closed.closeAll();
    struct Case {
        std::string address;
        int error;
    };
    // A .invalid name never resolves and is expected as ENXIO; a port out of range or an unknown
    // scheme is expected as EINVAL.
    const Case cases[] = {
        {refused, ECONNREFUSED},
        {"tcp://no-such-host.invalid:4001", ENXIO},
        {"tcp://host:99999", EINVAL},
        {"ftp://host:1", EINVAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        NetworkLine line;
        const auto start = std::chrono::steady_clock::now();
        const LineResult r = line.open(c.address);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.error, c.error);
        EXPECT_FALSE(line.isOpen());
        // None of these may hang: each failing open must return within two seconds.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    }
}

TEST(NetworkLine, Ipv6Literal) {
    Peer peer(AF_INET6);
    if (!peer.valid())
        GTEST_SKIP() << "no IPv6 loopback";
    NetworkLine line;
    ASSERT_TRUE(line.open(peer.address("tcp", "[::1]")).ok());
    peer.accept();
    FakeClock clock;
    ASSERT_TRUE(line.write(Bytes{0x11, 0x22}, clock, Clock::Duration{100}).ok());
    EXPECT_EQ(peer.receive(2), (Bytes{0x11, 0x22}));
}

TEST(NetworkLine, HostName) {
    Peer peer;
    ASSERT_TRUE(peer.valid());
    NetworkLine line;
    // localhost must be resolved by name; no accept is needed for the connect to finish.
    ASSERT_TRUE(line.open(peer.address("tcp", "localhost")).ok());
}

TEST(NetworkLine, Rfc2217NegotiatesAtOpenAndEscapesBothWays) {
    Peer peer;
    ASSERT_TRUE(peer.valid());
    // The server agrees to everything as soon as the client is there.
    std::thread server([&] {
        peer.accept();
        peer.send({kIac, kDo, kBinary, kIac, kWill, kBinary, kIac, kDo, kSuppressGoAhead, kIac,
                   kWill, kSuppressGoAhead, kIac, kDo, kComPort});
    });
    // open blocks until the negotiation ends, so the server answers from its thread, which is
    // joined before any result is checked.
    NetworkLine line;
    const LineResult opened = line.open(peer.address("rfc2217"));
    server.join();
    ASSERT_TRUE(opened.ok()) << opened.error;

    TelnetCodec expected;
    Bytes wire = expected.opening();
    const Bytes settings = settingsRequests115200();
    wire.insert(wire.end(), settings.begin(), settings.end());
    // The peer reads exactly the opening plus the four settings requests, all of which must have
    // gone out by the time open returned.
    EXPECT_EQ(peer.receive(wire.size()), wire) << "options and 115200 8N1 before open returns";

    // The transport sets the line again after opening; a frame full of 0xFF goes out doubled.
    ASSERT_TRUE(line.readState().ok());
    // writeState with default settings sends the 115200 8N1 requests again.
    ASSERT_TRUE(line.writeState({}).ok());
    EXPECT_EQ(peer.receive(settings.size()), settings);
    const Bytes frame(20, 0xFF);
    FakeClock clock;
    ASSERT_TRUE(line.write(frame, clock, Clock::Duration{100}).ok());
    // Twenty 0xFF go out as forty on the wire.
    EXPECT_EQ(peer.receive(40), Bytes(40, 0xFF));

    // Data from the server comes in with its escapes and notifications taken out.
    peer.send({0xFF, 0xFF, 0x55, kIac, kSb, kComPort, 106, 0x60, kIac, kSe, 0xFF, 0xFF, 0x07});
    // readLine stops once three or more bytes are in, and four come out here: each doubled 0xFF
    // becomes one, and the subnegotiation is dropped.
    EXPECT_EQ(readLine(line, 3), (Bytes{0xFF, 0x55, 0xFF, 0x07}));
}

// The answer of an RFC 2217 server to one of the line settings: IAC SB COM-PORT-OPTION
// (100 + setting) value IAC SE.
Bytes settingAnswer(std::uint8_t setting, const Bytes& value) {
    // The value bytes are appended as given, with no IAC doubling, so a value containing 0xFF
    // would not be framed as the server would send it.
    Bytes out{kIac, kSb, kComPort, static_cast<std::uint8_t>(kServerAnswer + setting)};
    out.insert(out.end(), value.begin(), value.end());
    out.insert(out.end(), {kIac, kSe});
    return out;
}

// A server that sets the line otherwise than asked is refused as a port that cannot be opened,
// and says what it set; one that answers with what was asked, or answers only some settings,
// is taken.
TEST(NetworkLine, Rfc2217ServerThatSetsAnotherLineIsRefused) {
    // 115200 as four big-endian bytes, the same as in the requests.
    const Bytes baud115200 = {0x00, 0x01, 0xC2, 0x00};
    struct Case {
        const char* what;
        Bytes baud, size, parity, stop;
        const char* refused; // empty: opens
    };
    // refused is the line the server's answers add up to, so 9600 with 8, 1, 1 gives 9600 8N1; an
    // empty value leaves that setting unanswered.
    const Case cases[] = {
        {"every setting as asked", baud115200, {8}, {1}, {1}, ""},
        {"9600 baud", {0x00, 0x00, 0x25, 0x80}, {8}, {1}, {1}, "9600 8N1"},
        {"seven data bits", baud115200, {7}, {1}, {1}, "115200 7N1"},
        {"even parity", baud115200, {8}, {3}, {1}, "115200 8E1"},
        {"two stop bits", baud115200, {8}, {1}, {2}, "115200 8N2"},
        {"only the baud rate answered, as asked", baud115200, {}, {}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Peer peer;
        ASSERT_TRUE(peer.valid());
        std::thread server([&] {
            peer.accept();
            peer.send({kIac, kDo, kComPort});
            // The answers follow the requests, as a server reads them.
            peer.receive(TelnetCodec().opening().size() + settingsRequests115200().size());
            // The baud answer is always sent, and the other three only when the case gives a
            // value.
            Bytes answers = settingAnswer(kSetBaudRate, c.baud);
            for (const auto& [setting, value] :
                 {std::pair{kSetDataSize, c.size}, std::pair{kSetParity, c.parity},
                  std::pair{kSetStopSize, c.stop}})
                if (!value.empty()) {
                    const Bytes answer = settingAnswer(setting, value);
                    answers.insert(answers.end(), answer.begin(), answer.end());
                }
            peer.send(answers);
        });
        NetworkLine line;
        const LineResult opened = line.open(peer.address("rfc2217"));
        server.join();
        // settingsRefused names what the server set, and is empty whenever the line opened.
        EXPECT_EQ(line.settingsRefused(), c.refused);
        if (*c.refused == '\0') {
            EXPECT_TRUE(opened.ok()) << opened.error;
        } else {
            // A refusal fails open with EPROTO and leaves the line closed.
            EXPECT_EQ(opened.kind, LineResult::Kind::Failed);
            EXPECT_EQ(opened.error, EPROTO);
            EXPECT_FALSE(line.isOpen());
        }
    }
}

TEST(NetworkLine, Rfc2217OnAServerThatRefusesTheOptionStillOpens) {
    Peer peer;
    ASSERT_TRUE(peer.valid());
    std::thread server([&] {
        peer.accept();
        // The refusal and one data byte arrive in a single send, so open reads past the
        // negotiation into data.
        peer.send({kIac, kDont, kComPort, 0x31});
    });
    NetworkLine line;
    const LineResult opened = line.open(peer.address("rfc2217"));
    server.join();
    ASSERT_TRUE(opened.ok());
    EXPECT_EQ(readLine(line, 1), (Bytes{0x31})) << "data that came with the answer is kept";
}

} // namespace
