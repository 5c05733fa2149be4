#include "devicelink/Catalogue.h"
#include "devicelink/Command.h"
#include "devicelink/ParamSync.h"
#include "model/FieldCatalogue.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

// What the processor holds, as the link learns it: reads, then changes and whole-mode writes
// once the processor has acknowledged them; never a frame merely composed.
namespace kesmo {
namespace {

struct LinkUnderTest {
    std::unique_ptr<ParamStore> store = std::make_unique<ParamStore>();
    std::unique_ptr<LinkState> state = std::make_unique<LinkState>();
    std::unique_ptr<Command> command = std::make_unique<Command>(*store, *state);

    LinkUnderTest() {
        state->transport = transport::kSerial;
        state->connected = 1;
        // The device was read: it holds what the working copy holds.
        state->acknowledged.readImage(store->working.snapshot());
        state->acknowledged.readSystem(store->workingSystem.snapshot());
    }
    const AcknowledgedCopy& device() const { return state->acknowledged; }
    // The processor's reply to the frame in flight: its acknowledgement.
    int acknowledge() {
        const std::uint8_t code = command->inFlightRecord(transport::kSerial).code();
        const std::vector<std::uint8_t> ack = {
            0xFF, 0x55, 0x03, 0x00, code, 0x00, static_cast<std::uint8_t>(3 + code)};
        return command->feedBytes(transport::kSerial, ack);
    }
    void composeChange() { ParamSync(command->stagingRecord(), *store, *state); }
};

TEST(AcknowledgedCopy, AChangeIsOnTheProcessorOnlyOnceAcknowledged) {
    const std::size_t gain = findField("musicLeft.eq[0].gain")->offset;
    const std::size_t volume = layout::system::kMusicVolume;
    struct Case {
        const char* what;
        bool system;
        std::size_t offset;
    };
    for (const Case& c : {Case{"band gain", false, gain}, Case{"music volume", true, volume}}) {
        SCOPED_TRACE(c.what);
        LinkUnderTest link;
        EXPECT_FALSE(link.device().differs(*link.store));
        const std::uint8_t edited = 9;
        if (c.system)
            link.store->workingSystem.setByte(c.offset, edited);
        else
            link.store->working.setByte(c.offset, edited);
        link.composeChange();
        // Composed, the mirror holds it; the processor does not yet.
        EXPECT_TRUE(link.device().differs(*link.store));
        ASSERT_EQ(link.acknowledge(), 1);
        EXPECT_FALSE(link.device().differs(*link.store));
        EXPECT_EQ(c.system ? link.device().system().byte(c.offset)
                           : link.device().image().byte(c.offset),
                  edited);
    }
}

TEST(AcknowledgedCopy, AWholeModeWriteCountsOnceAcknowledgedAndAReadReplacesEverything) {
    LinkUnderTest link;
    const std::size_t gain = findField("mic1.eq[3].gain")->offset;
    link.store->working.setByte(gain, 77);
    link.store->working.setByte(layout::image::kName, 'Z'); // only a whole-mode write carries it
    buildCommand(link.command->queue(), *link.store, *link.state, CommandCode::WriteMode, 0);
    ASSERT_EQ(link.command->queue().popInto(link.command->inFlightRecord(transport::kSerial)), 1);
    EXPECT_TRUE(link.device().differs(*link.store));
    ASSERT_EQ(link.acknowledge(), 1);
    EXPECT_FALSE(link.device().differs(*link.store));

    // Another processor read on a later connect: its image is what it holds.
    auto other = link.store->working.snapshot();
    other[gain] = 3;
    link.state->acknowledged.readImage(other);
    EXPECT_TRUE(link.device().differs(*link.store));
    EXPECT_EQ(link.device().image().byte(gain), 3);
}

// Switching a link off makes the processor copy the left block over the right one, as the
// editor does in its working copy and mirror without sending the bytes.
TEST(AcknowledgedCopy, ALinkSwitchedOffCopiesLeftOverRightOnTheProcessor) {
    LinkUnderTest link;
    const std::size_t leftGain = findField("musicLeft.eq[1].gain")->offset;
    link.store->working.setByte(leftGain, 141);
    link.store->working.setByte(layout::image::kMusicLink, 1);
    link.state->acknowledged.readImage(link.store->working.snapshot());
    link.store->mirror.assign(link.store->working);
    ASSERT_FALSE(link.device().differs(*link.store));

    link.store->working.setByte(layout::image::kMusicLink, 0);
    linkCopy(*link.store, Link::Music);
    ASSERT_TRUE(link.device().differs(*link.store));
    link.composeChange();
    ASSERT_EQ(link.command->stagingRecord().code(), codeValue(CommandCode::LinkFlag));
    ASSERT_EQ(link.acknowledge(), 1);
    EXPECT_FALSE(link.device().differs(*link.store));
}

TEST(AcknowledgedCopy, NothingIsKnownBeforeARead) {
    auto state = std::make_unique<LinkState>();
    auto store = std::make_unique<ParamStore>();
    store->working.setByte(0, 1);
    EXPECT_FALSE(state->acknowledged.known());
    EXPECT_FALSE(state->acknowledged.differs(*store));
    state->acknowledged.readImage(store->working.snapshot());
    EXPECT_TRUE(state->acknowledged.known());
    state->reset();
    EXPECT_FALSE(state->acknowledged.known());
}

} // namespace
} // namespace kesmo
