#pragma once

#include "devicelink/AcknowledgedCopy.h"
#include "model/Messages.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace kesmo {

class Command;

// The level meters of the System page.
inline constexpr std::size_t kMeterCount = 12;

struct LampState {
    std::atomic<int> gate{1};
    std::atomic<int> alternation{0};
    std::array<std::atomic<std::uint8_t>, kMeterCount> levels;
    std::array<std::atomic<std::uint8_t>, kMeterCount> limits;
    LampState() { reset(); }
    void reset();
};

// Offsets in the password staging record where a new password waits for its frame.
namespace passwordstaging {
inline constexpr std::size_t kNewPanelPassword = 4, kCurrentSystemPassword = 8,
                             kNewSystemPassword = 14, kSize = 21;
}

// Guards the working and mirror images, the stored bank, the queue and the frame records.
using ModelLockType = std::recursive_mutex;

// Tests run as root, which passes the exclusive lock and the permission check: a fault returns
// the errno that opening `path` is to fail with (0 for none).
using LineOpenFault = int (*)(const std::string& path);

// One device link's state, written by its worker and read by its owner's thread. A process may
// hold many links; each has its own lock, message sink and command.
struct LinkState {
    std::atomic<int> transport{0}; // 0 none, 1 serial, 2 USB
    std::atomic<int> connected{0};
    std::atomic<int> replyPending{0};
    std::atomic<int> connectAttempt{0};
    std::atomic<int> perModeSystemBlocks{0};
    std::atomic<int> storeAllowed{0};
    std::atomic<int> bankHasSystemBlocks{1};
    // From opening a port until the device's working mode has arrived: only queued frames go
    // out, no synchroniser step.
    std::atomic<int> awaitingWorkingMode{0};
    std::atomic<std::uint8_t> bankValid{0};
    // "Send my settings": the handshake's replies fill the mirror only, and the working image
    // then goes to the device; the current program and passwords are still the device's.
    std::atomic<int> keepWorkingCopy{0};
    // A frame that changes the device's settings went out and its exchange has not completed;
    // it stays set when the link is lost, since the device may not have it.
    std::atomic<int> changeUnacknowledged{0};
    // What the processor has acknowledged and what was read from it (guarded by ModelLock).
    AcknowledgedCopy acknowledged;
    LampState lamps;
    // Staging record of the password dialogs (21 bytes).
    std::array<std::atomic<std::uint8_t>, passwordstaging::kSize> passwordStaging{};

    // Guards this link's model, queue and records (and, for the editor's link, ParamStore).
    ModelLockType lock;
    // The owner's sink; posts are dropped while none is registered.
    std::atomic<MessageSink*> sink{nullptr};
    // The Command working on this link, or null.
    std::atomic<Command*> command{nullptr};
    // A test's fault for opening this link's lines, or null.
    std::atomic<LineOpenFault> openFault{nullptr};

    void post(Message message, std::intptr_t wParam = 0, std::intptr_t lParam = 0);
    void notice(const char* text, const char* caption);
    // The errno the test's fault gives for opening `path`, or 0.
    int openFaultFor(const std::string& path) const;

    // Clears what a connection learns; the lock, sink, command and fault stay.
    void reset();
};

// The editor's link: the main window's state, lock and sink. Other programs (the venue hub) make
// links of their own and never touch this one.
LinkState& linkState();
ModelLockType& modelLock();
void setMessageSink(MessageSink* sink);
MessageSink* messageSink();
void postMessage(Message message, std::intptr_t wParam = 0, std::intptr_t lParam = 0);
void postNotice(const char* text, const char* caption);
void setLineOpenFault(LineOpenFault fault);

} // namespace kesmo
