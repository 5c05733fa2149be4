/*
 * Runs the kesmo-cli commands eq-import, eq-export and eq-fit against a simulated device and
 * checks the simulator's working image byte by byte afterwards. Each test gets a fresh SimDevice,
 * with its scene select set to 0, and a room file that holds one high-shelf filter. run sends the
 * command to that device. The tests check what a successful command prints and stores, that a
 * refused import exits 2 and leaves the image unchanged, and that eq-fit only touches bytes inside
 * the chosen channel's bands.
 */
#include "model/RoomEqFile.h"
#include "tests/cli_device/DeviceCommandFixture.h"
#include "tests/filters/EqFitFixture.h"
#include "tests/model/RoomEqFixture.h"

using namespace kesmo;
using namespace kesmo::layout;
using kesmo::cli::testing::Outcome;
using kesmo::cli::testing::runArgs;
using kesmo::test::SimDevice;

namespace {

const std::string kRoomFile =
    test::rewFile(std::string(test::kRewFilters) + "Filter: ON HS Fc 8000 Hz Gain 4 dB Q 0.71\n");

struct EqDeviceTest : test::DeviceCommandFixture {
    void SetUp() override {
        DeviceCommandFixture::SetUp();
        device = std::make_unique<SimDevice>();
        // The program's first meter request carries scene 0 before the device's state arrives.
        device->engine.modifyState([](sim::DeviceState& s) { s.working[image::kSceneSelect] = 0; });
        // room holds the path that write returns, and the import tests pass it as the file
        // argument.
        room = write("room.txt", std::vector<std::uint8_t>(kRoomFile.begin(), kRoomFile.end()));
    }
    void TearDown() override {
        device.reset();
        DeviceCommandFixture::TearDown();
    }
    Outcome run(std::vector<std::string> args) {
        return DeviceCommandFixture::run(device->path(), std::move(args));
    }
    std::unique_ptr<SimDevice> device;
    std::string room;
};

TEST_F(EqDeviceTest, ImportLeavesTheSimulatorsMic2BandsAtTheExpectedCodes) {
    // The snapshot is taken before the import so that the expected image differs from it only in
    // the bytes that put and the type loop change.
    const auto before = device->engine.state().working;
    const Outcome o = run({"eq-import", "mic2", room});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("band 5 (line 15): HS 8000 Hz 4 dB Q 0.71 -> HS 8000 Hz 4 dB Q 0.71\n"),
              std::string::npos)
        << o.out;

    auto expected = before;
    const RoomEqChannel mic2 = *findRoomEqChannel("mic2");
    // Writes one band's five codes at bandOffset: the frequency as a little-endian 16-bit value,
    // then gain, Q and type. For example, 312 becomes 56 at `at` and 1 at `at + 1`.
    const auto put = [&](int band, int freq, int gain, int q, int type) {
        const std::size_t at = mic2.bandOffset(band);
        expected[at] = static_cast<std::uint8_t>(freq & 0xFF);
        expected[at + 1] = static_cast<std::uint8_t>(freq >> 8);
        expected[at + 2] = static_cast<std::uint8_t>(gain);
        expected[at + 3] = static_cast<std::uint8_t>(q);
        expected[at + 4] = static_cast<std::uint8_t>(type);
    };
    // Only bands 0, 1, 3 and 4 receive full codes from the single filter in the room file.
    put(0, 61, 89, 43, 1);
    put(1, 73, 108, 10, 2);
    put(3, 204, 135, 22, 0);
    put(4, 312, 140, 10, 3);
    // Every other band keeps its frequency, gain and Q bytes and only has its type byte set to 0,
    // so the import must not touch those bytes.
    for (int band : {2, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19})
        expected[mic2.bandOffset(band) + eqband::kType] = 0;
    EXPECT_EQ(device->engine.state().working, expected);
}

