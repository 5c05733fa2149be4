/*
 * Serves a JSON API, static files and a WebSocket live channel from one io thread, with all state
 * kept in Impl. start() binds the acceptor, starts the accept loop and the poll timer, then runs
 * the io context on its own thread. Each connection becomes an HttpSession that reads one request
 * at a time and routes it. /api/login hands the PIN check to a one-thread pool and posts the
 * answer back to the io thread, where it issues a token cookie or counts a failure. /api/live
 * turns the connection into a LiveSession that poll() feeds with rooms whose versions changed.
 * stop() ends the thread, then drops the timer, acceptor and io context, and the remaining
 * sessions with them.
 */
#include "hubweb/ApiServer.h"

#include "hubweb/HubJson.h"

#include <algorithm>
#include <atomic>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <cctype>
#include <charconv>
#include <chrono>
#include <deque>
#include <optional>
#include <sodium.h>
#include <thread>
#include <unordered_map>

namespace kesmo {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

namespace {

// Cookie that carries the session token issued at login.
constexpr std::string_view cookieName = "kesmo_session";
// Requests with larger headers get 431.
constexpr std::size_t headerLimit = 8 * 1024;
// Each table is capped separately.
constexpr std::size_t tableLimit = 4096; // tokens and failing addresses kept at most
// The whole request must arrive within this; a live channel clears it.
constexpr auto readTimeout = std::chrono::seconds(30);

// Decodes %XX escapes, and '+' as space when asked. "a%2Fb" gives "a/b"; a truncated "a%2" or a
// non-hex "%zz" gives nullopt.
std::optional<std::string> percentDecode(std::string_view s, bool plusIsSpace) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%') {
            // The escape needs two more characters after '%'.
            if (i + 2 >= s.size())
                return std::nullopt;
            const int hi = hex(s[i + 1]);
            const int lo = hex(s[i + 2]);
            if (hi < 0 || lo < 0)
                return std::nullopt;
            // "%00" yields a NUL byte; staticFile refuses paths holding one.
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else {
            out.push_back(plusIsSpace && s[i] == '+' ? ' ' : s[i]);
        }
    }
    return out;
}

// ASCII case folding; strings of different length never match.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The value of one cookie among the Cookie headers, "" when absent.
std::string cookieValue(const Request& req, std::string_view name) {
    // Every Cookie header is scanned in order and the first pair with the name wins; "a=1;
    // kesmo_session=ab" gives "ab".
    const auto [first, last] = req.equal_range(http::field::cookie);
    for (auto field = first; field != last; ++field) {
        std::string_view rest(field->value().data(), field->value().size());
        while (!rest.empty()) {
            const std::size_t end = std::min(rest.find(';'), rest.size());
            std::string_view pair = rest.substr(0, end);
            // Steps past the ';', or to the end when there is none.
            rest.remove_prefix(std::min(end + 1, rest.size()));
            while (!pair.empty() && pair.front() == ' ')
                pair.remove_prefix(1);
            const std::size_t eq = pair.find('=');
            if (eq != std::string_view::npos && pair.substr(0, eq) == name)
                return std::string(pair.substr(eq + 1));
        }
    }
    return {};
}

// The whole string must be a decimal integer: "", "12x" and out-of-range values give nullopt, as
// does a leading '+'; "-5" is accepted.
std::optional<std::int64_t> parseInteger(std::string_view s) {
    std::int64_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || s.empty())
        return std::nullopt;
    return v;
}

// The extension is matched case-sensitively; anything unlisted is served as octet-stream.
const char* contentType(const std::filesystem::path& file) {
    static const std::pair<const char*, const char*> types[] = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".ico", "image/x-icon"},
        {".txt", "text/plain; charset=utf-8"},
    };
    const std::string ext = file.extension().string();
    for (const auto& [e, type] : types)
        if (ext == e)
            return type;
    return "application/octet-stream";
}

