/*
 * Runs kesmo-cli's eq-fit command against a single-mode preset in a fresh test folder and compares
 * the preset file's bytes before and after each run. The fixture's SetUp builds a working model,
 * writes it as room.dia, and writes a room measurement made from test::knownRoomBands as room.txt.
 * Each test then passes that preset through --into. A successful fit must touch only the bytes of
 * the chosen channel's bands. Bad input must exit 5 and usage errors must exit 2, and in both
 * cases the preset stays byte for byte as it was.
 */
#include "model/Presets.h"
#include "model/WorkingModel.h"
#include "tests/cli/CliRun.h"
#include "tests/filters/EqFitFixture.h"

#include <fstream>
#include <memory>

using namespace kesmo;
using namespace kesmo::layout;
using kesmo::cli::testing::FileTest;
using kesmo::cli::testing::Outcome;
using kesmo::cli::testing::runArgs;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads the whole file in binary mode into a byte vector; a file that cannot be opened gives an
// empty vector, because the stream iterator starts at its end.
Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A preset's mode image follows its system block, so the span skips kSystemBlockSize bytes and
// covers kModeImageSize bytes; the preset must hold at least their sum.
std::span<const std::uint8_t> imageOf(const Bytes& preset) {
    return std::span(preset).subspan(kSystemBlockSize, kModeImageSize);
}

// Each test starts from the same preset and room file, written once per test into the FileTest
// folder.
struct EqFitCommandTest : FileTest {
    void SetUp() override {
        FileTest::SetUp();
        auto store = std::make_unique<ParamStore>();
        // The store is filled here and then serialised by writeSingleMode, so room.dia holds the
        // freshly initialised model's system block and image.
        initialiseModel(*store, path("work"));
        preset = write("room.dia", writeSingleMode(*store));
        room = text("room.txt", test::roomText(test::knownRoomBands()));
    }
    // Writes a string's characters as the bytes of a file in the test folder and returns the path
    // that write gives back, ready to pass as an operand.
    std::string text(const std::string& name, const std::string& content) {
        return write(name, Bytes(content.begin(), content.end()));
    }
    std::string preset;
    std::string room;
};

TEST_F(EqFitCommandTest, PrintsTheBandsThePresetThenHolds) {
    // The preset is not rewritten between channels, so the later channels fit into bytes that
    // earlier channels may already have changed; a channel's own bands are compared between its
    // own before and after.
    for (const std::string channel : {"musicLeft", "mic2", "scene[2].sub"}) {
        SCOPED_TRACE(channel);
        const Bytes before = readFile(preset);
        const Outcome o = runArgs({"eq-fit", channel, room, "--into", preset});
        ASSERT_EQ(o.status, 0) << o.err;
        const Bytes after = readFile(preset);
        const RoomEqChannel c = *findRoomEqChannel(channel);
        // printedBands renders the channel's band changes between the two images, and the
        // command's stdout must begin with exactly that text.
        const std::string bands = test::printedBands(c, imageOf(before), imageOf(after));
        EXPECT_FALSE(bands.empty());
        EXPECT_TRUE(o.out.starts_with(bands)) << o.out;
        // mic2 reports its residual over 80-12000 Hz and the other channels over 20-16000 Hz, so
        // the expected label depends on the channel.
        EXPECT_NE(
            o.out.find(channel == "mic2" ? "residual 80-12000 Hz: " : "residual 20-16000 Hz: "),
            std::string::npos)
            << o.out;
        // Only the channel's bands change.
        for (std::size_t i = 0; i < before.size(); ++i)
            if (before[i] != after[i]) {
                // at is the offset inside the mode image; for a byte in the system block the
                // subtraction wraps around, but the first condition already fails then, so each
                // changed byte must lie in the image between firstBand and bandOffset(bandCount).
                const std::size_t at = i - kSystemBlockSize;
                EXPECT_TRUE(i >= kSystemBlockSize && at >= c.firstBand &&
                            at < c.bandOffset(c.bandCount))
                    << i;
            }
        // A room measured flat through these bands needs nothing more.
        const Outcome flat =
            runArgs({"eq-fit", channel, text("flat.txt", "20 80\n20000 80\n"), "--into", preset});
        // The second measurement has the same value at 20 Hz and 20000 Hz; fitted onto a preset
        // that already holds this channel's bands, it must report no change and leave the file
        // exactly as after.
        ASSERT_EQ(flat.status, 0) << flat.err;
        EXPECT_TRUE(flat.out.starts_with("no band changed\n")) << flat.out;
        EXPECT_EQ(readFile(preset), after);
    }
}