// Stores the codes 61, 89, 43 and 1 in band 2 of scene[1].sub, which are the same codes the import
// test expects in mic2 band 0. The export should print them as filter 3, a 63.7 Hz peak.
TEST_F(EqDeviceTest, ExportWritesTheDevicesBands) {
    device->engine.modifyState([](sim::DeviceState& s) {
        const std::size_t at = findRoomEqChannel("scene[1].sub")->bandOffset(2);
        s.working[at] = 61;
        s.working[at + 1] = 0;
        s.working[at + 2] = 89;
        s.working[at + 3] = 43;
        s.working[at + 4] = 1;
    });
    // The copy is taken after the seeding and before the export, so writeRoomEqText sees the same
    // image the command read.
    const auto image = device->engine.state().working;
    const Outcome o = run({"eq-export", "scene[1].sub", path("sub.txt")});
    ASSERT_EQ(o.status, 0) << o.err;
    std::ifstream in(path("sub.txt"));
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // The whole text must match the library's writer, header title included, and the next check
    // pins one decoded line.
    EXPECT_EQ(text, writeRoomEqText(*findRoomEqChannel("scene[1].sub"), image,
                                    "Kesmo: scene[1].sub of the device"));
    EXPECT_NE(text.find("Filter  3: ON  PK       Fc 63.7 Hz  Gain -6.2 dB  Q 4.80\n"),
              std::string::npos)
        << text;
}

TEST_F(EqDeviceTest, RefusalsLeaveTheDeviceAlone) {
    struct Case {
        const char* channel;
        bool micLink;
        const char* error;
    };
    // With the scene select left at 0 by SetUp, the message calls the edited scene "scene 1" and
    // refuses scene[2]. The mic2 case is refused only because the link byte is set to 1.
    const Case cases[] = {
        {"scene[2].mainL", false,
         "kesmo-cli eq-import: scene[2].mainL: the device is editing scene 1, and only that "
         "scene's bands are sent\n"},
        {"mic2", true,
         "kesmo-cli eq-import: Mic 2 (mic2) follows Mic 1 (mic1) while their SYNC is on; put the "
         "bands into Mic 1, or switch SYNC off first\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        // The link byte is set before the snapshot, so each case's before image already holds it,
        // and the equality check below covers only what the import itself might change.
        device->engine.modifyState(
            [&](sim::DeviceState& s) { s.working[image::kMicLink] = c.micLink ? 1 : 0; });
        const auto before = device->engine.state().working;
        const Outcome o = run({"eq-import", c.channel, room});
        // Each refusal exits with status 2, writes only the expected error line, and prints
        // nothing to stdout.
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.err, c.error);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(device->engine.state().working, before);
    }
}

// Adds a measurement file built from test::knownRoomBands on top of the EqDeviceTest setup.
struct EqFitDeviceTest : EqDeviceTest {
    void SetUp() override {
        EqDeviceTest::SetUp();
        const std::string text = test::roomText(test::knownRoomBands());
        measurement = write("measurement.txt", std::vector<std::uint8_t>(text.begin(), text.end()));
    }
    std::string measurement;
};

TEST_F(EqFitDeviceTest, TheBandsPrintedAreTheBandsTheSimulatorHolds) {
    const auto before = device->engine.state().working;
    const Outcome o = run({"eq-fit", "musicLeft", measurement});
    ASSERT_EQ(o.status, 0) << o.err;
    const auto after = device->engine.state().working;
    const RoomEqChannel channel = *findRoomEqChannel("musicLeft");
    // printedBands derives the band lines from the difference between the two images. The output
    // must begin with exactly those lines, and they must not be empty.
    const std::string bands = test::printedBands(channel, before, after);
    EXPECT_FALSE(bands.empty());
    EXPECT_TRUE(o.out.starts_with(bands)) << o.out;
    // Every byte that changed must lie between the channel's firstBand and the offset just past
    // its last band.
    for (std::size_t i = 0; i < before.size(); ++i)
        if (before[i] != after[i]) {
            EXPECT_TRUE(i >= channel.firstBand && i < channel.bandOffset(channel.bandCount)) << i;
        }
}

TEST_F(EqFitDeviceTest, ABadMeasurementExitsFiveAndLeavesTheSimulatorAlone) {
    // The file holds "20 x" and a newline. The second field is not a number, so the parse fails
    // before anything is sent.
    const std::string bad = write("bad.txt", std::vector<std::uint8_t>{'2', '0', ' ', 'x', '\n'});
    const auto before = device->engine.state().working;
    const Outcome o = run({"eq-fit", "mic1", bad});
    EXPECT_EQ(o.status, 5);
    EXPECT_EQ(o.err, "kesmo-cli eq-fit: " + bad + ": line 1: 'x' is not a number\n");
    EXPECT_EQ(device->engine.state().working, before);
}

} // namespace
