/*
 * Estimates the least time one request-and-reply exchange holds the line. replyWireSize picks the
 * reply's byte count from the request's code. expectedExchangeTime adds the request's wire bytes
 * and converts the total to line time at ten bits a byte. It then compares that with the pause the
 * frame's pacing fields call for on the serial or USB port.
 */
#include "devicelink/ExchangeTime.h"

#include "devicelink/Catalogue.h"
#include "devicelink/Command.h"
#include "devicelink/SerialPort.h"
#include "devicelink/UsbPort.h"

#include <algorithm>
#include <chrono>

namespace kesmo {

namespace {

// Start bit, eight data bits, stop bit.
constexpr std::size_t kBitsPerByte = 10;
constexpr std::size_t kBaud = 115200;
// Header, length, code and checksum around the data.
constexpr std::size_t kFraming = 6;

} // namespace

std::size_t replyWireSize(const Frame& request) {
    switch (static_cast<CommandCode>(request.code())) {
    case CommandCode::ReadIdentity:
        return kFraming + 2;
    case CommandCode::ReadNames:
        return kFraming + 1 + layout::image::kNameSize;
    case CommandCode::ReadSystemBlock:
        return kFraming + layout::kSystemBlockSize;
    case CommandCode::ReadMode:
    case CommandCode::RecallMode:
        return kFraming + 1 + layout::kModeImageSize;
    case CommandCode::MeterLevels:
    case CommandCode::MeterLimits:
        return kFraming + kMeterCount;
    default:
        // Every code not listed above is answered with one data byte.
        return kFraming + 1;
    }
}

Clock::Duration expectedExchangeTime(const Frame& frame, int transportKind) {
    const std::size_t bytes = frame.wireSize() + replyWireSize(frame);
    const auto line = std::chrono::ceil<Clock::Duration>(
        std::chrono::microseconds(bytes * kBitsPerByte * 1000000 / kBaud));
    const bool usb = transportKind == transport::kUsb;
    Clock::Duration pause{0};
    if (frame.field(Frame::kBulkTransfer) != 0)
        pause += usb ? UsbPort::kBulkPause : SerialPort::kBulkPause;
    if (frame.field(Frame::kLongPause) != 0)
        pause += usb ? UsbPort::kLongPause : SerialPort::kLongPause;
    return std::max(line, pause);
}

} // namespace kesmo