// Role a token grants and when it expires, on the server's clock.
struct Token {
    Role role;
    std::int64_t expiresMs;
};

// Wrong PINs from one address, counted from firstMs, the start of its window.
struct Failures {
    int count = 0;
    std::int64_t firstMs = 0;
};

// Versions of a room last pushed to the live channel, and when.
struct RoomSent {
    std::uint64_t state = 0;
    std::uint64_t meters = 0;
    std::int64_t atMs = 0;
};

// Counts a connection for as long as it lives, across the upgrade to the live channel.
class Slot {
public:
    // The count rises on construction and falls on destruction, so it follows the Slot's owner.
    explicit Slot(std::atomic<int>& count) : m_count(count) { ++m_count; }
    ~Slot() { --m_count; }
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;

private:
    std::atomic<int>& m_count;
};

class LiveSession;

} // namespace

struct ApiServer::Impl {
    Impl(ApiOptions o, const RoomSource& r, const Pins& p, const HubLog& l)
        : options(std::move(o)), rooms(r), pins(p), log(l) {
        // The default clock is the steady clock, so expiries and windows do not move when the wall
        // clock is changed.
        if (!options.clockMs)
            options.clockMs = [] {
                return std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                    .count();
            };
    }

    std::int64_t now() const { return options.clockMs(); }

    void accept();
    void poll();
    Failures& failuresOf(const std::string& address);
    std::string newToken(Role role);
    std::optional<Role> authenticate(const Request& req);

    ApiOptions options;
    const RoomSource& rooms;
    const Pins& pins;
    const HubLog& log;
    std::filesystem::path staticRoot; // canonical, empty when nothing is served

    // Atomic because port() and liveClients() read them from other threads.
    std::atomic<unsigned short> port{0};
    std::atomic<std::size_t> liveCount{0};
    std::atomic<int> connections{0};
    // Only ever touched on the io thread.
    std::unordered_map<std::string, Token> tokens;
    std::unordered_map<std::string, Failures> failures;
    // Weak, so an ended session is not kept alive; poll() prunes the expired ones.
    std::vector<std::weak_ptr<LiveSession>> live;
    std::unordered_map<std::string, RoomSent> sent;

    // Declared last so that they go first: the handlers they still hold end the sessions while
    // the state above is there. stop() ends them early, closing every connection.
    std::optional<net::io_context> ioc{std::in_place, 1};
    std::optional<tcp::acceptor> acceptor{std::in_place, *ioc};
    std::optional<net::steady_timer> tick{std::in_place, *ioc};
    std::unique_ptr<net::thread_pool> hashers; // PIN checks take a tenth of a second on purpose
    std::thread thread;
    bool started = false;
};

namespace {

using Impl = ApiServer::Impl;

// Never cached; the connection is kept open only when the request asked for it.
Response jsonResponse(http::status status, const nlohmann::json& body, const Request& req) {
    Response res{status, req.version()};
    res.set(http::field::content_type, "application/json");
    res.set(http::field::cache_control, "no-store");
    res.set("X-Content-Type-Options", "nosniff");
    res.keep_alive(req.keep_alive());
    res.body() = jsonText(body);
    res.prepare_payload();
    return res;
}

Response errorResponse(http::status status, std::string_view why, const Request& req) {
    return jsonResponse(status, {{"error", why}}, req);
}

class LiveSession : public std::enable_shared_from_this<LiveSession> {
public:
    // Takes over the HTTP stream and its Slot, so the connection stays counted.
    LiveSession(Impl& server, beast::tcp_stream&& stream, std::unique_ptr<Slot> slot)
        : m_server(server), m_ws(std::move(stream)), m_slot(std::move(slot)) {}
    ~LiveSession() {
        if (m_counted)
            --m_server.liveCount;
    }

