/*
 * Runs sixteen simulated devices behind one ser2net server, with one room link per device, and
 * checks that every link goes offline when the server is killed and comes back by itself once a
 * new server listens on the same ports. The fixture builds the server from the devices' paths and
 * starts each link. It tears down in the opposite order: links stopped, then the server reset,
 * then the folder removed. A shared RecordingRoomEvents records each room's online changes so the
 * test can check the exact sequence.
 */
#include "tests/hub/RoomTestSupport.h"
#include "tests/network/Ser2net.h"

#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace kesmo::test {
namespace {

constexpr std::size_t kRooms = 16;

// A venue: sixteen simulators behind one real ser2net, a room link for each.
struct Venue : ::testing::Test {
    SimDevice devices[kRooms];
    // Named by process id, so two test processes running at once get separate folders.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kesmo-hub-venue-" + std::to_string(::getpid()));
    std::unique_ptr<Ser2net> server;
    RecordingRoomEvents events;
    std::vector<std::unique_ptr<hub::RoomLink>> rooms;

    // The same device list is built again on restart, so the new server serves the same devices in
    // the same order.
    std::vector<Ser2net::Line> lines() const {
        std::vector<Ser2net::Line> out;
        for (const SimDevice& d : devices)
            out.push_back({d.path(), false});
        return out;
    }
    void SetUp() override {
        std::filesystem::create_directories(dir);
        server = std::make_unique<Ser2net>(lines(), dir);
        for (std::size_t i = 0; i < kRooms; ++i)
            rooms.push_back(venueRoom(i, server->address(i), &events));
        for (auto& room : rooms)
            room->start();
    }
    void TearDown() override {
        for (auto& room : rooms)
            room->stop();
        // Destroyed only after every link has stopped, then the folder it used is removed.
        server.reset();
        std::filesystem::remove_all(dir);
    }
    bool all(bool online) const {
        for (const auto& room : rooms)
            if (room->state().online != online)
                return false;
        return true;
    }
};

TEST_F(Venue, RoomsGoOfflineWhenTheServerStopsAndComeBackByThemselves) {
    // Both online and a meterVersion above zero are awaited, so each link has really read from its
    // device before the kill.
    ASSERT_TRUE(eventually([&] { return all(true); }));
    for (const auto& room : rooms)
        ASSERT_TRUE(eventually([&] { return room->state().meterVersion > 0; })) << room->name();

    // The ports are kept before the kill so the restarted server listens where the links still
    // connect.
    const std::vector<int> ports = server->ports();
    server->kill();
    ASSERT_TRUE(eventually([&] { return all(false); }));
    for (const auto& room : rooms) {
        const hub::RoomState s = room->state();
        EXPECT_FALSE(s.clip[0]) << "an offline room shows no lamps";
        EXPECT_EQ(s.levels[0], 0);
    }

    server = std::make_unique<Ser2net>(lines(), dir, ports);
    ASSERT_TRUE(eventually([&] { return all(true); }));
    // Each room must have seen exactly online, offline, online: one record per change, none
    // repeated or missed.
    for (std::size_t i = 0; i < kRooms; ++i)
        EXPECT_EQ(events.online(roomName(i)), (std::vector<bool>{true, false, true}))
            << roomName(i);
}

} // namespace
} // namespace kesmo::test
