/*
 * Checks HistoryAndSlots, which records each edit gesture on the working copy as one undo step,
 * swaps the A/B slots, and decides how each undo, redo or swap reaches the processor. The fixture
 * initialises the model and calls takeOverImage, which the tests use to mark the current copy as
 * delivered. The send callback only records commands. A step the synchroniser can carry is left to
 * it. A step in another scene, or a swap with many changes, goes as one WriteMode while connected.
 * Offline, nothing is sent.
 */
#include "connection/HistoryAndSlots.h"
#include "model/WorkingModel.h"

#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

using namespace kesmo;
using namespace kesmo::layout;

namespace {

// The history bound to a store and a link whose commands are only recorded.
struct HistoryAndSlotsTest : ::testing::Test {
    std::unique_ptr<ParamStore> store = std::make_unique<ParamStore>();
    std::unique_ptr<LinkState> link = std::make_unique<LinkState>();
    // Each command the control asked to send, with its argument, in order; tests compare the whole
    // list.
    std::vector<std::pair<CommandCode, int>> sent;
    HistoryAndSlots control{*store, *link,
                            [this](CommandCode c, int arg) { sent.emplace_back(c, arg); }};

    HistoryAndSlotsTest() {
        initialiseModel(*store);
        takeOverImage(*store, true);
    }
    // Wraps a change in one gesture so it becomes a single undo step; the change runs under the
    // link lock, and the gesture must end successfully.
    void edit(const std::function<void(ParamStore&)>& change) {
        control.beginGesture();
        {
            std::lock_guard lock(link->lock);
            change(*store);
        }
        ASSERT_TRUE(control.endGesture());
    }
    // Nothing left for the synchroniser to send.
    bool mirrorFollows() { return store->mirror.sameAs(store->working); }
};

// After the edit is delivered, undo restores the band's initial gain of 120 in the working copy
// only. No command goes out, and the mirror stays one band behind for the synchroniser.
TEST_F(HistoryAndSlotsTest, UndoOfAnEditTheSynchroniserCarriesLeavesItToTheSynchroniser) {
    link->connected = 1;
    edit([](ParamStore& s) { musicLeft(s.working).eq(2).setGain(150); });
    takeOverImage(*store, true); // delivered
    const StepOutcome out = control.undo();
    EXPECT_TRUE(out.done);
    EXPECT_FALSE(out.needsWholeMode);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(musicLeft(store->working).eq(2).gain(), 120);
    EXPECT_FALSE(mirrorFollows()); // one band for the synchroniser
}

// The edit is made in scene 1 and the scene then changes to 2, so undoing and redoing it reach
// outside the current scene.
TEST_F(HistoryAndSlotsTest, AStepInAnotherSceneGoesAsOneWholeModeWriteOnlyWhileConnected) {
    setScene(*store, 1);
    const std::size_t delay = outputChannelOffset(1, kSub) + output::kDelay;
    edit([&](ParamStore& s) { s.working.setWord(delay, 90); });
    {
        std::lock_guard lock(link->lock);
        setScene(*store, 2);
    }
    // Offline: the window's copy changes, nothing is sent.
    EXPECT_TRUE(control.undo().needsWholeMode);
    EXPECT_TRUE(sent.empty());
    EXPECT_NE(store->working.word(delay), 90);
    // Once connected, redo sends one WriteMode with argument 0 and the mirror ends equal to the
    // working copy.
    link->connected = 1;
    EXPECT_TRUE(control.redo().needsWholeMode);
    ASSERT_EQ(sent, (std::vector<std::pair<CommandCode, int>>{{CommandCode::WriteMode, 0}}));
    EXPECT_EQ(store->working.word(delay), 90);
    EXPECT_TRUE(mirrorFollows());
}

// A first swap with B still a copy of A, and a swap after three bands changed, both go as Changes
// and send nothing. Once every EQ band of every output channel in every scene differs, the swap
// goes as WholeMode with one WriteMode.
TEST_F(HistoryAndSlotsTest, SwapsGoAsChangesUpToTheThresholdAndWholeBeyondIt) {
    link->connected = 1;
    EXPECT_EQ(control.swapAb(), HistoryAndSlots::Delivery::Changes); // B is a copy
    edit([](ParamStore& s) {
        for (std::size_t b : {1u, 5u, 9u})
            musicLeft(s.working).eq(b).setGain(90);
    });
    takeOverImage(*store, true);
    EXPECT_EQ(control.swapAb(), HistoryAndSlots::Delivery::Changes);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(musicLeft(store->working).eq(5).gain(), 120);
    takeOverImage(*store, true);

    EXPECT_EQ(control.swapAb(), HistoryAndSlots::Delivery::Changes); // back to B
    takeOverImage(*store, true);
    edit([](ParamStore& s) {
        for (int scene = 1; scene <= kScenes; ++scene)
            for (int c = 0; c < kOutputChannels; ++c)
                for (std::size_t b = 0; b < output::kEqBands; ++b)
                    outputChannel(s.working, scene, c).eq(b).setGain(100);
    });
    takeOverImage(*store, true);
    EXPECT_EQ(control.swapAb(), HistoryAndSlots::Delivery::WholeMode);
    EXPECT_EQ(sent, (std::vector<std::pair<CommandCode, int>>{{CommandCode::WriteMode, 0}}));
    EXPECT_EQ(control.abSlots().live(), 0);
    // The swap is one step: undo brings B back as the live slot, and A into the other.
    control.undo();
    EXPECT_EQ(outputChannel(store->working, 1, kSub).eq(3).gain(), 100);
    EXPECT_EQ(control.abSlots().live(), 1);
    // Byte offset of scene 1's sub channel, EQ band 3, gain: the channel's base plus the EQ block,
    // three band sizes and the gain field.
    const std::size_t subBand3 =
        outputChannelOffset(1, kSub) + output::kEq + 3 * eqband::kSize + eqband::kGain;
    EXPECT_EQ(control.abSlots().other().byte(subBand3), 120);
    control.redo();
    EXPECT_EQ(control.abSlots().live(), 0);
    EXPECT_EQ(outputChannel(store->working, 1, kSub).eq(3).gain(), 120);
}

// Offline a swap returns None and sends nothing, yet still swaps the working copy: after the edit
// to 10, swapping brings back the other slot's 120.
TEST_F(HistoryAndSlotsTest, OfflineASwapChangesOnlyTheWindowsCopy) {
    EXPECT_EQ(control.swapAb(), HistoryAndSlots::Delivery::None);
    edit([](ParamStore& s) { musicLeft(s.working).eq(0).setGain(10); });
    EXPECT_EQ(control.swapAb(), HistoryAndSlots::Delivery::None);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(musicLeft(store->working).eq(0).gain(), 120);
}

} // namespace
