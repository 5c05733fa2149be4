/*
 * Turns COM device descriptions into ports by the name in parentheses, e.g. "USB Serial Device
 * (COM3)" gives COM3, opened as \\.\COM3.
 */
#include "platform/ComPorts.h"

namespace kesmo {

std::vector<TtyPort> comPortsOf(const std::vector<ComDevice>& devices) {
    std::vector<TtyPort> ports;
    for (const ComDevice& d : devices) {
        const std::string& shown = d.friendlyName.empty() ? d.description : d.friendlyName;
        const auto open = shown.find('(');
        const auto close = open == std::string::npos ? open : shown.find(')', open + 1);
        // No parenthesis pair, or an empty "()", means the device is not a port.
        if (close == std::string::npos || close == open + 1)
            continue;
        TtyPort port;
        port.name = shown.substr(open + 1, close - open - 1);
        port.devicePath = "\\\\.\\" + port.name;
        port.usb = d.location.find("USB") != std::string::npos;
        port.friendlyName = shown;
        ports.push_back(std::move(port));
    }
    return ports;
}

} // namespace kesmo
