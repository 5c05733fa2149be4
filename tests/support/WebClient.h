#pragma once

// A client of the hub's API for tests: plain HTTP requests and the live channel, on Boost.Beast,
// each operation run on the caller's thread until it has finished.
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace kesmo::test::web {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using nlohmann::json;

// What a hung server would otherwise hang the test on; never a measure of speed.
inline constexpr auto guard = std::chrono::seconds(20);

struct Reply {
    unsigned status = 0;
    std::string body;
    std::string setCookie;
    std::string retryAfter;
    std::string contentType;
    json data() const { return json::parse(body, nullptr, false); }
};

// Runs the client's side until its operation has finished; the timers it leaves wait.
inline void drive(net::io_context& ioc, const bool& done) {
    ioc.restart();
    while (!done && ioc.run_one() > 0) {
    }
}

class Client {
public:
    explicit Client(unsigned short port, const char* from = "127.0.0.1") : m_stream(m_ioc) {
        m_stream.socket().open(tcp::v4());
        m_stream.socket().bind({net::ip::make_address(from), 0});
        m_stream.expires_after(guard);
        bool done = false;
        m_stream.async_connect({net::ip::make_address("127.0.0.1"), port},
                               [&](beast::error_code) { done = true; });
        drive(m_ioc, done);
    }

    Reply send(const http::request<http::string_body>& req) {
        m_stream.expires_after(guard);
        bool done = false;
        http::async_write(m_stream, req, [&](beast::error_code, std::size_t) { done = true; });
        drive(m_ioc, done);
        return receive();
    }

    // Bytes as they are, for what a well-behaved client would not send.
    Reply sendRaw(const std::string& bytes) {
        m_stream.expires_after(guard);
        bool done = false;
        net::async_write(m_stream, net::buffer(bytes),
                         [&](beast::error_code, std::size_t) { done = true; });
        drive(m_ioc, done);
        return receive();
    }

private:
    Reply receive() {
        http::response<http::string_body> res;
        beast::flat_buffer buffer;
        beast::error_code error;
        m_stream.expires_after(guard);
        bool done = false;
        http::async_read(m_stream, buffer, res, [&](beast::error_code ec, std::size_t) {
            error = ec;
            done = true;
        });
        drive(m_ioc, done);
        if (error)
            return {};
        return {res.result_int(), res.body(), std::string(res[http::field::set_cookie]),
                std::string(res[http::field::retry_after]),
                std::string(res[http::field::content_type])};
    }

    net::io_context m_ioc;
    beast::tcp_stream m_stream;
};

class LiveClient {
public:
    // The handshake's status: 101 when the channel is open.
    unsigned open(unsigned short port, const std::string& cookie, const std::string& origin,
                  int receiveBuffer = 0) {
        auto& socket = beast::get_lowest_layer(m_ws).socket();
        socket.open(tcp::v4());
        if (receiveBuffer > 0) // before connecting, so that the window the server sees is small
            socket.set_option(net::socket_base::receive_buffer_size(receiveBuffer));
        beast::get_lowest_layer(m_ws).expires_after(guard);
        bool connected = false;
        beast::get_lowest_layer(m_ws).async_connect({net::ip::make_address("127.0.0.1"), port},
                                                    [&](beast::error_code) { connected = true; });
        drive(m_ioc, connected);
        m_ws.set_option(websocket::stream_base::decorator([=](websocket::request_type& req) {
            if (!cookie.empty())
                req.set(http::field::cookie, cookie);
            if (!origin.empty())
                req.set(http::field::origin, origin);
        }));
        websocket::response_type res;
        bool done = false;
        m_ws.async_handshake(res, "127.0.0.1:" + std::to_string(port), "/api/live",
                             [&](beast::error_code) { done = true; });
        drive(m_ioc, done);
        beast::get_lowest_layer(m_ws).expires_never();
        m_ws.set_option(websocket::stream_base::timeout{guard, guard, false});
        return res.result_int();
    }

    // The next message, or null when the channel ended.
    json next() {
        beast::flat_buffer buffer;
        beast::error_code error;
        bool done = false;
        m_ws.async_read(buffer, [&](beast::error_code ec, std::size_t) {
            error = ec;
            done = true;
        });
        drive(m_ioc, done);
        if (error)
            return nullptr;
        return json::parse(beast::buffers_to_string(buffer.data()), nullptr, false);
    }

    // Reads until a message of room `name` at `stateVersion`; the messages read on the way.
    std::vector<json> until(const std::string& name, std::uint64_t stateVersion) {
        std::vector<json> seen;
        for (;;) {
            json m = next();
            if (m.is_null())
                return seen;
            seen.push_back(m);
            if (m["room"]["name"] == name && m["room"]["stateVersion"] == stateVersion)
                return seen;
        }
    }

private:
    net::io_context m_ioc;
    websocket::stream<beast::tcp_stream> m_ws{m_ioc};
};

inline http::request<http::string_body> get(const std::string& target,
                                            const std::string& cookie = "") {
    http::request<http::string_body> req{http::verb::get, target, 11};
    req.set(http::field::host, "127.0.0.1");
    if (!cookie.empty())
        req.set(http::field::cookie, cookie);
    return req;
}

inline http::request<http::string_body> loginRequest(const std::string& body) {
    http::request<http::string_body> req{http::verb::post, "/api/login", 11};
    req.set(http::field::host, "127.0.0.1");
    req.set(http::field::content_type, "application/json");
    req.body() = body;
    req.prepare_payload();
    return req;
}

// Logs in with a PIN: the cookie to send back ("name=value"), "" when the login failed.
inline std::string loginCookie(unsigned short port, const std::string& pin) {
    const Reply r = Client(port).send(loginRequest(json{{"pin", pin}}.dump()));
    return r.status == 200 ? r.setCookie.substr(0, r.setCookie.find(';')) : "";
}

} // namespace kesmo::test::web
