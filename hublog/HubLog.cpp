/*
 * Keeps the venue log in one SQLite file: open() makes the file private, switches it to WAL,
 * checks and stamps the schema version, then hands back a HubLog whose row count is cached in
 * memory. Every public call takes m_mutex, runs its statements through the Statement wrapper and,
 * when a row was added, calls trim() so the table never holds more than maxRows rows. Meter counts
 * are summed into one row per room and hour inside a transaction. Queries filter by room and time
 * and return rows newest first.
 */
#include "hublog/HubLog.h"

#include "hublog/PrivateFiles.h"

#include <algorithm>
#include <array>
#include <sqlite3.h>
#include <utility>

namespace kesmo {

namespace {

// Width of a meter bucket in milliseconds.
constexpr std::int64_t hourMs = 3600 * 1000;

// clang-format off
constexpr std::array<std::pair<LogKind, const char*>, 6> kindNames{{
    {LogKind::RoomOffline, "offline"},     {LogKind::RoomOnline, "online"},
    {LogKind::ClientAttached, "attached"}, {LogKind::ClientLeft, "left"},
    {LogKind::ClientRefused, "refused"},   {LogKind::Meters, "meters"},
}};
// clang-format on

// One prepared statement, finalised however the call leaves.
class Statement {
public:
    // A failed prepare leaves m_stmt null; every later bind is then skipped and step() reports
    // SQLITE_ERROR, so callers only need to check ok() or the step result.
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            m_stmt = nullptr;
    }
    // sqlite3_finalize accepts null, so a failed prepare needs no separate path.
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return m_stmt != nullptr; }
    // Binds return *this so they chain; indexes are 1-based, as SQLite numbers its parameters.
    Statement& bind(int i, std::int64_t v) {
        if (m_stmt != nullptr)
            sqlite3_bind_int64(m_stmt, i, v);
        return *this;
    }
    Statement& bind(int i, const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string may go before step() runs.
        if (m_stmt != nullptr)
            sqlite3_bind_text(m_stmt, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error.
    int step() { return m_stmt != nullptr ? sqlite3_step(m_stmt) : SQLITE_ERROR; }
    // True only when the statement ran to the end; a SELECT that yields a row counts as false
    // here.
    bool run() { return step() == SQLITE_DONE; }
    // Only meaningful after step() returned SQLITE_ROW.
    std::int64_t integer(int col) const { return sqlite3_column_int64(m_stmt, col); }
    // The length is read after the text so it counts the converted bytes; a NULL column gives "".
    std::string text(int col) const {
        const auto* p = sqlite3_column_text(m_stmt, col);
        const int n = sqlite3_column_bytes(m_stmt, col);
        return p != nullptr
                   ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n))
                   : std::string();
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

// Runs one or more statements with no result callback; any error gives false.
bool exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// First column of the first row, or -1 when no row comes back or the statement fails.
std::int64_t scalar(sqlite3* db, const char* sql) {
    Statement s(db, sql);
    return s.step() == SQLITE_ROW ? s.integer(0) : -1;
}

// The (room, at) index serves room-filtered queries and the meter-row lookup; the at index serves
// unfiltered time ranges.
constexpr const char* createSchema = R"(
CREATE TABLE IF NOT EXISTS events (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    at INTEGER NOT NULL,
    kind TEXT NOT NULL,
    room TEXT NOT NULL,
    client TEXT NOT NULL DEFAULT '',
    holder TEXT NOT NULL DEFAULT '',
    clips INTEGER NOT NULL DEFAULT 0,
    limits INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS events_room_at ON events(room, at);
CREATE INDEX IF NOT EXISTS events_at ON events(at);
)";

} // namespace

// Linear search over the six pairs; a value not in the table gives "".
const char* logKindName(LogKind kind) {
    for (const auto& [k, name] : kindNames)
        if (k == kind)
            return name;
    return "";
}

// Exact, case-sensitive match against the stored names.
std::optional<LogKind> logKindFromName(const std::string& name) {
    for (const auto& [k, n] : kindNames)
        if (name == n)
            return k;
    return std::nullopt;
}

std::unique_ptr<HubLog> HubLog::open(const std::filesystem::path& path, std::int64_t maxRows,
                                     std::string* error) {
    // Closes whatever handle was opened and appends SQLite's message only when a handle is given.
    auto fail = [&](const std::string& why, sqlite3* db) -> std::unique_ptr<HubLog> {
        if (error != nullptr)
            *error = why + (db != nullptr ? std::string(": ") + sqlite3_errmsg(db) : "");
        sqlite3_close(db);
        return nullptr;
    };
    // SQLite gives the -wal and -shm files the mode of the log itself.
    if (!ensurePrivateFile(path, error))
        return nullptr;
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
    // No CREATE flag: the file must already exist, which ensurePrivateFile has just made sure of;
    // NOFOLLOW refuses a path that is a symbolic link.
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK)
        return fail("cannot open " + path.string(), db);
    // Waits up to five seconds for another connection's lock before a call gives up as busy.
    sqlite3_busy_timeout(db, 5000);
    // NORMAL is what SQLite documents as safe with WAL: a crash loses at most the last
    // transactions, never the file's consistency; a killed process loses nothing committed.
    if (!exec(db, "PRAGMA journal_mode=WAL") || !exec(db, "PRAGMA synchronous=NORMAL"))
        return fail(path.string() + " is not a log", db);
    const std::int64_t version = scalar(db, "PRAGMA user_version");
    if (version < 0)
        return fail(path.string() + " is not a log", db);
    if (version > schemaVersion) {
        // Closed here and null passed on, so the message carries no SQLite detail; closing a null
        // handle does nothing.
        sqlite3_close(db);
        return fail(path.string() + " was written by a newer kesmo-hub", nullptr);
    }
    // The write lock is taken first so the tables and the version stamp land together or not at
    // all.
    if (!exec(db, "BEGIN IMMEDIATE"))
        return fail("cannot write " + path.string(), db);
    if (!exec(db, createSchema) || !exec(db, "PRAGMA user_version=1") || !exec(db, "COMMIT")) {
        exec(db, "ROLLBACK");
        return fail(path.string() + " is not a log", db);
    }
    // Counted once here so inserts never count; trim() keeps the figure in step afterwards.
    const std::int64_t rows = scalar(db, "SELECT count(*) FROM events");
    // A maxRows of 0 or below is taken as 1.
    std::unique_ptr<HubLog> log(new HubLog(db, std::max<std::int64_t>(maxRows, 1), rows));
    // trim() expects m_mutex held; this shrinks a file written under a larger maxRows.
    std::lock_guard lock(log->m_mutex);
    log->trim();
    return log;
}

