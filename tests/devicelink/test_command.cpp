/*
 * Exercises Command's receive path: a request is written straight into the serial in-flight
 * record, reply bytes go through feedBytes, and the checks cover the return value, both serial
 * records, LinkState flags, ParamStore images and what RecordingSink captured. A return of 1 means
 * the exchange completed. A return of 0 covers bytes still incomplete, refused, mismatched or from
 * another transport. Table-driven tests reset the serial records between rows so no partial frame
 * or error flag carries over. Store and link sit on the heap so a test can replace them, provided
 * the Command is destroyed first.
 */
#include "devicelink/Command.h"
#include "tests/devicelink/FrameHex.h"
#include "tests/devicelink/RecordingSink.h"

#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace kesmo;
using namespace kesmo::layout;
using kesmo::test::Posted;
using kesmo::test::RecordingSink;
using kesmo::testing::frameBytes;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads whitespace-separated hex tokens and keeps the low 8 bits of each; parsing stops at the
// first token that is not hex, so "FF 55 zz 03" yields only FF and 55.
Bytes hex(const std::string& text) {
    std::istringstream in(text);
    Bytes out;
    unsigned v = 0;
    while (in >> std::hex >> v)
        out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

// Byte i is seed + 7*i modulo 256, so pattern(12, 40) runs 40, 47, 54 up to 117. Neighbouring
// bytes differ, so a copy landing at the wrong offset or slot shows up.
Bytes pattern(std::size_t n, std::uint8_t seed) {
    Bytes out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(seed + i * 7);
    return out;
}

// Members are destroyed in reverse order, so sink goes before command and link. TearDown clears
// link->sink first so the pointer does not dangle while they are torn down.
struct CommandTest : ::testing::Test {
    std::unique_ptr<ParamStore> store = std::make_unique<ParamStore>();
    std::unique_ptr<LinkState> link = std::make_unique<LinkState>();
    std::unique_ptr<Command> command;
    RecordingSink sink;

    // The transport is set before the Command is built, and the sink attached after. The Command
    // registers itself in link->command and clears it when destroyed, so it must go before link.
    void SetUp() override {
        link->transport = transport::kSerial;
        command = std::make_unique<Command>(*store, *link);
        link->sink = &sink;
    }
    void TearDown() override { link->sink = nullptr; }

    // The serial in-flight record holds the request a reply is matched against. The receive record
    // holds reception state: the error field, the receive index and the checksum copy.
    Frame& inFlight() { return command->inFlightRecord(transport::kSerial); }
    Frame& rx() { return command->receiveRecord(transport::kSerial); }
    // Only the leading bytes are overwritten and the record is not cleared, so control fields set
    // earlier, such as kAwaitReply, survive; rows that need a blank record call resetRecords
    // first.
    void putInFlight(const Bytes& bytes) {
        std::copy(bytes.begin(), bytes.end(), inFlight().data());
    }
    // Defaults to serial, the fixture link's transport; passing another transport shows bytes
    // arriving on a transport the link is not using.
    int feed(const Bytes& bytes, int transport = transport::kSerial) {
        return command->feedBytes(transport, bytes);
    }
    // Dispatches a received frame while `request` is in flight.
    int receive(const Bytes& request, const Bytes& reply) {
        // The request's code and index decide which reply completes, so the request must be in
        // place before the reply bytes arrive.
        putInFlight(request);
        return feed(reply);
    }
};

// Each row puts a request in flight, feeds the reply in one or more pieces and checks the result
// of every feed and the final error field. When nothing completed, it also checks that the code
// byte of the in-flight frame, at offset 4, was not cleared.
TEST_F(CommandTest, ReceiveStateMachineOverByteStreams) {
    // results pairs one expected return value with each entry of feeds, in order; rxError is
    // whether the receive record's error field ends nonzero.
    struct Case {
        const char* what;
        const char* inFlight;
        std::vector<const char*> feeds;
        std::vector<int> results;
        bool rxError;
    };
    const Case cases[] = {
        {"reply split over three feeds completes on the checksum byte",
         "FF 55 03 00 7F 00 82",
         {"FF 55 04", "00 7F 01", "00 84"},
         {0, 0, 1},
         false},
        {"bytes before the frame start other than FF 55 03 CC are dropped",
         "FF 55 03 00 7F 00 82",
         {"00 12 FF 55 04 00 7F 01 00 84"},
         {1},
         false},
        {"accepted acknowledgement",
         "FF 55 04 00 03 07 78 06 8C",
         {"FF 55 03 00 03 00 06"},
         {1},
         false},
        {"status 4 is accepted", "FF 55 03 00 0C 01 10", {"FF 55 03 00 0C 04 13"}, {1}, false},
        {"refusal 1", "FF 55 04 00 03 07 78 06 8C", {"FF 55 03 00 03 01 07"}, {0}, true},
        {"refusal 2", "FF 55 04 00 03 07 78 06 8C", {"FF 55 03 00 03 02 08"}, {0}, true},
        {"refusal 3", "FF 55 04 00 03 07 78 06 8C", {"FF 55 03 00 03 03 09"}, {0}, true},
        {"checksum error", "FF 55 03 00 7F 00 82", {"FF 55 04 00 7F 01 00 85"}, {0}, true},
        {"an acknowledgement of another code than the one in flight answers nothing",
         "FF 55 03 00 0C 01 10",
         {"FF 55 03 00 03 00 06"},
         {0},
         true},
        {"a refusal of another code than the one in flight is no refusal and answers nothing",
         "FF 55 03 00 0C 01 10",
         {"FF 55 03 00 03 02 08"},
         {0},
         true},
        {"frame too short for its code completes nothing",
         "FF 55 04 00 03 07 78 06 8C",
         {"FF 55 03 00 0C 01 10"},
         {0},
         true},
        {"a frame start shifted by a stray byte never completes",
         "FF 55 03 00 7F 00 82",
         {"03 FF 55 04 00 7F 01 00 84"},
         {0},
         false},
        {"a length without code and checksum is dropped; the next frame completes",
         "FF 55 03 00 7F 00 82",
         {"FF 55 00 00 FF 55 04 00 7F 01 00 84"},
         {1},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears both serial records so the previous row's partial frame or error flag cannot
        // decide this row.
        command->resetRecords(transport::kSerial, true);
        putInFlight(hex(c.inFlight));
        for (std::size_t i = 0; i < c.feeds.size(); ++i)
            EXPECT_EQ(feed(hex(c.feeds[i])), c.results[i]) << "feed " << i;
        // Refusals, a checksum error, a reply to another code and a frame too short for its code
        // all set the error field. A stream that never forms a frame, like the shifted start,
        // leaves it clear.
        EXPECT_EQ(rx().field(Frame::kRxError) != 0, c.rxError);
        // Only the last feed decides whether the exchange ended: a split reply returns 0 twice and
        // then 1.
        if (c.results.back() == 0) {
            EXPECT_EQ(inFlight()[4], hex(c.inFlight)[4]) << "the frame in flight stays";
        }
    }
}

// Once a reply completes, the in-flight record keeps its FF 55 start bytes with every byte from
// offset 4 zeroed. The receive record is fully cleared, so the start of the next frame in the same
// read is thrown away, not kept for the next exchange.
TEST_F(CommandTest, CompletedExchangeClearsBothRecords) {
    putInFlight(hex("FF 55 03 00 85 05 8D"));
    // Await-reply and sent flags, together with link->replyPending, model a request that expects
    // an answer; completing it must bring replyPending back to 0.
    inFlight().setField(Frame::kAwaitReply, 1);
    inFlight().setField(Frame::kSent, 1);
    link->replyPending = 1;
    // The reply and the start of the next one in the same read.
    EXPECT_EQ(feed(hex("FF 55 03 00 85 00 88 FF 55 04 00")), 1);
    EXPECT_EQ(link->replyPending, 0);

    EXPECT_EQ(inFlight()[0], 0xFF);
    EXPECT_EQ(inFlight()[1], 0x55);
    for (std::size_t i = 4; i < Frame::kSize; ++i)
        ASSERT_EQ(inFlight()[i], 0) << "byte " << i << ", control fields included";
    // A freshly cleared Frame is the reference for an empty record.
    Frame cleared;
    cleared.clear();
    EXPECT_EQ(rx(), cleared) << "the bytes after the checksum were dropped";
}

TEST_F(CommandTest, OnlyTheReplyToAFrameThatAwaitsItClearsReplyPending) {
    // A WriteMode 0 is queued (replyPending set) while a parameter change is answered.
    putInFlight(hex("FF 55 08 00 03 07 78 06 8C 00 00 1C"));
    link->replyPending = 1;
    // The acknowledgement completes the change, yet replyPending stays 1 because this in-flight
    // frame has no kAwaitReply flag set.
    EXPECT_EQ(feed(hex("FF 55 03 00 03 00 06")), 1);
    EXPECT_EQ(link->replyPending, 1);

    putInFlight(hex("FF 55 03 00 85 05 8D"));
    // With kAwaitReply set on the in-flight frame, its reply is the one that clears replyPending.
    inFlight().setField(Frame::kAwaitReply, 1);
    EXPECT_EQ(feed(hex("FF 55 03 00 85 00 88")), 1);
    EXPECT_EQ(link->replyPending, 0);
}

// A refusal returns 0 and keeps the refused reply in the receive record: status 2 at offset 5, a
// receive index of 7 (the whole seven-byte reply) and its checksum copied. replyPending and the
// in-flight code are left as they were.
TEST_F(CommandTest, RefusalLeavesTheRecordAsItStood) {
    putInFlight(hex("FF 55 03 00 7F 00 82"));
    link->replyPending = 1;
    inFlight().setField(Frame::kAwaitReply, 1);
    EXPECT_EQ(feed(hex("FF 55 03 00 7F 02 84")), 0);
    EXPECT_EQ(rx()[5], 2);
    EXPECT_EQ(rx().word(Frame::kRxIndex), 7);
    EXPECT_EQ(rx().field(Frame::kChecksumCopy), 0x84);
    EXPECT_EQ(link->replyPending, 1);
    EXPECT_EQ(inFlight()[4], 0x7F);
}

// Bytes fed under USB while the link uses serial return 0 and leave the USB receive record empty.
// The identity reply is not acted on, so perModeSystemBlocks stays 0. With the link's transport
// set to none, even serial bytes are ignored.
TEST_F(CommandTest, OtherTransportsBytesAreIgnored) {
    putInFlight(hex("FF 55 03 00 7F 00 82"));
    const Bytes reply = hex("FF 55 04 00 7F 01 00 84");
    EXPECT_EQ(feed(reply, transport::kUsb), 0);
    Frame cleared;
    cleared.clear();
    EXPECT_EQ(command->receiveRecord(transport::kUsb), cleared);
    EXPECT_EQ(link->perModeSystemBlocks, 0);
    link->transport = transport::kNone;
    EXPECT_EQ(feed(reply), 0);
    EXPECT_EQ(rx(), cleared);
}

// Every stream is fed twice: byte by byte, then whole, each time after a reset and with two
// control fields of the receive record seeded. When nothing should complete, three checks show
// collection stayed inside the wire area: the receive index is at most kWireArea, the seeded
// fields keep 2 and 3, and the last eight record bytes stay zero.
TEST_F(CommandTest, RunawayLengthsNeverWritePastTheWireArea) {
    struct Case {
        const char* what;
        Bytes stream;
        int result;
    };
    Bytes longLength = hex("FF 55 6B 10"); // L + 4 = 4207
    // Filler well beyond the declared length keeps bytes arriving after the header.
    longLength.resize(6000, 0x5A);
    // Five thousand FF bytes never give a full frame header.
    Bytes leadIn(5000, 0xFF);
    // A bad checksum sets the error state; the 0x33 filler then checks collection after that
    // error.
    Bytes afterError = hex("FF 55 04 00 7F 01 00 85");
    afterError.resize(6000, 0x33);
    // An oversized length and two junk bytes come before a valid reply, which must still be found
    // and complete the exchange.
    Bytes recovers = hex("FF 55 FF FF 11 22");
    const Bytes reply = hex("FF 55 04 00 7F 01 00 84");
    recovers.insert(recovers.end(), reply.begin(), reply.end());
    const Case cases[] = {
        {"length past the record", longLength, 0},
        {"lead-in bytes without end", leadIn, 0},
        {"collecting after a checksum error", afterError, 0},
        {"a runaway length is dropped and the next frame completes", recovers, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        command->resetRecords(transport::kSerial, true);
        putInFlight(hex("FF 55 03 00 7F 00 82"));
        rx().setField(Frame::kRetryCount, 2);
        rx().setField(Frame::kEmptyPolls, 3);
        int result = 0;
        // Byte by byte and in one piece.
        for (std::uint8_t b : c.stream)
            result |= feed({b});
        if (c.result == 0) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(rx().field(Frame::kRetryCount), 2) << "control fields untouched";
            EXPECT_EQ(rx().field(Frame::kEmptyPolls), 3);
            EXPECT_LE(rx().word(Frame::kRxIndex), Frame::kWireArea);
            for (std::size_t i = Frame::kSize - 8; i < Frame::kSize; ++i)
                EXPECT_EQ(rx()[i], 0) << i;
        } else {
            EXPECT_EQ(result, 1);
        }
        command->resetRecords(transport::kSerial, true);
        putInFlight(hex("FF 55 03 00 7F 00 82"));
        EXPECT_EQ(feed(c.stream), c.result);
    }
}

// Meter replies (codes 12 and 24 here) are always stored in link->lamps. LampsArrived is posted
// only when the System page is current, lamps.gate is 1 and a sink is attached. Posting sets the
// gate to 0, so later meter replies add no message until the gate is set to 1 again.
TEST_F(CommandTest, MetersAreStoredAndPostedOnlyThroughTheOpenGate) {
    const Bytes levels = pattern(12, 40), limits = pattern(12, 90);
    const Bytes request = hex("FF 55 03 00 0C 01 10");

    EXPECT_EQ(receive(request, frameBytes(12, levels)), 1);
    EXPECT_EQ(link->lamps.levels[11], levels[11]);
    // The System page has not been marked current yet, so nothing is posted even though the levels
    // were stored.
    EXPECT_TRUE(sink.posted().empty()) << "System page not current";
    EXPECT_EQ(link->lamps.gate, 1);

    command->setSystemPageCurrent(true);
    EXPECT_EQ(receive(hex("FF 55 03 00 18 01 1C"), frameBytes(24, limits)), 1);
    EXPECT_EQ(link->lamps.limits[0], limits[0]);
    EXPECT_EQ(receive(request, frameBytes(12, levels)), 1);
    // The one message carries 24, the code of the limits reply that was posted.
    EXPECT_EQ(sink.posted(), (std::vector<Posted>{{Message::LampsArrived, 24, 0}}))
        << "the closed gate holds back the second message";
    EXPECT_EQ(link->lamps.gate, 0);

    // Gate reopened but sink removed: nothing can be posted, and the gate is expected to stay
    // open.
    link->lamps.gate = 1;
    link->sink = nullptr;
    EXPECT_EQ(receive(request, frameBytes(12, levels)), 1);
    EXPECT_EQ(link->lamps.gate, 1) << "no window, no message, the gate stays open";
}

// An identity reply sets perModeSystemBlocks to 1, clears storeAllowed and posts IdentityArrived
// once. A name reply (code 128) carries a number and then a 20-byte name. Number 0 writes the
// working image and numbers 5 and 21 write their stored modes, with the byte after the name left
// 0. Number 22 still completes but has no slot checked.
TEST_F(CommandTest, IdentityAndNames) {
    EXPECT_EQ(receive(hex("FF 55 03 00 7F 00 82"), hex("FF 55 04 00 7F 01 00 84")), 1);
    EXPECT_EQ(link->perModeSystemBlocks, 1);
    EXPECT_EQ(link->storeAllowed, 0);
    EXPECT_EQ(sink.count(Message::IdentityArrived), 1u);

    const Bytes name = pattern(20, 0x41);
    struct Case {
        std::uint8_t n;
        ModeImage* target;
    };
    // A null target means the row checks only that the reply completes.
    const Case cases[] = {{0, &store->working},
                          {5, &store->storedMode(5)},
                          {21, &store->storedMode(21)},
                          {22, nullptr}};
    for (const Case& c : cases) {
        Bytes data{c.n};
        data.insert(data.end(), name.begin(), name.end());
        // Each reply answers the request for its own name.
        EXPECT_EQ(receive(frameBytes(128, {c.n}), frameBytes(128, data)), 1);
        if (c.target) {
            EXPECT_EQ(c.target->byte(0), name[0]) << int(c.n);
            EXPECT_EQ(c.target->byte(19), name[19]) << int(c.n);
            EXPECT_EQ(c.target->byte(20), 0) << int(c.n);
        }
    }
    // Stored mode 1 was never named, so it stays empty; names never touch the mirror.
    EXPECT_EQ(store->storedMode(1).byte(0), 0);
    EXPECT_EQ(store->mirror.byte(0), 0) << "names leave the mirror alone";
}

// A system-block reply (code 129) goes to the slot named by the request's index byte: request
// index 4 fills storedSystem(4). Index 0 fills workingSystem, copies it into mirrorSystem and
// posts SystemBlockArrived. It also writes passwordStaging: block bytes 19 to 22 into staging 8 to
// 11, 0x20 into 14 to 17, and 0 into 20.
TEST_F(CommandTest, SystemBlockGoesWhereTheRequestSays) {
    // Byte 5 of this reply is system-block data, not an index.
    Bytes block = pattern(66, 3);
    // If this byte were read as an index it would pick stored system 7; that slot is checked to
    // stay empty.
    block[0] = 7;
    const Bytes reply = frameBytes(129, block);

    EXPECT_EQ(receive(hex("FF 55 03 00 81 04 88"), reply), 1);
    EXPECT_EQ(store->storedSystem(4).byte(0), 7);
    EXPECT_EQ(store->storedSystem(4).byte(65), block[65]);
    EXPECT_EQ(store->storedSystem(7).byte(0), 0);
    EXPECT_EQ(store->workingSystem.byte(0), 0);
    EXPECT_TRUE(sink.posted().empty());

    for (std::size_t i = 0; i < 21; ++i)
        link->passwordStaging[i] = 0x77;
    EXPECT_EQ(receive(hex("FF 55 03 00 81 00 84"), reply), 1);
    EXPECT_EQ(store->workingSystem.byte(65), block[65]);
    EXPECT_TRUE(store->mirrorSystem.sameAs(store->workingSystem));
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(link->passwordStaging[8 + i], block[19 + i]);
    for (std::size_t i = 14; i <= 17; ++i)
        EXPECT_EQ(link->passwordStaging[i], 0x20);
    EXPECT_EQ(link->passwordStaging[20], 0);
    EXPECT_EQ(link->passwordStaging[12], 0x77) << "other staging bytes keep their values";
    EXPECT_EQ(sink.posted(), (std::vector<Posted>{{Message::SystemBlockArrived, 0, 0}}));
}

// Mode replies (code 130) carry a number and then a full image. Number 0 replaces working and
// makes mirror and reference equal to it. Stored numbers fill their stored slot without notices. A
// recall reply (code 133) also replaces working, mirror and reference. The messages end up as
// WorkingModeArrived for mode 0, one BankArrived from the stored reads, then WorkingModeArrived
// for the recall.
TEST_F(CommandTest, ModesAndRecall) {
    const Bytes image = pattern(kModeImageSize, 11);
    auto modeReply = [&](std::uint8_t n) {
        Bytes data{n};
        data.insert(data.end(), image.begin(), image.end());
        return frameBytes(130, data);
    };
    auto readMode = [](std::uint8_t n) { return frameBytes(130, {n}); };

    // Planting 0xEE in the mirror shows that reading mode 0 overwrites it with the image read.
    store->mirror.setByte(100, 0xEE);
    EXPECT_EQ(receive(readMode(0), modeReply(0)), 1);
    EXPECT_EQ(store->working.byte(2711), image[2711]);
    EXPECT_TRUE(store->mirror.sameAs(store->working)) << "taken over: nothing to send";
    EXPECT_TRUE(store->reference.sameAs(store->working)) << "what was read is the reference";

    EXPECT_EQ(receive(readMode(3), modeReply(3)), 1);
    EXPECT_EQ(store->storedMode(3).byte(1000), image[1000]);
    EXPECT_TRUE(sink.notices().empty());

    // A reply naming another mode is not the reply: nothing is stored until the right one.
    EXPECT_EQ(receive(readMode(6), modeReply(9)), 0);
    EXPECT_EQ(store->storedMode(6).byte(5), 0);
    EXPECT_EQ(store->storedMode(9).byte(5), 0);
    // Mode 6 is still in flight after the mismatch, so feeding the matching reply alone completes.
    EXPECT_EQ(feed(modeReply(6)), 1);
    EXPECT_EQ(store->storedMode(6).byte(5), image[5]);
    EXPECT_TRUE(sink.notices().empty());

    EXPECT_EQ(receive(readMode(21), modeReply(21)), 1);
    EXPECT_EQ(store->storedMode(21).byte(7), image[7]);

    Bytes recalled = pattern(kModeImageSize, 200);
    Bytes data{4};
    data.insert(data.end(), recalled.begin(), recalled.end());
    EXPECT_EQ(receive(frameBytes(133, {4}), frameBytes(133, data)), 1);
    EXPECT_EQ(store->working.byte(0), recalled[0]);
    EXPECT_TRUE(store->mirror.sameAs(store->working));
    EXPECT_TRUE(store->reference.sameAs(store->working)) << "what was recalled is the reference";

    EXPECT_EQ(sink.posted(), (std::vector<Posted>{{Message::WorkingModeArrived, 0, 0},
                                                  {Message::BankArrived, 0, 0},
                                                  {Message::WorkingModeArrived, 0, 0}}));
}

// A complete frame that is not the reply to the frame in flight (left over from an earlier
// exchange, or from an earlier client of a device server) completes nothing and stores nothing;
// only meter levels are taken. The reply after it, in the same read or a later one, completes.
TEST_F(CommandTest, AStrayFrameNeitherCompletesTheExchangeNorIsStored) {
    // Stale images use seed 77, so byte 100 is 9 and byte 1 is 84. A zero there afterwards shows
    // the stray image was never written.
    const Bytes stale = pattern(kModeImageSize, 77);
    auto modeReply = [&](std::uint8_t code, std::uint8_t n) {
        Bytes data{n};
        data.insert(data.end(), stale.begin(), stale.end());
        return frameBytes(code, data);
    };
    const Bytes meters = hex("FF 55 0E 00 0C B9 A2 8B 74 7F 96 AD C4 B5 9E 87 70 44");
    const Bytes identity = hex("FF 55 03 00 7F 00 82");
    const Bytes identityReply = hex("FF 55 04 00 7F 01 00 84");
    const Bytes change = hex("FF 55 08 00 03 07 78 06 8C 00 00 1C");
    const Bytes changeAck = hex("FF 55 03 00 03 00 06");
    struct Case {
        const char* what;
        Bytes request, stray, reply;
    };
    const Case cases[] = {
        {"meter levels before the identity reply", identity, meters, identityReply},
        {"a working mode before the identity reply", identity, modeReply(130, 0), identityReply},
        {"a system block before the identity reply", identity,
         frameBytes(129, pattern(kSystemBlockSize, 5)), identityReply},
        {"the working mode before stored mode 5", frameBytes(130, {5}), modeReply(130, 0),
         modeReply(130, 5)},
        {"stored mode 4 before stored mode 5", frameBytes(130, {5}), modeReply(130, 4),
         modeReply(130, 5)},
        {"a recalled mode before stored mode 5", frameBytes(130, {5}), modeReply(133, 2),
         modeReply(130, 5)},
        {"name 0 before name 3", frameBytes(128, {3}), frameBytes(128, pattern(21, 0)),
         frameBytes(128,
                    [] {
                        Bytes b = pattern(21, 1);
                        b[0] = 3;
                        return b;
                    }())},
        {"meter levels before a change's acknowledgement", change, meters, changeAck},
        {"a working mode before a change's acknowledgement", change, modeReply(130, 0), changeAck},
        {"the identity reply before a change's acknowledgement", change, identityReply, changeAck},
    };
    // Each case runs twice: the stray frame in its own read, which must return 0 and leave the
    // in-flight frame unchanged, and then the stray and the reply in one read, which must return
    // 1.
    for (const bool sameRead : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (sameRead ? ", in one read" : ""));
            // The command goes before its link, which it leaves when it goes.
            command.reset();
            store = std::make_unique<ParamStore>();
            link = std::make_unique<LinkState>();
            link->transport = transport::kSerial;
            // Set before the exchange so the final check shows that no stray working-mode frame
            // cleared it.
            link->awaitingWorkingMode = 1;
            command = std::make_unique<Command>(*store, *link);
            putInFlight(c.request);
            // Meter levels are the only stray content that is taken; every other stray must leave
            // no trace.
            const bool isMeters = c.stray == meters;
            if (sameRead) {
                Bytes both = c.stray;
                both.insert(both.end(), c.reply.begin(), c.reply.end());
                EXPECT_EQ(feed(both), 1);
            } else {
                EXPECT_EQ(feed(c.stray), 0);
                EXPECT_EQ(inFlight(), [&] {
                    Frame f;
                    std::copy(c.request.begin(), c.request.end(), f.data());
                    return f;
                }()) << "the frame in flight stays as it was";
                EXPECT_EQ(feed(c.reply), 1);
            }
            EXPECT_EQ(link->awaitingWorkingMode, 1);
            EXPECT_EQ(store->working.byte(100), 0) << "no stray byte in the working copy";
            EXPECT_EQ(store->workingSystem.byte(30), 0);
            EXPECT_EQ(store->working.byte(1), 0);
            for (int n = 1; n <= kStoredModes; ++n) {
                // reply[4] is the reply's code byte. When the real reply is a code 130 read of
                // mode 5, that slot is legitimately filled and skipped.
                if (c.reply[4] == 130 && n == 5)
                    continue;
                ASSERT_EQ(store->storedMode(n).byte(100), 0) << "stored mode " << n;
                ASSERT_EQ(store->storedSystem(n).byte(30), 0) << "stored mode " << n;
            }
            // Only the meters stray changes levels[0], to its first level 0xB9; otherwise the
            // check expects 200, taken here as a fresh LinkState's value.
            EXPECT_EQ(link->lamps.levels[0], isMeters ? 0xB9 : 200);
        }
    }
}

