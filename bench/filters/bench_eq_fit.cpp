#include "filters/EqFit.h"
#include "tests/filters/EqFitFixture.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <random>

using namespace kesmo;

namespace {

// A 2 000-point measurement, 10 Hz to 32 kHz, of the fixture's room with +-0.5 dB noise:
// the room's grid curve followed in log frequency between grid points.
RoomCurve measurement() {
    const GridCurve room = test::roomOf(test::knownRoomBands());
    std::mt19937 random(28);
    std::uniform_real_distribution<double> noise(-0.5, 0.5);
    RoomCurve out;
    constexpr int kPoints = 2000;
    for (int k = 0; k < kPoints; ++k) {
        const double position = k * double(kGridPoints - 1) / (kPoints - 1);
        const int i = std::min(static_cast<int>(position), kGridPoints - 2);
        const double t = position - i;
        const auto at = [&](int j) { return static_cast<std::size_t>(j); };
        const double x =
            std::log(gridFrequencyHz(i)) * (1.0 - t) + std::log(gridFrequencyHz(i + 1)) * t;
        const double hz = std::exp(x);
        if (!out.frequencyHz.empty() && hz <= out.frequencyHz.back())
            continue;
        out.frequencyHz.push_back(hz);
        out.levelDb.push_back(room.db[at(i)] * (1.0 - t) + room.db[at(i + 1)] * t + noise(random));
    }
    return out;
}

// Everything a Fit EQ press costs: the measurement onto the grid, then ten bands fitted.
void FitTenBandsTo2000Points(benchmark::State& state) {
    const RoomCurve curve = measurement();
    EqFitRequest request;
    request.bands = test::bypassedBands(10);
    request.allowed = defaultFitBands(request.bands);
    double residual = 0.0;
    for (auto _ : state) {
        request.predicted = levelled(curveOnGrid(curve));
        const EqFitResult fit = fitEq(request);
        residual = fit.residualAfterDb;
        benchmark::DoNotOptimize(fit.bands.data());
    }
    state.counters["points"] = static_cast<double>(curve.frequencyHz.size());
    state.counters["residual_dB"] = residual;
}
BENCHMARK(FitTenBandsTo2000Points)->Unit(benchmark::kMillisecond);

} // namespace
