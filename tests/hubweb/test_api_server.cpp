/*
 * Runs ApiServer on a loopback port against rooms filled by hand, a real PIN file and a real
 * HubLog. It checks login and its cookie, rooms and log as JSON, static files and the refusal of
 * bad requests. It also checks wrong-PIN throttling per address, the live channel (opened with a
 * 101 reply) with coalescing and dropping of a reader that falls behind, and stopping with clients
 * still connected. The server reads a test-owned atomic clock, so token expiry, throttle windows
 * and live intervals move only when a test adds to m_clock. PINs are hashed once per suite, and
 * each case copies that file into its own folder.
 */
#include "ScratchFolder.h"
#include "hubweb/ApiServer.h"
#include "tests/support/WebClient.h"

#include <atomic>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <mutex>
#include <nlohmann/json.hpp>

using namespace kesmo;
using namespace kesmo::test::web;

namespace {

const std::string staffPin = "1234";
const std::string technicianPin = "98765";

// The rooms as the test sets them: our own interface, filled by hand.
class TestRooms final : public RoomSource {
public:
    std::vector<RoomSnapshot> rooms() const override {
        std::lock_guard lock(m_mutex);
        ++m_reads;
        return m_rooms;
    }
    // How often the server has read the rooms: a read after a change has seen it.
    int reads() const { return m_reads; }
    void set(std::vector<RoomSnapshot> rooms) {
        std::lock_guard lock(m_mutex);
        m_rooms = std::move(rooms);
    }
    // at() throws on an index past the rooms instead of editing nothing.
    void change(std::size_t i, const std::function<void(RoomSnapshot&)>& edit) {
        std::lock_guard lock(m_mutex);
        edit(m_rooms.at(i));
    }

private:
    mutable std::mutex m_mutex;
    // Atomic, so reads() can be polled without the mutex while the server's thread increments it.
    mutable std::atomic<int> m_reads{0};
    std::vector<RoomSnapshot> m_rooms;
};

std::string contentsOf(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

RoomSnapshot room(const std::string& name, int port) {
    RoomSnapshot r;
    r.name = name;
    r.device = "tcp://127.0.0.1:" + std::to_string(port + 1000);
    r.hubPort = port;
    r.online = true;
    r.sinceUnixMs = 1'700'000'000'000;
    r.identityFlags = 0x21;
    r.modeNumber = 3;
    r.modeName = "KTV";
    r.masters = {{"music", 20, 31, false}, {"mic", 15, 31, true}, {"effect", 9, 31, false}};
    r.levels.assign(12, 0);
    r.clip.assign(12, false);
    r.limit.assign(12, false);
    r.stateVersion = 1;
    r.meterVersion = 1;
    return r;
}

class ApiServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Hashing is slow on purpose: the PINs are set once for every case.
        s_pinFolder = new ScratchFolder;
        // The file is written into the shared suite folder; each case copies it rather than
        // setting the PINs again.
        auto pins = Pins::open(*s_pinFolder / "pins.json");
        ASSERT_TRUE(pins);
        ASSERT_TRUE(pins->setPin(Role::Staff, staffPin));
        ASSERT_TRUE(pins->setPin(Role::Technician, technicianPin));
    }
    static void TearDownTestSuite() {
        delete s_pinFolder;
        s_pinFolder = nullptr;
    }

    // The three log rows at 1000, 2000 and 3000 give the log queries known answers. The web folder
    // holds one page and a link to a file outside the folder.
    void SetUp() override {
        std::filesystem::copy_file(*s_pinFolder / "pins.json", m_dir / "pins.json");
        m_pins = Pins::open(m_dir / "pins.json");
        m_log = HubLog::open(m_dir / "hub.log", 1000);
        ASSERT_TRUE(m_pins && m_log);
        m_log->roomOffline("Room 1", 1000);
        m_log->roomOnline("Room 1", 2000);
        m_log->clientAttached("房间 2", "10.0.0.9:4000", 3000);

        std::filesystem::create_directory(m_dir / "web");
        std::ofstream(m_dir / "web" / "index.html") << "<!doctype html><title>hub</title>";
        std::ofstream(m_dir / "secret.txt") << "not for the web";
        std::filesystem::create_symlink(m_dir / "secret.txt", m_dir / "web" / "leak.txt");

        m_rooms.set({room("Room 1", 7001), room("房间 2", 7002)});
        ApiOptions o;
        o.host = "127.0.0.1";
        // Port 0 lets the system choose a free port, which is read back after start.
        o.port = 0;
        o.staticFolder = m_dir / "web";
        // The wrong-PIN delay starts at 1 ms and doubles up to 64; the replies report these values
        // as delayMs, which keeps the throttling test fast.
        o.failureDelayMs = 1;
        o.failureDelayMostMs = 64;
        o.pollMs = 2;
        // The tests add exactly 100 to the clock to let one live interval pass.
        o.liveIntervalMs = 100;
        o.liveQueueBytes = 256 * 1024;
        // The lambda captures this, so the server reads m_clock live for as long as the fixture
        // exists.
        o.clockMs = [this] { return m_clock.load(); };
        m_server = std::make_unique<ApiServer>(o, m_rooms, *m_pins, *m_log);
        std::string error;
        ASSERT_TRUE(m_server->start(&error)) << error;
        m_port = m_server->port();
    }

