/*
 * Decides whether every edit has reached the device. SyncScratch copies the working and mirror
 * images, the fallback scene and two link flags into its own store and link. Its step runs one
 * synchroniser pass on those copies into its own frame, leaving the command's store and link
 * untouched. editsDelivered first checks the queue, the pending flags and the in-flight record,
 * then asks one such step.
 */
#include "devicelink/Delivery.h"

#include "devicelink/ParamSync.h"

namespace kesmo {

SyncScratch::SyncScratch(const ParamStore& store, const LinkState& link) {
    m_store->working.assign(store.working);
    m_store->mirror.assign(store.mirror);
    m_store->workingSystem.assign(store.workingSystem);
    m_store->mirrorSystem.assign(store.mirrorSystem);
    m_store->fallbackScene = store.fallbackScene.load();
    m_link->perModeSystemBlocks = link.perModeSystemBlocks.load();
    m_link->storeAllowed = link.storeAllowed.load();
}

bool SyncScratch::step() {
    m_frame->clear();
    m_frame->resetHeader();
    ParamSync(*m_frame, *m_store, *m_link);
    const int code = m_frame->code();
    return code != codeValue(CommandCode::MeterLevels) &&
           code != codeValue(CommandCode::MeterLimits);
}

void SyncScratch::drain() {
    for (int i = 0; i < kMaxSteps && step(); ++i) {
    }
}

bool editsDelivered(Command& command) {
    LinkState& link = command.link();
    // A change whose exchange failed stays unacknowledged even once its record is cleared.
    if (command.queue().hasFrames() || link.replyPending != 0 || link.changeUnacknowledged != 0)
        return false;
    const int code = command.inFlightRecord(link.transport).code();
    if (code != 0 && code != codeValue(CommandCode::MeterLevels) &&
        code != codeValue(CommandCode::MeterLimits))
        return false;
    // step returns false only for a meter request, so delivery holds when the synchroniser's next
    // frame on the copies would be a meter poll.
    return !SyncScratch(command.store(), link).step();
}

} // namespace kesmo
