/*
 * Tests EditHistory, the undo and redo log that records the difference between an EditSnapshot
 * taken when a gesture begins and one taken when it ends. It also covers AbSlots and the English
 * and Chinese step names built from field paths. The coverage function handed to EditHistory says
 * which bytes the synchroniser sends for a scene. When an undo or redo touches bytes outside that
 * reach, StepOutcome reports needsWholeMode. Gestures are bracketed by beginGesture and endGesture
 * on the same store.
 */
#include "model/EditHistory.h"
#include "model/FieldCatalogue.h"
#include "model/Presets.h"
#include "model/ReferenceCopy.h"
#include "model/WorkingModel.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

using namespace kesmo;
using namespace kesmo::layout;

namespace {

// The synchroniser's reach as the model tests assume it: everything but the name and the
// output channels of the scenes not being edited.
bool fakeCoverage(std::size_t at, int scene) {
    // Name bytes are never covered, and bytes outside the three scenes always are.
    if (at < image::kNameSize)
        return false;
    const std::size_t scenesEnd = image::kScenes + image::kSceneSize * kScenes;
    if (at < image::kScenes || at >= scenesEnd)
        return true;
    // Inside the scenes only the given scene's block counts. For scene 2, whose channels start at
    // 1490 in the mode image tests, only bytes from 1490 up to 1490 + kSceneSize are covered.
    const std::size_t first = outputChannelOffset(scene, 0);
    return at >= first && at < first + image::kSceneSize;
}

struct HistoryFixture : ::testing::Test {
    std::unique_ptr<ParamStore> store = std::make_unique<ParamStore>();
    // Built with fakeCoverage, which decides when an undo needs the whole mode written.
    EditHistory history{fakeCoverage};

