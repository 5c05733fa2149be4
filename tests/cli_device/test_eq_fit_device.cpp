/*
 * Checks eq-fit against a simulated device through runArgs, passing --port explicitly instead of
 * going through DeviceCommandFixture. SetUp installs the no-pause test clock in the device
 * environment, seeds the simulator's scene select with 0 and writes a measurement built from the
 * known room bands. TearDown destroys the simulator first and then resets the device environment,
 * so the clock does not carry over into later tests. The tests check that the printed bands match
 * the bytes that changed and that only the channel's band range changed. They also check that a
 * malformed measurement exits 5 and leaves the image untouched.
 */
#include "tests/cli/CliRun.h"
#include "tests/connection/ConnectionTestSupport.h"
#include "tests/filters/EqFitFixture.h"
#include "tools/kesmo-cli/DeviceCommands.h"

using namespace kesmo;
using namespace kesmo::layout;
using kesmo::cli::testing::FileTest;
using kesmo::cli::testing::Outcome;
using kesmo::cli::testing::runArgs;
using kesmo::test::SimDevice;

namespace {

struct EqFitDeviceTest : FileTest {
    void SetUp() override {
        FileTest::SetUp();
        // The clock lives in the process-wide device environment, so TearDown must assign {} back.
        cli::deviceEnvironment().clock = &kesmo::test::noPauseClock();
        device = std::make_unique<SimDevice>();
        // The program's first meter request carries scene 0 before the device's state arrives.
        device->engine.modifyState([](sim::DeviceState& s) { s.working[image::kSceneSelect] = 0; });
        const std::string text = test::roomText(test::knownRoomBands());
        room = write("room.txt", std::vector<std::uint8_t>(text.begin(), text.end()));
    }
    void TearDown() override {
        device.reset();
        cli::deviceEnvironment() = {};
        FileTest::TearDown();
    }
    Outcome run(std::vector<std::string> args) {
        // Puts "--port" and the simulator's path in front of the command's own arguments.
        args.insert(args.begin(), {"--port", device->path()});
        return runArgs(args);
    }
    std::unique_ptr<SimDevice> device;
    std::string room;
};

TEST_F(EqFitDeviceTest, TheBandsPrintedAreTheBandsTheSimulatorHolds) {
    const auto before = device->engine.state().working;
    const Outcome o = run({"eq-fit", "musicLeft", room});
    ASSERT_EQ(o.status, 0) << o.err;
    const auto after = device->engine.state().working;
    const RoomEqChannel channel = *findRoomEqChannel("musicLeft");
    // The printed bands are derived from the difference between the before and after images, and
    // they must be the start of stdout.
    const std::string bands = test::printedBands(channel, before, after);
    EXPECT_FALSE(bands.empty());
    EXPECT_TRUE(o.out.starts_with(bands)) << o.out;
    for (std::size_t i = 0; i < before.size(); ++i)
        if (before[i] != after[i]) {
            EXPECT_TRUE(i >= channel.firstBand && i < channel.bandOffset(channel.bandCount)) << i;
        }
}

TEST_F(EqFitDeviceTest, ABadMeasurementExitsFiveAndLeavesTheSimulatorAlone) {
    const std::string bad = write("bad.txt", std::vector<std::uint8_t>{'2', '0', ' ', 'x', '\n'});
    const auto before = device->engine.state().working;
    const Outcome o = run({"eq-fit", "mic1", bad});
    EXPECT_EQ(o.status, 5);
    EXPECT_EQ(o.err, "kesmo-cli eq-fit: " + bad + ": line 1: 'x' is not a number\n");
    EXPECT_EQ(device->engine.state().working, before);
}

} // namespace
