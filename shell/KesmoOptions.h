#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kesmo {

// The editor's command line, read before any window exists so that --help works without a
// display.
struct KesmoOptions {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    std::string error;               // with Action::Error
    std::string port;                // tried before every other candidate; empty: none
    std::optional<int> languageFlag; // 1 Chinese, 0 English; unset: remembered or the locale's
};

// Every argument but the program name. Qt's own options (-platform, -style, ...) pass through.
KesmoOptions parseKesmoOptions(const std::vector<std::string>& arguments);

// Whether the window system Qt would start on (-platform, else QT_QPA_PLATFORM, else the
// system's default) needs a display server that the environment does not name: DISPLAY for xcb,
// WAYLAND_DISPLAY for Wayland. Qt would abort at start; the program says so and exits instead.
using EnvironmentLookup = std::function<const char*(const char*)>;
bool displayMissing(const std::vector<std::string>& arguments, const EnvironmentLookup& lookup);
inline constexpr const char* kNoDisplayText =
    "no display found: neither DISPLAY nor WAYLAND_DISPLAY names one (run kesmo in a desktop "
    "session, or under xvfb-run)";

std::string kesmoHelpText();
std::string kesmoVersionText();

} // namespace kesmo
