/*
 * Drives a USB bridge link through the CH9326 library with one worker thread. enumerate lists the
 * device paths whose vendor and product ids match, open configures one bridge and makes the four
 * events, and start launches run. Each pass of run takes the model lock and acts on the event that
 * woke it. A finished fetch sets the write event, a finished write sets the read event and a
 * finished read sets the fetch event, so the fetch, write, read cycle repeats. A failed step sets
 * its own event again until the frame's retry count passes kRetryLimit. The handle is read by the
 * worker and swapped out by close, which must stop the thread before it drops the events.
 */
#include "devicelink/UsbPort.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace kesmo {

namespace {

// Size of each path buffer; enumerate writes a terminator into the last byte, so a path that fills
// the whole buffer still ends.
constexpr std::uint32_t kPathBufferSize = 1024;
// A library that never reports the end of its list must not keep Connect waiting.
constexpr std::uint32_t kMaxBridgeIndex = 256;
constexpr int kOpenMode = 1;
constexpr std::uint8_t kRateCode = 13, kParityCode = 4, kStopCode = 1, kDataCode = 4,
                       kIntervalCode = 48;
constexpr std::uint32_t kLibraryTimeoutMs = 2000;

// enumerate and open both use this test, so any path enumerate keeps also passes open's id check.
bool expectedIds(std::uint16_t vendorId, std::uint16_t productId) {
    return vendorId == UsbPort::kVendorId && productId == UsbPort::kProductId;
}

} // namespace

UsbPort::UsbPort(Command& command, Clock& clock, ProgressSink* progress)
    : LinkWorker(command, clock, progress, transport::kUsb) {}

UsbPort::~UsbPort() {
    close();
}

// Tries library indices from 0 until the library's last error reads kCh9326NoMoreItems or the
// index reaches kMaxBridgeIndex. Each path is upper-cased, opened briefly, and kept only when its
// attributes can be read and its ids match. The list is cleared first, so nothing from an earlier
// call survives. Returns 1 when at least one path was kept.
int UsbPort::enumerate(std::vector<std::string>& candidates) {
    candidates.clear();
    // Without this, a NoMoreItems left over from an earlier call would end the loop before index 0
    // is tried.
    ch9326ClearLastError();
    for (std::uint32_t index = 0;
         ch9326LastError() != kCh9326NoMoreItems && index < kMaxBridgeIndex; ++index) {
        std::array<char, kPathBufferSize> path{};
        // A zero return skips only this index; the end of the list is detected through the
        // library's last error in the loop condition.
        if (CH9326GetDevicePath(index, path.data(), kPathBufferSize) == 0)
            continue;
        path.back() = '\0';
        // Each stored candidate is the upper-case form of the path.
        for (char* c = path.data(); *c != '\0'; ++c)
            *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
        const Ch9326Handle probe = CH9326OpenDevicePath(path.data(), kOpenMode);
        if (probe == kCh9326InvalidHandle)
            continue;
        std::uint16_t vendorId = 0, productId = 0, version = 0;
        // The ids are compared only when the attributes call succeeded.
        if (CH9326GetAttributes(probe, &vendorId, &productId, &version) != 0 &&
            expectedIds(vendorId, productId))
            candidates.emplace_back(path.data());
        // The probe is closed whether or not the path was kept.
        CH9326CloseDevice(probe);
    }
    return candidates.empty() ? 0 : 1;
}

// Every failure after the device opens closes the handle before returning 0. m_handle is assigned
// only after every step has succeeded, so a failed open leaves the port closed, though
// m_devicePath still holds the path.
int UsbPort::open(const std::string& path) {
    // A port opened again must not leave the bridge it had open behind.
    close();
    const Ch9326Handle handle = CH9326OpenDevicePath(path.c_str(), kOpenMode);
    if (handle == kCh9326InvalidHandle) {
        m_command.link().notice(kUsbOpenFailedText, "");
        return 0;
    }
    m_devicePath = path;
    if (CH9326GetAttributes(handle, &m_vendorId, &m_productId, &m_version) == 0) {
        m_command.link().notice(kUsbAttributesFailedText, "");
        CH9326CloseDevice(handle);
        return 0;
    }
    if (!expectedIds(m_vendorId, m_productId)) {
        m_command.link().notice(kUsbWrongIdsText, "");
        CH9326CloseDevice(handle);
        return 0;
    }
    // Rate, buffer lengths and 2000 ms time-outs are set before the library's thread data is
    // prepared; read later depends on that thread data.
    CH9326SetRate(handle, kRateCode, kParityCode, kStopCode, kDataCode, kIntervalCode);
    std::uint16_t inputLength = 0, outputLength = 0;
    CH9326GetBufferLen(handle, &inputLength, &outputLength);
    CH9326SetTimeOut(handle, kLibraryTimeoutMs, kLibraryTimeoutMs);
    if (CH9326InitThreadData(handle) == 0) {
        m_command.link().notice(kUsbInitThreadDataFailedText, "");
        CH9326CloseDevice(handle);
        return 0;
    }
    m_shutdown = std::make_unique<Event>();
    m_readEvent = std::make_unique<Event>();
    m_writeEvent = std::make_unique<Event>();
    m_fetchEvent = std::make_unique<Event>();
    if (!m_shutdown->valid() || !m_readEvent->valid() || !m_writeEvent->valid() ||
        !m_fetchEvent->valid()) {
        CH9326CloseDevice(handle);
        return 0;
    }
    m_handle = handle;
    // Nothing of an earlier connection (a partial reply, its retry count) carries over.
    resetRecords();
    return 1;
}

