#pragma once

#include "platform/TtyPorts.h"

#include <string>
#include <vector>

namespace kesmo {

// A device of the COM-port interface class as Windows describes it.
struct ComDevice {
    std::string interfacePath;
    std::string friendlyName; // empty when it has none
    std::string description;  // the device description, in place of a missing friendly name
    std::string location;     // location information
};

// The ports among them, in the order given: the port name is the text between the first "(" of
// the friendly name (else the description) and the following ")"; a device without one is not
// a port. The USB flag is set when the location mentions "USB". Ports open as "\\.\" followed by
// the port name, as Connect opens them.
std::vector<TtyPort> comPortsOf(const std::vector<ComDevice>& devices);

} // namespace kesmo