// Uses both option spellings, --max-boost=2 and --range 100-5000, and checks that every active
// mic1 band's gain, decoded by gainDb, is at most 2 dB.
TEST_F(EqFitCommandTest, KeepsTheBoostLimitAndTheRange) {
    const Outcome o =
        runArgs({"eq-fit", "mic1", room, "--max-boost=2", "--range", "100-5000", "--into", preset});
    ASSERT_EQ(o.status, 0) << o.err;
    const Bytes after = readFile(preset);
    const RoomEqChannel mic1 = *findRoomEqChannel("mic1");
    for (int b = 0; b < mic1.bandCount; ++b) {
        const std::size_t at = kSystemBlockSize + mic1.bandOffset(b);
        // A band whose type byte is 0 is skipped, so its gain byte may hold any value.
        if (after[at + eqband::kType] != 0) {
            EXPECT_LE(gainDb(after[at + eqband::kGain]), 2.0);
        }
    }
    EXPECT_NE(o.out.find("residual 100-5000 Hz: "), std::string::npos) << o.out;
}

// Each case is input the fit must refuse: frequencies that do not rise (in the measurement or in
// the target), a missing file, an empty file, and points that all lie above the range.
TEST_F(EqFitCommandTest, ABadMeasurementOrTargetExitsFiveAndChangesNothing) {
    struct Case {
        std::string measurement;
        std::string target;
        std::string error;
    };
    const std::string bad = text("bad.txt", "20 1\n40 2\n30 3\n");
    const Case cases[] = {
        {bad, "", bad + ": line 3: frequency 30 Hz does not rise above the line before (40 Hz)"},
        {room, bad, bad + ": line 3: frequency 30 Hz does not rise above the line before (40 Hz)"},
        {path("none.txt"), "", path("none.txt") + ": cannot be opened"},
        {text("empty.txt", ""), "", path("empty.txt") + ": no measurement points"},
        {text("high.txt", "22000 1\n30000 2\n"), "",
         path("high.txt") + ": the measurement (and target) do not reach into the range"},
    };
    // The preset is read once, and every case must leave it identical to this and print nothing on
    // stdout.
    const Bytes before = readFile(preset);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        std::vector<std::string> args = {"eq-fit", "mic1", c.measurement, "--into", preset};
        // An empty target means that case passes no --target option at all.
        if (!c.target.empty())
            args.insert(args.end(), {"--target", c.target});
        const Outcome o = runArgs(args);
        EXPECT_EQ(o.status, 5);
        EXPECT_EQ(o.err, "kesmo-cli eq-fit: " + c.error + "\n");
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(readFile(preset), before);
    }
}

TEST_F(EqFitCommandTest, UsageErrors) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // A --range with no dash, with its ends reversed, or starting at 10 Hz gets the same message;
    // so does a --max-boost of -1 or of a word.
    const Case cases[] = {
        {{"eq-fit", "mic1"}, "expects CHANNEL MEASUREMENT.txt"},
        {{"eq-fit", "mic1", room, "--range", "500"}, "--range expects LO-HI in Hz"},
        {{"eq-fit", "mic1", room, "--range", "5000-500"}, "--range expects LO-HI in Hz"},
        {{"eq-fit", "mic1", room, "--range", "10-500"}, "--range expects LO-HI in Hz"},
        {{"eq-fit", "mic1", room, "--max-boost", "-1"}, "--max-boost expects dB from 0 to 12.0"},
        {{"eq-fit", "mic1", room, "--max-boost", "lots"}, "--max-boost expects dB from 0 to 12.0"},
        {{"eq-fit", "mic1", room, "--from", "x.dia"}, "unknown option --from"},
    };
    const Bytes before = readFile(preset);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        std::vector<std::string> args = c.args;
        // --into preset is appended last to every case, so the preset is always named and still
        // must not be written.
        args.insert(args.end(), {"--into", preset});
        const Outcome o = runArgs(args);
        EXPECT_EQ(o.status, 2);
        // Only the start of stderr is compared, so any text the command adds after the message
        // does not affect the result.
        EXPECT_TRUE(o.err.starts_with("kesmo-cli eq-fit: " + c.error)) << o.err;
        EXPECT_EQ(readFile(preset), before);
    }
}

} // namespace
