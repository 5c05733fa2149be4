/*
 * Measures the editor's serial link against the simulator behind SimLink in two ways. The first is
 * the rate at which the device receives frames while the editor sits idle. The second is the delay
 * from a byte written into the working image to the next frame the engine counts under code 3.
 * Both benchmarks skip with an error when the link did not come up.
 */
#include "bench/SimLink.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

using namespace kesmo;

namespace {

using Link = bench::SimLink;

void ExchangesPerSecond(benchmark::State& state) {
    Link l;
    if (!l.ok) {
        state.SkipWithError("no simulator link");
        return;
    }
    // Each iteration waits for one more received frame, so the real time per iteration is the
    // period of the idle exchange.
    for (auto _ : state)
        l.waitFrames(1);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ExchangesPerSecond)->Iterations(60)->Unit(benchmark::kMillisecond)->UseRealTime();

// From a page's write into the working image to the change frame arriving at the device.
void EditToChangeFrame(benchmark::State& state) {
    Link l;
    if (!l.ok) {
        state.SkipWithError("no simulator link");
        return;
    }
    // Byte offset, within the working image, of the gain of EQ band 2 of Music Left.
    const std::size_t gain = musicLeft(l.store->working).eq(2).offset() + layout::eqband::kGain;
    std::uint8_t value = 100;
    int round = 0;
    for (auto _ : state) {
        const std::size_t before = l.engine.count(3);
        // Alternates 100 and 140, so every write is a real change that the link has to deliver.
        value = static_cast<std::uint8_t>(value == 100 ? 140 : 100);
        const auto start = std::chrono::steady_clock::now();
        l.store->working.setByte(gain, value);
        while (l.engine.count(3) == before)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // Land the next edit at a different point of the exchange cycle.
        std::this_thread::sleep_for(std::chrono::milliseconds(7 * (round++ % 10)));
    }
}
BENCHMARK(EditToChangeFrame)->Iterations(40)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
