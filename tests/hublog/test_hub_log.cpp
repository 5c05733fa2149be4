/*
 * Exercises HubLog, a SQLite event log, and the private-file helpers. It checks that queries come
 * back newest first under room, time and limit filters, and that meter counts add into one row per
 * room and hour. It also checks that the row count is capped by dropping the oldest rows, that
 * foreign files are refused, and that files get owner-only modes. Concurrent threads and a killed
 * writer must lose no committed row. Each test works in its own ScratchFolder, and times are small
 * offsets from t0, an hour boundary, so meter rows land on known hour starts.
 */
#include "ScratchFolder.h"
#include "hublog/HubLog.h"
#include "hublog/PrivateFiles.h"

#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <set>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace kesmo;
namespace fs = std::filesystem;

namespace {

constexpr std::int64_t hour = 3600 * 1000;
// Subtracting the remainder rounds down to a multiple of hour, so t0 + 10 and t0 + hour - 1 share
// one hour while t0 + hour starts the next.
constexpr std::int64_t t0 = 1'800'000'000'000 - 1'800'000'000'000 % hour; // an hour's start

unsigned modeOf(const fs::path& p) {
    // lstat reports a symlink's own mode rather than its target's; 0 stands for a path that could
    // not be read.
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

std::vector<std::int64_t> timesOf(const std::vector<LogEntry>& entries) {
    std::vector<std::int64_t> out;
    for (const auto& e : entries)
        out.push_back(e.unixMs);
    return out;
}

TEST(HubLogTest, EventsComeBackNewestFirstThroughEveryFilter) {
    ScratchFolder dir;
    auto log = HubLog::open(dir / "hub.log", 1000);
    ASSERT_TRUE(log);
    ASSERT_TRUE(log->roomOffline("A", t0 + 1));
    ASSERT_TRUE(log->roomOnline("A", t0 + 2));
    ASSERT_TRUE(log->clientAttached("B", "10.0.0.9:4000", t0 + 3));
    ASSERT_TRUE(log->clientRefused("B", "10.0.0.7:4001", "10.0.0.9:4000", t0 + 4));
    ASSERT_TRUE(log->clientLeft("B", "10.0.0.9:4000", t0 + 5));
    // A name outside ASCII checks that UTF-8 text is stored and matched unchanged.
    ASSERT_TRUE(log->roomOffline("房间 3", t0 + 6));

    const auto all = log->query({});
    ASSERT_EQ(all.size(), 6U);
    // The id is copied from the result so the comparison checks every other field; the unused
    // fields are empty strings and zero counts.
    EXPECT_EQ(all[0], (LogEntry{all[0].id, t0 + 6, LogKind::RoomOffline, "房间 3", "", "", 0, 0}));
    EXPECT_EQ(all[2], (LogEntry{all[2].id, t0 + 4, LogKind::ClientRefused, "B", "10.0.0.7:4001",
                                "10.0.0.9:4000", 0, 0}));
    EXPECT_EQ(all[3].kind, LogKind::ClientAttached);
    EXPECT_EQ(all[3].client, "10.0.0.9:4000");

    // A room of nullptr and a bound of -1 stand for no filter.
    struct Case {
        const char* what;
        const char* room;
        std::int64_t from;
        std::int64_t to;
        int limit;
        std::vector<std::int64_t> times;
    };
    // clang-format off
    const Case cases[] = {
        {"everything",          nullptr,         -1, -1, 100, {6, 5, 4, 3, 2, 1}},
        {"one room",            "B",             -1, -1, 100, {5, 4, 3}},
        {"a room of Chinese",   "房间 3",        -1, -1, 100, {6}},
        {"an unknown room",     "C",             -1, -1, 100, {}},
        {"from (inclusive)",    nullptr,          4, -1, 100, {6, 5, 4}},
        {"to (inclusive)",      nullptr,         -1,  2, 100, {2, 1}},
        {"room, from and to",   "B",              4,  4, 100, {4}},
        {"limit keeps newest",  nullptr,         -1, -1,   2, {6, 5}},
        {"limit 0 is one",      nullptr,         -1, -1,   0, {6}},
        {"a room named by SQL", "A' OR '1'='1",  -1, -1, 100, {}},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Each case leaves a field unset where it asks for no filter and turns offsets into
        // absolute times by adding t0. This includes a room name shaped like SQL, which must match
        // nothing rather than every row.
        LogQuery q;
        if (c.room != nullptr)
            q.room = c.room;
        if (c.from >= 0)
            q.fromUnixMs = t0 + c.from;
        if (c.to >= 0)
            q.toUnixMs = t0 + c.to;
        q.limit = c.limit;
        std::vector<std::int64_t> expected;
        for (auto t : c.times)
            expected.push_back(t0 + t);
        EXPECT_EQ(timesOf(log->query(q)), expected) << c.what;
    }
}

TEST(HubLogTest, MeterCountsAddUpPerRoomAndHour) {
    ScratchFolder dir;
    auto log = HubLog::open(dir / "hub.log", 1000);
    ASSERT_TRUE(log);
    // The first two calls fall in one hour and must add up to 5 clips and 1 limit. The third, at
    // t0 + hour, opens a new row, which gives three rows in all.
    ASSERT_TRUE(log->addMeterCounts("A", t0 + 10, 2, 1));
    ASSERT_TRUE(log->addMeterCounts("A", t0 + hour - 1, 3, 0));
    ASSERT_TRUE(log->addMeterCounts("A", t0 + hour, 1, 1)); // the next hour
    ASSERT_TRUE(log->addMeterCounts("B", t0 + 20, 0, 7));
    const auto rows = log->query({});
    ASSERT_EQ(rows.size(), 3U);
    EXPECT_EQ(rows[0], (LogEntry{rows[0].id, t0 + hour, LogKind::Meters, "A", "", "", 1, 1}));
    // Bounding the query to exactly t0 still finds A's first hour, so the row is stamped at its
    // hour's start, not at t0 + 10.
    const auto a = log->query({"A", t0, t0, 10});
    ASSERT_EQ(a.size(), 1U);
    EXPECT_EQ(a[0].clips, 5);
    EXPECT_EQ(a[0].limits, 1);
    // B's only row holds its 7 limits, reached through a query with no time bounds.
    EXPECT_EQ(log->query({"B", {}, {}, 10}).at(0).limits, 7);
    EXPECT_EQ(log->rowCount(), 3);
}

TEST(HubLogTest, HoldsAtMostMaxRowsDroppingTheOldest) {
    ScratchFolder dir;
    {
        // A bound of 5 rows: after twelve events only t0 + 8 through t0 + 12 remain.
        auto log = HubLog::open(dir / "hub.log", 5);
        ASSERT_TRUE(log);
        for (int i = 1; i <= 12; ++i)
            ASSERT_TRUE(log->roomOnline("A", t0 + i));
        EXPECT_EQ(log->rowCount(), 5);
        EXPECT_EQ(timesOf(log->query({})),
                  (std::vector<std::int64_t>{t0 + 12, t0 + 11, t0 + 10, t0 + 9, t0 + 8}));
        // The new hour row is a sixth row, so the oldest, t0 + 8, is dropped and t0 + 9 becomes
        // the last.
        ASSERT_TRUE(log->addMeterCounts("A", t0 + hour, 1, 0)); // a new hour's row counts too
        EXPECT_EQ(log->rowCount(), 5);
        EXPECT_EQ(log->query({}).back().unixMs, t0 + 9);
    }
    // Opened again with a smaller bound, the file shrinks to it.
    auto log = HubLog::open(dir / "hub.log", 2);
    ASSERT_TRUE(log);
    // Reopening with a bound of 2 trims the file to the two newest rows: the meter row at t0 +
    // hour and the event at t0 + 12.
    EXPECT_EQ(log->rowCount(), 2);
    EXPECT_EQ(timesOf(log->query({})), (std::vector<std::int64_t>{t0 + hour, t0 + 12}));
}

TEST(HubLogTest, RefusesWhatIsNotItsOwnLog) {
    ScratchFolder dir;
    {
        FILE* f = std::fopen((dir / "text").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("not a database, but long enough to look like one at a glance.\n", f);
        std::fclose(f);
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "newer").c_str(), &db), SQLITE_OK);
    // A valid SQLite file whose user_version is 99 must still be refused.
    sqlite3_exec(db, "PRAGMA user_version=99", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    fs::create_directory(dir / "folder");
    // The link's target does not exist, so opening through it would create a file there; the check
    // below shows it did not.
    fs::create_symlink(dir / "elsewhere", dir / "link");

    for (const char* name : {"text", "newer", "folder", "link"}) {
        std::string error;
        EXPECT_FALSE(HubLog::open(dir / name, 10, &error)) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
    EXPECT_FALSE(fs::exists(dir / "elsewhere")); // the link was not followed
}

TEST(HubLogTest, FilesAreTheUsersAlone) {
    ScratchFolder dir;
    const auto state = dir / "state" / "hub";
    fs::create_directories(state.parent_path());
    ::chmod(state.parent_path().c_str(), 0755);
    // The parent is set to 0755 first, so the test can see that ensurePrivateFolder makes only the
    // leaf 0700.
    ASSERT_TRUE(ensurePrivateFolder(state));
    EXPECT_EQ(modeOf(state), 0700U);
    EXPECT_EQ(modeOf(state.parent_path()), 0755U); // parents the caller chose stay as they are

    ::chmod(state.c_str(), 0755);
    ASSERT_TRUE(ensurePrivateFolder(state)); // an existing, too open folder is closed
    EXPECT_EQ(modeOf(state), 0700U);

    fs::create_directory_symlink(state, dir / "link");
    std::string error;
    // A symlink to the same private folder is refused and an error is reported.
    EXPECT_FALSE(ensurePrivateFolder(dir / "link", &error));
    EXPECT_FALSE(error.empty());

    // With umask 0, new files would otherwise get whatever mode their creator asks for. The
    // database and its -wal and -shm files must still come out 0600.
    const mode_t before = ::umask(0); // the widest umask must not open the files
    auto log = HubLog::open(state / "hub.log", 10);
    ::umask(before);
    ASSERT_TRUE(log);
    ASSERT_TRUE(log->roomOnline("A", t0));
    for (const char* name : {"hub.log", "hub.log-wal", "hub.log-shm"})
        EXPECT_EQ(modeOf(state / name), 0600U) << name;

    FILE* f = std::fopen((state / "other").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    ::chmod((state / "other").c_str(), 0644);
    // An existing file opened to 0644 is brought back to 0600.
    ASSERT_TRUE(ensurePrivateFile(state / "other"));
    EXPECT_EQ(modeOf(state / "other"), 0600U);
}

// Many threads write and read at once; every event lands once.
TEST(HubLogTest, RoomThreadsWriteAtOnce) {
    ScratchFolder dir;
    auto log = HubLog::open(dir / "hub.log", 1000);
    ASSERT_TRUE(log);
    std::vector<std::thread> rooms;
    // Four threads each add 50 attach events and 50 meter counts that all fall in the hour at t0.
    // Each room therefore ends with 51 rows: 50 events plus one meter row holding 50 clips.
    for (int r = 0; r < 4; ++r)
        rooms.emplace_back([&, r] {
            for (int i = 0; i < 50; ++i) {
                log->clientAttached("room" + std::to_string(r), "c", t0 + 1 + i);
                log->addMeterCounts("room" + std::to_string(r), t0, 1, 0);
                log->query({"room" + std::to_string(r), {}, {}, 5});
            }
        });
    for (auto& t : rooms)
        t.join();
    // 4 rooms times 51 rows is 204; a lost or doubled write would change the count.
    EXPECT_EQ(log->rowCount(), 4 * 51);
    for (int r = 0; r < 4; ++r) {
        const auto rows = log->query({"room" + std::to_string(r), {}, {}, 100});
        ASSERT_EQ(rows.size(), 51U);
        EXPECT_EQ(rows.back().kind, LogKind::Meters); // at the hour's start: the oldest time
        EXPECT_EQ(rows.back().clips, 50);
    }
}

// The child writes events and, after each commit, tells the parent its number; the parent kills
// it mid-stream. Every number told must be in the file, and the file must be whole.
TEST(HubLogTest, AKilledWriterLosesNothingCommittedAndLeavesAWholeFile) {
    ScratchFolder dir;
    const auto path = dir / "hub.log";
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        auto log = HubLog::open(path, 1'000'000);
        // Each step writes one online event at time i and one meter row in hour i, so i names
        // both. The loop ends only on a failure, leaving it to the kill to stop the child.
        for (std::int64_t i = 1; log; ++i) {
            if (!log->roomOnline("A", i) || !log->addMeterCounts("A", i * hour, 1, 0))
                break;
            // A number is sent only after both calls have returned true, so each number the parent
            // reads stands for committed rows.
            if (::write(pipeFds[1], &i, sizeof i) != sizeof i)
                break;
        }
        ::_exit(1);
    }
    ::close(pipeFds[1]);
    std::int64_t last = 0;
    std::int64_t told = 0;
    // The parent waits for 300 commits before killing, so the kill lands while writes are still
    // going on.
    while (told < 300 && ::read(pipeFds[0], &last, sizeof last) == sizeof last)
        ++told;
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    // Commits made after the parent stopped reading count too.
    while (::read(pipeFds[0], &last, sizeof last) == sizeof last)
        ++told;
    ::close(pipeFds[0]);
    // last is the highest number told; 300 or more were told in all.
    ASSERT_GE(told, 300);

    sqlite3* db = nullptr;
    // The file is opened with SQLite directly, apart from HubLog, for the integrity check.
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_stmt* check = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    // integrity_check returns a single row with ok when it finds no damage.
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
    sqlite3_finalize(check);
    sqlite3_close(db);

    auto log = HubLog::open(path, 1'000'000);
    ASSERT_TRUE(log);
    std::set<std::int64_t> online;
    std::set<std::int64_t> hours;
    for (const auto& e : log->query({"A", {}, {}, 10000}))
        (e.kind == LogKind::Meters ? hours : online).insert(e.unixMs);
    // Every i up to the last number told must appear both as an online event at i and as a meter
    // row at hour i.
    for (std::int64_t i = 1; i <= last; ++i) {
        ASSERT_TRUE(online.count(i)) << "event " << i << " of " << last << " lost";
        ASSERT_TRUE(hours.count(i * hour)) << "hour " << i << " of " << last << " lost";
    }
}

} // namespace
