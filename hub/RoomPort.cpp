#include "hub/RoomPort.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>

namespace kesmo::hub {

namespace {

// How long the port's thread sleeps with nothing to do before it looks at the stop flag.
constexpr std::chrono::milliseconds kIdle{50};
// How often a client's frame that waits for the room is offered again.
constexpr std::chrono::milliseconds kWaitingFrame{5};
// Buffers read from a held client before a newcomer is turned away: enough for what an editor
// writes before it closes, bounded so that a flooding client cannot keep the port here.
constexpr int kReadsBeforeRefusing = 8;

} // namespace

RoomPort::RoomPort(RoomLink& room, RoomPortEvents* events, std::string host, int port,
                   std::vector<std::string> allow)
    : m_room(room), m_events(events), m_host(std::move(host)), m_port(port),
      m_allow(std::move(allow)) {}

RoomPort::~RoomPort() {
    stop();
}

bool RoomPort::start(std::string& error) {
    if (m_thread.joinable())
        return true;
    int code = 0;
    m_listener = net::listenSocket(m_host, m_port, code);
    if (m_listener == net::kNoSocket) {
        error = m_host + ":" + std::to_string(m_port) + ": " + std::strerror(code);
        return false;
    }
    m_port = net::localPort(m_listener);
    m_stop = false;
    m_room.setClient(this);
    m_thread = std::thread([this] { run(); });
    return true;
}

void RoomPort::stop() {
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    m_room.setClient(nullptr);
    dropClient();
    if (m_listener != net::kNoSocket) {
        net::closeSocket(m_listener);
        m_listener = net::kNoSocket;
    }
}

bool RoomPort::allowed(const std::string& address) const {
    return m_allow.empty() || std::find(m_allow.begin(), m_allow.end(), address) != m_allow.end();
}

void RoomPort::run() {
    while (!m_stop) {
        net::Socket client;
        {
            std::lock_guard lock(m_clientMutex);
            client = m_client;
            if (m_clientStuck)
                client = net::kNoSocket;
        }
        if (client == net::kNoSocket && m_client != net::kNoSocket)
            dropClient();
        std::array<net::Socket, 2> sockets{m_listener, client};
        int error = 0;
        net::waitAnyReadable(
            std::span<const net::Socket>(sockets.data(), client == net::kNoSocket ? 1 : 2),
            m_waiting.empty() ? kIdle : kWaitingFrame, error);
        accept();
        if (client != net::kNoSocket && !m_waiting.empty()) {
            const std::vector<std::uint8_t> frame = std::move(m_waiting);
            m_waiting.clear();
            take(frame);
        }
        if (client != net::kNoSocket)
            readClient();
    }
}

void RoomPort::accept() {
    for (;;) {
        std::string address;
        int error = 0;
        const net::Socket s = net::acceptSocket(m_listener, address, error);
        if (s == net::kNoSocket)
            return;
        // A client that closed just before this one came (an editor connecting again at once)
        // is seen gone first, so that the new one is not turned away for it; what it wrote
        // before it closed is read first, as a device server would deliver it.
        for (int pass = 0; pass < kReadsBeforeRefusing && m_client != net::kNoSocket; ++pass)
            if (!readClient())
                break;
        std::string holder;
        {
            std::lock_guard lock(m_clientMutex);
            if (m_client == net::kNoSocket && allowed(address)) {
                m_client = s;
                m_clientAddress = address;
                m_clientStuck = false;
                m_latestTag = ++m_tags;
                m_frames = {};
                m_waiting.clear();
                // The last client's frame may still be out: the new one's same frame is not a
                // resend of it, and the reply on its way is not the new client's.
                m_inFlight.clear();
            } else {
                holder = m_clientAddress;
            }
        }
        if (m_client == s) {
            m_room.setHolder(address);
            if (m_events != nullptr)
                m_events->clientAttached(m_room.name(), address);
            continue;
        }
        // Reported first: the log knows of it before the client sees the door shut.
        if (m_events != nullptr)
            m_events->clientRefused(m_room.name(), address, holder);
        net::closeSocket(s);
    }
}

bool RoomPort::readClient() {
    std::array<std::uint8_t, 4096> buffer;
    std::size_t got = 0;
    int error = 0;
    // One buffer a pass: a client that floods cannot keep the port from its other work.
    switch (net::receiveSome(m_client, buffer, got, error)) {
    case net::Io::Done:
        m_frames.feed(std::span<const std::uint8_t>(buffer.data(), got),
                      [this](std::span<const std::uint8_t> frame) { take(frame); });
        return got > 0;
    case net::Io::Nothing:
        return false;
    case net::Io::Closed:
    case net::Io::Failed:
        dropClient();
        return false;
    }
    return false;
}

std::uint64_t RoomPort::newTag() {
    std::lock_guard lock(m_clientMutex);
    m_latestTag = ++m_tags;
    return m_latestTag;
}

void RoomPort::take(std::span<const std::uint8_t> frame) {
    // The same frame again while it is being exchanged: the client timed out and resent it, and
    // the reply on its way answers it. Sent twice, the second reply would answer its next frame.
    if (m_room.forwardPending() && std::ranges::equal(frame, m_inFlight)) {
        m_waiting.clear();
        return;
    }
    switch (m_room.forward(frame, newTag())) {
    case RoomLink::Forward::Queued:
        m_inFlight.assign(frame.begin(), frame.end());
        m_waiting.clear();
        break;
    case RoomLink::Forward::Busy:
        m_waiting.assign(frame.begin(), frame.end());
        break;
    case RoomLink::Forward::Dropped: // offline: as a device that did not hear it
        m_waiting.clear();
        break;
    }
}

void RoomPort::dropClient() {
    std::string address;
    {
        std::lock_guard lock(m_clientMutex);
        if (m_client == net::kNoSocket)
            return;
        net::closeSocket(m_client);
        m_client = net::kNoSocket;
        m_clientStuck = false;
        address = std::move(m_clientAddress);
        m_clientAddress.clear();
    }
    m_room.setHolder({});
    if (m_events != nullptr)
        m_events->clientLeft(m_room.name(), address);
}

void RoomPort::replied(std::uint64_t tag, std::span<const std::uint8_t> reply) {
    std::lock_guard lock(m_clientMutex);
    if (m_client == net::kNoSocket || m_clientStuck || tag != m_latestTag || reply.empty())
        return;
    std::size_t done = 0;
    int error = 0;
    // A reply is a few kilobytes at most and the client reads before it sends again: anything
    // that does not fit at once is a client that has stopped reading.
    if (net::sendSome(m_client, reply, done, error) != net::Io::Done || done != reply.size())
        m_clientStuck = true;
}

} // namespace kesmo::hub
