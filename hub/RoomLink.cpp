/*
 * Keeps one room's device link alive on its own thread and publishes what it reads as a RoomState
 * snapshot. start spawns run(), which owns a Session of link objects and reconnects with doubling
 * back-off while the link is down. Each turn it drains the message queue for up to 50 ms, re-reads
 * the system block on a timer, and copies masters, mode and lamps into m_state under m_stateMutex.
 * Other threads copy state() and queue client frames through forward() under m_sessionMutex and
 * the link's lock. The Relay clears m_forwardPending when the device answers.
 */
#include "hub/RoomLink.h"

#include "connection/ConnectionControl.h"
#include "connection/MessageQueue.h"
#include "devicelink/Command.h"
#include "devicelink/ParamSync.h"
#include "devicelink/SerialPort.h"
#include "model/Layout.h"
#include "model/ModeImage.h"

#include <algorithm>
#include <deque>

namespace kesmo::hub {

namespace {

using Steady = std::chrono::steady_clock;

// Wall-clock time is used only for reported timestamps. All waits and back-off use the steady
// clock, so a clock change does not disturb them.
std::int64_t unixMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A room has nobody to ask and nothing to show: every question keeps the device's settings.
class SilentUi final : public ConnectionUi {
public:
    void step(int) override {}
    void showLookup() override {}
    void startBar(int, const std::string&) override {}
    void showBusy() override {}
    void hideProgress() override {}
    void showMessage(const std::string&) override {}
    std::optional<std::string> saveFile(PresetFileKind, const std::filesystem::path&) override {
        return std::nullopt;
    }
    std::optional<std::string> openFile(PresetFileKind, const std::filesystem::path&) override {
        return std::nullopt;
    }
    void refreshAll() override {}
    void showProgram(bool) override {}
    void reloadSystemPage() override {}
    int languageFlag() const override { return 0; }
    void connectFailed(const std::vector<PortAttempt>&) override {}
    void linkLost(const std::string&) override {}
};

// Offers no port lists, so connecting relies on the address passed to connectTo.
class NoCandidates final : public PortCandidates {
public:
    std::vector<std::string> serialPorts() override { return {}; }
    std::vector<std::string> usbPaths() override { return {}; }
};

// Fixes the order of RoomState::masters and the channel names it publishes.
constexpr std::array<std::pair<MasterChannel, const char*>, 3> kMasters{
    {{MasterChannel::Music, "music"},
     {MasterChannel::Mic, "mic"},
     {MasterChannel::Effect, "effect"}}};

// The System page's lamps: the clip lamp lights at the top of the scale, the limit lamp while
// the limiter works (its code below the top).
constexpr int kMeterTop = 200;
// With a top of 200, a level of 200 lights the clip lamp and 199 does not.
bool clipLit(int level) {
    return level >= kMeterTop;
}
// A limit code of 200 leaves the lamp dark; 199 lights it.
bool limitLit(int limit) {
    return limit < kMeterTop;
}

} // namespace

// The link objects of one connection's life, built and used on the room's thread alone.
struct RoomLink::Session {
    ParamStore store;
    LinkState link;
    // Members are built in declaration order, and later ones keep references to earlier ones. They
    // are destroyed in reverse order, so control and port go before the objects they use.
    Command command{store, link};
    SilentUi ui;
    NoCandidates candidates;
    SerialPort port{command, steadyClock(), &ui};
    SerialLinkPort<SerialPort> serial{port};
    MessageQueue queue;
    ConnectionControl control{ui, command, candidates, serial, nullptr};

