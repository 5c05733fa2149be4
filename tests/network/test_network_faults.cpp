/*
 * Checks how the command line fails on network ports: a port nobody listens on, a listener that
 * never accepts, servers that close at once or set the wrong line speed, malformed addresses given
 * directly or in the list of ports, and ser2net killed in the middle of a backup. FakeServer
 * supplies the server behaviours that ser2net cannot be made to show. It runs an accept loop on
 * its own thread until its destructor shuts the listening socket down. Each test checks exit
 * status and exact error text, and the timing tests also check how long the failure took.
 */
#include "devicelink/PortDiscovery.h"
#include "platform/NetworkLine.h"
#include "tests/network/NetworkCommandTest.h"

#include <algorithm>
#include <future>
#include <poll.h>
#include <thread>

using namespace kesmo;
using namespace kesmo::test;

namespace {

using Steady = std::chrono::steady_clock;

TEST_F(NetworkCommandTest, AnAddressNobodyListensOnFailsAtOnce) {
    // The port is bound and then released, so a connection to it is refused right away.
    const std::vector<int> ports = kesmo::test::freeLoopbackPorts(1);
    for (const char* scheme : {"tcp", "rfc2217"}) {
        SCOPED_TRACE(scheme);
        const auto start = Steady::now();
        const Outcome o = run(std::string(scheme) + "://127.0.0.1:" + std::to_string(ports[0]),
                              {"read", path("none")});
        EXPECT_EQ(o.status, 3);
        EXPECT_EQ(o.err, "kesmo-cli read: Unable to Open Device! " + std::string(scheme) +
                             "://127.0.0.1:" + std::to_string(ports[0]) +
                             ": the connection was refused (nothing listens on that port).\n");
        EXPECT_LT(Steady::now() - start, std::chrono::seconds(1));
    }
    // Port 0 never reaches a connection: it is rejected as malformed, with status 2.
    EXPECT_EQ(run("tcp://127.0.0.1:0", {"read", path("none")}).status, 2) << "malformed";
}

TEST_F(NetworkCommandTest, AListenerThatNeverAcceptsFailsAfterTheConnectTimeOut) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &size), 0);
    // The socket listens but never calls accept, so completed connections only fill its queue.
    ASSERT_EQ(::listen(listener, 0), 0);
    // Fill the backlog: connections that complete are queued until none completes any more.
    std::vector<int> fillers;
    // Nonblocking connects are made until one does not complete within 200 ms, up to eight in all.
    // From then on a new connect gets no answer, and the CLI must wait out its own timeout.
    for (int i = 0; i < 8; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        fillers.push_back(fd);
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 200) == 0)
            break;
    }
    const auto start = Steady::now();
    const Outcome o =
        run("tcp://127.0.0.1:" + std::to_string(ntohs(a.sin_port)), {"read", path("none")});
    const auto took = Steady::now() - start;
    EXPECT_EQ(o.status, 3);
    EXPECT_EQ(o.err, "kesmo-cli read: Unable to Open Device! tcp://127.0.0.1:" +
                         std::to_string(ntohs(a.sin_port)) + ": no answer within 3 s.\n");
    // The lower bound of 2.9 s shows that the CLI waited for its 3 s limit rather than failing
    // early.
    EXPECT_GE(took, std::chrono::milliseconds(2900));
    EXPECT_LT(took, std::chrono::seconds(10));
    for (const int fd : fillers)
        ::close(fd);
    ::close(listener);
}