HubLog::HubLog(sqlite3* db, std::int64_t maxRows, std::int64_t rows)
    : m_db(db), m_maxRows(maxRows), m_rows(rows) {}

HubLog::~HubLog() {
    sqlite3_close(m_db);
}

bool HubLog::insert(LogKind kind, const std::string& room, const std::string& client,
                    const std::string& holder, std::int64_t unixMs) {
    std::lock_guard lock(m_mutex);
    Statement s(m_db, "INSERT INTO events(at, kind, room, client, holder) VALUES(?,?,?,?,?)");
    // ok() after the first binds stops at a failed prepare; run() reports a failure of the insert
    // itself.
    if (!s.bind(1, unixMs).bind(2, std::string(logKindName(kind))).bind(3, room).ok() ||
        !s.bind(4, client).bind(5, holder).run())
        return false;
    ++m_rows;
    trim();
    return true;
}

// Caller holds m_mutex. With m_rows 1005 and m_maxRows 1000 the five lowest ids, the oldest rows,
// are deleted.
void HubLog::trim() {
    if (m_rows <= m_maxRows)
        return;
    Statement s(m_db, "DELETE FROM events WHERE id IN (SELECT id FROM events ORDER BY id LIMIT ?)");
    // The count drops by the rows actually deleted, not by the number asked for.
    if (s.bind(1, m_rows - m_maxRows).run())
        m_rows -= sqlite3_changes(m_db);
}

