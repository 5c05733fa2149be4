/*
 * Drives ConnectionControl against simulators on pseudo-terminals, against record-only transports
 * and fully offline, checking which candidate ports are opened, what the UI is asked to do, which
 * frames are queued and which bank and single-mode files are read and written. The fixture builds
 * store, link state, Command, transport and controller in a per-test temporary folder and routes
 * posted messages into a MessageQueue, which pump() hands back to the controller as the owner's
 * loop would. Tests that wait on the worker's replies poll with pumpUntil. QueuedCommandTest marks
 * the link connected with no worker, so queued frames stay in place for inspection.
 */
#include "connection/MessageQueue.h"
#include "model/Presets.h"
#include "model/WorkingModel.h"
#include "tests/connection/ConnectionTestSupport.h"
#include "tests/support/FakeClock.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <fstream>
#include <numeric>
#include <set>
#include <unistd.h>

using namespace kesmo;
using namespace kesmo::test;
using namespace kesmo::layout;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Returns 1..n, the progress steps expected for an n-frame transfer; n = 24 gives {1, 2, ..., 24}.
std::vector<int> oneTo(int n) {
    std::vector<int> v(static_cast<std::size_t>(n));
    std::iota(v.begin(), v.end(), 1);
    return v;
}

// Reads the whole file; a missing file yields an empty vector, so a size assertion fails instead
// of an exception being thrown.
Bytes readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Writes the bytes exactly as given, with no length prefix or padding.
void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Copies size bytes of a frame starting at from; the tests use it for the data after the six
// leading bytes.
Bytes payload(const Frame& f, std::size_t from, std::size_t size) {
    return Bytes(f.data() + from, f.data() + from + size);
}

// Members are destroyed in reverse order, so control and serial go before command, link and store,
// which they refer to.
struct ConnectionTest : ::testing::Test {
    std::filesystem::path dir;
    std::unique_ptr<ParamStore> store = std::make_unique<ParamStore>();
    std::unique_ptr<LinkState> link = std::make_unique<LinkState>();
    std::unique_ptr<Command> command;
    RecorderUi ui;
    MessageQueue sink;
    ListCandidates candidates;
    FakeClock fakeClock;
    std::unique_ptr<PerPortSerial> serial;
    std::unique_ptr<ConnectionControl> control;
    std::vector<Message> seen;

