#pragma once

#include "connection/PortCandidates.h"
#include "devicelink/PortDiscovery.h"

#include <functional>
#include <string>
#include <vector>

namespace kesmo {

// The ports Connect tries, for the editor and kesmo-cli alike: a port asked for first (alone,
// when `preferredOnly`), then the named serial ports discovery finds and the CH9326 bridges.
class DiscoveredPorts final : public PortCandidates {
public:
    // Where the ports come from; an empty function asks the system.
    struct Sources {
        std::function<std::vector<PortEntry>()> serial;
        std::function<std::vector<std::string>()> usb;
    };
    explicit DiscoveredPorts(std::string preferred = {}, bool preferredOnly = false,
                             Sources sources = {});

    std::vector<std::string> serialPorts() override;
    std::vector<std::string> usbPaths() override;

    // What discovery finds, unfiltered.
    std::vector<PortEntry> discoveredSerial() const;
    std::vector<std::string> discoveredUsb() const;

private:
    std::string m_preferred;
    bool m_preferredOnly;
    Sources m_sources;
};

} // namespace kesmo
