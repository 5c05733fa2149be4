/*
 * Records undo and redo as byte differences over one address space: the working mode image, then
 * the working system block. A gesture takes a snapshot at its start and diffs it at its end, while
 * `record` diffs two snapshots it is given. Both go through `push`, which drops the redo tail,
 * names the step from the fields it touched and trims the oldest step past capacity. Undo and redo
 * write the stored bytes back and report whether the whole mode must be sent. `AbSlots` keeps a
 * second mode image for A/B compare and exchanges it byte by byte with the working image.
 */
#include "model/EditHistory.h"

#include "model/FieldCatalogue.h"
#include "model/ReferenceCopy.h"

#include <span>

namespace kesmo {

namespace {

bool isSystem(std::size_t at) {
    return at >= kEditSystemBase;
}

// Image bytes are always kept; a system byte is kept only inside [kSyncedSystemFirst,
// kSyncedSystemEnd), so other system bytes never reach a step.
bool historyKeeps(std::size_t at) {
    if (!isSystem(at))
        return true;
    const std::size_t s = at - kEditSystemBase;
    return s >= kSyncedSystemFirst && s < kSyncedSystemEnd;
}

// Changes come in ascending offset order, so the two bytes of one field, such as a 2-byte
// frequency, sit next to each other and give one path. Bytes that no catalogue field covers are
// skipped.
StepName nameOf(const std::vector<ByteChange>& changes) {
    std::vector<std::string> paths;
    for (const ByteChange& c : changes) {
        const Field* f = isSystem(c.at) ? fieldAt(FieldBlock::System, c.at - kEditSystemBase)
                                        : fieldAt(FieldBlock::Image, c.at);
        if (f == nullptr || (!paths.empty() && paths.back() == f->path))
            continue;
        paths.push_back(f->path);
    }
    return describeFields(paths);
}

} // namespace

EditSnapshot editSnapshot(const ParamStore& store) {
    EditSnapshot out{};
    // The first kModeImageSize bytes take the image; the rest, from kEditSystemBase, take the
    // system block.
    store.working.read(0, std::span(out).first(layout::kModeImageSize));
    store.workingSystem.read(0, std::span(out).subspan(kEditSystemBase));
    return out;
}

std::vector<ByteChange> diffSnapshots(const EditSnapshot& before, const EditSnapshot& after) {
    std::vector<ByteChange> out;
    // Offsets are stored as uint16_t, so kEditBytes must stay at or below 65536.
    for (std::size_t i = 0; i < kEditBytes; ++i)
        if (before[i] != after[i] && historyKeeps(i))
            out.push_back({static_cast<std::uint16_t>(i), before[i], after[i]});
    // This trims capacity to size, which keeps each step small and keeps memoryBytes close to what
    // is used.
    out.shrink_to_fit();
    return out;
}

void applyChanges(ParamStore& store, const std::vector<ByteChange>& changes, bool undo) {
    for (const ByteChange& c : changes) {
        const std::uint8_t v = undo ? c.before : c.after;
        if (isSystem(c.at))
            store.workingSystem.setByte(c.at - kEditSystemBase, v);
        else
            store.working.setByte(c.at, v);
    }
}

// A capacity of 0 becomes 1, so push always keeps at least the newest step.
EditHistory::EditHistory(SyncCoverage coverage, std::size_t capacity)
    : m_coverage(coverage), m_capacity(capacity == 0 ? 1 : capacity) {}

void EditHistory::beginGesture(const ParamStore& store) {
    m_start = editSnapshot(store);
}

// Returns false when no gesture is open, or when nothing changed apart from name bytes.
bool EditHistory::endGesture(const ParamStore& store, const StepName& name) {
    if (!m_start)
        return false;
    const EditSnapshot start = *m_start;
    m_start.reset();
    std::vector<ByteChange> changes = diffSnapshots(start, editSnapshot(store));
    // Renaming a mode is not an audio edit; a whole copy that replaces the name is recorded.
    std::erase_if(changes, [](const ByteChange& c) { return c.at < layout::image::kNameSize; });
    return push(std::move(changes), name);
}

bool EditHistory::record(const EditSnapshot& before, const EditSnapshot& after,
                         const StepName& name, StepKind kind) {
    return push(diffSnapshots(before, after), name, kind);
}

bool EditHistory::push(std::vector<ByteChange> changes, const StepName& name, StepKind kind) {
    if (changes.empty())
        return false;
    // A new step discards every undone step after m_done. Example: capacity 3, steps A B C, m_done
    // 3; pushing D gives A B C D, A is popped, leaving B C D with m_done 3.
    m_steps.erase(m_steps.begin() + static_cast<std::ptrdiff_t>(m_done), m_steps.end());
    StepName shown = name.empty() ? nameOf(changes) : name;
    m_steps.push_back({std::move(changes), std::move(shown), kind});
    if (m_steps.size() > m_capacity)
        m_steps.pop_front();
    m_done = m_steps.size();
    return true;
}

const StepName* EditHistory::undoName() const {
    return canUndo() ? &m_steps[m_done - 1].name : nullptr;
}

const StepName* EditHistory::redoName() const {
    return canRedo() ? &m_steps[m_done].name : nullptr;
}

// An open gesture is dropped so that its start snapshot is not diffed across the undone bytes.
// Undo decrements m_done and then applies that step; redo applies step m_done and then increments
// it.
StepOutcome EditHistory::undo(ParamStore& store) {
    if (!canUndo())
        return {};
    m_start.reset();
    return apply(store, m_steps[--m_done], true);
}

StepOutcome EditHistory::redo(ParamStore& store) {
    if (!canRedo())
        return {};
    m_start.reset();
    return apply(store, m_steps[m_done++], false);
}

namespace {

bool isLinkFlag(std::size_t at) {
    for (Link link : {Link::Mic, Link::Music, Link::Main, Link::Rear, Link::Surround})
        if (linkFlagOffset(link) == at)
            return true;
    return false;
}

} // namespace

// The scene is read after the bytes are written, so a step that changed sceneSelect is judged
// against the scene it restores.
StepOutcome EditHistory::apply(ParamStore& store, const Step& step, bool undo) const {
    applyChanges(store, step.changes, undo);
    StepOutcome out;
    out.done = true;
    out.kind = step.kind;
    out.name = step.name;
    // The scene the synchroniser compares once the step's own scene choice is back.
    const int scene = editedScene(store);
    for (const ByteChange& c : step.changes) {
        if (isSystem(c.at)) {
            out.systemChanged = true;
            continue;
        }
        out.imageChanged = true;
        if (m_coverage == nullptr || !m_coverage(c.at, scene))
            out.needsWholeMode = true;
        // A link switched off makes the processor copy the left member over the right one; the
        // right member's bytes of the step would arrive before the flag and be overwritten.
        const std::uint8_t from = undo ? c.after : c.before;
        // from and to follow the direction of travel: an undo moves each byte from after to
        // before.
        const std::uint8_t to = undo ? c.before : c.after;
        if (from != 0 && to == 0 && isLinkFlag(c.at))
            out.needsWholeMode = true;
    }
    return out;
}

void EditHistory::clear() {
    m_steps.clear();
    m_done = 0;
    m_start.reset();
}

// The figure counts the capacities of each step's vector and strings plus sizeof(Step) for each
// step.
std::size_t EditHistory::memoryBytes() const {
    std::size_t bytes = 0;
    for (const Step& s : m_steps)
        bytes += sizeof(Step) + s.changes.capacity() * sizeof(ByteChange) +
                 s.name.english.capacity() + s.name.chinese.capacity();
    return bytes;
}

// On the first swap the other slot is filled with the working image, so the exchange leaves the
// working bytes unchanged and only the live slot flips.
void AbSlots::swap(ParamStore& store) {
    if (!m_otherFilled) {
        m_other.assign(store.working);
        m_otherFilled = true;
    }
    for (std::size_t i = 0; i < ModeImage::kSize; ++i) {
        const std::uint8_t live = store.working.byte(i);
        store.working.setByte(i, m_other.byte(i));
        m_other.setByte(i, live);
    }
    m_live = 1 - m_live;
}

// When the source is the live slot, the working image is copied into the other slot. Otherwise the
// other slot goes into the working image, and nothing happens if that slot is still empty.
void AbSlots::copy(ParamStore& store, int fromSlot) {
    if (fromSlot == m_live) {
        m_other.assign(store.working);
        m_otherFilled = true;
    } else if (m_otherFilled) {
        store.working.assign(m_other);
    }
}

// The working bytes were already restored through applyChanges; only the slot contents and the
// live index follow.
void AbSlots::swapped(const std::array<std::uint8_t, layout::kModeImageSize>& replaced) {
    m_other.load(replaced);
    m_otherFilled = true;
    m_live = 1 - m_live;
}

// The bytes of m_other stay as they are; marking it empty makes the next swap refill it from the
// working image.
void AbSlots::reset() {
    m_live = 0;
    m_otherFilled = false;
}

} // namespace kesmo
