/*
 * Simulates the device on the far side of a serial link. feed hands raw bytes to a frame reader.
 * Each complete frame is logged, counted and kept in a bounded history. handleFrame then builds a
 * reply from answer or answerChange over DeviceState, and queued fault rules bend it into timed
 * writes. Device state, frame history, counters, fault rules and the log callback all sit behind
 * one mutex that every public method takes, so a test can inspect or change the engine while
 * another thread feeds it. waitForCount sleeps on a condition variable that feed signals after
 * each handled frame.
 */
#include "sim/Engine.h"

#include <algorithm>

namespace kesmo::sim {

// Concatenates the bytes of every write in order and drops their delays: writes {1,2} and {3} give
// {1,2,3}.
Bytes Output::joined() const {
    Bytes all;
    for (const auto& w : writes) {
        all.insert(all.end(), w.bytes.begin(), w.bytes.end());
    }
    return all;
}

// Delegates to the state constructor with the factory device state.
Engine::Engine() : Engine(DeviceState::factory()) {}

Engine::Engine(DeviceState initial) : m_state(std::move(initial)) {}

Output Engine::feed(std::span<const std::uint8_t> bytes) {
    std::lock_guard lock(m_mutex);
    Output out;
    auto result = m_reader.feed(bytes);
    // Reader error counts are added even when the call yields no whole frame.
    m_counters.badChecksums += result.badChecksums;
    m_counters.malformed += result.malformed;
    m_counters.droppedBytes += result.droppedBytes;
    for (const auto& frame : result.frames) {
        handleFrame(frame, out);
        // Waiters are signalled after each frame, not once per call. The lock is still held, so
        // they go on only once feed returns.
        m_received.notify_all();
        if (out.hangUp) {
            // A device that has gone answers nothing more, not even frames already buffered.
            m_reader.clear();
            break;
        }
    }
    return out;
}

// Records one received frame and appends its reply to out, shaped by the faults taken for its code
// (frame byte 4). Fault kinds apply in a fixed order: HangUp, then Silent, then Refuse or a normal
// answer, then checksum, prefix and trailing corruption, then splitting and delay. Only the first
// rule of each kind is used, though every matching rule is consumed.
void Engine::handleFrame(const Bytes& frame, Output& out) {
    const std::uint8_t code = frame[4];
    if (m_log) {
        m_log('<', frame);
    }
    ++m_counters.framesReceived;
    ++m_counts[code];
    m_frames.push_back(ReceivedFrame{code, frame});
    // History holds at most kFrameHistory frames and drops the oldest first, while m_counts goes
    // on counting every frame.
    if (m_frames.size() > kFrameHistory) {
        m_frames.pop_front();
    }

    // Faults are taken before any reply is built, so a counted rule is used up even when an
    // earlier kind such as HangUp makes the rest moot.
    const auto faults = takeFaults(code);
    const auto has = [&](FaultKind kind) {
        return std::find_if(faults.begin(), faults.end(),
                            [kind](const Fault& f) { return f.kind == kind; });
    };
    // HangUp outranks every other fault: no reply is made, and feed then stops and clears the
    // reader.
    if (has(FaultKind::HangUp) != faults.end()) {
        ++m_counters.unanswered;
        out.hangUp = true;
        return;
    }
    if (has(FaultKind::Silent) != faults.end()) {
        ++m_counters.unanswered;
        return;
    }
    // A Refuse rule's arg becomes the ack status byte, truncated to eight bits.
    const auto refusal = has(FaultKind::Refuse);
    Bytes reply = refusal != faults.end() ? refuse(code, static_cast<std::uint8_t>(refusal->arg))
                                          : answer(frame);
    // The log shows the reply before the corruption below, so it can differ from the bytes
    // actually written.
    if (m_log) {
        m_log('>', reply);
    }
    // A refusal, whether from a fault or from answer, still counts as an answer here.
    ++m_counters.answers;

    // Only the final byte is bumped, wrapping 255 to 0, so it no longer matches what makeAck or
    // makeFrame produced.
    if (has(FaultKind::BadChecksum) != faults.end()) {
        reply.back() = static_cast<std::uint8_t>(reply.back() + 1);
    }
    // Prefix and trailing bytes are added after the checksum change and sit outside the reply, so
    // they never alter that byte.
    if (const auto garbage = has(FaultKind::GarbagePrefix); garbage != faults.end()) {
        reply.insert(reply.begin(), garbage->garbage.begin(), garbage->garbage.end());
    }
    if (const auto trailing = has(FaultKind::TrailingBytes); trailing != faults.end()) {
        reply.insert(reply.end(), trailing->garbage.begin(), trailing->garbage.end());
    }
    std::vector<Write> writes;
    if (const auto split = has(FaultKind::SplitReply); split != faults.end()) {
        // Pieces never exceed the reply length, so no piece is empty. Boundaries are
        // size*(p+1)/pieces: a 10-byte reply in 3 pieces ends at 3, 6 and 10, giving 3, 3 and 4
        // bytes. Only pieces after the first wait kSplitGap.
        const std::size_t pieces = std::min<std::size_t>(split->arg, reply.size());
        std::size_t from = 0;
        for (std::size_t p = 0; p < pieces; ++p) {
            const std::size_t to = reply.size() * (p + 1) / pieces;
            writes.push_back(Write{p == 0 ? std::chrono::milliseconds{0} : kSplitGap,
                                   Bytes(reply.begin() + static_cast<std::ptrdiff_t>(from),
                                         reply.begin() + static_cast<std::ptrdiff_t>(to))});
            from = to;
        }
    } else {
        writes.push_back(Write{std::chrono::milliseconds{0}, std::move(reply)});
    }
    // Delay goes on the first write only, so it shifts the whole reply while later split gaps stay
    // as they are.
    if (const auto delay = has(FaultKind::Delay); delay != faults.end()) {
        writes.front().delay += std::chrono::milliseconds{delay->arg};
    }
    out.writes.insert(out.writes.end(), std::make_move_iterator(writes.begin()),
                      std::make_move_iterator(writes.end()));
}

// Collects the fault of every rule whose code matches and whose count is not spent; a rule without
// a code matches all codes. Counted rules are decremented, and rules at zero are erased after the
// loop. A rule with count 2 fires for two frames and is then gone. A rule without a count stays
// until clearFaults. Faults come back in the order the rules were added.
std::vector<Fault> Engine::takeFaults(std::uint8_t code) {
    std::vector<Fault> taken;
    for (auto& rule : m_faults) {
        if (rule.code && *rule.code != code) {
            continue;
        }
        if (rule.count && *rule.count == 0) {
            continue;
        }
        taken.push_back(rule.fault);
        if (rule.count) {
            --*rule.count;
        }
    }
    std::erase_if(m_faults, [](const FaultRule& r) { return r.count && *r.count == 0; });
    return taken;
}

// Every refusal goes through here, so each refused frame adds one to refusals.
Bytes Engine::refuse(std::uint8_t code, std::uint8_t status) {
    ++m_counters.refusals;
    return makeAck(code, status);
}

// Dispatches on the command layout. Unknown codes are refused with kRefusedBadItem, and change
// commands go to answerChange. Meter requests take over the scene selection. The rest are bulk
// reads and writes of whole images, names and system blocks.
Bytes Engine::answer(const Bytes& frame) {
    const std::uint8_t code = frame[4];
    const CommandLayout* layout = findCommand(code);
    if (layout == nullptr) {
        return refuse(code, kRefusedBadItem);
    }
    if (layout->kind == CommandKind::Change) {
        return answerChange(frame, *layout);
    }
    if (layout->kind == CommandKind::Meter) {
        // The request carries the program's scene selection, which the device takes over.
        m_state.working[kSceneSelect] = frame[5];
        if (code == code::kMeterLevels) {
            const auto levels = m_state.meterLevels();
            // The tick advances after the levels are taken, so each request sees the tick the
            // previous one left.
            ++m_state.meterTick;
            return makeFrame(code, levels);
        }
        return makeFrame(code, m_state.meterLimits);
    }

    // data runs from frame byte 5 up to but not including the last byte; for a 10-byte frame that
    // is bytes 5..8.
    const auto data = std::span(frame).subspan(5, frame.size() - 6);
    switch (code) {
    case code::kChangeSystemPassword:
        // The bytes stored are the group after the first kSystemPasswordSize data bytes; the first
        // group is read past and not compared.
        std::copy_n(data.begin() + kSystemPasswordSize, kSystemPasswordSize,
                    m_state.system.begin() + kSbSystemPassword);
        return makeAck(code, kAccepted);
    case code::kChangePanelPassword:
        // Same layout as the system password, with groups of kPanelPasswordSize bytes.
        std::copy_n(data.begin() + kPanelPasswordSize, kPanelPasswordSize,
                    m_state.system.begin() + kSbPanelPassword);
        return makeAck(code, kAccepted);
    case code::kReadIdentity:
        return makeFrame(code, {m_state.perModeSystemBlocks, m_state.storeAllowed});
    default:
        break;
    }

    // data[0] picks the mode: 0 addresses the working image and live system block, 1..kStoredModes
    // a stored mode, and 22 or more is refused.
    const std::size_t n = data[0];
    if (n > kStoredModes) {
        return refuse(code, kRefusedBadItem);
    }
    // References, so the writes below change the device state in place.
    ImageBytes& image = n == 0 ? m_state.working : m_state.storedMode(n);
    SystemBytes& system = n == 0 ? m_state.system : m_state.storedSystem(n);
    const auto payload = data.subspan(1);
    switch (code) {
    case code::kReadNames: {
        Bytes reply{static_cast<std::uint8_t>(n)};
        reply.insert(reply.end(), image.begin(), image.begin() + kNameSize);
        return makeFrame(code, reply);
    }
    case code::kReadSystemBlock:
        return makeFrame(code, system);
    case code::kReadMode:
    case code::kRecallMode: {
        // Recalling mode n copies its stored image into working, copies its system block only when
        // the device keeps one per mode, and records n as the current mode. Recalling 0 changes
        // nothing and just sends the working image.
        if (code == code::kRecallMode && n != 0) {
            m_state.working = image;
            if (m_state.perModeSystemBlocks != 0) {
                m_state.system = system;
            }
            m_state.system[kSbCurrentMode] = static_cast<std::uint8_t>(n);
        }
        const ImageBytes& sent = code == code::kRecallMode ? m_state.working : image;
        Bytes reply{static_cast<std::uint8_t>(n)};
        reply.insert(reply.end(), sent.begin(), sent.end());
        return makeFrame(code, reply);
    }
    case code::kWriteSystemBlock:
        // Both writes copy a fixed size from the payload that follows the mode byte.
        std::copy_n(payload.begin(), kSystemSize, system.begin());
        return makeAck(code, kAccepted);
    case code::kWriteMode:
        std::copy_n(payload.begin(), kImageSize, image.begin());
        return makeAck(code, kAccepted);
    case code::kWriteName:
        // Storing a mode is naming it: the processor keeps its live mode under the name.
        if (n == 0) {
            std::copy_n(payload.begin(), kNameSize, image.begin() + kNameOffset);
        } else {
            m_state.storeLiveMode(n, payload.first(kNameSize));
        }
        return makeAck(code, kAccepted);
    default:
        return refuse(code, kRefusedBadItem);
    }
}

// Applies one parameter change, found by (code, index), to the live system block or the working
// image and acknowledges it. The index comes from byte 5 only for indexed layouts and is otherwise
// 0. The value starts at layout.valueAt and is item->width bytes long.
Bytes Engine::answerChange(const Bytes& frame, const CommandLayout& layout) {
    const std::uint8_t code = frame[4];
    const std::uint8_t index = layout.indexed ? frame[5] : 0;
    const ChangeItem* item = findChangeItem(code, index);
    if (item == nullptr) {
        return refuse(code, kRefusedBadItem);
    }
    const auto value = std::span(frame).subspan(layout.valueAt, item->width);
    switch (item->target) {
    case Target::System:
        m_state.system[item->offset] = value[0];
        break;
    case Target::SystemLowNibble:
        // Nibble targets replace four bits and keep the other four: old 0xAB with value 0x07 gives
        // 0xA7 as low nibble, 0x7B as high.
        m_state.system[item->offset] =
            static_cast<std::uint8_t>((m_state.system[item->offset] & 0xF0u) | (value[0] & 0x0Fu));
        break;
    case Target::SystemHighNibble:
        m_state.system[item->offset] = static_cast<std::uint8_t>(
            (m_state.system[item->offset] & 0x0Fu) | ((value[0] & 0x0Fu) << 4));
        break;
    case Target::Image: {
        std::size_t offset = item->offset;
        if (code == code::kCrossover) {
            // Both records of a pair travel under one index; the kind byte says which it is.
            const std::uint8_t kind = value[0];
            // Kind 0 keeps the item's own offset, and kind 1 moves to the low-pass record when the
            // item has one. Any other kind, or 1 without a record, is refused.
            if (kind == 1 && item->lowPassOffset != 0) {
                offset = item->lowPassOffset;
            } else if (kind != 0) {
                return refuse(code, kRefusedBadItem);
            }
        }
        // The scene base is added after the crossover choice, so either record lands in the edited
        // scene.
        if (item->sceneRelative) {
            offset += m_state.editedSceneBase();
        }
        // Tested before the copy, which overwrites the old value. Only a change from on to off
        // copies left over right.
        const bool linkSwitchedOff =
            code == code::kLinkSwitch && m_state.working[offset] != 0 && value[0] == 0;
        std::copy(value.begin(), value.end(), m_state.working.begin() + offset);
        if (linkSwitchedOff) {
            m_state.copyLinkedLeftOverRight(offset);
        }
        break;
    }
    }
    return makeAck(code, kAccepted);
}

// Returns a snapshot copied under the lock, oldest first; frames received later do not change it.
std::vector<ReceivedFrame> Engine::frames() const {
    std::lock_guard lock(m_mutex);
    return {m_frames.begin(), m_frames.end()};
}

std::vector<ReceivedFrame> Engine::frames(std::uint8_t code) const {
    std::lock_guard lock(m_mutex);
    std::vector<ReceivedFrame> matching;
    std::copy_if(m_frames.begin(), m_frames.end(), std::back_inserter(matching),
                 [code](const ReceivedFrame& f) { return f.code == code; });
    return matching;
}

// Counts survive history trimming; a code never seen gives 0.
std::size_t Engine::count(std::uint8_t code) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_counts.find(code);
    return it == m_counts.end() ? 0 : it->second;
}