    void SetUp() override {
        // The process id and test name keep concurrent runs and different tests out of each
        // other's files.
        dir = std::filesystem::temp_directory_path() /
              ("kesmo-connection-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        // The model is initialised before Command is built on top of the store and link state.
        initialiseModel(*store, dir);
        command = std::make_unique<Command>(*store, *link);
        serial = std::make_unique<PerPortSerial>(*command, ui);
        control = std::make_unique<ConnectionControl>(ui, *command, candidates, *serial, nullptr);
        // Set last, so messages posted from here on land in sink and wait for pump().
        link->sink = &sink;
    }
    void TearDown() override {
        // The port is closed before the sink pointer is cleared, so nothing is posted into a queue
        // the fixture is dropping; errors from removing the folder are ignored.
        serial->close();
        link->sink = nullptr;
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // The owner's message loop: hands every posted message to the controller.
    void pump() {
        std::deque<std::string> notices;
        // A zero wait takes only what is already posted; the notices it also returns are dropped.
        for (const MessageQueue::Posted& p : sink.take(std::chrono::milliseconds(0), notices)) {
            seen.push_back(p.message);
            control->handleMessage(p.message, p.wParam, p.lParam);
        }
    }
    bool pumpUntil(const std::function<bool()>& done) {
        // Pumps on every poll, so the controller can react to replies while the test is waiting.
        return eventually([&] {
            pump();
            return done();
        });
    }
    std::size_t seenCount(Message m) const {
        return static_cast<std::size_t>(std::count(seen.begin(), seen.end(), m));
    }
    // Connects to one live simulator and waits until the 24-frame read has arrived.
    void connectAndRead(SimDevice& device) {
        candidates.serial = {device.path()};
        control->connect();
        ASSERT_TRUE(pumpUntil(
            [&] { return seenCount(Message::WorkingModeArrived) > 0 && ui.steps().size() == 24; }));
        // Clears the recorder, so later expectations see only what follows the read.
        ui.clear();
    }
};

TEST_F(ConnectionTest, TwoCandidatesWhereOnlyTheSecondAnswers) {
    SimDevice silent, live;
    silent.engine.addFault({sim::Fault::silent(), std::nullopt, std::nullopt});
    // The silent port runs on the fake clock, so its identity retries pass without real waiting.
    serial->clocks[silent.path()] = &fakeClock;
    // The empty first name checks that unusable names are skipped before any open.
    candidates.serial = {"", silent.path(), live.path()};

    control->connect();
    ASSERT_TRUE(pumpUntil(
        [&] { return seenCount(Message::WorkingModeArrived) > 0 && ui.steps().size() == 24; }));

    EXPECT_EQ(serial->opened, (std::vector<std::string>{silent.path(), live.path()}))
        << "the empty name is dropped";
    // Polled, because the last retry may reach the simulator after the live device has already
    // answered.
    EXPECT_TRUE(eventually([&] { return silent.engine.count(127) == 3; }))
        << "three writes of the identity query";
    EXPECT_EQ(live.engine.count(127), 1u);
    EXPECT_EQ(live.engine.count(128), 22u);
    EXPECT_EQ(live.engine.count(129), 1u);
    EXPECT_EQ(live.engine.count(130), 1u);
    EXPECT_EQ(ui.steps(), oneTo(24));
    EXPECT_EQ(ui.calls(), (std::vector<std::string>{"lookup", "bar 24"}));
    EXPECT_EQ(control->currentPort(), live.path());
    EXPECT_EQ(link->connected, 1);
    EXPECT_EQ(link->transport, transport::kSerial);
    // The store is compared under link->lock, the lock the link state shares with the connection.
    std::lock_guard lock(link->lock);
    EXPECT_EQ(store->working.snapshot(), live.engine.state().working);
    EXPECT_EQ(store->workingSystem.snapshot(), live.engine.state().system);
}

// Real time that counts the worker's passes (each ends with one short sleep).
class PassCountingClock final : public Clock {
public:
    TimePoint now() const override { return steadyClock().now(); }
    // Counts only sleeps of exactly SerialPort::kPassSleep, one per worker pass; the counter is
    // atomic because the worker increments it while the test reads it.
    void sleep(Duration d) override {
        steadyClock().sleep(d);
        if (d == SerialPort::kPassSleep)
            ++m_passes;
    }
    WaitResult wait(Waiter& waiter, Duration timeout) override {
        return steadyClock().wait(waiter, timeout);
    }
    int passes() const { return m_passes.load(); }

private:
    std::atomic<int> m_passes{0};
};

// Connecting must neither send the program's scene to the device nor request meters (codes 12 and
// 24) before the read-out finishes; the device's scene ends up in the model.
TEST_F(ConnectionTest, ConnectingLeavesTheDevicesSceneAlone) {
    constexpr std::uint8_t kDisco = 2;
    SimDevice device;
    device.engine.modifyState([](sim::DeviceState& s) { s.working[image::kSceneSelect] = kDisco; });
    // The program starts with another scene than the device holds.
    store->working.setByte(image::kSceneSelect, 1);
    // Outlives the worker, which the fixture stops.
    static PassCountingClock clock;
    serial->clocks[device.path()] = &clock;
    candidates.serial = {device.path()};

    control->connect();
    ASSERT_TRUE(eventually([&] { return device.engine.count(127) == 1; }));
    // The worker idles for many passes before the owner queues the read-out.
    const int from = clock.passes();
    ASSERT_TRUE(eventually([&] { return clock.passes() >= from + 10; }));
    EXPECT_EQ(device.engine.count(12) + device.engine.count(24), 0u) << "no meter request";

    ASSERT_TRUE(pumpUntil([&] { return seenCount(Message::WorkingModeArrived) > 0; }));
    std::vector<std::uint8_t> codes;
    for (const sim::ReceivedFrame& f : device.engine.frames())
        codes.push_back(f.code);
    // The first frame with code 130 ends the read-out; meter codes before it would mean a request
    // went out too early.
    const auto readOutEnd = std::find(codes.begin(), codes.end(), 130);
    ASSERT_NE(readOutEnd, codes.end());
    EXPECT_EQ(
        std::count_if(codes.begin(), readOutEnd, [](std::uint8_t c) { return c == 12 || c == 24; }),
        0);
    // The device kept its own scene, and both the working image and the mirror took it.
    EXPECT_EQ(device.engine.state().working[image::kSceneSelect], kDisco);
    std::lock_guard lock(link->lock);
    EXPECT_EQ(store->working.byte(image::kSceneSelect), kDisco);
    EXPECT_EQ(store->mirror.byte(image::kSceneSelect), kDisco);
}

// A transport that only records: which ports opened, whether its worker runs.
class FakePort final : public LinkPort {
public:
    // Refused names return 0 as a failed open; any other name returns 1, and start always
    // succeeds.
    int open(const std::string& port) override {
        log.push_back("open " + port);
        return refused.count(port) ? 0 : 1;
    }
    int start() override {
        log.push_back("start");
        return 1;
    }
    void close() override { log.push_back("close"); }
    std::set<std::string> refused;
    std::vector<std::string> log;
};

// Connect skips the refused ttyS0 and lands on ttyUSB0, each serial loss moves to the next serial
// name, the end of the serial list falls through to the first USB path, a USB loss skips the
// refused hidraw1, and a loss with no candidate left goes offline.
TEST_F(ConnectionTest, UsbCandidatesFollowSerialAndAUsbFailureStaysOnUsb) {
    FakePort fakeSerial, usb;
    fakeSerial.refused = {"ttyS0"};
    usb.refused = {"/dev/hidraw1"};
    ConnectionControl both(ui, *command, candidates, fakeSerial, &usb);
    candidates.serial = {"ttyS0", "ttyUSB0", "ttyUSB1"};
    candidates.usb = {"/dev/hidraw0", "/dev/hidraw1", "/dev/hidraw2"};
    auto queuedIdentity = [&] {
        // After every successful open the controller has queued exactly one frame, the identity
        // query (code 127).
        return command->queue().count() == 1 && command->queue().at(0).frame().code() == 127;
    };

    struct Step {
        int lost; // transport reported lost, 0 for Connect
        const char* port;
        int transport;
    };
    const Step steps[] = {
        {0, "ttyUSB0", transport::kSerial},
        {transport::kSerial, "ttyUSB1", transport::kSerial},
        {transport::kSerial, "/dev/hidraw0", transport::kUsb},
        {transport::kUsb, "/dev/hidraw2", transport::kUsb},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.port);
        // A step with lost 0 starts with connect; any other value reports that transport lost.
        if (s.lost == 0)
            both.connect();
        else
            both.handleMessage(Message::PortLost, s.lost, 1);
        EXPECT_EQ(both.currentPort(), s.port);
        EXPECT_EQ(link->transport, s.transport);
        EXPECT_EQ(link->connected, 1);
        EXPECT_TRUE(queuedIdentity());
    }
    // Each lost port is closed before the next open; refused opens get neither start nor close.
    EXPECT_EQ(fakeSerial.log,
              (std::vector<std::string>{"open ttyS0", "open ttyUSB0", "start", "close",
                                        "open ttyUSB1", "start", "close"}));
    EXPECT_EQ(usb.log,
              (std::vector<std::string>{"open /dev/hidraw0", "start", "close", "open /dev/hidraw1",
                                        "open /dev/hidraw2", "start"}));
    EXPECT_EQ(ui.calls(), (std::vector<std::string>{"lookup"}));

    // The last USB path is lost and none remain, so the controller gives up with the message.
    both.handleMessage(Message::PortLost, transport::kUsb, 1);
    EXPECT_EQ(link->connected, 0);
    EXPECT_EQ(link->transport, transport::kNone);
    EXPECT_EQ(ui.calls(), (std::vector<std::string>{"lookup", "hide", "program label",
                                                    "message Unable to Open Device!"}));
    EXPECT_EQ(usb.log.back(), "close");
}

// With no candidates, or only ones that fail to open, connect shows just the message in the
// current language and never counts a connection attempt.
TEST_F(ConnectionTest, NothingToOpenShowsTheMessageInTheCurrentLanguage) {
    struct Case {
        std::vector<std::string> ports;
        int language;
        const char* text;
    };
    const Case cases[] = {
        {{}, 0, "Unable to Open Device!"},
        {{}, 1, "不能打开设备!"},
        {{"kesmo-no-such-port", "/nonexistent/tty"}, 0, "Unable to Open Device!"},
    };
    for (const Case& c : cases) {
        ui.clear();
        ui.language = c.language;
        candidates.serial = c.ports;
        control->connect();
        EXPECT_EQ(ui.calls(), (std::vector<std::string>{std::string("message ") + c.text}));
        EXPECT_EQ(link->connectAttempt, 0);
        EXPECT_EQ(link->connected, 0);
        EXPECT_EQ(link->transport, transport::kNone);
    }
}

// A second connect while connected disconnects: the worker stops, the port closes, and no message
// is shown.
TEST_F(ConnectionTest, ConnectWhileConnectedDisconnectsWithoutAMessage) {
    SimDevice live;
    connectAndRead(live);
    control->connect();
    EXPECT_EQ(ui.calls(), (std::vector<std::string>{"hide", "program label", "system page"}));
    EXPECT_EQ(link->connected, 0);
    EXPECT_EQ(link->transport, transport::kNone);
    ASSERT_NE(serial->port(), nullptr);
    EXPECT_FALSE(serial->port()->threadAlive());
    EXPECT_FALSE(serial->port()->isOpen());

    // A loss the closed port reported before it went is not acted on.
    ui.clear();
    // Losses and an identity reply arriving after the disconnect change nothing: no UI call, no
    // queued frame and no new open.
    control->handleMessage(Message::PortLost, transport::kSerial, 1);
    control->handleMessage(Message::PortLost, transport::kSerial, 0);
    control->handleMessage(Message::IdentityArrived, 0, 0);
    EXPECT_TRUE(ui.calls().empty());
    EXPECT_EQ(command->queue().count(), 0u);
    EXPECT_EQ(serial->opened.size(), 1u);
}

// A hang-up fault on the device during work takes the link offline with the message, clears the
// pending reply and does not try another port.
TEST_F(ConnectionTest, ALinkLostDuringWorkGoesOfflineWithTheMessage) {
    SimDevice live;
    connectAndRead(live);
    live.engine.addFault({sim::Fault::hangUp(), 24, 1});
    ASSERT_TRUE(pumpUntil([&] { return link->connected == 0; }));
    EXPECT_EQ(ui.calls(),
              (std::vector<std::string>{"hide", "program label", "message Unable to Open Device!",
                                        "system page"}));
    EXPECT_EQ(link->transport, transport::kNone);
    EXPECT_EQ(link->replyPending, 0);
    EXPECT_EQ(serial->opened.size(), 1u) << "no other port is tried";
}

TEST_F(ConnectionTest, RecallOfflineNeedsAValidBank) {
    for (int n = 1; n <= kStoredModes; ++n)
        store->storedMode(n).fill(static_cast<std::uint8_t>(n));
    const auto before = store->working.snapshot();
    for (const int valid : {0, 1}) {
        SCOPED_TRACE(valid);
        link->bankValid = static_cast<std::uint8_t>(valid);
        // The working image and current mode are reset at the start of each pass.
        store->working.load(before);
        store->workingSystem.setByte(system::kCurrentMode, 1);
        control->sendCommand(CommandCode::RecallMode, 5);
        EXPECT_EQ(command->queue().count(), 0u) << "nothing is queued offline";
        // With a valid bank, recalling mode 5 offline copies stored mode 5 into the working image
        // and the mirror and makes 5 the current mode; without one nothing changes.
        if (valid) {
            EXPECT_TRUE(store->working.sameAs(store->storedMode(5)));
            EXPECT_EQ(store->workingSystem.byte(system::kCurrentMode), 5);
            EXPECT_TRUE(store->mirror.sameAs(store->working));
        } else {
            EXPECT_EQ(store->working.snapshot(), before);
            EXPECT_EQ(store->workingSystem.byte(system::kCurrentMode), 1);
        }
    }
    EXPECT_TRUE(ui.calls().empty());
}

TEST_F(ConnectionTest, ReadingAllModesNumbersFortyTwoFramesAndSavesTheBank) {
    SimDevice live;
    live.engine.modifyState([](sim::DeviceState& s) {
        // Byte 100 of stored mode n becomes 0xA0 + n, so mode 1 reads 0xA1 and mode 21 reads 0xB5.
        for (std::size_t n = 1; n <= kStoredModes; ++n)
            s.storedMode(n)[100] = static_cast<std::uint8_t>(0xA0 + n);
    });
    connectAndRead(live);
    // Cancelling the file dialog reads nothing.
    ui.chosenPath.reset();
    control->exportAll();
    EXPECT_EQ(command->queue().count(), 0u);
    EXPECT_EQ(ui.calls(), (std::vector<std::string>{"save .dat"}));
    ui.clear();
    // Given without an extension, the file is written as bank.dat.
    ui.chosenPath = (dir / "bank").string();
    {
        // The queue is inspected under link->lock before any of the 42 frames has gone out.
        std::lock_guard lock(link->lock);
        control->exportAll();
        const CommandQueue& queue = command->queue();
        ASSERT_EQ(queue.count(), 42u);
        for (std::size_t i = 0; i < 42; ++i) {
            const Frame& f = queue.at(i).frame();
            // The first 21 frames use code 129 and the next 21 use code 130; byte 5 counts the
            // modes 1..21 in each half and the progress step runs 1..42, so i = 21 is code 130,
            // mode 1, step 22.
            EXPECT_EQ(f.code(), i < 21 ? 129 : 130) << i;
            EXPECT_EQ(f[5], i % 21 + 1) << i;
            EXPECT_EQ(f.field(Frame::kProgressStep), i + 1) << i;
        }
    }
    ASSERT_TRUE(pumpUntil([&] { return seenCount(Message::BankArrived) > 0; }));
    EXPECT_EQ(ui.steps(), oneTo(42));
    // The file is asked for before the long read, and the bar names it.
    EXPECT_EQ(ui.calls(),
              (std::vector<std::string>{"save .dat",
                                        "bar 42: Export all: reading the 21 stored modes\nbank"}));
    EXPECT_EQ(link->bankValid, 1);

    const Bytes file = readFile(dir / "bank.dat");
    ASSERT_EQ(file.size(), kBankFileSizeNew);
    const sim::DeviceState device = live.engine.state();
    for (std::size_t n = 1; n <= kStoredModes; ++n) {
        // The bank file is the header system block followed by the 21 mode images, so mode n
        // begins at kSystemBlockSize + (n - 1) * kModeImageSize.
        const auto mode =
            file.begin() + static_cast<std::ptrdiff_t>(kSystemBlockSize + (n - 1) * kModeImageSize);
        EXPECT_TRUE(std::equal(device.storedMode(n).begin(), device.storedMode(n).end(), mode))
            << n;
        // The 21 stored system blocks follow the older layout's end, one per mode.
        const auto sb = file.begin() +
                        static_cast<std::ptrdiff_t>(kBankFileSizeOld + (n - 1) * kSystemBlockSize);
        EXPECT_TRUE(std::equal(device.storedSystem(n).begin(), device.storedSystem(n).end(), sb))
            << n;
    }
    EXPECT_EQ(file[kBankFileSizeOld - 1], 1) << "the bank-loaded flag";
}

TEST_F(ConnectionTest, ImportOneModeSendsTheModeAndPerModeTheSystemBlock) {
    // Runs once with a device that reports per-mode system blocks and once with one that does not;
    // the first identity value is that flag.
    for (const int perMode : {1, 0}) {
        SCOPED_TRACE(perMode);
        SimDevice live;
        live.engine.setIdentity(static_cast<std::uint8_t>(perMode), 1);
        connectAndRead(live);

        const sim::DeviceState device = live.engine.state();
        Bytes file(device.system.begin(), device.system.end());
        file.insert(file.end(), device.working.begin(), device.working.end());
        // The .dia file is a system block followed by an image, taken from the device and then
        // changed in three places.
        file[0] = 9;                          // current mode: the device's is kept
        file[system::kMusicVolume] = 33;      // a system byte
        file[kSystemBlockSize + 300] ^= 0x01; // an image byte
        writeFile(dir / "one.dia", file);
        Bytes image(file.begin() + kSystemBlockSize, file.end());
        // The expected image carries at image::kFileSum the low eight bits of the sum of all its
        // bytes, the old checksum byte included.
        image[image::kFileSum] =
            static_cast<std::uint8_t>(std::accumulate(image.begin(), image.end(), 0u) & 0xFF);
        Bytes system(file.begin(), file.begin() + kSystemBlockSize);
        // The expected system block keeps the device's current mode, not the 9 from the file.
        system[0] = device.system[0];
        const Bytes oldSystem(device.system.begin(), device.system.end());

        ui.chosenPath = (dir / "one.dia").string();
        {
            std::lock_guard lock(link->lock);
            control->importMode();
            const CommandQueue& queue = command->queue();
            // Code 132 with the image always goes first; only a per-mode device also gets code 131
            // with the system block. Byte 5 is 0 in both.
            ASSERT_EQ(queue.count(), perMode ? 2u : 1u);
            const Frame& mode = queue.at(0).frame();
            EXPECT_EQ(mode.code(), 132);
            EXPECT_EQ(mode[5], 0);
            EXPECT_EQ(payload(mode, 6, kModeImageSize), image);
            if (perMode) {
                const Frame& sb = queue.at(1).frame();
                EXPECT_EQ(sb.code(), 131);
                EXPECT_EQ(sb[5], 0);
                EXPECT_EQ(payload(sb, 6, kSystemBlockSize), system);
            }
            const auto working = store->workingSystem.snapshot();
            // The working system block takes the file's block only when it is sent to the device.
            EXPECT_EQ(Bytes(working.begin(), working.end()), perMode ? system : oldSystem);
        }
        // One "busy" for each queued frame.
        std::vector<std::string> calls{"open .dia", "refresh", "program label", "busy"};
        if (perMode)
            calls.push_back("busy");
        EXPECT_EQ(ui.calls(), calls);
        ASSERT_TRUE(pumpUntil([&] {
            const sim::DeviceState s = live.engine.state();
            return Bytes(s.working.begin(), s.working.end()) == image &&
                   (perMode == 0 || Bytes(s.system.begin(), s.system.end()) == system);
        }));
        // Waiting for the last reply and clearing seen let the next pass start with an idle link
        // and fresh message counts.
        EXPECT_TRUE(eventually([&] { return link->replyPending == 0; }));
        control->disconnect();
        seen.clear();
    }
}

TEST_F(ConnectionTest, FileCommandsOffline) {
    // A bank file of the older layout whose stored system block of mode 1 names mode 7.
    ParamStore source;
    for (int n = 1; n <= kStoredModes; ++n)
        source.storedMode(n).fill(static_cast<std::uint8_t>(n));
    source.fileHeaderSystem.setByte(system::kCurrentMode, 7);
    Bytes bank = writeBank(source, false);
    bank.resize(kBankFileSizeOld);
    writeFile(dir / "old.dat", bank);
    // Both short files are one byte below the smallest size each import accepts.
    writeFile(dir / "short.dia", Bytes(kSingleModeFileSize - 1, 0x11));
    writeFile(dir / "short.dat", Bytes(kBankFileSizeOld - 1, 0x11));
    const auto before = store->working.snapshot();

    struct Case {
        const char* what;
        void (ConnectionControl::*operation)();
        std::optional<std::string> path;
        std::vector<std::string> calls;
    };
    const std::string d = dir.string() + "/";
    // Every failure leaves the working image untouched and the bank invalid; a name without .dat
    // and an offline export with no bank are refused silently.
    const Case failures[] = {
        {"cancelled", &ConnectionControl::importMode, std::nullopt, {"open .dia"}},
        {"missing",
         &ConnectionControl::importMode,
         d + "none.dia",
         {"open .dia", "message File read Error"}},
        {"short",
         &ConnectionControl::importMode,
         d + "short.dia",
         {"open .dia", "message MusicFile read Error"}},
        {"short bank",
         &ConnectionControl::importAll,
         d + "short.dat",
         {"open .dat", "message MusicFile read Error"}},
        {"not a .dat name", &ConnectionControl::importAll, d + "old.bin", {"open .dat"}},
        {"unwritable",
         &ConnectionControl::exportMode,
         d + "no/such/folder/x",
         {"save .dia", "message MusicFile Write Error"}},
        {"offline without a bank", &ConnectionControl::exportAll, d + "x", {}},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.what);
        ui.clear();
        ui.chosenPath = c.path;
        (control.get()->*c.operation)();
        EXPECT_EQ(ui.calls(), c.calls);
        EXPECT_EQ(store->working.snapshot(), before) << "the model is as it was";
        EXPECT_EQ(link->bankValid, 0);
    }

