#pragma once

#include <string_view>

namespace kesmo {

// The Qt platform plugin the editor starts on when neither -platform nor QT_QPA_PLATFORM names
// one: Qt's default on this system.
inline constexpr std::string_view kDefaultQtPlatform = "xcb";

} // namespace kesmo