    void start(Request req) {
        // The HTTP read timeout is lifted; the WebSocket's suggested server timeouts take over.
        beast::get_lowest_layer(m_ws).expires_never();
        m_ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        m_ws.read_message_max(4096); // the channel only speaks; what a client says is dropped
        // When the handshake fails nothing more is queued and the session ends with this handler.
        m_ws.async_accept(req, [self = shared_from_this()](beast::error_code ec) {
            if (!ec)
                self->opened();
        });
    }

    // Messages are shared among sessions. With a 1000-byte limit, 900 bytes queued and a 200-byte
    // message, the session closes instead of queueing.
    void push(const std::shared_ptr<const std::string>& message) {
        if (m_closed)
            return;
        if (m_queuedBytes + message->size() > m_server.options.liveQueueBytes) {
            close(); // it does not read: it would hold the hub's memory
            return;
        }
        m_queue.push_back(message);
        m_queuedBytes += message->size();
        if (!m_writing)
            write();
    }

private:
    // Counted only once the handshake is done; every room is queued as a first snapshot before
    // reading starts.
    void opened() {
        m_counted = true;
        ++m_server.liveCount;
        m_server.live.push_back(weak_from_this());
        for (const auto& room : m_server.rooms.rooms())
            push(std::make_shared<const std::string>(
                jsonText({{"type", "room"}, {"room", roomJson(room)}})));
        read();
    }

    // Reads only to notice the peer closing; what arrives is discarded, and any error, a close
    // included, ends the session.
    void read() {
        m_ws.async_read(m_in, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) {
                self->close();
                return;
            }
            self->m_in.clear();
            self->read();
        });
    }

    // One write at a time; the front message stays queued until its write completes, since the
    // buffer points into it.
    void write() {
        m_writing = true;
        m_ws.text(true);
        m_ws.async_write(net::buffer(*m_queue.front()),
                         [self = shared_from_this()](beast::error_code ec, std::size_t) {
                             self->m_writing = false;
                             if (ec) {
                                 self->close();
                                 return;
                             }
                             self->m_queuedBytes -= self->m_queue.front()->size();
                             self->m_queue.pop_front();
                             if (!self->m_queue.empty() && !self->m_closed)
                                 self->write();
                         });
    }

    // Repeated calls do nothing. Closing the socket fails the pending read and write, whose
    // handlers then release the last references.
    void close() {
        if (m_closed)
            return;
        m_closed = true;
        if (m_counted) {
            m_counted = false;
            --m_server.liveCount;
        }
        m_queue.clear();
        m_queuedBytes = 0;
        beast::error_code ec;
        beast::get_lowest_layer(m_ws).socket().close(ec);
    }

    Impl& m_server;
    websocket::stream<beast::tcp_stream> m_ws;
    std::unique_ptr<Slot> m_slot;
    beast::flat_buffer m_in;
    std::deque<std::shared_ptr<const std::string>> m_queue;
    std::size_t m_queuedBytes = 0;
    bool m_writing = false;
    bool m_closed = false;
    bool m_counted = false;
};

class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    // The address, or "?" when it cannot be read, is the key for counting wrong PINs.
    HttpSession(Impl& server, tcp::socket&& socket)
        : m_server(server), m_stream(std::move(socket)),
          m_slot(std::make_unique<Slot>(server.connections)), m_delay(m_stream.get_executor()) {
        beast::error_code ec;
        const auto remote = m_stream.socket().remote_endpoint(ec);
        m_address = ec ? std::string("?") : remote.address().to_string();
    }

    void run() {
        // The first read runs on the stream's executor.
        net::dispatch(m_stream.get_executor(), [self = shared_from_this()] { self->read(); });
    }

