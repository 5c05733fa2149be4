/*
 * Runs the real hub program against simulated devices and drives its web API with curl, as a
 * browser would. A fixture spawns the hub with its state in a scratch folder, on ports the system
 * chooses, and learns the API port from the hub's error log. PINs are set beforehand by running
 * the program with --set-pin. The tests cover logging in and seeing rooms, a client editing a room
 * through the hub's per-room port while a second client is refused, the refusal of bad PINs, and
 * sixteen rooms behind ser2net whose live channel must keep each room's meters apart and limit
 * their rate.
 */
#include "model/Layout.h"
#include "platform/Process.h"
#include "tests/hub/RoomTestSupport.h"
#include "tests/network/Ser2net.h"
#include "tests/support/Spawn.h"
#include "tests/support/WebClient.h"

#include <algorithm>
#include <arpa/inet.h>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kesmo::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace layout;

const std::string kHub = KESMO_HUB_PROGRAM;

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A raw connection, as an editor left open on a room's port holds it.
int connectLoopback(int port) {
    // Returns the connected descriptor. If the connection fails, it closes the socket and returns
    // -1.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// The real kesmo-hub, its state in a scratch folder, reached with curl as a front desk's browser
// would reach it.
struct HubProcess : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("kesmo-hub-program-" + std::to_string(::getpid()));
    fs::path state = dir / "state";
    fs::path venue = dir / "venue.txt";
    pid_t pid = -1;
    int apiPort = 0;

    HubProcess() { fs::create_directories(dir); }
    void TearDown() override {
        stop();
        fs::remove_all(dir);
    }

    ChildRun setPin(const std::string& role, const std::string& pin) {
        // The PIN goes in on standard input, and each value reaches the shell as a positional
        // parameter, so none is spliced into the script text.
        return runChild(
            "/bin/sh",
            {"-c", "printf '%s\\n' \"$1\" | \"$2\" \"$3\" --state-dir \"$4\" --set-pin \"$5\"",
             "sh", pin, kHub, venue.string(), state.string(), role},
            std::chrono::seconds(30));
    }

    void start() {
        const std::string err = (dir / "hub.err").string();
        // Port 0 for both the API and the base port lets the system pick free ports. The chosen
        // API port is then read from the line the hub writes to hub.err.
        std::vector<std::string> args{kHub,       venue.string(), "--state-dir", state.string(),
                                      "--listen", "127.0.0.1:0",  "--base-port", "0"};
        pid = spawnLogged(args, err);
        ASSERT_GT(pid, 0);
        const std::regex listening("the API on 127\\.0\\.0\\.1:([0-9]+)");
        ASSERT_TRUE(eventually([&] {
            std::smatch m;
            const std::string text = readFile(err);
            if (!std::regex_search(text, m, listening))
                return false;
            apiPort = std::stoi(m[1]);
            return true;
        })) << readFile(err);
    }
    int stop() {
        if (pid <= 0)
            return -1;
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
        // Follows the shell's convention: the exit code, or 128 plus the signal number if the
        // process was killed.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // curl's answer: the body, then the status on a line of its own.
    std::pair<int, std::string> curl(const std::string& path, const std::string& body = {}) {
        // The one cookie jar is both read and written, so the token set by a login stays in use
        // for every later call. The -w option appends the status code after a final newline.
        std::vector<std::string> args{"-s",
                                      "-b",
                                      (dir / "cookies").string(),
                                      "-c",
                                      (dir / "cookies").string(),
                                      "-w",
                                      "\n%{http_code}"};
        if (!body.empty())
            args.insert(args.end(), {"-H", "Content-Type: application/json", "--data", body});
        args.push_back("http://127.0.0.1:" + std::to_string(apiPort) + path);
        const ChildRun run = runChild(KESMO_CURL, args, std::chrono::seconds(30));
        // Splitting at the last newline separates the body from the status. Without a newline, the
        // status is 0 and the result holds all of curl's output.
        const std::size_t nl = run.out.rfind('\n');
        if (nl == std::string::npos)
            return {0, run.out + run.err};
        return {std::atoi(run.out.c_str() + nl + 1), run.out.substr(0, nl)};
    }
    json rooms() {
        const auto [status, body] = curl("/api/rooms");
        // Parsing without exceptions yields a discarded value on bad JSON, and any status but 200
        // gives null. Callers inside eventually() therefore just see a mismatch and retry.
        return status == 200 ? json::parse(body, nullptr, false) : json();
    }
};

// Two simulated rooms on their pseudo-terminals.
struct HubProgram : HubProcess {
    SimDevice devices[2];

    void SetUp() override {
        std::ofstream(venue) << "# two rooms\nA101 " << devices[0].path() << "\nA102 "
                             << devices[1].path() << "\n";
        // A102 starts at music volume 33, so its reading shows that the second device's state, not
        // the first's, is being read.
        devices[1].engine.modifyState(
            [](sim::DeviceState& s) { s.system[system::kMusicVolume] = 33; });
    }
};

TEST_F(HubProgram, TheFrontDeskSeesEveryRoomAfterLoggingInWithThePinSetBefore) {
    const ChildRun set = setPin("staff", "4711");
    ASSERT_EQ(set.status, 0) << set.err;
    // The state folder must be owner-only (0700) and the PIN file owner read-write (0600).
    EXPECT_EQ(fs::status(state).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(state / "pins").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(readFile(state / "pins").find("4711"), std::string::npos) << "stored hashed";

    start();
    EXPECT_EQ(curl("/api/rooms").first, 401) << "no token, no rooms";
    EXPECT_EQ(curl("/api/login", R"({"pin":"1234"})").first, 401);
    ASSERT_EQ(curl("/api/login", R"({"pin":"4711"})").first, 200);
    ASSERT_TRUE(eventually([&] {
        const json r = rooms();
        return r.is_array() && r.size() == 2 && r[0]["online"] == true && r[1]["online"] == true;
    }));
    json r = rooms();
    EXPECT_EQ(r[0]["name"], "A101");
    EXPECT_EQ(r[1]["device"], devices[1].path());
    EXPECT_EQ(r[1]["masters"][0]["channel"], "music");
    EXPECT_EQ(r[1]["masters"][0]["volume"], 33);

    // The wall panel of A101 turns its music down: the hub's next read shows it.
    devices[0].engine.modifyState([](sim::DeviceState& s) { s.system[system::kMusicVolume] = 7; });
    ASSERT_TRUE(eventually([&] { return rooms()[0]["masters"][0]["volume"] == 7; }));

    // The log filtered by room must include A102's online entry and nothing about any other room.
    const auto [status, body] = curl("/api/log?room=A102");
    ASSERT_EQ(status, 200) << body;
    const json log = json::parse(body, nullptr, false);
    ASSERT_TRUE(log.is_array()) << body;
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const json& e) {
        return e["kind"] == "online" && e["room"] == "A102";
    })) << body;
    EXPECT_TRUE(std::none_of(log.begin(), log.end(), [](const json& e) {
        return e["room"] != "A102";
    })) << body;
    EXPECT_EQ(stop(), 0) << "SIGTERM ends the service cleanly";
}

