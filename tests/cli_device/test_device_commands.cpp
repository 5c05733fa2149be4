/*
 * Drives kesmo-cli's device commands (read, set, write, backup, restore, status and ports) against
 * SimDevice, a simulated device. Tests set the engine state with modifyState and read it back with
 * state. Each test builds a fresh SimDevice and runs the command with --port naming that device.
 * It then compares exit status, output streams and the engine's system block, working image and
 * stored modes with bytes computed from the state before. Faults added to the engine target a
 * command code and an optional count. The fixture's no-pause clock is swapped for a FakeClock only
 * where retries must run in virtual time, and it is put back before the checks.
 */
#include "model/FieldCatalogue.h"
#include "model/Presets.h"
#include "tests/cli_device/DeviceCommandFixture.h"
#include "tests/cli_device/StrayFrames.h"
#include "tests/support/FakeClock.h"

#include <numeric>

using namespace kesmo;
using namespace kesmo::layout;
using kesmo::cli::testing::FileTest;
using kesmo::cli::testing::Outcome;
using kesmo::cli::testing::runArgs;
using kesmo::test::eventually;
using kesmo::test::readFile;
using kesmo::test::SimDevice;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies a fixed-size array, such as the engine's system block or image, into a vector so it can
// be compared with file bytes or appended to them.
template <std::size_t N> Bytes bytesOf(const std::array<std::uint8_t, N>& a) {
    return Bytes(a.begin(), a.end());
}

// An unknown path records a non-fatal failure and yields 0, so the caller still gets an index and
// the test goes on.
std::size_t offsetOf(const std::string& path) {
    const std::optional<Field> field = findField(path);
    EXPECT_TRUE(field) << path;
    return field ? field->offset : 0;
}

// The using-declaration keeps the fixture's run(port, args) visible; without it, the overload
// taking a SimDevice would hide that one.
struct DeviceCommandTest : test::DeviceCommandFixture {
    using DeviceCommandFixture::run;
    Outcome run(SimDevice& device, std::vector<std::string> args) {
        return run(device.path(), std::move(args));
    }
};

TEST_F(DeviceCommandTest, ReadGivesTheSimulatorsWorkingState) {
    SimDevice device;
    device.engine.modifyState([](sim::DeviceState& s) {
        s.system[system::kMusicVolume] = 17;
        s.working[300] = 0x5A;
        // Both the image byte and the file-sum byte are set by hand. The read file must hold
        // exactly what the device holds, so read does not recompute kFileSum.
        s.working[image::kFileSum] = 0x33;
    });
    const Outcome o = run(device, {"read", path("state")});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "");
    const sim::DeviceState s = device.engine.state();
    Bytes expected = bytesOf(s.system);
    const Bytes image = bytesOf(s.working);
    expected.insert(expected.end(), image.begin(), image.end());
    EXPECT_EQ(readFile(path("state.dia")), expected);
}

TEST_F(DeviceCommandTest, SetChangesExactlyTheAddressedBytes) {
    SimDevice device;
    const sim::DeviceState before = device.engine.state();
    const std::size_t gain = offsetOf("musicLeft.eq[0].gain");
    const std::size_t delay = offsetOf("scene[1].mainL.delay");
    const std::size_t volume = offsetOf("system.musicVolume");
    // system.musicVolume addresses the system block, while the two other fields address the
    // working image.
    const Outcome o = run(device, {"set", "musicLeft.eq[0].gain=130", "scene[1].mainL.delay=0x0123",
                                   "system.musicVolume=40"});
    ASSERT_EQ(o.status, 0) << o.err;

    const sim::DeviceState after = device.engine.state();
    Bytes image = bytesOf(before.working);
    image[gain] = 130;
    // The two-byte delay value 0x0123 lands low byte first: 0x23 at the field's offset and 0x01 at
    // the next byte.
    image[delay] = 0x23;
    image[delay + 1] = 0x01;
    Bytes system = bytesOf(before.system);
    system[volume] = 40;
    EXPECT_EQ(bytesOf(after.working), image);
    EXPECT_EQ(bytesOf(after.system), system);
    // A set touches only the working image and the system block, never the stored modes.
    EXPECT_EQ(after.storedModes, before.storedModes);
}

