#pragma once

#include "devicelink/ForwardedFrames.h"
#include "venue/VenueFile.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>

namespace kesmo::hub {

inline constexpr std::size_t kRoomMeters = 12;

struct MasterState {
    const char* channel = ""; // "music", "mic", "effect"
    int volume = 0;
    int maximum = 0;
    bool muted = false;
};

// What the hub knows of a room; a copy, taken under the room's own lock.
struct RoomState {
    std::string name;
    std::string address;
    bool online = false;
    std::int64_t sinceUnixMs = 0;                           // online or offline since
    bool perModeSystemBlocks = false, storeAllowed = false; // the identity reply's flags
    int modeNumber = 0;
    std::string modeName;
    std::array<MasterState, 3> masters{};
    std::array<int, kRoomMeters> levels{}, limits{};
    std::array<bool, kRoomMeters> clip{}, limit{};
    std::string holder;             // the address of the client on the room's port, or empty
    std::uint64_t stateVersion = 0; // bumps when anything but the meters changes
    std::uint64_t meterVersion = 0; // bumps when a meter changes
};

// Where a room reports what the venue log keeps. Called on the room's thread.
class RoomEvents {
public:
    virtual ~RoomEvents() = default;
    virtual void roomOnline(const std::string& room, bool online, std::int64_t unixMs) = 0;
    // Lamps that lit since the last report (a lamp that stays lit counts once).
    virtual void lampsLit(const std::string& room, int clips, int limits, std::int64_t unixMs) = 0;
};

// Where the device's replies to a client's frames go: the bytes as they came, with the tag the
// frame was forwarded with. Called on the room's link worker.
class RoomClient {
public:
    virtual ~RoomClient() = default;
    virtual void replied(std::uint64_t tag, std::span<const std::uint8_t> reply) = 0;
};

struct RoomTiming {
    // How often the system block is read again, so that a change at the wall panel shows.
    std::chrono::milliseconds reread{3000};
    // Reconnection back-off: doubles from the first to the last.
    std::chrono::milliseconds backoffFirst{500}, backoffLast{10000};
};

// One room of the venue: a device link of its own, held for as long as the hub runs, connected
// again by itself when it is lost.
class RoomLink {
public:
    RoomLink(VenueRoom room, RoomEvents* events, RoomTiming timing = {});
    ~RoomLink();
    RoomLink(const RoomLink&) = delete;
    RoomLink& operator=(const RoomLink&) = delete;

    void start();
    void stop();
    RoomState state() const;
    const std::string& name() const { return m_room.name; }
    const VenueRoom& room() const { return m_room; }

    // A client's frame (its wire bytes), queued for the device between the room's own
    // exchanges with `tag`. Busy, queuing nothing, while a client's frame before has not been
    // answered; Dropped while the room is offline or when the bytes are no frame.
    enum class Forward { Queued, Busy, Dropped };
    Forward forward(std::span<const std::uint8_t> wire, std::uint64_t tag);
    // Whether a client's frame is out with the device, its reply not yet passed on.
    bool forwardPending() const { return m_forwardPending; }
    // Where the device's replies to forwarded frames go; null drops them.
    void setClient(RoomClient* client) { m_client = client; }
    void setHolder(const std::string& address);
    // The changes the room's synchroniser would still send to the device (0 when its working
    // copy equals its mirror, or while it has no link).
    std::size_t unsentChanges() const;

private:
    struct Session;
    // Passes the replies on and frees the room for the client's next frame.
    struct Relay final : ForwardedReplies {
        RoomLink& room;
        explicit Relay(RoomLink& r) : room(r) {}
        void replied(const Frame& sent, std::span<const std::uint8_t> reply) override;
    };
    void run();

    const VenueRoom m_room;
    RoomEvents* const m_events;
    const RoomTiming m_timing;
    mutable std::mutex m_stateMutex;
    RoomState m_state;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_online{false};
    // The session's link, for a client's frames; set while run() holds one.
    mutable std::mutex m_sessionMutex;
    Session* m_session = nullptr;
    std::atomic<bool> m_forwardPending{false};
    std::atomic<std::uint64_t> m_forwardTag{0};
    std::atomic<RoomClient*> m_client{nullptr};
    Relay m_relay{*this};
    std::thread m_thread;
};

} // namespace kesmo::hub