    ui.clear();
    ui.chosenPath = d + "old.dat";
    control->importAll();
    // A successful offline import refreshes the view and loads the header's mode, while the older
    // layout leaves the bank without per-mode system blocks.
    EXPECT_EQ(ui.calls(), (std::vector<std::string>{"open .dat", "refresh", "program label"}));
    EXPECT_TRUE(store->working.sameAs(store->storedMode(7)));
    EXPECT_EQ(link->bankHasSystemBlocks, 0);
    EXPECT_EQ(link->bankValid, 1) << "a bank from a file serves offline recall and export";

    control->sendCommand(CommandCode::RecallMode, 3);
    EXPECT_TRUE(store->working.sameAs(store->storedMode(3)));

    ui.clear();
    ui.chosenPath = d + "again";
    // Offline export with a valid bank writes the file straight from the store, in the newer
    // layout, without queueing anything.
    control->exportAll();
    EXPECT_EQ(ui.calls(), (std::vector<std::string>{"save .dat"}));
    const Bytes saved = readFile(dir / "again.dat");
    ASSERT_EQ(saved.size(), kBankFileSizeNew);
    EXPECT_EQ(saved[0], store->workingSystem.byte(system::kCurrentMode))
        << "the header is the working system block";
    // Mode 3's image starts at kSystemBlockSize + 2 * kModeImageSize and is filled with 3s.
    EXPECT_EQ(saved[kSystemBlockSize + 2 * kModeImageSize + 50], 3);
    EXPECT_EQ(command->queue().count(), 0u);
}

} // namespace