bool HubLog::roomOffline(const std::string& room, std::int64_t unixMs) {
    return insert(LogKind::RoomOffline, room, {}, {}, unixMs);
}

bool HubLog::roomOnline(const std::string& room, std::int64_t unixMs) {
    return insert(LogKind::RoomOnline, room, {}, {}, unixMs);
}

bool HubLog::clientAttached(const std::string& room, const std::string& client,
                            std::int64_t unixMs) {
    return insert(LogKind::ClientAttached, room, client, {}, unixMs);
}

bool HubLog::clientLeft(const std::string& room, const std::string& client, std::int64_t unixMs) {
    return insert(LogKind::ClientLeft, room, client, {}, unixMs);
}

bool HubLog::clientRefused(const std::string& room, const std::string& client,
                           const std::string& holder, std::int64_t unixMs) {
    return insert(LogKind::ClientRefused, room, client, holder, unixMs);
}

bool HubLog::addMeterCounts(const std::string& room, std::int64_t unixMs, std::int64_t clips,
                            std::int64_t limits) {
    // Floor, not truncation, so that times before 1970 still fall in their own hour.
    const std::int64_t hour = unixMs - ((unixMs % hourMs) + hourMs) % hourMs;
    std::lock_guard lock(m_mutex);
    // The update and the possible insert form one unit, so the hour's row is either updated or
    // created, never left half-written.
    if (!exec(m_db, "BEGIN IMMEDIATE"))
        return false;
    Statement update(m_db, "UPDATE events SET clips = clips + ?, limits = limits + ? "
                           "WHERE kind = 'meters' AND room = ? AND at = ?");
    bool ok = update.bind(1, clips).bind(2, limits).bind(3, room).bind(4, hour).run();
    // No changed row means that room has no meters row for this hour yet.
    const bool added = ok && sqlite3_changes(m_db) == 0;
    if (added) {
        Statement s(m_db, "INSERT INTO events(at, kind, room, clips, limits) "
                          "VALUES(?,'meters',?,?,?)");
        ok = s.bind(1, hour).bind(2, room).bind(3, clips).bind(4, limits).run();
    }
    // A failed COMMIT also rolls back, so nothing of this call stays.
    if (!ok || !exec(m_db, "COMMIT")) {
        exec(m_db, "ROLLBACK");
        return false;
    }
    // Only a new row grows the count; adding to an existing hour leaves it.
    if (added) {
        ++m_rows;
        trim();
    }
    return true;
}

std::vector<LogEntry> HubLog::query(const LogQuery& q) const {
    // An absent filter binds NULL, which the WHERE clause lets through.
    std::lock_guard lock(m_mutex);
    // Each numbered parameter is used twice, once for the NULL test and once for the comparison;
    // equal times come back newest-inserted first through id DESC.
    Statement s(m_db, "SELECT id, at, kind, room, client, holder, clips, limits FROM events "
                      "WHERE (?1 IS NULL OR room = ?1) AND (?2 IS NULL OR at >= ?2) "
                      "AND (?3 IS NULL OR at <= ?3) ORDER BY at DESC, id DESC LIMIT ?4");
    if (q.room)
        s.bind(1, *q.room);
    if (q.fromUnixMs)
        s.bind(2, *q.fromUnixMs);
    if (q.toUnixMs)
        s.bind(3, *q.toUnixMs);
    // A limit of 0 becomes 1 and 50000 becomes 10000.
    s.bind(4, static_cast<std::int64_t>(std::clamp(q.limit, 1, 10000)));
    std::vector<LogEntry> out;
    while (s.step() == SQLITE_ROW) {
        const auto kind = logKindFromName(s.text(2));
        // Rows whose kind name is not in kindNames are left out.
        if (!kind)
            continue;
        out.push_back({s.integer(0), s.integer(1), *kind, s.text(3), s.text(4), s.text(5),
                       s.integer(6), s.integer(7)});
    }
    return out;
}

std::int64_t HubLog::rowCount() const {
    std::lock_guard lock(m_mutex);
    // The cached count; no SQL runs.
    return m_rows;
}

} // namespace kesmo