TEST_F(DeviceCommandTest, SetMaximumVolumesFollowTheModelsRule) {
    struct Case {
        const char* what;
        std::uint8_t micVolume, micMax;
        std::vector<std::string> args;
        int status;
        std::uint8_t expectVolume, expectMax;
    };
    // Lowering micMaxVolume to 10 clamps a volume of 60 to 10, and clears the 0x80 bit of a muted
    // one. A volume above the maximum exits 2 and applies nothing, even a maximum change given
    // before it. 0xA8 is 0x80 | 40, a muted volume equal to the maximum of 40, so it is accepted.
    const Case cases[] = {
        {"a lower maximum takes the volume down", 60, 84, {"system.micMaxVolume=10"}, 0, 10, 10},
        {"and unmutes it", 0x80 | 60, 84, {"system.micMaxVolume=10"}, 0, 10, 10},
        {"a volume below the maximum stays", 5, 84, {"system.micMaxVolume=10"}, 0, 5, 10},
        {"a volume above the device's maximum", 20, 40, {"system.micVolume=50"}, 2, 20, 40},
        {"a volume above a maximum set before it",
         20,
         84,
         {"system.micMaxVolume=60", "system.micVolume=70"},
         2,
         20,
         84},
        {"a muted volume at the maximum", 20, 40, {"system.micVolume=0xA8"}, 0, 0xA8, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh device per case, so each starts from the default state with only the two volume
        // bytes set.
        SimDevice device;
        device.engine.modifyState([&](sim::DeviceState& s) {
            s.system[system::kMicVolume] = c.micVolume;
            s.system[system::kMicMaxVolume] = c.micMax;
        });
        std::vector<std::string> args{"set"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome o = run(device, args);
        EXPECT_EQ(o.status, c.status) << o.err;
        if (c.status != 0) {
            EXPECT_NE(o.err.find("is above its maximum"), std::string::npos) << o.err;
        }
        const sim::DeviceState after = device.engine.state();
        EXPECT_EQ(after.system[system::kMicVolume], c.expectVolume);
        EXPECT_EQ(after.system[system::kMicMaxVolume], c.expectMax);
    }
}

TEST_F(DeviceCommandTest, AChangeTheDeviceNeverAcknowledgesIsNoSuccess) {
    // Both faults carry no count, so every acknowledgement of code 3 is lost or corrupt; the
    // change is written three times and then the command gives up with exit 4.
    for (const sim::Fault& fault : {sim::Fault::silent(), sim::Fault::badChecksum()}) {
        SCOPED_TRACE(sim::describe({fault, 3, std::nullopt}));
        SimDevice device;
        device.engine.addFault({fault, 3, std::nullopt});
        const Outcome o = run(device, {"set", "musicLeft.eq[0].gain=130"});
        EXPECT_EQ(o.status, 4);
        EXPECT_EQ(o.out, "");
        EXPECT_NE(o.err.find("the link was lost"), std::string::npos) << o.err;
        EXPECT_EQ(device.engine.count(3), 3u) << "written three times";
    }
}

TEST_F(DeviceCommandTest, FaultsAimedAtEachPhase) {
    struct Case {
        const char* fault; // NAME[:ARG]@CODE[/COUNT]
        std::vector<std::string> command;
        int status;
    };
    // A clean read on its own device gives the reference file that every recovered read must
    // match; that device is gone before the cases run.
    const std::string clean = path("clean");
    {
        SimDevice device;
        ASSERT_EQ(run(device, {"read", clean}).status, 0);
    }
    const Bytes cleanRead = readFile(clean + ".dia");
    ASSERT_EQ(cleanRead.size(), kSingleModeFileSize);
    // With /1 the fault hits only the first frame of that code, and the read must recover and
    // match the clean file. Without a count it keeps hitting, and the read fails with 3 or 4 and
    // leaves no file.
    const Case cases[] = {
        {"BadChecksum@127/1", {"read"}, 0},
        {"Refuse:1@128/1", {"read"}, 0},
        {"Refuse:3@129/1", {"read"}, 0},
        {"SplitReply@130/1", {"read"}, 0},
        {"GarbagePrefix@129/1", {"read"}, 0},
        {"Silent@130/1", {"read"}, 0},
        {"Delay:300@127/1", {"read"}, 0},
        {"BadChecksum@127", {"read"}, 3},
        {"Silent@130", {"read"}, 4},
        {"HangUp@128/1", {"read"}, 4},
        {"Silent@3", {"set", "musicLeft.eq[0].gain=130"}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        SimDevice device;
        std::string error;
        const std::optional<sim::FaultRule> rule = sim::parseFaultRule(c.fault, error);
        ASSERT_TRUE(rule) << error;
        device.engine.addFault(*rule);
        const std::string file = path("faulted");
        std::vector<std::string> args = c.command;
        if (c.command.front() == "read")
            args.push_back(file);
        // A query that is never answered runs its retries in virtual time; later phases need
        // real time for the replies before them.
        FakeClock clock;
        if (!rule->count && rule->code == codeValue(CommandCode::ReadIdentity))
            cli::deviceEnvironment().clock = &clock;
        const Outcome o = run(device, args);
        // The no-pause clock is put back before the FakeClock on the stack goes out of scope at
        // the end of the loop body.
        cli::deviceEnvironment().clock = &kesmo::test::noPauseClock();
        EXPECT_EQ(o.status, c.status) << o.err;
        if (c.command.front() == "read") {
            if (c.status == 0)
                EXPECT_EQ(readFile(file + ".dia"), cleanRead) << "as a clean read gives";
            else
                EXPECT_FALSE(std::filesystem::exists(file + ".dia"));
        }
        // The file is removed after every case, so the next case's exists check sees only its own
        // output.
        std::filesystem::remove(file + ".dia");
    }
}

// A frame left over from an earlier session, just before the awaited reply, neither completes
// the exchange nor lands in the model; the command goes on as if it had not come.
TEST_F(DeviceCommandTest, StrayFramesBeforeRepliesChangeNothing) {
    // A command that waited for ever would otherwise keep the test from ending.
    cli::deviceEnvironment().sessionLimit = std::chrono::seconds(20);
    for (const test::StrayCase& c : test::strayCases()) {
        SimDevice device;
        // Each stray case gets its own SimDevice, and the lambda adds that device's port through
        // run.
        test::expectStrayCaseClean(
            c, device.engine, [&](std::vector<std::string> args) { return run(device, args); },
            path("bank"));
    }
}

// The fault a session reported against kesmo-sim, as its command line gives it.
TEST_F(DeviceCommandTest, StatusWithAStrayMeterReplyBeforeTheIdentityReply) {
    // The same 20 s session limit bounds this run, as in the stray cases above.
    cli::deviceEnvironment().sessionLimit = std::chrono::seconds(20);
    SimDevice device;
    std::string error;
    const auto rule =
        sim::parseFaultRule("GarbagePrefix:FF550E000CB9A28B747F96ADC4B59E877044@127/1", error);
    ASSERT_TRUE(rule) << error;
    device.engine.addFault(*rule);
    const Outcome o = run(device, {"status"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(device.engine.count(127), 1u) << "answered the first time";
}

// Every state of the link ends: a command whose device takes longer than the command's limit
// stops there with its exit status.
TEST_F(DeviceCommandTest, ACommandStopsAtItsOverallLimit) {
    // The first reply to code 127 is delayed by 3000 ms, three times the 1 s limit, so the command
    // stops with exit 3 and names the limit in whole seconds.
    cli::deviceEnvironment().sessionLimit = std::chrono::seconds(1);
    SimDevice device;
    device.engine.addFault({sim::Fault::delay(std::chrono::milliseconds(3000)), 127, 1});
    const Outcome o = run(device, {"status"});
    EXPECT_EQ(o.status, 3);
    EXPECT_EQ(o.err, "kesmo-cli status: no result within 1 s\n");
}

TEST_F(DeviceCommandTest, SetRefusesBytesNoParameterChangeCarries) {
    SimDevice device;
    const sim::DeviceState before = device.engine.state();
    // The valid gain change is refused along with the name, because the whole set is checked
    // before anything is sent.
    const Outcome o = run(device, {"set", "musicLeft.eq[0].gain=130", "name=Party"});
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find("name is not sent to the device by parameter changes"), std::string::npos)
        << o.err;
    EXPECT_EQ(device.engine.state().working, before.working) << "nothing is applied";
}

// The file is the device's own state with three bytes changed. After the write, the image must
// equal the file except at kFileSum, and the system block must equal the file except byte 0.
TEST_F(DeviceCommandTest, WritePutsTheFileIntoTheSimulator) {
    SimDevice device;
    const sim::DeviceState s = device.engine.state();
    Bytes file = bytesOf(s.system);
    const Bytes image = bytesOf(s.working);
    file.insert(file.end(), image.begin(), image.end());
    file[0] = 12; // the device keeps its current mode
    file[system::kMusicVolume] = 21;
    file[kSystemBlockSize + offsetOf("musicRight.eq[4].gain")] = 100;
    const std::string name = write("one.dia", file);

    const Outcome o = run(device, {"write", name});
    ASSERT_EQ(o.status, 0) << o.err;

    Bytes expectedImage(file.begin() + kSystemBlockSize, file.end());
    // kFileSum becomes the low 8 bits of the sum of all the file's image bytes, the old file-sum
    // byte included; a sum of 0x1234 gives 0x34.
    expectedImage[image::kFileSum] = static_cast<std::uint8_t>(
        std::accumulate(expectedImage.begin(), expectedImage.end(), 0u) & 0xFF);
    Bytes expectedSystem(file.begin(), file.begin() + kSystemBlockSize);
    expectedSystem[0] = s.system[0];
    const sim::DeviceState after = device.engine.state();
    EXPECT_EQ(bytesOf(after.working), expectedImage);
    EXPECT_EQ(bytesOf(after.system), expectedSystem);
}

TEST_F(DeviceCommandTest, BackupThenRestoreRoundTrips) {
    SimDevice source, target;
    source.engine.modifyState([](sim::DeviceState& s) {
        for (std::size_t n = 1; n <= kStoredModes; ++n) {
            // Stored mode n gets n at image byte 300 and in its stored system's music volume, so a
            // mode read into or restored to the wrong slot shows up.
            s.storedMode(n)[300] = static_cast<std::uint8_t>(n);
            s.storedSystem(n)[system::kMusicVolume] = static_cast<std::uint8_t>(n);
        }
    });
    const Outcome backup = run(source, {"backup", path("bank")});
    ASSERT_EQ(backup.status, 0) << backup.err;
    const Bytes file = readFile(path("bank.dat"));
    ASSERT_EQ(file.size(), kBankFileSizeNew);
    const sim::DeviceState s = source.engine.state();
    for (std::size_t n = 1; n <= kStoredModes; ++n) {
        const auto mode =
            file.begin() + static_cast<std::ptrdiff_t>(kSystemBlockSize + (n - 1) * kModeImageSize);
        EXPECT_TRUE(std::equal(s.storedMode(n).begin(), s.storedMode(n).end(), mode)) << n;
    }

    // The restore goes to a second, fresh device, so matching stored modes and systems can only
    // come from the file.
    const Outcome restore = run(target, {"restore", path("bank.dat")});
    ASSERT_EQ(restore.status, 0) << restore.err;
    const sim::DeviceState t = target.engine.state();
    EXPECT_EQ(t.storedModes, s.storedModes);
    EXPECT_EQ(t.storedSystems, s.storedSystems);
}

TEST_F(DeviceCommandTest, ExitStatusesOfFailures) {
    {
        SCOPED_TRACE("silence: no device answered after the identity retries");
        SimDevice device;
        // The fault has neither code nor count, so nothing is ever answered. The identity retries
        // run on the FakeClock, and eventually polls the engine's count of code 127 until it
        // reaches 3.
        device.engine.addFault({sim::Fault::silent(), std::nullopt, std::nullopt});
        FakeClock clock;
        cli::deviceEnvironment().clock = &clock;
        const Outcome o = run(device, {"read", path("none")});
        cli::deviceEnvironment().clock = &kesmo::test::noPauseClock();
        EXPECT_EQ(o.status, 3);
        EXPECT_EQ(o.err, "kesmo-cli read: Unable to Open Device!\n");
        EXPECT_TRUE(eventually([&] { return device.engine.count(127) == 3; }));
        EXPECT_FALSE(std::filesystem::exists(path("none.dia")));
    }
    {
        SCOPED_TRACE("a port that does not exist");
        // A port name that opens nothing gives the same exit 3 as a device that never answers.
        const Outcome o = runArgs({"--port", "kesmo-no-such-port", "read", path("none")});
        EXPECT_EQ(o.status, 3);
    }
    {
        SCOPED_TRACE("the device hangs up during the read");
        SimDevice device;
        device.engine.addFault({sim::Fault::hangUp(), 130, 1});
        const Outcome o = run(device, {"read", path("none")});
        EXPECT_EQ(o.status, 4);
        EXPECT_NE(o.err.find("the link was lost"), std::string::npos) << o.err;
    }
    {
        SCOPED_TRACE("files that cannot be read are refused before the device is contacted");
        SimDevice device;
        // The bank is one byte shorter than kBankFileSizeOld and the .dia only 10 bytes long. Both
        // are refused with exit 5, and count(127) staying 0 shows no query reached the device.
        const std::string shortBank = write("short.dat", Bytes(kBankFileSizeOld - 1, 0));
        EXPECT_EQ(run(device, {"write", path("missing.dia")}).err,
                  "kesmo-cli write: File read Error\n");
        EXPECT_EQ(run(device, {"write", write("short.dia", Bytes(10, 0))}).status, 5);
        const Outcome o = run(device, {"restore", shortBank});
        EXPECT_EQ(o.status, 5);
        EXPECT_EQ(o.err, "kesmo-cli restore: MusicFile read Error\n");
        EXPECT_EQ(device.engine.count(127), 0u);
    }
    {
        SCOPED_TRACE("a file that cannot be created");
        SimDevice device;
        // The device is read, but the output folder does not exist, so creating the file fails
        // with exit 5.
        const Outcome o = run(device, {"read", path("no/such/folder/x")});
        EXPECT_EQ(o.status, 5);
        EXPECT_EQ(o.err, "kesmo-cli read: MusicFile Write Error\n");
    }
}

// With --trace, each frame written is printed after '>' and each frame received after '<', as hex
// bytes. The first two lines are the first query and its reply, followed by at least 23 more of
// each.
TEST_F(DeviceCommandTest, TracePrintsEveryFrameBothWays) {
    SimDevice device;
    const Outcome o = run(device, {"--trace", "read", path("traced")});
    ASSERT_EQ(o.status, 0) << o.err;
    std::istringstream lines(o.out);
    std::string first, second;
    std::getline(lines, first);
    std::getline(lines, second);
    EXPECT_EQ(first, "> FF 55 03 00 7F 00 82");
    EXPECT_EQ(second, "< FF 55 04 00 7F 01 01 85");
    std::size_t written = 0, received = 0;
    for (std::string line; std::getline(lines, line);) {
        written += line.starts_with("> FF 55 ");
        received += line.starts_with("< FF 55 ");
    }
    EXPECT_GE(written, 23u) << "the rest of the 24 reads";
    EXPECT_GE(received, 23u);
    EXPECT_EQ(readFile(path("traced.dia")).size(), kSingleModeFileSize);
}

TEST_F(DeviceCommandTest, PortsListsSerialThenUsbCandidates) {
    // serialPorts and usbPaths are replaced in the device environment, which the fixture's
    // TearDown resets after the test.
    cli::deviceEnvironment().serialPorts = [] {
        return std::vector<PortEntry>{{"/dev/ttyUSB0", "", "ttyUSB0", true, "CP2102 (ttyUSB0)"},
                                      {"/dev/ttyS0", "", "ttyS0", false, "ttyS0"}};
    };
    cli::deviceEnvironment().usbPaths = [] { return std::vector<std::string>{"/dev/hidraw3"}; };
    const Outcome o = runArgs({"ports"});
    EXPECT_EQ(o.status, 0);
    // One tab-separated line per port gives the name, a description, and 1 or 0 from the
    // PortEntry's boolean. Serial entries come first in the order given, then each USB path with a
    // fixed description and 1.
    EXPECT_EQ(o.out, "ttyUSB0\tCP2102 (ttyUSB0)\t1\n"
                     "ttyS0\tttyS0\t0\n"
                     "/dev/hidraw3\tCH9326 USB bridge\t1\n");
}

} // namespace
