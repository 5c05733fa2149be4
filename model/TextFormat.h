#pragma once

#include <charconv>
#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>

namespace kesmo {

// Which language a text is in. A pair is built from one of each, so that it cannot be given the
// wrong way round: {"音乐"_zh, "Music"_en}.
struct Chinese {
    std::string_view text;
};
struct English {
    std::string_view text;
};
consteval Chinese operator""_zh(const char* text, std::size_t size) {
    return Chinese{{text, size}};
}
consteval English operator""_en(const char* text, std::size_t size) {
    return English{{text, size}};
}

// A text in both languages, Chinese first; LanguageFlag picks one when it is shown. The program's
// own texts hold literals (UiText); texts built from values at run time hold strings.
template <class String> struct Bilingual {
    String chinese{};
    String english{};

    constexpr Bilingual() = default;
    consteval Bilingual(Chinese zh, English en) requires std::same_as<String, const char*>
        : chinese(literal(zh.text)), english(literal(en.text)) {}
    Bilingual(Chinese zh, English en) requires(!std::same_as<String, const char*>)
        : chinese(zh.text), english(en.text) {}
    // A fixed text as one built at run time: the same pair, the same way round. (A template,
    // so that it is never taken for the copy constructor.)
    template <class Fixed>
    requires(std::same_as<Fixed, const char*> && !std::same_as<String, const char*>)
        Bilingual(const Bilingual<Fixed>& text)
        : chinese(text.chinese), english(text.english) {}

    constexpr const String& pick(int languageFlag) const {
        return languageFlag != 0 ? chinese : english;
    }
    bool empty() const { return english.empty(); }

private:
    // A pointer is kept only to a whole literal, which ends in its NUL and lives for the run.
    static consteval const char* literal(std::string_view text) {
        if (text.data()[text.size()] != '\0')
            throw "a text kept by pointer must be a whole string literal";
        return text.data();
    }
};

using UiText = Bilingual<const char*>;
using BilingualText = Bilingual<std::string>;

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