Counters Engine::counters() const {
    std::lock_guard lock(m_mutex);
    return m_counters;
}

DeviceState Engine::state() const {
    std::lock_guard lock(m_mutex);
    return m_state;
}

// Returns true once at least count frames with this code have arrived, or false if limit passes
// first. The predicate is checked under the lock before any wait, so a count already reached
// returns at once.
bool Engine::waitForCount(std::uint8_t code, std::size_t count,
                          std::chrono::milliseconds limit) const {
    std::unique_lock lock(m_mutex);
    return m_received.wait_for(lock, limit, [&] {
        const auto it = m_counts.find(code);
        return it != m_counts.end() && it->second >= count;
    });
}

void Engine::setState(const DeviceState& state) {
    std::lock_guard lock(m_mutex);
    m_state = state;
}

// The callback runs while the lock is held, so its whole change lands between two fed frames.
void Engine::modifyState(const std::function<void(DeviceState&)>& change) {
    std::lock_guard lock(m_mutex);
    change(m_state);
}

void Engine::setIdentity(std::uint8_t perModeSystemBlocks, std::uint8_t storeAllowed) {
    std::lock_guard lock(m_mutex);
    m_state.perModeSystemBlocks = perModeSystemBlocks;
    m_state.storeAllowed = storeAllowed;
}