TEST_F(HubProgram, AClientOnARoomsPortEditsItWhileTheApiShowsItAndASecondIsRefused) {
    ASSERT_EQ(setPin("technician", "98765").status, 0);
    start();
    ASSERT_EQ(curl("/api/login", R"({"pin":"98765"})").first, 200);
    // Waits until A102 reports a nonzero hubPort, which is the port the CLI connects to below.
    ASSERT_TRUE(eventually([&] {
        const json r = rooms();
        return r.is_array() && r.size() == 2 && r[1]["online"] == true && r[1]["hubPort"] != 0;
    }));
    const std::string port = "tcp://127.0.0.1:" + std::to_string(rooms()[1]["hubPort"].get<int>());

    const ChildRun edit =
        runChild(KESMO_CLI_PROGRAM, {"--port", port, "--quiet", "set", "system.musicVolume=41"},
                 std::chrono::minutes(2));
    ASSERT_EQ(edit.status, 0) << edit.err;
    EXPECT_EQ(devices[1].engine.state().system[system::kMusicVolume], 41);
    ASSERT_TRUE(eventually([&] { return rooms()[1]["masters"][0]["volume"] == 41; }));

    // While a client holds the room, a second one is closed at once and the log names the holder.
    ASSERT_TRUE(eventually([&] { return rooms()[1]["holder"].is_null(); }))
        << "the editing client has left";
    // A raw connection becomes the holder. Once the API shows it, the CLI's connection must fail,
    // and the log must record a refusal naming the same holder.
    const int holder = connectLoopback(rooms()[1]["hubPort"].get<int>());
    ASSERT_GE(holder, 0);
    ASSERT_TRUE(eventually([&] { return !rooms()[1]["holder"].is_null(); }));
    const ChildRun second =
        runChild(KESMO_CLI_PROGRAM, {"--port", port, "status"}, std::chrono::minutes(1));
    EXPECT_NE(second.status, 0);
    ASSERT_TRUE(eventually([&] {
        const json log = json::parse(curl("/api/log?room=A102").second, nullptr, false);
        return log.is_array() && std::any_of(log.begin(), log.end(), [&](const json& e) {
                   return e["kind"] == "refused" && e["holder"] == rooms()[1]["holder"];
               });
    }));
    ::close(holder);
    EXPECT_EQ(stop(), 0);
}

