/*
 * Tests fitEq, which picks band codes so that a predicted room curve meets a target within boost
 * and cut limits. It also tests predictedCurve, which swaps the EQ a measurement was taken through
 * for the EQ now. Each test builds an EqFitRequest through requestFor, runs fitEq, and checks the
 * ok flag or refusal, the residuals before and after, which bands changed, and that every code
 * stays in range. Rooms come from roomOf over known or made-up bands, so the answer a good fit
 * should reach is known ahead of time.
 */
#include "filters/EqFit.h"
#include "tests/filters/EqFitFixture.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <random>

namespace kesmo {
namespace {

using test::bypassedBands;
using test::knownRoomBands;
using test::roomOf;

// Builds a request whose prediction is the given curve and whose allowed bands come from
// defaultFitBands. Every other field keeps its default; the refusal message further down shows
// that these defaults include a maximum boost of +6 dB.
EqFitRequest requestFor(const GridCurve& room, std::vector<EqBandCodes> bands) {
    EqFitRequest r;
    r.predicted = room;
    // allowed must be computed from bands before the move on the next line, which leaves bands
    // moved-from.
    r.allowed = defaultFitBands(bands);
    r.bands = std::move(bands);
    return r;
}

// Checks every fitted band's codes against their ranges. The gain is checked against the request's
// own gainRange rather than a fixed range, so each request is held to its own setting.
void expectValidCodes(const EqFitResult& fit, const EqFitRequest& request) {
    for (const EqBandCodes& b : fit.bands) {
        EXPECT_TRUE(ranges::kFrequency.contains(b.freq)) << b.freq;
        EXPECT_TRUE(request.gainRange.contains(b.gain)) << int(b.gain);
        EXPECT_TRUE(ranges::kQ.contains(b.q)) << int(b.q);
        EXPECT_TRUE(ranges::kBandType.contains(b.type)) << int(b.type);
    }
}

TEST(EqFit, FitsBackFiveBandsOnTheGrid) {
    // The room is built from knownRoomBands, so ten free bands are enough to undo it almost
    // exactly. A residual above 2 dB before the fit shows the room starts well away from flat.
    const EqFitRequest request = requestFor(roomOf(knownRoomBands()), bypassedBands(10));
    const EqFitResult fit = fitEq(request);
    ASSERT_TRUE(fit.ok()) << fit.error.english;
    EXPECT_GT(fit.residualBeforeDb, 2.0);
    EXPECT_LE(fit.residualAfterDb, 0.3);
    expectValidCodes(fit, request);
    // What the result reports is what its bands give.
    const GridCurve after = predictedCurve(request.predicted, {}, bandsResponseDb(fit.bands));
    // predictedCurve with an empty "then" response applies the fitted bands to the room. The RMS
    // residual over the request's lowHz..highHz range, with no target, must match the reported
    // figure to 1e-9.
    EXPECT_NEAR(*residualRmsDb(after, std::nullopt, request.lowHz, request.highHz),
                fit.residualAfterDb, 1e-9);
}

// The known room with uniform noise of this amplitude on every point.
GridCurve noisyRoom(double amplitudeDb) {
    GridCurve room = roomOf(knownRoomBands());
    // A fixed seed gives the same noise on every run, so the thresholds in the tests that use it
    // stay repeatable.
    std::mt19937 random(28);
    std::uniform_real_distribution<double> noise(-amplitudeDb, amplitudeDb);
    for (double& db : room.db)
        db += noise(random);
    return room;
}

TEST(EqFit, FitsANoisyMeasurementWithinItsNoise) {
    const GridCurve room = noisyRoom(0.5);
    const EqFitRequest request = requestFor(room, bypassedBands(10));
    const EqFitResult fit = fitEq(request);
    ASSERT_TRUE(fit.ok()) << fit.error.english;
    // With ±0.5 dB of noise no set of bands can follow every point, so the bound is 0.7 dB rather
    // than the 0.3 dB allowed for the clean room.
    EXPECT_LE(fit.residualAfterDb, 0.7);
    expectValidCodes(fit, request);
}

TEST(EqFit, KeepsTheBoostAndCutLimitsPerBandAndSummed) {
    // A room that asks for far more than any limit: deep narrow dips and broad humps.
    const std::vector<EqBandCodes> room = {
        {static_cast<std::uint16_t>(nearestFrequencyCode(80.0)), 180, 50, 1},
        {static_cast<std::uint16_t>(nearestFrequencyCode(100.0)), 180, 30, 1},
        {static_cast<std::uint16_t>(nearestFrequencyCode(2000.0)), 60, 0, 1},
        {static_cast<std::uint16_t>(nearestFrequencyCode(2500.0)), 60, 10, 1},
        {static_cast<std::uint16_t>(nearestFrequencyCode(12000.0)), 0, 5, 1},
    };
    struct Limits {
        double boostDb, cutDb;
    };
    // The four pairs include one with no boost allowed (0 dB) and one with no cut allowed (0 dB),
    // so each side of the limit is exercised on its own.
    for (const Limits limits :
         {Limits{6.0, -12.0}, Limits{3.0, -6.0}, Limits{0.0, -2.0}, Limits{1.0, 0.0}}) {
        EqFitRequest request = requestFor(roomOf(room), bypassedBands(8));
        request.maxBoostDb = limits.boostDb;
        request.maxCutDb = limits.cutDb;
        const EqFitResult fit = fitEq(request);
        ASSERT_TRUE(fit.ok()) << fit.error.english;
        EXPECT_FALSE(fit.changed.empty()) << limits.boostDb;
        EXPECT_LT(fit.residualAfterDb, fit.residualBeforeDb);
        expectValidCodes(fit, request);
        for (const EqBandCodes& b : fit.bands) {
            // Each band alone stays inside the limits, with 1e-9 slack for converting the gain
            // code to dB.
            EXPECT_LE(gainDb(b.gain), limits.boostDb + 1e-9);
            EXPECT_GE(gainDb(b.gain), limits.cutDb - 1e-9);
        }
        // The summed response of all eight bands, over the whole grid, must also stay inside the
        // limits. Two bands boosting at neighbouring frequencies could each be within the limit
        // and still add up past it.
        const ResponseDb sum = bandsResponseDb(fit.bands);
        EXPECT_LE(*std::max_element(sum.begin(), sum.end()), limits.boostDb + 0.005);
        EXPECT_GE(*std::min_element(sum.begin(), sum.end()), limits.cutDb - 0.005);
    }
}

TEST(EqFit, ChangesOnlyTheBandsItMayUse) {
    std::vector<EqBandCodes> bands = bypassedBands(10);
    bands[0] = {static_cast<std::uint16_t>(nearestFrequencyCode(40.0)), 130, 20, 1};
    bands[9] = {static_cast<std::uint16_t>(nearestFrequencyCode(16000.0)), 110, 20, 3};
    // The measurement was taken through these two bands.
    GridCurve room = predictedCurve(roomOf(knownRoomBands()), {}, bandsResponseDb(bands));
    EqFitRequest request = requestFor(room, bands);
    // By default the two bands already in use are closed to the fit, and the eight bypassed ones
    // are open.
    EXPECT_EQ(request.allowed,
              (std::vector<bool>{false, true, true, true, true, true, true, true, true, false}));
    // Only bands 3, 5 and 6 are then opened, so fit.changed may name no other index, and every
    // closed band must come back equal to what went in.
    request.allowed.assign(10, false);
    request.allowed[3] = request.allowed[5] = request.allowed[6] = true;
    const EqFitResult fit = fitEq(request);
    ASSERT_TRUE(fit.ok()) << fit.error.english;
    EXPECT_FALSE(fit.changed.empty());
    for (const int b : fit.changed)
        EXPECT_TRUE(b == 3 || b == 5 || b == 6) << b;
    for (std::size_t b = 0; b < 10; ++b)
        if (!request.allowed[b]) {
            EXPECT_EQ(fit.bands[b], bands[b]) << b;
        }
}

TEST(EqFit, AMeasurementAlreadyOnTargetChangesNoBand) {
    // The known room bands, padded up to ten with copies of a bypassed band.
    std::vector<EqBandCodes> bands = knownRoomBands();
    bands.resize(10, bypassedBands(1)[0]);
    // Measured through the EQ as it is, and right on a house curve with a bass lift.
    GridCurve target =
        roomOf({{static_cast<std::uint16_t>(nearestFrequencyCode(50.0)), 100, 2, 2}});
    // Runs once with the default allowed bands and once with all ten opened. Even when the fit may
    // touch the bands in use, a residual of zero must leave them all as they are.
    for (const bool allowAll : {false, true}) {
        EqFitRequest request = requestFor(target, bands);
        request.target = target;
        if (allowAll)
            request.allowed.assign(10, true);
        const EqFitResult fit = fitEq(request);
        ASSERT_TRUE(fit.ok()) << fit.error.english;
        EXPECT_TRUE(fit.changed.empty());
        EXPECT_EQ(fit.bands, bands);
        // The residual after is asserted exactly equal to the one before, not within a tolerance.
        EXPECT_NEAR(fit.residualBeforeDb, 0.0, 1e-9);
        EXPECT_EQ(fit.residualAfterDb, fit.residualBeforeDb);
    }
}

TEST(EqFit, PredictionReplacesTheEqOfTheMeasurementByTheEqNow) {
    const std::vector<EqBandCodes> then = {knownRoomBands()[1]};
    const std::vector<EqBandCodes> now = {knownRoomBands()[2]};
    // A flat measurement covering grid points 100 to 300. There the prediction must be the EQ now
    // minus the EQ then, point by point.
    GridCurve measured = roomOf({});
    measured.first = 100;
    measured.last = 300;
    const GridCurve predicted =
        predictedCurve(measured, bandsResponseDb(then), bandsResponseDb(now));
    const ResponseDb a = bandsResponseDb(then);
    const ResponseDb b = bandsResponseDb(now);
    // The prediction keeps the measurement's span.
    EXPECT_EQ(predicted.first, 100);
    EXPECT_EQ(predicted.last, 300);
    for (int i = 100; i <= 300; ++i)
        EXPECT_DOUBLE_EQ(predicted.db[static_cast<std::size_t>(i)],
                         b[static_cast<std::size_t>(i)] - a[static_cast<std::size_t>(i)]);
}

// The channel's bands summed, at the grid points within the fit's range.
double peakWithinDb(const std::vector<EqBandCodes>& bands, const EqFitRequest& r, double sign) {
    const ResponseDb sum = bandsResponseDb(bands);
    // peak starts at 0, so a channel with no boost (sign +1) or no cut (sign -1) in the range
    // reports 0. With sign -1 the deepest cut is found as a maximum of negated values and then
    // negated back: sums of -5 and +2 give max(0, 5, -2) = 5, returned as -5.
    double peak = 0.0;
    for (int i = 0; i < kGridPoints; ++i)
        if (const double hz = gridFrequencyHz(i); hz >= r.lowHz && hz <= r.highHz)
            peak = std::max(peak, sign * sum[static_cast<std::size_t>(i)]);
    return sign * peak;
}

TEST(EqFit, TheSummedLimitsCountTheBandsItKeeps) {
    // Turns Hz, dB and Q into the nearest codes, so a band can be written in physical units.
    const auto at = [](double hz, double db, double q, std::uint8_t type) {
        return EqBandCodes{static_cast<std::uint16_t>(nearestFrequencyCode(hz)),
                           static_cast<std::uint8_t>(gainCode(db)),
                           static_cast<std::uint8_t>(nearestQCode(q)), type};
    };
    // Band 1 already boosts 6 dB at 1 kHz; the room dips 8 dB there.
    std::vector<EqBandCodes> bands = bypassedBands(10);
    bands[0] = at(1000.0, 6.0, 1.0, 1);
    const GridCurve room = roomOf({at(1000.0, 8.0, 2.0, 1)});
    const EqFitRequest request =
        requestFor(predictedCurve(room, {}, bandsResponseDb(bands)), bands);
    // Band 0 is in use and therefore kept. Its +6 dB is counted in the sums checked below, so
    // anything the fit adds around 1 kHz must stay within +6 dB and -12 dB together with it.
    ASSERT_EQ(request.allowed[0], false);
    const EqFitResult fit = fitEq(request);
    ASSERT_TRUE(fit.ok()) << fit.error.english;
    EXPECT_EQ(fit.bands[0], bands[0]);
    EXPECT_LE(peakWithinDb(fit.bands, request, 1.0), 6.0 + 0.01);
    EXPECT_GE(peakWithinDb(fit.bands, request, -1.0), -12.0 - 0.01);

    // A kept cut counts against the cut limit the same way.
    std::vector<EqBandCodes> cut = bypassedBands(10);
    // A kept -10 dB cut at 250 Hz.
    cut[0] = at(250.0, -10.0, 1.0, 1);
    const EqFitRequest deep = requestFor(
        predictedCurve(roomOf({at(250.0, -6.0, 2.0, 1)}), {}, bandsResponseDb(cut)), cut);
    const EqFitResult cutFit = fitEq(deep);
    ASSERT_TRUE(cutFit.ok()) << cutFit.error.english;
    EXPECT_GE(peakWithinDb(cutFit.bands, deep, -1.0), -12.0 - 0.01);

    // Kept bands already past a limit within the range: refused, naming the band.
    std::vector<EqBandCodes> over = bypassedBands(10);
    // Both bands are kept, and band 3 alone passes the +6 dB boost limit. The messages count bands
    // from 1, so index 3 is named "band 4" in English and "第4段" in Chinese.
    over[0] = at(100.0, -3.0, 1.0, 1);
    over[3] = at(1000.0, 8.0, 1.0, 1);
    const EqFitResult refused = fitEq(requestFor(room, over));
    EXPECT_EQ(refused.refusal, EqFitRefusal::KeptBeyondLimit);
    EXPECT_TRUE(refused.error.english.starts_with(
        "band 4, which the fit keeps, brings the channel to +8.0 dB at 1000 Hz, beyond the "
        "maximum boost of +6.0 dB"))
        << refused.error.english;
    EXPECT_NE(refused.error.chinese.find("第4段"), std::string::npos) << refused.error.chinese;
    // A refused result hands back the request's bands unchanged.
    EXPECT_EQ(refused.bands, over);
    // Beyond the range it does not count.
    EqFitRequest narrow = requestFor(room, over);
    // With the range ending at 300 Hz, the 1 kHz band's peak falls outside it and the same bands
    // are accepted.
    narrow.highHz = 300.0;
    EXPECT_TRUE(fitEq(narrow).ok()) << fitEq(narrow).error.english;
}

TEST(EqFit, FittingItsResultAgainChangesNothing) {
    const GridCurve noisy = noisyRoom(1.5);
    // Two clean rooms and two noisy ones, each tried with different numbers of free bands.
    // SCOPED_TRACE tags any failure with the slot count.
    for (const auto& [room, slots] :
         {std::pair{roomOf(knownRoomBands()), 10}, std::pair{roomOf(knownRoomBands()), 3},
          std::pair{noisy, 10}, std::pair{noisy, 6}}) {
        SCOPED_TRACE(slots);
        // Measured flat: the prediction is the room plus the bands as they are.
        const EqFitRequest first = requestFor(room, bypassedBands(slots));
        const EqFitResult once = fitEq(first);
        ASSERT_TRUE(once.ok()) << once.error.english;
        ASSERT_FALSE(once.changed.empty());
        // The second request predicts the room through the first fit's bands and starts from them,
        // with defaultFitBands deciding which bands are open. A fit that was already at its best
        // must return the same bands.
        const EqFitRequest again =
            requestFor(predictedCurve(room, {}, bandsResponseDb(once.bands)), once.bands);
        const EqFitResult twice = fitEq(again);
        ASSERT_TRUE(twice.ok()) << twice.error.english;
        EXPECT_EQ(twice.bands, once.bands);
    }
}

TEST(EqFit, RefusesWhatCannotBeFitted) {
    GridCurve high = roomOf(knownRoomBands());
    high.first = 400; // 22 kHz and above only
    EXPECT_EQ(fitEq(requestFor(high, bypassedBands(4))).error.english,
              "the measurement does not reach into the range");
    // Two more refusals: no band allowed, and limits of zero boost and zero cut. The last also
    // returns the request's bands untouched.
    EqFitRequest none = requestFor(roomOf(knownRoomBands()), bypassedBands(4));
    none.allowed.assign(4, false);
    EXPECT_EQ(fitEq(none).error.english, "no band to fit");
    EqFitRequest flat = requestFor(roomOf(knownRoomBands()), bypassedBands(4));
    flat.maxBoostDb = flat.maxCutDb = 0.0;
    const EqFitResult refused = fitEq(flat);
    EXPECT_EQ(refused.error.english, "the boost and cut limits leave no gain");
    EXPECT_EQ(refused.bands, flat.bands);
}

} // namespace
} // namespace kesmo
