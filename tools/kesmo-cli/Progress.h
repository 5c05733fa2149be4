#pragma once

#include "tools/kesmo-cli/Cli.h"

#include <chrono>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>

namespace kesmo::cli {

// Progress shows on the error stream when it is a terminal and --quiet was not given.
bool progressShown(const Options& options);

// One line redrawn in place: a bar, units done of units to do and the time left. Notes print
// above it. Thread-safe; shows nothing when not shown.
class ProgressBar {
public:
    using Clock = std::chrono::steady_clock;

    ProgressBar(std::ostream& os, bool shown) : m_os(os), m_shown(shown) {}
    ~ProgressBar() { finish(); }
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    void start(int total, std::string_view unit);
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
    Clock::time_point m_start{}, m_lastDraw{};
};

} // namespace kesmo::cli