// A Command stores itself in its link's atomic command pointer and clears it when destroyed. A
// link-owned Command is not Command::instance(). buildCommand on that Command queues one frame
// whose wire bytes are the identity request, with kIdentityQuery set. The overload without a
// Command, called after the reset, has nothing to queue on and is expected to do nothing.
TEST_F(CommandTest, EachLinkKnowsItsOwnCommandWhichTakesBulkCommands) {
    EXPECT_EQ(link->command.load(), command.get());
    EXPECT_EQ(Command::instance(), nullptr) << "a link of its own leaves the editor's alone";
    buildCommand(*command, CommandCode::ReadIdentity, 0);
    ASSERT_EQ(command->queue().count(), 1u);
    const Frame& f = command->queue().at(0).frame();
    EXPECT_EQ(Bytes(f.data(), f.data() + f.wireSize()), hex("FF 55 03 00 7F 00 82"));
    EXPECT_EQ(f.field(Frame::kIdentityQuery), 1);

    command.reset();
    EXPECT_EQ(link->command.load(), nullptr);
    // The editor's link has no Command here: nothing to queue on, nothing happens.
    buildCommand(CommandCode::ReadIdentity, 0);
}

} // namespace

namespace {

// "Send my settings": the handshake's replies fill the mirror; the working image goes out with
// WriteMode 0, the synced system bytes stay ours, the current program and passwords are the
// device's, and the reference stays as it was.
TEST_F(CommandTest, KeptWorkingCopyReceivesTheHandshakeAsMirrorOnly) {
    // keepWorkingCopy makes the handshake replies fill the mirror while working keeps its own
    // image. The flag is cleared, along with awaitingWorkingMode, once mode 0 has been read.
    const Bytes ours = pattern(kModeImageSize, 40);
    store->working.write(0, ours);
    store->workingSystem.setByte(layout::system::kMusicVolume, 33);
    store->workingSystem.setByte(layout::system::kCurrentMode, 2);
    store->reference.setByte(9, 0x99);
    link->keepWorkingCopy = 1;

    // Every block byte is 5 except current mode 6. workingSystem keeps its music volume 33 but
    // takes the current mode 6, while mirrorSystem takes 5 for music volume.
    Bytes block(kSystemBlockSize, 5);
    block[layout::system::kCurrentMode] = 6;
    EXPECT_EQ(receive(hex("FF 55 03 00 81 00 84"), frameBytes(129, block)), 1);
    EXPECT_EQ(store->workingSystem.byte(layout::system::kMusicVolume), 33);
    EXPECT_EQ(store->workingSystem.byte(layout::system::kCurrentMode), 6);
    EXPECT_EQ(store->mirrorSystem.byte(layout::system::kMusicVolume), 5);

    Bytes data{0};
    const Bytes device = pattern(kModeImageSize, 90);
    data.insert(data.end(), device.begin(), device.end());
    // Reading mode 0 leaves working as ours and queues exactly one frame, with code 132. The
    // reference keeps its planted 0x99.
    EXPECT_EQ(receive(frameBytes(130, {0}), frameBytes(130, data)), 1);
    EXPECT_EQ(store->working.snapshot()[100], ours[100]);
    EXPECT_TRUE(store->mirror.sameAs(store->working)) << "WriteMode 0 carries the image";
    ASSERT_EQ(command->queue().count(), 1u);
    EXPECT_EQ(command->queue().at(0).frame().code(), 132);
    EXPECT_EQ(store->reference.byte(9), 0x99);
    EXPECT_EQ(link->keepWorkingCopy, 0);
    EXPECT_EQ(link->awaitingWorkingMode, 0);
}

// Store Mode's acknowledgement: what the device stored, the mirror, becomes the reference.
TEST_F(CommandTest, StoreModeAcknowledgedMarksTheReference) {
    // Mirror and working differ at byte 50, so the reference shows which of the two the
    // acknowledgement copies.
    store->mirror.setByte(50, 0x42);
    store->working.setByte(50, 0x43); // an edit made after the store went out
    putInFlight(hex("FF 55 03 00 86 05 8E"));
    // Acknowledging code 134 copies the mirror into the reference and clears changeUnacknowledged.
    EXPECT_EQ(feed(hex("FF 55 03 00 86 00 89")), 1);
    EXPECT_EQ(store->reference.byte(50), 0x42);
    EXPECT_EQ(link->changeUnacknowledged, 0);
}

} // namespace