private:
    void read() {
        // A parser serves one message, so each request gets a new one.
        m_parser.emplace();
        m_parser->body_limit(m_server.options.bodyLimit);
        m_parser->header_limit(headerLimit);
        m_stream.expires_after(readTimeout);
        http::async_read(
            m_stream, m_buffer, *m_parser,
            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onRead(ec); });
    }

    void onRead(beast::error_code ec) {
        // The reply is built from the parsed version alone and sets keep-alive off, so the
        // connection closes after it.
        if (ec == http::error::body_limit || ec == http::error::header_limit) {
            // Answered from the headers alone; the rest of the body is never read.
            Request head;
            head.version(m_parser->get().version());
            head.keep_alive(false);
            send(ec == http::error::body_limit
                     ? errorResponse(http::status::payload_too_large, "the body is too large", head)
                     : errorResponse(http::status::request_header_fields_too_large,
                                     "the headers are too large", head));
            return;
        }
        // Other HTTP parse errors get 400; end_of_stream, a client closing between requests, and
        // partial_message fall through to the quiet shutdown.
        if (ec && ec.category() == http::make_error_code(http::error::bad_target).category() &&
            ec != http::error::end_of_stream && ec != http::error::partial_message) {
            Request head;
            head.keep_alive(false);
            send(errorResponse(http::status::bad_request, "malformed request", head));
            return;
        }
        // Timeouts and socket errors end the connection without a reply.
        if (ec) {
            beast::error_code ignored;
            m_stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
            return;
        }
        handle(m_parser->release());
    }

    // The response lives in m_pending until its write completes.
    template <class Body> void send(http::response<Body>&& response) {
        auto sp = std::make_shared<http::response<Body>>(std::move(response));
        m_pending = sp;
        http::async_write(m_stream, *sp,
                          [self = shared_from_this(), close = sp->need_eof()](
                              beast::error_code ec, std::size_t) { self->onWrite(ec, close); });
    }

    void onWrite(beast::error_code ec, bool close) {
        m_pending.reset();
        if (ec)
            return;
        // Only the send side is shut, so the client still gets the whole reply.
        if (close) {
            beast::error_code ignored;
            m_stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
            return;
        }
        read();
    }

    // Login is the one API path open without a token; every other /api path needs one and only
    // GET; anything outside /api is a static file.
    void handle(Request req) {
        const std::string_view target(req.target().data(), req.target().size());
        const std::size_t q = target.find('?');
        const std::string_view path = target.substr(0, q);
        const std::string_view query =
            q == std::string_view::npos ? std::string_view() : target.substr(q + 1);

        if (path == "/api/login") {
            if (req.method() != http::verb::post)
                return send(errorResponse(http::status::method_not_allowed, "use POST", req));
            return login(req);
        }
        if (path == "/api" || path.starts_with("/api/")) {
            if (!m_server.authenticate(req))
                return send(errorResponse(http::status::unauthorized, "log in first", req));
            if (req.method() != http::verb::get)
                return send(errorResponse(http::status::method_not_allowed, "use GET", req));
            if (path == "/api/rooms")
                return roomsAnswer(req);
            // 11 is the length of "/api/rooms/"; the remainder is the encoded room name.
            if (path.starts_with("/api/rooms/"))
                return roomAnswer(req, path.substr(11));
            if (path == "/api/log")
                return logAnswer(req, query);
            if (path == "/api/live")
                return upgrade(std::move(req));
            return send(errorResponse(http::status::not_found, "no such resource", req));
        }
        if (req.method() != http::verb::get)
            return send(errorResponse(http::status::method_not_allowed, "use GET", req));
        return staticFile(req, path);
    }

    // A malformed body is refused before the lockout check; a locked-out address is refused before
    // any hashing.
    void login(const Request& req) {
        const auto body = nlohmann::json::parse(req.body(), nullptr, false);
        if (body.is_discarded() || !body.is_object() || !body.contains("pin") ||
            !body["pin"].is_string())
            return send(
                errorResponse(http::status::bad_request, "expected {\"pin\": \"...\"}", req));
        const Failures& f = m_server.failuresOf(m_address);
        if (f.count >= m_server.options.maxFailures) {
            // Retry-After rounds up to whole seconds, at least 1: 1500 ms left gives 2.
            const std::int64_t left = f.firstMs + m_server.options.failureWindowMs - m_server.now();
            auto res = errorResponse(http::status::too_many_requests, "too many wrong PINs", req);
            res.set(http::field::retry_after,
                    std::to_string(std::max<std::int64_t>(1, (left + 999) / 1000)));
            return send(std::move(res));
        }
        auto pin = body["pin"].get<std::string>();
        // The check runs on the hashing thread, and its result is posted back because tokens and
        // failures are only touched on the io thread; the PIN copy is wiped first.
        net::post(*m_server.hashers, [self = shared_from_this(), pin = std::move(pin),
                                      version = req.version(), keep = req.keep_alive()]() mutable {
            const auto role = self->m_server.pins.check(pin);
            sodium_memzero(pin.data(), pin.size());
            net::post(*self->m_server.ioc,
                      [self, role, version, keep] { self->loggedIn(role, version, keep); });
        });
    }

    void loggedIn(std::optional<Role> role, unsigned version, bool keep) {
        Request head;
        head.version(version);
        head.keep_alive(keep);
        if (role) {
            // A correct PIN clears the address's failures.
            m_server.failures.erase(m_address);
            const std::string token = m_server.newToken(*role);
            auto res = jsonResponse(http::status::ok, {{"role", roleName(*role)}}, head);
            // Max-Age is in seconds: a lifetime of 3,600,000 ms gives 3600.
            res.set(http::field::set_cookie,
                    std::string(cookieName) + "=" + token + "; HttpOnly; SameSite=Strict; Path=/" +
                        "; Max-Age=" + std::to_string(m_server.options.tokenLifetimeMs / 1000));
            return send(std::move(res));
        }
        Failures& f = m_server.failuresOf(m_address);
        // The first failure opens the window.
        if (f.count++ == 0)
            f.firstMs = m_server.now();
        // Each failure doubles the delay: with failureDelayMs 250, the third failure waits 250 <<
        // 2 = 1000 ms, never more than failureDelayMostMs; the shift stops at 30.
        const int doublings = std::min(f.count - 1, 30);
        const std::int64_t delay = std::min(m_server.options.failureDelayMs << doublings,
                                            m_server.options.failureDelayMostMs);
        // The answer waits on a timer; the io thread serves others meanwhile.
        m_delay.expires_after(std::chrono::milliseconds(delay));
        // The reply goes out however the wait ends.
        m_delay.async_wait([self = shared_from_this(), head, delay](beast::error_code) {
            self->send(jsonResponse(http::status::unauthorized,
                                    {{"error", "wrong PIN"}, {"delayMs", delay}}, head));
        });
    }

    void roomsAnswer(const Request& req) {
        auto all = nlohmann::json::array();
        for (const auto& room : m_server.rooms.rooms())
            all.push_back(roomJson(room));
        send(jsonResponse(http::status::ok, all, req));
    }

    // Decoded without treating '+' as space, then matched exactly against each room name.
    void roomAnswer(const Request& req, std::string_view encoded) {
        const auto name = percentDecode(encoded, false);
        if (!name)
            return send(errorResponse(http::status::bad_request, "malformed room name", req));
        for (const auto& room : m_server.rooms.rooms())
            if (room.name == *name)
                return send(jsonResponse(http::status::ok, roomJson(room), req));
        send(errorResponse(http::status::not_found, "no such room", req));
    }

    // Parses "room=a&from=10&limit=5"; a pair without '=' gives its whole text as key and "" as
    // value.
    void logAnswer(const Request& req, std::string_view query) {
        LogQuery q;
        while (!query.empty()) {
            const std::size_t end = std::min(query.find('&'), query.size());
            const std::string_view pair = query.substr(0, end);
            query.remove_prefix(std::min(end + 1, query.size()));
            const std::size_t eq = std::min(pair.find('='), pair.size());
            const auto key = percentDecode(pair.substr(0, eq), true);
            const auto value = percentDecode(pair.substr(std::min(eq + 1, pair.size())), true);
            if (!key || !value)
                return send(errorResponse(http::status::bad_request, "malformed query", req));
            // The room filter takes any value, "" included.
            if (*key == "room") {
                q.room = *value;
                continue;
            }
            const auto number = parseInteger(*value);
            const bool known = *key == "from" || *key == "to" || *key == "limit";
            // The API accepts only 1..1000 for limit, narrower than the log's own clamp; keys
            // other than room, from, to and limit are ignored.
            if (known && (!number || (*key == "limit" && (*number < 1 || *number > 1000))))
                return send(errorResponse(http::status::bad_request, "bad " + *key, req));
            if (*key == "from")
                q.fromUnixMs = *number;
            else if (*key == "to")
                q.toUnixMs = *number;
            else if (*key == "limit")
                q.limit = static_cast<int>(*number);
        }
        auto entries = nlohmann::json::array();
        for (const auto& e : m_server.log.query(q))
            entries.push_back(logEntryJson(e));
        send(jsonResponse(http::status::ok, entries, req));
    }

    void upgrade(Request req) {
        if (!websocket::is_upgrade(req))
            return send(errorResponse(http::status::bad_request, "a WebSocket channel", req));
        // A page of another site may not open the channel with the user's cookie.
        const std::string_view origin(req[http::field::origin].data(),
                                      req[http::field::origin].size());
        const std::string host(req[http::field::host].data(), req[http::field::host].size());
        if (host.empty() || !(equalsIgnoringCase(origin, "http://" + host) ||
                              equalsIgnoringCase(origin, "https://" + host)))
            return send(errorResponse(http::status::forbidden, "another origin", req));
        // Stream and slot move to the live session; this HttpSession issues no further read and
        // ends when its last handler returns.
        auto live = std::make_shared<LiveSession>(m_server, std::move(m_stream), std::move(m_slot));
        live->start(std::move(req));
    }

    void staticFile(const Request& req, std::string_view path) {
        // NUL and backslash are refused so a decoded name cannot cut or re-separate the path.
        const auto decoded = percentDecode(path, false);
        if (!decoded || decoded->find('\0') != std::string::npos ||
            decoded->find('\\') != std::string::npos)
            return send(errorResponse(http::status::bad_request, "malformed path", req));
        std::filesystem::path relative;
        std::string_view rest(*decoded);
        // Empty and "." segments are dropped and ".." is refused outright: "/a//./b.js" becomes
        // "a/b.js".
        while (!rest.empty()) {
            const std::size_t end = std::min(rest.find('/'), rest.size());
            const std::string_view part = rest.substr(0, end);
            rest.remove_prefix(std::min(end + 1, rest.size()));
            if (part == "..")
                return send(errorResponse(http::status::bad_request, "the path climbs out", req));
            if (!part.empty() && part != ".")
                relative /= std::string(part);
        }
        // Only an empty path falls back to index.html; "/sub/" becomes "sub", a folder, and gets
        // 404.
        if (relative.empty())
            relative = "index.html";
        const auto& root = m_server.staticRoot;
        std::error_code ec;
        // canonical follows links and fails on a missing file, which then counts as outside.
        const auto file = root.empty() ? root : std::filesystem::canonical(root / relative, ec);
        // A link inside the folder must not lead out of it.
        const bool inside =
            !root.empty() && !ec &&
            std::mismatch(root.begin(), root.end(), file.begin(), file.end()).first == root.end();
        if (!inside || !std::filesystem::is_regular_file(file, ec))
            return send(errorResponse(http::status::not_found, "no such file", req));
        http::file_body::value_type body;
        beast::error_code bec;
        body.open(file.c_str(), beast::file_mode::scan, bec);
        if (bec)
            return send(errorResponse(http::status::not_found, "no such file", req));
        // The length is taken from the opened file, not from an earlier stat.
        const auto size = body.size();
        http::response<http::file_body> res{std::piecewise_construct,
                                            std::make_tuple(std::move(body)),
                                            std::make_tuple(http::status::ok, req.version())};
        res.set(http::field::content_type, contentType(file));
        res.set(http::field::cache_control, "no-cache");
        res.set("X-Content-Type-Options", "nosniff");
        res.content_length(size);
        res.keep_alive(req.keep_alive());
        send(std::move(res));
    }

    Impl& m_server;
    beast::tcp_stream m_stream;
    std::unique_ptr<Slot> m_slot;
    net::steady_timer m_delay;
    std::string m_address;
    beast::flat_buffer m_buffer;
    std::optional<http::request_parser<http::string_body>> m_parser;
    std::shared_ptr<void> m_pending;
};

} // namespace

