/*
 * Runs the CLI's venue commands against several simulated devices served through one ser2net, and
 * checks per-room results in JSON, table and progress output. VenueTest points the device
 * environment at the real CLI program for each test and resets it afterwards. Its nested Venue
 * builds the simulators, starts the server over their ports and writes the venue file that maps
 * room names to server addresses. Each test then changes simulator state or adds faults, runs a
 * venue command through runArgs, and compares the output with the simulators' state.
 */
#include "model/Layout.h"
#include "tests/network/JsonCheck.h"
#include "tests/network/NetworkCommandTest.h"
#include "tools/kesmo-cli/DeviceCommands.h"

#include <algorithm>
#include <sstream>

using namespace kesmo;
using namespace kesmo::test;

namespace {

// Rooms are child processes: the real program, on real time.
struct VenueTest : FileTest {
    // The program path is set after the base setup so each test's runArgs call reaches the real
    // CLI.
    void SetUp() override {
        FileTest::SetUp();
        cli::deviceEnvironment().program = KESMO_CLI_PROGRAM;
    }
    void TearDown() override {
        // Resetting to a default environment drops anything a test set, such as a clock or a
        // terminal check, before the next test.
        cli::deviceEnvironment() = {};
        FileTest::TearDown();
    }
    std::filesystem::path dir() const { return std::filesystem::path(path(".")); }

