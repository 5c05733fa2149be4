/*
 * Tests waitForAny, which waits on a list of Events and, optionally, a readable file descriptor.
 * It reports the first set event by its index, then a readable port, then a port whose writer is
 * gone, and otherwise a timeout. With FakeClock a timeout moves virtual time forward by the full
 * limit, and a ready result moves it not at all. A last test uses the real clock and another
 * thread to wake the wait.
 */
#include "platform/PollWait.h"
#include "tests/support/FakeClock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

using namespace kesmo;

namespace {

struct WaitTest : ::testing::Test {
    Event shutdown, write, fetch;
    // Position in this array is the index the wait reports, and it is also the priority when
    // several events are set.
    Event* const events[3] = {&shutdown, &write, &fetch};
    FakeClock clock;
    int pipeFds[2] = {-1, -1};
    void SetUp() override { ASSERT_EQ(::pipe2(pipeFds, O_NONBLOCK), 0); }
    void TearDown() override {
        for (int fd : pipeFds)
            if (fd >= 0)
                ::close(fd);
    }
    // Every wait here uses a 500-unit limit; -1 as the port waits on events alone.
    WaitResult wait(int port) { return waitForAny(clock, events, port, Clock::Duration{500}); }
};

TEST_F(WaitTest, EventsWinInOrderThenThePort) {
    ASSERT_EQ(::write(pipeFds[1], "x", 1), 1);
    fetch.set();
    write.set();
    // Write (index 1), fetch (index 2) and the pipe are all ready at once; the lowest set index
    // wins.
    WaitResult r = wait(pipeFds[0]);
    EXPECT_EQ(r.kind, WaitResult::Kind::Event);
    EXPECT_EQ(r.index, 1u);
    write.reset();
    r = wait(pipeFds[0]);
    EXPECT_EQ(r.kind, WaitResult::Kind::Event);
    EXPECT_EQ(r.index, 2u);
    fetch.reset();
    EXPECT_EQ(wait(pipeFds[0]).kind, WaitResult::Kind::Readable);
    // Each of the three waits found something ready, so the fake clock never moved.
    EXPECT_EQ(clock.elapsed(), Clock::Duration{0}) << "nothing waited for";
}

TEST_F(WaitTest, NothingReadyAdvancesVirtualTimeByTheTimeout) {
    EXPECT_EQ(wait(pipeFds[0]).kind, WaitResult::Kind::Timeout);
    EXPECT_EQ(wait(-1).kind, WaitResult::Kind::Timeout);
    // Two timeouts of 500 each make 1000, whether or not a port was given.
    EXPECT_EQ(clock.elapsed(), Clock::Duration{1000});
    EXPECT_EQ(clock.timedOutWaits(), 2u);
}

TEST_F(WaitTest, ClosedWriterIsAGonePort) {
    ::close(pipeFds[1]);
    pipeFds[1] = -1;
    // With its only write end closed the read end is reported as PortGone, not Readable or
    // Timeout.
    EXPECT_EQ(wait(pipeFds[0]).kind, WaitResult::Kind::PortGone);
}

TEST(SteadyWait, WakesWhenAnotherThreadSetsAnEvent) {
    Event shutdown;
    Event* const events[1] = {&shutdown};
    std::thread setter([&] { shutdown.set(); });
    // The 60000 limit only bounds a hang; the set from the other thread must end the wait first.
    const WaitResult r = waitForAny(steadyClock(), events, -1, Clock::Duration{60000});
    setter.join();
    EXPECT_EQ(r.kind, WaitResult::Kind::Event);
    EXPECT_EQ(r.index, 0u);
}

} // namespace
