#include "tests/network/NetworkCommandTest.h"

#include <algorithm>
#include <future>
#include <poll.h>

using namespace kesmo;
using namespace kesmo::test;

namespace {

using Steady = std::chrono::steady_clock;

TEST_F(NetworkCommandTest, AnAddressNobodyListensOnFailsAtOnce) {
    const std::vector<int> ports = kesmo::test::freeLoopbackPorts(1);
    for (const char* scheme : {"tcp", "rfc2217"}) {
        SCOPED_TRACE(scheme);
        const auto start = Steady::now();
        const Outcome o = run(std::string(scheme) + "://127.0.0.1:" + std::to_string(ports[0]),
                              {"read", path("none")});
        EXPECT_EQ(o.status, 3);
        EXPECT_EQ(o.err, "kesmo-cli read: Unable to Open Device!\n");
        EXPECT_LT(Steady::now() - start, std::chrono::seconds(1));
    }
    EXPECT_EQ(run("tcp://127.0.0.1:0", {"read", path("none")}).status, 3) << "malformed";
}

TEST_F(NetworkCommandTest, AListenerThatNeverAcceptsFailsAfterTheConnectTimeOut) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &size), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    // Fill the backlog: connections that complete are queued until none completes any more.
    std::vector<int> fillers;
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
    EXPECT_EQ(o.err, "kesmo-cli read: Unable to Open Device!\n");
    EXPECT_GE(took, std::chrono::milliseconds(2900));
    EXPECT_LT(took, std::chrono::seconds(10));
    for (const int fd : fillers)
        ::close(fd);
    ::close(listener);
}

TEST_F(NetworkCommandTest, Ser2netKilledDuringABackupLosesTheLinkAndWritesNoFile) {
    for (const bool rfc2217 : {false, true}) {
        SCOPED_TRACE(rfc2217 ? "rfc2217" : "tcp");
        SimDevice device;
        Ser2net server({{device.path(), rfc2217}}, dir());
        // Killed once a few stored modes have been asked for.
        auto killer = std::async(std::launch::async, [&] {
            const bool reached = device.engine.waitForCount(128, 3, std::chrono::seconds(60));
            server.kill();
            return reached;
        });
        const Outcome o = run(server.address(0), {"backup", path("bank")});
        EXPECT_TRUE(killer.get());
        EXPECT_EQ(o.status, 4) << o.err;
        EXPECT_NE(o.err.find("the link was lost"), std::string::npos) << o.err;
        EXPECT_FALSE(std::filesystem::exists(path("bank.dat")));
    }
}

} // namespace