// Refuses when no bridge is open, when close has dropped the events, or when the worker is already
// running. Because write and read are reset and fetch is set, the first pass fetches. On failure
// fetch is cleared again, so a later start begins from the same state.
int UsbPort::start() {
    if (!isOpen() || !m_fetchEvent || threadAlive())
        return 0;
    m_nextWait = kWaitUnsent;
    m_writeEvent->reset();
    m_readEvent->reset();
    m_fetchEvent->set();
    if (!startThread([this] { run(); })) {
        m_fetchEvent->reset();
        return 0;
    }
    return 1;
}

// The handle is taken with exchange, so the library thread is stopped and the device closed once,
// even when close runs twice (explicitly and from the destructor). The settle sleep happens only
// when a handle was actually closed.
void UsbPort::close() {
    stopThread();
    m_shutdown.reset();
    m_readEvent.reset();
    m_writeEvent.reset();
    m_fetchEvent.reset();
    const Ch9326Handle handle = m_handle.exchange(kCh9326InvalidHandle);
    if (handle != kCh9326InvalidHandle) {
        CH9326StopThread(handle);
        CH9326CloseDevice(handle);
        // Lets the bridge settle before it is opened again.
        m_clock.sleep(kCloseSettle);
    }
}

void UsbPort::run() {
    Event* const events[] = {m_shutdown.get(), m_fetchEvent.get(), m_writeEvent.get(),
                             m_readEvent.get()};
    for (;;) {
        if (m_kill != 0)
            break;
        // Time-outs and other non-event results do nothing but end the pass, which recomputes the
        // next wait.
        const WaitResult woke = waitForEvents(m_clock, events, m_nextWait);
        if (!lockModel())
            break;
        if (woke.kind == WaitResult::Kind::Event) {
            if (woke.index == 0) {
                // The lock taken just above must be released before leaving, or other threads
                // would wait on it for ever.
                m_command.link().lock.unlock();
                break;
            }
            if (woke.index == 1)
                fetchNext();
            else if (woke.index == 2)
                advance(write(), *m_writeEvent, *m_readEvent, FailureKind::Write);
            else
                advance(read(), *m_readEvent, *m_fetchEvent, FailureKind::Read);
        }
        // A sent frame waits kWaitSent for its reply; a completed read clears kSent, so the next
        // wait returns to kWaitUnsent.
        m_nextWait = inFlight().field(Frame::kSent) != 0 ? kWaitSent : kWaitUnsent;
        // The model lock is released before the sleep, so other threads can take it between
        // passes.
        m_command.link().lock.unlock();
        m_clock.sleep(kPassSleep);
    }
}

void UsbPort::fetchNext() {
    // With nothing to send the write asks again, within a limit.
    fetch();
    m_fetchEvent->reset();
    m_writeEvent->set();
}

// Sends the frame in whole kChunkSize pieces and keeps the position in the frame's kChunkPos word,
// so a retry resumes at the chunk that failed. With a chunk size of 8, a 20-byte frame is sent
// from 0, 8 and 16. At 16, 16 + 8 ≥ 20 marks the last chunk, and the position becomes 24, which
// ends the loop.
UsbPort::Outcome UsbPort::write() {
    Frame& inFlight = this->inFlight();
    const std::size_t size = inFlight.wireSize();
    // Nothing staged (a cleared record): fetch a frame instead of sending an empty one.
    if (inFlight.code() == 0 || size == 0) {
        m_writeEvent->reset();
        if (mayAskAgain())
            m_fetchEvent->set();
        return Outcome::Skipped;
    }
    Event done;
    const Ch9326Handle handle = m_handle;
    if (!done.valid() || handle == kCh9326InvalidHandle)
        return Outcome::Failed;
    done.set();
    for (;;) {
        const std::uint16_t pos = inFlight.word(Frame::kChunkPos);
        if (pos >= size)
            break;
        // Zeroing first makes the tail of a short last chunk zero padding rather than bytes of an
        // earlier frame.
        m_chunk.fill(0);
        std::copy_n(inFlight.data() + pos, std::min(kChunkSize, size - pos), m_chunk.begin());
        if (pos + kChunkSize >= size)
            inFlight.setWord(Frame::kLastChunk, 1);
        inFlight.setWord(Frame::kChunkPos, static_cast<std::uint16_t>(pos + kChunkSize));
        if (CH9326WriteData(handle, m_chunk.data(), kChunkSize, &done) == 0) {
            // The next attempt starts with this chunk, so the device gets every byte once.
            inFlight.setWord(Frame::kChunkPos, pos);
            inFlight.setWord(Frame::kLastChunk, 0);
            return Outcome::Failed;
        }
    }
    inFlight.setField(Frame::kSent, 1);
    if (const int step = inFlight.field(Frame::kProgressStep); step != 0 && m_progress)
        m_progress->step(step);
    m_command.resetRecords(transport::kUsb, false);
    if (inFlight.field(Frame::kBulkTransfer) != 0)
        m_clock.sleep(kBulkPause);
    if (inFlight.field(Frame::kLongPause) != 0)
        m_clock.sleep(kLongPause);
    return Outcome::Done;
}

