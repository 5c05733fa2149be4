#include "devicelink/Command.h"

#include "model/ReferenceCopy.h"
#include "model/WorkingModel.h"

#include <algorithm>
#include <array>

namespace kesmo {

using namespace layout;

namespace {

constexpr std::uint8_t kStagingSpace = 0x20;
// A system block read refreshes four bytes of the current and four of the new system password.
constexpr std::size_t kRefreshedBytes = 4;

constexpr std::uint8_t kMeterLevels = codeValue(CommandCode::MeterLevels),
                       kMeterLimits = codeValue(CommandCode::MeterLimits),
                       kReadIdentity = codeValue(CommandCode::ReadIdentity),
                       kReadNames = codeValue(CommandCode::ReadNames),
                       kReadSystemBlock = codeValue(CommandCode::ReadSystemBlock),
                       kReadMode = codeValue(CommandCode::ReadMode),
                       kRecallMode = codeValue(CommandCode::RecallMode),
                       kWriteName = codeValue(CommandCode::WriteName);

// Smallest length field of a frame that carries everything its code reads.
std::size_t minimumLength(std::uint8_t code) {
    switch (code) {
    case kMeterLevels:
    case kMeterLimits:
        return 2 + kMeterCount;
    case kReadIdentity:
        return 2 + 2;
    case kReadNames:
        return 2 + 1 + image::kNameSize;
    case kReadSystemBlock:
        return 2 + kSystemBlockSize;
    case kReadMode:
    case kRecallMode:
        return 2 + 1 + kModeImageSize;
    default:
        return 3;
    }
}

bool storedIndex(int n) {
    return n >= 1 && n <= kStoredModes;
}

// Drops the partial frame and hunts for the next frame start; the retry and poll counters of
// the transport survive.
void restartHunt(Frame& rx) {
    std::fill(rx.data(), rx.data() + Frame::kWireArea, std::uint8_t{0});
    rx.setField(Frame::kInFrame, 0);
    rx.setWord(Frame::kRxIndex, 0);
    rx.setWord(Frame::kRxLength, 0);
    rx.setField(Frame::kRxError, 1);
}

} // namespace

Command::Command(ParamStore& store, LinkState& link)
    : m_store(store), m_link(link), m_serialReceive(std::make_unique<Frame>()),
      m_serialInFlight(std::make_unique<Frame>()), m_usbReceive(std::make_unique<Frame>()),
      m_usbInFlight(std::make_unique<Frame>()), m_inFlight(m_serialInFlight.get()) {
    m_serialReceive->clear();
    m_usbReceive->clear();
    m_link.command.store(this);
}

Command::~Command() {
    Command* self = this;
    m_link.command.compare_exchange_strong(self, nullptr);
}

Command* Command::instance() {
    return linkState().command.load();
}

Frame& Command::receiveRecord(int transport) {
    return transport == transport::kUsb ? *m_usbReceive : *m_serialReceive;
}

Frame& Command::inFlightRecord(int transport) {
    return transport == transport::kUsb ? *m_usbInFlight : *m_serialInFlight;
}

void Command::resetRecords(int transport, bool alsoInFlight) {
    receiveRecord(transport).clear();
    if (alsoInFlight)
        inFlightRecord(transport).clearFromCode();
}

void Command::abandonForwarded(int transport) {
    Frame& sent = inFlightRecord(transport);
    if (sent.field(Frame::kForwarded) != 0)
        if (ForwardedReplies* replies = m_forwardedReplies.load())
            replies->replied(sent, {});
    resetRecords(transport, true);
}

int Command::feedBytes(int transport, std::span<const std::uint8_t> bytes) {
    if (transport != m_link.transport.load() ||
        (transport != transport::kSerial && transport != transport::kUsb))
        return 0;
    m_inFlight = &inFlightRecord(transport);
    Frame& rx = receiveRecord(transport);
    for (const std::uint8_t byte : bytes) {
        if (acceptByte(rx, byte) != Step::Done)
            continue;
        switch (completeFrame(rx)) {
        case Received::Completed:
            return 1;
        case Received::Failed:
            return 0;
        case Received::Stray:
            // The reply may follow in the same read.
            restartHunt(rx);
            break;
        }
    }
    return 0;
}

Command::Step Command::acceptByte(Frame& rx, std::uint8_t byte) {
    std::size_t at = rx.word(Frame::kRxIndex);
    if (rx.field(Frame::kInFrame) == 0) {
        if (byte != 0xFF && byte != 0x55 && byte != 0x03 && byte != 0xCC)
            return Step::More;
        // A whole record of lead-in bytes without a frame start: begin again.
        if (at >= Frame::kWireArea) {
            restartHunt(rx);
            at = 0;
        }
        rx[at] = byte;
        rx.setWord(Frame::kRxIndex, static_cast<std::uint16_t>(at + 1));
        if (byte == 0x55 || byte == 0xCC)
            rx.setField(Frame::kInFrame, 1);
        return Step::More;
    }

    // Still collecting after a failed frame: nothing more fits; the reply timeout resets.
    if (at >= Frame::kWireArea)
        return Step::More;
    rx[at] = byte;
    if (at == 2)
        rx.setWord(Frame::kRxLength,
                   static_cast<std::uint16_t>((rx.word(Frame::kRxLength) & 0xFF00) | byte));
    else if (at == 3)
        rx.setWord(Frame::kRxLength,
                   static_cast<std::uint16_t>((rx.word(Frame::kRxLength) & 0x00FF) | (byte << 8)));
    ++at;
    rx.setWord(Frame::kRxIndex, static_cast<std::uint16_t>(at));

    const std::size_t length = rx.word(Frame::kRxLength);
    // A length no frame can have (too long for the record, or without code and checksum).
    if (at == 4 && (length < 3 || length + 4 > Frame::kWireArea)) {
        restartHunt(rx);
        return Step::More;
    }
    if (at == length + 4) {
        rx.setField(Frame::kChecksumCopy, byte);
        return Step::Done;
    }
    return Step::More;
}

Command::Received Command::completeFrame(Frame& rx) {
    const std::size_t length = rx.word(Frame::kRxLength);
    unsigned sum = 0;
    for (std::size_t i = 2; i <= length + 2; ++i)
        sum += rx[i];
    if (static_cast<std::uint8_t>(sum & 0xFF) != rx[length + 3]) {
        rx.setField(Frame::kRxError, 1);
        return Received::Failed;
    }
    const bool forwarded = inFlightForwarded();
    if (length == 3 && rx[4] == (*m_inFlight)[4]) {
        const std::uint8_t status = rx[5];
        if (status >= 1 && status <= 3) {
            // A forwarded frame's sender sees the refusal and decides on a resend itself.
            if (forwarded) {
                passOnReply(rx);
                endExchange(rx);
                return Received::Completed;
            }
            rx.setField(Frame::kRxError, 1);
            return Received::Failed;
        }
        // Store Mode is done: the device stored what it had, which is the mirror.
        if (rx[4] == kWriteName && !forwarded) {
            m_store.reference.assign(m_store.mirror);
            m_store.referenceSystem.assign(m_store.mirrorSystem);
        }
    } else if (!answersInFlight(rx)) {
        // Left over from an earlier exchange or an earlier client's session (a device server
        // keeps what the device said to nobody): it completes nothing and stores nothing, as
        // a stale mode or system block would overwrite the working copy. Levels are harmless.
        if (rx[4] == kMeterLevels || rx[4] == kMeterLimits)
            dispatchFrame(rx);
        return Received::Stray;
    } else if (!dispatchFrame(rx)) {
        rx.setField(Frame::kRxError, 1);
        return Received::Failed;
    }
    if (forwarded) {
        learnForwarded(*m_inFlight, m_store, m_link);
        passOnReply(rx);
    }
    endExchange(rx);
    return Received::Completed;
}

void Command::passOnReply(const Frame& rx) {
    ForwardedReplies* replies = m_forwardedReplies.load();
    const std::size_t size = rx.wireSize();
    if (replies != nullptr && size != 0)
        replies->replied(*m_inFlight, std::span<const std::uint8_t>(rx.data(), size));
}

bool Command::answersInFlight(const Frame& rx) const {
    const std::uint8_t code = rx[4];
    if (code == 0 || code != (*m_inFlight)[4])
        return false;
    // These replies name the item they carry; another item answers another request.
    switch (code) {
    case kReadNames:
    case kReadMode:
    case kRecallMode:
        return rx[5] == (*m_inFlight)[5];
    default:
        return true;
    }
}

void Command::endExchange(Frame& rx) {
    m_link.acknowledged.completed(*m_inFlight);
    if (m_inFlight->field(Frame::kAwaitReply) != 0)
        m_link.replyPending = 0;
    m_link.changeUnacknowledged = 0;
    rx.clear();
    m_inFlight->clearFromCode();
}

bool Command::dispatchFrame(const Frame& frame) {
    const std::uint8_t code = frame[4];
    if (frame.length() < minimumLength(code))
        return false;
    const std::uint8_t* data = frame.data();
    const int requested = (*m_inFlight)[5];
    // Messages of a forwarded exchange say so: the link's owner did not ask.
    const std::intptr_t origin = inFlightForwarded() ? kForwardedExchange : 0;

    switch (code) {
    case kMeterLevels:
    case kMeterLimits: {
        auto& meters = code == kMeterLevels ? m_link.lamps.levels : m_link.lamps.limits;
        for (std::size_t i = 0; i < meters.size(); ++i)
            meters[i] = data[5 + i];
        int open = 1;
        if (m_systemPageCurrent && m_link.sink.load() != nullptr &&
            m_link.lamps.gate.compare_exchange_strong(open, 0))
            m_link.post(Message::LampsArrived, code, 0);
        break;
    }
    case kReadIdentity:
        m_link.perModeSystemBlocks = data[5];
        m_link.storeAllowed = data[6];
        m_link.post(Message::IdentityArrived, 0, origin);
        break;
    case kReadNames: {
        const int n = data[5];
        const std::span<const std::uint8_t> name(data + 6, image::kNameSize);
        if (n == 0)
            m_link.acknowledged.readName(name);
        if (n == 0 && m_link.keepWorkingCopy == 0)
            m_store.working.write(image::kName, name);
        else if (storedIndex(n))
            m_store.storedMode(n).write(image::kName, name);
        break;
    }
    case kReadSystemBlock: {
        // This reply has no index byte: the request says where it belongs.
        const std::span<const std::uint8_t> block(data + 5, kSystemBlockSize);
        if (requested == 0) {
            m_link.acknowledged.readSystem(block);
            m_store.mirrorSystem.write(0, block);
            // Kept settings keep their synced bytes; the synchroniser then sends them.
            const auto kept = m_store.workingSystem.snapshot();
            m_store.workingSystem.write(0, block);
            if (m_link.keepWorkingCopy != 0)
                m_store.workingSystem.write(
                    kSyncedSystemFirst,
                    std::span<const std::uint8_t>(kept).subspan(
                        kSyncedSystemFirst, kSyncedSystemEnd - kSyncedSystemFirst));
            else
                m_store.referenceSystem.assign(m_store.workingSystem);
            auto& staging = m_link.passwordStaging;
            for (std::size_t i = 0; i < kRefreshedBytes; ++i)
                staging[passwordstaging::kCurrentSystemPassword + i] =
                    m_store.workingSystem.byte(system::kSystemPassword + i);
            for (std::size_t i = 0; i < kRefreshedBytes; ++i)
                staging[passwordstaging::kNewSystemPassword + i] = kStagingSpace;
            staging[passwordstaging::kSize - 1] = 0;
            m_link.post(Message::SystemBlockArrived, 0, origin);
        } else if (storedIndex(requested)) {
            m_store.storedSystem(requested).write(0, block);
        }
        break;
    }
    case kReadMode: {
        // Only the reply naming the mode asked for gets here.
        const int n = data[5];
        const std::span<const std::uint8_t> image(data + 6, kModeImageSize);
        if (n == 0) {
            takeOverWorkingMode(image);
            break;
        }
        if (storedIndex(n))
            m_store.storedMode(n).write(0, image);
        if (n == kStoredModes)
            m_link.post(Message::BankArrived, 0, origin);
        break;
    }
    case kRecallMode:
        takeOverWorkingMode(std::span<const std::uint8_t>(data + 6, kModeImageSize));
        break;
    default:
        break;
    }
    return true;
}

void Command::takeOverWorkingMode(std::span<const std::uint8_t> image) {
    m_link.acknowledged.readImage(image);
    const bool kept = m_link.keepWorkingCopy.exchange(0) != 0;
    if (kept) {
        // The working copy is stored nowhere yet: the reference stays as it was.
        buildCommand(m_queue, m_store, m_link, CommandCode::WriteMode, 0);
        m_store.mirror.assign(m_store.working);
    } else {
        m_store.working.write(0, image);
        takeOverImageFromDevice(m_store);
        markReference(m_store);
    }
    m_link.awaitingWorkingMode = 0;
    m_link.changeUnacknowledged = 0;
    // wParam 1: the working copy was kept and goes to the device ("Send my settings").
    m_link.post(Message::WorkingModeArrived, kept ? 1 : 0,
                inFlightForwarded() ? kForwardedExchange : 0);
}

void buildCommand(Command& command, int code, int arg) {
    buildCommand(command.queue(), command.store(), command.link(), code, arg);
}

void buildCommand(int code, int arg) {
    if (Command* command = Command::instance())
        buildCommand(*command, code, arg);
}

} // namespace kesmo
