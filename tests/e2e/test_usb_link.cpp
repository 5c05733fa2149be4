/*
 * Drives a USB link end to end against a simulated device: a fake CH9326 bridge is plugged in and
 * wired to a `sim::Engine`, and the tests inspect the frames that engine received alongside the
 * messages and progress steps the link recorded. Each test builds the model and `Command` in
 * `SetUp`, opens and starts a `UsbPort` (usually through `connect`), then waits with `eventually`
 * for a posted message or a frame count before checking results. Queue edits happen under
 * `link->lock`, the same lock the checks take before reading the store.
 */
#include "devicelink/Catalogue.h"
#include "devicelink/Command.h"
#include "devicelink/UsbPort.h"
#include "model/WorkingModel.h"
#include "sim/Engine.h"
#include "tests/devicelink/LinkTestSupport.h"
#include "tests/devicelink/RecordingSink.h"
#include "tests/e2e/LinkChecks.h"
#include "tests/e2e/SimBridge.h"
#include "tests/support/FakeCh9326Bridge.h"
#include "tests/support/FakeClock.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace kesmo;
using namespace kesmo::layout;
using kesmo::test::eventually;
using kesmo::test::Posted;
using kesmo::test::RecordingProgress;
using kesmo::test::RecordingSink;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The only device path the fake bridge lists, so enumeration finds exactly one candidate.
constexpr const char* kPath = "/dev/hidraw0";

// The fixture owns everything the port refers to. `store`, `link` and `command` are heap-held so
// their addresses stay fixed while the port and its worker use them.
struct UsbLinkTest : ::testing::Test {
    sim::Engine engine;
    std::shared_ptr<FakeCh9326Bridge> bridge = std::make_shared<FakeCh9326Bridge>();
    std::unique_ptr<ParamStore> store = std::make_unique<ParamStore>();
    std::unique_ptr<LinkState> link = std::make_unique<LinkState>();
    std::unique_ptr<Command> command;
    RecordingSink sink;
    RecordingProgress progress;
    std::unique_ptr<UsbPort> port;

    void SetUp() override {
        bridge->plugIn({.path = kPath});
        // Frames written to `kPath` reach the engine, which is what every `engine.frames()` and
        // `engine.count` check reads.
        test::forwardToEngine(*bridge, kPath, engine);
        setCh9326Backend(bridge);
        initialiseModel(*store);
        takeOverImage(*store, true);
        // The transport is chosen before the `Command` is built over `store` and `link`.
        link->transport = transport::kUsb;
        command = std::make_unique<Command>(*store, *link);
        link->sink = &sink;
    }
    void TearDown() override {
        // The port is destroyed first, so the sink and the bridge backend are still set while it
        // goes away.
        port.reset();
        link->sink = nullptr;
        setCh9326Backend(nullptr);
    }

    // As Connect does: the first bridge enumeration lists, the identity query, the worker.
    void connect() {
        std::vector<std::string> candidates;
        // `enumerate` returns the number of candidates it found. One is expected because `SetUp`
        // plugged in a single device.
        ASSERT_EQ(UsbPort::enumerate(candidates), 1);
        port = std::make_unique<UsbPort>(*command, steadyClock(), &progress);
        ASSERT_EQ(port->open(candidates.front()), 1);
        {
            std::lock_guard lock(link->lock);
            // The queue is emptied before the identity query is built, so the query is the only
            // entry and becomes the first frame sent (the first test checks `frames[0]`).
            command->queue().clear();
            buildCommand(command->queue(), *store, *link, CommandCode::ReadIdentity, 0);
        }
        ASSERT_EQ(port->start(), 1);
    }
    void queue(CommandCode code, int arg) {
        buildCommand(command->queue(), *store, *link, code, arg);
    }
    bool posted(Message m) const { return sink.count(m) > 0; }
};

TEST_F(UsbLinkTest, TheIdentityQueryGoesFirstAndItsReplyArrives) {
    connect();
    ASSERT_TRUE(eventually([&] { return posted(Message::IdentityArrived); }));
    const auto frames = engine.frames();
    ASSERT_FALSE(frames.empty());
    // The exact bytes of the first frame the engine received, compared in full.
    EXPECT_EQ(frames[0].bytes, (Bytes{0xFF, 0x55, 0x03, 0x00, 0x7F, 0x00, 0x82}));
    EXPECT_EQ(link->perModeSystemBlocks, engine.state().perModeSystemBlocks);
    EXPECT_EQ(link->storeAllowed, engine.state().storeAllowed);
    EXPECT_EQ(engine.counters().badChecksums, 0u);
    EXPECT_EQ(engine.counters().malformed, 0u);
}

