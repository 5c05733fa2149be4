#include "hub/RoomPort.h"
#include "pages/MusicDlg.h"
#include "tests/pages/GraphDrag.h"
#include "tests/shell/ShellTestSupport.h"

#include <gtest/gtest.h>

// The editor on a room the venue hub holds, through the room's own port, as `kesmo --port
// tcp://HUB:PORT` opens it: it reads and edits the processor as it does on the line itself, the
// hub keeps the room online meanwhile and takes each edit as its own.
namespace kesmo::test {
namespace {

using namespace layout;

struct WindowThroughHub : ::testing::Test {
    FreshModel model;
    AnsweringDialogs dialogs;
    SimDevice sim;
    // Short periods: several of the hub's own re-reads pass within the test.
    hub::RoomLink room{VenueRoom{"A101", sim.path(), 1}, nullptr,
                       hub::RoomTiming{std::chrono::milliseconds(200),
                                       std::chrono::milliseconds(100),
                                       std::chrono::milliseconds(800)}};
    hub::RoomPort port{room, nullptr, "127.0.0.1", 0, {}};
    std::unique_ptr<KesmoDlg> window;

    void SetUp() override {
        std::string error;
        ASSERT_TRUE(port.start(error)) << error;
        room.start();
        ASSERT_TRUE(waitFor([&] { return room.state().online; }));
    }
    void TearDown() override {
        window.reset();
        port.stop();
        room.stop();
    }
    std::size_t systemReads() const {
        return sim.engine.count(static_cast<std::uint8_t>(CommandCode::ReadSystemBlock));
    }
    // Bytes where the editor's working copy and the device differ, as "image@N" / "system@N".
    std::vector<std::string> differences() const {
        const sim::DeviceState d = sim.engine.state();
        std::vector<std::string> out;
        for (std::size_t i = 0; i < kModeImageSize; ++i)
            if (paramStore().working.byte(i) != d.working[i])
                out.push_back("image@" + std::to_string(i));
        for (std::size_t i = 0; i < kSystemBlockSize; ++i)
            if (paramStore().workingSystem.byte(i) != d.system[i])
                out.push_back("system@" + std::to_string(i));
        return out;
    }
};

TEST_F(WindowThroughHub, TheEditorReadsAndEditsTheRoomAndTheHubKeepsEachEdit) {
    sim.engine.modifyState([](sim::DeviceState& d) {
        d.system[system::kMusicVolume] = 33;
        // Peaking bands with gains of their own, for markers away from the graph's middle.
        const std::uint8_t gains[] = {90, 150, 110};
        for (std::size_t i = 0; i < std::size(gains); ++i) {
            const std::size_t band = image::kMusicLeft + music::kEq + i * eqband::kSize;
            d.working[band + eqband::kType] = 1;
            d.working[band + eqband::kGain] = gains[i];
        }
    });
    ASSERT_TRUE(waitFor([&] { return room.state().masters[0].volume == 33; }));

    KesmoSetup setup;
    setup.languageMode = 0;
    setup.preferredPort = "tcp://127.0.0.1:" + std::to_string(port.port());
    ASSERT_NO_FATAL_FAILURE(openConnected(window, setup, 0));
    KesmoDlg& w = *window;
    EXPECT_EQ(differences(), std::vector<std::string>{}) << "read as straight from the device";
    EXPECT_EQ(room.state().holder, "127.0.0.1");
    EXPECT_TRUE(room.state().online);

    // The top bar's music volume and a band dragged on the Music page's graph.
    auto& volume = *w.control<BitmapSlider>(3820);
    dragSlider(volume, pixelOf(volume, 27));
    ASSERT_EQ(volume.getPos(), 27);
    auto* music = static_cast<MusicDlg*>(w.page(0));
    ASSERT_TRUE(music->isVisible());
    const std::size_t record = music->graph()->bandSet()->filter(1)->band()->offset();
    const std::uint8_t gainBefore = paramStore().working.byte(record + eqband::kGain);
    dragGraphMarker(music->graph(), 1, 60, -30);
    ASSERT_NE(paramStore().working.byte(record + eqband::kGain), gainBefore);

    ASSERT_TRUE(waitFor([&] { return differences().empty(); })) << "both edits reached the device";
    ASSERT_EQ(sim.engine.state().system[system::kMusicVolume], 27);
    ASSERT_TRUE(waitFor([&] { return room.state().masters[0].volume == 27; }));
    EXPECT_EQ(room.unsentChanges(), 0u) << "the hub learned both edits into its mirror";

    // Three of the hub's own re-reads later, neither the device nor the editor has lost them.
    const std::size_t reads = systemReads();
    ASSERT_TRUE(waitFor([&] { return systemReads() >= reads + 3; }));
    EXPECT_EQ(differences(), std::vector<std::string>{});
    EXPECT_EQ(sim.engine.state().system[system::kMusicVolume], 27);
    EXPECT_EQ(room.unsentChanges(), 0u);
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{});
}

} // namespace
} // namespace kesmo::test