TEST_F(HubProgram, APinThatCannotBeOneIsRefusedAndNothingIsStored) {
    // The PINs are too short, not all digits, and too long. Each must end with status 2 and leave
    // no non-empty PIN file.
    for (const char* pin : {"12", "12a4", "1234567890123"}) {
        SCOPED_TRACE(pin);
        const ChildRun set = setPin("technician", pin);
        EXPECT_EQ(set.status, 2);
        EXPECT_FALSE(fs::exists(state / "pins") && !readFile(state / "pins").empty());
    }
}

// Sixteen rooms behind one real ser2net. Even rooms show levels of their own that stand still;
// odd rooms' levels move with every poll.
struct HubVenue : HubProcess {
    static constexpr std::size_t kRooms = 16;
    SimDevice devices[kRooms];
    std::unique_ptr<Ser2net> server;

    // Each even room's level, 20 plus its index, differs from every other room's, so levels
    // leaking between rooms would show.
    static std::uint8_t standingLevel(std::size_t room) {
        return static_cast<std::uint8_t>(20 + room);
    }
    void SetUp() override {
        std::vector<Ser2net::Line> lines;
        for (std::size_t i = 0; i < kRooms; ++i) {
            lines.push_back({devices[i].path(), false});
            if (i % 2 == 0) {
                sim::MeterBytes levels{};
                levels.fill(standingLevel(i));
                devices[i].engine.setMeterLevels(levels);
            }
        }
        server = std::make_unique<Ser2net>(lines, dir);
        std::ofstream out(venue);
        for (std::size_t i = 0; i < kRooms; ++i)
            out << "R" << (101 + i) << " " << server->address(i) << "\n";
    }
    // Stops the hub and removes the scratch folder first, then ends ser2net.
    void TearDown() override {
        HubProcess::TearDown();
        server.reset();
    }
};

TEST_F(HubVenue, TheLiveChannelCarriesEveryRoomsOwnMetersAtMostTenTimesASecond) {
    ASSERT_EQ(setPin("staff", "4711").status, 0);
    start();
    const auto port = static_cast<unsigned short>(apiPort);
    const std::string cookie = web::loginCookie(port, "4711");
    ASSERT_FALSE(cookie.empty());
    web::LiveClient live;
    // 101 is the HTTP status for switching protocols, so the live channel is open.
    ASSERT_EQ(live.open(port, cookie, "http://127.0.0.1:" + std::to_string(apiPort)), 101u);

    // Each room's messages from its first online one on, until every standing room has shown
    // its own levels and every moving room has moved several times.
    struct Seen {
        int messages = 0;
        std::chrono::steady_clock::time_point first;
        bool ownLevels = false;
        std::set<int> levels;
    };
    std::map<std::string, Seen> seen;
    // Done once all sixteen rooms have shown, each even room has matched its standing level on
    // every meter, and each odd room has shown at least five distinct first-meter levels.
    const auto done = [&] {
        if (seen.size() < kRooms)
            return false;
        for (std::size_t i = 0; i < kRooms; ++i) {
            const Seen& r = seen["R" + std::to_string(101 + i)];
            if (i % 2 == 0 ? !r.ownLevels : r.levels.size() < 5)
                return false;
        }
        return true;
    };
    while (!done()) {
        json m = live.next();
        ASSERT_FALSE(m.is_null()) << "the channel ended";
        json& room = m["room"];
        // Only messages from an online room with a nonzero meterVersion count.
        if (room["online"] != true || room["meterVersion"] == 0)
            continue;
        const std::string name = room["name"].is_string() ? room["name"].get<std::string>() : "";
        // "R101" gives index 0; a name outside the sixteen fails the check below.
        const std::size_t i = std::stoul(name.substr(1)) - 101;
        ASSERT_LT(i, kRooms) << name;
        Seen& r = seen[name];
        if (r.messages++ == 0)
            r.first = std::chrono::steady_clock::now();
        json& meters = room["meters"];
        ASSERT_EQ(meters.size(), 12u) << name;
        r.levels.insert(meters[0]["level"].get<int>());
        if (i % 2 == 0) {
            r.ownLevels = std::all_of(meters.begin(), meters.end(), [&](const json& meter) {
                return meter["level"] == standingLevel(i);
            });
            // A standing room must show a single first-meter level throughout; a second level
            // means another room's levels arrived under its name.
            EXPECT_EQ(r.levels.size(), 1u) << name << ": another room's levels";
        }
    }
    const auto now = std::chrono::steady_clock::now();
    // Over s seconds since a room's first counted message, at most 2 + 10 s messages may arrive;
    // for example, 32 after 3 seconds.
    for (const auto& [name, r] : seen) {
        const double seconds = std::chrono::duration<double>(now - r.first).count();
        // A message when the room first showed, then at most one each tenth of a second.
        EXPECT_LE(r.messages, 2 + static_cast<int>(seconds * 10.0))
            << name << " over " << seconds << " s";
    }
    EXPECT_EQ(stop(), 0);
}

} // namespace
} // namespace kesmo::test