TEST_F(UsbLinkTest, TheDeviceReadOf24FramesLandsInTheModel) {
    connect();
    ASSERT_TRUE(eventually([&] { return posted(Message::IdentityArrived); }));
    {
        std::lock_guard lock(link->lock);
        test::queueDeviceRead(*command);
        // The device read must queue exactly `kDeviceReadFrames` frames before the worker starts
        // on them.
        ASSERT_EQ(command->queue().count(), test::kDeviceReadFrames);
    }
    ASSERT_TRUE(eventually([&] { return posted(Message::WorkingModeArrived); }));

    std::lock_guard lock(link->lock);
    test::expectModelHoldsDevice(*store, engine.state());
    // Progress must have reported the same steps, in order, that a device read is expected to
    // report.
    EXPECT_EQ(progress.steps(), test::deviceReadSteps());
    EXPECT_EQ(sink.count(Message::SystemBlockArrived), 1u);
    EXPECT_FALSE(posted(Message::PortLost));
}

TEST_F(UsbLinkTest, AnEditOfTheWorkingImageReachesTheDevice) {
    connect();
    ASSERT_TRUE(eventually([&] { return engine.count(24) >= 1; }));
    test::expectAnEditReachesTheDevice(*store, *link, engine);
}

TEST_F(UsbLinkTest, BulkFramesGoBeforeChangesAndChangesBeforeMeterRequests) {
    // The working image is edited before connecting, so a change is already pending when the
    // worker starts.
    musicLeft(store->working).eq(3).setGain(130);
    {
        // The worker's first pass waits for the lock, so the names are queued behind the query.
        std::lock_guard lock(link->lock);
        connect();
        queue(CommandCode::ReadNames, 0);
    }
    ASSERT_TRUE(eventually([&] { return engine.count(24) >= 1; }));
    std::vector<std::uint8_t> seen;
    for (const sim::ReceivedFrame& f : engine.frames())
        seen.push_back(f.code);
    std::vector<std::uint8_t> expected{127};
    expected.insert(expected.end(), 22, 128);
    expected.insert(expected.end(), {3, 12, 24});
    ASSERT_GE(seen.size(), expected.size());
    // Only the first 26 frames are compared (1 + 22 + 3). That is one frame of code 127, then 22
    // of code 128, then codes 3, 12 and 24. Any later polling frames are ignored.
    EXPECT_EQ(std::vector<std::uint8_t>(seen.begin(), seen.begin() + 26), expected);
}

TEST_F(UsbLinkTest, AnIdleLinkPollsLevelsAndLimitsInTurn) {
    command->setSystemPageCurrent(true);
    connect();
    ASSERT_TRUE(eventually([&] { return engine.count(24) >= 2; }));
    const auto frames = engine.frames();
    std::vector<std::uint8_t> meters;
    // Starting at index 1 skips the identity frame.
    for (std::size_t i = 1; i < frames.size(); ++i)
        meters.push_back(frames[i].code);
    ASSERT_GE(meters.size(), 4u);
    for (std::size_t i = 0; i < meters.size(); ++i)
        EXPECT_EQ(meters[i], i % 2 == 0 ? 12 : 24) << i;
    EXPECT_TRUE(posted(Message::LampsArrived));
    EXPECT_FALSE(posted(Message::PortLost));
}

TEST_F(UsbLinkTest, AnOwnerThatNeverQueuesTheReadEndsTheLink) {
    // Owner time is a fake clock, separate from the port's steady clock, so the helper can advance
    // it without waiting.
    FakeClock ownerClock;
    // Set before the port is built, so the link starts out waiting for the working mode.
    link->awaitingWorkingMode = 1;
    std::vector<std::string> candidates;
    ASSERT_EQ(UsbPort::enumerate(candidates), 1);
    port = std::make_unique<UsbPort>(*command, steadyClock(), &progress);
    port->setOwnerClock(ownerClock);
    ASSERT_EQ(port->open(candidates.front()), 1);
    {
        std::lock_guard lock(link->lock);
        command->queue().clear();
        queue(CommandCode::ReadIdentity, 0);
    }
    ASSERT_EQ(port->start(), 1);
    ASSERT_TRUE(eventually([&] { return posted(Message::IdentityArrived); }));
    ASSERT_NO_FATAL_FAILURE(expectAnIdleOwnerEndsTheLink(*port, ownerClock, sink, 2));
    EXPECT_EQ(engine.count(127), 1u);
    // The frame count shows the link ended without sending anything after the identity query.
    EXPECT_EQ(engine.frames().size(), 1u) << "nothing but the identity query";
}

TEST_F(UsbLinkTest, ADeviceThatHangsUpLosesThePort) {
    // Installs a hang-up fault keyed to frames of code 24.
    engine.addFault({sim::Fault::hangUp(), 24, 1});
    connect();
    ASSERT_TRUE(eventually([&] { return !port->threadAlive(); }));
    // `PortLost` must be the last message and must be posted only once.
    EXPECT_EQ(sink.posted().back(), (Posted{Message::PortLost, 2, 0}));
    EXPECT_EQ(sink.count(Message::PortLost), 1u);
    port->close();
    // After `close`, the bridge must report no open handle on the path.
    EXPECT_EQ(bridge->openCount(kPath), 0);
}

} // namespace
