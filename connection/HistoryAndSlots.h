#pragma once

#include "devicelink/Catalogue.h"
#include "devicelink/LinkState.h"
#include "model/EditHistory.h"

#include <array>
#include <cstddef>
#include <functional>

namespace kesmo {

// A/B swaps whose differences the synchroniser would send as more single changes than this go
// as one whole-mode write instead (WriteMode 0 and the transport's 4-second pause).
inline constexpr std::size_t kWholeModeSwapItems = 64;

// The edit history and the A/B slots bound to the store and the link: takes ModelLock, rebinds
// the band sets and delivers what the synchroniser cannot. UI thread only.
class HistoryAndSlots {
public:
    using Send = std::function<void(CommandCode, int)>;
    HistoryAndSlots(ParamStore& store, LinkState& link, Send send);

    EditHistory& history() { return m_history; }
    const EditHistory& history() const { return m_history; }
    const AbSlots& abSlots() const { return m_slots; }

    void beginGesture();
    bool endGesture(const StepName& name = {});
    // Runs an operation that replaces state as one step. An import delivers itself; with
    // `deliver` the bytes go as an edit does (a revert), whole when the synchroniser cannot.
    bool recordAround(const std::function<void()>& operation, const StepName& name,
                      bool deliver = false);

    StepOutcome undo();
    StepOutcome redo();

    // A whole working copy arrived from the device: a new history, the other slot empty.
    void newHistory();

    // "A/B": one undoable step; returns how it was delivered.
    enum class Delivery { None, Changes, WholeMode };
    Delivery swapAb();
    // Copy A→B (0) or B→A (1); a change of the live image is one step.
    Delivery copyAb(int fromSlot);

private:
    StepOutcome finish(StepOutcome outcome);
    StepOutcome finish(StepOutcome outcome,
                       const std::array<std::uint8_t, layout::kModeImageSize>& replaced);
    Delivery deliverSwap(bool needsWholeMode);
    void writeWholeMode();

    ParamStore& m_store;
    LinkState& m_link;
    Send m_send;
    EditHistory m_history;
    AbSlots m_slots;
};

} // namespace kesmo