void ApiServer::Impl::accept() {
    // Aborted means the acceptor was closed, which ends the loop; past maxConnections the socket
    // is closed when it goes out of scope.
    acceptor->async_accept(*ioc, [this](beast::error_code ec, tcp::socket socket) {
        if (ec == net::error::operation_aborted)
            return;
        if (!ec && connections < options.maxConnections)
            std::make_shared<HttpSession>(*this, std::move(socket))->run();
        accept();
    });
}

// Runs every pollMs. A room seen for the first time is sent at once; a changed room waits until
// liveIntervalMs has passed since its last send, so with 1000 ms a room changing every 100 ms goes
// out about once a second.
void ApiServer::Impl::poll() {
    const std::int64_t t = now();
    std::erase_if(live, [](const auto& w) { return w.expired(); });
    for (const auto& room : rooms.rooms()) {
        auto [it, fresh] = sent.try_emplace(room.name);
        RoomSent& s = it->second;
        if (!fresh && s.state == room.stateVersion && s.meters == room.meterVersion)
            continue;
        // Held back, not lost: the next poll finds the room still changed and sends its latest.
        if (!fresh && t - s.atMs < options.liveIntervalMs)
            continue;
        // Recorded even with no listener: a session that opens later gets every room in its first
        // snapshot.
        s = {room.stateVersion, room.meterVersion, t};
        if (live.empty())
            continue;
        // One string is built and shared by every session.
        const auto message = std::make_shared<const std::string>(
            jsonText({{"type", "room"}, {"room", roomJson(room)}}));
        for (const auto& w : live)
            if (auto session = w.lock())
                session->push(message);
    }
    tick->expires_after(std::chrono::milliseconds(options.pollMs));
    // Reschedules itself; a cancelled or dropped timer ends the cycle.
    tick->async_wait([this](beast::error_code ec) {
        if (!ec)
            poll();
    });
}

