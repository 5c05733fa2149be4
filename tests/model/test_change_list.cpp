/*
 * Tests changedFields, which compares a reference ModeState with a current one and lists the
 * catalogued fields that differ, grouped by channel. It also tests changesText, which prints that
 * list, and revertField, which copies one field's bytes from the reference back into a
 * ParamStore's working copy. Both tests build the reference with neutral() and edit a copy of it,
 * so every difference is one the test made itself.
 */
#include "model/ChangeList.h"

#include <gtest/gtest.h>
#include <memory>

using namespace kesmo;
using namespace kesmo::layout;

namespace {

// Music left EQ band at index 2, printed as eq[2] in paths.
constexpr std::size_t kBand3 = image::kMusicLeft + music::kEq + eqband::kSize * 2;

std::unique_ptr<ModeState> neutral() {
    auto s = std::make_unique<ModeState>();
    for (std::size_t b = 0; b < music::kEqBands; ++b)
        s->image[image::kMusicLeft + music::kEq + eqband::kSize * b + eqband::kGain] = 120;
    return s;
}

TEST(ChangeList, ListsTheFieldsThatDifferAsTheCliDiffPrintsThemGroupedByChannel) {
    const auto reference = neutral();
    auto current = neutral();
    current->image[kBand3 + eqband::kGain] = 143;
    current->image[outputChannelOffset(2, kSub) + output::kDelay] = 9;
    current->image[image::kMusicLeft + music::kEq + eqband::kGain] = 100;
    current->system[system::kMicVolume] = 0x85;
    // Not settings of the mode: the current program, a password, the file sum.
    current->system[system::kCurrentMode] = 4;
    current->system[system::kSystemPassword] = '7';
    current->image[image::kFileSum] = 0x42;

    const std::vector<FieldChange> changes = changedFields(*reference, *current);
    ASSERT_EQ(changes.size(), 4u);
    // System changes come first. The two music-left gains follow in image order, eq[0] before
    // eq[2], and the scene output comes last.
    EXPECT_EQ(changes[0].group, "system");
    EXPECT_EQ(changes[1].group, "musicLeft");
    EXPECT_EQ(changes[2].group, "musicLeft");
    // 143 is 23 steps above 120, and 23 × 0.2 dB gives the printed 4.6 dB.
    EXPECT_EQ(changes[2].line(), "musicLeft.eq[2].gain = 120 (0.0 dB) -> 143 (4.6 dB)");
    EXPECT_EQ(changes[3].group, "scene[2].sub");
    EXPECT_EQ(changes[3].field->path, "scene[2].sub.delay");
    const std::string text = changesText(changes);
    // Each group name is on its own line, with its fields indented two spaces beneath it.
    EXPECT_NE(text.find("musicLeft\n  musicLeft.eq[0].gain = 120 (0.0 dB) -> 100"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\nscene[2].sub\n  scene[2].sub.delay = 0"), std::string::npos) << text;
}

// The changes view's revert: one field of the working copy goes back, nothing beside it.
TEST(ChangeList, RevertingOneFieldPutsBackExactlyItsBytesInTheWorkingCopy) {
    const auto reference = neutral();
    auto store = std::make_unique<ParamStore>();
    store->working.load(reference->image);
    store->workingSystem.load(reference->system);
    store->working.setByte(kBand3 + eqband::kGain, 143);
    // The frequency is 16 bits wide and zero in the reference, so both of its bytes now differ.
    store->working.setWord(kBand3 + eqband::kFreq, 0x0134);
    store->workingSystem.setByte(system::kMusicVolume, 7);
    auto current = std::make_unique<ModeState>();
    const auto read = [&] {
        current->image = store->working.snapshot();
        current->system = store->workingSystem.snapshot();
        return changedFields(*reference, *current);
    };
    const std::vector<FieldChange> changes = read();
    // The system volume change is listed first, then the band's frequency before its gain.
    ASSERT_EQ(changes.size(), 3u);
    ASSERT_EQ(changes[1].field->path, "musicLeft.eq[2].freq");
    revertField(*store, *reference, *changes[1].field); // the 16-bit frequency
    // Both bytes of the word go back to zero, while the gain byte beside them keeps its edit.
    EXPECT_EQ(store->working.byte(kBand3 + eqband::kFreq), 0);
    EXPECT_EQ(store->working.byte(kBand3 + eqband::kFreq + 1), 0);
    EXPECT_EQ(store->working.byte(kBand3 + eqband::kGain), 143);
    revertField(*store, *reference, *changes[0].field); // the system block's volume
    EXPECT_EQ(store->workingSystem.byte(system::kMusicVolume),
              reference->system[system::kMusicVolume]);
    // Reading again shows only the gain is still different from the reference.
    const std::vector<FieldChange> left = read();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].field->path, "musicLeft.eq[2].gain");
}

} // namespace