    // The cookie to send back ("name=value"), "" when the login failed.
    std::string login(const std::string& pin = staffPin) { return loginCookie(m_port, pin); }

    // The Origin the live channel accepts: this server's own address and port.
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(m_port); }

    // Waits for what the server's thread does; a bounded number of looks fails a hung case.
    static bool until(const std::function<bool()>& done) {
        // It yields rather than sleeps, so the bound is two million looks, not a length of time.
        for (int i = 0; i < 2'000'000; ++i) {
            if (done())
                return true;
            std::this_thread::yield();
        }
        return false;
    }
    bool liveClientsBecome(std::size_t n) {
        return until([&] { return m_server->liveClients() == n; });
    }

    static ScratchFolder* s_pinFolder;
    ScratchFolder m_dir;
    TestRooms m_rooms;
    std::atomic<std::int64_t> m_clock{5'000'000};
    std::unique_ptr<Pins> m_pins;
    std::unique_ptr<HubLog> m_log;
    std::unique_ptr<ApiServer> m_server;
    unsigned short m_port = 0;
};

// Shared by every case in the suite; created in SetUpTestSuite and deleted in TearDownTestSuite.
ScratchFolder* ApiServerTest::s_pinFolder = nullptr;

TEST_F(ApiServerTest, LoginSetsAPrivateCookieThatOpensTheApi) {
    // Both roles log in. The cookie is checked for its attributes and then sent alone, as
    // name=value, on /api/rooms.
    for (const auto& [pin, role] : {std::pair{staffPin, "staff"}, {technicianPin, "technician"}}) {
        const Reply r = Client(m_port).send(loginRequest(json{{"pin", pin}}.dump()));
        ASSERT_EQ(r.status, 200U) << role;
        EXPECT_EQ(r.data()["role"], role);
        EXPECT_TRUE(r.setCookie.starts_with("kesmo_session=")) << r.setCookie;
        // A Max-Age of 43200 seconds is twelve hours, the same span the clock is moved below to
        // expire a token.
        for (const char* attribute :
             {"; HttpOnly", "; SameSite=Strict", "; Path=/", "; Max-Age=43200"})
            EXPECT_NE(r.setCookie.find(attribute), std::string::npos) << attribute;
        // Keeps everything before the first semicolon, the name=value part a client sends back.
        const std::string cookie = r.setCookie.substr(0, r.setCookie.find(';'));
        EXPECT_EQ(Client(m_port).send(get("/api/rooms", cookie)).status, 200U) << role;
    }
    // Two logins, two different tokens; the cookie of one request among others still counts.
    const std::string a = login();
    const std::string b = login();
    EXPECT_NE(a, b);
    // The session cookie sits between two unrelated ones and must still be found.
    EXPECT_EQ(Client(m_port).send(get("/api/rooms", "theme=dark; " + a + "; x=1")).status, 200U);

    // The server forgets a token at its end even when a client keeps sending it.
    m_clock += 12LL * 3600 * 1000;
    // Twelve hours on the server's clock reach the token's end, so the same cookie now gets 401.
    EXPECT_EQ(Client(m_port).send(get("/api/rooms", a)).status, 401U);
}