    Session() {
        // Messages the link posts land in the queue that run() drains.
        link.sink = &queue;
        // Meter messages come to the room as to the System page.
        command.setSystemPageCurrent(true);
    }
    ~Session() {
        // The body runs before any member is destroyed, so the sink is cleared while the queue it
        // points at still exists.
        if (link.connected != 0)
            control.disconnect();
        port.close();
        link.sink = nullptr;
    }
};

RoomLink::RoomLink(VenueRoom room, RoomEvents* events, RoomTiming timing)
    : m_room(std::move(room)), m_events(events), m_timing(timing) {
    m_state.name = m_room.name;
    m_state.address = m_room.address;
    m_state.sinceUnixMs = unixMs();
    // The masters carry their names from the start, even before the first read while offline.
    for (std::size_t i = 0; i < kMasters.size(); ++i)
        m_state.masters[i].channel = kMasters[i].second;
}

RoomLink::~RoomLink() {
    stop();
}

void RoomLink::start() {
    // Does nothing while a thread runs. After stop() has joined it, a new thread can be started.
    if (m_thread.joinable())
        return;
    m_stop = false;
    m_thread = std::thread([this] { run(); });
}

void RoomLink::stop() {
    // run() checks the flag once per loop turn, so the join waits for the current turn to finish.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

RoomState RoomLink::state() const {
    std::lock_guard lock(m_stateMutex);
    return m_state;
}

void RoomLink::setHolder(const std::string& address) {
    std::lock_guard lock(m_stateMutex);
    m_state.holder = address;
    ++m_state.stateVersion;
}

std::size_t RoomLink::unsentChanges() const {
    // Locks the session mutex and then the link lock, the same order forward() uses, so the two
    // cannot deadlock each other.
    std::lock_guard lock(m_sessionMutex);
    if (m_session == nullptr)
        return 0;
    std::lock_guard linkLock(m_session->link.lock);
    return pendingSyncItems(m_session->store);
}

RoomLink::Forward RoomLink::forward(std::span<const std::uint8_t> wire, std::uint64_t tag) {
    // Checked first: a paced exchange holds the link's lock for seconds.
    if (!m_online)
        return Forward::Dropped;
    // A lock-free early answer; the exchange below settles any race between two callers.
    if (m_forwardPending)
        return Forward::Busy;
    auto item = std::make_unique<SendData>();
    // Bad bytes are refused before any lock is taken.
    if (!makeForwarded(wire, item->frame()))
        return Forward::Dropped;
    std::lock_guard lock(m_sessionMutex);
    if (m_session == nullptr)
        return Forward::Dropped;
    std::lock_guard linkLock(m_session->link.lock);
    if (m_session->link.connected == 0)
        return Forward::Dropped;
    // Sets the flag and reports whether another caller set it first.
    if (m_forwardPending.exchange(true))
        return Forward::Busy;
    // The tag is stored before the frame is queued, so the reply to this frame cannot carry the
    // previous tag.
    m_forwardTag = tag;
    m_session->command.queue().append(std::move(item));
    return Forward::Queued;
}

void RoomLink::Relay::replied(const Frame&, std::span<const std::uint8_t> reply) {
    // Pending is cleared before the reply is passed on. A null client drops the reply, but the
    // room is still freed.
    room.m_forwardPending = false;
    if (RoomClient* client = room.m_client.load())
        client->replied(room.m_forwardTag, reply);
}

void RoomLink::run() {
    auto session = std::make_unique<Session>();
    Session& s = *session;
    s.command.setForwardedReplies(&m_relay);
    {
        std::lock_guard lock(m_sessionMutex);
        // Other threads see either null or this live session, never a half-built or destroyed one.
        m_session = &s;
    }
    std::chrono::milliseconds backoff = m_timing.backoffFirst;
    Steady::time_point nextAttempt = Steady::now();
    Steady::time_point lastRead = Steady::now();
    bool online = false;
    // Lamp transitions are counted across handlers and reported once per loop turn.
    int clips = 0, limits = 0;

    const auto setOnline = [&](bool now) {
        online = now;
        m_online = now;
        const std::int64_t at = unixMs();
        {
            std::lock_guard lock(m_stateMutex);
            m_state.online = now;
            m_state.sinceUnixMs = at;
            // Going offline zeroes the meters and lamps, so stale levels are not shown. The event
            // is raised after the state lock is released.
            if (!now) {
                m_state.levels.fill(0);
                m_state.limits.fill(0);
                m_state.clip.fill(false);
                m_state.limit.fill(false);
                ++m_state.meterVersion;
            }
            ++m_state.stateVersion;
        }
        if (m_events != nullptr)
            m_events->roomOnline(m_room.name, now, at);
    };

    // The room's state as the link holds it now; the versions follow what changed.
    const auto refresh = [&] {
        RoomState next;
        {
            // Reads into a local copy under the link lock, then compares under the state lock; the
            // two locks are never held together.
            std::lock_guard lock(s.link.lock);
            const SystemBlock& sb = s.store.workingSystem;
            for (std::size_t i = 0; i < kMasters.size(); ++i) {
                const MasterVolume level = masterLevel(sb, kMasters[i].first);
                next.masters[i] = {kMasters[i].second, level.volume, level.maximum, level.muted};
            }
            next.modeNumber = sb.byte(layout::system::kCurrentMode);
            for (std::size_t i = 0; i < layout::image::kNameSize; ++i) {
                const std::uint8_t c = s.store.working.byte(layout::image::kName + i);
                if (c == 0)
                    break;
                next.modeName += static_cast<char>(c);
            }
            // If the name is all spaces, find_last_not_of returns npos, npos + 1 wraps to 0, and
            // the whole name is erased.
            next.modeName.erase(next.modeName.find_last_not_of(' ') + 1);
            next.perModeSystemBlocks = s.link.perModeSystemBlocks != 0;
            next.storeAllowed = s.link.storeAllowed != 0;
        }
        std::lock_guard lock(m_stateMutex);
        const bool same = next.modeNumber == m_state.modeNumber &&
                          next.modeName == m_state.modeName &&
                          next.perModeSystemBlocks == m_state.perModeSystemBlocks &&
                          next.storeAllowed == m_state.storeAllowed &&
                          std::equal(next.masters.begin(), next.masters.end(),
                                     m_state.masters.begin(), [](const auto& a, const auto& b) {
                                         return a.volume == b.volume && a.maximum == b.maximum &&
                                                a.muted == b.muted;
                                     });
        // Nothing changed, so the version is not bumped and readers polling stateVersion see no
        // change.
        if (same)
            return;
        m_state.masters = next.masters;
        m_state.modeNumber = next.modeNumber;
        m_state.modeName = next.modeName;
        m_state.perModeSystemBlocks = next.perModeSystemBlocks;
        m_state.storeAllowed = next.storeAllowed;
        ++m_state.stateVersion;
    };

    const auto lampsArrived = [&](std::intptr_t which) {
        const LampState& lamps = s.link.lamps;
        std::lock_guard lock(m_stateMutex);
        bool changed = false;
        for (std::size_t i = 0; i < kRoomMeters; ++i) {
            // Any message code other than MeterLevels is taken as limit codes.
            if (which == codeValue(CommandCode::MeterLevels)) {
                const int level = lamps.levels[i];
                const bool lit = clipLit(level);
                // Counts only the unlit-to-lit transition, so a lamp that stays lit is counted
                // once.
                clips += lit && !m_state.clip[i];
                changed |= level != m_state.levels[i] || lit != m_state.clip[i];
                m_state.levels[i] = level;
                m_state.clip[i] = lit;
            } else {
                const int limit = lamps.limits[i];
                const bool lit = limitLit(limit);
                limits += lit && !m_state.limit[i];
                changed |= limit != m_state.limits[i] || lit != m_state.limit[i];
                m_state.limits[i] = limit;
                m_state.limit[i] = lit;
            }
        }
        if (changed)
            ++m_state.meterVersion;
    };

    while (!m_stop) {
        const Steady::time_point now = Steady::now();
        if (s.link.connected == 0) {
            // A client's frame lost with the link is answered by nobody.
            m_forwardPending = false;
            if (online)
                setOnline(false);
            if (now >= nextAttempt) {
                s.control.connectTo(m_room.address);
                // The next attempt is timed from when connectTo returns. With the defaults the
                // wait goes 500, 1000, 2000, 4000, 8000 ms, then stays at 10000.
                nextAttempt = Steady::now() + backoff;
                backoff = std::min(backoff * 2, m_timing.backoffLast);
            }
        }
        std::deque<std::string> notices;
        for (const MessageQueue::Posted& p : s.queue.take(std::chrono::milliseconds(50), notices)) {
            if (p.message == Message::LampsArrived) {
                lampsArrived(p.wParam);
                s.link.lamps.gate = 1;
                continue;
            }
            // The reply to a client's frame: the client asked, not the room (an identity reply
            // must not start the room's own reads).
            if (p.lParam == kForwardedExchange)
                continue;
            s.control.handleMessage(p.message, p.wParam, p.lParam);
            if (p.message == Message::WorkingModeArrived && s.link.connected != 0) {
                // A completed read resets the back-off and the re-read timer.
                backoff = m_timing.backoffFirst;
                lastRead = Steady::now();
                // What was read shows with the room's coming online, never after it.
                refresh();
                setOnline(true);
            }
        }
        if (online && s.link.connected != 0 && Steady::now() - lastRead >= m_timing.reread) {
            // A read now would overwrite an edit on its way to the device: it waits.
            std::lock_guard lock(s.link.lock);
            if (s.command.queue().count() == 0 && pendingSyncItems(s.store) == 0) {
                buildCommand(s.command, CommandCode::ReadSystemBlock, 0);
                // The timer moves only when a read is actually queued, so a deferred read is tried
                // again on the next turn.
                lastRead = Steady::now();
            }
        }
        // Runs every turn while online, so a reply handled in this turn shows at once.
        if (online)
            refresh();
        if ((clips != 0 || limits != 0) && m_events != nullptr) {
            m_events->lampsLit(m_room.name, clips, limits, unixMs());
            // The counters reset only after a report has been made.
            clips = limits = 0;
        }
    }
    {
        std::lock_guard lock(m_sessionMutex);
        // The pointer is cleared before the session is destroyed, so forward() and unsentChanges()
        // never reach a dead session.
        m_session = nullptr;
    }
    m_online = false;
    m_forwardPending = false;
    session.reset();
    // The session's destructor does not call setOnline, so the offline event is raised here, and
    // only if the room was online.
    if (online && m_events != nullptr)
        m_events->roomOnline(m_room.name, false, unixMs());
}

} // namespace kesmo::hub