// An entry whose window has passed is zeroed. When a new address meets a full table, expired
// entries go first, then the one with the oldest window start; operator[] then adds a zeroed
// entry.
Failures& ApiServer::Impl::failuresOf(const std::string& address) {
    const std::int64_t t = now();
    auto it = failures.find(address);
    if (it != failures.end() && t - it->second.firstMs >= options.failureWindowMs)
        it->second = {};
    if (it == failures.end() && failures.size() >= tableLimit) {
        std::erase_if(failures, [&](const auto& kv) {
            return t - kv.second.firstMs >= options.failureWindowMs;
        });
        if (failures.size() >= tableLimit)
            failures.erase(std::min_element(failures.begin(), failures.end(), [](auto& a, auto& b) {
                return a.second.firstMs < b.second.firstMs;
            }));
    }
    return failures[address];
}

// At a full table expired tokens go first, then the one closest to expiry; the token is 32 random
// bytes as 64 hex characters.
std::string ApiServer::Impl::newToken(Role role) {
    const std::int64_t t = now();
    if (tokens.size() >= tableLimit) {
        std::erase_if(tokens, [&](const auto& kv) { return kv.second.expiresMs <= t; });
        if (tokens.size() >= tableLimit)
            tokens.erase(std::min_element(tokens.begin(), tokens.end(), [](auto& a, auto& b) {
                return a.second.expiresMs < b.second.expiresMs;
            }));
    }
    unsigned char raw[32];
    randombytes_buf(raw, sizeof raw);
    char hex[sizeof raw * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, raw, sizeof raw);
    tokens[hex] = {role, t + options.tokenLifetimeMs};
    return hex;
}

