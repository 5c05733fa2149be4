#pragma once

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

std::string kesmoHelpText();
std::string kesmoVersionText();

} // namespace kesmo
