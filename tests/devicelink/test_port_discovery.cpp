/*
 * Checks how serial ports are found and named: portNameOf takes a port name out of a friendly
 * name, completeEntry fills empty fields of a PortEntry, splitPortList cuts an extra-port list,
 * and discoverPorts walks a sysfs tree built by SysfsTree. The Discovery fixture builds one USB
 * serial device, one pnp serial device and several virtual ttys, and its options() pass that
 * tree's root together with an extra-port list. Extra ports are listed first, and when the probe
 * is asked for it drops paths that do not open.
 */
#include "devicelink/PortDiscovery.h"
#include "tests/platform/SysfsTree.h"

#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

namespace kesmo {
namespace {

using testing::SysfsTree;

// Only the first parenthesised pair counts, so "A (B) (C)" gives "B". An unclosed pair, empty
// parentheses or no parentheses at all give an empty name.
TEST(PortName, TextBetweenTheFirstParentheses) {
    const struct {
        const char* friendly;
        const char* port;
    } cases[] = {
        {"USB Serial (ttyUSB0)", "ttyUSB0"},
        {"Communications Port (COM7)", "COM7"},
        {"A (B) (C)", "B"},
        {"(ttyS0)", "ttyS0"},
        {"no parentheses", ""},
        {"open only (ttyS0", ""},
        {"empty ()", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(portNameOf(c.friendly), c.port) << c.friendly;
    }
}

// The fields are in the order devicePath, shortName, portName, usb, friendlyName. An empty
// portName takes shortName, and an empty friendlyName takes portName. In the one usb case the
// parenthesised tail is dropped ("USB Serial (ttyUSB0)" gives "USB Serial"), non-usb names are
// copied as they stand, and a friendlyName already set is kept.
TEST(CompleteEntry, EmptyFieldsAreFilledIn) {
    const struct {
        PortEntry in;
        const char* portName;
        const char* friendlyName;
    } cases[] = {
        {{"/dev/ttyS0", "ttyS0", "", false, ""}, "ttyS0", "ttyS0"},
        {{"/dev/ttyS0", "ttyS0", "ttyS1", false, ""}, "ttyS1", "ttyS1"},
        {{"", "x", "USB Serial (ttyUSB0)", true, ""}, "USB Serial (ttyUSB0)", "USB Serial"},
        {{"", "", "A (B) tail", false, ""}, "A (B) tail", "A (B) tail"},
        {{"", "", " (B)", false, ""}, " (B)", " (B)"},
        {{"", "", "A (B) (C)", false, ""}, "A (B) (C)", "A (B) (C)"},
        {{"", "", "A (B)", false, "kept (X)"}, "A (B)", "kept (X)"},
    };
    for (const auto& c : cases) {
        PortEntry entry = c.in;
        completeEntry(entry);
        EXPECT_EQ(entry.portName, c.portName);
        EXPECT_EQ(entry.friendlyName, c.friendlyName) << c.in.portName;
    }
}

class Discovery : public ::testing::Test {
protected:
    void SetUp() override {
        // This builds two real ports and five virtual ttys, and ListsTheSystemsSerialPorts expects
        // only the two real ones, so discovery must skip the virtual ttys.
        sys.usbSerial("ttyUSB0", 1, "USB Serial", "ch341-uart");
        sys.driver("devices/pnp0/00:01", "pnp", "serial");
        sys.tty("ttyS0", "devices/pnp0/00:01");
        for (const char* name : {"tty", "tty0", "tty1", "console", "ptmx"}) {
            sys.virtualTty(name);
        }
    }

    // A given list, even an empty one, is passed as the extra ports. ExtraPortsFromTheEnvironment
    // passes std::nullopt instead, which makes discovery read kExtraPortsVariable.
    DiscoveryOptions options(std::string extra = "") const {
        return {sys.root(), std::move(extra)};
    }

    SysfsTree sys;
};

TEST_F(Discovery, ListsTheSystemsSerialPorts) {
    const auto entries = discoverPorts(false, options());
    // The USB port comes first, then the pnp one.
    ASSERT_EQ(entries.size(), 2u);

    EXPECT_EQ(entries[0].devicePath, "/dev/ttyUSB0");
    EXPECT_EQ(entries[0].shortName, "ttyUSB0");
    EXPECT_EQ(entries[0].portName, "ttyUSB0");
    EXPECT_TRUE(entries[0].usb);
    EXPECT_EQ(entries[0].friendlyName, "USB Serial (ttyUSB0)");

    EXPECT_EQ(entries[1].devicePath, "/dev/ttyS0");
    EXPECT_EQ(entries[1].portName, "ttyS0");
    EXPECT_FALSE(entries[1].usb);
    // A non-USB port is named after its driver, "serial", with the port name in parentheses.
    EXPECT_EQ(entries[1].friendlyName, "serial (ttyS0)");
}

TEST_F(Discovery, ExtraPortsComeFirst) {
    // The colon split gives three extras, and the empty item between "::" is dropped. The bare
    // name becomes /dev/ttyUSB0 and merges with the discovered ttyUSB0, so three extras plus ttyS0
    // make four entries.
    const auto entries = discoverPorts(false, options("/dev/pts/7::/tmp/sim-b:ttyUSB0"));
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].devicePath, "/dev/pts/7");
    EXPECT_EQ(entries[0].portName, "/dev/pts/7");
    EXPECT_EQ(entries[0].friendlyName, "/dev/pts/7");
    EXPECT_FALSE(entries[0].usb);
    EXPECT_EQ(entries[1].portName, "/tmp/sim-b");
    EXPECT_EQ(entries[2].devicePath, "/dev/ttyUSB0") << "a name becomes a /dev path";
    EXPECT_EQ(entries[2].portName, "ttyUSB0");
    EXPECT_EQ(entries[3].portName, "ttyS0") << "ttyUSB0 is not listed twice";
}

TEST(PortList, SplitsOnSemicolonsAndSpacesElseOnColons) {
    struct Case {
        const char* list;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"/dev/pts/7::/tmp/sim-b:ttyUSB0", {"/dev/pts/7", "/tmp/sim-b", "ttyUSB0"}},
        {"tcp://10.0.0.5:4001", {"tcp://10.0.0.5:4001"}},
        {"tcp://10.0.0.5:4001;rfc2217://[::1]:4002",
         {"tcp://10.0.0.5:4001", "rfc2217://[::1]:4002"}},
        {" ttyUSB0\t/dev/pts/3 ;; tcp://room-7.local:4001\n",
         {"ttyUSB0", "/dev/pts/3", "tcp://room-7.local:4001"}},
        {"/dev/pts/1;/dev/pts/2", {"/dev/pts/1", "/dev/pts/2"}},
        {"/tmp/a:b c", {"/tmp/a:b", "c"}},
        {"", {}},
        {" ; ", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        EXPECT_EQ(splitPortList(c.list), c.names);
    }
}

TEST_F(Discovery, AddressesAreListedAsTheyStandAndNeverProbed) {
    const std::string list = "tcp://127.0.0.1:1 rfc2217://[::1]:2;ttyUSB0";
    // This runs with and without the probe. Both addresses keep their place and text even when
    // probing, although probing drops /dev paths that fail to open.
    for (const bool probe : {false, true}) {
        const auto entries = discoverPorts(probe, options(list));
        ASSERT_GE(entries.size(), 2u);
        EXPECT_EQ(entries[0].devicePath, "tcp://127.0.0.1:1");
        EXPECT_EQ(entries[0].portName, "tcp://127.0.0.1:1");
        EXPECT_EQ(entries[0].friendlyName, "tcp://127.0.0.1:1");
        EXPECT_EQ(entries[1].devicePath, "rfc2217://[::1]:2");
    }
}

TEST_F(Discovery, ExtraPortsFromTheEnvironment) {
    const char* before = std::getenv(kExtraPortsVariable);
    // The variable is saved here and put back at the end, so later tests in the process see it
    // unchanged.
    const std::optional<std::string> saved =
        before ? std::optional<std::string>(before) : std::nullopt;

    ASSERT_EQ(::setenv(kExtraPortsVariable, "/dev/pts/9", 1), 0);
    const auto entries = discoverPorts(false, {sys.root(), std::nullopt});
    // One extra from the environment plus the two discovered ports.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].portName, "/dev/pts/9");

    ::unsetenv(kExtraPortsVariable);
    EXPECT_EQ(discoverPorts(false, {sys.root(), std::nullopt}).size(), 2u);
    if (saved) {
        ::setenv(kExtraPortsVariable, saved->c_str(), 1);
    }
}

TEST_F(Discovery, MissingTreeGivesAnEmptyList) {
    // A missing sysfs root yields no discovered ports, but the extras are still listed.
    EXPECT_TRUE(discoverPorts(false, {"/nonexistent/kesmo-sysfs", ""}).empty());
    EXPECT_EQ(discoverPorts(false, {"/nonexistent/kesmo-sysfs", "/dev/pts/3"}).size(), 1u);
}

TEST_F(Discovery, ProbeDropsPortsThatDoNotOpen) {
    // A real pseudo-terminal gives one extra path that opens; grantpt and unlockpt make its slave
    // side usable.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string slave = ::ptsname(master);

    // Two extras plus the two discovered ports.
    const auto all = discoverPorts(false, options(slave + ":/nonexistent/tty"));
    EXPECT_EQ(all.size(), 4u) << "without the probe nothing is opened";
    const auto opened = discoverPorts(true, options(slave + ":/nonexistent/tty"));
    ASSERT_FALSE(opened.empty());
    // Only the pty and the missing path are checked here.
    EXPECT_EQ(opened[0].devicePath, slave);
    for (const auto& e : opened) {
        EXPECT_NE(e.devicePath, "/nonexistent/tty");
    }
    ::close(master);
}

} // namespace
} // namespace kesmo
