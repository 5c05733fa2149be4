#include "model/Layout.h"
#include "tests/hub/RoomTestSupport.h"

#include <gtest/gtest.h>
#include <memory>

namespace kesmo::test {
namespace {

using namespace layout;

constexpr std::size_t kRooms = 8;

// Eight rooms in one process, each on its own simulator's pseudo-terminal: every link keeps its
// own state, so a change on one simulator shows in its room alone.
struct EightRooms : ::testing::Test {
    SimDevice devices[kRooms];
    RecordingRoomEvents events;
    std::vector<std::unique_ptr<hub::RoomLink>> rooms;

    void SetUp() override {
        for (std::size_t i = 0; i < kRooms; ++i) {
            // Each room its own mode name and music volume, to tell them apart.
            devices[i].engine.modifyState([&](sim::DeviceState& s) {
                const std::string name = "Mode of " + roomName(i);
                for (std::size_t c = 0; c < image::kNameSize; ++c)
                    s.working[image::kName + c] =
                        static_cast<std::uint8_t>(c < name.size() ? name[c] : ' ');
                s.system[system::kMusicVolume] = static_cast<std::uint8_t>(10 + i);
            });
            // Quiet meters, no lamp lit, until a test lights one.
            sim::MeterBytes quiet{};
            quiet.fill(120);
            devices[i].engine.setMeterLevels(quiet);
            quiet.fill(200);
            devices[i].engine.setMeterLimits(quiet);
            rooms.push_back(venueRoom(i, devices[i].path(), &events));
        }
        for (auto& room : rooms)
            room->start();
    }
    void TearDown() override {
        for (auto& room : rooms)
            room->stop();
    }
    const hub::MasterState& music(const hub::RoomState& s) const { return s.masters[0]; }
};

TEST_F(EightRooms, EveryRoomReadsItsOwnDeviceAndPollsItsMeters) {
    for (std::size_t i = 0; i < kRooms; ++i) {
        SCOPED_TRACE(roomName(i));
        ASSERT_TRUE(eventually([&] {
            const hub::RoomState s = rooms[i]->state();
            return s.online && s.meterVersion > 0;
        }));
        const hub::RoomState s = rooms[i]->state();
        EXPECT_EQ(s.modeName, "Mode of " + roomName(i));
        EXPECT_STREQ(music(s).channel, "music");
        EXPECT_EQ(music(s).volume, static_cast<int>(10 + i));
        EXPECT_EQ(events.online(roomName(i)), std::vector<bool>{true});
    }
}

TEST_F(EightRooms, AChangeBehindTheHubsBackShowsInThatRoomAlone) {
    for (auto& room : rooms)
        ASSERT_TRUE(eventually([&] { return room->state().online; }));
    const std::uint64_t before = rooms[3]->state().stateVersion;
    // The wall panel mutes the music of room 4 and turns it to 50.
    devices[3].engine.modifyState(
        [](sim::DeviceState& s) { s.system[system::kMusicVolume] = system::kMuteBit | 50; });
    ASSERT_TRUE(eventually([&] {
        const hub::RoomState s = rooms[3]->state();
        return music(s).volume == 50 && music(s).muted;
    }));
    EXPECT_GT(rooms[3]->state().stateVersion, before);
    for (std::size_t i = 0; i < kRooms; ++i) {
        if (i != 3) {
            EXPECT_EQ(music(rooms[i]->state()).volume, static_cast<int>(10 + i)) << roomName(i);
        }
    }
    // The hub only read: the simulator still holds what the panel set.
    EXPECT_EQ(devices[3].engine.state().system[system::kMusicVolume], system::kMuteBit | 50);
}

TEST_F(EightRooms, ClipAndLimitLampsAreCountedOnceEachTimeTheyLight) {
    ASSERT_TRUE(eventually([&] { return rooms[0]->state().meterVersion > 0; }));
    ASSERT_EQ(events.clips("room-1") + events.limits("room-1"), 0);
    sim::MeterBytes levels{};
    levels.fill(120);
    levels[2] = 200; // Mic A clips
    devices[0].engine.setMeterLevels(levels);
    sim::MeterBytes limits{};
    limits.fill(200);
    limits[5] = 150; // one limiter works
    devices[0].engine.setMeterLimits(limits);
    ASSERT_TRUE(eventually([&] {
        const hub::RoomState s = rooms[0]->state();
        return s.clip[2] && s.limit[5] && s.levels[0] == 120;
    }));
    const hub::RoomState s = rooms[0]->state();
    EXPECT_FALSE(s.clip[0]);
    EXPECT_FALSE(s.limit[0]);
    ASSERT_TRUE(
        eventually([&] { return events.clips("room-1") >= 1 && events.limits("room-1") >= 1; }));
    // More polls with the lamps still lit count nothing more.
    devices[0].engine.clearFrames();
    ASSERT_TRUE(eventually(
        [&] { return devices[0].engine.count(12) >= 3 && devices[0].engine.count(24) >= 3; }));
    EXPECT_EQ(events.clips("room-1"), 1) << "a lamp that stays lit counts once";
    EXPECT_EQ(events.limits("room-1"), 1);
}

} // namespace
} // namespace kesmo::test
