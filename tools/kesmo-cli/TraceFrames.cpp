/*
 * Formats bytes as hex and cuts a relayed byte stream into frame-sized lines for the trace output,
 * keeping an incomplete frame until later bytes complete it.
 */
#include "devicelink/Frame.h"
#include "tools/kesmo-cli/TraceRelay.h"

#include <array>
#include <cstdio>

namespace kesmo::cli {

// Uppercase two-digit hex with single spaces and no trailing space: {0xFF, 0x55} gives "FF 55". An
// empty range gives an empty string.
std::string hexBytes(const std::uint8_t* bytes, std::size_t size) {
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        std::array<char, 4> b{};
        std::snprintf(b.data(), b.size(), i == 0 ? "%02X" : " %02X", bytes[i]);
        text += b.data();
    }
    return text;
}

std::vector<std::string> FrameSplitter::feed(const std::uint8_t* bytes, std::size_t size) {
    m_pending.insert(m_pending.end(), bytes, bytes + size);
    std::vector<std::string> lines;
    std::size_t stray = 0; // bytes at the front that start no frame
    auto flushStray = [&] {
        if (stray == 0)
            return;
        lines.push_back(hexBytes(m_pending.data(), stray) + " (stray)");
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(stray));
        stray = 0;
    };
    while (stray < m_pending.size()) {
        const std::uint8_t* p = m_pending.data() + stray;
        const std::size_t left = m_pending.size() - stray;
        // A frame must start with FF 55. A lone FF at the end is kept as a possible start;
        // anything else counts as stray, and the scan moves on one byte.
        if (p[0] != 0xFF || (left >= 2 && p[1] != 0x55)) {
            ++stray;
            continue;
        }
        if (left < 4)
            break;
        // Bytes 2 and 3 are a little-endian count of the bytes after them, so total adds the 4
        // header bytes: 05 00 gives a 9-byte frame. A total below 7 or above Frame::kWireArea is a
        // false start.
        const std::size_t total = static_cast<std::size_t>(p[2] | (p[3] << 8)) + 4;
        if (total < 7 || total > Frame::kWireArea) {
            ++stray;
            continue;
        }
        // A partial frame stays pending for the next feed, but the stray bytes before it are still
        // flushed below.
        if (left < total)
            break;
        // Stray bytes before a frame go out as their own line first, so the lines keep stream
        // order.
        flushStray();
        lines.push_back(hexBytes(m_pending.data(), total));
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(total));
    }
    flushStray();
    return lines;
}

} // namespace kesmo::cli
