#pragma once

#include "model/ModeImage.h"
#include "model/StepNames.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace kesmo {

// The bytes an edit can change, as one address space: the working image from 0, the working
// system block from kEditSystemBase. Of the system block only the synced bytes ever take part.
inline constexpr std::size_t kEditSystemBase = layout::kModeImageSize;
inline constexpr std::size_t kEditBytes = layout::kModeImageSize + layout::kSystemBlockSize;
using EditSnapshot = std::array<std::uint8_t, kEditBytes>;

EditSnapshot editSnapshot(const ParamStore& store);

// One changed byte: 4 bytes per change keeps 1000 drag steps small.
struct ByteChange {
    std::uint16_t at;
    std::uint8_t before;
    std::uint8_t after;
};

// The differences between two states; system bytes outside the synced range never count.
std::vector<ByteChange> diffSnapshots(const EditSnapshot& before, const EditSnapshot& after);
// Writes each change's old (undo) or new (redo) byte. Callers hold ModelLock.
void applyChanges(ParamStore& store, const std::vector<ByteChange>& changes, bool undo);

// Whether the synchroniser compares an image byte while `editedScene` is being edited.
using SyncCoverage = bool (*)(std::size_t imageOffset, int editedScene);

// What kind of state change a step was, for what undo must do beside the bytes.
enum class StepKind : std::uint8_t { Edit, AbSwap };

struct StepOutcome {
    bool done = false;
    StepKind kind = StepKind::Edit;
    // A byte the synchroniser does not compare changed: the caller delivers the whole mode
    // with WriteMode 0, as Import does.
    bool needsWholeMode = false;
    bool imageChanged = false; // the band sets rebind
    bool systemChanged = false;
    StepName name;
};

// Undo and redo over byte differences of one gesture each. Lives on the UI thread; the model
// bytes it reads and writes are the store's atomic bytes.
class EditHistory {
public:
    static constexpr std::size_t kDefaultCapacity = 1000;

    explicit EditHistory(SyncCoverage coverage, std::size_t capacity = kDefaultCapacity);

    // A gesture: the state at its start; at its end the differences become one step, or
    // nothing when nothing changed. An empty name is made from the fields changed.
    void beginGesture(const ParamStore& store);
    bool gestureOpen() const { return m_start.has_value(); }
    bool endGesture(const ParamStore& store, const StepName& name = {});
    void cancelGesture() { m_start.reset(); }

    // A step between two states already taken (an import, an A/B swap).
    bool record(const EditSnapshot& before, const EditSnapshot& after, const StepName& name = {},
                StepKind kind = StepKind::Edit);

    bool canUndo() const { return m_done > 0; }
    bool canRedo() const { return m_done < m_steps.size(); }
    const StepName* undoName() const;
    const StepName* redoName() const;

    // Callers hold ModelLock.
    StepOutcome undo(ParamStore& store);
    StepOutcome redo(ParamStore& store);

    // A new history: nothing to undo or redo, no gesture open.
    void clear();
    std::size_t size() const { return m_steps.size(); }
    std::size_t capacity() const { return m_capacity; }
    // Heap bytes the steps hold.
    std::size_t memoryBytes() const;

private:
    struct Step {
        std::vector<ByteChange> changes;
        StepName name;
        StepKind kind = StepKind::Edit;
    };
    bool push(std::vector<ByteChange> changes, const StepName& name,
              StepKind kind = StepKind::Edit);
    StepOutcome apply(ParamStore& store, const Step& step, bool undo) const;

    SyncCoverage m_coverage;
    std::size_t m_capacity;
    std::deque<Step> m_steps;
    std::size_t m_done = 0; // steps 0 .. m_done - 1 are applied
    std::optional<EditSnapshot> m_start;
};

// Two slots of the mode image for A/B compare; the system block is never swapped.
class AbSlots {
public:
    // 0 is A, 1 is B.
    int live() const { return m_live; }
    bool otherFilled() const { return m_otherFilled; }
    // The working image goes into the other slot and the other slot's image becomes the working
    // image (the first swap copies).
    // Callers hold ModelLock.
    void swap(ParamStore& store);
    // Copy A→B (fromSlot 0) or B→A (fromSlot 1): the live image into the other slot, or the
    // other slot into the working image. Callers hold ModelLock.
    void copy(ParamStore& store, int fromSlot);
    // A swap undone or redone: the working image went back by its bytes; the image it replaced
    // is the other slot's again.
    void swapped(const std::array<std::uint8_t, layout::kModeImageSize>& replaced);
    // A whole working copy arrived from the device: the other slot is empty again.
    void reset();
    const ModeImage& other() const { return m_other; }

private:
    ModeImage m_other;
    int m_live = 0;
    bool m_otherFilled = false;
};

} // namespace kesmo