// Polls the library's buffered length. Any data resets the empty-poll count and is fed to the
// Command object, and a return of 1 means the reply is complete. More than kEmptyPollLimit empty
// polls in a row, a vanished bridge, or more than kReplyByteLimit bytes without a complete reply
// end the link. An empty poll sleeps kPollSleep twice.
UsbPort::Outcome UsbPort::read() {
    const Ch9326Handle handle = m_handle;
    if (handle == kCh9326InvalidHandle) {
        m_command.link().notice(kUsbNotConnectedText, "");
        return Outcome::Failed;
    }
    Frame& inFlight = this->inFlight();
    // A failed read ends the link at once: the failure count then passes its limit.
    const auto lost = [&] {
        // countFailure then adds one more, giving kRetryLimit + 2, which is over the limit and
        // declares the port lost.
        inFlight.setField(Frame::kRetryCount, static_cast<std::uint8_t>(kRetryLimit + 1));
        return Outcome::Failed;
    };
    int emptyPolls = 0;
    std::size_t fed = 0;
    for (;;) {
        // Close must not wait out a reply time-out, nor see a PortLost it did not ask for.
        if (m_shutdown->isSet())
            return Outcome::Skipped;
        const std::uint32_t waiting = CH9326GetThreadDataLen(handle);
        if (waiting == 0) {
            if (bridgeGone() || ++emptyPolls > kEmptyPollLimit)
                return lost();
            m_clock.sleep(kPollSleep);
        } else {
            emptyPolls = 0;
            std::uint32_t length =
                std::min(waiting, static_cast<std::uint32_t>(m_readBuffer.size()));
            CH9326ReadThreadData(handle, m_readBuffer.data(), &length);
            // The reported length is clamped, so a length larger than the buffer never reaches
            // feedBytes.
            const std::size_t got = std::min<std::size_t>(length, m_readBuffer.size());
            if (m_command.feedBytes(transport::kUsb, std::span(m_readBuffer.data(), got)) == 1) {
                inFlight.setField(Frame::kSent, 0);
                return Outcome::Done;
            }
            fed += got;
            if (fed > kReplyByteLimit)
                return lost();
        }
        m_clock.sleep(kPollSleep);
    }
}

// True when no handle is held or the path no longer opens.
bool UsbPort::bridgeGone() const {
    if (m_handle == kCh9326InvalidHandle)
        return true;
    // Opening the path again tells whether the bridge is still there; the probe is closed
    // at once.
    const Ch9326Handle probe = CH9326OpenDevicePath(m_devicePath.c_str(), kOpenMode);
    if (probe == kCh9326InvalidHandle)
        return true;
    CH9326CloseDevice(probe);
    return false;
}

void UsbPort::advance(Outcome outcome, Event& done, Event& next, FailureKind kind) {
    if (outcome == Outcome::Done) {
        done.reset();
        next.set();
    } else if (outcome == Outcome::Failed) {
        countFailure(kind);
    }
}

void UsbPort::countFailure(FailureKind kind) {
    Frame& inFlight = this->inFlight();
    // The count is capped at 0xFF, so the uint8_t field never wraps back to 0 and hides a lost
    // port. At or below kRetryLimit, the failed step's own event is set, so that step runs again
    // on the next pass.
    const int retries = std::min(inFlight.field(Frame::kRetryCount) + 1, 0xFF);
    inFlight.setField(Frame::kRetryCount, static_cast<std::uint8_t>(retries));
    if (retries > kRetryLimit) {
        declareLost();
        return;
    }
    (kind == FailureKind::Write ? m_writeEvent : m_readEvent)->set();
}

} // namespace kesmo