TEST_F(ApiServerTest, RoomsAndTheLogComeAsJson) {
    const std::string cookie = login();
    // Index 1 is the second room; only it gets a holder, a meter at -12 with clip on, and a limit
    // vector of three.
    m_rooms.change(1, [](RoomSnapshot& r) {
        r.holder = "10.0.0.9:4000";
        r.levels[4] = -12;
        r.clip[4] = true;
        r.limit.resize(3); // a short vector reads as off
    });
    const Reply all = Client(m_port).send(get("/api/rooms", cookie));
    ASSERT_EQ(all.status, 200U);
    EXPECT_EQ(all.contentType, "application/json");
    const json rooms = all.data();
    ASSERT_EQ(rooms.size(), 2U);
    // Compared key by key so a failure names the field. identityFlags 0x21 appears as 33, and the
    // device port 8001 comes from room().
    const json expected = json::parse(R"({
        "name": "Room 1", "device": "tcp://127.0.0.1:8001", "hubPort": 7001,
        "online": true, "since": 1700000000000, "holder": null, "identityFlags": 33,
        "mode": {"number": 3, "name": "KTV"},
        "masters": [{"channel": "music", "volume": 20, "maximum": 31, "muted": false},
                    {"channel": "mic", "volume": 15, "maximum": 31, "muted": true},
                    {"channel": "effect", "volume": 9, "maximum": 31, "muted": false}],
        "stateVersion": 1, "meterVersion": 1})");
    for (const auto& [key, value] : expected.items())
        EXPECT_EQ(rooms[0][key], value) << key;
    ASSERT_EQ(rooms[0]["meters"].size(), 12U);
    EXPECT_EQ(rooms[0]["meters"][0], json::parse(R"({"level": 0, "clip": false, "limit": false})"));
    EXPECT_EQ(rooms[1]["holder"], "10.0.0.9:4000");
    // Meter 4 reads limit false because index 4 lies past the three entries left in limit.
    EXPECT_EQ(rooms[1]["meters"][4],
              json::parse(R"({"level": -12, "clip": true, "limit": false})"));

    // The escaped target must resolve to the second room, since its reply has to equal rooms[1].
    const Reply one = Client(m_port).send(get("/api/rooms/%E6%88%BF%E9%97%B4%202", cookie));
    ASSERT_EQ(one.status, 200U);
    EXPECT_EQ(one.data(), rooms[1]);

    // clang-format off
    const std::pair<const char*, std::vector<std::int64_t>> logCases[] = {
        {"/api/log",                        {3000, 2000, 1000}},
        {"/api/log?room=Room+1",            {2000, 1000}},
        {"/api/log?room=%E6%88%BF%E9%97%B4%202", {3000}},
        {"/api/log?from=2000&to=2999",      {2000}},
        {"/api/log?limit=1",                {3000}},
    };
    // clang-format on
    for (const auto& [target, times] : logCases) {
        // Each entry's at field is collected, newest first. from=2000&to=2999 keeps only 2000,
        // because both bounds are inclusive and 3000 is out; limit=1 keeps the newest, 3000.
        const Reply r = Client(m_port).send(get(target, cookie));
        ASSERT_EQ(r.status, 200U) << target;
        std::vector<std::int64_t> got;
        for (const auto& e : r.data())
            got.push_back(e["at"].get<std::int64_t>());
        EXPECT_EQ(got, times) << target;
    }
    // A whole entry: id 3 for the third row written to a fresh log. Its keys must be exactly
    // these; fields the event did not set are absent.
    EXPECT_EQ(Client(m_port).send(get("/api/log?room=%E6%88%BF%E9%97%B4%202", cookie)).data()[0],
              json::parse(R"({"id": 3, "at": 3000, "kind": "attached", "room": "房间 2",
                              "client": "10.0.0.9:4000"})"));
}

TEST_F(ApiServerTest, StaticFilesNeedNoToken) {
    // The root path, a dot segment and a doubled slash all resolve to index.html, served without a
    // cookie.
    for (const char* target : {"/", "/index.html", "/./index.html", "//index.html"}) {
        const Reply r = Client(m_port).send(get(target));
        EXPECT_EQ(r.status, 200U) << target;
        EXPECT_EQ(r.body, "<!doctype html><title>hub</title>") << target;
        EXPECT_EQ(r.contentType, "text/html; charset=utf-8") << target;
    }
    // An absent static file gets 404, not the page.
    EXPECT_EQ(Client(m_port).send(get("/missing.js")).status, 404U);
}

