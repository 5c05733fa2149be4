/*
 * Checks how DiscoveredPorts merges a preferred port, an only flag and two discovery functions
 * (serial PortEntry records and USB bridge paths) into the lists a connection tries. Entries with
 * empty names are left out, and a preferred port goes first without being repeated. With only set
 * and a port asked for, that port stands alone and the bridge list is empty. discoveredSerial
 * still returns every serial entry found.
 */
#include "connection/DiscoveredPorts.h"

#include <gtest/gtest.h>

namespace kesmo {
namespace {

using Names = std::vector<std::string>;

TEST(DiscoveredPorts, ThePortAskedForComesFirstOnceAndAloneWhenOnlyIt) {
    const DiscoveredPorts::Sources found{
        [] {
            // The second entry has empty name fields, so the expected serialPorts lists leave it
            // out.
            return std::vector<PortEntry>{{"/dev/ttyUSB0", "ttyUSB0", "ttyUSB0", true, "USB"},
                                          {"/dev/ttyX", "", "", false, "no name"},
                                          {"/dev/ttyS1", "ttyS1", "ttyS1", false, "COM"}};
        },
        [] { return Names{"/dev/hidraw3"}; }};
    // Each case gives the preferred port, the only flag and the serial and USB lists expected.
    const struct {
        const char* what;
        std::string preferred;
        bool only;
        Names serial, usb;
    } cases[] = {
        {"discovery's order, unnamed ports dropped",
         "",
         false,
         {"ttyUSB0", "ttyS1"},
         {"/dev/hidraw3"}},
        {"the editor's --port first, not twice",
         "ttyS1",
         false,
         {"ttyS1", "ttyUSB0"},
         {"/dev/hidraw3"}},
        {"a network address first",
         "tcp://10.0.0.5:4001",
         false,
         {"tcp://10.0.0.5:4001", "ttyUSB0", "ttyS1"},
         {"/dev/hidraw3"}},
        {"kesmo-cli's --port alone, no bridge",
         "tcp://10.0.0.5:4001",
         true,
         {"tcp://10.0.0.5:4001"},
         {}},
        {"only, with nothing asked for, is discovery",
         "",
         true,
         {"ttyUSB0", "ttyS1"},
         {"/dev/hidraw3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DiscoveredPorts ports(c.preferred, c.only, found);
        EXPECT_EQ(ports.serialPorts(), c.serial);
        EXPECT_EQ(ports.usbPaths(), c.usb);
        EXPECT_EQ(ports.discoveredSerial().size(), 3u) << "the ports command sees them all";
    }
}

} // namespace
} // namespace kesmo
