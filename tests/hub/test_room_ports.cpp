#include "hub/RoomPort.h"
#include "model/Layout.h"
#include "platform/Process.h"
#include "platform/Sockets.h"
#include "tests/devicelink/FrameHex.h"
#include "tests/hub/RoomTestSupport.h"
#include "tests/network/Ser2net.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <tuple>
#include <unistd.h>

namespace kesmo::test {
namespace {

using namespace layout;

constexpr std::uint8_t codeByte(CommandCode c) {
    return static_cast<std::uint8_t>(c);
}
using Bytes = std::vector<std::uint8_t>;
using kesmo::testing::frameBytes;

constexpr std::uint8_t kVolume = codeByte(CommandCode::Volume);

// What the ports report, in order.
class RecordingPortEvents final : public hub::RoomPortEvents {
public:
    void clientAttached(const std::string& room, const std::string& address) override {
        add("attached " + room + " " + address);
    }
    void clientLeft(const std::string& room, const std::string& address) override {
        add("left " + room + " " + address);
    }
    void clientRefused(const std::string& room, const std::string& address,
                       const std::string& holder) override {
        add("refused " + room + " " + address + " held by " + holder);
    }
    std::vector<std::string> lines() const {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    void add(std::string line) {
        std::lock_guard lock(m_mutex);
        m_lines.push_back(std::move(line));
    }
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// A client of a room's port on a plain socket: what it sends and what comes back, byte for byte.
class RawClient {
public:
    explicit RawClient(int port) {
        int error = 0;
        m_socket = net::connectSocket({LineAddress::Scheme::Tcp, "127.0.0.1", std::to_string(port)},
                                      std::chrono::milliseconds(2000), error);
        EXPECT_NE(m_socket, net::kNoSocket) << error;
    }
    ~RawClient() { close(); }
    void close() {
        if (m_socket != net::kNoSocket)
            net::closeSocket(m_socket);
        m_socket = net::kNoSocket;
    }
    void send(const Bytes& bytes) {
        std::size_t done = 0;
        int error = 0;
        for (std::size_t at = 0; at < bytes.size(); at += done) {
            ASSERT_EQ(net::sendSome(m_socket, std::span<const std::uint8_t>(bytes).subspan(at),
                                    done, error),
                      net::Io::Done);
            if (done == 0)
                std::this_thread::yield();
        }
    }
    // Reads until `count` bytes came or the peer closed. The default bound only keeps a broken
    // run from hanging; a shorter one is a client's own reply time-out.
    Bytes receive(std::size_t count, bool& closed,
                  std::chrono::milliseconds within = std::chrono::seconds(20)) {
        Bytes got;
        closed = false;
        const auto end = std::chrono::steady_clock::now() + within;
        while (got.size() < count && std::chrono::steady_clock::now() < end) {
            int error = 0;
            net::waitReadable(m_socket, std::chrono::milliseconds(100), error);
            std::uint8_t buffer[4096];
            std::size_t n = 0;
            const net::Io io = net::receiveSome(m_socket, buffer, n, error);
            if (io == net::Io::Closed || io == net::Io::Failed) {
                closed = true;
                break;
            }
            got.insert(got.end(), buffer, buffer + n);
        }
        return got;
    }
    Bytes exchange(const Bytes& frame, std::size_t replySize) {
        send(frame);
        bool closed = false;
        return receive(replySize, closed);
    }

private:
    net::Socket m_socket = net::kNoSocket;
};

Bytes readWhole(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

ChildRun cli(const std::vector<std::string>& args) {
    return runChild(KESMO_CLI_PROGRAM, args, std::chrono::minutes(4));
}

std::string tcp(int port) {
    return "tcp://127.0.0.1:" + std::to_string(port);
}

// One room on a simulator (its pseudo-terminal, or behind a real ser2net), with its port.
struct RoomPorts : ::testing::Test {
    SimDevice device;
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kesmo-hub-ports-" + std::to_string(::getpid()));
    std::unique_ptr<Ser2net> server;
    RecordingRoomEvents events;
    RecordingPortEvents portEvents;
    std::unique_ptr<hub::RoomLink> room;
    std::unique_ptr<hub::RoomPort> port;

    void SetUp() override { std::filesystem::create_directories(dir); }
    void open(bool behindSer2net, std::vector<std::string> allow = {}) {
        std::string address = device.path();
        if (behindSer2net) {
            server =
                std::make_unique<Ser2net>(std::vector<Ser2net::Line>{{device.path(), false}}, dir);
            address = server->address(0);
        }
        room =
            std::make_unique<hub::RoomLink>(VenueRoom{"bar", address, 1}, &events, quickTiming());
        port =
            std::make_unique<hub::RoomPort>(*room, &portEvents, "127.0.0.1", 0, std::move(allow));
        std::string error;
        ASSERT_TRUE(port->start(error)) << error;
        ASSERT_NE(port->port(), 0);
        room->start();
        ASSERT_TRUE(eventually([&] { return room->state().online; }));
    }
    void TearDown() override {
        if (port)
            port->stop();
        if (room)
            room->stop();
        server.reset();
        std::filesystem::remove_all(dir);
    }
    std::string file(const std::string& name) const { return (dir / name).string(); }
    // The identity reply the simulator gives, as a client receives it.
    Bytes identityReply() const {
        const sim::DeviceState s = device.engine.state();
        return frameBytes(codeByte(CommandCode::ReadIdentity),
                          {s.perModeSystemBlocks, s.storeAllowed});
    }
    void expectClientWorks(const std::string& what) {
        // The client before has gone once the port has seen it go.
        ASSERT_TRUE(eventually([&] { return room->state().holder.empty(); }));
        RawClient next(port->port());
        EXPECT_EQ(next.exchange(frameBytes(codeByte(CommandCode::ReadIdentity), {0}), 8),
                  identityReply())
            << what;
    }
};

TEST_F(RoomPorts, BackupThroughTheHubIsTheDirectBackupWhileTheRoomStaysOnline) {
    device.engine.modifyState([](sim::DeviceState& s) {
        for (std::size_t n = 1; n <= sim::kStoredModes; ++n) {
            s.storedMode(n)[300] = static_cast<std::uint8_t>(n);
            s.storedMode(n)[301] = 0xFF;
            s.storedSystem(n)[10] = static_cast<std::uint8_t>(n + 40);
        }
    });
    const std::string direct = file("direct.dat"), viaHub = file("hub.dat");
    const ChildRun first = cli({"--port", device.path(), "--quiet", "backup", direct});
    ASSERT_EQ(first.status, 0) << first.err;

    open(true);
    const std::uint64_t metersBefore = room->state().meterVersion;
    const ChildRun run = cli({"--port", tcp(port->port()), "--quiet", "backup", viaHub});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readWhole(viaHub), readWhole(direct));
    const hub::RoomState s = room->state();
    EXPECT_TRUE(s.online);
    EXPECT_GT(s.meterVersion, metersBefore + 5) << "the room polls between the client's frames";
    EXPECT_EQ(events.online("bar"), std::vector<bool>{true});
    EXPECT_EQ(room->unsentChanges(), 0u);
}

TEST_F(RoomPorts, AClientsEditReachesTheDeviceAndTheHubKeepsIt) {
    open(false);
    const std::size_t namesRead = device.engine.count(codeByte(CommandCode::ReadNames));
    const ChildRun run =
        cli({"--port", tcp(port->port()), "--quiet", "set", "system.musicVolume=40",
             "musicLeft.eq[0].gain=130", "system.micVolume=7"});
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    sim::DeviceState s = device.engine.state();
    ASSERT_EQ(s.system[system::kMusicVolume] & system::kLevelMask, 40);

    ASSERT_TRUE(eventually([&] { return room->state().masters[0].volume == 40; }));
    EXPECT_EQ(room->unsentChanges(), 0u) << "the hub learned the edit into its mirror too";
    // Several re-reads later the device still holds the client's values: the hub sent none of
    // its own older ones.
    const std::size_t reads = device.engine.count(codeByte(CommandCode::ReadSystemBlock));
    ASSERT_TRUE(eventually(
        [&] { return device.engine.count(codeByte(CommandCode::ReadSystemBlock)) >= reads + 3; }));
    s = device.engine.state();
    EXPECT_EQ(s.system[system::kMusicVolume] & system::kLevelMask, 40);
    EXPECT_EQ(s.working[image::kMusicLeft + music::kEq + eqband::kGain], 130);
    EXPECT_EQ(device.engine.count(kVolume), 2u) << "only the client's changes went out";
    EXPECT_EQ(room->state().masters[0].volume, 40);
    EXPECT_EQ(room->unsentChanges(), 0u);
    EXPECT_EQ(device.engine.count(codeByte(CommandCode::ReadNames)), 2 * namesRead)
        << "the client's identity reply made the hub read nothing of its own";
}

// The room reads the device's image only when it connects: it knows what a client wrote there
// from the client's frames alone.
TEST_F(RoomPorts, AWholeModeAClientWroteIsTheRoomsToo) {
    const std::string preset = file("party.dia");
    {
        SimDevice source;
        source.engine.modifyState([](sim::DeviceState& s) {
            const std::string name = "Party";
            for (std::size_t c = 0; c < image::kNameSize; ++c)
                s.working[image::kName + c] =
                    static_cast<std::uint8_t>(c < name.size() ? name[c] : ' ');
        });
        const ChildRun read = cli({"--port", source.path(), "--quiet", "read", preset});
        ASSERT_EQ(read.status, 0) << read.err;
    }
    open(false);
    const ChildRun run = cli({"--port", tcp(port->port()), "--quiet", "write", preset});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(device.engine.state().working[image::kName], 'P');
    ASSERT_TRUE(eventually([&] { return room->state().modeName == "Party"; }));
    EXPECT_EQ(room->unsentChanges(), 0u);
    EXPECT_EQ(device.engine.count(codeByte(CommandCode::ReadMode)), 2u)
        << "the room's read when it connected and the client's before its write, no more";
}

TEST_F(RoomPorts, ASecondClientIsClosedAtOnceAndTheEventsNameTheHolder) {
    open(false);
    auto first = std::make_unique<RawClient>(port->port());
    ASSERT_TRUE(eventually([&] { return room->state().holder == "127.0.0.1"; }));
    RawClient second(port->port());
    bool closed = false;
    EXPECT_TRUE(second.receive(1, closed).empty());
    EXPECT_TRUE(closed);
    // The holder is still served.
    EXPECT_EQ(first->exchange(frameBytes(codeByte(CommandCode::ReadIdentity), {0}), 8),
              identityReply());
    first.reset();
    ASSERT_TRUE(eventually([&] { return room->state().holder.empty(); }));
    EXPECT_EQ(portEvents.lines(),
              (std::vector<std::string>{"attached bar 127.0.0.1",
                                        "refused bar 127.0.0.1 held by 127.0.0.1",
                                        "left bar 127.0.0.1"}));
    expectClientWorks("after the holder left");
}

// An editor that disconnects and connects again at once: the port sees the first connection
// gone before it looks at the new one, so the new one is let in, not turned away for the old.
TEST_F(RoomPorts, AClientThatComesBackAtOnceIsLetIn) {
    open(false);
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        {
            RawClient first(port->port());
            ASSERT_TRUE(eventually([&] { return room->state().holder == "127.0.0.1"; }));
            // What it wrote last is read before its close is seen.
            first.send(frameBytes(codeByte(CommandCode::ReadIdentity), {0}));
        } // closed, and the next connects in the same breath
        RawClient next(port->port());
        EXPECT_EQ(next.exchange(frameBytes(codeByte(CommandCode::ReadIdentity), {0}), 8),
                  identityReply());
    }
    for (const std::string& line : portEvents.lines())
        EXPECT_EQ(line.find("refused"), std::string::npos) << line;
}

// A client that left with its frame still out with the device, and the next client's same
// frame: the newcomer's is its own, not a resend, and gets its own reply.
TEST_F(RoomPorts, TheNextClientsFrameIsNotTakenForTheLastClientsFrameStillOut) {
    open(false);
    const Bytes identity = frameBytes(codeByte(CommandCode::ReadIdentity), {0});
    device.engine.addFault({sim::Fault::delay(std::chrono::milliseconds(400)),
                            codeByte(CommandCode::ReadIdentity), 1});
    {
        RawClient first(port->port());
        first.send(identity);
        ASSERT_TRUE(eventually([&] { return room->forwardPending(); }));
    }
    ASSERT_TRUE(eventually([&] { return room->state().holder.empty(); }));
    ASSERT_TRUE(room->forwardPending()) << "the first client's frame is still out";
    RawClient next(port->port());
    bool closed = false;
    next.send(identity);
    EXPECT_EQ(next.receive(8, closed, std::chrono::seconds(3)), identityReply());
    EXPECT_FALSE(closed);
}

TEST_F(RoomPorts, AClientOffTheAllowListIsClosedAtOnce) {
    open(false, {"192.0.2.7"});
    RawClient client(port->port());
    bool closed = false;
    EXPECT_TRUE(client.receive(1, closed).empty());
    EXPECT_TRUE(closed);
    EXPECT_EQ(portEvents.lines(), std::vector<std::string>{"refused bar 127.0.0.1 held by "});
    EXPECT_EQ(room->state().holder, "");
}

// Each case leaves the room online, its link untouched, and the next client served.
TEST_F(RoomPorts, BadClientsLeaveTheRoomWorking) {
    open(false);
    // Bytes that never start a frame (no 0xFF among them).
    Bytes garbage(10000);
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<std::uint8_t>((i * 37) % 255);
    Bytes oversized = frameBytes(codeByte(CommandCode::WriteMode), Bytes(4000, 0x11));
    Bytes badChecksum = frameBytes(codeByte(CommandCode::ReadIdentity), {0});
    badChecksum.back() ^= 1;
    Bytes lengthBeyondRecord{0xFF, 0x55, 0xFF, 0xFF, 0x7F, 0x00};
    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"garbage", garbage},
        {"a frame longer than any frame", oversized},
        {"a bad checksum", badChecksum},
        {"a length beyond any record", lengthBeyondRecord},
        {"a whole-mode read, then gone mid-exchange",
         frameBytes(codeByte(CommandCode::ReadMode), {0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t identities = device.engine.count(codeByte(CommandCode::ReadIdentity));
        {
            RawClient client(port->port());
            ASSERT_TRUE(eventually([&] { return room->state().holder == "127.0.0.1"; }));
            client.send(c.bytes);
        }
        expectClientWorks(c.what);
        EXPECT_EQ(device.engine.count(codeByte(CommandCode::ReadIdentity)), identities + 1)
            << "nothing of the bad bytes reached the device as a frame";
        EXPECT_TRUE(room->state().online);
    }
    EXPECT_EQ(events.online("bar"), std::vector<bool>{true});
}

// A frame the device refuses, then one it ignores: the refusal goes back as it came, the
// silence stays silence, and neither costs the room its link.
TEST_F(RoomPorts, RefusedAndIgnoredFramesLeaveTheRoomOnline) {
    open(false);
    RawClient client(port->port());
    const Bytes reply = client.exchange(frameBytes(codeByte(CommandCode::ReadNames), {30}), 7);
    ASSERT_EQ(reply.size(), 7u);
    EXPECT_EQ(reply[4], codeByte(CommandCode::ReadNames));
    EXPECT_GE(reply[5], 1);
    EXPECT_LE(reply[5], 3);
    EXPECT_EQ(device.engine.counters().refusals, 1u) << "the hub did not resend a refusal";

    const std::size_t malformed = device.engine.counters().malformed;
    client.send(frameBytes(99, {1, 2}));
    ASSERT_TRUE(eventually([&] { return device.engine.counters().malformed > malformed; }));
    // The client's next frame waits until the link has given up on that one, then goes out.
    const Bytes got = client.exchange(frameBytes(codeByte(CommandCode::ReadIdentity), {0}), 8);
    EXPECT_EQ(got, identityReply());
    EXPECT_TRUE(room->state().online);
    EXPECT_EQ(events.online("bar"), std::vector<bool>{true});
}

// A client that timed out sends again before the late reply has come: the same frame, or
// its next one. Either way one reply comes back, to the latest frame; a second would be taken
// as the answer to the client's next frame, and a backup would hold one mode in another's place.
TEST_F(RoomPorts, AClientsFrameSentBeforeTheReplyToTheOneBeforeGetsTheOnlyReply) {
    open(false);
    const Bytes identity = frameBytes(codeByte(CommandCode::ReadIdentity), {0});
    const Bytes refusedNames = frameBytes(codeByte(CommandCode::ReadNames), {30});
    struct Case {
        const char* what;
        Bytes first, second;
        std::uint8_t replyCode;
        std::size_t replySize, identitiesAsked;
    };
    const Case cases[] = {
        {"the same frame again", identity, identity, codeByte(CommandCode::ReadIdentity), 8, 1},
        {"the next frame", identity, refusedNames, codeByte(CommandCode::ReadNames), 7, 1},
    };
    RawClient client(port->port());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t identities = device.engine.count(codeByte(CommandCode::ReadIdentity));
        Bytes both = c.first;
        both.insert(both.end(), c.second.begin(), c.second.end());
        client.send(both); // in one write, so that the second comes while the first is out
        bool closed = false;
        const Bytes reply = client.receive(c.replySize, closed);
        ASSERT_EQ(reply.size(), c.replySize);
        EXPECT_EQ(reply[4], c.replyCode) << "the reply answers the latest frame";
        // The next exchange gets its own reply, with nothing stale before it.
        EXPECT_EQ(client.exchange(identity, 8), identityReply());
        EXPECT_EQ(device.engine.count(codeByte(CommandCode::ReadIdentity)),
                  identities + c.identitiesAsked + 1)
            << "a frame sent again while it was out went to the device once";
    }
    EXPECT_TRUE(room->state().online);
}

// While the room's device server is gone, a client keeps its connection and its frames go
// nowhere, as to a device that did not hear them: nothing is answered, and nothing is kept to
// reach the device later or to be believed by the hub. Once the room is back, the same
// connection is served.
TEST_F(RoomPorts, AClientsFramesWhileTheRoomIsOfflineAreNeitherAnsweredNorKept) {
    open(true);
    const std::vector<int> ports = server->ports();
    RawClient client(port->port());
    ASSERT_EQ(client.exchange(frameBytes(codeByte(CommandCode::ReadIdentity), {0}), 8),
              identityReply());
    const std::uint8_t volumeBefore = device.engine.state().system[system::kMusicVolume];
    ASSERT_NE(volumeBefore, 11);

    server->kill();
    ASSERT_TRUE(eventually([&] { return !room->state().online; }));
    client.send(frameBytes(kVolume, {0, 11}));
    bool closed = false;
    EXPECT_TRUE(client.receive(1, closed, std::chrono::milliseconds(300)).empty())
        << "a client's own time-out passes without a reply";
    EXPECT_FALSE(closed) << "the client keeps the room";
    EXPECT_EQ(room->state().holder, "127.0.0.1");

    server =
        std::make_unique<Ser2net>(std::vector<Ser2net::Line>{{device.path(), false}}, dir, ports);
    ASSERT_TRUE(eventually([&] { return room->state().online; }));
    EXPECT_EQ(client.exchange(frameBytes(codeByte(CommandCode::ReadIdentity), {0}), 8),
              identityReply())
        << "the first reply after the room came back answers the client's next frame";
    EXPECT_EQ(device.engine.state().system[system::kMusicVolume], volumeBefore);
    EXPECT_EQ(device.engine.count(kVolume), 0u);
    EXPECT_EQ(room->state().masters[0].volume, volumeBefore & system::kLevelMask)
        << "the hub did not believe a write the device never had";
    EXPECT_EQ(room->unsentChanges(), 0u);
    EXPECT_EQ(events.online("bar"), (std::vector<bool>{true, false, true}));
}

} // namespace
} // namespace kesmo::test

namespace kesmo::test {
namespace {

// Sixteen rooms behind one ser2net: a venue backup through the hub's ports, sixteen clients at
// once, gives the files a venue backup straight through ser2net gives.
TEST(RoomPortsVenue, SixteenRoomsBackUpThroughTheHubInParallel) {
    constexpr std::size_t kRooms = 16;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("kesmo-hub-venue-ports-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::vector<std::unique_ptr<SimDevice>> devices;
    std::vector<Ser2net::Line> lines;
    for (std::size_t i = 0; i < kRooms; ++i) {
        devices.push_back(std::make_unique<SimDevice>());
        devices.back()->engine.modifyState([&](sim::DeviceState& s) {
            for (std::size_t n = 1; n <= sim::kStoredModes; ++n)
                s.storedMode(n)[500] = static_cast<std::uint8_t>(i * 16 + n);
        });
        lines.push_back({devices.back()->path(), false});
    }
    Ser2net server(lines, dir);
    const auto writeVenue = [&](const std::string& name, const auto& addressOf) {
        const std::string venue = (dir / name).string();
        std::ofstream out(venue);
        for (std::size_t i = 0; i < kRooms; ++i)
            out << roomName(i) << " " << addressOf(i) << "\n";
        return venue;
    };
    const std::string direct = (dir / "direct").string(), viaHub = (dir / "hub").string();
    const ChildRun first =
        cli({"venue", writeVenue("direct.txt", [&](std::size_t i) { return server.address(i); }),
             "backup", direct, "--jobs", "16"});
    ASSERT_EQ(first.status, 0) << first.err << first.out;

    RecordingRoomEvents events;
    RecordingPortEvents portEvents;
    std::vector<std::unique_ptr<hub::RoomLink>> rooms;
    std::vector<std::unique_ptr<hub::RoomPort>> ports;
    for (std::size_t i = 0; i < kRooms; ++i) {
        rooms.push_back(venueRoom(i, server.address(i), &events));
        ports.push_back(std::make_unique<hub::RoomPort>(*rooms.back(), &portEvents, "127.0.0.1", 0,
                                                        std::vector<std::string>{}));
        std::string error;
        ASSERT_TRUE(ports.back()->start(error)) << error;
        rooms.back()->start();
    }
    for (const auto& room : rooms)
        ASSERT_TRUE(eventually([&] { return room->state().online; })) << room->name();
    const ChildRun run =
        cli({"venue", writeVenue("hub.txt", [&](std::size_t i) { return tcp(ports[i]->port()); }),
             "backup", viaHub, "--jobs", "16"});
    EXPECT_EQ(run.status, 0) << run.err << run.out;
    for (std::size_t i = 0; i < kRooms; ++i) {
        SCOPED_TRACE(roomName(i));
        const Bytes file = readWhole(viaHub + "/" + roomName(i) + ".dat");
        EXPECT_FALSE(file.empty());
        EXPECT_EQ(file, readWhole(direct + "/" + roomName(i) + ".dat"));
        EXPECT_TRUE(rooms[i]->state().online);
        EXPECT_EQ(events.online(roomName(i)), std::vector<bool>{true});
    }
    for (auto& p : ports)
        p->stop();
    for (auto& r : rooms)
        r->stop();
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace kesmo::test
