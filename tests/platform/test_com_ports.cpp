/*
 * Checks that comPortsOf turns SetupAPI device records into serial ports. The COM name comes from
 * the friendly name, or from the description when the friendly name is empty. The device path is
 * that name under \\.\, and records whose text gives no usable COM name are dropped.
 */
#include "platform/ComPorts.h"

#include <gtest/gtest.h>

using namespace kesmo;

namespace {

// What SetupAPI gives for the COM-port interface class, as the ports it makes.
TEST(ComPortsTest, FriendlyNamesGivePortNamesAndLocationsTheUsbFlag) {
    // The last three records are expected to be dropped: the friendly name gives no COM name even
    // where the description does, has empty brackets first, or leaves its bracket unclosed.
    const std::vector<ComDevice> devices = {
        {"\\\\?\\acpi#pnp0501#1#{86e0d1e0}", "Communications Port (COM1)", "Communications Port",
         ""},
        {"\\\\?\\usb#vid_1a86&pid_7523#5&1#{86e0d1e0}", "USB-SERIAL CH340 (COM12)",
         "USB-SERIAL CH340", "USB Serial Converter"},
        {"\\\\?\\a", "", "Bluetooth 链接上的标准串行 (COM7)", "Port_#0001.Hub_#0002"},
        {"\\\\?\\b", "Modem without a port name", "Modem (COM9)", ""},
        {"\\\\?\\c", "Empty () then (COM4)", "", ""},
        {"\\\\?\\d", "Unclosed (COM5", "", "USB"},
    };
    const std::vector<TtyPort> ports = comPortsOf(devices);
    ASSERT_EQ(ports.size(), 3u);
    EXPECT_EQ(ports[0].name, "COM1");
    EXPECT_EQ(ports[0].devicePath, "\\\\.\\COM1");
    EXPECT_FALSE(ports[0].usb);
    EXPECT_EQ(ports[0].friendlyName, "Communications Port (COM1)");
    EXPECT_EQ(ports[1].name, "COM12");
    EXPECT_EQ(ports[1].devicePath, "\\\\.\\COM12");
    EXPECT_TRUE(ports[1].usb);
    EXPECT_EQ(ports[1].friendlyName, "USB-SERIAL CH340 (COM12)");
    // No friendly name: the description stands in, Chinese and all.
    EXPECT_EQ(ports[2].name, "COM7");
    EXPECT_EQ(ports[2].friendlyName, "Bluetooth 链接上的标准串行 (COM7)");
    EXPECT_FALSE(ports[2].usb);
}

} // namespace
