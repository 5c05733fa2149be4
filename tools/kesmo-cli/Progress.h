#pragma once

#include "tools/kesmo-cli/Cli.h"

#include <chrono>
#include <mutex>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kesmo::cli {

// Progress shows on the error stream when it is a terminal and --quiet was not given.
bool progressShown(const Options& options);

// Time left of a series of units once unit `current` (1-based) has begun, `elapsed` after the
// series began, from what remains: what each unit still to finish is `expected` to take (its
// line time and pauses), plus for each the time per unit the units done took beyond what they
// were expected to (pass sleeps, polls, latency).
std::chrono::milliseconds timeLeft(std::span<const std::chrono::milliseconds> expected, int current,
                                   std::chrono::milliseconds elapsed);

// One line redrawn in place: a bar, units done of units to do and the time left. Notes print
// above it. Thread-safe; shows nothing when not shown.
class ProgressBar {
public:
    using Clock = std::chrono::steady_clock;

    ProgressBar(std::ostream& os, bool shown) : m_os(os), m_shown(shown) {}
    ~ProgressBar() { finish(); }
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // With what each unit is expected to take, the time left is estimated from what remains;
    // without, from the average of the units done.
    void start(int total, std::string_view unit,
               std::vector<std::chrono::milliseconds> expected = {});
    // Units done so far (not an increment).
    void set(int done);
    void step(int count);
    void note(const std::string& line);
    // Clears the line.
    void finish();

    // "[#####.....] 12/24 frames, 0:08 left" for a line 60 columns wide.
    static std::string render(int done, int total, std::string_view unit,
                              std::chrono::seconds left);

private:
    void draw(bool force);

    std::mutex m_mutex;
    std::ostream& m_os;
    bool m_shown;
    bool m_active = false;
    int m_total = 0, m_done = 0;
    std::string m_unit;
    std::vector<std::chrono::milliseconds> m_expected;
    Clock::time_point m_start{}, m_lastDraw{};
};

} // namespace kesmo::cli
