#pragma once

#include "hublog/HubLog.h"
#include "hubweb/Pins.h"
#include "hubweb/RoomSnapshot.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace kesmo {

struct ApiOptions {
    std::string host = "127.0.0.1";
    unsigned short port = 8080;         // 0: any free port, see ApiServer::port()
    std::filesystem::path staticFolder; // served at "/"; empty: nothing is
    std::size_t bodyLimit = 16 * 1024;
    std::int64_t tokenLifetimeMs = 12LL * 3600 * 1000;
    // Wrong PINs, per client address: each answer waits twice as long as the one before (from
    // the base, up to the most); after maxFailures in the window, logins are refused (429).
    int maxFailures = 10;
    std::int64_t failureWindowMs = 15LL * 60 * 1000;
    std::int64_t failureDelayMs = 250;
    std::int64_t failureDelayMostMs = 8000;
    // The live channel: the rooms are read every pollMs; a room goes out at most once a
    // liveIntervalMs, its latest state winning. A client whose unsent messages pass
    // liveQueueBytes is dropped.
    std::int64_t pollMs = 50;
    std::int64_t liveIntervalMs = 100;
    std::size_t liveQueueBytes = 1 << 20;
    int maxConnections = 256;
    // Milliseconds of a steady clock: token lifetime, the failure window, the live interval.
    std::function<std::int64_t()> clockMs;
};

// The hub's read-only API: login, rooms, log, the live channel and the static files, on one
// thread of its own.
class ApiServer {
public:
    // The references must outlive the server.
    ApiServer(ApiOptions options, const RoomSource& rooms, const Pins& pins, const HubLog& log);
    ~ApiServer();
    ApiServer(const ApiServer&) = delete;
    ApiServer& operator=(const ApiServer&) = delete;

    // Binds and starts serving; false, with the reason, when the address cannot be had.
    bool start(std::string* error = nullptr);
    // Closes every connection and joins the thread. The server cannot start again.
    void stop();

    unsigned short port() const;
    std::size_t liveClients() const;

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace kesmo
