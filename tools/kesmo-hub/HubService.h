#pragma once

#include "hub/RoomLink.h"
#include "hub/RoomPort.h"
#include "hublog/HubLog.h"
#include "hubweb/RoomSnapshot.h"
#include "tools/kesmo-hub/HubOptions.h"

#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kesmo::hubapp {

// The rooms of one venue file, each with its port on the hub.
struct HubRoom {
    VenueRoom room;
    int port = 0;
};

// The venue file's rooms with their ports; empty with `error` set when the file cannot be read,
// is malformed, or the ports would run past 65535.
std::vector<HubRoom> readHubVenue(const HubOptions& options, std::string& error);

// A venue file naming each room's port on the hub, which kesmo-cli venue reads as it is.
void printHubVenue(std::ostream& out, const HubOptions& options, const std::vector<HubRoom>& rooms);

// The state folder: --state-dir, else $XDG_STATE_HOME/kesmo-hub, else ~/.local/state/kesmo-hub.
std::string hubStateFolder(const HubOptions& options);

// Every room's link for as long as the service runs: what happens is written to `log` a line
// each and into the venue log when there is one; the rooms are the API's source.
class HubService final : public hub::RoomEvents, public hub::RoomPortEvents, public RoomSource {
public:
    HubService(std::vector<HubRoom> rooms, std::ostream& log, HubLog* venueLog = nullptr,
               hub::RoomTiming timing = {});
    ~HubService() override;
    HubService(const HubService&) = delete;
    HubService& operator=(const HubService&) = delete;

    // Starts every room, and each room's port on `host` when `host` is not empty; false, with
    // the reason, when a port cannot listen (nothing is left running then).
    bool start(const std::string& host = {}, const std::vector<std::string>& allow = {},
               std::string* error = nullptr);
    void stop();
    std::vector<hub::RoomState> states() const;
    std::vector<hub::RoomLink*> links() const;
    std::vector<RoomSnapshot> rooms() const override;

    void roomOnline(const std::string& room, bool online, std::int64_t unixMs) override;
    void lampsLit(const std::string& room, int clips, int limits, std::int64_t unixMs) override;
    void clientAttached(const std::string& room, const std::string& address) override;
    void clientLeft(const std::string& room, const std::string& address) override;
    void clientRefused(const std::string& room, const std::string& address,
                       const std::string& holder) override;

private:
    void say(const std::string& line);

    std::vector<HubRoom> m_config;
    std::vector<std::unique_ptr<hub::RoomLink>> m_rooms;
    std::vector<std::unique_ptr<hub::RoomPort>> m_ports;
    std::ostream& m_log;
    std::mutex m_logMutex;
    HubLog* m_venueLog;
};

} // namespace kesmo::hubapp
