/*
 * Drives the eq-import, eq-export and eq-fit commands against preset files written through
 * FileTest, and checks both the bytes on disk and the printed output. Presets are built from the
 * start-up model. A preset file is the system block followed by the mode image, so image band
 * offsets are shifted by kSystemBlockSize. Every refused or failed run must leave the preset
 * byte-for-byte unchanged, with exit status 2 for usage and 5 for file or data errors.
 */
#include "model/Presets.h"
#include "model/RoomEqFile.h"
#include "model/WorkingModel.h"
#include "tests/cli/CliRun.h"
#include "tests/filters/EqFitFixture.h"
#include "tests/model/RoomEqFixture.h"

#include <memory>

using namespace kesmo;
using namespace kesmo::layout;
using kesmo::cli::testing::FileTest;
using kesmo::cli::testing::Outcome;
using kesmo::cli::testing::runArgs;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads a whole file as bytes; a file that cannot be opened gives an empty vector.
Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::string readText(const std::string& path) {
    const Bytes b = readFile(path);
    return std::string(b.begin(), b.end());
}

const std::string kRoomFile = test::rewFile(test::kRewFilters);

struct EqCommandTest : FileTest {
    // A preset of the start-up model, with its links as given.
    std::string freshPreset(const std::string& name, bool micLink = false) {
        auto store = std::make_unique<ParamStore>();
        initialiseModel(*store, path("work"));
        // Only the mic link byte is set; everything else is the start-up model.
        store->working.setByte(image::kMicLink, micLink ? 1 : 0);
        return write(name, writeSingleMode(*store));
    }
    std::string text(const std::string& name, const std::string& content) {
        return write(name, Bytes(content.begin(), content.end()));
    }
};

TEST_F(EqCommandTest, ExportThenImportIntoAFreshPresetGivesEqualCodes) {
    // Four channels, one of them inside a scene, each with its own band layout.
    for (const std::string channel : {"mic1", "musicRight", "echoB", "scene[3].surroundR"}) {
        SCOPED_TRACE(channel);
        const std::optional<RoomEqChannel> c = findRoomEqChannel(channel);
        ASSERT_TRUE(c);
        Bytes source = readFile(freshPreset("source.dia"));
        // Gives each band distinct bytes. With k = 11b + 5, b=0 writes the 16-bit value 45 low
        // byte first, then 85, 15 and 0; b=1 gives k=16, 144, 91, 48 and 1. The moduli keep these
        // bytes below 362, 181, 101 and 4.
        for (int b = 0; b < c->bandCount; ++b) {
            const std::size_t at = kSystemBlockSize + c->bandOffset(b);
            const int k = 11 * b + 5;
            const int freq = k * 9 % 362;
            source[at] = static_cast<std::uint8_t>(freq & 0xFF);
            source[at + 1] = static_cast<std::uint8_t>(freq >> 8);
            source[at + 2] = static_cast<std::uint8_t>(k * 17 % 181);
            source[at + 3] = static_cast<std::uint8_t>(k * 3 % 101);
            source[at + 4] = static_cast<std::uint8_t>(b % 4);
        }
        write("source.dia", source);
        const Outcome exported =
            runArgs({"eq-export", channel, "--from", path("source.dia"), path("room.txt")});
        ASSERT_EQ(exported.status, 0) << exported.err;

        // The expected file is the fresh target with the source's band bytes copied over, so any
        // change outside the channel's bands also fails the comparison.
        const std::string target = freshPreset("target.dia");
        Bytes expected = readFile(target);
        const Outcome imported =
            runArgs({"eq-import", channel, path("room.txt"), "--into", target});
        ASSERT_EQ(imported.status, 0) << imported.err;
        // Bands span firstBand to bandOffset(bandCount), both image offsets.
        const std::size_t first = kSystemBlockSize + c->firstBand;
        const std::size_t end = kSystemBlockSize + c->bandOffset(c->bandCount);
        std::copy(source.begin() + static_cast<std::ptrdiff_t>(first),
                  source.begin() + static_cast<std::ptrdiff_t>(end),
                  expected.begin() + static_cast<std::ptrdiff_t>(first));
        EXPECT_EQ(readFile(target), expected) << readText(path("room.txt"));
    }
}