// Each bad request gets its status and leaves the hub as it was: the PIN file, the log, the
// live clients, the rooms, and no cookie handed out.
TEST_F(ApiServerTest, BadRequestsAreRefusedAndChangeNothing) {
    const std::string cookie = login();
    // Captures the PIN file's bytes, the log's row count, the live client count and the rooms
    // body: the state every bad request must leave unchanged.
    auto snapshot = [&] {
        return std::tuple(contentsOf(m_dir / "pins.json"), m_log->rowCount(),
                          m_server->liveClients(),
                          Client(m_port).send(get("/api/rooms", cookie)).body);
    };
    // Declares 10485760 bytes but sends about a thousand, so the 413 must come from the declared
    // length alone.
    const std::string tenMegabytes = "POST /api/login HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                     "Content-Type: application/json\r\n"
                                     "Content-Length: 10485760\r\n\r\n{\"pin\": \"" +
                                     std::string(1000, '1');
    // A single chunk of 0x8000 bytes, 32768, is already enough to draw the 413 without any length
    // header.
    const std::string chunked = "POST /api/login HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                "Transfer-Encoding: chunked\r\n\r\n8000\r\n" +
                                std::string(0x8000, ' ') + "\r\n";
    auto withMethod = [](http::verb verb, const std::string& target, const std::string& c) {
        auto req = get(target, c);
        req.method(verb);
        return req;
    };
    struct Case {
        const char* what;
        std::function<Reply()> send;
        unsigned status;
    };
    // clang-format off
    const Case cases[] = {
        {"no token",             [&] { return Client(m_port).send(get("/api/rooms")); }, 401},
        {"no token, one room",   [&] { return Client(m_port).send(get("/api/rooms/Room%201")); }, 401},
        {"no token, the log",    [&] { return Client(m_port).send(get("/api/log")); }, 401},
        {"no token, live",       [&] { return Client(m_port).send(get("/api/live")); }, 401},
        {"a forged token",       [&] { return Client(m_port).send(get("/api/rooms", "kesmo_session=" + std::string(64, '0'))); }, 401},
        {"malformed JSON",       [&] { return Client(m_port).send(loginRequest("{\"pin\": \"1234\"")); }, 400},
        {"JSON without a PIN",   [&] { return Client(m_port).send(loginRequest("{\"pim\": \"1234\"}")); }, 400},
        {"a PIN not text",       [&] { return Client(m_port).send(loginRequest("{\"pin\": 1234}")); }, 400},
        {"JSON not an object",   [&] { return Client(m_port).send(loginRequest("[\"1234\"]")); }, 400},
        {"a 10 MB body",         [&] { return Client(m_port).sendRaw(tenMegabytes); }, 413},
        {"a chunked 10 MB body", [&] { return Client(m_port).sendRaw(chunked); }, 413},
        {"not HTTP",             [&] { return Client(m_port).sendRaw("HELLO\r\n\r\n"); }, 400},
        {"login by GET",         [&] { return Client(m_port).send(get("/api/login")); }, 405},
        {"a write",              [&] { return Client(m_port).send(withMethod(http::verb::put, "/api/rooms/Room%201", cookie)); }, 405},
        {"an unknown room",      [&] { return Client(m_port).send(get("/api/rooms/Room%203", cookie)); }, 404},
        {"a bad escape",         [&] { return Client(m_port).send(get("/api/rooms/Room%2", cookie)); }, 400},
        {"an unknown resource",  [&] { return Client(m_port).send(get("/api/secrets", cookie)); }, 404},
        {"a bad log bound",      [&] { return Client(m_port).send(get("/api/log?from=yesterday", cookie)); }, 400},
        {"a log limit of 0",     [&] { return Client(m_port).send(get("/api/log?limit=0", cookie)); }, 400},
        {"live without upgrade", [&] { return Client(m_port).send(get("/api/live", cookie)); }, 400},
        {"climbing out",         [&] { return Client(m_port).send(get("/../secret.txt")); }, 400},
        {"climbing out escaped", [&] { return Client(m_port).send(get("/%2e%2e/secret.txt")); }, 400},
        {"climbing out deeper",  [&] { return Client(m_port).send(get("/a/../../secret.txt")); }, 400},
        {"a link out",           [&] { return Client(m_port).send(get("/leak.txt")); }, 404},
        {"a NUL in the path",    [&] { return Client(m_port).send(get("/index.html%00.png")); }, 400},
        {"a static write",       [&] { return Client(m_port).send(withMethod(http::verb::post, "/index.html", "")); }, 405},
    };
    // clang-format on
    const auto before = snapshot();
    // For each case: its status, no Set-Cookie, the secret file's text not at the start of the
    // body, and an unchanged snapshot.
    for (const auto& c : cases) {
        const Reply r = c.send();
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
        EXPECT_EQ(r.setCookie, "") << c.what;
        EXPECT_NE(r.body.find("not for the web"), 0U) << c.what;
        EXPECT_EQ(snapshot(), before) << c.what;
    }

    // The live channel: another Origin, or none, is refused before it opens.
    for (const std::string& other : {std::string("http://evil.example"), std::string(""),
                                     "http://127.0.0.1:" + std::to_string(m_port + 1)}) {
        // A foreign origin, an empty one, and this host on the next port up are all refused with
        // 403 before the channel opens.
        LiveClient live;
        EXPECT_EQ(live.open(m_port, cookie, other), 403U) << other;
        EXPECT_EQ(snapshot(), before) << other;
    }
    LiveClient anonymous;
    // With a matching Origin but no cookie, the refusal is 401 instead.
    EXPECT_EQ(anonymous.open(m_port, "", origin()), 401U);

    // None of the bad logins counted as a wrong PIN: the next one is the first.
    EXPECT_EQ(Client(m_port).send(loginRequest(R"({"pin": "0000"})")).data()["delayMs"], 1);
}

