#pragma once

#include "devicelink/Frame.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kesmo::testing {

// "FF 55 03 00 7F 00 82": bytes `from` .. `to` - 1 of a frame, as upper-case hex.
inline std::string hexBytes(const Frame& frame, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to; ++i) {
        char b[4];
        std::snprintf(b, sizeof b, "%02X", frame[i]);
        if (!out.empty())
            out += ' ';
        out += b;
    }
    return out;
}

// The bytes a frame puts on the wire (L + 4), or "" when its length field is out of range.
inline std::string wireHex(const Frame& frame) {
    return hexBytes(frame, 0, frame.wireSize());
}

// The wire bytes of a frame with `code` and `data` from byte 5 on, its length and checksum set.
inline std::vector<std::uint8_t> frameBytes(std::uint8_t code,
                                            const std::vector<std::uint8_t>& data) {
    const std::size_t length = data.size() + 2;
    std::vector<std::uint8_t> out(length + 4);
    out[0] = 0xFF;
    out[1] = 0x55;
    out[2] = static_cast<std::uint8_t>(length & 0xFF);
    out[3] = static_cast<std::uint8_t>(length >> 8);
    out[4] = code;
    std::copy(data.begin(), data.end(), out.begin() + 5);
    unsigned sum = 0;
    for (std::size_t i = 2; i + 1 < out.size(); ++i)
        sum += out[i];
    out.back() = static_cast<std::uint8_t>(sum & 0xFF);
    return out;
}

} // namespace kesmo::testing
