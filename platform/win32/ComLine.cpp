/*
 * Drives a Windows COM port through one overlapped handle and two manual-reset events. Reads ask
 * only for the bytes ClearCommError reports as waiting, so they complete at once. Writes post an
 * overlapped WriteFile and wait on its event the way the clock runs waits. Waiting for input keeps
 * one WaitCommEvent posted across calls: arm posts it and signalled collects it, and this object
 * is the wait side given to win32::waitOnHandles. m_waitPosted records whether that call is
 * outstanding, and close ends it through cancelWait before the handle is closed.
 */
#include "platform/win32/ComLine.h"

#include "platform/win32/WideText.h"

#include <algorithm>
#include <cerrno>

namespace kesmo {

namespace {

// None, and any value not listed, give NOPARITY.
BYTE parityOf(Parity parity) {
    switch (parity) {
    case Parity::Odd:
        return ODDPARITY;
    case Parity::Even:
        return EVENPARITY;
    case Parity::Mark:
        return MARKPARITY;
    case Parity::Space:
        return SPACEPARITY;
    case Parity::None:
        break;
    }
    return NOPARITY;
}

// Anything other than OneAndHalf or Two gives one stop bit.
BYTE stopBitsOf(StopBits stopBits) {
    return stopBits == StopBits::OneAndHalf ? ONE5STOPBITS
           : stopBits == StopBits::Two      ? TWOSTOPBITS
                                            : ONESTOPBIT;
}

// A forward or back slash marks a path.
bool isPath(std::string_view name) {
    return name.find_first_of("/\\") != std::string_view::npos;
}

} // namespace

// COM10 and above open only by the device path; the lower ones take it as well.
std::string portPath(std::string_view name) {
    if (isPath(name))
        return std::string(name);
    // Example: "COM12" becomes "\\.\COM12".
    return "\\\\.\\" + std::string(name);
}

std::unique_ptr<Line> makeSerialLine() {
    return std::make_unique<ComLine>();
}

// Both events are manual-reset and start unsignalled. If creation fails a handle stays null, and
// open then reports ENOMEM.
ComLine::ComLine()
    : m_commEvent(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      m_ioEvent(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

ComLine::~ComLine() {
    close();
    for (HANDLE h : {m_commEvent, m_ioEvent})
        if (h != nullptr)
            ::CloseHandle(h);
}

LineResult ComLine::open(const std::string& path) {
    close();
    if (m_commEvent == nullptr || m_ioEvent == nullptr)
        return {LineResult::Kind::Failed, ENOMEM};
    // Share mode 0 opens the port exclusively. FILE_FLAG_OVERLAPPED lets each read, write and comm
    // wait complete on an event.
    const HANDLE port = ::CreateFileW(win32::wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (port == INVALID_HANDLE_VALUE) {
        // Access denied here means another program holds the port.
        const DWORD error = ::GetLastError();
        return {LineResult::Kind::Failed, win32::errnoOf(error)};
    }
    m_port = port;
    m_haveState = false;
    // Reads ask only for what is waiting, so these bound a write and a read gone astray.
    COMMTIMEOUTS timeouts{1000, 1000, 1000, 1000, 1000};
    // The mask must be set for WaitCommEvent to report anything.
    if (!::SetCommTimeouts(m_port, &timeouts) || !::SetCommMask(m_port, kEventMask)) {
        // The Windows error is kept but the kind is forced to Failed, and close releases the
        // half-opened port.
        const LineResult r = win32::lineFailure(::GetLastError());
        close();
        return {LineResult::Kind::Failed, r.error};
    }
    return {};
}

void ComLine::close() {
    if (m_port == INVALID_HANDLE_VALUE)
        return;
    // A posted WaitCommEvent still uses m_waitOv and m_eventsSeen, so it is ended before the
    // handle closes.
    cancelWait();
    ::CloseHandle(m_port);
    m_port = INVALID_HANDLE_VALUE;
    m_haveState = false;
}

void ComLine::cancelWait() {
    if (!m_waitPosted)
        return;
    // Clearing the mask ends a posted WaitCommEvent at once.
    ::SetCommMask(m_port, 0);
    DWORD ignored = 0;
    ::CancelIo(m_port);
    ::GetOverlappedResult(m_port, &m_waitOv, &ignored, TRUE);
    ::SetCommMask(m_port, kEventMask);
    m_waitPosted = false;
}

LineResult ComLine::readState() {
    if (!isOpen())
        return {LineResult::Kind::Gone, EBADF};
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!::GetCommState(m_port, &dcb))
        return win32::lineFailure(::GetLastError());
    // The DCB read here is the base writeState builds on.
    m_state = dcb;
    m_haveState = true;
    return {};
}

LineResult ComLine::writeState(const LineSettings& settings) {
    // Data bits outside 5 to 8 are rejected here. The baud rate goes to SetCommState unchecked,
    // and SetCommState may refuse it.
    if (!m_haveState || settings.dataBits < 5 || settings.dataBits > 8)
        return {LineResult::Kind::Failed, EINVAL};
    DCB dcb = m_state;
    dcb.BaudRate = settings.baud;
    dcb.ByteSize = static_cast<BYTE>(settings.dataBits);
    dcb.Parity = parityOf(settings.parity);
    dcb.StopBits = stopBitsOf(settings.stopBits);
    dcb.fParity = settings.parity != Parity::None;
    dcb.fBinary = TRUE;
    dcb.EvtChar = 'q';
    // Raw bytes; no flow control, modem lines ignored, RTS held on.
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fNull = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fAbortOnError = FALSE;
    // m_state changes only after SetCommState succeeds.
    if (!::SetCommState(m_port, &dcb))
        return win32::lineFailure(::GetLastError());
    m_state = dcb;
    // The queue sizes are set after the DCB. If this fails, the new settings are already applied
    // and stored.
    if (!::SetupComm(m_port, kQueueSize, kQueueSize))
        return win32::lineFailure(::GetLastError());
    return {};
}

LineResult ComLine::purge(bool input, bool output) {
    if (!isOpen())
        return {LineResult::Kind::Gone, EBADF};
    // The abort flags also end any overlapped read or write in progress. With neither direction,
    // no call is made.
    const DWORD flags =
        (input ? PURGE_RXABORT | PURGE_RXCLEAR : 0) | (output ? PURGE_TXABORT | PURGE_TXCLEAR : 0);
    if (flags != 0 && !::PurgeComm(m_port, flags))
        return win32::lineFailure(::GetLastError());
    return {};
}

LineResult ComLine::status(LineStatus& out) {
    out = {};
    if (!isOpen())
        return {LineResult::Kind::Gone, EBADF};
    DWORD errors = 0;
    COMSTAT stat{};
    // ClearCommError returns and clears the error flags in one call, so each error is reported
    // once. cbInQue is the number of bytes waiting.
    if (!::ClearCommError(m_port, &errors, &stat))
        return win32::lineFailure(::GetLastError());
    out.waiting = stat.cbInQue;
    if (errors & CE_FRAME)
        out.errors |= lineerror::kFrame;
    // Both the hardware overrun and the input buffer overflow map to kOverrun.
    if (errors & (CE_OVERRUN | CE_RXOVER))
        out.errors |= lineerror::kOverrun;
    if (errors & CE_RXPARITY)
        out.errors |= lineerror::kParity;
    if (errors & CE_BREAK)
        out.errors |= lineerror::kBreak;
    return {};
}

// A false start with ERROR_IO_PENDING is the normal overlapped case. Either way,
// GetOverlappedResult with wait TRUE blocks until the call finishes and fills `done`.
LineResult ComLine::finish(BOOL started, OVERLAPPED& ov, DWORD& done) {
    if (!started && ::GetLastError() != ERROR_IO_PENDING)
        return win32::lineFailure(::GetLastError());
    if (!::GetOverlappedResult(m_port, &ov, &done, TRUE))
        return win32::lineFailure(::GetLastError());
    return {};
}

LineResult ComLine::read(std::span<std::uint8_t> out, std::size_t& got) {
    got = 0;
    LineStatus s;
    if (const LineResult r = status(s); !r.ok())
        return r;
    // Only what is waiting: the read then completes at once.
    const auto want = static_cast<DWORD>(std::min(out.size(), s.waiting));
    if (want == 0)
        return {};
    OVERLAPPED ov{};
    ov.hEvent = m_ioEvent;
    ::ResetEvent(m_ioEvent);
    DWORD done = 0;
    const LineResult r = finish(::ReadFile(m_port, out.data(), want, &done, &ov), ov, done);
    got = done;
    return r;
}

LineResult ComLine::write(std::span<const std::uint8_t> bytes, Clock& clock,
                          Clock::Duration timeout) {
    if (!isOpen())
        return {LineResult::Kind::Gone, EBADF};
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // Chunks of at most 1 MiB (1u << 20 = 1048576 bytes) keep each length within a DWORD.
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - sent, 1u << 20));
        OVERLAPPED ov{};
        ov.hEvent = m_ioEvent;
        ::ResetEvent(m_ioEvent);
        DWORD done = 0;
        if (!::WriteFile(m_port, bytes.data() + sent, chunk, &done, &ov)) {
            if (::GetLastError() != ERROR_IO_PENDING)
                return win32::lineFailure(::GetLastError());
            // The write's own event, waited on as the clock runs waits.
            Event* const none[1] = {};
            // arm hands over the write's event with the default result. signalled reports
            // Readable, which the loop below takes as "write finished".
            class Pending final : public win32::WaitSide {
            public:
                explicit Pending(HANDLE h) : m_h(h) {}
                WaitResult arm(HANDLE& handle) override {
                    handle = m_h;
                    return {};
                }
                WaitResult signalled() override { return {WaitResult::Kind::Readable, 0}; }

            private:
                HANDLE m_h;
            } pending(m_ioEvent);
            const WaitResult w = win32::waitOnHandles(clock, std::span(none, 0), &pending, timeout);
            // Any other outcome cancels the write and waits for the cancellation, so ov and the
            // caller's bytes are no longer in use on return. It is reported as ETIMEDOUT.
            if (w.kind != WaitResult::Kind::Readable) {
                ::CancelIo(m_port);
                ::GetOverlappedResult(m_port, &ov, &done, TRUE);
                return {LineResult::Kind::Failed, ETIMEDOUT};
            }
            if (!::GetOverlappedResult(m_port, &ov, &done, TRUE))
                return win32::lineFailure(::GetLastError());
        }
        // A write that finished with no bytes is reported as a time-out, so the loop cannot spin
        // on it.
        if (done == 0)
            return {LineResult::Kind::Failed, ETIMEDOUT};
        sent += done;
    }
    return {};
}

