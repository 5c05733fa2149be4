#include "model/TextFormat.h"

#include <gtest/gtest.h>
#include <string>
#include <type_traits>

namespace kesmo {
namespace {

// A pair given the wrong way round, or without saying which language is which, does not compile.
static_assert(std::is_constructible_v<UiText, Chinese, English>);
static_assert(!std::is_constructible_v<UiText, English, Chinese>);
static_assert(!std::is_constructible_v<UiText, const char*, const char*>);
static_assert(std::is_constructible_v<BilingualText, Chinese, English>);
static_assert(!std::is_constructible_v<BilingualText, English, Chinese>);
static_assert(!std::is_constructible_v<BilingualText, std::string, std::string>);
// A run-time text is not kept by pointer.
static_assert(!std::is_constructible_v<UiText, const BilingualText&>);

constexpr UiText kMusic{"音乐"_zh, "Music"_en};

TEST(BilingualText, LanguageFlagPicksAndEveryFormKeepsThePairTheSameWayRound) {
    const BilingualText built{Chinese{std::string("音乐") + "左"}, English{"Music Left"}};
    const BilingualText fromFixed = kMusic;
    struct Case {
        const char* what;
        std::string chinese, english; // as picked by LanguageFlag 1 and 0
        const char *wantChinese, *wantEnglish;
    };
    const Case cases[] = {
        {"fixed", kMusic.pick(1), kMusic.pick(0), "音乐", "Music"},
        {"built at run time", built.pick(1), built.pick(0), "音乐左", "Music Left"},
        {"fixed, as built", fromFixed.pick(1), fromFixed.pick(0), "音乐", "Music"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.chinese, c.wantChinese) << c.what;
        EXPECT_EQ(c.english, c.wantEnglish) << c.what;
    }
    EXPECT_TRUE(BilingualText{}.empty());
    EXPECT_FALSE(built.empty());
}

} // namespace
} // namespace kesmo