    HistoryFixture() {
        initialiseModel(*store);
        takeOverImage(*store, true);
    }
    // One gesture around `edit`; true when it became a step.
    bool gesture(const std::function<void(ParamStore&)>& edit) {
        // The snapshot taken by beginGesture is compared with the one taken by endGesture;
        // endGesture returns false when nothing counted changed.
        history.beginGesture(*store);
        edit(*store);
        return history.endGesture(*store);
    }
};

// Finds the first 16-bit image field at an odd offset, so the undo is checked on a word that
// straddles a two-byte boundary. If there is none, it records a failure and falls back to kEchoA.
std::size_t oddWordField() {
    for (const Field& f : fieldCatalogue())
        if (f.block == FieldBlock::Image && f.width == 2 && f.offset % 2 == 1)
            return f.offset;
    ADD_FAILURE() << "no 16-bit field at an odd offset";
    return image::kEchoA;
}

struct GestureCase {
    const char* name;
    std::function<void(ParamStore&)> edit;
    const char* english; // the step's name
    // Undo switches a link off: the processor would copy left over right before the right
    // member's own bytes arrived, so the whole mode is written.
    bool undoWritesWholeMode = false;
};

class GestureTable : public HistoryFixture, public ::testing::WithParamInterface<GestureCase> {};

// Undo must restore the snapshot from before the gesture byte for byte, and redo the one from
// after it.
TEST_P(GestureTable, UndoAndRedoRestoreTheExactBytes) {
    const EditSnapshot before = editSnapshot(*store);
    ASSERT_TRUE(gesture(GetParam().edit));
    const EditSnapshot after = editSnapshot(*store);
    ASSERT_NE(before, after);
    ASSERT_TRUE(history.canUndo());
    EXPECT_EQ(history.undoName()->english, GetParam().english);

    const StepOutcome undone = history.undo(*store);
    EXPECT_TRUE(undone.done);
    EXPECT_EQ(editSnapshot(*store), before);
    EXPECT_FALSE(history.canUndo());
    const StepOutcome redone = history.redo(*store);
    EXPECT_TRUE(redone.done);
    EXPECT_EQ(editSnapshot(*store), after);
    // Only the undo of a row marked undoWritesWholeMode may need the whole mode. Redo in this
    // table never does.
    EXPECT_EQ(undone.needsWholeMode, GetParam().undoWritesWholeMode);
    EXPECT_FALSE(redone.needsWholeMode);
}

const std::size_t kBand3 = image::kMusicLeft + music::kEq + eqband::kSize * 2;

INSTANTIATE_TEST_SUITE_P(
    Gestures, GestureTable,
    ::testing::Values(
        GestureCase{"singleByte",
                    [](ParamStore& s) { s.working.setByte(kBand3 + eqband::kGain, 143); },
                    "Music Left band 3 gain"},
        GestureCase{"oddWord",
                    [](ParamStore& s) {
                        // XOR with 0x0101 flips the lowest bit of both bytes, so both halves of
                        // the word change; 0x0169, for example, becomes 0x0068.
                        const std::size_t at = oddWordField();
                        s.working.setWord(at,
                                          static_cast<std::uint16_t>(s.working.word(at) ^ 0x0101));
                    },
                    "Echo A band 2 frequency"},
        GestureCase{"wholeBand",
                    [](ParamStore& s) { EqBandView(s.working, kBand3).set(600, 90, 7, 2); },
                    "Music Left band 3"},
        GestureCase{"syncCopy",
                    [](ParamStore& s) {
                        // The gain edit, switching the link on and the left-to-right copy form one
                        // gesture, so one step holds changes in several groups; its name lists two
                        // of them and counts the rest.
                        EqBandView(s.working, kBand3).setGain(150);
                        s.working.setByte(image::kMusicLink, 1);
                        copyMusicLink(s, false);
                    },
                    "Music Left, Music Right and 1 more", true},
        GestureCase{"masterVolume",
                    [](ParamStore& s) { s.workingSystem.setByte(system::kMicVolume, 0x85); },
                    "mic volume"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(HistoryFixture, SyncCopyUndoLeavesTheMirrorSoTheSynchroniserSendsTheOldRightChannel) {
    // The same band 3 in the music right channel, the target of the link copy.
    const std::size_t right = image::kMusicRight + music::kEq + eqband::kSize * 2;
    const std::uint8_t oldRight = store->working.byte(right + eqband::kGain);
    ASSERT_TRUE(gesture([](ParamStore& s) {
        EqBandView(s.working, kBand3).setGain(150);
        s.working.setByte(image::kMusicLink, 1);
        copyMusicLink(s, false);
    }));
    EXPECT_EQ(store->mirror.byte(right + eqband::kGain), 150); // the copy is not sent
    history.undo(*store);
    // The working copy gets the old gain back, but the mirror keeps 150.
    EXPECT_EQ(store->working.byte(right + eqband::kGain), oldRight);
    EXPECT_NE(store->mirror.byte(right + eqband::kGain), oldRight); // so it will be sent
}

TEST_F(HistoryFixture, NothingChangedRecordsNothingAndBytesOutsideTheSyncedSystemNeverCount) {
    EXPECT_FALSE(gesture([](ParamStore&) {}));
    // Current mode, panel password, reserved system bytes and a byte rewritten with its own value
    // add up to no step.
    EXPECT_FALSE(gesture([](ParamStore& s) {
        s.workingSystem.setByte(system::kCurrentMode, 7);
        s.workingSystem.setByte(system::kPanelPassword, '9');
        s.workingSystem.setByte(system::kReserved + 3, 0x55);
        s.working.setByte(kBand3 + eqband::kGain, s.working.byte(kBand3 + eqband::kGain));
    }));
    EXPECT_FALSE(history.canUndo());
    // A password typed during a gesture is neither taken back nor put back.
    ASSERT_TRUE(gesture([](ParamStore& s) {
        s.workingSystem.setByte(system::kSystemPassword, '4');
        s.workingSystem.setByte(system::kEffectVolume, 9);
    }));
    history.undo(*store);
    EXPECT_EQ(store->workingSystem.byte(system::kSystemPassword), '4');
}

TEST_F(HistoryFixture, ANewStepDropsTheRedoBranch) {
    gesture([](ParamStore& s) { s.working.setByte(kBand3 + eqband::kGain, 130); });
    gesture([](ParamStore& s) { s.working.setByte(kBand3 + eqband::kGain, 140); });
    history.undo(*store);
    ASSERT_TRUE(history.canRedo());
    // A new step after an undo discards the redo branch, leaving the first step and this one.
    gesture([](ParamStore& s) { s.working.setByte(kBand3 + eqband::kQ, 3); });
    EXPECT_FALSE(history.canRedo());
    EXPECT_EQ(history.size(), 2u);
    history.undo(*store);
    history.undo(*store);
    // Two undos remove the Q step and the first gain step, returning the gain to the 120 it held
    // after initialiseModel.
    EXPECT_EQ(store->working.byte(kBand3 + eqband::kGain), 120);
}

TEST_F(HistoryFixture, KeepsTheNewestThousandStepsAndDropsTheOldestFirst) {
    const std::uint8_t original = store->working.byte(kBand3 + eqband::kGain);
    // 1001 gestures overflow the capacity by one, so the oldest, n = 0, must be dropped.
    for (int n = 0; n < 1001; ++n)
        gesture([n](ParamStore& s) {
            EqBandView(s.working, kBand3)
                .set(static_cast<std::uint16_t>(100 + n), static_cast<std::uint8_t>(n % 200), 1, 0);
        });
    EXPECT_EQ(history.size(), EditHistory::kDefaultCapacity);
    int undone = 0;
    while (history.undo(*store).done)
        ++undone;
    EXPECT_EQ(undone, 1000);
    // The first step is gone: the state is the one after it, not the original.
    EXPECT_EQ(store->working.word(kBand3 + eqband::kFreq), 100);
    EXPECT_NE(store->working.byte(kBand3 + eqband::kGain), original == 0 ? 1 : original);
    // A thousand whole-band steps must fit in under 2 MiB.
    EXPECT_LT(history.memoryBytes(), 2u * 1024 * 1024);
}

TEST_F(HistoryFixture, AWholeCopyImportIsOneStepAndItsUndoNeedsTheWholeModeWrite) {
    auto file = std::make_unique<SingleModeFile>();
    // The i * 13 + 5 pattern changes most image bytes, including the name and every scene, so the
    // undo reaches bytes the coverage leaves out.
    for (std::size_t i = 0; i < file->image.size(); ++i)
        file->image[i] = static_cast<std::uint8_t>(i * 13 + 5);
    file->system = store->workingSystem.snapshot();
    file->system[system::kMusicVolume] = 0x22;
    const EditSnapshot before = editSnapshot(*store);
    readSingleMode(*store, *file, true);
    const EditSnapshot after = editSnapshot(*store);
    // The step is recorded directly from two snapshots, with an explicit Chinese and English name.
    ASSERT_TRUE(history.record(before, after, {"导入"_zh, "Import"_en}));
    EXPECT_EQ(history.size(), 1u);
    const StepOutcome out = history.undo(*store);
    EXPECT_EQ(editSnapshot(*store), before);
    EXPECT_TRUE(out.needsWholeMode); // the name and the other scenes changed
    EXPECT_TRUE(out.imageChanged);
    EXPECT_TRUE(out.systemChanged);
    EXPECT_EQ(out.name.chinese, "导入");
}

TEST_F(HistoryFixture, AnOutputEditUndoneAfterTheSceneChangedRestoresItsOwnScene) {
    setScene(*store, 1);
    const std::size_t scene1Delay = outputChannelOffset(1, kSub) + output::kDelay;
    const std::size_t scene2Delay = outputChannelOffset(2, kSub) + output::kDelay;
    const std::uint16_t old1 = store->working.word(scene1Delay);
    const std::uint16_t old2 = store->working.word(scene2Delay);
    gesture([&](ParamStore& s) { s.working.setWord(scene1Delay, 77); });
    setScene(*store, 2);
    // Undo restores scene 1's delay although scene 2 is now edited. Scene 2's delay stays as it
    // was, and because scene 1's bytes fall outside scene 2's coverage, the whole mode is needed.
    const StepOutcome out = history.undo(*store);
    EXPECT_EQ(store->working.word(scene1Delay), old1);
    EXPECT_EQ(store->working.word(scene2Delay), old2);
    EXPECT_TRUE(out.needsWholeMode); // scene 1 is not the one being compared
    setScene(*store, 1);
    // With scene 1 selected again, its bytes are covered and the redo needs no whole mode write.
    EXPECT_FALSE(history.redo(*store).needsWholeMode);
}

TEST_F(HistoryFixture, ARenameIsNoStepButAWholeCopyWithANewNameNeedsTheWholeModeWrite) {
    // Byte 3 lies in the name, which coverage excludes, so a gesture on it alone records no step.
    EXPECT_FALSE(gesture([](ParamStore& s) { s.working.setByte(3, 'X'); }));
    const EditSnapshot before = editSnapshot(*store);
    store->working.setByte(4, 'Y');
    // record() on explicit snapshots does keep a name change, and undoing it needs the whole mode
    // because name bytes are never sent alone.
    ASSERT_TRUE(history.record(before, editSnapshot(*store)));
    EXPECT_TRUE(history.undo(*store).needsWholeMode);
    EXPECT_EQ(store->working.byte(4), before[4]);
}

TEST_F(HistoryFixture, ClearStartsANewHistoryAndClosesTheGesture) {
    gesture([](ParamStore& s) { s.working.setByte(kBand3 + eqband::kGain, 130); });
    history.beginGesture(*store);
    // clear() drops every step and also closes the gesture just begun, so the endGesture after it
    // records nothing.
    history.clear();
    EXPECT_FALSE(history.canUndo());
    EXPECT_FALSE(history.gestureOpen());
    EXPECT_FALSE(history.endGesture(*store));
}

TEST(AbSlots, TheFirstSwapCopiesThenSwapsExchangeTheImagesButNeverTheSystemBlock) {
    auto store = std::make_unique<ParamStore>();
    initialiseModel(*store);
    AbSlots ab;
    const auto a = store->working.snapshot();
    store->workingSystem.setByte(system::kSystemPassword, '1');
    // The first swap only fills B with a copy of A and makes B live, so the working image is
    // unchanged.
    ab.swap(*store);
    EXPECT_EQ(ab.live(), 1);
    EXPECT_EQ(store->working.snapshot(), a);
    store->working.setByte(kBand3 + eqband::kGain, 170); // B differs
    const auto b = store->working.snapshot();
    store->workingSystem.setByte(system::kSystemPassword, '2');
    // Swapping exchanges the working image with the stored one, but the system password keeps the
    // value typed last.
    ab.swap(*store);
    EXPECT_EQ(ab.live(), 0);
    EXPECT_EQ(store->working.snapshot(), a);
    EXPECT_EQ(store->workingSystem.byte(system::kSystemPassword), '2');
    EXPECT_EQ(ab.other().snapshot(), b);
    ab.swap(*store);
    EXPECT_EQ(ab.live(), 1);
    EXPECT_EQ(store->working.snapshot(), b);
    EXPECT_EQ(ab.other().snapshot(), a);
    ab.swap(*store);
    // With A live, copy(…, 0) fills B from A; the next swap therefore brings back A's bytes.
    ab.copy(*store, 0); // A→B with A live
    ab.swap(*store);
    EXPECT_EQ(store->working.snapshot(), a);
    store->working.setByte(kBand3 + eqband::kGain, 170);
    // With B live, copying A onto B overwrites the working image with A.
    ab.copy(*store, 0); // A→B with B live: B takes A
    EXPECT_EQ(store->working.snapshot(), a);
    ab.reset();
    EXPECT_EQ(ab.live(), 0);
    EXPECT_FALSE(ab.otherFilled());
}

TEST(StepNames, FieldPathsInWords) {
    struct Row {
        const char* path;
        const char* english;
        const char* chinese;
    };
    const Row rows[] = {
        {"musicLeft.eq[2].gain", "Music Left band 3 gain", "音乐左 频段3 增益"},
        {"scene[2].sub.delay", "scene 2 SUB delay", "场景2 超低音 延时"},
        {"system.micVolume", "mic volume", "话筒音量"},
        {"mic1.gateThreshold", "Mic 1 gate threshold", "话筒1 gate threshold"},
    };
    for (const Row& r : rows) {
        // Band and scene indexes come out as written (eq[2] is band 3); a word with no Chinese
        // entry stays in English within the Chinese name.
        const StepName n = fieldWords(r.path);
        EXPECT_EQ(n.english, r.english) << r.path;
        EXPECT_EQ(n.chinese, r.chinese) << r.path;
    }
}

} // namespace
