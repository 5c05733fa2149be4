#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace kesmo {

enum class LogKind { RoomOffline, RoomOnline, ClientAttached, ClientLeft, ClientRefused, Meters };

// The name a kind has in the file and in the API ("offline", "online", "attached", "left",
// "refused", "meters"); nullopt for an unknown name.
const char* logKindName(LogKind kind);
std::optional<LogKind> logKindFromName(const std::string& name);

struct LogEntry {
    std::int64_t id = 0;
    std::int64_t unixMs = 0; // for Meters the start of the hour the counts belong to
    LogKind kind = LogKind::RoomOnline;
    std::string room;
    std::string client; // attached, left, refused
    std::string holder; // refused: who held the room
    std::int64_t clips = 0;
    std::int64_t limits = 0;

    bool operator==(const LogEntry&) const = default;
};

struct LogQuery {
    std::optional<std::string> room;
    std::optional<std::int64_t> fromUnixMs; // inclusive
    std::optional<std::int64_t> toUnixMs;   // inclusive
    int limit = 100;
};

// The venue log: one SQLite file in WAL mode, each event its own transaction, so a killed hub
// loses at most the event it was writing. Every call is safe from any thread. Holds at most
// `maxRows` rows: the oldest go first. One process writes a log at a time.
class HubLog {
public:
    static constexpr int schemaVersion = 1;

    // Opens or creates the file (mode 0600). Null, with the reason in `error`, when the file
    // cannot be opened, is not a log, or comes from a newer schema.
    static std::unique_ptr<HubLog> open(const std::filesystem::path& path, std::int64_t maxRows,
                                        std::string* error = nullptr);
    ~HubLog();
    HubLog(const HubLog&) = delete;
    HubLog& operator=(const HubLog&) = delete;

    // Each returns false when the event could not be stored.
    bool roomOffline(const std::string& room, std::int64_t unixMs);
    bool roomOnline(const std::string& room, std::int64_t unixMs);
    bool clientAttached(const std::string& room, const std::string& client, std::int64_t unixMs);
    bool clientLeft(const std::string& room, const std::string& client, std::int64_t unixMs);
    bool clientRefused(const std::string& room, const std::string& client,
                       const std::string& holder, std::int64_t unixMs);
    // Adds to the counts of the hour that holds `unixMs`.
    bool addMeterCounts(const std::string& room, std::int64_t unixMs, std::int64_t clips,
                        std::int64_t limits);

    // Newest first. A limit outside 1..10000 is taken as the nearest of those.
    std::vector<LogEntry> query(const LogQuery& q) const;
    std::int64_t rowCount() const;

private:
    HubLog(sqlite3* db, std::int64_t maxRows, std::int64_t rows);
    bool insert(LogKind kind, const std::string& room, const std::string& client,
                const std::string& holder, std::int64_t unixMs);
    void trim();

    mutable std::mutex m_mutex;
    sqlite3* m_db;
    std::int64_t m_maxRows;
    std::int64_t m_rows;
};

} // namespace kesmo