// Writes go through write() above, which waits on the overlapped call itself.
LineResult ComLine::writeSome(std::span<const std::uint8_t> bytes, std::size_t& done) {
    done = 0;
    // Nothing is reported in `done`; all bytes go to write() under the steady clock.
    return write(bytes, steadyClock(), Clock::Duration{1000});
}

// Succeeds at once, since write() already waits for each chunk itself.
LineResult ComLine::waitForRoom(Clock&, Clock::Duration) {
    return {};
}

// status runs first, so bytes already waiting report Readable whether or not a wait gets posted. A
// WaitCommEvent is posted only when none is outstanding, so one stays posted across calls.
// `handle` is null when none is posted.
WaitResult ComLine::arm(HANDLE& handle) {
    handle = nullptr;
    if (!isOpen())
        return {WaitResult::Kind::PortGone, 0};
    LineStatus s;
    if (const LineResult r = status(s); !r.ok())
        return r.kind == LineResult::Kind::Gone ? WaitResult{WaitResult::Kind::PortGone, 0}
                                                : WaitResult{WaitResult::Kind::Failed, 0, r.error};
    if (!m_waitPosted) {
        m_waitOv = {};
        m_waitOv.hEvent = m_commEvent;
        ::ResetEvent(m_commEvent);
        m_eventsSeen = 0;
        // m_eventsSeen and m_waitOv are members because the overlapped call writes them when it
        // completes, which can be after this returns.
        if (::WaitCommEvent(m_port, &m_eventsSeen, &m_waitOv)) {
            // Done at once: the event is signalled all the same.
            ::SetEvent(m_commEvent);
            m_waitPosted = true;
        } else {
            const DWORD error = ::GetLastError();
            // Pending is the normal case; invalid parameter means a wait is posted already.
            if (error == ERROR_IO_PENDING)
                m_waitPosted = true;
            else if (win32::goneError(error))
                return {WaitResult::Kind::PortGone, 0};
            else if (error != ERROR_INVALID_PARAMETER)
                return {WaitResult::Kind::Failed, 0, win32::errnoOf(error)};
        }
    }
    handle = m_waitPosted ? m_commEvent : nullptr;
    // With nothing waiting, the default result is returned, whose kind is Timeout.
    return s.waiting > 0 ? WaitResult{WaitResult::Kind::Readable, 0} : WaitResult{};
}