TEST_F(EqCommandTest, ImportPrintsEachBandAndTheLargestDeviation) {
    const std::string preset = freshPreset("room.dia");
    // Checks the exact per-band report for importing the fixture room file into echoA. The
    // deviation figure only has to end in dB and be nonzero.
    const Outcome o =
        runArgs({"eq-import", "--into=" + preset, "echoA", text("room.txt", kRoomFile)});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    const std::string prefix = "band 1 (line 10): PK 63.4 Hz -6.2 dB Q 4.87 -> P 63.7 Hz -6.2 dB "
                               "Q 4.8\n"
                               "band 2 (line 11): LS 80 Hz -2.5 dB Q 0.71 -> LS 80.3 Hz -2.4 dB "
                               "Q 0.71\n"
                               "band 3 (line 12): None -> BY\n"
                               "band 4 (line 13): OFF PK 1000 Hz 3 dB Q 1.41 -> BY 1000 Hz 3 dB Q "
                               "1.4\n"
                               "band 5: not in the file -> BY\n"
                               "band 6: not in the file -> BY\n"
                               "band 7: not in the file -> BY\n"
                               "line 14: Preamp -5.0 dB not applied\n"
                               "largest deviation: ";
    EXPECT_EQ(o.out.substr(0, prefix.size()), prefix);
    EXPECT_TRUE(o.out.ends_with(" dB\n")) << o.out;
    EXPECT_NE(o.out.substr(prefix.size()), "0.00 dB\n") << "the values lie between entries";
}

