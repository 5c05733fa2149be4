#pragma once

#include "devicelink/Frame.h"
#include "model/ModeImage.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kesmo {

// What the processor of a link is known to hold: its live image and system block as last read
// from it, with every change and whole-mode write it acknowledged since. Only the bytes some
// delivery path carries count: the image and the synced system bytes. The mirror cannot say
// this, as it follows a frame when it is composed. Callers hold ModelLock.
class AcknowledgedCopy {
public:
    // Until a processor has been read, nothing is known of it.
    bool known() const { return m_known.load(std::memory_order_relaxed) != 0; }
    void forget();

    // What a read from the device brought.
    void readImage(std::span<const std::uint8_t> image);
    void readName(std::span<const std::uint8_t> name);
    void readSystem(std::span<const std::uint8_t> block);

    // The change frame `frame` is about to go out with these bytes at `offset` of the image or
    // of the system block, `mask` the bits of each byte it carries.
    void expect(const Frame& frame, bool system, std::size_t offset,
                std::span<const std::uint8_t> bytes, std::uint8_t mask);
    // The exchange of `frame` completed with the device's answer: what it carried is on the
    // device now.
    void completed(const Frame& frame);

    // Whether the store's working copies differ from what the processor holds; false while
    // nothing is known.
    bool differs(const ParamStore& store) const;
    const ModeImage& image() const { return m_image; }
    const SystemBlock& system() const { return m_system; }

private:
    static constexpr std::size_t kMaxChange = 24; // the longest change frame, and then some
    static constexpr std::size_t kMaxBytes = 16;

    ModeImage m_image;
    SystemBlock m_system;
    std::atomic<int> m_known{0};
    // The one change in flight: its frame's wire bytes and what it carries.
    std::array<std::uint8_t, kMaxChange> m_expectedFrame{};
    std::size_t m_expectedSize = 0;
    bool m_expectedSystem = false;
    std::size_t m_expectedOffset = 0;
    std::array<std::uint8_t, kMaxBytes> m_expectedBytes{};
    std::size_t m_expectedWidth = 0;
    std::uint8_t m_expectedMask = 0;
};

} // namespace kesmo
