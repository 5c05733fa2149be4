/*
 * Builds the list of ports a user can choose from: names given in the options or the environment
 * come first, then ports from the tty listing whose friendly name holds a port name in
 * parentheses. Every entry then gets defaults for missing names, and when probing is asked for,
 * entries that fail to open are dropped, network addresses excepted. Any exception yields an empty
 * list.
 */
#include "devicelink/PortDiscovery.h"

#include "platform/NetworkLine.h"
#include "platform/TtyPorts.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace kesmo {

namespace {

// Options take precedence over the environment variable; each name becomes an entry with no
// friendly name, not marked USB, and serves as both short name and port name.
std::vector<PortEntry> extraPorts(const DiscoveryOptions& options) {
    std::string list;
    if (options.extraPorts) {
        list = *options.extraPorts;
    } else if (const char* value = std::getenv(kExtraPortsVariable)) {
        list = value;
    }
    std::vector<PortEntry> entries;
    for (const std::string& name : splitPortList(list))
        entries.push_back({portPath(name), name, name, false, {}});
    return entries;
}

// A network address is kept unprobed: connecting may take seconds, and a serial device server
// may hand the line to the newest client.
bool opensForReadAndWrite(const std::string& devicePath) {
    if (hasLineScheme(devicePath))
        return true;
    return makeSerialLine()->open(devicePath).ok();
}

} // namespace

// With any ';' or whitespace, or a "://", names split on ';' and whitespace; otherwise on ':'. So
// "a:b" and "a; b" both give a and b, an address with "://" stays whole, and empty pieces are
// dropped.
std::vector<std::string> splitPortList(std::string_view list) {
    const auto separator = [](char c) {
        return c == ';' || std::isspace(static_cast<unsigned char>(c)) != 0;
    };
    // A lone address holds ":" of its own and must not be cut there.
    const bool newRule = std::any_of(list.begin(), list.end(), separator) ||
                         list.find("://") != std::string_view::npos;
    std::vector<std::string> names;
    std::size_t start = 0;
    // The <= lets the piece after the last separator be taken; start then moves past each
    // separator.
    while (start <= list.size()) {
        std::size_t end = start;
        while (end < list.size() && (newRule ? !separator(list[end]) : list[end] != ':'))
            ++end;
        if (end > start)
            names.emplace_back(list.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

// The text inside the first parenthesised pair, so "Serial (ttyS0)" gives "ttyS0"; empty when
// either bracket is missing.
std::string portNameOf(std::string_view friendlyName) {
    const auto open = friendlyName.find('(');
    if (open == std::string_view::npos) {
        return {};
    }
    const auto close = friendlyName.find(')', open + 1);
    if (close == std::string_view::npos) {
        return {};
    }
    return std::string(friendlyName.substr(open + 1, close - open - 1));
}

void completeEntry(PortEntry& entry) {
    if (entry.portName.empty()) {
        entry.portName = entry.shortName;
    }
    // The friendly name falls back to the port name less a trailing " (...)", so "Dev (x)" gives
    // "Dev"; cut > 0 keeps a name that starts with " (" whole.
    if (entry.friendlyName.empty()) {
        entry.friendlyName = entry.portName;
        const auto cut = entry.friendlyName.find(" (");
        if (cut != std::string::npos && cut > 0 &&
            entry.friendlyName.find(')') == entry.friendlyName.size() - 1) {
            entry.friendlyName.resize(cut);
        }
    }
}

std::vector<PortEntry> discoverPorts(bool probe, const DiscoveryOptions& options) {
    try {
        std::vector<PortEntry> entries = extraPorts(options);
        const std::size_t extras = entries.size();
        // Duplicates are checked only against the extra entries; a tty port whose friendly name
        // holds no parenthesised port name is left out.
        for (const TtyPort& port : listTtyPorts(options.sysfsRoot)) {
            const bool listed =
                std::any_of(entries.begin(), entries.begin() + static_cast<long>(extras),
                            [&](const PortEntry& e) { return e.devicePath == port.devicePath; });
            std::string portName = portNameOf(port.friendlyName);
            if (!listed && !portName.empty()) {
                entries.push_back(
                    {port.devicePath, port.name, std::move(portName), port.usb, port.friendlyName});
            }
        }
        for (PortEntry& entry : entries) {
            completeEntry(entry);
        }
        // Probing opens each remaining serial port once.
        if (probe) {
            std::erase_if(entries,
                          [](const PortEntry& e) { return !opensForReadAndWrite(e.devicePath); });
        }
        return entries;
    } catch (...) {
        return {};
    }
}

} // namespace kesmo
