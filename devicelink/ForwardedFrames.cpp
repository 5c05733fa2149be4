/*
 * Takes frames a client sends for the device and fits them into the link. FrameReassembler cuts
 * the client's byte stream into checksummed frames. makeForwarded turns each into a queued Frame
 * with the forwarded mark and the pause its code needs. learnForwarded copies what an accepted
 * frame set into the store, and writeBoth keeps working image and mirror equal for the bytes it
 * writes.
 */
#include "devicelink/ForwardedFrames.h"

#include "devicelink/Catalogue.h"
#include "devicelink/ParamSync.h"
#include "model/Layout.h"
#include "model/WorkingModel.h"

#include <algorithm>

namespace kesmo {

using namespace layout;

namespace {

// Offset of the first data byte: FF, 55, two length bytes and the code come before it.
constexpr std::size_t kData = 5;

// Index 0 names the working mode; other values outside 1 to kStoredModes are ignored by the
// callers below.
bool storedIndex(int n) {
    return n >= 1 && n <= kStoredModes;
}

template <std::size_t N>
void writeBoth(ByteImage<N>& working, ByteImage<N>& mirror, std::size_t offset,
               std::span<const std::uint8_t> bytes) {
    working.write(offset, bytes);
    mirror.write(offset, bytes);
}

} // namespace

void FrameReassembler::feed(std::span<const std::uint8_t> bytes, const Take& take) {
    for (const std::uint8_t byte : bytes) {
        if (!push(byte))
            continue;
        // The span points into m_bytes, which the next byte overwrites, so take must copy whatever
        // it keeps.
        take(std::span<const std::uint8_t>(m_bytes.data(), m_have));
        m_have = 0;
    }
}

// Returns true once the buffer holds a whole frame with a matching checksum; feed then empties it.
bool FrameReassembler::push(std::uint8_t byte) {
    if (m_have == 0) {
        if (byte == 0xFF)
            m_bytes[m_have++] = byte;
        return false;
    }
    // A repeated FF keeps the first one as the header start, so FF FF 55 still begins a frame.
    if (m_have == 1) {
        if (byte == 0x55)
            m_bytes[m_have++] = byte;
        else if (byte != 0xFF)
            m_have = 0;
        return false;
    }
    m_bytes[m_have++] = byte;
    if (m_have < 4)
        return false;
    const std::size_t length = static_cast<std::size_t>(m_bytes[2] | (m_bytes[3] << 8));
    // L counts code, data and checksum, so below 3 no data byte fits. Example: L = 3 gives a
    // 7-byte frame, summed over bytes 2 to 5 and checked against byte 6.
    if (length < 3 || length + 4 > m_bytes.size()) {
        ++m_dropped;
        m_have = 0;
        return false;
    }
    if (m_have < length + 4)
        return false;
    unsigned sum = 0;
    for (std::size_t i = 2; i <= length + 2; ++i)
        sum += m_bytes[i];
    if (static_cast<std::uint8_t>(sum & 0xFF) != m_bytes[length + 3]) {
        ++m_dropped;
        m_have = 0;
        return false;
    }
    return true;
}

bool makeForwarded(std::span<const std::uint8_t> wire, Frame& out) {
    // Seven bytes is the shortest frame with one data byte; the length field must also agree with
    // the byte count, so a truncated copy is refused.
    if (wire.size() < 7 || wire.size() > kLongestSentFrame)
        return false;
    out.clear();
    std::copy(wire.begin(), wire.end(), out.data());
    if (out.wireSize() != wire.size())
        return false;
    out.setField(Frame::kChecksumCopy, wire.back());
    out.setField(Frame::kForwarded, 1);
    // The device needs the same rest after these frames whoever sends them. Of a system-block
    // series only the last frame pauses; a lone frame to a stored mode cannot be told from one
    // of a series, and the client paces its own.
    const int n = out[kData];
    // Only the listed codes get pacing; every other code keeps both pause fields at 0 from clear.
    switch (static_cast<CommandCode>(out.code())) {
    case CommandCode::ReadMode:
        out.setField(Frame::kBulkTransfer, n != 0 ? 1 : 0);
        break;
    case CommandCode::WriteMode:
        out.setField(n == 0 ? Frame::kLongPause : Frame::kBulkTransfer, 1);
        break;
    case CommandCode::RecallMode:
        out.setField(Frame::kLongPause, n != 0 ? 1 : 0);
        break;
    case CommandCode::WriteSystemBlock:
        out.setField(Frame::kLongPause, n == 0 || n == kStoredModes ? 1 : 0);
        break;
    default:
        break;
    }
    return true;
}

void learnForwarded(const Frame& sent, ParamStore& store, LinkState& link) {
    const std::size_t length = sent.length();
    const std::uint8_t* data = sent.data() + kData;
    // data[0] is the mode or block index for writes and the scene for meter requests.
    const int n = data[0];
    switch (static_cast<CommandCode>(sent.code())) {
    case CommandCode::MeterLevels:
    case CommandCode::MeterLimits: {
        // The device takes over the scene a meter request carries; our own polls then carry it.
        const std::uint8_t scene = data[0];
        store.working.setByte(image::kSceneSelect, scene);
        store.mirror.setByte(image::kSceneSelect, scene);
        return;
    }
    case CommandCode::WriteMode: {
        // L counts code, index byte, image and checksum, hence 3 plus the image size; a shorter
        // frame changes nothing.
        if (length < 3 + kModeImageSize)
            return;
        const std::span<const std::uint8_t> image(data + 1, kModeImageSize);
        if (n == 0) {
            store.working.write(0, image);
            takeOverImageFromDevice(store);
        } else if (storedIndex(n)) {
            store.storedMode(n).write(0, image);
        }
        return;
    }
    case CommandCode::WriteSystemBlock: {
        if (length < 3 + kSystemBlockSize)
            return;
        const std::span<const std::uint8_t> block(data + 1, kSystemBlockSize);
        if (n == 0)
            writeBoth(store.workingSystem, store.mirrorSystem, 0, block);
        else if (storedIndex(n))
            store.storedSystem(n).write(0, block);
        return;
    }
    case CommandCode::WriteName: {
        if (length < 3 + image::kNameSize)
            return;
        const std::span<const std::uint8_t> name(data + 1, image::kNameSize);
        if (n == 0) {
            writeBoth(store.working, store.mirror, image::kName, name);
        } else if (storedIndex(n)) {
            // The processor stores its live mode under the name.
            store.storedMode(n).assign(store.working);
            store.storedMode(n).write(image::kName, name);
        }
        return;
    }
    case CommandCode::ChangeSystemPassword:
        // The current password, then the new one.
        if (length >= 2 + 2 * system::kSystemPasswordSize)
            writeBoth(store.workingSystem, store.mirrorSystem, system::kSystemPassword,
                      std::span<const std::uint8_t>(data + system::kSystemPasswordSize,
                                                    system::kSystemPasswordSize));
        return;
    case CommandCode::ChangePanelPassword:
        if (length >= 2 + 2 * system::kPanelPasswordSize)
            writeBoth(store.workingSystem, store.mirrorSystem, system::kPanelPassword,
                      std::span<const std::uint8_t>(data + system::kPanelPasswordSize,
                                                    system::kPanelPasswordSize));
        return;
    default:
        // Every other code is applied as a parameter change and recorded in the acknowledged copy
        // as well.
        applyChangeFrame(sent, store, &link.acknowledged);
        return;
    }
}

} // namespace kesmo
