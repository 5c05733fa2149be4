#include "model/FieldCatalogue.h"
#include "model/ReferenceCopy.h"
#include "shell/ConnectionEdits.h"

#include <gtest/gtest.h>
#include <memory>

// Edits counted as kesmo-cli diff counts them: in fields, over the image and the synced system
// bytes; a change that went out unacknowledged counts once more.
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

TEST(ConnectionEdits, AnUnacknowledgedChangeCountsEvenOffline) {
    auto store = std::make_unique<ParamStore>();
    auto link = std::make_unique<LinkState>();
    Command command(*store, *link);
    EXPECT_EQ(undeliveredFields(command), 0u);
    link->changeUnacknowledged = 1; // the mirror already took it
    EXPECT_EQ(undeliveredFields(command), 1u);
    const std::size_t gain = findField("musicLeft.eq[0].gain")->offset;
    store->working.setByte(gain, 1);
    EXPECT_EQ(undeliveredFields(command), 2u);
    link->changeUnacknowledged = 0;
    link->connected = 1;
    EXPECT_EQ(undeliveredFields(command), 1u);
    store->mirror.setByte(gain, 1);
    EXPECT_EQ(undeliveredFields(command), 0u);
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