void Engine::setMeterLimits(const MeterBytes& limits) {
    std::lock_guard lock(m_mutex);
    m_state.meterLimits = limits;
}

void Engine::setMeterLevels(const std::optional<MeterBytes>& levels) {
    std::lock_guard lock(m_mutex);
    m_state.fixedMeterLevels = levels;
}

// Loads into a copy, so a failed load leaves the current state as it was and reports through
// error.
bool Engine::loadFile(const std::string& path, std::string& error) {
    std::lock_guard lock(m_mutex);
    DeviceState loaded = m_state;
    if (!loadPresetFile(loaded, path, error)) {
        return false;
    }
    m_state = loaded;
    return true;
}

void Engine::addFault(FaultRule rule) {
    std::lock_guard lock(m_mutex);
    m_faults.push_back(std::move(rule));
}

void Engine::clearFaults() {
    std::lock_guard lock(m_mutex);
    m_faults.clear();
}

std::vector<FaultRule> Engine::faults() const {
    std::lock_guard lock(m_mutex);
    return m_faults;
}

// Resets history, per-code counts and counters, but keeps device state, fault rules and the log
// callback.
void Engine::clearFrames() {
    std::lock_guard lock(m_mutex);
    m_frames.clear();
    m_counts.clear();
    m_counters = Counters{};
}

void Engine::setFrameLog(FrameLog log) {
    std::lock_guard lock(m_mutex);
    m_log = std::move(log);
}

} // namespace kesmo::sim
