/*
 * Test helpers for hub rooms: a recorder of the events room links report, short timings, and a
 * maker of numbered rooms that can share one recorder.
 */
#pragma once

#include "hub/RoomLink.h"
#include "tests/connection/ConnectionTestSupport.h"
#include "tests/devicelink/LinkTestSupport.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kesmo::test {

// What the rooms report for the log, in order.
class RecordingRoomEvents final : public hub::RoomEvents {
public:
    // Appends each change of state, so a test sees every drop and return in order.
    void roomOnline(const std::string& room, bool online, std::int64_t) override {
        std::lock_guard lock(m_mutex);
        m_online[room].push_back(online);
    }
    // Counts add up over every report; the time is ignored.
    void lampsLit(const std::string& room, int clips, int limits, std::int64_t) override {
        std::lock_guard lock(m_mutex);
        m_clips[room] += clips;
        m_limits[room] += limits;
    }
    // Accessors copy results out under the same mutex that the callbacks take. A room never
    // reported gives an empty list or 0.
    std::vector<bool> online(const std::string& room) const {
        std::lock_guard lock(m_mutex);
        const auto it = m_online.find(room);
        return it == m_online.end() ? std::vector<bool>{} : it->second;
    }
    int clips(const std::string& room) const {
        std::lock_guard lock(m_mutex);
        const auto it = m_clips.find(room);
        return it == m_clips.end() ? 0 : it->second;
    }
    int limits(const std::string& room) const {
        std::lock_guard lock(m_mutex);
        const auto it = m_limits.find(room);
        return it == m_limits.end() ? 0 : it->second;
    }

private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::vector<bool>> m_online;
    std::map<std::string, int> m_clips, m_limits;
};

// Short periods, so that a re-read and a reconnection happen within a test's patience.
inline hub::RoomTiming quickTiming() {
    return {std::chrono::milliseconds(300), std::chrono::milliseconds(100),
            std::chrono::milliseconds(800)};
}

inline std::string roomName(std::size_t i) {
    return "room-" + std::to_string(i + 1);
}

// Room i of a test's venue, on the device at `address`, with the short periods.
inline std::unique_ptr<hub::RoomLink> venueRoom(std::size_t i, const std::string& address,
                                                hub::RoomEvents* events) {
    // Names and numbers count from 1, so index i becomes room i + 1.
    return std::make_unique<hub::RoomLink>(VenueRoom{roomName(i), address, static_cast<int>(i + 1)},
                                           events, quickTiming());
}

} // namespace kesmo::test