WaitResult ComLine::signalled() {
    DWORD ignored = 0;
    // bWait FALSE does not block. ERROR_IO_INCOMPLETE means the wait is still posted, and the
    // default result is returned.
    const BOOL ok = ::GetOverlappedResult(m_port, &m_waitOv, &ignored, FALSE);
    const DWORD error = ok ? 0 : ::GetLastError();
    if (!ok && error == ERROR_IO_INCOMPLETE)
        return {};
    // The call has completed, with success or an error, so the next arm posts a new one.
    m_waitPosted = false;
    if (!ok && win32::goneError(error))
        return {WaitResult::Kind::PortGone, 0};
    LineStatus s;
    if (const LineResult r = status(s); !r.ok())
        return r.kind == LineResult::Kind::Gone ? WaitResult{WaitResult::Kind::PortGone, 0}
                                                : WaitResult{WaitResult::Kind::Failed, 0, r.error};
    // A completed wait with no bytes waiting gives the default result.
    return s.waiting > 0 ? WaitResult{WaitResult::Kind::Readable, 0} : WaitResult{};
}

WaitResult ComLine::wait(Clock& clock, std::span<Event* const> events, Clock::Duration timeout) {
    // This object itself is the wait side, supplying the comm event through arm and reading it
    // back through signalled.
    return win32::waitOnHandles(clock, events, this, timeout);
}

} // namespace kesmo
