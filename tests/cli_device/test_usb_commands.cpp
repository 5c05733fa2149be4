/*
 * Runs kesmo-cli with no serial ports listed, so every command reaches the simulator engine
 * through a fake CH9326 USB bridge. SetUp plugs the bridge in at kBridgePath, forwards its traffic
 * at that path to the engine, and installs it as the CH9326 backend. TearDown removes the backend
 * and resets the device environment. The tests check that ports lists the bridge, that read and
 * set travel through it, and that stray frames arriving before replies leave the device unchanged.
 */
#include "model/FieldCatalogue.h"
#include "model/Presets.h"
#include "platform/Ch9326.h"
#include "tests/cli/CliRun.h"
#include "tests/cli_device/StrayFrames.h"
#include "tests/connection/ConnectionTestSupport.h"
#include "tests/e2e/SimBridge.h"
#include "tests/support/FakeCh9326Bridge.h"
#include "tools/kesmo-cli/DeviceCommands.h"

#include <fstream>
#include <memory>

using namespace kesmo;
using namespace kesmo::layout;
using kesmo::cli::testing::FileTest;
using kesmo::cli::testing::Outcome;
using kesmo::cli::testing::runArgs;

namespace {

using Bytes = std::vector<std::uint8_t>;
// plugIn and forwardToEngine must name the same path, or the bridge's traffic never reaches the
// engine.
constexpr const char* kBridgePath = "/dev/hidraw7";

// kesmo-cli with no serial port at all and the simulator behind a CH9326 bridge.
struct UsbCommandTest : FileTest {
    // The same bridge object is handed to setCh9326Backend, so it is held by a shared_ptr.
    std::shared_ptr<FakeCh9326Bridge> bridge = std::make_shared<FakeCh9326Bridge>();
    sim::Engine engine;

    void SetUp() override {
        FileTest::SetUp();
        cli::deviceEnvironment().clock = &kesmo::test::noPauseClock();
        cli::deviceEnvironment().serialPorts = [] { return std::vector<PortEntry>{}; };
        bridge->plugIn({.path = kBridgePath});
        test::forwardToEngine(*bridge, kBridgePath, engine);
        setCh9326Backend(bridge);
    }
    void TearDown() override {
        setCh9326Backend(nullptr);
        cli::deviceEnvironment() = {};
        FileTest::TearDown();
    }
};

// Reads the whole file as raw bytes, with no newline translation.
Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

TEST_F(UsbCommandTest, PortsListsTheBridge) {
    const Outcome o = runArgs({"ports"});
    EXPECT_EQ(o.status, 0);
    EXPECT_NE(o.out.find("CH9326 USB bridge"), std::string::npos) << o.out;
}

TEST_F(UsbCommandTest, ReadAndSetGoThroughTheBridge) {
    engine.modifyState([](sim::DeviceState& s) {
        s.working[image::kSceneSelect] = 0; // what the program holds before the read
        // A non-zero byte the read must carry through into the saved file.
        s.working[700] = 0x42;
    });
    const Outcome read = runArgs({"read", path("usb")});
    ASSERT_EQ(read.status, 0) << read.err;
    const sim::DeviceState s = engine.state();
    // The saved .dia file is the system block followed by the working image.
    Bytes expected(s.system.begin(), s.system.end());
    expected.insert(expected.end(), s.working.begin(), s.working.end());
    EXPECT_EQ(readFile(path("usb.dia")), expected);

    const std::size_t gain = findField("musicLeft.eq[1].gain")->offset;
    const Outcome set = runArgs({"set", "musicLeft.eq[1].gain=131"});
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(engine.state().working[gain], 131);
}

TEST_F(UsbCommandTest, StrayFramesBeforeRepliesChangeNothing) {
    // Allows each stray-frame session up to 40 seconds.
    cli::deviceEnvironment().sessionLimit = std::chrono::seconds(40);
    const sim::DeviceState initial = engine.state();
    for (const test::StrayCase& c : test::strayCases()) {
        // Clears faults and puts the first state back so that each case starts from the same
        // device.
        engine.clearFaults();
        engine.setState(initial);
        test::expectStrayCaseClean(
            c, engine, [&](const std::vector<std::string>& args) { return runArgs(args); },
            path("bank"));
    }
}

} // namespace
