#pragma once

#include <filesystem>

namespace kesmo {

// The folder of the program's own state (crash recovery): $XDG_STATE_HOME/kesmo, or
// ~/.local/state/kesmo when XDG_STATE_HOME is unset or relative; %LOCALAPPDATA%\Kesmo on Windows.
std::filesystem::path programStateFolder();

} // namespace kesmo
