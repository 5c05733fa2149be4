#pragma once

#include "model/FieldCatalogue.h"
#include "model/ModeImage.h"
#include "model/Presets.h"
#include "sim/Engine.h"
#include "tests/cli/CliRun.h"
#include "tests/cli_device/DeviceCommandFixture.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kesmo::test {

// What an earlier client's session can leave in a device server for the next client: the
// meter reply of a trace taken behind ser2net, and a mode reply (every image byte 0x5A) for the
// working mode or for stored mode 21.
inline sim::Bytes strayMeterReply() {
    return *sim::fromHex("FF550E000CB9A28B747F96ADC4B59E877044");
}
inline sim::Bytes strayModeReply(std::uint8_t n) {
    sim::Bytes data(1 + layout::kModeImageSize, 0x5A);
    data[0] = n;
    return sim::makeFrame(130, data);
}

struct StrayCase {
    std::string what;
    sim::FaultRule fault;
    std::vector<std::string> command;
};

// Each stray written just before the identity reply, before the mode replies of a bank read
// (the working mode's and the first ten stored modes') and before a change's acknowledgement.
// Stored mode 21 is the stray mode of the bank read: a working mode there would be the reply
// to the read of the working mode itself.
inline std::vector<StrayCase> strayCases() {
    const std::vector<std::string> set = {"set", "musicLeft.eq[0].gain=130",
                                          "musicLeft.eq[1].gain=131"};
    std::vector<StrayCase> out;
    for (const bool meter : {true, false}) {
        const std::string name = meter ? "a meter reply" : "a mode reply";
        const sim::Bytes stray = meter ? strayMeterReply() : strayModeReply(0);
        const sim::Bytes bankStray = meter ? strayMeterReply() : strayModeReply(21);
        out.push_back({name + " before the identity reply",
                       {sim::Fault::garbagePrefix(stray), 127, 1},
                       {"status"}});
        out.push_back({name + " before the mode replies of a bank read",
                       {sim::Fault::garbagePrefix(bankStray), 130, 11},
                       {"backup"}});
        out.push_back({name + " before a change's acknowledgement",
                       {sim::Fault::garbagePrefix(stray), 3, 1},
                       set});
    }
    return out;
}

// Runs the case's command on a device whose engine has the fault, through `run` (which adds
// the port), and checks what an undisturbed command gives: success, nothing on the error
// stream, and what the command read or wrote holds the device's bytes and none of the stray's.
inline void
expectStrayCaseClean(const StrayCase& c, sim::Engine& engine,
                     const std::function<cli::testing::Outcome(std::vector<std::string>)>& run,
                     const std::string& bankFile) {
    SCOPED_TRACE(c.what);
    const sim::DeviceState before = engine.state();
    engine.addFault(c.fault);
    std::vector<std::string> args = c.command;
    if (args.front() == "backup")
        args.push_back(bankFile);
    const cli::testing::Outcome o = run(args);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_TRUE(engine.faults().empty()) << "the stray was written";
    const sim::DeviceState after = engine.state();
    if (args.front() == "status") {
        std::string name(before.working.begin(), before.working.begin() + layout::image::kNameSize);
        name.erase(name.find_last_not_of(' ') + 1);
        EXPECT_EQ(o.out, "identity " + std::to_string(before.perModeSystemBlocks) + "," +
                             std::to_string(before.storeAllowed) + "\nmode " +
                             std::to_string(before.system[layout::system::kCurrentMode]) +
                             "\nname " + name + "\n");
    } else if (args.front() == "backup") {
        const std::vector<std::uint8_t> file = readFile(bankFile + ".dat");
        ASSERT_EQ(file.size(), kBankFileSizeNew);
        for (std::size_t n = 1; n <= layout::kStoredModes; ++n) {
            const auto mode =
                file.begin() + static_cast<std::ptrdiff_t>(layout::kSystemBlockSize +
                                                           (n - 1) * layout::kModeImageSize);
            EXPECT_TRUE(std::equal(before.storedMode(n).begin(), before.storedMode(n).end(), mode))
                << "stored mode " << n;
        }
        std::filesystem::remove(bankFile + ".dat");
    } else {
        sim::ImageBytes expected = before.working;
        expected[findField("musicLeft.eq[0].gain")->offset] = 130;
        expected[findField("musicLeft.eq[1].gain")->offset] = 131;
        EXPECT_EQ(after.working, expected) << "both changes arrived, and nothing else";
        EXPECT_EQ(after.system, before.system);
    }
    EXPECT_EQ(after.storedModes, before.storedModes);
}

} // namespace kesmo::test
