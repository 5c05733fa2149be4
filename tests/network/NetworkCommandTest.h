#pragma once

#include "model/FieldCatalogue.h"
#include "tests/cli_device/DeviceCommandFixture.h"
#include "tests/network/Ser2net.h"

#include <chrono>
#include <future>

namespace kesmo::test {

using cli::testing::FileTest;
using cli::testing::Outcome;
using cli::testing::runArgs;

// Everything a command can change on the device.
struct Held {
    sim::ImageBytes working;
    sim::SystemBytes system;
    std::array<sim::ImageBytes, sim::kStoredModes> modes;
    std::array<sim::SystemBytes, sim::kStoredModes> systems;
    bool operator==(const Held&) const = default;
};

inline Held held(const SimDevice& device) {
    const sim::DeviceState s = device.engine.state();
    return {s.working, s.system, s.storedModes, s.storedSystems};
}

// A state with a pattern in every stored mode, 0xFF bytes among it, so that an unescaped IAC
// anywhere shows.
inline void patterned(sim::DeviceState& s) {
    for (std::size_t n = 1; n <= sim::kStoredModes; ++n) {
        for (std::size_t i = 200; i < 260; ++i)
            s.storedMode(n)[i] = static_cast<std::uint8_t>(i % 3 == 0 ? 0xFF : n + i);
        s.storedSystem(n)[10] = static_cast<std::uint8_t>(n);
    }
    s.working[300] = 0xFF;
    s.working[301] = 0xFF;
}

// The routes to a device: the pseudo-terminal itself, ser2net raw, ser2net with RFC 2217.
enum Route { kDirect, kTcp, kRfc2217, kRoutes };
constexpr const char* kRouteNames[] = {"pty", "tcp", "rfc2217"};

struct NetworkCommandTest : DeviceCommandFixture {
    std::filesystem::path dir() const { return std::filesystem::path(path(".")); }

    // One simulator per route, each behind its own line of one ser2net.
    struct Rig {
        SimDevice devices[kRoutes];
        std::unique_ptr<Ser2net> server;
        std::string ports[kRoutes];
        explicit Rig(const std::filesystem::path& dir) {
            server = std::make_unique<Ser2net>(
                std::vector<Ser2net::Line>{{devices[kTcp].path(), false},
                                           {devices[kRfc2217].path(), true}},
                dir);
            ports[kDirect] = devices[kDirect].path();
            ports[kTcp] = server->address(0);
            ports[kRfc2217] = server->address(1);
        }
    };
};

} // namespace kesmo::test
