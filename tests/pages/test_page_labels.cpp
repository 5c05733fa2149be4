#include "tests/pages/PageTestApp.h"
#include "tests/pages/PageViews.h"

#include <QApplication>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// Every text each page shows for a set of codes, in both languages, and where each slider stands
// in its range, against what today's program showed (page_labels.golden). KESMO_WRITE_GOLDEN=1
// writes the file anew instead; a change to it is a change of what the user sees, to be read line
// by line.
namespace kesmo::test {
namespace {

// Codes put into every byte of the working image and system block: the ends, values inside
// most ranges, and a ramp that gives neighbouring fields different codes.
struct Fill {
    const char* name;
    int value; // -1: the ramp
};
constexpr Fill kFills[] = {{"00", 0x00}, {"01", 0x01}, {"14", 0x14}, {"64", 0x64},
                           {"78", 0x78}, {"FF", 0xFF}, {"ramp", -1}};

std::uint8_t fillByte(const Fill& fill, std::size_t i) {
    if (fill.value >= 0)
        return static_cast<std::uint8_t>(fill.value);
    return static_cast<std::uint8_t>((i * 37 + 11) & 0xFF);
}

void fillStore(ParamStore& store, const Fill& fill) {
    for (std::size_t i = 0; i < layout::kModeImageSize; ++i)
        store.working.setByte(i, fillByte(fill, i));
    for (std::size_t i = 0; i < layout::kSystemBlockSize; ++i)
        store.workingSystem.setByte(i, fillByte(fill, i + 7));
}

std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text)
        out += c == '\n' ? std::string("\\n") : c == '\t' ? std::string("\\t") : std::string(1, c);
    return out;
}

using Shown = std::map<std::pair<int, int>, std::string>; // (part, control id) -> text

Shown shownBy(FakePageHost& host, PageView& view, int language) {
    host.language = language;
    host.page = view.tab;
    view.page->refreshTexts();
    view.page->refresh();
    Shown out;
    for (std::size_t p = 0; p < view.parts.size(); ++p)
        for (const ControlTemplate& c : view.parts[p]->built().source()->controls)
            if (const QWidget* w = view.parts[p]->control(c.id))
                out[{static_cast<int>(p), c.id}] = shownState(w);
    return out;
}

// One line a text: view, fill, language, part, id, text. Chinese lines only where the text
// differs from the English one.
std::string labelLines() {
    FakePageHost host;
    std::vector<PageView> views = allPageViews(host);
    std::ostringstream out;
    for (PageView& view : views) {
        view.page->applyUiMode(1);
        for (const Fill& fill : kFills) {
            fillStore(host.store(), fill);
            const Shown english = shownBy(host, view, 0);
            const Shown chinese = shownBy(host, view, 1);
            for (const auto& [key, text] : english)
                out << view.name << '\t' << fill.name << "\ten\t" << key.first << '\t' << key.second
                    << '\t' << escaped(text) << '\n';
            for (const auto& [key, text] : chinese)
                if (english.at(key) != text)
                    out << view.name << '\t' << fill.name << "\tzh\t" << key.first << '\t'
                        << key.second << '\t' << escaped(text) << '\n';
        }
    }
    return out.str();
}

TEST(PageLabels, EveryPageShowsTheTextsItShowedForEachCodeInBothLanguages) {
    const std::string now = labelLines();
    if (std::getenv("KESMO_WRITE_GOLDEN") != nullptr) {
        std::ofstream(KESMO_PAGE_LABELS, std::ios::binary) << now;
        GTEST_SKIP() << "wrote " << KESMO_PAGE_LABELS;
    }
    std::ifstream in(KESMO_PAGE_LABELS, std::ios::binary);
    ASSERT_TRUE(in) << "cannot read " << KESMO_PAGE_LABELS;
    const std::string golden((std::istreambuf_iterator<char>(in)), {});
    std::istringstream want(golden), got(now);
    int differing = 0;
    for (int line = 1;; ++line) {
        std::string w, g;
        const bool hasWant = static_cast<bool>(std::getline(want, w));
        const bool hasGot = static_cast<bool>(std::getline(got, g));
        if (!hasWant && !hasGot)
            break;
        if (w != g && ++differing <= 20)
            ADD_FAILURE() << "line " << line << ": was  " << (hasWant ? w : "(none)")
                          << "\n         now  " << (hasGot ? g : "(none)");
    }
    EXPECT_EQ(differing, 0);
}

} // namespace
} // namespace kesmo::test