TEST_F(EqCommandTest, RefusedImportsNameTheLineAndLeaveThePresetAlone) {
    std::string twentyOne;
    for (int i = 0; i < 21; ++i)
        twentyOne += "Filter " + std::to_string(i + 1) + ": ON PK Fc 1000 Hz Gain -1 dB Q 2\n";
    struct Case {
        std::string channel;
        std::string content;
        bool micLink;
        int status;
        std::string error;
    };
    // File content errors exit 5, while the linked mic2 case is a usage refusal with status 2.
    const Case cases[] = {
        {"mic1", "Filter 1: ON PK Fc 100 Hz Gain 1 dB Q 1\nFilter 2: ON LP Fc 80 Hz Q 0.71\n",
         false, 5,
         "room.txt: line 2: unknown filter type LP; the EQ bands hold PK, LS and HS filters only"},
        {"mic1", twentyOne, false, 5,
         "room.txt: line 21: 21 active filters, but mic1 has 20 EQ bands"},
        {"mic1", "Filter 1: ON PK Gain 3 dB Q 1\n", false, 5,
         "room.txt: line 1: no Fc (filter frequency)"},
        {"mic2", "Filter 1: ON PK Fc 100 Hz Gain 1 dB Q 1\n", true, 2,
         "Mic 2 (mic2) follows Mic 1 (mic1) while their SYNC is on; put the bands into Mic 1, or "
         "switch SYNC off first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        const std::string preset = freshPreset("room.dia", c.micLink);
        const Bytes before = readFile(preset);
        const Outcome o =
            runArgs({"eq-import", c.channel, text("room.txt", c.content), "--into", preset});
        EXPECT_EQ(o.status, c.status);
        EXPECT_NE(o.err.find(c.error), std::string::npos) << o.err;
        EXPECT_EQ(o.out, "");
        // The preset must be identical after every refusal.
        EXPECT_EQ(readFile(preset), before);
    }
}

TEST_F(EqCommandTest, OnlySingleModePresetsAreRewritten) {
    // A bank-sized file of sevens is refused as not single-mode, reported at 2778 bytes, and left
    // unchanged.
    const std::string bank = write("bank.dat", Bytes(kBankFileSizeNew, 7));
    const Outcome o = runArgs({"eq-import", "mic1", text("room.txt", kRoomFile), "--into", bank});
    EXPECT_EQ(o.status, 5);
    EXPECT_EQ(o.err,
              "kesmo-cli eq-import: " + bank + ": not a single-mode preset file (2778 bytes)\n");
    EXPECT_EQ(readFile(bank), Bytes(kBankFileSizeNew, 7));

    // Export from a missing preset fails and creates no output file.
    const Outcome missing = runArgs({"eq-export", "mic1", "--from", path("none.dia"), path("x")});
    EXPECT_EQ(missing.status, 5);
    EXPECT_EQ(missing.err, "kesmo-cli eq-export: " + path("none.dia") + ": File read Error\n");
    EXPECT_FALSE(std::filesystem::exists(path("x")));
}

TEST_F(EqCommandTest, UsageErrors) {
    const std::string room = text("room.txt", kRoomFile);
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const Case cases[] = {
        {{"eq-import", "mic1"}, "kesmo-cli eq-import: expects CHANNEL FILE.txt\n"},
        {{"eq-import", "mic3", room, "--into", "x.dia"},
         "kesmo-cli eq-import: unknown CHANNEL 'mic3'; the channels are musicLeft, musicRight, "
         "mic1, mic2, echoA, echoB, reverb, scene[S].mainL .. scene[S].surroundR (S 1..3)\n"},
        {{"eq-import", "mic1", room, "--from", "x.dia"},
         "kesmo-cli eq-import: unknown option --from\n"},
        {{"eq-import", "mic1", room, "--into", "a.dia", "--into=b.dia"},
         "kesmo-cli eq-import: --into given twice\n"},
        {{"eq-export", "mic1", "--from"}, "kesmo-cli eq-export: --from needs a file\n"},
        {{"dump", "--into", "x.dia", "y.dia"}, "kesmo-cli dump: unknown option --into\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        const Outcome o = runArgs(c.args);
        EXPECT_EQ(o.status, 2);
        EXPECT_TRUE(o.err.starts_with(c.error)) << o.err;
        // Besides the error line, each usage error prints usage text.
        EXPECT_NE(o.err.find("Usage: kesmo-cli "), std::string::npos) << o.err;
    }
}

// The mode image part of a preset file, after the system block.
std::span<const std::uint8_t> imageOf(const Bytes& preset) {
    return std::span(preset).subspan(kSystemBlockSize, kModeImageSize);
}

// The gains, in dB, of a channel's bands that are not "BY" in a preset.
std::vector<double> setGainsDb(const Bytes& preset, const RoomEqChannel& channel) {
    // Band order is kept, and gainDb converts each stored gain code.
    std::vector<double> out;
    for (int b = 0; b < channel.bandCount; ++b) {
        const std::size_t at = kSystemBlockSize + channel.bandOffset(b);
        if (preset[at + eqband::kType] != 0)
            out.push_back(gainDb(preset[at + eqband::kGain]));
    }
    return out;
}

struct EqFitCommandTest : EqCommandTest {
    // Each test starts with a fresh room.dia preset and a measurement built from the fixture's
    // known bands.
    void SetUp() override {
        EqCommandTest::SetUp();
        preset = freshPreset("room.dia");
        room = text("room.txt", test::roomText(test::knownRoomBands()));
    }
    std::string preset;
    std::string room;
};

TEST_F(EqFitCommandTest, PrintsTheBandsThePresetThenHolds) {
    // The preset is not reset between channels, so each channel is fitted into the file the
    // previous one left; before is re-read each pass.
    for (const std::string channel : {"musicLeft", "mic2", "scene[2].sub"}) {
        SCOPED_TRACE(channel);
        const Bytes before = readFile(preset);
        const Outcome o = runArgs({"eq-fit", channel, room, "--into", preset});
        ASSERT_EQ(o.status, 0) << o.err;
        const Bytes after = readFile(preset);
        const RoomEqChannel c = *findRoomEqChannel(channel);
        const std::string bands = test::printedBands(c, imageOf(before), imageOf(after));
        EXPECT_FALSE(bands.empty());
        EXPECT_TRUE(o.out.starts_with(bands)) << o.out;
        // Of these channels only mic2 reports the narrower default residual range.
        EXPECT_NE(
            o.out.find(channel == "mic2" ? "residual 80-12000 Hz: " : "residual 20-16000 Hz: "),
            std::string::npos)
            << o.out;
        // Only the channel's bands change.
        for (std::size_t i = 0; i < before.size(); ++i)
            if (before[i] != after[i]) {
                const std::size_t at = i - kSystemBlockSize;
                // i >= kSystemBlockSize is tested first, so at is only used for image bytes. Those
                // must lie within this channel's bands.
                EXPECT_TRUE(i >= kSystemBlockSize && at >= c.firstBand &&
                            at < c.bandOffset(c.bandCount))
                    << i;
            }
        // A room measured flat through these bands needs nothing more.
        const Outcome flat =
            runArgs({"eq-fit", channel, text("flat.txt", "20 80\n20000 80\n"), "--into", preset});
        ASSERT_EQ(flat.status, 0) << flat.err;
        EXPECT_TRUE(flat.out.starts_with("no band changed\n")) << flat.out;
        EXPECT_EQ(readFile(preset), after);
    }
}

TEST_F(EqFitCommandTest, KeepsTheBoostLimitAndTheRange) {
    const Outcome o =
        runArgs({"eq-fit", "mic1", room, "--max-boost=2", "--range", "100-5000", "--into", preset});
    ASSERT_EQ(o.status, 0) << o.err;
    // Every kept band's gain must stay at or below the 2 dB limit.
    for (const double db : setGainsDb(readFile(preset), *findRoomEqChannel("mic1")))
        EXPECT_LE(db, 2.0);
    EXPECT_NE(o.out.find("residual 100-5000 Hz: "), std::string::npos) << o.out;
}

TEST_F(EqFitCommandTest, AFlatMeasurementFittedTwiceGivesTheSameBands) {
    // Through "flat", and through a preset whose bands are flat: the same result, and again
    // the same.
    const std::string untouched = path("untouched.dia");
    // untouched keeps the fresh bands for --measured-through while room.dia itself is fitted.
    std::filesystem::copy_file(preset, untouched);
    const Bytes fresh = readFile(preset);
    Bytes fitted;
    for (const std::string& through : {std::string("flat"), untouched}) {
        SCOPED_TRACE(through);
        // room.dia is the preset's path, so this resets it to the fresh bytes before each pass.
        write("room.dia", fresh);
        const Outcome once =
            runArgs({"eq-fit", "musicLeft", room, "--measured-through", through, "--into", preset});
        ASSERT_EQ(once.status, 0) << once.err;
        EXPECT_NE(readFile(preset), fresh);
        // The first pass sets the reference, and the pass through untouched must match it.
        if (fitted.empty())
            fitted = readFile(preset);
        EXPECT_EQ(readFile(preset), fitted);
        const Outcome twice =
            runArgs({"eq-fit", "musicLeft", room, "--measured-through", through, "--into", preset});
        ASSERT_EQ(twice.status, 0) << twice.err;
        EXPECT_TRUE(twice.out.starts_with("no band changed\n")) << twice.out;
        EXPECT_EQ(readFile(preset), fitted);
    }
    // Through the EQ as it is (the default), the second fit counts the first one twice.
    const Outcome current = runArgs({"eq-fit", "musicLeft", room, "--into", preset});
    ASSERT_EQ(current.status, 0) << current.err;
    EXPECT_NE(readFile(preset), fitted);
}

TEST_F(EqFitCommandTest, KeepsTheCutLimitAndRefusesKeptBandsBeyondTheBoost) {
    // --max-cut 3 keeps every fitted gain at or above -3 dB.
    const Outcome o = runArgs({"eq-fit", "mic1", room, "--max-cut", "3", "--into", preset});
    ASSERT_EQ(o.status, 0) << o.err;
    const std::vector<double> gains = setGainsDb(readFile(preset), *findRoomEqChannel("mic1"));
    EXPECT_FALSE(gains.empty());
    for (const double db : gains)
        EXPECT_GE(db, -3.0);

    // musicLeft's band 2 boosts 8 dB and is not among the bands to fit.
    Bytes boosted = readFile(freshPreset("boosted.dia"));
    const RoomEqChannel left = *findRoomEqChannel("musicLeft");
    // Sets every musicLeft band's type byte to 0. Band 2 (index 1) then gets 1000 Hz, +8 dB, Q 1
    // and type 1, with the frequency code written low byte first.
    for (int b = 0; b < left.bandCount; ++b)
        boosted[kSystemBlockSize + left.bandOffset(b) + eqband::kType] = 0;
    const std::size_t band2 = kSystemBlockSize + left.bandOffset(1);
    boosted[band2 + eqband::kFreq] = static_cast<std::uint8_t>(nearestFrequencyCode(1000.0));
    boosted[band2 + eqband::kFreq + 1] =
        static_cast<std::uint8_t>(nearestFrequencyCode(1000.0) >> 8);
    boosted[band2 + eqband::kGain] = static_cast<std::uint8_t>(gainCode(8.0));
    boosted[band2 + eqband::kQ] = static_cast<std::uint8_t>(nearestQCode(1.0));
    boosted[band2 + eqband::kType] = 1;
    write("boosted.dia", boosted);
    // Without --max-boost the kept 8 dB band is refused with status 2 and the file is untouched,
    // while --max-boost 9 lets the same file fit.
    const Outcome refused = runArgs({"eq-fit", "musicLeft", room, "--into", path("boosted.dia")});
    EXPECT_EQ(refused.status, 2);
    EXPECT_TRUE(refused.err.starts_with("kesmo-cli eq-fit: musicLeft: band 2, which the fit "
                                        "keeps, brings the channel to +8.0 dB at 1000 Hz"))
        << refused.err;
    EXPECT_EQ(readFile(path("boosted.dia")), boosted);
    // With a higher limit it fits.
    EXPECT_EQ(
        runArgs({"eq-fit", "musicLeft", room, "--max-boost", "9", "--into", path("boosted.dia")})
            .status,
        0);
}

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
         path("high.txt") + ": the measurement does not reach into the range"},
        {room, path("high.txt"),
         path("high.txt") + ": the target does not reach into the range where the measurement is"},
        {room, text("phase.txt", "20 0\n1000.5 -3,5\n"),
         path("phase.txt") + ": line 2: spaces separate columns that hold commas beside decimal "
                             "points; separate the columns by commas alone, or by spaces with no "
                             "commas"},
    };
    const Bytes before = readFile(preset);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        std::vector<std::string> args = {"eq-fit", "mic1", c.measurement, "--into", preset};
        // --target is passed only when a case names one.
        if (!c.target.empty())
            args.insert(args.end(), {"--target", c.target});
        const Outcome o = runArgs(args);
        EXPECT_EQ(o.status, 5);
        // Each failure exits 5 with exactly one error line, prints no stdout and leaves the preset
        // unchanged.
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
    // 10-500 is refused just as a reversed or single-value range is, while 100-5000 passed above.
    // Boost and cut need a number within their limits.
    const Case cases[] = {
        {{"eq-fit", "mic1"}, "expects CHANNEL MEASUREMENT.txt"},
        {{"eq-fit", "mic1", room, "--range", "500"}, "--range expects LO-HI in Hz"},
        {{"eq-fit", "mic1", room, "--range", "5000-500"}, "--range expects LO-HI in Hz"},
        {{"eq-fit", "mic1", room, "--range", "10-500"}, "--range expects LO-HI in Hz"},
        {{"eq-fit", "mic1", room, "--max-boost", "-1"}, "--max-boost expects dB from 0 to 12.0"},
        {{"eq-fit", "mic1", room, "--max-boost", "lots"}, "--max-boost expects dB from 0 to 12.0"},
        {{"eq-fit", "mic1", room, "--from", "x.dia"}, "unknown option --from"},
        {{"eq-fit", "mic1", room, "--max-cut", "30"}, "--max-cut expects dB from 0 to "},
        {{"eq-fit", "mic1", room, "--max-cut", "deep"}, "--max-cut expects dB from 0 to "},
        {{"eq-fit", "mic1", room, "--measured-through", "yesterday"},
         "--measured-through expects flat, current or a .dia file"},
    };
    const Bytes before = readFile(preset);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        std::vector<std::string> args = c.args;
        // --into is appended so every refused run names the real preset, which must stay
        // unchanged.
        args.insert(args.end(), {"--into", preset});
        const Outcome o = runArgs(args);
        EXPECT_EQ(o.status, 2);
        EXPECT_TRUE(o.err.starts_with("kesmo-cli eq-fit: " + c.error)) << o.err;
        EXPECT_EQ(readFile(preset), before);
    }
}

} // namespace
