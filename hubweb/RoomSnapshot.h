#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kesmo {

struct MasterLevel {
    std::string channel; // "music", "mic", "effect"
    int volume = 0;
    int maximum = 0;
    bool muted = false;
};

// What the API shows of one room, as the hub's core last saw it.
struct RoomSnapshot {
    std::string name;
    std::string device; // the room's device address as the venue file gives it
    int hubPort = 0;    // the room's own TCP port on the hub
    bool online = false;
    std::int64_t sinceUnixMs = 0; // online or offline since
    std::string holder;           // address of the client holding the room, "" if none
    std::uint32_t identityFlags = 0;
    int modeNumber = 0;
    std::string modeName;
    std::vector<MasterLevel> masters;
    std::vector<int> levels; // 12 meters
    std::vector<bool> clip;
    std::vector<bool> limit;
    std::uint64_t stateVersion = 0; // bumps when anything but the meters changes
    std::uint64_t meterVersion = 0; // bumps when the meters change
};

class RoomSource {
public:
    virtual ~RoomSource() = default;
    // Thread-safe: the API server calls it from its own thread.
    virtual std::vector<RoomSnapshot> rooms() const = 0;
};

} // namespace kesmo
