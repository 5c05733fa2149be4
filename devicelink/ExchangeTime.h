#pragma once

#include "devicelink/Frame.h"
#include "platform/Clock.h"

#include <cstddef>

namespace kesmo {

// The wire bytes of the device's answer to `request`: what a read brings back, else an
// acknowledgement.
std::size_t replyWireSize(const Frame& request);

// What one exchange of `frame` takes at the least on `transportKind` (transport::kSerial or
// kUsb): the request and its reply on the line at 115200 baud, or the pause the transport makes
// after writing the frame when that is longer, since the reply arrives during the pause.
Clock::Duration expectedExchangeTime(const Frame& frame, int transportKind);

} // namespace kesmo
