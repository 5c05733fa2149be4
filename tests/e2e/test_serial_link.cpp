/*
 * Runs SerialPort end to end against the processor simulator, sim::Engine, which PtyHost serves on
 * a pseudo-terminal. The engine records each frame it receives. Its faults split, refuse, corrupt,
 * delay, silence or hang up the replies to chosen codes, so resends, time-outs and losses can be
 * checked. SerialLine, Line and Clock subclasses fail reads or waits, feed stray bytes or record
 * pauses. connect() clears the queue and queues the identity query, code 127, before starting the
 * worker; tests then watch engine counts and RecordingSink posts. Losses here post PortLost with
 * second field 1.
 */
#include "devicelink/Command.h"
#include "devicelink/SerialPort.h"
#include "model/WorkingModel.h"
#include "platform/Event.h"
#include "platform/SerialLine.h"
#include "sim/Engine.h"
#include "sim/PtyHost.h"
#include "tests/devicelink/LinkTestSupport.h"
#include "tests/devicelink/RecordingSink.h"
#include "tests/e2e/LinkChecks.h"
#include "tests/support/FakeClock.h"

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace kesmo;
using namespace kesmo::layout;
using kesmo::test::eventually;
using kesmo::test::Posted;
using kesmo::test::RecordingProgress;
using kesmo::test::RecordingSink;

namespace {

using Bytes = std::vector<std::uint8_t>;

struct SerialLinkTest : ::testing::Test {
    sim::Engine engine;
    std::unique_ptr<sim::PtyHost> host;
    std::unique_ptr<ParamStore> store = std::make_unique<ParamStore>();
    std::unique_ptr<LinkState> link = std::make_unique<LinkState>();
    std::unique_ptr<Command> command;
    RecordingSink sink;
    RecordingProgress progress;
    FakeClock fakeClock;
    std::unique_ptr<SerialPort> port;

    void SetUp() override {
        // The host must be started before slavePath() can be opened.
        host = std::make_unique<sim::PtyHost>(engine);
        std::string error;
        ASSERT_TRUE(host->start(error)) << error;
        initialiseModel(*store);
        takeOverImage(*store, true);
        link->transport = transport::kSerial;
        command = std::make_unique<Command>(*store, *link);
        link->sink = &sink;
    }
    void TearDown() override {
        // The port is closed before the sink pointer is cleared and the host stops, so the worker
        // ends first.
        if (port)
            port->close();
        link->sink = nullptr;
        host->stop();
    }

