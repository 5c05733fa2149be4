/*
 * Reads a venue file into rooms that each carry a hub port, prints those rooms back as a venue
 * file, picks the state folder, and runs one hub::RoomLink per room. When a host is given, it also
 * runs one hub::RoomPort listening for each room. The constructor builds the links in config
 * order, and start builds ports in the same order, so index i of m_config, m_rooms and m_ports is
 * one room. Events from links and ports come back through the RoomEvents and RoomPortEvents
 * overrides. These write a line to the text log under a mutex and pass the event on to the venue
 * log when there is one.
 */
#include "tools/kesmo-hub/HubService.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
#include <unistd.h>

namespace kesmo::hubapp {

namespace {

// Milliseconds since the Unix epoch from the system clock; the client events pass this to the
// venue log as their timestamp.
std::int64_t unixNow() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

std::vector<HubRoom> readHubVenue(const HubOptions& options, std::string& error) {
    std::ifstream in(options.venueFile, std::ios::binary);
    if (!in) {
        error = options.venueFile + ": cannot be read";
        return {};
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string parseError;
    const std::vector<VenueRoom> rooms = parseVenue(text.str(), parseError);
    if (!parseError.empty()) {
        error = options.venueFile + ": " + parseError;
        return {};
    }
    // With base port 0 every room keeps port 0 until start stores the port its listener actually
    // got, so a printed venue would name port 0 for every room.
    if (options.basePort == 0 && options.printVenue) {
        error = "--print-venue needs a --base-port";
        return {};
    }
    // Room i gets basePort + i, so the last room needs basePort + count - 1; for example, base
    // 65530 with 7 rooms needs 65536 and is refused.
    if (options.basePort + static_cast<int>(rooms.size()) - 1 > 65535) {
        error = "--base-port " + std::to_string(options.basePort) + " leaves no port for " +
                std::to_string(rooms.size()) + " rooms";
        return {};
    }
    std::vector<HubRoom> out;
    // Ports follow file order; base 0 gives every room 0.
    for (std::size_t i = 0; i < rooms.size(); ++i)
        out.push_back(
            {rooms[i], options.basePort == 0 ? 0 : options.basePort + static_cast<int>(i)});
    return out;
}

void printHubVenue(std::ostream& out, const HubOptions& options,
                   const std::vector<HubRoom>& rooms) {
    // An address that listens everywhere is reached through the machine's name.
    std::string host = options.roomsHost;
    // gethostname writes at most size - 1 bytes into a zeroed buffer, so the name stays terminated
    // even when cut short; if the call fails, "localhost" is used. An IPv6 literal such as ::1 is
    // bracketed as [::1], so the colon before the port cannot be read as part of the address.
    if (host == "0.0.0.0" || host == "::") {
        char name[256] = {};
        host = ::gethostname(name, sizeof name - 1) == 0 ? name : "localhost";
    } else if (host.find(':') != std::string::npos) {
        host = "[" + host + "]";
    }
    out << "# The rooms of " << options.venueFile << " through kesmo-hub\n";
    for (const HubRoom& r : rooms)
        out << r.room.name << " tcp://" << host << ':' << r.port << '\n';
}

// XDG_STATE_HOME counts only when it is an absolute path; a relative or unset value falls back to
// HOME, and without HOME the folder is relative to the working directory.
std::string hubStateFolder(const HubOptions& options) {
    if (!options.stateDir.empty())
        return options.stateDir;
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/')
        return std::string(state) + "/kesmo-hub";
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : ".") + "/.local/state/kesmo-hub";
}

// Each link gets this service as its event sink and the same timing; the links keep config order.
HubService::HubService(std::vector<HubRoom> rooms, std::ostream& log, HubLog* venueLog,
                       hub::RoomTiming timing)
    : m_config(std::move(rooms)), m_log(log), m_venueLog(venueLog) {
    for (const HubRoom& r : m_config)
        m_rooms.push_back(std::make_unique<hub::RoomLink>(r.room, this, timing));
}

HubService::~HubService() {
    stop();
}

bool HubService::start(const std::string& host, const std::vector<std::string>& allow,
                       std::string* error) {
    // Links start even when no host is given, so rooms run without any listening port.
    for (auto& room : m_rooms)
        room->start();
    if (host.empty())
        return true;
    for (std::size_t i = 0; i < m_rooms.size(); ++i) {
        auto port =
            std::make_unique<hub::RoomPort>(*m_rooms[i], this, host, m_config[i].port, allow);
        std::string why;
        // stop() stops the ports started so far and every link, so a failed start leaves nothing
        // running; the reason is written only when error is not null.
        if (!port->start(why)) {
            if (error != nullptr)
                *error = m_config[i].room.name + ": port " + std::to_string(m_config[i].port) +
                         " on " + host + ": " + why;
            stop();
            return false;
        }
        // Keeps the port the listener really has, which differs from the configured one when that
        // was 0, so rooms() reports it.
        m_config[i].port = port->port();
        say(m_config[i].room.name + ": port " + std::to_string(port->port()));
        m_ports.push_back(std::move(port));
    }
    return true;
}

void HubService::stop() {
    // Ports are stopped and released before the links they were built on.
    for (auto& port : m_ports)
        port->stop();
    m_ports.clear();
    for (auto& room : m_rooms)
        room->stop();
}

std::vector<hub::RoomState> HubService::states() const {
    std::vector<hub::RoomState> out;
    for (const auto& room : m_rooms)
        out.push_back(room->state());
    return out;
}

std::vector<hub::RoomLink*> HubService::links() const {
    std::vector<hub::RoomLink*> out;
    for (const auto& room : m_rooms)
        out.push_back(room.get());
    return out;
}

std::vector<RoomSnapshot> HubService::rooms() const {
    std::vector<RoomSnapshot> out;
    for (std::size_t i = 0; i < m_rooms.size(); ++i) {
        const hub::RoomState s = m_rooms[i]->state();
        RoomSnapshot r;
        r.name = s.name;
        r.device = s.address;
        // This is the port the listener actually got only after start has stored it.
        r.hubPort = m_config[i].port;
        r.online = s.online;
        r.holder = s.holder;
        r.sinceUnixMs = s.sinceUnixMs;
        // Bit 1 is perModeSystemBlocks and bit 2 is storeAllowed; both set gives 3.
        r.identityFlags = (s.perModeSystemBlocks ? 1u : 0u) | (s.storeAllowed ? 2u : 0u);
        r.modeNumber = s.modeNumber;
        r.modeName = s.modeName;
        for (const hub::MasterState& m : s.masters)
            r.masters.push_back({m.channel, m.volume, m.maximum, m.muted});
        r.levels.assign(s.levels.begin(), s.levels.end());
        r.clip.assign(s.clip.begin(), s.clip.end());
        r.limit.assign(s.limit.begin(), s.limit.end());
        r.stateVersion = s.stateVersion;
        r.meterVersion = s.meterVersion;
        out.push_back(std::move(r));
    }
    return out;
}

void HubService::clientAttached(const std::string& room, const std::string& address) {
    say(room + ": " + address + " attached");
    if (m_venueLog != nullptr)
        m_venueLog->clientAttached(room, address, unixNow());
}

void HubService::clientLeft(const std::string& room, const std::string& address) {
    say(room + ": " + address + " left");
    if (m_venueLog != nullptr)
        m_venueLog->clientLeft(room, address, unixNow());
}

void HubService::clientRefused(const std::string& room, const std::string& address,
                               const std::string& holder) {
    // An empty holder means the address is not on the allow-list; otherwise another client holds
    // the room.
    say(room + ": " + address + " refused" +
        (holder.empty() ? std::string(", not on the allow-list") : ", held by " + holder));
    if (m_venueLog != nullptr)
        m_venueLog->clientRefused(room, address, holder, unixNow());
}

void HubService::say(const std::string& line) {
    // The mutex keeps lines from different callers from mixing; std::endl flushes each line as it
    // is written.
    std::lock_guard lock(m_logMutex);
    m_log << line << std::endl;
}

void HubService::roomOnline(const std::string& room, bool online, std::int64_t unixMs) {
    say(room + (online ? ": online" : ": offline"));
    // A venue-log failure is only reported in the text log and never reaches the room.
    if (m_venueLog != nullptr &&
        !(online ? m_venueLog->roomOnline(room, unixMs) : m_venueLog->roomOffline(room, unixMs)))
        say(room + ": the venue log could not store this");
}

void HubService::lampsLit(const std::string& room, int clips, int limits, std::int64_t unixMs) {
    // Lamp counts go only to the venue log; the text log gets a line only when storing them fails.
    if (m_venueLog != nullptr && !m_venueLog->addMeterCounts(room, unixMs, clips, limits))
        say(room + ": the venue log could not store the lamp counts");
}

} // namespace kesmo::hubapp
