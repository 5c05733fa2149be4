#pragma once

#include "devicelink/Frame.h"
#include "devicelink/LinkState.h"
#include "model/ModeImage.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace kesmo {

// The longest frame a program sends: a whole-mode write, L = 2715.
inline constexpr std::size_t kLongestSentFrame = 2719;

// lParam of a message that the reply to a forwarded frame posts: the link's owner did not ask for
// it and must not act as for its own connection.
inline constexpr std::intptr_t kForwardedExchange = 2;

// Where the exchanges of a link's forwarded frames end: the device's reply bytes as they arrived
// (the reply frame, or the acknowledgement, a refusal included), or none when the device left the
// frame unanswered through the link's retries. Called on the link's worker under the link's lock,
// before the records are cleared.
class ForwardedReplies {
public:
    virtual ~ForwardedReplies() = default;
    virtual void replied(const Frame& sent, std::span<const std::uint8_t> reply) = 0;
};

// Cuts a client's byte stream into frames as the device does: FF 55, length, code, data,
// checksum. A frame that fails its checksum, or is longer than any program sends, is dropped and
// the hunt for the next FF 55 goes on. Holds one frame at most.
class FrameReassembler {
public:
    using Take = std::function<void(std::span<const std::uint8_t> frame)>;
    // Calls `take` with the wire bytes of each good frame, in order.
    void feed(std::span<const std::uint8_t> bytes, const Take& take);
    // Frames dropped so far (checksum, length).
    std::size_t dropped() const { return m_dropped; }

private:
    bool push(std::uint8_t byte);

    std::array<std::uint8_t, kLongestSentFrame> m_bytes{};
    std::size_t m_have = 0;
    std::size_t m_dropped = 0;
};

// A client's frame as a queued frame: its wire bytes, the pacing the catalogue gives its code and
// index, and the forwarded mark. False when the bytes are no frame.
bool makeForwarded(std::span<const std::uint8_t> wire, Frame& out);

// What a forwarded frame that the device accepted set there, applied to the working copies and
// the mirrors alike, so that the link's own synchroniser never sends it back. Reads change nothing
// here: their replies were stored as they arrived. The caller holds the link's lock.
void learnForwarded(const Frame& sent, ParamStore& store, LinkState& link);

} // namespace kesmo