TEST_F(ApiServerTest, WrongPinsAreSlowedThenRefusedPerAddress) {
    // Ten wrong PINs in a row: 1 << (i - 1) gives 1, 2, 4, 8, 16 and 32, and then 64 from the
    // seventh on, capped by failureDelayMostMs.
    for (int i = 1; i <= 10; ++i) {
        const Reply r = Client(m_port).send(loginRequest(R"({"pin": "0000"})"));
        ASSERT_EQ(r.status, 401U) << i;
        EXPECT_EQ(r.setCookie, "");
        // Each answer waits twice as long as the one before, up to the most.
        EXPECT_EQ(r.data()["delayMs"], std::min(1 << (i - 1), 64)) << i;
    }
    // One minute later the address is locked. Retry-After counts the rest of a fifteen-minute
    // window: 900 - 60 = 840 seconds.
    m_clock += 60'000;
    for (const std::string& pin : {std::string("0000"), staffPin}) {
        const Reply r = Client(m_port).send(loginRequest(json{{"pin", pin}}.dump()));
        EXPECT_EQ(r.status, 429U) << pin; // even the right PIN: it is not even tried
        EXPECT_EQ(r.setCookie, "");
        EXPECT_EQ(r.retryAfter, std::to_string(15 * 60 - 60)) << pin;
    }
    // Another address is not held back by this one.
    EXPECT_EQ(Client(m_port, "127.0.0.2").send(loginRequest(json{{"pin", staffPin}}.dump())).status,
              200U);
    // Once the window has passed, the address may try again, from the first delay.
    m_clock += 15 * 60'000;
    EXPECT_EQ(Client(m_port).send(loginRequest(R"({"pin": "0000"})")).data()["delayMs"], 1);
    EXPECT_NE(login(), "");
    // A good login forgets the failures.
    EXPECT_EQ(Client(m_port).send(loginRequest(R"({"pin": "0000"})")).data()["delayMs"], 1);
}

TEST_F(ApiServerTest, TheLiveChannelSendsEveryRoomThenItsChanges) {
    LiveClient live;
    // 101 means the upgrade was accepted; anything else fails the case before reading.
    ASSERT_EQ(live.open(m_port, login(), origin()), 101U);
    EXPECT_TRUE(liveClientsBecome(1));
    // On opening, the channel sends one room message per room, in the order the rooms were set.
    const json first = live.next();
    const json second = live.next();
    EXPECT_EQ(first["type"], "room");
    EXPECT_EQ(first["room"]["name"], "Room 1");
    EXPECT_EQ(second["room"]["name"], "房间 2");

    // The raised stateVersion marks the change, and the 100 ms clock step equals liveIntervalMs,
    // after which the change is sent.
    m_rooms.change(1, [](RoomSnapshot& r) {
        r.masters[0].volume = 25;
        ++r.stateVersion;
    });
    m_clock += 100;
    const auto seen = live.until("房间 2", 2);
    ASSERT_EQ(seen.size(), 1U);
    EXPECT_EQ(seen.back()["room"]["masters"][0]["volume"], 25);

    // A meter change raises meterVersion instead and arrives the same way, as a whole room
    // message.
    m_rooms.change(0, [](RoomSnapshot& r) {
        r.levels[0] = 7;
        ++r.meterVersion;
    });
    m_clock += 100;
    const json meters = live.next();
    EXPECT_EQ(meters["room"]["name"], "Room 1");
    EXPECT_EQ(meters["room"]["meters"][0]["level"], 7);
}

