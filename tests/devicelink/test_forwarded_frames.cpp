/*
 * Covers four stages of forwarding. FrameReassembler cuts byte streams into whole frames and
 * counts what it drops. makeForwarded turns raw request bytes into an in-flight Frame marked as
 * forwarded, with a pause field set per code and index. applyChangeFrame replays one ParamSync
 * change on another ParamStore. The ForwardedExchange fixture sends forwarded requests through
 * Command and captures the raw replies handed back through ForwardedReplies.
 */
#include "devicelink/Command.h"
#include "devicelink/ForwardedFrames.h"
#include "devicelink/ParamSync.h"
#include "model/Layout.h"
#include "tests/devicelink/FrameHex.h"
#include "tests/devicelink/RecordingSink.h"

#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <vector>

using namespace kesmo;
using namespace kesmo::layout;
using kesmo::test::Posted;
using kesmo::test::RecordingSink;
using kesmo::testing::frameBytes;

namespace {

// Converts a CommandCode to the byte it has on the wire.
constexpr std::uint8_t codeByte(CommandCode c) {
    return static_cast<std::uint8_t>(c);
}

using Bytes = std::vector<std::uint8_t>;

// Takes only the first wireSize bytes; the rest of the record holds control fields, not frame
// bytes.
Bytes wire(const Frame& f) {
    return Bytes(f.data(), f.data() + f.wireSize());
}

// Copies an image's snapshot into a vector so whole images compare with EXPECT_EQ.
template <std::size_t N> Bytes bytesOf(const ByteImage<N>& image) {
    const auto s = image.snapshot();
    return Bytes(s.begin(), s.end());
}

// The reassembler against a table of streams: what comes out, and how much was dropped.
TEST(FrameReassembler, CutsFramesAndDropsWhatTheDeviceWouldDrop) {
    // longest is a WriteMode frame with an index byte plus the image; oversized carries one byte
    // more and is dropped. A bad checksum comes from flipping bit 6 of the last byte.
    const Bytes identity = frameBytes(0x7F, {0});
    const Bytes meters = frameBytes(0x0C, {1});
    Bytes badSum = identity;
    badSum.back() ^= 0x40;
    Bytes oversized = frameBytes(codeByte(CommandCode::WriteMode), Bytes(kModeImageSize + 2, 1));
    const Bytes longest =
        frameBytes(codeByte(CommandCode::WriteMode), Bytes(kModeImageSize + 1, 2));
    auto join = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    struct Case {
        const char* what;
        Bytes stream;
        std::vector<Bytes> frames;
        std::size_t dropped;
    };
    // Lead-in bytes before a frame header and an extra FF before FF 55 count as no drop. A bad
    // checksum, an oversized frame and a length below any frame count one drop each.
    const Case cases[] = {
        {"two frames back to back", join({identity, meters}), {identity, meters}, 0},
        {"lead-in bytes before a frame", join({{0x00, 0x55, 0xFF, 0x03}, identity}), {identity}, 0},
        {"FF FF 55 starts a frame", join({{0xFF}, identity}), {identity}, 0},
        {"a bad checksum, then a good frame", join({badSum, meters}), {meters}, 1},
        {"the longest frame a program sends", longest, {longest}, 0},
        {"one byte longer: dropped, the next frame is found",
         join({oversized, identity}),
         {identity},
         1},
        {"a length below any frame", join({{0xFF, 0x55, 0x02, 0x00}, meters}), {meters}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fed whole and byte by byte: the same frames.
        for (const std::size_t step : {c.stream.size(), std::size_t{1}}) {
            FrameReassembler r;
            std::vector<Bytes> got;
            // Slices the stream into step-sized pieces, the last one possibly shorter, so both
            // splits must give the same frames.
            for (std::size_t at = 0; at < c.stream.size(); at += step)
                r.feed(
                    std::span<const std::uint8_t>(c.stream).subspan(
                        at, std::min(step, c.stream.size() - at)),
                    [&](std::span<const std::uint8_t> f) { got.emplace_back(f.begin(), f.end()); });
            EXPECT_EQ(got, c.frames);
            EXPECT_EQ(r.dropped(), c.dropped);
        }
    }
}

// makeForwarded copies the bytes unchanged into the Frame, sets kForwarded and leaves
// kIdentityQuery clear. Each row names the pause field to check and whether it is set: for example
// ReadMode sets kBulkTransfer for index 4 but not 0, and RecallMode sets kLongPause for index 2
// but not 0.
TEST(ForwardedFrame, CarriesTheCataloguesPacingAndTheMark) {
    struct Case {
        CommandCode code;
        std::uint8_t index;
        Frame::Field pause; // kSize-like sentinel: none
        bool paused;
    };
    const Case cases[] = {
        {CommandCode::ReadMode, 0, Frame::kBulkTransfer, false},
        {CommandCode::ReadMode, 4, Frame::kBulkTransfer, true},
        {CommandCode::WriteMode, 0, Frame::kLongPause, true},
        {CommandCode::WriteMode, 3, Frame::kBulkTransfer, true},
        {CommandCode::RecallMode, 2, Frame::kLongPause, true},
        {CommandCode::RecallMode, 0, Frame::kLongPause, false},
        {CommandCode::WriteSystemBlock, 0, Frame::kLongPause, true},
        {CommandCode::WriteSystemBlock, 5, Frame::kLongPause, false},
        {CommandCode::WriteSystemBlock, 21, Frame::kLongPause, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(codeValue(c.code)) + "/" + std::to_string(c.index));
        const Bytes bytes = frameBytes(static_cast<std::uint8_t>(c.code), {c.index});
        Frame f;
        ASSERT_TRUE(makeForwarded(bytes, f));
        EXPECT_EQ(wire(f), bytes);
        EXPECT_EQ(f.field(Frame::kForwarded), 1);
        EXPECT_EQ(f.field(c.pause), c.paused ? 1 : 0);
        EXPECT_EQ(f.field(Frame::kIdentityQuery), 0);
    }
    Frame f;
    // The length byte 9 disagrees with the seven bytes given, so the frame is rejected.
    EXPECT_FALSE(makeForwarded(Bytes{0xFF, 0x55, 0x09, 0x00, 0x7F, 0x00, 0x88}, f))
        << "a length that disagrees with the bytes";
}

// For every item of the synchroniser: a change it composes, decoded on a copy of what the device
// held, gives that copy the bytes the sender's mirror now has, in working copy and mirror alike.
TEST(ApplyChangeFrame, UndoesEverySynchroniserStepInEveryScene) {
    // Seeding the generator with the scene number makes each scene's random images repeat from run
    // to run.
    for (int scene = 1; scene <= kScenes; ++scene) {
        SCOPED_TRACE("scene " + std::to_string(scene));
        std::mt19937 random(static_cast<unsigned>(scene));
        auto sender = std::make_unique<ParamStore>();
        auto receiver = std::make_unique<ParamStore>();
        LinkState link;
        setScene(*sender, scene);
        setScene(*receiver, scene);
        for (std::size_t i = 0; i < kModeImageSize; ++i)
            sender->working.setByte(i, static_cast<std::uint8_t>(random()));
        for (std::size_t i = 0; i < kSystemBlockSize; ++i)
            sender->workingSystem.setByte(i, static_cast<std::uint8_t>(random()));
        // A link switched off makes the processor copy one member over the other, which a
        // synchroniser step alone does not: every link stays on here.
        for (const Link l : {Link::Mic, Link::Music, Link::Main, Link::Rear, Link::Surround})
            sender->working.setByte(linkFlagOffset(l), 1);
        // Neither names a scene, so both edit the fallback one.
        sender->working.setByte(image::kSceneSelect, 0x80);
        // Crossover records carry their kind: 0 for the high-pass, 1 for the low-pass. Found by
        // the steps themselves: the pair's second record comes under the first one's index.
        Bytes kindAt;
        {
            // On a scratch copy whose mirror differs everywhere, each Crossover step changes the
            // mirror; the first changed byte is that record's kind byte. A step whose index equals
            // the previous crossover's is the pair's second, low-pass, record and gets 1; others
            // get 0. Resetting lastIndex to -1 after a pair lets the next record start a new pair.
            auto probe = std::make_unique<ParamStore>();
            setScene(*probe, scene);
            probe->working.assign(sender->working);
            for (std::size_t i = 0; i < kModeImageSize; ++i)
                probe->mirror.setByte(i, static_cast<std::uint8_t>(~probe->working.byte(i)));
            probe->mirrorSystem.fill(0);
            probe->workingSystem.fill(0);
            Frame staging;
            int lastIndex = -1;
            for (int steps = 0; steps < 1000; ++steps) {
                const Bytes before = bytesOf(probe->mirror);
                ParamSync(staging, *probe, link);
                // A MeterLevels or MeterLimits frame means ParamSync has no change items left.
                if (staging.code() == codeByte(CommandCode::MeterLevels) ||
                    staging.code() == codeByte(CommandCode::MeterLimits))
                    break;
                if (staging.code() != codeByte(CommandCode::Crossover))
                    continue;
                const Bytes after = bytesOf(probe->mirror);
                std::size_t first = 0;
                while (first < after.size() && after[first] == before[first])
                    ++first;
                ASSERT_LT(first, after.size());
                const bool lowPass = staging[5] == lastIndex;
                sender->working.setByte(first, lowPass ? 1 : 0);
                lastIndex = lowPass ? -1 : staging[5];
            }
        }
        for (std::size_t i = 0; i < kModeImageSize; ++i)
            sender->mirror.setByte(i, static_cast<std::uint8_t>(~sender->working.byte(i)));
        for (std::size_t i = 0; i < kSystemBlockSize; ++i)
            sender->mirrorSystem.setByte(i,
                                         static_cast<std::uint8_t>(~sender->workingSystem.byte(i)));
        sender->mirror.setByte(image::kSceneSelect, 0x7F);
        // The receiver starts as the device's view: both its working copies and mirrors equal the
        // sender's mirrors.
        receiver->working.assign(sender->mirror);
        receiver->mirror.assign(sender->mirror);
        receiver->workingSystem.assign(sender->mirrorSystem);
        receiver->mirrorSystem.assign(sender->mirrorSystem);

        Frame staging;
        std::size_t items = 0;
        // Each ParamSync call composes one change and moves the sender's mirror toward its working
        // copy. Applying the change must bring all four receiver images exactly to the sender's
        // mirrors after every step. The 1000 bound stops a synchroniser that never reaches a meter
        // frame.
        for (;; ++items) {
            ASSERT_LT(items, 1000u);
            ParamSync(staging, *sender, link);
            const std::uint8_t code = staging.code();
            if (code == codeByte(CommandCode::MeterLevels) ||
                code == codeByte(CommandCode::MeterLimits))
                break;
            SCOPED_TRACE("code " + std::to_string(code) + " index " + std::to_string(staging[5]));
            ASSERT_TRUE(applyChangeFrame(staging, *receiver));
            ASSERT_EQ(bytesOf(receiver->working), bytesOf(sender->mirror));
            ASSERT_EQ(bytesOf(receiver->mirror), bytesOf(sender->mirror));
            ASSERT_EQ(bytesOf(receiver->workingSystem), bytesOf(sender->mirrorSystem));
            ASSERT_EQ(bytesOf(receiver->mirrorSystem), bytesOf(sender->mirrorSystem));
        }
        // Over 400 items show the whole synchroniser ran. Afterwards the receiver has nothing
        // pending, its working copy equal to its mirror.
        EXPECT_GT(items, 400u);
        EXPECT_EQ(pendingSyncItems(*receiver), 0u);
    }
    // A Volume frame with index 9 names no item, so applyChangeFrame returns false.
    Frame unknown;
    const Bytes bytes = frameBytes(codeByte(CommandCode::Volume), {9, 1});
    std::copy(bytes.begin(), bytes.end(), unknown.data());
    auto store = std::make_unique<ParamStore>();
    EXPECT_FALSE(applyChangeFrame(unknown, *store)) << "no item has index 9";
}

struct ForwardedExchange : ::testing::Test {
    std::unique_ptr<ParamStore> store = std::make_unique<ParamStore>();
    std::unique_ptr<LinkState> link = std::make_unique<LinkState>();
    std::unique_ptr<Command> command;
    RecordingSink sink;
    // Records every reply handed back; an abandoned exchange arrives as an empty reply.
    struct Replies final : ForwardedReplies {
        std::vector<Bytes> got;
        void replied(const Frame&, std::span<const std::uint8_t> reply) override {
            got.emplace_back(reply.begin(), reply.end());
        }
    } replies;

    void SetUp() override {
        link->transport = transport::kSerial;
        command = std::make_unique<Command>(*store, *link);
        command->setForwardedReplies(&replies);
        link->sink = &sink;
    }
    void TearDown() override { link->sink = nullptr; }
    // Puts the forwarded request in flight on serial, then feeds the reply; the return value is
    // feedBytes' completion result.
    int exchange(const Bytes& request, const Bytes& reply) {
        Frame& f = command->inFlightRecord(transport::kSerial);
        EXPECT_TRUE(makeForwarded(request, f));
        return command->feedBytes(transport::kSerial, reply);
    }
};

// A forwarded identity reply still posts IdentityArrived, marked with kForwardedExchange. A
// refusal completes a forwarded exchange and is handed back unchanged. An accepted Volume request
// writes its value 33 into both music-volume bytes, in workingSystem and in mirrorSystem.
TEST_F(ForwardedExchange, TheRepliesGoBackAsTheyCameAndTheMessagesSaySo) {
    const Bytes identity = frameBytes(0x7F, {1, 0});
    EXPECT_EQ(exchange(frameBytes(0x7F, {0}), identity), 1);
    const Bytes refusal = frameBytes(codeByte(CommandCode::ReadNames), {2});
    EXPECT_EQ(exchange(frameBytes(codeByte(CommandCode::ReadNames), {30}), refusal), 1)
        << "a refusal ends a forwarded exchange: its sender resends if it will";
    const Bytes accepted = frameBytes(codeByte(CommandCode::Volume), {0});
    EXPECT_EQ(exchange(frameBytes(codeByte(CommandCode::Volume), {0, 33}), accepted), 1);
    EXPECT_EQ(replies.got, (std::vector<Bytes>{identity, refusal, accepted}));
    EXPECT_EQ(sink.posted(),
              (std::vector<Posted>{{Message::IdentityArrived, 0, kForwardedExchange}}));
    EXPECT_EQ(store->workingSystem.byte(system::kMusicVolume), 33);
    EXPECT_EQ(store->mirrorSystem.byte(system::kMusicVolume), 33);

    // Left unanswered: the sender hears nothing, the records are clean.
    Frame& f = command->inFlightRecord(transport::kSerial);
    ASSERT_TRUE(makeForwarded(frameBytes(99, {1}), f));
    // Abandoning hands the sender an empty reply and zeroes the in-flight code.
    command->abandonForwarded(transport::kSerial);
    EXPECT_EQ(replies.got.size(), 4u);
    EXPECT_TRUE(replies.got.back().empty());
    EXPECT_EQ(f.code(), 0);
}

// Whole writes the device acknowledged land in the working copies and mirrors alike.
TEST_F(ForwardedExchange, AcknowledgedBulkWritesAreLearned) {
    // Image bytes are i*3 and block bytes 200-i modulo 256, so misplacement shows in the
    // comparisons.
    Bytes image(kModeImageSize), block(kSystemBlockSize);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(i * 3);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::uint8_t>(200 - i);
    auto with = [](std::uint8_t n, const Bytes& payload) {
        Bytes data{n};
        data.insert(data.end(), payload.begin(), payload.end());
        return data;
    };
    const auto ack = [](CommandCode c) { return frameBytes(static_cast<std::uint8_t>(c), {0}); };
    EXPECT_EQ(exchange(frameBytes(codeByte(CommandCode::WriteMode), with(0, image)),
                       ack(CommandCode::WriteMode)),
              1);
    EXPECT_EQ(bytesOf(store->working), image);
    EXPECT_EQ(bytesOf(store->mirror), image);
    EXPECT_EQ(exchange(frameBytes(codeByte(CommandCode::WriteSystemBlock), with(0, block)),
                       ack(CommandCode::WriteSystemBlock)),
              1);
    EXPECT_EQ(bytesOf(store->workingSystem), block);
    EXPECT_EQ(bytesOf(store->mirrorSystem), block);
    // Index 4 sends the block to storedSystem(4), not to the live system block.
    EXPECT_EQ(exchange(frameBytes(codeByte(CommandCode::WriteSystemBlock), with(4, Bytes(66, 9))),
                       ack(CommandCode::WriteSystemBlock)),
              1);
    EXPECT_EQ(bytesOf(store->storedSystem(4)), Bytes(66, 9));
    EXPECT_EQ(bytesOf(store->workingSystem), block) << "a stored block is not the live one";
    // A refused write teaches nothing.
    EXPECT_EQ(exchange(frameBytes(codeByte(CommandCode::WriteMode), with(0, Bytes(2712, 7))),
                       frameBytes(codeByte(CommandCode::WriteMode), {1})),
              1);
    EXPECT_EQ(bytesOf(store->working), image);
    // Working copies and mirrors received the same bytes, so no sync item is pending.
    EXPECT_EQ(pendingSyncItems(*store), 0u);
}

} // namespace
