#include "devicelink/SerialPort.h"

#include "platform/NetworkLine.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <system_error>

namespace kesmo {

namespace {

Parity parityFor(char letter) {
    switch (std::toupper(static_cast<unsigned char>(letter))) {
    case 'E':
        return Parity::Even;
    case 'O':
        return Parity::Odd;
    case 'M':
        return Parity::Mark;
    case 'S':
        return Parity::Space;
    default:
        return Parity::None;
    }
}

StopBits stopBitsFor(int code) {
    return code == 1 ? StopBits::OneAndHalf : code == 2 ? StopBits::Two : StopBits::One;
}

} // namespace

LineSettings lineSettingsFor(unsigned baud, char parity, int dataBits, int stopBitsCode) {
    return {baud, parityFor(parity), dataBits, stopBitsFor(stopBitsCode)};
}

std::string lineErrorReport(const char* call, int error, int port) {
    const std::string reason = std::generic_category().message(error);
    std::array<char, 512> text{};
    std::snprintf(text.data(), text.size(),
                  "WARNING:  %s Failed with the following error: \n%s\nPort: %d\n", call,
                  reason.c_str(), port);
    return text.data();
}

SerialPort::SerialPort(Command& command, Clock& clock, ProgressSink* progress)
    : SerialPort(command, clock, progress, makeSerialLine()) {
    m_lineFollowsPort = true;
}

SerialPort::SerialPort(Command& command, Clock& clock, ProgressSink* progress,
                       std::unique_ptr<Line> line)
    : LinkWorker(command, clock, progress, transport::kSerial), m_line(std::move(line)) {}

SerialPort::~SerialPort() {
    close();
}

int SerialPort::open(const std::string& port, unsigned baud, char parity, int dataBits,
                     int stopBitsCode, unsigned eventMask, std::size_t bufferSize) {
    close();
    // Nothing of an earlier connection (a partial reply, its poll and retry counts) carries
    // over to this one. ModelLock before the port lock, as the worker takes them.
    resetRecords();
    m_bufferSize = bufferSize;
    m_eventMask = eventMask;
    // Room for the largest frame, whatever the configured size.
    m_writeBuffer.assign(std::max(bufferSize, Frame::kWireArea), 0);
    m_readBuffer.assign(std::max(bufferSize, Frame::kWireArea), 0);
    m_shutdown = std::make_unique<Event>();
    m_writeEvent = std::make_unique<Event>();
    m_addDataEvent = std::make_unique<Event>();
    if (!m_shutdown->valid() || !m_writeEvent->valid() || !m_addDataEvent->valid())
        return 0;

    std::lock_guard portLock(m_portLock);
    m_line->close();
    // A network address needs a network line, a port name or path a serial one.
    if (m_lineFollowsPort && hasLineScheme(port) != m_onNetwork) {
        m_line = makeLine(port);
        m_onNetwork = hasLineScheme(port);
    }
    m_settings = lineSettingsFor(baud, parity, dataBits, stopBitsCode);
    const std::string path = portPath(port);
    const int fault = m_onNetwork ? 0 : m_command.link().openFaultFor(path);
    const LineResult opened =
        fault != 0 ? LineResult{LineResult::Kind::Failed, fault} : m_line->open(path);
    m_openError = opened.error;
    m_openDetail.clear();
    if (!opened.ok()) {
        if (const auto* network = dynamic_cast<const NetworkLine*>(m_line.get()))
            m_openDetail = !network->settingsRefused().empty() ? network->settingsRefused()
                                                               : portNameProblem(port);
        return 0;
    }
    m_portNumber = kesmo::portNumber(port);
    m_portInvalid = false;

    // Read time-outs, the event mask and the driver's queue sizes have no termios
    // counterpart: reads never block here and the kernel sizes its own queues.
    if (const LineResult r = m_line->readState(); !r.ok())
        report("GetCommState()", r.error);
    else if (const LineResult w = m_line->writeState(m_settings); !w.ok())
        report("SetCommState()", w.error);
    m_line->purge();
    return 1;
}

int SerialPort::start() {
    if (!m_line->isOpen() || threadAlive())
        return 0;
    m_nextWait = kWaitUnsent;
    // Signalled before the thread runs, so that its first wait cannot time out instead.
    m_writeEvent->reset();
    m_addDataEvent->set();
    if (!startThread([this] { run(); })) {
        m_addDataEvent->reset();
        return 0;
    }
    return 1;
}

void SerialPort::close() {
    stopThread();
    m_addDataEvent.reset();
    m_writeEvent.reset();
    m_shutdown.reset();
    std::lock_guard portLock(m_portLock);
    m_line->close();
}

Clock::Duration SerialPort::waitTimeout() const {
    const Frame& f = inFlight();
    if (f.field(Frame::kSent) == 0)
        return kWaitUnsent;
    return f.field(Frame::kBulkTransfer) != 0 ? kWaitBulk : kWaitReply;
}

void SerialPort::run() {
    {
        std::lock_guard portLock(m_portLock);
        m_line->purge(true, false);
    }
    Event* const events[] = {m_shutdown.get(), m_writeEvent.get(), m_addDataEvent.get()};
    for (;;) {
        if (m_kill != 0)
            break;
        const WaitResult woke = m_portInvalid ? waitForEvents(m_clock, events, m_nextWait)
                                              : m_line->wait(m_clock, events, m_nextWait);
        if (woke.kind == WaitResult::Kind::Event && woke.index == 0)
            break;
        if (!lockModel())
            break;
        switch (woke.kind) {
        case WaitResult::Kind::Event:
            if (woke.index == 1)
                write();
            else
                fetchNext();
            break;
        case WaitResult::Kind::Timeout: {
            LineStatus ignored;
            std::lock_guard portLock(m_portLock);
            m_line->status(ignored);
        }
            read();
            break;
        case WaitResult::Kind::Readable:
            read();
            break;
        case WaitResult::Kind::PortGone:
            markPortInvalid();
            declareLost(EIO);
            break;
        case WaitResult::Kind::Failed:
            // The line can no longer be waited on.
            report("WaitCommEvent()", woke.error);
            markPortInvalid();
            declareLost();
            break;
        }
        m_clock.sleep(kPassSleep);
        m_nextWait = waitTimeout();
        m_command.link().lock.unlock();
    }
}

void SerialPort::fetchNext() {
    // With nothing to send the write asks again, within a limit: no pass may leave this event
    // set for ever, since the wait would then never look at the line again.
    fetch();
    m_addDataEvent->reset();
    m_writeEvent->set();
}

void SerialPort::write() {
    m_writeEvent->reset();
    Frame& inFlight = this->inFlight();
    const std::size_t size = inFlight.wireSize();
    // Nothing staged (a cleared record): fetch a frame instead of sending an empty one.
    if (inFlight.code() == 0 || size == 0) {
        if (mayAskAgain())
            m_addDataEvent->set();
        return;
    }

    std::lock_guard portLock(m_portLock);
    m_line->purge(true, false);
    std::copy_n(inFlight.data(), size, m_writeBuffer.begin());
    const LineResult r = m_line->write(std::span(m_writeBuffer.data(), size), m_clock, kWriteWait);
    if (r.kind == LineResult::Kind::Gone) {
        markPortInvalid();
        declareLost(r.error);
    } else if (!r.ok()) {
        report("GetOverlappedResults() in WriteFile()", r.error);
        declareLost();
        return;
    }
    // No purge after writing: a quick reply may already be waiting, and purging output would
    // drop the frame itself where the driver still holds it.
    if (const int step = inFlight.field(Frame::kProgressStep); step != 0 && m_progress)
        m_progress->step(step);
    inFlight.setField(Frame::kSent, 1);
    if (inFlight.field(Frame::kBulkTransfer) != 0)
        m_clock.sleep(kBulkPause);
    if (inFlight.field(Frame::kLongPause) != 0)
        m_clock.sleep(kLongPause);
}

void SerialPort::read() {
    Frame& rx = receiveRecord();
    std::size_t fed = 0;
    for (;;) {
        if (m_shutdown->isSet())
            return;
        LineStatus status;
        LineResult r;
        {
            std::lock_guard portLock(m_portLock);
            r = m_line->status(status);
        }
        if (r.kind == LineResult::Kind::Gone) {
            markPortInvalid();
            declareLost(r.error);
            return;
        }
        if (status.waiting == 0) {
            const auto polls = static_cast<std::uint8_t>(rx.field(Frame::kEmptyPolls) + 1);
            rx.setField(Frame::kEmptyPolls, polls);
            if (polls > kEmptyPollLimit) {
                replyTimedOut();
                return;
            }
            m_clock.sleep(kPollSleep);
            continue;
        }

        std::lock_guard portLock(m_portLock);
        const std::size_t want = std::min(status.waiting, m_readBuffer.size());
        std::size_t got = 0;
        r = m_line->read(std::span(m_readBuffer.data(), want), got);
        if (!r.ok()) {
            const auto retries = static_cast<std::uint8_t>(rx.field(Frame::kRetryCount) + 1);
            if (retries > kReadRetryLimit) {
                rx.setField(Frame::kRetryCount, retries);
                if (r.kind == LineResult::Kind::Gone)
                    markPortInvalid();
                declareLost(r.error);
            } else {
                resend(retries);
            }
            return;
        }
        if (m_command.feedBytes(transport::kSerial, std::span(m_readBuffer.data(), got)) == 1) {
            LineStatus ignored;
            m_line->status(ignored);
            m_addDataEvent->set();
            m_line->purge(true, false);
            return;
        }
        fed += got;
        if (fed > kReplyByteLimit) {
            replyTimedOut();
            return;
        }
    }
}

void SerialPort::replyTimedOut() {
    const auto retries = static_cast<std::uint8_t>(receiveRecord().field(Frame::kRetryCount) + 1);
    if (retries <= kTimeoutRetryLimit) {
        resend(retries);
        return;
    }
    // Another program's frame that the device leaves unanswered: that program's own time-outs
    // act, and the link goes on with its own exchanges, which tell whether the device is there.
    if (inFlight().field(Frame::kForwarded) != 0) {
        m_command.abandonForwarded(transport::kSerial);
        m_addDataEvent->set();
        return;
    }
    declareLost();
    m_command.resetRecords(transport::kSerial, true);
}

void SerialPort::resend(std::uint8_t retries) {
    Frame& rx = receiveRecord();
    rx.clear();
    rx.setField(Frame::kRetryCount, retries);
    m_writeEvent->set();
}

void SerialPort::markPortInvalid() {
    m_portInvalid = true;
}

void SerialPort::report(const char* call, int error) {
    m_command.link().notice(lineErrorReport(call, error, m_portNumber).c_str(), kLineErrorCaption);
}

} // namespace kesmo
