#include "connection/ConnectionEdits.h"
#include "model/FieldCatalogue.h"
#include "model/ReferenceCopy.h"

#include <gtest/gtest.h>
#include <memory>

// Edits counted as kesmo-cli diff counts them: in fields, over the image and the synced system
// bytes.
namespace kesmo {
namespace {

struct Copies {
    std::unique_ptr<ParamStore> store = std::make_unique<ParamStore>();
    std::size_t count() {
        return differingFields(store->working, store->mirror, store->workingSystem,
                               store->mirrorSystem);
    }
};

TEST(ConnectionEdits, FieldsAreCountedOnceWhateverTheirWidth) {
    Copies c;
    EXPECT_EQ(c.count(), 0u);
    const Field freq = *findField("musicLeft.eq[0].freq");
    ASSERT_EQ(freq.width, 2u);
    c.store->working.setWord(freq.offset, 0x1234); // both bytes of one field
    EXPECT_EQ(c.count(), 1u);
    c.store->working.setByte(findField("musicLeft.eq[0].gain")->offset, 7);
    EXPECT_EQ(c.count(), 2u);
    c.store->workingSystem.setByte(layout::system::kMusicVolume, 9);
    EXPECT_EQ(c.count(), 3u);
    // The current program is the device's to keep: it is no edit.
    c.store->workingSystem.setByte(layout::system::kCurrentMode, 4);
    EXPECT_EQ(c.count(), 3u);
}

// Counted against what the processor holds, also offline: a change the mirror took counts
// until the processor acknowledged it; before any processor was read, against the reference.
TEST(ConnectionEdits, UndeliveredFieldsAreThoseTheProcessorDoesNotHold) {
    auto store = std::make_unique<ParamStore>();
    auto link = std::make_unique<LinkState>();
    Command command(*store, *link);
    EXPECT_EQ(undeliveredFields(command), 0u);
    const std::size_t gain = findField("musicLeft.eq[0].gain")->offset;
    store->working.setByte(gain, 1);
    EXPECT_EQ(undeliveredFields(command), 1u);
    link->acknowledged.readImage(store->reference.snapshot());
    link->acknowledged.readSystem(store->referenceSystem.snapshot());
    store->mirror.setByte(gain, 1); // composed, not acknowledged
    link->connected = 1;
    EXPECT_EQ(undeliveredFields(command), 1u);
    markReference(*store); // saved to a file: still not on the processor
    EXPECT_EQ(undeliveredFields(command), 1u);
    link->acknowledged.readImage(store->working.snapshot());
    EXPECT_EQ(undeliveredFields(command), 0u);
    link->connected = 0;
    store->workingSystem.setByte(layout::system::kMusicVolume, 4);
    EXPECT_EQ(undeliveredFields(command), 1u);
}

// An undo made while the link was down puts back what is stored, but not what the processor
// holds: taking the processor's settings would lose it.
TEST(ConnectionEdits, AnUndoWhileOfflineIsNotOnTheProcessor) {
    auto store = std::make_unique<ParamStore>();
    auto link = std::make_unique<LinkState>();
    Command command(*store, *link);
    link->acknowledged.readImage(store->working.snapshot());
    link->acknowledged.readSystem(store->workingSystem.snapshot());
    EXPECT_FALSE(editsNotOnProcessor(command));
    const std::size_t gain = findField("musicLeft.eq[0].gain")->offset;
    const std::uint8_t asRead = store->working.byte(gain);
    store->working.setByte(gain, static_cast<std::uint8_t>(asRead + 5));
    link->acknowledged.readImage(store->working.snapshot()); // delivered
    EXPECT_TRUE(editsNotOnProcessor(command));
    store->working.setByte(gain, asRead); // the undo, offline
    EXPECT_FALSE(editsAtStake(*store));
    EXPECT_TRUE(editsNotOnProcessor(command));
}

TEST(ConnectionEdits, EditsAreAtStakeWhileTheWorkingCopyDiffersFromTheReference) {
    auto store = std::make_unique<ParamStore>();
    EXPECT_FALSE(editsAtStake(*store));
    store->workingSystem.setByte(layout::system::kMicVolume, 3);
    EXPECT_TRUE(editsAtStake(*store));
    markReference(*store);
    EXPECT_FALSE(editsAtStake(*store));
}

} // namespace
} // namespace kesmo
