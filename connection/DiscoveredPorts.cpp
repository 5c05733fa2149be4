/*
 * Builds the lists of ports Connect tries. A preferred serial name comes first, followed by the
 * discovered serial names and the USB bridge paths. Ports come from the Sources functions when
 * they are set, and from system discovery otherwise. In preferred-only mode the list holds just
 * the preferred name and no USB paths.
 */
#include "connection/DiscoveredPorts.h"

#include "devicelink/UsbPort.h"

namespace kesmo {

DiscoveredPorts::DiscoveredPorts(std::string preferred, bool preferredOnly, Sources sources)
    : m_preferred(std::move(preferred)), m_preferredOnly(preferredOnly && !m_preferred.empty()),
      m_sources(std::move(sources)) {}

std::vector<PortEntry> DiscoveredPorts::discoveredSerial() const {
    return m_sources.serial ? m_sources.serial() : discoverPorts(false);
}

std::vector<std::string> DiscoveredPorts::discoveredUsb() const {
    if (m_sources.usb)
        return m_sources.usb();
    std::vector<std::string> paths;
    UsbPort::enumerate(paths);
    return paths;
}

std::vector<std::string> DiscoveredPorts::serialPorts() {
    std::vector<std::string> names;
    if (!m_preferred.empty())
        names.push_back(m_preferred);
    if (m_preferredOnly)
        return names;
    // A port without a name cannot be opened; the one asked for is tried once.
    for (const PortEntry& entry : discoveredSerial())
        if (!entry.portName.empty() && entry.portName != m_preferred)
            names.push_back(entry.portName);
    return names;
}

std::vector<std::string> DiscoveredPorts::usbPaths() {
    if (m_preferredOnly)
        return {};
    return discoveredUsb();
}

} // namespace kesmo
