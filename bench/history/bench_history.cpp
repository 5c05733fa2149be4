/*
 * Times undo and A/B swaps through HistoryAndSlots against the simulator, and measures the heap an
 * EditHistory holds after a thousand band drags. Link starts the simulator from the editor's
 * image. It routes every command the history issues onto the queue the serial port sends from. It
 * judges delivery by comparing the simulator's working image with the store's, byte by byte. Timed
 * figures use manual time around the awaited delivery, so setup and the spacing pauses between
 * edits are not counted.
 */
#include "bench/SimLink.h"
#include "connection/HistoryAndSlots.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

using namespace kesmo;

// Undo and A/B against the simulator on a pseudo-terminal at 115200 baud, with the real
// transport and its pauses.
namespace {

// The engine counts received frames by these codes: the benchmarks wait on code 3 for a band
// change and tally code 132 as whole-mode writes.
constexpr std::uint8_t kEqBandCode = 3;
constexpr std::uint8_t kWriteModeCode = 132;

struct Link : bench::SimLink {
    std::unique_ptr<HistoryAndSlots> history;

    Link() : SimLink(true) {
        if (!ok)
            return;
        // No connect sequence runs here, so the link is marked connected directly.
        link->connected = 1;
        // Every command the history issues is built straight onto the port's queue, where the
        // running port picks it up.
        history = std::make_unique<HistoryAndSlots>(*store, *link, [this](CommandCode c, int arg) {
            buildCommand(command->queue(), *store, *link, codeValue(c), arg);
        });
    }
    // Takes the simulator's snapshot first, then compares under the model lock so no edit lands
    // mid-comparison. Returns true only when every mode-image byte matches.
    bool deviceHoldsWorking() {
        const sim::DeviceState d = engine.state();
        std::lock_guard lock(modelLock());
        for (std::size_t i = 0; i < layout::kModeImageSize; ++i)
            if (d.working[i] != store->working.byte(i))
                return false;
        return true;
    }
    // Polls every 0.5 ms with no timeout, so a change that never reaches the device stalls the
    // benchmark.
    void waitDelivered() {
        while (!deviceHoldsWorking())
            std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    // Band b of Music Left dragged: frequency and gain of its record change.
    void dragBand(std::size_t b, int n) {
        // The begin/end pair makes the frequency and gain changes one undoable step.
        history->beginGesture();
        {
            std::lock_guard lock(modelLock());
            EqBandView band = musicLeft(store->working).eq(b);
            band.setFreq(static_cast<std::uint16_t>(200 + n % 100));
            band.setGain(static_cast<std::uint8_t>(100 + n % 40));
        }
        history->endGesture();
    }
};

// From Ctrl+Z on a band step to the first change frame at the device.
void UndoToChangeFrame(benchmark::State& state) {
    Link l;
    if (!l.ok) {
        state.SkipWithError("no simulator link");
        return;
    }
    int round = 0;
    for (auto _ : state) {
        // The drag, its delivery and the spacing pause all run while timing is paused. Only the
        // manual time from undo to the first new band frame is recorded.
        state.PauseTiming();
        l.dragBand(2, round);
        l.waitDelivered();
        // The pause steps through 0, 7, …, 63 ms over ten rounds, so the undo lands at different
        // points of the exchange cycle.
        std::this_thread::sleep_for(std::chrono::milliseconds(7 * (round++ % 10)));
        const std::size_t before = l.engine.count(kEqBandCode);
        const auto start = std::chrono::steady_clock::now();
        l.history->undo();
        while (l.engine.count(kEqBandCode) == before)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        state.ResumeTiming();
    }
}
BENCHMARK(UndoToChangeFrame)->Iterations(30)->Unit(benchmark::kMillisecond)->UseManualTime();

// An A/B swap between settings that differ in `bands` Music Left bands (every channel when
// the argument is 0): time until the simulator holds the live slot, and the exchanges it took.
void SwapDelivered(benchmark::State& state) {
    Link l;
    if (!l.ok) {
        state.SkipWithError("no simulator link");
        return;
    }
    const auto bands = static_cast<std::size_t>(state.range(0));
    // After the edits below, A and B differ by exactly those bytes, so every timed swap has to
    // deliver them.
    l.history->swapAb(); // B is a copy of A
    {
        std::lock_guard lock(modelLock());
        // Argument 0 flips the lowest bit of every byte from kEchoA up to, but not including,
        // kSceneSelect. The mirror is then set equal to the working image and a WriteMode is
        // queued, so that change travels as one whole-mode write rather than through the
        // synchroniser.
        if (bands == 0) {
            for (std::size_t i = layout::image::kEchoA; i < layout::image::kSceneSelect; ++i)
                l.store->working.setByte(i,
                                         static_cast<std::uint8_t>(l.store->working.byte(i) ^ 1));
            l.store->mirror.assign(l.store->working);
            buildCommand(l.command->queue(), *l.store, *l.link, codeValue(CommandCode::WriteMode),
                         0);
        } else {
            // Otherwise every fourth band is changed, starting at band 1. With 3, bands 1, 5 and 9
            // get gains 90, 91 and 92.
            for (std::size_t b = 0; b < bands; ++b)
                musicLeft(l.store->working)
                    .eq(4 * b + 1)
                    .setGain(static_cast<std::uint8_t>(90 + b));
        }
    }
    l.waitDelivered();
    std::size_t exchanges = 0, writes = 0;
    for (auto _ : state) {
        const std::size_t frames = l.frames();
        const std::size_t writesBefore = l.engine.count(kWriteModeCode);
        const auto start = std::chrono::steady_clock::now();
        l.history->swapAb();
        l.waitDelivered();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // Frames and whole-mode writes are summed over all iterations, then reported as averages
        // per swap.
        exchanges += l.frames() - frames;
        writes += l.engine.count(kWriteModeCode) - writesBefore;
    }
    state.counters["exchanges"] =
        static_cast<double>(exchanges) / static_cast<double>(state.iterations());
    state.counters["wholeModeWrites"] =
        static_cast<double>(writes) / static_cast<double>(state.iterations());
}
BENCHMARK(SwapDelivered)
    ->Arg(3)
    ->Arg(0)
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// The cost that sets the swap threshold: n single changes through the synchroniser.
void ChangesDelivered(benchmark::State& state) {
    Link l;
    if (!l.ok) {
        state.SkipWithError("no simulator link");
        return;
    }
    const auto n = static_cast<std::size_t>(state.range(0));
    int round = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        {
            std::lock_guard lock(modelLock());
            for (std::size_t k = 0; k < n; ++k) {
                // k walks the eight channels given by outputChannelOffset(1, channel) before
                // moving to the next band. So 16 changes touch bands 0 and 1 of every channel, and
                // 64 touch bands 0 to 7.
                const std::size_t at = layout::outputChannelOffset(1, static_cast<int>(k % 8)) +
                                       layout::output::kEq + layout::eqband::kSize * (k / 8) +
                                       layout::eqband::kGain;
                // Alternating 100 and 101 between rounds makes every write a real change.
                l.store->working.setByte(at, static_cast<std::uint8_t>(100 + round % 2));
            }
        }
        ++round;
        l.waitDelivered();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(ChangesDelivered)
    ->Arg(16)
    ->Arg(64)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// Heap held by 1000 band drag steps.
void ThousandDragSteps(benchmark::State& state) {
    // No link is involved: the history works on a store of its own. The byte count kept is the one
    // from the last iteration's 1000 gestures.
    auto store = std::make_unique<ParamStore>();
    initialiseModel(*store);
    std::size_t bytes = 0;
    for (auto _ : state) {
        EditHistory history(nullptr);
        for (int n = 0; n < 1000; ++n) {
            history.beginGesture(*store);
            // Cycles through bands 0 to 14. Adding 1 to the frequency and flipping the low bit of
            // the gain make each gesture change both fields.
            EqBandView band = musicLeft(store->working).eq(static_cast<std::size_t>(n % 15));
            band.setFreq(static_cast<std::uint16_t>(band.freq() + 1));
            band.setGain(static_cast<std::uint8_t>(band.gain() ^ 1));
            history.endGesture(*store);
        }
        bytes = history.memoryBytes();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(ThousandDragSteps)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
