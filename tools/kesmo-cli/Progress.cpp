/*
 * Draws a one-line progress bar on the error stream and estimates the time left. start resets the
 * count and draws at once. set and step move the count and redraw at most every 200 ms, except on
 * reaching the total. note prints a line above the bar and redraws it, and finish clears the line.
 * Every public member takes the mutex, so workers may report from other threads, and draw runs
 * only with the mutex held.
 */
#include "tools/kesmo-cli/Progress.h"

#include "tools/kesmo-cli/DeviceCommands.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <unistd.h>

namespace kesmo::cli {

namespace {

// A carriage return plus the ANSI erase-to-end-of-line sequence, so each draw overwrites the
// previous bar in place.
constexpr std::string_view kClearLine = "\r\033[K";
constexpr int kBarWidth = 20;
// Minimum gap between redraws that are not forced.
constexpr std::chrono::milliseconds kRedraw{200};

} // namespace

// --quiet wins. Otherwise the environment's errorIsTerminal hook, when set, replaces the isatty
// check on standard error.
bool progressShown(const Options& options) {
    if (options.quiet)
        return false;
    const DeviceEnvironment& env = deviceEnvironment();
    return env.errorIsTerminal ? env.errorIsTerminal() : ::isatty(STDERR_FILENO) == 1;
}

// Worked example: expected {10s,10s,10s}, current 3 and elapsed 26 s give doneExpected 20 s,
// remaining 10 s and done 2. Overhead is (26-20)/2 = 3 s, so the result is 10 + 3*1 = 13 s. Units
// that ran faster than expected give zero overhead, never a negative one. The clamp keeps begun
// inside the span; an empty span returns 0.
std::chrono::milliseconds timeLeft(std::span<const std::chrono::milliseconds> expected, int current,
                                   std::chrono::milliseconds elapsed) {
    using std::chrono::milliseconds;
    const auto total = static_cast<int>(expected.size());
    current = std::clamp(current, 1, std::max(total, 1));
    const auto begun = expected.begin() + std::min(current - 1, total);
    const milliseconds doneExpected = std::accumulate(expected.begin(), begun, milliseconds{0});
    const milliseconds remaining = std::accumulate(begun, expected.end(), milliseconds{0});
    const int done = current - 1;
    const milliseconds overhead =
        done > 0 ? std::max(milliseconds{0}, (elapsed - doneExpected) / done) : milliseconds{0};
    return remaining + overhead * (total - done);
}

std::string ProgressBar::render(int done, int total, std::string_view unit,
                                std::chrono::seconds left) {
    // Integer division rounds the bar down: 12 of 24 gives 12*20/24 = 10 '#' and 10 '.'. A total
    // of zero or less shows an empty bar.
    const int filled = total > 0 ? std::clamp(done * kBarWidth / total, 0, kBarWidth) : 0;
    std::string line = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                       std::string(static_cast<std::size_t>(kBarWidth - filled), '.') + "] " +
                       std::to_string(done) + "/" + std::to_string(total) + " " + std::string(unit);
    // Time left shows only while work is under way, as minutes:seconds: 125 s prints ", 2:05
    // left".
    if (done > 0 && done < total) {
        char text[32];
        std::snprintf(text, sizeof text, ", %lld:%02lld left",
                      static_cast<long long>(left.count() / 60),
                      static_cast<long long>(left.count() % 60));
        line += text;
    }
    return line;
}

void ProgressBar::start(int total, std::string_view unit,
                        std::vector<std::chrono::milliseconds> expected) {
    std::lock_guard lock(m_mutex);
    // A bar built as not shown, or started with nothing to do, stays inactive, and draw then
    // writes nothing.
    m_active = m_shown && total > 0;
    m_total = total;
    m_expected = std::move(expected);
    m_done = 0;
    m_unit = unit;
    m_start = Clock::now();
    draw(true);
}

void ProgressBar::set(int done) {
    std::lock_guard lock(m_mutex);
    // Reporting the same count again costs no redraw. Other counts are clamped to 0..total.
    if (done == m_done)
        return;
    m_done = std::clamp(done, 0, m_total);
    // Reaching the total forces the draw, so the throttle cannot skip the final n/n.
    draw(m_done == m_total);
}

void ProgressBar::step(int count) {
    std::lock_guard lock(m_mutex);
    // count may be negative; the result is clamped the same way as in set.
    m_done = std::clamp(m_done + count, 0, m_total);
    draw(m_done == m_total);
}

void ProgressBar::note(const std::string& line) {
    std::lock_guard lock(m_mutex);
    // Notes depend on m_shown, not m_active, so they print even when no bar is running; the draw
    // after them brings the bar back only if it is active.
    if (!m_shown)
        return;
    m_os << kClearLine << line << "\n";
    draw(true);
}

void ProgressBar::finish() {
    std::lock_guard lock(m_mutex);
    // The destructor calls this as well, so an active bar is cleared even when finish is never
    // called.
    if (m_active)
        m_os << kClearLine << std::flush;
    m_active = false;
}

void ProgressBar::draw(bool force) {
    if (!m_active)
        return;
    const Clock::time_point now = Clock::now();
    if (!force && now - m_lastDraw < kRedraw)
        return;
    m_lastDraw = now;
    std::chrono::seconds left{0};
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - m_start);
    // With exactly one expected duration per unit, timeLeft gives the estimate. Otherwise the
    // average so far is extrapolated: 4 of 10 units done in 20 s leave 20*6/4 = 30 s. With nothing
    // done and no expectations, left stays 0, which render does not show anyway.
    if (m_expected.size() == static_cast<std::size_t>(m_total))
        left =
            std::chrono::duration_cast<std::chrono::seconds>(timeLeft(m_expected, m_done, elapsed));
    else if (m_done > 0)
        left =
            std::chrono::duration_cast<std::chrono::seconds>(elapsed * (m_total - m_done) / m_done);
    m_os << kClearLine << render(m_done, m_total, m_unit, left) << std::flush;
}

} // namespace kesmo::cli
