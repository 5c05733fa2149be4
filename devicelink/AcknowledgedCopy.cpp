/*
 * Tracks what the processor holds. The read calls fill the image and system block from device
 * replies, and readImage marks the copy known. expect records the one outgoing change frame with
 * its bytes and mask. completed then merges those bytes in only when the acknowledged frame
 * matches the recorded one byte for byte. Otherwise it takes whole-mode and system-block writes to
 * slot 0 from the frame itself. differs compares the store's working copies against this record.
 */
#include "devicelink/AcknowledgedCopy.h"

#include "devicelink/Catalogue.h"
#include "model/ReferenceCopy.h"

#include <algorithm>

namespace kesmo {

namespace {

constexpr std::size_t kData = 5;

} // namespace

void AcknowledgedCopy::forget() {
    m_known = 0;
    m_expectedSize = 0;
}

void AcknowledgedCopy::readImage(std::span<const std::uint8_t> image) {
    // An image of the wrong size is ignored and leaves known unchanged.
    if (image.size() != layout::kModeImageSize)
        return;
    m_image.write(0, image);
    m_known = 1;
}

void AcknowledgedCopy::readName(std::span<const std::uint8_t> name) {
    if (name.size() == layout::image::kNameSize)
        m_image.write(layout::image::kName, name);
}

void AcknowledgedCopy::readSystem(std::span<const std::uint8_t> block) {
    if (block.size() == layout::kSystemBlockSize)
        m_system.write(0, block);
}

void AcknowledgedCopy::expect(const Frame& frame, bool system, std::size_t offset,
                              std::span<const std::uint8_t> bytes, std::uint8_t mask) {
    const std::size_t size = frame.wireSize();
    const std::size_t end = offset + bytes.size();
    // An empty or oversize frame, too many bytes, or a range past the end of the block drops the
    // expectation. completed can then match nothing and leaves the copy unchanged.
    if (size == 0 || size > kMaxChange || bytes.size() > kMaxBytes ||
        end > (system ? layout::kSystemBlockSize : layout::kModeImageSize)) {
        m_expectedSize = 0;
        return;
    }
    std::copy_n(frame.data(), size, m_expectedFrame.begin());
    m_expectedSize = size;
    m_expectedSystem = system;
    m_expectedOffset = offset;
    std::copy(bytes.begin(), bytes.end(), m_expectedBytes.begin());
    m_expectedWidth = bytes.size();
    m_expectedMask = mask;
}

void AcknowledgedCopy::completed(const Frame& frame) {
    const std::size_t size = frame.wireSize();
    // The whole wire image must match the recorded frame, so an answer to any other frame never
    // applies the recorded bytes.
    if (m_expectedSize != 0 && size == m_expectedSize &&
        std::equal(frame.data(), frame.data() + size, m_expectedFrame.begin())) {
        // Cleared before applying, so a second completion of the same frame does not apply the
        // bytes again.
        m_expectedSize = 0;
        // Evaluated before the bytes are written, because it needs the flag's old nonzero value
        // and the new zero.
        const bool linkSwitchedOff = frame.code() == codeValue(CommandCode::LinkFlag) &&
                                     !m_expectedSystem && m_image.byte(m_expectedOffset) != 0 &&
                                     m_expectedBytes[0] == 0;
        const auto keep = static_cast<std::uint8_t>(~m_expectedMask);
        for (std::size_t i = 0; i < m_expectedWidth; ++i) {
            const std::size_t at = m_expectedOffset + i;
            const std::uint8_t was = m_expectedSystem ? m_system.byte(at) : m_image.byte(at);
            // Only the masked bits change. With mask 0x0F, old 0xA5 and new 0x3C, the result is
            // (0xA5 & 0xF0) | (0x3C & 0x0F) = 0xAC.
            const auto now =
                static_cast<std::uint8_t>((was & keep) | (m_expectedBytes[i] & m_expectedMask));
            if (m_expectedSystem)
                m_system.setByte(at, now);
            else
                m_image.setByte(at, now);
        }
        // The processor copies the left member over the right one when a link goes off.
        if (linkSwitchedOff)
            for (const Link link : {Link::Mic, Link::Music, Link::Main, Link::Rear, Link::Surround})
                if (linkFlagOffset(link) == m_expectedOffset)
                    linkCopy(m_image, link);
        return;
    }
    // Whole-mode and system-block writes to the live slot (index 0) carry everything.
    if (frame[kData] != 0)
        return;
    // The image is read from offset kData + 1, just past the slot byte. The length must cover
    // code, slot, image and checksum.
    if (frame.code() == codeValue(CommandCode::WriteMode) &&
        frame.length() >= 3 + layout::kModeImageSize) {
        m_image.write(
            0, std::span<const std::uint8_t>(frame.data() + kData + 1, layout::kModeImageSize));
    } else if (frame.code() == codeValue(CommandCode::WriteSystemBlock) &&
               frame.length() >= 3 + layout::kSystemBlockSize) {
        // Only the synced range of the system block is taken, as differs compares only that range.
        m_system.write(kSyncedSystemFirst,
                       std::span<const std::uint8_t>(frame.data() + kData + 1 + kSyncedSystemFirst,
                                                     kSyncedSystemEnd - kSyncedSystemFirst));
    }
}

bool AcknowledgedCopy::differs(const ParamStore& store) const {
    // Nothing read yet means nothing to compare, so no difference is reported.
    if (!known())
        return false;
    return !store.working.sameAs(m_image) ||
           !store.workingSystem.sameAs(m_system, kSyncedSystemFirst,
                                       kSyncedSystemEnd - kSyncedSystemFirst);
}

} // namespace kesmo
