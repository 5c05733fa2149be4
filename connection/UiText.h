#pragma once

namespace kesmo {

// A text the user sees, in both languages; LanguageFlag picks one when it is shown.
struct UiText {
    const char* chinese;
    const char* english;
    const char* pick(int languageFlag) const { return languageFlag != 0 ? chinese : english; }
};

} // namespace kesmo
