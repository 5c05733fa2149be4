/*
 * Tests reading a room measurement curve from text and placing it on the frequency grid.
 * readRoomCurveText turns text into rising frequency and level columns, or into an error naming
 * its line with an empty curve; readRoomCurveFile does the same from a file. curveOnGrid resamples
 * a curve onto the grid points inside its frequency range and smooths fine detail. levelled shifts
 * the result so the 200 Hz to 2 kHz band averages zero.
 */
#include "model/RoomCurveFile.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kesmo {
namespace {

// Room EQ Wizard's "Export measurement as text": '*' header lines, then freq SPL phase.
constexpr std::string_view kRewExport = "* Measurement data measured by REW V5.31\n"
                                        "* Source: Main L at seat 3\n"
                                        "* Format: 1/48 octave smoothing\n"
                                        "* Dated: 4 Dec 2026 21:10:05\n"
                                        "* Freq(Hz) SPL(dB) Phase(degrees)\n"
                                        "20.000 78.125 -120.5\r\n"
                                        "25.5 80.5 -100.25\r\n"
                                        "1000.0 75.0 12.0\r\n";

TEST(RoomCurveReader, ReadsRewExportSkippingItsHeaderAndPhase) {
    // '*' lines are skipped, CRLF line ends read like LF, and the third, phase column is dropped.
    const RoomCurveRead read = readRoomCurveText(kRewExport);
    ASSERT_TRUE(read.ok()) << describe(*read.error);
    EXPECT_EQ(read.curve.frequencyHz, (std::vector<double>{20.0, 25.5, 1000.0}));
    EXPECT_EQ(read.curve.levelDb, (std::vector<double>{78.125, 80.5, 75.0}));
}

TEST(RoomCurveReader, ReadsTwoColumnTextWithEachSeparator) {
    struct Case {
        const char* name;
        std::string text;
    };
    // Every case holds the same three points; header words, '#' comments, a leading '+', a
    // byte-order mark, blank lines and a missing final newline must not change them.
    const std::vector<Case> cases = {
        {"comma", "Frequency,SPL\n# from the meter\n20,-3.5\n100,0\n1000,2.25\n"},
        {"comma and spaces", "20, -3.5\n100,  0\n 1000 , 2.25\n"},
        {"semicolon, decimal comma", "Hz;dB\n20;-3,5\n100;0\n1000;2,25\n"},
        {"tab", "freq\tdB\n20\t-3.5\n100\t0\n1000\t+2.25\n"},
        {"tab, decimal comma", "20\t-3,5\n100\t0\n1000\t2,25\n"},
        {"spaces, decimal comma", "20 -3,5\n100 0\n1000 2,25\n"},
        {"spaces", "\xEF\xBB\xBF  20   -3.5\n100 0\n\n1000 2.25"},
    };
    for (const Case& c : cases) {
        const RoomCurveRead read = readRoomCurveText(c.text);
        ASSERT_TRUE(read.ok()) << c.name << ": " << describe(*read.error);
        EXPECT_EQ(read.curve.frequencyHz, (std::vector<double>{20.0, 100.0, 1000.0})) << c.name;
        EXPECT_EQ(read.curve.levelDb, (std::vector<double>{-3.5, 0.0, 2.25})) << c.name;
    }
}

TEST(RoomCurveReader, TellsDecimalCommasFromSeparatorsByExample) {
    struct Case {
        const char* line;
        double hz, db;
        const char* error; // empty: read as hz, db
    };
    // A comma's meaning depends on the rest of the line. With a semicolon or tab it is decimal,
    // and with spaces and no points it is decimal too. Once commas separate columns, "1000.5,-3,5"
    // gives -3 and drops 5 as a third column. Spaces beside both commas and points are refused.
    const Case cases[] = {
        {"1000.5 -3,5", 0, 0,
         "line 2: spaces separate columns that hold commas beside decimal points; separate the "
         "columns by commas alone, or by spaces with no commas"},
        {"1000,5;-3,5", 1000.5, -3.5, ""},
        {"1000.5,-3.5,12.0", 1000.5, -3.5, ""},
        {"1000.5,-3,5", 1000.5, -3.0, ""},
        {"1000.5, -3.5, 12.0", 1000.5, -3.5, ""},
        {"1000,5 -3,5", 1000.5, -3.5, ""},
        {"1000.5\t-3,5", 1000.5, -3.5, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const RoomCurveRead read = readRoomCurveText("* Freq(Hz), SPL(dB), Phase(degrees)\n" +
                                                     std::string(c.line) + "\n20000 0\n");
        if (*c.error != '\0') {
            ASSERT_FALSE(read.ok());
            EXPECT_EQ(describe(*read.error), c.error);
            EXPECT_TRUE(read.curve.frequencyHz.empty());
            continue;
        }
        ASSERT_TRUE(read.ok()) << describe(*read.error);
        EXPECT_EQ(read.curve.frequencyHz, (std::vector<double>{c.hz, 20000.0}));
        EXPECT_EQ(read.curve.levelDb, (std::vector<double>{c.db, 0.0}));
    }
    // A column title with spaces is still a header.
    const RoomCurveRead titled = readRoomCurveText("Frequency Hz, Level dB\n20,1\n40,2\n");
    ASSERT_TRUE(titled.ok()) << describe(*titled.error);
    EXPECT_EQ(titled.curve.levelDb, (std::vector<double>{1.0, 2.0}));
}

// A '*' header, then count tab-separated lines with frequencies rising by 0.1 Hz from 10 Hz and
// levels k % 7.
std::string pointsText(std::size_t count) {
    std::string text = "* many points\n";
    for (std::size_t k = 0; k < count; ++k)
        text += std::to_string(10.0 + 0.1 * static_cast<double>(k)) + "\t" +
                std::to_string(static_cast<double>(k % 7)) + "\n";
    return text;
}

TEST(RoomCurveReader, TakesTwoHundredThousandPointsAndRefusesOneMore) {
    const RoomCurveRead full = readRoomCurveText(pointsText(kMaxCurvePoints));
    ASSERT_TRUE(full.ok()) << describe(*full.error);
    EXPECT_EQ(full.curve.frequencyHz.size(), 200000u);
    EXPECT_EQ(full.curve.levelDb.back(), static_cast<double>((kMaxCurvePoints - 1) % 7));

    const RoomCurveRead over = readRoomCurveText(pointsText(kMaxCurvePoints + 1));
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(describe(*over.error), "line 200002: more than 200000 points");
    EXPECT_TRUE(over.curve.frequencyHz.empty());
}

TEST(RoomCurveReader, RefusesBadInputWithItsLineAndLoadsNothing) {
    struct Case {
        std::string text;
        std::string error;
    };
    // Four characters plus kMaxCurveLineLength zeros exceed the 1024-character limit the message
    // names.
    const std::string longLine = "100 " + std::string(kMaxCurveLineLength, '0') + "\n";
    // Equal frequencies are refused like falling ones; a third word on a line must still be a
    // number, even though its value is dropped.
    const std::vector<Case> cases = {
        {"20 1\n40 2\n30 3\n",
         "line 3: frequency 30 Hz does not rise above the line before (40 Hz)"},
        {"* h\n20 1\n20 2\n",
         "line 3: frequency 20 Hz does not rise above the line before (20 Hz)"},
        {"20 1\n40 nan\n", "line 2: 'nan' is not a finite number"},
        {"20 1\nNaN 2\n", "line 2: 'NaN' is not a finite number"},
        {"20 1\n40 inf\n", "line 2: 'inf' is not a finite number"},
        {"20 1\n40 2 dB\n", "line 2: 'dB' is not a number"},
        {"20,1\n40,loud\n", "line 2: 'loud' is not a number"},
        {"20 1\n40\n", "line 2: a frequency and a level in dB expected"},
        {"0 1\n40 2\n", "line 1: frequency 0 Hz is not positive"},
        {"-20 1\n40 2\n", "line 1: frequency -20 Hz is not positive"},
        {"20 1\n40 1e6\n", "line 2: level 1e+06 dB is out of range"},
        {"20 1\n" + longLine, "line 2: longer than 1024 characters"},
        {"", "no measurement points"},
        {"* only a header\nFreq,SPL\n", "no measurement points"},
        {"100 3\n", "a single point is no curve"},
    };
    for (const Case& c : cases) {
        const RoomCurveRead read = readRoomCurveText(c.text);
        ASSERT_FALSE(read.ok()) << c.text;
        EXPECT_EQ(describe(*read.error), c.error) << c.text;
        // Every refusal leaves both columns empty.
        EXPECT_TRUE(read.curve.frequencyHz.empty() && read.curve.levelDb.empty()) << c.text;
    }
}

TEST(RoomCurveReader, RefusesFilesItCannotReadWhole) {
    const RoomCurveRead missing = readRoomCurveFile("/nonexistent/measurement.txt");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(describe(*missing.error), "cannot be opened");
    // "/" is a directory, so it cannot be read whole either.
    EXPECT_FALSE(readRoomCurveFile("/").ok());
}

RoomCurve curveOf(std::vector<double> hz, std::vector<double> db) {
    return {std::move(hz), std::move(db)};
}

TEST(RoomCurveOnGrid, CoversTheGridPointsWithinTheCurveOnly) {
    const GridCurve g = curveOnGrid(curveOf({20.0, 20000.0}, {4.0, 4.0}));
    // A flat curve from 20 Hz to 20 kHz covers grid points 20.1 Hz to 19.8 kHz, the first and last
    // inside it, all at 4 dB; a curve wholly above them gives an empty grid.
    EXPECT_DOUBLE_EQ(gridFrequencyHz(g.first), 20.1);
    EXPECT_DOUBLE_EQ(gridFrequencyHz(g.last), 19800.0);
    for (int i = g.first; i <= g.last; ++i)
        EXPECT_NEAR(g.db[static_cast<std::size_t>(i)], 4.0, 1e-9) << i;
    EXPECT_TRUE(curveOnGrid(curveOf({40000.0, 50000.0}, {1.0, 2.0})).empty());
}

TEST(RoomCurveOnGrid, FollowsACoarseCurveAsLoadedAndSmoothsAFineOneToATwelfthOctave) {
    // Three points a decade apart: straight in log frequency between them.
    const GridCurve coarse = curveOnGrid(curveOf({100.0, 1000.0, 10000.0}, {0.0, 10.0, 0.0}));
    for (int i = coarse.first; i <= coarse.last; ++i) {
        const double decades = std::log10(gridFrequencyHz(i));
        // Straight in log frequency: at 316 Hz log10 is about 2.5, so the expected level is 10 *
        // (2.5 - 2) = 5 dB.
        const double straight = decades <= 3.0 ? 10.0 * (decades - 2.0) : 10.0 * (4.0 - decades);
        EXPECT_NEAR(coarse.db[static_cast<std::size_t>(i)], straight, 0.15) << gridFrequencyHz(i);
    }
    // 96 points an octave alternating +-3 dB: ripple far finer than a twelfth of an octave.
    std::vector<double> hz, db;
    // 961 points from 20 Hz over ten octaves, 96 per octave, up to 20480 Hz, alternating +3 and -3
    // dB; after smoothing, every grid value must stay under 0.8 dB.
    for (int k = 0; k <= 96 * 10; ++k) {
        hz.push_back(20.0 * std::exp2(k / 96.0));
        db.push_back(k % 2 == 0 ? 3.0 : -3.0);
    }
    const GridCurve fine = curveOnGrid(curveOf(hz, db));
    ASSERT_FALSE(fine.empty());
    for (int i = fine.first; i <= fine.last; ++i)
        EXPECT_LT(std::fabs(fine.db[static_cast<std::size_t>(i)]), 0.8) << gridFrequencyHz(i);
}

TEST(RoomCurveOnGrid, LevelsTheMeanFrom200HzTo2kHzToZero) {
    const GridCurve g =
        levelled(curveOnGrid(curveOf({20.0, 200.0, 2000.0, 20000.0}, {90.0, 80.0, 80.0, 70.0})));
    // The curve is 80 dB from 200 Hz to 2 kHz, so levelling subtracts 80 and the 90 dB start
    // becomes 10.
    EXPECT_NEAR(g.db[static_cast<std::size_t>(g.first)], 10.0, 0.2);
    double sum = 0.0;
    int count = 0;
    for (int i = g.first; i <= g.last; ++i)
        if (gridFrequencyHz(i) >= 200.0 && gridFrequencyHz(i) <= 2000.0) {
            sum += g.db[static_cast<std::size_t>(i)];
            ++count;
        }
    EXPECT_GT(count, 100);
    EXPECT_NEAR(sum / count, 0.0, 1e-9);
    // Below the band only: its own mean.
    const GridCurve low = levelled(curveOnGrid(curveOf({20.0, 100.0}, {60.0, 60.0})));
    EXPECT_NEAR(low.db[static_cast<std::size_t>(low.first)], 0.0, 1e-9);
}

} // namespace
} // namespace kesmo
