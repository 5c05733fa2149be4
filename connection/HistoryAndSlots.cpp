/*
 * Ties the edit history and the A/B slots to the store and the link. Each change takes the link
 * lock, records one undoable step, then lets the device catch up. Undo, redo and recordAround end
 * in finish. It rebinds the band sets when image bytes changed and, when the synchroniser cannot
 * carry the difference, makes the mirror follow the working copy and sends WriteMode 0. Swaps and
 * copies go through deliverSwap, which chooses between leaving single changes to the synchroniser
 * and one whole-mode write.
 */
#include "connection/HistoryAndSlots.h"

#include "devicelink/ParamSync.h"
#include "model/WorkingModel.h"

#include <mutex>

namespace kesmo {

namespace {

constexpr UiText kAbText{"A/B"_zh, "A/B"_en};
constexpr UiText kCopyTexts[] = {{"复制 A→B"_zh, "Copy A→B"_en}, {"复制 B→A"_zh, "Copy B→A"_en}};

} // namespace

HistoryAndSlots::HistoryAndSlots(ParamStore& store, LinkState& link, Send send)
    : m_store(store), m_link(link), m_send(std::move(send)), m_history(syncComparesImageByte) {}

void HistoryAndSlots::beginGesture() {
    std::lock_guard lock(m_link.lock);
    m_history.beginGesture(m_store);
}

bool HistoryAndSlots::endGesture(const StepName& name) {
    std::lock_guard lock(m_link.lock);
    return m_history.endGesture(m_store, name);
}

bool HistoryAndSlots::recordAround(const std::function<void()>& operation, const StepName& name,
                                   bool deliver) {
    // The lock is held only while the snapshots are taken, not while the operation runs. A gesture
    // in progress is cancelled first so it does not merge into this step.
    EditSnapshot before;
    {
        std::lock_guard lock(m_link.lock);
        m_history.cancelGesture();
        before = editSnapshot(m_store);
    }
    operation();
    std::lock_guard lock(m_link.lock);
    const EditSnapshot after = editSnapshot(m_store);
    // When record declines the step, nothing is delivered and false is returned.
    if (!m_history.record(before, after, name))
        return false;
    if (deliver) {
        StepOutcome outcome;
        const int scene = editedScene(m_store);
        // Any changed byte below kEditSystemBase marks the image as changed. One the synchroniser
        // does not compare for the edited scene forces a whole-mode write.
        for (const ByteChange& c : diffSnapshots(before, after)) {
            outcome.imageChanged |= c.at < kEditSystemBase;
            outcome.needsWholeMode |= c.at < kEditSystemBase && !syncComparesImageByte(c.at, scene);
        }
        finish(outcome);
    }
    return true;
}

StepOutcome HistoryAndSlots::undo() {
    std::lock_guard lock(m_link.lock);
    // The image before the step is kept for finish, which hands it to the slots when the step
    // turns out to be an A/B swap.
    const auto replaced = m_store.working.snapshot();
    return finish(m_history.undo(m_store), replaced);
}

StepOutcome HistoryAndSlots::redo() {
    std::lock_guard lock(m_link.lock);
    const auto replaced = m_store.working.snapshot();
    return finish(m_history.redo(m_store), replaced);
}

StepOutcome
HistoryAndSlots::finish(StepOutcome outcome,
                        const std::array<std::uint8_t, layout::kModeImageSize>& replaced) {
    if (outcome.kind != StepKind::AbSwap)
        return finish(outcome);
    m_slots.swapped(replaced);
    // As the swap itself: single changes, or one whole-mode write when there are too many.
    deliverSwap(outcome.needsWholeMode);
    return outcome;
}

StepOutcome HistoryAndSlots::finish(StepOutcome outcome) {
    if (outcome.imageChanged)
        rebindBandSets(m_store);
    if (outcome.needsWholeMode)
        writeWholeMode();
    return outcome;
}

void HistoryAndSlots::writeWholeMode() {
    // Without a connection nothing is sent and the mirror is left untouched.
    if (m_link.connected == 0)
        return;
    // As Import: the image mirror follows, so the synchroniser does not send it again.
    m_store.mirror.assign(m_store.working);
    m_send(CommandCode::WriteMode, 0);
}

void HistoryAndSlots::newHistory() {
    std::lock_guard lock(m_link.lock);
    m_history.clear();
    m_slots.reset();
}

HistoryAndSlots::Delivery HistoryAndSlots::swapAb() {
    std::lock_guard lock(m_link.lock);
    m_history.cancelGesture();
    const EditSnapshot before = editSnapshot(m_store);
    m_slots.swap(m_store);
    m_history.record(before, editSnapshot(m_store), kAbText, StepKind::AbSwap);
    return deliverSwap(false);
}

HistoryAndSlots::Delivery HistoryAndSlots::copyAb(int fromSlot) {
    std::lock_guard lock(m_link.lock);
    m_history.cancelGesture();
    const EditSnapshot before = editSnapshot(m_store);
    m_slots.copy(m_store, fromSlot);
    // A fromSlot of 0 picks the A→B text; any other value picks B→A.
    const auto i = static_cast<std::size_t>(fromSlot != 0);
    if (!m_history.record(before, editSnapshot(m_store), kCopyTexts[i]))
        return Delivery::None;
    return deliverSwap(false);
}

HistoryAndSlots::Delivery HistoryAndSlots::deliverSwap(bool needsWholeMode) {
    rebindBandSets(m_store);
    if (m_link.connected == 0)
        return Delivery::None;
    const int scene = editedScene(m_store);
    // The scan stops at the first differing image byte the synchroniser does not compare for the
    // edited scene, since only a whole-mode write can carry it.
    for (std::size_t i = 0; i < layout::kModeImageSize && !needsWholeMode; ++i)
        needsWholeMode =
            m_store.working.byte(i) != m_store.mirror.byte(i) && !syncComparesImageByte(i, scene);
    // A link switched off makes the processor copy left over right before the right member's
    // own bytes could arrive.
    for (Link link : {Link::Mic, Link::Music, Link::Main, Link::Rear, Link::Surround})
        needsWholeMode |= m_store.mirror.byte(linkFlagOffset(link)) != 0 &&
                          m_store.working.byte(linkFlagOffset(link)) == 0;
    // Otherwise single changes are left to the synchroniser, unless more than kWholeModeSwapItems
    // (64) are pending.
    if (!needsWholeMode && pendingSyncItems(m_store) <= kWholeModeSwapItems)
        return Delivery::Changes;
    writeWholeMode();
    return Delivery::WholeMode;
}

} // namespace kesmo