    // `count` simulators, every second one behind RFC 2217, all behind one ser2net.
    struct Venue {
        // Index i of devices, lines, server addresses and name(i) all refer to the same room.
        std::vector<std::unique_ptr<SimDevice>> devices;
        std::unique_ptr<Ser2net> server;
        std::string file;
        Venue(std::size_t count, const std::filesystem::path& dir, const std::string& venueFile) {
            std::vector<Ser2net::Line> lines;
            for (std::size_t i = 0; i < count; ++i) {
                devices.push_back(std::make_unique<SimDevice>());
                // Odd indices go behind RFC 2217, so with four devices room2 and room4 use it and
                // room1 and room3 do not.
                lines.push_back({devices.back()->path(), i % 2 == 1});
            }
            // The server must exist before the venue file is written, because each room's line
            // needs server->address(i).
            server = std::make_unique<Ser2net>(lines, dir);
            std::ofstream out(venueFile);
            out << "# generated\n";
            // One "roomN address" line per device, in device order, after a comment line.
            for (std::size_t i = 0; i < count; ++i)
                out << name(i) << " " << server->address(i) << "\n";
            file = venueFile;
        }
        // Names are 1-based, so device 0 is "room1"; backup files and output lines use the same
        // names.
        static std::string name(std::size_t i) { return "room" + std::to_string(i + 1); }
    };
};

// Matches rooms by their "name" field instead of their position, so the checks do not depend on
// output order; returns nullptr if no entry has that name.
const JsonValue* roomNamed(const JsonValue& rooms, const std::string& name) {
    for (const JsonValue& r : rooms.items)
        if (r.at("name") && r.at("name")->text == name)
            return &r;
    return nullptr;
}

// Sixteen rooms with sixteen jobs. Two failing rooms must not stop the other fourteen from being
// written.
TEST_F(VenueTest, ApplyOnSixteenRoomsTwoFaultyTheOthersHoldThePreset) {
    Venue venue(16, dir(), path("venue.txt"));
    // The preset: another device's working mode with some changes.
    const std::string preset = path("preset.dia");
    {
        // The preset comes from a separate simulator, not from a venue room, so applying it
        // changes every healthy room.
        SimDevice source;
        source.engine.modifyState([](sim::DeviceState& s) {
            // Outside the channels a link copies.
            s.working[5] = 'Z';
            s.working[30] = 0xFF;
        });
        // The no-pause clock is used only for this single-port read and is cleared afterwards, so
        // the venue run uses the environment's default clock.
        cli::deviceEnvironment().clock = &kesmo::test::noPauseClock();
        ASSERT_EQ(runArgs({"--port", source.path(), "read", preset}).status, 0);
        cli::deviceEnvironment().clock = nullptr;
    }
    // A silent device with no bounds on the fault makes room5 fail to open.
    venue.devices[4]->engine.addFault({sim::Fault::silent(), std::nullopt, std::nullopt});
    // room10 answers at first and then hangs up, so its failure is a lost link rather than a
    // failure to open.
    venue.devices[9]->engine.addFault({sim::Fault::hangUp(), 132, 1});

    const Outcome o = runArgs({"venue", venue.file, "apply", preset, "--json", "--jobs", "16"});
    // Exit status 6 is expected when some rooms fail.
    EXPECT_EQ(o.status, 6) << o.err;
    std::string error;
    const std::optional<JsonValue> json = parseJson(o.out, error);
    ASSERT_TRUE(json) << error << "\n" << o.out;
    const JsonValue* rooms = json->at("rooms");
    ASSERT_TRUE(rooms);
    ASSERT_EQ(rooms->items.size(), 16u);
    // JSON numbers are compared through their text.
    EXPECT_EQ(json->at("failed")->text, "2");

    const std::vector<std::uint8_t> file = readFile(preset);
    // Each room is checked by name; SCOPED_TRACE tags any failure with that room.
    for (std::size_t i = 0; i < 16; ++i) {
        SCOPED_TRACE(Venue::name(i));
        const JsonValue* room = roomNamed(*rooms, Venue::name(i));
        ASSERT_TRUE(room);
        // Devices 4 and 9 are room5 and room10.
        const bool faulty = i == 4 || i == 9;
        EXPECT_EQ(room->at("ok")->text, faulty ? "false" : "true");
        if (i == 4) {
            EXPECT_EQ(room->at("reason")->text, "Unable to Open Device!");
        }
        if (i == 9) {
            EXPECT_EQ(room->at("reason")->text, "the link was lost");
        }
        if (faulty)
            continue;
        const sim::DeviceState s = venue.devices[i]->engine.state();
        // Image byte b is stored at kSystemBlockSize + b in the preset file. The scene select and
        // file sum bytes are left out, because the applied state does not have to copy them from
        // the file.
        for (std::size_t b = 0; b < layout::kModeImageSize; ++b) {
            if (b == layout::image::kSceneSelect || b == layout::image::kFileSum)
                continue;
            ASSERT_EQ(s.working[b], file[layout::kSystemBlockSize + b]) << "image byte " << b;
        }
    }
}

// Three rooms show the three status-table cases: a set mode and name, a different identity, and a
// device that does not answer.
TEST_F(VenueTest, StatusTableAndProgressLines) {
    Venue venue(3, dir(), path("venue.txt"));
    venue.devices[0]->engine.modifyState([](sim::DeviceState& s) {
        s.system[layout::system::kCurrentMode] = 5;
        // The first 20 working bytes are blanked before "Party" is copied in, so the NAME column
        // shows only that word.
        std::fill_n(s.working.begin(), 20, ' ');
        std::copy_n("Party", 5, s.working.begin());
    });
    // room2 shows identity "0,1"; room1 keeps the default "1,1".
    venue.devices[1]->engine.setIdentity(0, 1);
    venue.devices[2]->engine.addFault({sim::Fault::silent(), std::nullopt, std::nullopt});
    // Forcing a terminal on the error stream turns on the per-room progress lines and the bar.
    cli::deviceEnvironment().errorIsTerminal = [] { return true; };
    const Outcome o = runArgs({"venue", venue.file, "status"});
    EXPECT_EQ(o.status, 6);
    std::istringstream lines(o.out);
    std::string header, first, second, third;
    std::getline(lines, header);
    std::getline(lines, first);
    std::getline(lines, second);
    std::getline(lines, third);
    // Only the header up to and including "NAME" is compared (find + 4 covers the four letters),
    // so later columns may follow.
    EXPECT_EQ(header.substr(0, header.find("NAME") + 4), "ROOM   ANSWERS  IDENTITY  MODE  NAME");
    EXPECT_TRUE(first.starts_with("room1  yes      1,1       5     Party")) << first;
    EXPECT_TRUE(second.starts_with("room2  yes      0,1")) << second;
    EXPECT_TRUE(third.starts_with("room3  no       -")) << third;
    EXPECT_NE(third.find("Unable to Open Device!"), std::string::npos) << third;
    // On a terminal: one line per room as it finishes, and the bar cleared at the end.
    for (const char* room : {"room1: done", "room2: done", "room3: failed: Unable to Open Device!"})
        EXPECT_NE(o.err.find(room), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("3/3 rooms"), std::string::npos) << o.err;
    EXPECT_TRUE(o.err.ends_with("\r\033[K")) << o.err;
}

// Every stored mode gets byte 300 = n + 10*i. For example, room2 mode 2 holds 12 and room1 mode 2
// holds 2, so each room's bank is distinct. Mode 3 is filled with 0xFF.
TEST_F(VenueTest, BackupRestoreAndDiffPerRoom) {
    Venue venue(2, dir(), path("venue.txt"));
    for (std::size_t i = 0; i < 2; ++i)
        venue.devices[i]->engine.modifyState([&](sim::DeviceState& s) {
            for (std::size_t n = 1; n <= sim::kStoredModes; ++n)
                s.storedMode(n)[300] = static_cast<std::uint8_t>(n + 10 * i);
            s.storedMode(3).fill(0xFF);
        });
    const std::string backups = path("backups");
    const Outcome backup = runArgs({"venue", venue.file, "backup", backups});
    ASSERT_EQ(backup.status, 0) << backup.err << backup.out;
    // No terminal is forced here, so no progress should appear.
    EXPECT_EQ(backup.err, "") << "no progress when the error stream is no terminal";
    for (std::size_t i = 0; i < 2; ++i) {
        // Each room's backup is roomN.dat, and stored mode n starts at kSystemSize +
        // (n-1)*kImageSize.
        const std::vector<std::uint8_t> file = readFile(backups + "/" + Venue::name(i) + ".dat");
        ASSERT_EQ(file.size(), sim::kBankWithSystemsFileSize);
        const sim::DeviceState s = venue.devices[i]->engine.state();
        for (std::size_t n = 1; n <= sim::kStoredModes; ++n)
            EXPECT_TRUE(
                std::equal(s.storedMode(n).begin(), s.storedMode(n).end(),
                           file.begin() + static_cast<std::ptrdiff_t>(sim::kSystemSize +
                                                                      (n - 1) * sim::kImageSize)))
                << Venue::name(i) << " mode " << n;
    }

    // Each room gets its own bank back after both were cleared.
    std::vector<sim::DeviceState> before;
    // Each room's state is saved before all stored modes are zeroed. Because the banks differ per
    // room, a restore that swapped the files between rooms would fail the comparison.
    for (auto& d : venue.devices) {
        before.push_back(d->engine.state());
        d->engine.modifyState([](sim::DeviceState& s) {
            for (auto& m : s.storedModes)
                m.fill(0);
        });
    }
    const Outcome restore = runArgs({"venue", venue.file, "restore", backups});
    ASSERT_EQ(restore.status, 0) << restore.err << restore.out;
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_EQ(venue.devices[i]->engine.state().storedModes, before[i].storedModes);

    // diff: the field that differs, per room, with diff's names.
    const std::string preset = path("preset.dia");
    // The preset is read from room1, so room1 matches it and only room2's changed system byte
    // should be reported.
    cli::deviceEnvironment().clock = &kesmo::test::noPauseClock();
    ASSERT_EQ(runArgs({"--port", venue.devices[0]->path(), "read", preset}).status, 0);
    cli::deviceEnvironment().clock = nullptr;
    venue.devices[1]->engine.modifyState([](sim::DeviceState& s) { s.system[3] = 33; });
    const Outcome diff = runArgs({"venue", venue.file, "diff", preset});
    ASSERT_EQ(diff.status, 0) << diff.err;
    // room1 shows up only as a "done" status row and never as a "room1: " difference line.
    EXPECT_NE(diff.out.find("room1  done    "), std::string::npos) << diff.out;
    EXPECT_NE(diff.out.find("room2: system.musicVolume = 33"), std::string::npos) << diff.out;
    EXPECT_EQ(diff.out.find("room1: "), std::string::npos) << diff.out;
}

// Room3 is silent throughout, so every venue run here exits with a room failure unless it is
// refused first.
TEST_F(VenueTest, DiffAfterApplyListsNothingAndRefusesABadPresetFirst) {
    Venue venue(3, dir(), path("venue.txt"));
    venue.devices[2]->engine.addFault({sim::Fault::silent(), std::nullopt, std::nullopt});

    // An unreadable preset: refused before any room hears a frame.
    const Outcome missing = runArgs({"venue", venue.file, "diff", path("missing.dia"), "--json"});
    // An unreadable preset gives status 5, one error line and no output, and not a single frame
    // reaches any device.
    EXPECT_EQ(missing.status, 5);
    EXPECT_EQ(missing.err, "kesmo-cli venue: MusicFile read Error\n");
    EXPECT_EQ(missing.out, "");
    for (const auto& d : venue.devices)
        EXPECT_EQ(d->engine.counters().framesReceived, 0u);

    // A preset whose file holds what the program does not send as it stands: a stale checksum,
    // another scene and current mode, and a follower channel that differs from its partner.
    const std::string preset = path("preset.dia");
    {
        SimDevice source;
        source.engine.modifyState([](sim::DeviceState& s) {
            // The music link is set so that the left and right music channels are tied.
            s.working[layout::image::kMusicLink] = 1;
            s.working[30] = 0x41;
        });
        cli::deviceEnvironment().clock = &kesmo::test::noPauseClock();
        ASSERT_EQ(runArgs({"--port", source.path(), "read", preset}).status, 0);
        cli::deviceEnvironment().clock = nullptr;
        std::vector<std::uint8_t> file = readFile(preset);
        const auto image = [&](std::size_t at) -> std::uint8_t& {
            return file[layout::kSystemBlockSize + at];
        };
        // XOR with 0x5A makes the stored sum stale. The scene is toggled between 1 and 2 (any
        // other value becomes 1), and a low nibble on the right channel is flipped.
        image(layout::image::kFileSum) ^= 0x5A;
        image(layout::image::kSceneSelect) = image(layout::image::kSceneSelect) == 1 ? 2 : 1;
        image(layout::image::kMusicRight + 20) ^= 0x0F;
        // Current mode 9 is written into the file's system block, outside the image.
        file[layout::system::kCurrentMode] = 9;
        write("preset.dia", file);
    }
    const Outcome apply = runArgs({"venue", venue.file, "apply", preset});
    // Status 6 comes from room3 alone.
    EXPECT_EQ(apply.status, 6) << apply.err << apply.out;

    // Right after apply, the healthy rooms must list no differences, even though the file's sum,
    // scene, current mode and follower bytes differ from what was sent.
    const Outcome diff = runArgs({"venue", venue.file, "diff", preset, "--json"});
    EXPECT_EQ(diff.status, 6) << diff.err;
    std::string error;
    const std::optional<JsonValue> json = parseJson(diff.out, error);
    ASSERT_TRUE(json) << error << "\n" << diff.out;
    const JsonValue* rooms = json->at("rooms");
    ASSERT_TRUE(rooms);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(Venue::name(i));
        const JsonValue* room = roomNamed(*rooms, Venue::name(i));
        ASSERT_TRUE(room);
        const JsonValue* differences = room->at("differences");
        ASSERT_TRUE(differences);
        if (i == 2) {
            EXPECT_EQ(room->at("ok")->text, "false");
            EXPECT_EQ(room->at("reason")->text, "Unable to Open Device!");
            continue;
        }
        // On failure the room's reason is printed to help find the cause.
        EXPECT_EQ(room->at("ok")->text, "true") << room->at("reason")->text;
        std::string listed;
        for (const JsonValue& d : differences->items)
            listed += d.text + "\n";
        EXPECT_EQ(listed, "");
    }

    // A room changed afterwards shows just that change.
    venue.devices[0]->engine.modifyState([](sim::DeviceState& s) { s.working[30] = 0x42; });
    // After room1's byte 30 changes, a plain-text diff must report exactly that one difference.
    const Outcome changed = runArgs({"venue", venue.file, "diff", preset});
    EXPECT_NE(changed.out.find("room1  done "), std::string::npos) << changed.out;
    std::istringstream lines(changed.out);
    std::vector<std::string> listed;
    // Only "roomN: " difference lines are collected; status rows such as "room1  done" use spaces
    // and are skipped.
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("room1: ") || line.starts_with("room2: "))
            listed.push_back(line);
    ASSERT_EQ(listed.size(), 1u) << changed.out;
    EXPECT_TRUE(listed[0].starts_with("room1: ")) << listed[0];
}

} // namespace
