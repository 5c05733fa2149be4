#pragma once

#include "tests/cli/CliRun.h"
#include "tests/connection/ConnectionTestSupport.h"
#include "tools/kesmo-cli/DeviceCommands.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kesmo::test {

inline std::vector<std::uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// kesmo-cli's device commands in a fresh folder: the transport never pauses, and whatever a
// test changed in the device environment is put back after it.
struct DeviceCommandFixture : cli::testing::FileTest {
    void SetUp() override {
        FileTest::SetUp();
        cli::deviceEnvironment().clock = &noPauseClock();
    }
    void TearDown() override {
        cli::deviceEnvironment() = {};
        FileTest::TearDown();
    }
    // The command line with `--port port` first.
    cli::testing::Outcome run(const std::string& port, std::vector<std::string> args) {
        args.insert(args.begin(), {"--port", port});
        return cli::testing::runArgs(args);
    }
};

} // namespace kesmo::test
