#pragma once

#include <string>
#include <vector>

namespace kesmo {

// Where Connect finds the ports to try, fresh for every Connect.
class PortCandidates {
public:
    virtual ~PortCandidates() = default;
    // Port names (or paths) from serial port discovery, in its order.
    virtual std::vector<std::string> serialPorts() = 0;
    // Device paths of the USB bridges found.
    virtual std::vector<std::string> usbPaths() = 0;
};

} // namespace kesmo
