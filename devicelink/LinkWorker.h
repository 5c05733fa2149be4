#pragma once

#include "devicelink/Command.h"
#include "devicelink/Progress.h"
#include "platform/Clock.h"
#include "platform/Event.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace kesmo {

// What the serial and USB transports share: the worker thread's life, ModelLock taken for a
// pass, the fetch of the next frame and the declaration of a lost port. The transports add
// only how they write, read and wait.
class LinkWorker {
public:
    LinkWorker(const LinkWorker&) = delete;
    LinkWorker& operator=(const LinkWorker&) = delete;

    bool threadAlive() const { return m_threadAlive.load() != 0; }

    // How long the worker goes on asking for a frame while there is nothing it may send (the
    // owner has not yet queued the read that follows the identity reply). The owner's thread
    // runs in real time whatever clock the line has, so its own clock times it.
    static constexpr Clock::Duration kNothingToSendLimit{10000};
    // Before start (tests put a fake in).
    void setOwnerClock(Clock& clock) { m_ownerClock = &clock; }
    // No reply is longer than a wire area: bytes that keep arriving without completing one
    // (stray frames, noise) time out as silence does once there are twice that many.
    static constexpr std::size_t kReplyByteLimit = 2 * Frame::kWireArea;
    // The worker has declared the port lost; it ends at its next pass.
    bool lost() const { return m_kill.load() != 0; }
    // The errno of the line's failure that made the worker declare the port lost; 0 when the
    // line did not fail (no reply) or the port is not lost.
    int lostError() const { return m_lostError.load(); }

protected:
    LinkWorker(Command& command, Clock& clock, ProgressSink* progress, int transportKind);
    ~LinkWorker();

    // Runs `body` on a new worker thread; false when a worker is recorded or cannot start.
    bool startThread(std::function<void()> body);
    // Asks the worker to end and joins it.
    void stopThread();
    // Takes ModelLock for one pass; false when shutdown was asked for while waiting.
    bool lockModel();
    // The next frame into the transport's in-flight record: the queue head, else one
    // synchroniser step composed in the staging record. While a connection waits for the
    // device's working mode nothing but queued frames goes out: false then.
    bool fetch();
    bool fetchFrame();
    // The fetch found nothing to send: true while the worker may ask again; past
    // kNothingToSendLimit the port is declared lost and false returned.
    bool mayAskAgain();
    // Once per run: the worker ends, and PortLost carries the frame in flight's identity flag.
    // `lineError` is the errno of a line that failed.
    void declareLost(int lineError = 0);
    // The transport's records start clean on every port opened.
    void resetRecords();

    Frame& inFlight() { return m_command.inFlightRecord(m_transport); }
    const Frame& inFlight() const { return m_command.inFlightRecord(m_transport); }
    Frame& receiveRecord() { return m_command.receiveRecord(m_transport); }

    Command& m_command;
    Clock& m_clock;
    ProgressSink* m_progress;
    const int m_transport;
    std::unique_ptr<Event> m_shutdown;
    std::atomic<int> m_kill{0};

private:
    std::atomic<int> m_threadAlive{0};
    std::atomic<int> m_lostError{0};
    Clock* m_ownerClock = &steadyClock();
    // Since when the fetches have found nothing to send; worker thread only.
    std::optional<Clock::TimePoint> m_nothingSince;
    std::thread m_thread;
};

} // namespace kesmo