namespace {

// Connected as far as the controller can tell, with no worker taking frames off the queue.
struct QueuedCommandTest : ConnectionTest {
    // Sets the connected state without opening a port, so sendCommand queues frames that nothing
    // takes away.
    void SetUp() override {
        ConnectionTest::SetUp();
        link->connected = 1;
        link->transport = transport::kSerial;
    }
    void TearDown() override {
        // The link is marked disconnected before the base class closes the transport.
        link->connected = 0;
        ConnectionTest::TearDown();
    }
};

TEST_F(QueuedCommandTest, RecallAndNamingSetTheCurrentModeOnlyForAStoredMode) {
    struct Case {
        CommandCode code;
        int arg;
        int currentMode;
    };
    // A recall of a mode in range, or of 0, sets the current mode to the argument; naming sets it
    // only for a nonzero mode; a read, or a recall of 22, past the 21 stored modes, leaves it at
    // 3.
    const Case cases[] = {{CommandCode::RecallMode, 5, 5}, {CommandCode::RecallMode, 0, 0},
                          {CommandCode::WriteName, 7, 7},  {CommandCode::WriteName, 0, 3},
                          {CommandCode::ReadMode, 0, 3},   {CommandCode::RecallMode, 22, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(codeValue(c.code)) + " " + std::to_string(c.arg));
        std::lock_guard lock(link->lock);
        store->workingSystem.setByte(system::kCurrentMode, 3);
        control->sendCommand(c.code, c.arg);
        EXPECT_EQ(store->workingSystem.byte(system::kCurrentMode), c.currentMode);
        // The queue is emptied between cases so frames from one case never mix with the next.
        command->queue().clear();
    }
}

TEST_F(QueuedCommandTest, ABankArrivedWithoutPerModeBlocksTakesTheWorkingBlock) {
    for (const int perMode : {0, 1}) {
        SCOPED_TRACE(perMode);
        link->perModeSystemBlocks = perMode;
        // The three blocks are told apart by content: the working block counts 1, 2, 3... while
        // the stored block of mode 1 is all 0xA0 and the file header is all 0xB0.
        for (std::size_t i = 0; i < kSystemBlockSize; ++i) {
            store->workingSystem.setByte(i, static_cast<std::uint8_t>(i + 1));
            store->storedSystem(1).setByte(i, 0xA0);
            store->fileHeaderSystem.setByte(i, 0xB0);
        }
        const std::string name = "arrived" + std::to_string(perMode);
        ui.chosenPath = (dir / name).string();
        control->bankArrived();
        const Bytes file = readFile(dir / (name + ".dat"));
        ASSERT_EQ(file.size(), kBankFileSizeNew);
        const auto working = store->workingSystem.snapshot();
        const Bytes header(file.begin(), file.begin() + kSystemBlockSize);
        const Bytes modeOne(file.begin() + kBankFileSizeOld,
                            file.begin() + kBankFileSizeOld + kSystemBlockSize);
        // Without per-mode blocks, the working block fills both the header and mode 1's stored
        // block; with them, the file takes the header and stored blocks as they stand.
        EXPECT_EQ(header,
                  perMode ? Bytes(kSystemBlockSize, 0xB0) : Bytes(working.begin(), working.end()));
        EXPECT_EQ(modeOne,
                  perMode ? Bytes(kSystemBlockSize, 0xA0) : Bytes(working.begin(), working.end()));
        EXPECT_EQ(link->bankValid, 1);
    }
}

TEST_F(QueuedCommandTest, ImportAllWhileConnectedNumbersItsFramesAndKeepsTheBlocks) {
    struct Case {
        const char* what;
        std::size_t fileSize;
        int perMode;
        std::size_t systemFrames;
        int language;
        const char* barText; // over the bar, above the file's name
    };
    const char* english = "Import all: writing the 21 stored modes";
    // Import-all system frames: a newer-layout file on a per-mode device sends 21, an older-layout
    // file on one sends 2, and a single-block device gets 1, so totals are 42, 23 and 22.
    const Case cases[] = {{"newer layout, per-mode device", kBankFileSizeNew, 1, 21, 0, english},
                          {"older layout, per-mode device", kBankFileSizeOld, 1, 2, 0, english},
                          {"older layout, one block, in Chinese", kBankFileSizeOld, 0, 1, 1,
                           "导入所有：正在写入21个存储模式"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        link->perModeSystemBlocks = c.perMode;
        ui.language = c.language;
        // Only the file size matters here; the checks look at frame codes and numbering, not
        // content.
        writeFile(dir / "all.dat", Bytes(c.fileSize, 0));
        ui.chosenPath = (dir / "all.dat").string();
        ui.clear();
        std::lock_guard lock(link->lock);
        control->importAll();
        const CommandQueue& queue = command->queue();
        const std::size_t total = 21 + c.systemFrames;
        ASSERT_EQ(queue.count(), total);
        for (std::size_t i = 0; i < total; ++i) {
            // All 21 image frames (code 132) come before the system frames (code 131), and the
            // progress steps run 1..total across both.
            EXPECT_EQ(queue.at(i).frame().code(), i < 21 ? 132 : 131) << i;
            EXPECT_EQ(queue.at(i).frame().field(Frame::kProgressStep), i + 1) << i;
        }
        // The bar's last line is the file's name under the language's text.
        EXPECT_EQ(ui.calls().back(),
                  "bar " + std::to_string(total) + ": " + c.barText + "\nall.dat");
        EXPECT_EQ(link->bankHasSystemBlocks, 1) << "the device now holds a block per mode";
        command->queue().clear();
    }
}

} // namespace