// A loopback server for the failures ser2net does not give on demand: one that closes every
// connection as it accepts it, or an RFC 2217 server that sets the line to 9600 baud.
class FakeServer {
public:
    enum class Kind { ClosesAtOnce, Sets9600 };
    explicit FakeServer(Kind kind) : m_kind(kind) {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        EXPECT_EQ(::bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        EXPECT_EQ(::getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &size), 0);
        // Binding with port 0 lets the kernel choose the port. m_port is read before the thread
        // starts, so address() works at once.
        EXPECT_EQ(::listen(m_listener, 4), 0);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    // shutdown makes the blocked accept fail, so serve() returns and join can finish; the socket
    // is closed only after that.
    ~FakeServer() {
        ::shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
        ::close(m_listener);
    }
    std::string address(const char* scheme) const {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(m_port);
    }

private:
    void serve() {
        for (;;) {
            const int conn = ::accept(m_listener, nullptr, nullptr);
            if (conn < 0)
                return;
            if (m_kind == Kind::Sets9600) {
                using namespace telnet;
                // Asks the client to use COM-PORT and sends a server answer setting the baud rate,
                // which the test expects the CLI to report as 9600 8N1.
                const std::uint8_t answer[] = {
                    kIac, kDo,  kComPort, kIac, kSb,  kComPort, kServerAnswer + kSetBaudRate,
                    0x00, 0x00, 0x25,     0x80, kIac, kSe};
                ::send(conn, answer, sizeof answer, MSG_NOSIGNAL);
                // Held until the client goes.
                std::uint8_t buffer[256];
                // The connection stays open until the client closes it, so the failure comes from
                // the answer and not from a closed link.
                while (::recv(conn, buffer, sizeof buffer, 0) > 0) {
                }
            }
            ::close(conn);
        }
    }

    Kind m_kind;
    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
};

// What a port given with --port comes to, and what the user reads: a malformed address is a
// usage error naming its fault; a network address that fails says how after the program's own
// message; names and paths stay as they were.
TEST_F(NetworkCommandTest, AddressesTheirExitStatusesAndMessages) {
    const std::string refused = "tcp://127.0.0.1:" + std::to_string(freeLoopbackPorts(1)[0]);
    FakeServer closing(FakeServer::Kind::ClosesAtOnce);
    FakeServer sets9600(FakeServer::Kind::Sets9600);
    const std::string noDevice = "kesmo-cli status: Unable to Open Device!";
    const std::string closedAtOnce =
        ": the server closed the connection at once (another client may hold the line).";
    struct Case {
        std::string port;
        int status;
        std::string firstLine;
    };
    const Case cases[] = {
        {"tcp://127.0.0.1", 2,
         "kesmo-cli: --port tcp://127.0.0.1: the port number is missing (HOST:PORT)"},
        {"tcp://127.0.0.1:0", 2, "kesmo-cli: --port tcp://127.0.0.1:0: port 0 is not in 1..65535"},
        {"tcp://127.0.0.1:99999", 2,
         "kesmo-cli: --port tcp://127.0.0.1:99999: port 99999 is not in 1..65535"},
        {"rfc2217://127.0.0.1:abc", 2,
         "kesmo-cli: --port rfc2217://127.0.0.1:abc: 'abc' is not a port number"},
        {"tcp://[::1]47203", 2,
         "kesmo-cli: --port tcp://[::1]47203: ':' and the port number must follow ']'"},
        {refused, 3,
         noDevice + " " + refused + ": the connection was refused (nothing listens on that port)."},
        {"tcp://kesmo-no-such-host.invalid:4001", 3,
         noDevice + " tcp://kesmo-no-such-host.invalid:4001: the host name is unknown."},
        {closing.address("tcp"), 3, noDevice + " " + closing.address("tcp") + closedAtOnce},
        {closing.address("rfc2217"), 3, noDevice + " " + closing.address("rfc2217") + closedAtOnce},
        {sets9600.address("rfc2217"), 3,
         noDevice + " " + sets9600.address("rfc2217") +
             ": the server set the line to 9600 8N1, not 115200 8N1."},
        {"kesmo-no-such-port", 3, noDevice},
        {"/nonexistent/tty", 3, noDevice},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        const Outcome o = run(c.port, {"status"});
        EXPECT_EQ(o.status, c.status);
        // Only the first line of err is compared. When err has no newline, find gives npos and the
        // whole text is used.
        EXPECT_EQ(o.err.substr(0, o.err.find('\n')), c.firstLine);
        EXPECT_EQ(o.out, "");
    }
}

// KESMO_PORTS goes through the same parser: a malformed entry is a port that does not open,
// with the reason; the entries after it are still tried.
TEST_F(NetworkCommandTest, AMalformedAddressInTheListOfPortsIsSkippedWithItsReason) {
    SimDevice device;
    // The sysfs root does not exist, so only the extra ports are found. The malformed entry comes
    // first and is followed by the simulator's path, separated by a space.
    cli::deviceEnvironment().serialPorts = [&] {
        return discoverPorts(false, {.sysfsRoot = dir() / "no-sysfs",
                                     .extraPorts = "tcp://127.0.0.1 " + device.path()});
    };
    cli::deviceEnvironment().usbPaths = [] { return std::vector<std::string>{}; };
    const Outcome o = runArgs({"status"});
    EXPECT_EQ(o.status, 0) << o.err;

    // Both entries are malformed and separated by ';', and the error gives each reason in order.
    cli::deviceEnvironment().serialPorts = [&] {
        return discoverPorts(false, {.sysfsRoot = dir() / "no-sysfs",
                                     .extraPorts = "tcp://127.0.0.1;rfc2217://[::1]47203"});
    };
    const Outcome bad = runArgs({"status"});
    EXPECT_EQ(bad.status, 3);
    EXPECT_EQ(bad.err, "kesmo-cli status: Unable to Open Device! tcp://127.0.0.1: the address is "
                       "malformed: the port number is missing (HOST:PORT). rfc2217://[::1]47203: "
                       "the address is malformed: ':' and the port number must follow ']'.\n");
}

TEST_F(NetworkCommandTest, Ser2netKilledDuringABackupLosesTheLinkAndWritesNoFile) {
    for (const bool rfc2217 : {false, true}) {
        SCOPED_TRACE(rfc2217 ? "rfc2217" : "tcp");
        SimDevice device;
        Ser2net server({{device.path(), rfc2217}}, dir());
        // Killed once a few stored modes have been asked for.
        auto killer = std::async(std::launch::async, [&] {
            // Waits for the simulator's count for 128 to reach 3, then kills ser2net with SIGKILL
            // while the backup is still running. It returns whether the count was reached within
            // 60 s.
            const bool reached = device.engine.waitForCount(128, 3, std::chrono::seconds(60));
            server.kill();
            return reached;
        });
        const Outcome o = run(server.address(0), {"backup", path("bank")});
        // get() waits for the killer, so the server is dead before the checks run and its
        // destructor finds nothing to end.
        EXPECT_TRUE(killer.get());
        EXPECT_EQ(o.status, 4) << o.err;
        EXPECT_NE(o.err.find("the link was lost"), std::string::npos) << o.err;
        EXPECT_FALSE(std::filesystem::exists(path("bank.dat")));
    }
}

} // namespace
