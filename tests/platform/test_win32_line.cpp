/*
 * Windows tests for the line layer: waitForEvents gives set events by index and lowest first, and
 * otherwise times out on the fake clock. COM names become device paths while device paths and tcp
 * addresses pass through. A port that does not exist fails to open with ENOENT and leaves the line
 * closed.
 */
#include "platform/Line.h"
#include "tests/support/FakeClock.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <thread>

using namespace kesmo;

namespace {

TEST(Win32Wait, EventsWinInOrderAndNothingReadyTimesOutInVirtualTime) {
    Event shutdown, write, fetch;
    Event* const events[3] = {&shutdown, &write, &fetch};
    FakeClock clock;
    fetch.set();
    write.set();
    // Write (index 1) beats fetch (index 2) when both are set.
    WaitResult r = waitForEvents(clock, events, Clock::Duration{500});
    EXPECT_EQ(r.kind, WaitResult::Kind::Event);
    EXPECT_EQ(r.index, 1u);
    write.reset();
    fetch.reset();
    EXPECT_EQ(waitForEvents(clock, events, Clock::Duration{500}).kind, WaitResult::Kind::Timeout);
    // Only the second wait timed out, so elapsed time is one 500-unit limit; the first returned
    // without waiting.
    EXPECT_EQ(clock.elapsed(), Clock::Duration{500});
}

TEST(Win32Wait, WakesWhenAnotherThreadSetsAnEvent) {
    Event shutdown;
    Event* const events[1] = {&shutdown};
    std::thread setter([&] { shutdown.set(); });
    const WaitResult r = waitForEvents(steadyClock(), events, Clock::Duration{60000});
    setter.join();
    EXPECT_EQ(r.kind, WaitResult::Kind::Event);
}

TEST(Win32Port, NamesBecomeDevicePathsAndPathsStay) {
    const struct {
        const char* name;
        const char* path;
        int number;
    } cases[] = {
        {"COM3", "\\\\.\\COM3", 3},
        {"COM12", "\\\\.\\COM12", 12},
        {"\\\\.\\COM12", "\\\\.\\COM12", 12},
        {"tcp://host:4001", "tcp://host:4001", 4001},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(portPath(c.name), c.path) << c.name;
        EXPECT_EQ(portNumber(c.name), c.number) << c.name;
    }
}

TEST(Win32Port, AMissingPortFailsToOpenAndIsNotGone) {
    auto line = makeSerialLine();
    // COM231 is taken to be absent on the test machine.
    const LineResult r = line->open(portPath("COM231"));
    EXPECT_EQ(r.kind, LineResult::Kind::Failed);
    EXPECT_EQ(r.error, ENOENT);
    EXPECT_FALSE(line->isOpen());
    LineStatus s;
    // Status on a line that never opened reports Gone, unlike the Failed result of the open
    // itself.
    EXPECT_EQ(line->status(s).kind, LineResult::Kind::Gone) << "a closed line has nothing";
}

} // namespace
