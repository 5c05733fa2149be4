#include "devicelink/Catalogue.h"
#include "devicelink/Command.h"
#include "devicelink/ExchangeTime.h"
#include "platform/Clock.h"
#include "tests/support/FakeClock.h"
#include "tools/kesmo-cli/Progress.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace kesmo;
using std::chrono::milliseconds;

namespace {

// The frames of a backup as the controller queues them: 21 system-block reads without a pause,
// then 21 mode reads with a one-second pause each.
std::vector<milliseconds> backupFrames(int transportKind) {
    auto store = std::make_unique<ParamStore>();
    LinkState link;
    CommandQueue queue;
    buildCommand(queue, *store, link, CommandCode::ReadSystemBlock, 1);
    buildCommand(queue, *store, link, CommandCode::ReadMode, 1);
    std::vector<milliseconds> expected;
    for (std::size_t i = 0; i < queue.count(); ++i)
        expected.push_back(expectedExchangeTime(queue.at(i).frame(), transportKind));
    return expected;
}

TEST(TimeLeft, ExpectedTimesOfABackup) {
    const std::vector<milliseconds> serial = backupFrames(transport::kSerial);
    ASSERT_EQ(serial.size(), 42u);
    EXPECT_EQ(serial.front(), milliseconds{7}) << "7 bytes out, 72 back at 115200 baud";
    EXPECT_EQ(serial.back(), milliseconds{1000}) << "the reply comes during the pause";
    EXPECT_EQ(backupFrames(transport::kUsb).back(), milliseconds{1000});
}

// The time left against a backup run on a fake clock, where every frame takes what is expected
// of it plus the transport's own time (pass sleeps, polls), which varies from frame to frame.
// From the first tenth of the frames on, the estimate is within a fifth of what was left.
TEST(TimeLeft, WithinAFifthOfABackupAfterItsFirstTenth) {
    for (const int transportKind : {transport::kSerial, transport::kUsb}) {
        SCOPED_TRACE(transportKind);
        const std::vector<milliseconds> expected = backupFrames(transportKind);
        const int total = static_cast<int>(expected.size());
        const milliseconds own =
            transportKind == transport::kUsb ? milliseconds{200} : milliseconds{60};
        std::vector<milliseconds> took;
        for (int i = 0; i < total; ++i)
            took.push_back(expected[static_cast<std::size_t>(i)] + own * (7 + i % 7) / 10);
        FakeClock clock;
        std::vector<Clock::TimePoint> begun;
        for (const milliseconds t : took) {
            begun.push_back(clock.now());
            clock.advance(t);
        }
        const Clock::TimePoint end = clock.now();
        for (int current = (total + 9) / 10; current <= total; ++current) {
            SCOPED_TRACE(current);
            const Clock::TimePoint at = begun[static_cast<std::size_t>(current - 1)];
            const auto left = std::chrono::duration_cast<milliseconds>(end - at);
            const milliseconds estimate = cli::timeLeft(
                expected, current, std::chrono::duration_cast<milliseconds>(at - begun.front()));
            EXPECT_LE(std::abs((estimate - left).count()), left.count() / 5)
                << "estimated " << estimate.count() << " ms, " << left.count() << " ms left";
        }
    }
}

TEST(TimeLeft, EdgesOfTheSeries) {
    const std::vector<milliseconds> expected{milliseconds{100}, milliseconds{1000}};
    EXPECT_EQ(cli::timeLeft(expected, 1, milliseconds{0}), milliseconds{1100});
    EXPECT_EQ(cli::timeLeft(expected, 2, milliseconds{300}), milliseconds{1200})
        << "the first took 200 ms more than expected; so will the second";
    EXPECT_EQ(cli::timeLeft(expected, 2, milliseconds{50}), milliseconds{1000})
        << "faster than expected counts as nothing extra";
    EXPECT_EQ(cli::timeLeft({}, 1, milliseconds{10}), milliseconds{0});
}

} // namespace