TEST_F(ApiServerTest, ChangesFasterThanTheIntervalCoalesceToTheLatest) {
    LiveClient live;
    ASSERT_EQ(live.open(m_port, login(), origin()), 101U);
    ASSERT_EQ(live.until("房间 2", 1).size(), 2U);
    // A hundred changes within one interval, the clock standing still, each seen by the
    // server's reading of the rooms before the next.
    for (int i = 1; i <= 100; ++i) {
        for (std::size_t r = 0; r < 2; ++r)
            m_rooms.change(r, [i](RoomSnapshot& s) {
                s.masters[0].volume = i;
                s.stateVersion = 1 + static_cast<std::uint64_t>(i);
            });
        const int read = m_rooms.reads();
        ASSERT_TRUE(until([&] { return m_rooms.reads() >= read + 2; })) << i;
    }
    // The clock moves only now, so all hundred changes fall within one interval.
    m_clock += 100;
    std::vector<json> seen = live.until("Room 1", 101);
    const auto rest = live.until("房间 2", 101);
    seen.insert(seen.end(), rest.begin(), rest.end());
    // One message a room, each with the latest state.
    ASSERT_EQ(seen.size(), 2U);
    for (const auto& m : seen)
        EXPECT_EQ(m["room"]["masters"][0]["volume"], 100);
}

TEST_F(ApiServerTest, AClientThatNeverReadsIsDroppedOthersGoOn) {
    // Large messages, so that the socket buffers fill within a few rounds.
    m_rooms.change(0, [](RoomSnapshot& r) { r.modeName = std::string(64 * 1024, 'x'); });
    const std::string cookie = login();
    LiveClient reader;
    LiveClient sleeper;
    ASSERT_EQ(reader.open(m_port, cookie, origin()), 101U);
    // The sleeper passes 4096 to open and never reads; the reader drains every message.
    ASSERT_EQ(sleeper.open(m_port, cookie, origin(), 4096), 101U);
    ASSERT_TRUE(liveClientsBecome(2));
    reader.until("房间 2", 1);
    std::uint64_t version = 1;
    // Each round sends Room 1 with its 64 KiB mode name. It stops once the server drops a client
    // or after 400 rounds, and the reader must see every round's version.
    for (int round = 0; round < 400 && m_server->liveClients() == 2; ++round) {
        m_rooms.change(0, [&](RoomSnapshot& r) { r.stateVersion = ++version; });
        m_clock += 100;
        ASSERT_FALSE(reader.until("Room 1", version).empty()) << round;
    }
    // One client remains: the sleeper was dropped, since the reader kept up with every round
    // above.
    ASSERT_TRUE(liveClientsBecome(1));
    // The reader still gets every change.
    for (int round = 0; round < 3; ++round) {
        m_rooms.change(0, [&](RoomSnapshot& r) { r.stateVersion = ++version; });
        m_clock += 100;
        const auto seen = reader.until("Room 1", version);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back()["room"]["stateVersion"], version);
    }
}

TEST_F(ApiServerTest, StopsWithClientsStillConnected) {
    LiveClient live;
    ASSERT_EQ(live.open(m_port, login(), origin()), 101U);
    Client idle(m_port);
    // stop() must return while one live channel and one idle connection are still open.
    m_server->stop();
    // No message names this room, so until ends only when the channel closes; at most the two
    // opening messages arrive.
    EXPECT_TRUE(live.until("never", 99).size() <= 2U); // the channel ends
    // Status 0 from the idle client shows no reply came back after the stop.
    EXPECT_EQ(idle.send(get("/")).status, 0U);
}

} // namespace