// An expired token is removed on sight.
std::optional<Role> ApiServer::Impl::authenticate(const Request& req) {
    const std::string token = cookieValue(req, cookieName);
    const auto it = tokens.find(token);
    if (token.empty() || it == tokens.end())
        return std::nullopt;
    if (it->second.expiresMs <= now()) {
        tokens.erase(it);
        return std::nullopt;
    }
    return it->second.role;
}

ApiServer::ApiServer(ApiOptions options, const RoomSource& rooms, const Pins& pins,
                     const HubLog& log)
    : m_impl(std::make_unique<Impl>(std::move(options), rooms, pins, log)) {}

ApiServer::~ApiServer() {
    stop();
}

bool ApiServer::start(std::string* error) {
    Impl& s = *m_impl;
    auto fail = [&](const std::string& why) {
        if (error != nullptr)
            *error = why;
        return false;
    };
    // A stopped server has no io context left, so it cannot start again; sodium_init readies the
    // random source for tokens.
    if (s.started || !s.ioc || sodium_init() < 0)
        return fail("the server cannot start");
    if (!s.options.staticFolder.empty()) {
        std::error_code ec;
        s.staticRoot = std::filesystem::canonical(s.options.staticFolder, ec);
        if (ec)
            return fail("no folder " + s.options.staticFolder.string());
    }
    beast::error_code ec;
    tcp::resolver resolver(*s.ioc);
    const auto found = resolver.resolve(s.options.host, std::to_string(s.options.port),
                                        tcp::resolver::passive, ec);
    if (ec || found.empty())
        return fail("cannot resolve " + s.options.host + ": " + ec.message());
    // Only the first resolved endpoint is used.
    const tcp::endpoint endpoint = *found.begin();
    s.acceptor->open(endpoint.protocol(), ec);
    if (!ec)
        s.acceptor->set_option(net::socket_base::reuse_address(true), ec);
    if (!ec)
        s.acceptor->bind(endpoint, ec);
    if (!ec)
        s.acceptor->listen(net::socket_base::max_listen_connections, ec);
    if (ec)
        return fail("cannot listen on " + s.options.host + ":" + std::to_string(s.options.port) +
                    ": " + ec.message());
    // With port 0 this reads back the port the system picked.
    s.port = s.acceptor->local_endpoint().port();
    s.hashers = std::make_unique<net::thread_pool>(1);
    s.started = true;
    s.accept();
    // The first poll runs on the calling thread, before the io thread exists.
    s.poll();
    s.thread = std::thread([&s] { s.ioc->run(); });
    return true;
}

void ApiServer::stop() {
    Impl& s = *m_impl;
    if (!s.started)
        return;
    s.started = false;
    // Stopping first lets join() return even with handlers still queued.
    s.ioc->stop();
    if (s.thread.joinable())
        s.thread.join();
    // A PIN check under way finishes; what it posts back is dropped with the io context.
    s.hashers->join();
    // The handlers left hold the sessions: with the io context they go, and close their sockets.
    s.tick.reset();
    s.acceptor.reset();
    s.ioc.reset();
}

unsigned short ApiServer::port() const {
    return m_impl->port;
}

std::size_t ApiServer::liveClients() const {
    return m_impl->liveCount;
}

} // namespace kesmo
