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

EqFitRequest requestFor(const GridCurve& room, std::vector<EqBandCodes> bands) {
    EqFitRequest r;
    r.predicted = room;
    r.allowed = defaultFitBands(bands);
    r.bands = std::move(bands);
    return r;
}

void expectValidCodes(const EqFitResult& fit, const EqFitRequest& request) {
    for (const EqBandCodes& b : fit.bands) {
        EXPECT_TRUE(ranges::kFrequency.contains(b.freq)) << b.freq;
        EXPECT_TRUE(request.gainRange.contains(b.gain)) << int(b.gain);
        EXPECT_TRUE(ranges::kQ.contains(b.q)) << int(b.q);
        EXPECT_TRUE(ranges::kBandType.contains(b.type)) << int(b.type);
    }
}

TEST(EqFit, FitsBackFiveBandsOnTheGrid) {
    const EqFitRequest request = requestFor(roomOf(knownRoomBands()), bypassedBands(10));
    const EqFitResult fit = fitEq(request);
    ASSERT_TRUE(fit.ok()) << fit.error;
    EXPECT_GT(fit.residualBeforeDb, 2.0);
    EXPECT_LE(fit.residualAfterDb, 0.3);
    expectValidCodes(fit, request);
    // What the result reports is what its bands give.
    const GridCurve after = predictedCurve(request.predicted, {}, bandsResponseDb(fit.bands));
    EXPECT_NEAR(*residualRmsDb(after, std::nullopt, request.lowHz, request.highHz),
                fit.residualAfterDb, 1e-9);
}

TEST(EqFit, FitsANoisyMeasurementWithinItsNoise) {
    GridCurve room = roomOf(knownRoomBands());
    std::mt19937 random(28);
    std::uniform_real_distribution<double> noise(-0.5, 0.5);
    for (double& db : room.db)
        db += noise(random);
    const EqFitRequest request = requestFor(room, bypassedBands(10));
    const EqFitResult fit = fitEq(request);
    ASSERT_TRUE(fit.ok()) << fit.error;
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
    for (const Limits limits :
         {Limits{6.0, -12.0}, Limits{3.0, -6.0}, Limits{0.0, -2.0}, Limits{1.0, 0.0}}) {
        EqFitRequest request = requestFor(roomOf(room), bypassedBands(8));
        request.maxBoostDb = limits.boostDb;
        request.maxCutDb = limits.cutDb;
        const EqFitResult fit = fitEq(request);
        ASSERT_TRUE(fit.ok()) << fit.error;
        EXPECT_FALSE(fit.changed.empty()) << limits.boostDb;
        EXPECT_LT(fit.residualAfterDb, fit.residualBeforeDb);
        expectValidCodes(fit, request);
        for (const EqBandCodes& b : fit.bands) {
            EXPECT_LE(gainDb(b.gain), limits.boostDb + 1e-9);
            EXPECT_GE(gainDb(b.gain), limits.cutDb - 1e-9);
        }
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
    EXPECT_EQ(request.allowed,
              (std::vector<bool>{false, true, true, true, true, true, true, true, true, false}));
    request.allowed.assign(10, false);
    request.allowed[3] = request.allowed[5] = request.allowed[6] = true;
    const EqFitResult fit = fitEq(request);
    ASSERT_TRUE(fit.ok()) << fit.error;
    EXPECT_FALSE(fit.changed.empty());
    for (const int b : fit.changed)
        EXPECT_TRUE(b == 3 || b == 5 || b == 6) << b;
    for (std::size_t b = 0; b < 10; ++b)
        if (!request.allowed[b]) {
            EXPECT_EQ(fit.bands[b], bands[b]) << b;
        }
}

TEST(EqFit, AMeasurementAlreadyOnTargetChangesNoBand) {
    std::vector<EqBandCodes> bands = knownRoomBands();
    bands.resize(10, bypassedBands(1)[0]);
    // Measured through the EQ as it is, and right on a house curve with a bass lift.
    GridCurve target =
        roomOf({{static_cast<std::uint16_t>(nearestFrequencyCode(50.0)), 100, 2, 2}});
    for (const bool allowAll : {false, true}) {
        EqFitRequest request = requestFor(target, bands);
        request.target = target;
        if (allowAll)
            request.allowed.assign(10, true);
        const EqFitResult fit = fitEq(request);
        ASSERT_TRUE(fit.ok()) << fit.error;
        EXPECT_TRUE(fit.changed.empty());
        EXPECT_EQ(fit.bands, bands);
        EXPECT_NEAR(fit.residualBeforeDb, 0.0, 1e-9);
        EXPECT_EQ(fit.residualAfterDb, fit.residualBeforeDb);
    }
}

TEST(EqFit, PredictionReplacesTheEqOfTheMeasurementByTheEqNow) {
    const std::vector<EqBandCodes> then = {knownRoomBands()[1]};
    const std::vector<EqBandCodes> now = {knownRoomBands()[2]};
    GridCurve measured = roomOf({});
    measured.first = 100;
    measured.last = 300;
    const GridCurve predicted =
        predictedCurve(measured, bandsResponseDb(then), bandsResponseDb(now));
    const ResponseDb a = bandsResponseDb(then);
    const ResponseDb b = bandsResponseDb(now);
    EXPECT_EQ(predicted.first, 100);
    EXPECT_EQ(predicted.last, 300);
    for (int i = 100; i <= 300; ++i)
        EXPECT_DOUBLE_EQ(predicted.db[static_cast<std::size_t>(i)],
                         b[static_cast<std::size_t>(i)] - a[static_cast<std::size_t>(i)]);
}

TEST(EqFit, RefusesWhatCannotBeFitted) {
    GridCurve high = roomOf(knownRoomBands());
    high.first = 400; // 22 kHz and above only
    EXPECT_EQ(fitEq(requestFor(high, bypassedBands(4))).error,
              "the measurement (and target) do not reach into the range");
    EqFitRequest none = requestFor(roomOf(knownRoomBands()), bypassedBands(4));
    none.allowed.assign(4, false);
    EXPECT_EQ(fitEq(none).error, "no band to fit");
    EqFitRequest flat = requestFor(roomOf(knownRoomBands()), bypassedBands(4));
    flat.maxBoostDb = flat.maxCutDb = 0.0;
    const EqFitResult refused = fitEq(flat);
    EXPECT_EQ(refused.error, "the boost and cut limits leave no gain");
    EXPECT_EQ(refused.bands, flat.bands);
}

} // namespace
} // namespace kesmo
