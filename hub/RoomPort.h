#pragma once

#include "hub/RoomLink.h"
#include "platform/Sockets.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kesmo::hub {

// Where a room's port reports its clients for the venue log. Called on the port's thread.
class RoomPortEvents {
public:
    virtual ~RoomPortEvents() = default;
    virtual void clientAttached(const std::string& room, const std::string& address) = 0;
    virtual void clientLeft(const std::string& room, const std::string& address) = 0;
    // A connection closed at once: the room is held by `holder` (empty when it was not on the
    // allow-list and nobody holds the room).
    virtual void clientRefused(const std::string& room, const std::string& address,
                               const std::string& holder) = 0;
};

// A room's own TCP port, speaking the device's wire protocol: one client at a time, whose frames
// go to the room's device one exchange at a time between the room's own, and whose replies come
// back unchanged. The protocol has no authentication; `allow` lists the client addresses let in
// (empty: any).
class RoomPort final : RoomClient {
public:
    RoomPort(RoomLink& room, RoomPortEvents* events, std::string host, int port,
             std::vector<std::string> allow);
    ~RoomPort() override;
    RoomPort(const RoomPort&) = delete;
    RoomPort& operator=(const RoomPort&) = delete;

    // False, with the reason in `error`, when the port cannot listen.
    bool start(std::string& error);
    void stop();
    // The port listened on (the one the system picked when 0 was given).
    int port() const { return m_port; }

private:
    void run();
    void accept();
    bool readClient(); // whether it read anything
    void take(std::span<const std::uint8_t> frame);
    std::uint64_t newTag();
    void dropClient();
    bool allowed(const std::string& address) const;
    void replied(std::uint64_t tag, std::span<const std::uint8_t> reply) override;

    RoomLink& m_room;
    RoomPortEvents* const m_events;
    const std::string m_host;
    int m_port;
    const std::vector<std::string> m_allow;
    net::Socket m_listener = net::kNoSocket;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;

    // The client, written on the port's thread and read by the room's worker for replies.
    std::mutex m_clientMutex;
    net::Socket m_client = net::kNoSocket;
    std::string m_clientAddress;
    // Each frame forwarded gets a tag of its own; only the reply to the client's latest frame
    // goes back. A client that gave up on a frame has moved on to the next, and a reply to a
    // client that has gone never reaches the one after it.
    std::uint64_t m_tags = 0;
    std::uint64_t m_latestTag = 0;
    // A reply found no room in the socket: the client does not read and is dropped.
    bool m_clientStuck = false;
    FrameReassembler m_frames;
    // The client's frame that waits for the room to answer the one before (a client that
    // reconnected, or moved on after its own time-out): one at most, the latest.
    std::vector<std::uint8_t> m_waiting;
    // The client's frame the room is exchanging now.
    std::vector<std::uint8_t> m_inFlight;
};

} // namespace kesmo::hub
