#pragma once

#include <charconv>
#include <string>

namespace kesmo {

// A message in both languages, for texts built from values at run time.
struct BilingualText {
    std::string english;
    std::string chinese;
    bool empty() const { return english.empty(); }
    const std::string& pick(int languageFlag) const {
        return languageFlag != 0 ? chinese : english;
    }
};

// Fixed-point text that ignores the process locale: Qt sets the system locale at start-up,
// and the labels must read "10.0", never "10,0".
inline std::string fixedText(double value, int decimals) {
    char text[64];
    const auto r =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    if (r.ec != std::errc())
        return "?";
    return std::string(text, r.ptr);
}

// The shortest text that reads back as the same double, also locale-free.
inline std::string shortestText(double value) {
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text, value);
    return r.ec == std::errc() ? std::string(text, r.ptr) : "?";
}

} // namespace kesmo
