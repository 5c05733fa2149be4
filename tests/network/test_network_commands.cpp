/*
 * Runs each command-line command against three simulated devices, one reached directly and two
 * through ser2net, and checks that every route ends the same way as the direct one. The first test
 * compares device state and written files after each step. The second installs the same simulator
 * fault on every route and compares exit status and error text. Because the route loop starts at
 * kDirect, the direct result for a step exists before any other route is compared with it.
 */
#include "tests/network/NetworkCommandTest.h"
#include "tests/support/FakeClock.h"

#include <algorithm>
#include <future>

using namespace kesmo;
using namespace kesmo::test;

namespace {

using Steady = std::chrono::steady_clock;

TEST_F(NetworkCommandTest, EveryCommandGivesWhatItGivesOnThePortItself) {
    Rig rig(dir());
    for (SimDevice& d : rig.devices)
        d.engine.modifyState(patterned);

    // Each step on each route; files and simulator states must match the direct route's.
    const std::string preset = path("preset.dia");
    const std::string bank = path("ff.dat");
    {
        // A separate simulator makes the preset and the bank used by write and restore. Every one
        // of its stored modes is filled with 0xFF, so restore sends that byte throughout.
        SimDevice source;
        source.engine.modifyState([](sim::DeviceState& s) {
            s.working[400] = 0x42;
            for (std::size_t n = 1; n <= sim::kStoredModes; ++n)
                s.storedMode(n).fill(0xFF);
        });
        ASSERT_EQ(run(source.path(), {"read", preset}).status, 0);
        ASSERT_EQ(run(source.path(), {"backup", bank}).status, 0);
    }
    struct Step {
        const char* what;
        std::vector<std::string> args; // {} stands for the route's own output file
        const char* output;
    };
    const Step steps[] = {
        {"read", {"read"}, ".dia"},
        {"set", {"set", "musicLeft.eq[0].gain=130", "system.musicVolume=40"}, nullptr},
        {"write", {"write", preset}, nullptr},
        {"backup", {"backup"}, ".dat"},
        {"restore a bank full of 0xFF", {"restore", bank}, nullptr},
        {"backup of the bank full of 0xFF", {"backup"}, ".dat"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        for (int route = 0; route < kRoutes; ++route) {
            SCOPED_TRACE(kRouteNames[route]);
            std::vector<std::string> args = step.args;
            // Steps that write a file get a per-route base name such as "tcp_backup", and the
            // command adds the extension given in output.
            if (step.output)
                args.push_back(path(std::string(kRouteNames[route]) + "_" + step.what));
            const Outcome o = run(rig.ports[route], args);
            ASSERT_EQ(o.status, 0) << o.err;
            EXPECT_EQ(o.out, "");
            EXPECT_EQ(held(rig.devices[route]), held(rig.devices[kDirect]));
            if (step.output) {
                EXPECT_EQ(readFile(args.back() + step.output),
                          readFile(path(std::string("pty_") + step.what) + step.output));
            }
        }
    }
    // After banks full of 0xFF are restored through telnet, at most seven bytes of each stored
    // mode may differ from 0xFF.
    const sim::DeviceState after = rig.devices[kRfc2217].engine.state();
    for (std::size_t n = 1; n <= sim::kStoredModes; ++n)
        EXPECT_GT(std::count(after.storedMode(n).begin(), after.storedMode(n).end(), 0xFF),
                  static_cast<long>(sim::kImageSize) - 8)
            << "mode " << n << " full of 0xFF came through telnet";
}

TEST_F(NetworkCommandTest, SimulatorFaultsBehindSer2netActAsOnTheLocalPort) {
    struct Case {
        const char* fault;
        std::vector<std::string> command;
        bool virtualTime; // an identity never answered runs its retries in virtual time
    };
    const Case cases[] = {
        {"Silent", {"read"}, true},
        {"Silent@130", {"read"}, false},
        {"Silent@3", {"set", "musicLeft.eq[0].gain=130"}, false},
        {"HangUp@128/1", {"read"}, false},
        {"HangUp@130/1", {"backup"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        std::string error;
        const std::optional<sim::FaultRule> rule = sim::parseFaultRule(c.fault, error);
        ASSERT_TRUE(rule) << error;
        // A new rig per case keeps one case's fault away from the next.
        Rig rig(dir());
        Outcome outcomes[kRoutes];
        for (int route = 0; route < kRoutes; ++route) {
            SCOPED_TRACE(kRouteNames[route]);
            rig.devices[route].engine.addFault(*rule);
            std::vector<std::string> args = c.command;
            // Single-word commands get an output path, so the checks below can show that no file
            // was left behind.
            const std::string file = path(std::string("faulted_") + kRouteNames[route]);
            if (args.size() == 1)
                args.push_back(file);
            FakeClock clock;
            if (c.virtualTime)
                cli::deviceEnvironment().clock = &clock;
            outcomes[route] = run(rig.ports[route], args);
            // The clock is put back after every run, so a FakeClock never outlives its scope.
            cli::deviceEnvironment().clock = &kesmo::test::noPauseClock();
            EXPECT_NE(outcomes[route].status, 0);
            EXPECT_EQ(outcomes[route].status, outcomes[kDirect].status) << outcomes[route].err;
            EXPECT_EQ(outcomes[route].err, outcomes[kDirect].err);
            EXPECT_FALSE(std::filesystem::exists(file + ".dia"));
            EXPECT_FALSE(std::filesystem::exists(file + ".dat"));
        }
    }
}

} // namespace