    // Opens the simulator's terminal, queues the identity query and starts the worker.
    void connect(Clock& clock = steadyClock()) {
        port = std::make_unique<SerialPort>(*command, clock, &progress);
        // The fixture's own sink and progress are used, shared with every port a test makes.
        ASSERT_EQ(port->open(host->slavePath()), 1);
        {
            std::lock_guard lock(link->lock);
            // Clearing first makes the identity query the first frame, whatever the model queued
            // before.
            command->queue().clear();
            buildCommand(*command, CommandCode::ReadIdentity, 0);
        }
        ASSERT_EQ(port->start(), 1);
    }
    // Returns the codes of the frames the engine has received, in arrival order.
    std::vector<std::uint8_t> codes() const {
        std::vector<std::uint8_t> out;
        for (const sim::ReceivedFrame& f : engine.frames())
            out.push_back(f.code);
        return out;
    }
    // Once the port is closed: writes a marker frame and waits until the simulator has read
    // it, so that it has also read everything the worker wrote before.
    void drainSimulator() {
        // A second handle on the same slave side; the port itself may already be closed.
        const int fd = ::open(host->slavePath().c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(fd, 0);
        // The marker's code is 0x0C, so a rise in that count shows the marker was read.
        const std::size_t before = engine.count(0x0C);
        const Bytes marker{0xFF, 0x55, 0x03, 0x00, 0x0C, 0x01, 0x10};
        ASSERT_EQ(::write(fd, marker.data(), marker.size()), 7);
        EXPECT_TRUE(eventually([&] { return engine.count(0x0C) > before; }));
        ::close(fd);
    }
    bool posted(Message m) const { return sink.count(m) > 0; }
};

TEST_F(SerialLinkTest, FirstFrameIsTheIdentityQueryAndItsReplyArrives) {
    connect();
    ASSERT_TRUE(eventually([&] { return posted(Message::IdentityArrived); }));
    const auto frames = engine.frames();
    ASSERT_FALSE(frames.empty());
    // The identity query exactly as it went out on the wire.
    EXPECT_EQ(frames[0].bytes, (Bytes{0xFF, 0x55, 0x03, 0x00, 0x7F, 0x00, 0x82}));
    // The flags from the identity reply have been copied into the link.
    EXPECT_EQ(link->perModeSystemBlocks, engine.state().perModeSystemBlocks);
    EXPECT_EQ(link->storeAllowed, engine.state().storeAllowed);
}

TEST_F(SerialLinkTest, QueuedReadOfNamesSystemBlockAndModeLandsInTheModel) {
    connect();
    ASSERT_TRUE(eventually([&] { return posted(Message::IdentityArrived); }));
    {
        std::lock_guard lock(link->lock);
        // Queues the names, the system block and the mode, with progress steps 1 to 24.
        test::queueDeviceRead(*command);
    }
    ASSERT_TRUE(eventually([&] { return posted(Message::WorkingModeArrived); }));

    std::lock_guard lock(link->lock);
    test::expectModelHoldsDevice(*store, engine.state());
    // Every frame of the read reports its step once, in order.
    EXPECT_EQ(progress.steps(), test::deviceReadSteps());
    EXPECT_EQ(sink.count(Message::SystemBlockArrived), 1u);
}

TEST_F(SerialLinkTest, BulkFramesGoBeforeChangesAndChangesBeforeMeterRequests) {
    // The edit is made before connect, so the band change is already waiting when the worker
    // starts.
    musicLeft(store->working).eq(3).setGain(130);
    {
        // The worker's first pass waits for the lock, so the names are queued behind the query.
        std::lock_guard lock(link->lock);
        connect();
        buildCommand(*command, CommandCode::ReadNames, 0);
    }
    // Waiting for two code-24 frames leaves enough codes for every index checked below.
    ASSERT_TRUE(eventually([&] { return engine.count(24) >= 2; }));
    const auto seen = codes();
    ASSERT_GE(seen.size(), 27u);
    EXPECT_EQ(seen[0], 127) << "the queue is cleared and the identity query goes first";
    // Frames 1 to 22, code 128, are the names read, and all of them go before the change.
    for (std::size_t i = 1; i <= 22; ++i)
        EXPECT_EQ(seen[i], 128) << i;
    EXPECT_EQ(seen[23], 3) << "the band change";
    const std::vector<std::uint8_t> meters(seen.begin() + 24, seen.begin() + 27);
    EXPECT_EQ(meters, (std::vector<std::uint8_t>{12, 24, 12}));
    // From index 24 the meter requests alternate: code 12 at even indices, code 24 at odd ones.
    for (std::size_t i = 24; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], i % 2 == 0 ? 12 : 24) << i;
}

TEST_F(SerialLinkTest, AnEditOfTheWorkingImageReachesTheDevice) {
    connect();
    // A code-24 frame shows the identity exchange is over before the edit is made.
    ASSERT_TRUE(eventually([&] { return engine.count(24) >= 1; }));
    test::expectAnEditReachesTheDevice(*store, *link, engine);
}

TEST_F(SerialLinkTest, AReplySplitAcrossReadsCompletesOnce) {
    // The fault hits code 127 once.
    engine.addFault({sim::Fault::splitReply(3), 127, 1});
    connect();
    ASSERT_TRUE(eventually([&] { return engine.count(12) >= 1; }));
    // A code-12 frame shows the link has moved past the split reply.
    EXPECT_EQ(engine.count(127), 1u) << "completed without a resend";
    EXPECT_EQ(sink.count(Message::IdentityArrived), 1u);
}

TEST_F(SerialLinkTest, ARefusalMakesTheFrameGoAgain) {
    engine.addFault({sim::Fault::refuse(2), 127, 1});
    connect();
    ASSERT_TRUE(eventually([&] { return posted(Message::IdentityArrived); }));
    // One refusal, so the query goes out twice.
    EXPECT_EQ(engine.count(127), 2u);
    EXPECT_EQ(engine.counters().refusals, 1u);
    EXPECT_EQ(sink.count(Message::IdentityArrived), 1u);
    EXPECT_FALSE(posted(Message::PortLost));
}

// A line whose next reads fail as reads of a device that has gone do.
class FailingReadLine final : public SerialLine {
public:
    explicit FailingReadLine(int failures) : m_failures(failures) {}
    // fetch_sub returns the old value, so exactly the first `failures` reads fail and the later
    // ones read the line.
    LineResult read(std::span<std::uint8_t> out, std::size_t& got) override {
        if (m_failures.fetch_sub(1) > 0) {
            got = 0;
            // got is set to zero, so the failed read passes on no bytes.
            return {LineResult::Kind::Gone, EIO};
        }
        return SerialLine::read(out, got);
    }

private:
    std::atomic<int> m_failures;
};

TEST_F(SerialLinkTest, AFailedReadResendsOnceThenThePortIsLost) {
    // One failed read is survived by a single resend; a second failed read loses the port.
    const struct {
        int failures;
        bool lost;
    } cases[] = {{1, false}, {2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failures);
        // The engine and the sink are shared across cases, so frames are cleared here and posts
        // are counted only from this case on.
        engine.clearFrames();
        const std::size_t before = sink.posted().size();
        const auto postedSince = [&] {
            const auto all = sink.posted();
            return std::vector<Posted>(all.begin() + static_cast<std::ptrdiff_t>(before),
                                       all.end());
        };
        const auto countSince = [&](Message m) {
            std::size_t n = 0;
            for (const Posted& p : postedSince())
                n += p.message == m;
            return n;
        };
        // A fresh port on the real clock with the failing line; the previous case's port is
        // destroyed here.
        port = std::make_unique<SerialPort>(*command, steadyClock(), &progress,
                                            std::make_unique<FailingReadLine>(c.failures));
        ASSERT_EQ(port->open(host->slavePath()), 1);
        {
            std::lock_guard lock(link->lock);
            command->queue().clear();
            buildCommand(*command, CommandCode::ReadIdentity, 0);
        }
        ASSERT_EQ(port->start(), 1);
        if (c.lost) {
            ASSERT_TRUE(eventually([&] { return !port->threadAlive(); }));
            EXPECT_EQ(postedSince(), (std::vector<Posted>{{Message::PortLost, 1, 1}}));
        } else {
            ASSERT_TRUE(eventually([&] { return engine.count(24) >= 1; }));
            EXPECT_EQ(countSince(Message::IdentityArrived), 1u);
            EXPECT_EQ(countSince(Message::PortLost), 0u);
        }
        port->close();
        // This is needed before counting, since the last write may not have been read yet.
        drainSimulator();
        EXPECT_EQ(engine.count(127), 2u) << "written once more after the first failed read";
    }
}

// The fake clock would let the reply timeout pass before any answer could arrive.
TEST_F(SerialLinkTest, AReplyWithABadChecksumTimesOutAndTheFrameGoesAgain) {
    // One corrupt reply to the identity query, on the real clock.
    engine.addFault({sim::Fault::badChecksum(), 127, 1});
    connect();
    ASSERT_TRUE(eventually([&] { return posted(Message::IdentityArrived); }));
    // The bad reply is dropped, and the query goes again once its reply wait runs out.
    EXPECT_EQ(engine.count(127), 2u);
    EXPECT_EQ(sink.count(Message::IdentityArrived), 1u);
    EXPECT_FALSE(posted(Message::PortLost));
}

// A second identity reply with other flags rides behind the real one, in the same write.
TEST_F(SerialLinkTest, BytesAfterACompletedReplyAreNeverParsed) {
    // The trailing bytes ride once, behind the real identity reply.
    engine.addFault(
        {sim::Fault::trailingBytes({0xFF, 0x55, 0x04, 0x00, 0x7F, 0x00, 0x00, 0x83}), 127, 1});
    connect();
    ASSERT_TRUE(eventually([&] { return engine.count(24) >= 2; }));
    EXPECT_EQ(sink.count(Message::IdentityArrived), 1u);
    // The link's flags still match the engine, so the trailing reply changed nothing.
    EXPECT_EQ(link->perModeSystemBlocks, engine.state().perModeSystemBlocks);
    EXPECT_EQ(link->storeAllowed, engine.state().storeAllowed);
    EXPECT_EQ(engine.count(127), 1u);
    EXPECT_FALSE(posted(Message::PortLost));
}

TEST_F(SerialLinkTest, SilenceSendsTheIdentityQueryThreeTimesThenThePortIsLost) {
    // The engine stays silent for every code, every time.
    engine.addFault({sim::Fault::silent(), std::nullopt, std::nullopt});
    connect(fakeClock);
    ASSERT_TRUE(eventually([&] { return !port->threadAlive(); }));
    // Three sends without an answer, then a single loss with third field 1.
    EXPECT_EQ(sink.posted(), (std::vector<Posted>{{Message::PortLost, 1, 1}}));
    // Each of the three writes: the 500 ms wait and 500 ms of polls, with the pass sleeps.
    EXPECT_GE(fakeClock.elapsed(), Clock::Duration{3000});
    EXPECT_LT(fakeClock.elapsed(), Clock::Duration{3500});
    port->close();
    // The faults are cleared so the marker's arrival can be counted.
    engine.clearFaults();
    drainSimulator();
    EXPECT_EQ(engine.count(127), 3u);
    std::lock_guard lock(link->lock);
    // Byte 4 holds the code in the frames shown (0x7F in the identity query), so 0 there means the
    // in-flight record was reset after the loss.
    EXPECT_EQ(command->inFlightRecord(transport::kSerial)[4], 0) << "records reset";
}

TEST_F(SerialLinkTest, HangUpPostsPortLost) {
    // The engine hangs up on the first code-24 frame.
    engine.addFault({sim::Fault::hangUp(), 24, 1});
    connect();
    ASSERT_TRUE(eventually([&] { return posted(Message::PortLost); }));
    EXPECT_TRUE(eventually([&] { return !port->threadAlive(); }));
    // The loss is the last post and the only one.
    EXPECT_EQ(sink.posted().back(), (Posted{Message::PortLost, 1, 0}));
    EXPECT_EQ(sink.count(Message::PortLost), 1u);
    port->close();
    EXPECT_FALSE(port->isOpen());
}

TEST_F(SerialLinkTest, CloseJoinsTheWorkerEveryTime) {
    struct Case {
        const char* what;
        std::function<void()> before;
    };
    const Case cases[] = {
        {"right after start", [] {}},
        {"while polling meters", [&] { eventually([&] { return engine.count(12) >= 2; }); }},
        {"while a reply is delayed",
         [&] {
             engine.addFault({sim::Fault::delay(std::chrono::milliseconds(400)), 12, 1});
             eventually([&] { return engine.count(12) >= 1; });
         }},
        {"while the UI thread holds the model lock", [this] { link->lock.lock(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // connect replaces the port, so each case starts on a fresh port and a fresh worker.
        connect();
        c.before();
        port->close();
        EXPECT_FALSE(port->threadAlive());
        EXPECT_FALSE(port->isOpen());
        // Only the lock case took the lock, and it is released only after close has returned.
        if (std::string(c.what).find("lock") != std::string::npos)
            link->lock.unlock();
        // Clears the delay fault so it does not reach the next case.
        engine.clearFaults();
    }
    // No case, close included, posts a loss.
    EXPECT_FALSE(posted(Message::PortLost));
}

// Real time, but the worker's first wait fails.
class FailingWaitClock final : public Clock {
public:
    TimePoint now() const override { return steadyClock().now(); }
    void sleep(Duration d) override { steadyClock().sleep(d); }
    WaitResult wait(Waiter& waiter, Duration timeout) override {
        // Post-increment, so only the first wait fails, with EIO; every later wait is real.
        if (waits++ > 0)
            return steadyClock().wait(waiter, timeout);
        return {WaitResult::Kind::Failed, 0, EIO};
    }
    std::atomic<int> waits{0};
};

TEST_F(SerialLinkTest, AFailedWaitIsReportedAndEndsTheLink) {
    FailingWaitClock clock;
    connect(clock);
    // The failed wait has happened before close is called.
    ASSERT_TRUE(eventually([&] { return clock.waits > 0; }));
    port->close();
    ASSERT_EQ(sink.notices().size(), 1u);
    // The report names the failing call, the error and the port number taken from the slave path.
    EXPECT_EQ(sink.notices()[0].first,
              lineErrorReport("WaitCommEvent()", EIO, portNumber(host->slavePath())));
    EXPECT_EQ(sink.notices()[0].second, "Application Error");
    // A single loss, with third field 0.
    EXPECT_EQ(sink.posted(), (std::vector<Posted>{{Message::PortLost, 1, 0}}));
}

TEST_F(SerialLinkTest, ANewConnectionDoesNotInheritTheLastOnesReceiveRecord) {
    {
        // What a lost link may leave: half a frame and its poll and retry counts.
        std::lock_guard lock(link->lock);
        // These fields are set by hand before a new connect, so the new link must not carry them
        // over.
        Frame& rx = command->receiveRecord(transport::kSerial);
        const std::uint8_t partial[] = {0xFF, 0x55, 0x10, 0x00};
        std::copy(std::begin(partial), std::end(partial), rx.data());
        rx.setWord(Frame::kRxIndex, sizeof partial);
        rx.setField(Frame::kInFrame, 1);
        rx.setWord(Frame::kRxLength, 0x10);
        rx.setField(Frame::kEmptyPolls, 5);
        rx.setField(Frame::kRetryCount, 2);
    }
    connect();
    ASSERT_TRUE(
        eventually([&] { return posted(Message::IdentityArrived) || posted(Message::PortLost); }));
    EXPECT_TRUE(posted(Message::IdentityArrived));
    EXPECT_FALSE(posted(Message::PortLost));
    // The stale record did not spoil the first reply, so no resend was needed.
    EXPECT_EQ(engine.count(127), 1u) << "answered at the first write";
}

// Real time for short sleeps and every wait; records the sleeps and the wait time-outs. The
// pacing pauses (1000 ms and more) are recorded but not slept.
class RecordingClock final : public Clock {
public:
    TimePoint now() const override { return steadyClock().now(); }
    // Every sleep is counted by its length, but only sleeps under 1000 ms are actually slept.
    void sleep(Duration d) override {
        {
            std::lock_guard lock(m_mutex);
            ++m_sleeps[d.count()];
        }
        if (d < Duration{1000})
            steadyClock().sleep(d);
    }
    WaitResult wait(Waiter& waiter, Duration timeout) override {
        {
            std::lock_guard lock(m_mutex);
            ++m_waits[timeout.count()];
        }
        return steadyClock().wait(waiter, timeout);
    }
    int sleeps(Duration d) const {
        std::lock_guard lock(m_mutex);
        const auto it = m_sleeps.find(d.count());
        return it == m_sleeps.end() ? 0 : it->second;
    }
    int waits(Duration d) const {
        std::lock_guard lock(m_mutex);
        const auto it = m_waits.find(d.count());
        return it == m_waits.end() ? 0 : it->second;
    }

private:
    // Mutable so the const readers can lock it. The worker thread writes the maps while the test
    // thread reads them.
    mutable std::mutex m_mutex;
    std::map<long long, int> m_sleeps, m_waits;
};

TEST_F(SerialLinkTest, PausesAfterWritesAndWaitsFollowTheFrameInFlight) {
    // Outlives the worker, which the fixture stops.
    static RecordingClock clock;
    connect(clock);
    ASSERT_TRUE(eventually([&] { return posted(Message::IdentityArrived); }));
    // Before anything is sent, the worker waits with a 1000 ms time-out, and no pacing pause has
    // happened yet.
    EXPECT_GE(clock.waits(Clock::Duration{1000}), 1) << "the first wait, nothing sent yet";
    EXPECT_EQ(clock.sleeps(Clock::Duration{1000}), 0);
    {
        std::lock_guard lock(link->lock);
        // ReadMode 1 is a bulk read, and 21 pacing pauses of 1000 ms follow it.
        buildCommand(*command, CommandCode::ReadMode, 1);
    }
    ASSERT_TRUE(eventually([&] { return posted(Message::BankArrived); }));
    EXPECT_EQ(clock.sleeps(Clock::Duration{1000}), 21) << "one pause after each bulk frame";
    // While a bulk frame is in flight, the worker waits up to 2000 ms for its reply.
    EXPECT_GE(clock.waits(Clock::Duration{2000}), 1) << "while a bulk frame is in flight";
    EXPECT_EQ(clock.sleeps(Clock::Duration{4000}), 0);
    {
        std::lock_guard lock(link->lock);
        buildCommand(*command, CommandCode::WriteMode, 0);
    }
    // Waits until the WriteMode frame, code 132, has been received once and no reply is pending.
    ASSERT_TRUE(eventually([&] { return link->replyPending == 0 && engine.count(132) == 1; }));
    // WriteMode 0 adds one 4000 ms pause and no further 1000 ms pauses.
    EXPECT_EQ(clock.sleeps(Clock::Duration{4000}), 1) << "the long pause of WriteMode 0";
    EXPECT_EQ(clock.sleeps(Clock::Duration{1000}), 21);
    EXPECT_GE(clock.waits(Clock::Duration{500}), 1) << "while a short frame is in flight";
}

// A line on which the device never answers but stray meter replies keep coming: the reply times
// out as silence does.
class StrayStreamLine final : public Line {
public:
    LineResult open(const std::string&) override {
        m_open = true;
        return {};
    }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    LineResult readState() override { return {}; }
    LineResult writeState(const LineSettings&) override { return {}; }
    LineResult purge(bool, bool) override { return {}; }
    LineResult status(LineStatus& out) override {
        // The stray bytes are always reported as waiting.
        out = {kStray.size(), 0};
        return {};
    }
    LineResult read(std::span<std::uint8_t> out, std::size_t& got) override {
        // Each read hands back the same stray frame, cut to the room given.
        got = std::min(out.size(), kStray.size());
        std::copy_n(kStray.begin(), got, out.begin());
        return {};
    }
    LineResult write(std::span<const std::uint8_t>, Clock&, Clock::Duration) override {
        // Writes succeed and are only counted.
        ++writes;
        return {};
    }
    // The stray bytes are always there: only the events and the time-out end a wait.
    WaitResult wait(Clock& clock, std::span<Event* const> events,
                    Clock::Duration timeout) override {
        return waitForEvents(clock, events, timeout);
    }
    std::intptr_t native() const override { return -1; }
    std::atomic<int> writes{0};

protected:
    // Whatever is written counts as fully written.
    LineResult writeSome(std::span<const std::uint8_t> bytes, std::size_t& done) override {
        done = bytes.size();
        return {};
    }
    LineResult waitForRoom(Clock&, Clock::Duration) override { return {}; }

private:
    // The stray reply bytes; byte 5, 0xB9, is the level the test reads back.
    static constexpr std::array<std::uint8_t, 18> kStray{0xFF, 0x55, 0x0E, 0x00, 0x0C, 0xB9,
                                                         0xA2, 0x8B, 0x74, 0x7F, 0x96, 0xAD,
                                                         0xC4, 0xB5, 0x9E, 0x87, 0x70, 0x44};
    bool m_open = false;
};

TEST_F(SerialLinkTest, AStreamOfStrayFramesTimesOutAsSilenceDoes) {
    auto line = std::make_unique<StrayStreamLine>();
    StrayStreamLine& stream = *line;
    // The port takes ownership of the line; stream still refers to it while the port holds it.
    port = std::make_unique<SerialPort>(*command, fakeClock, &progress, std::move(line));
    ASSERT_EQ(port->open("stream"), 1);
    {
        std::lock_guard lock(link->lock);
        command->queue().clear();
        buildCommand(*command, CommandCode::ReadIdentity, 0);
    }
    ASSERT_EQ(port->start(), 1);
    ASSERT_TRUE(eventually([&] { return !port->threadAlive(); }));
    EXPECT_EQ(sink.posted(), (std::vector<Posted>{{Message::PortLost, 1, 1}}));
    // Three writes on the fake clock, as silence gives.
    EXPECT_EQ(stream.writes, 3) << "written three times";
    // The stray frames are not replies to the query, yet their meter levels are taken.
    EXPECT_EQ(link->lamps.levels[0], 0xB9) << "meter levels are taken from a stray reply";
}

TEST_F(SerialLinkTest, AnOwnerThatNeverQueuesTheReadEndsTheLink) {
    FakeClock ownerClock;
    // Set before start, so after the identity reply the link waits for the owner to queue the
    // device read.
    link->awaitingWorkingMode = 1;
    port = std::make_unique<SerialPort>(*command, steadyClock(), &progress);
    // The owner's clock is fake while the worker runs on real time, so only the idle limit is
    // forced.
    port->setOwnerClock(ownerClock);
    ASSERT_EQ(port->open(host->slavePath()), 1);
    {
        std::lock_guard lock(link->lock);
        command->queue().clear();
        buildCommand(*command, CommandCode::ReadIdentity, 0);
    }
    ASSERT_EQ(port->start(), 1);
    ASSERT_TRUE(eventually([&] { return posted(Message::IdentityArrived); }));
    // The helper advances the owner's clock to the worker's limit and checks for a single loss,
    // posted with second field 1.
    ASSERT_NO_FATAL_FAILURE(expectAnIdleOwnerEndsTheLink(*port, ownerClock, sink, 1));
    EXPECT_EQ(codes(), (std::vector<std::uint8_t>{127})) << "nothing but the identity query";
}

TEST_F(SerialLinkTest, OpenFailuresAndReports) {
    SerialPort serial(*command);
    // A port that does not exist fails to open, and the port then cannot start.
    EXPECT_EQ(serial.open("kesmo-no-such-port"), 0);
    EXPECT_EQ(serial.start(), 0);
    EXPECT_TRUE(sink.notices().empty()) << "a port that does not open is not reported";

    // The second argument, 12345, is refused by the line's settings, yet open returns 1 and
    // reports the refusal.
    EXPECT_EQ(serial.open(host->slavePath(), 12345), 1) << "opened, its settings refused";
    ASSERT_EQ(sink.notices().size(), 1u);
    // The report names SetCommState() with EINVAL and the port number.
    EXPECT_EQ(sink.notices()[0].first,
              lineErrorReport("SetCommState()", EINVAL, portNumber(host->slavePath())));
    EXPECT_EQ(sink.notices()[0].second, "Application Error");
    serial.close();
}

} // namespace
