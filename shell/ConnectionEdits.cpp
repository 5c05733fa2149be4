/*
 * Counts the named fields in which two copies of the parameters differ, and from that how many
 * edits the processor has not yet acknowledged. differingFields runs collect over the whole image
 * and over the synchronised range of the system block. Both runs share one set, so a field is
 * counted once however many of its bytes differ. undeliveredFields adds one more for a change that
 * is still queued or unacknowledged.
 */
#include "shell/ConnectionEdits.h"

#include "devicelink/Delivery.h"
#include "model/FieldCatalogue.h"
#include "model/ReferenceCopy.h"

#include <set>

namespace kesmo {

namespace {

// Each differing byte in [first, end) adds its field to the set, or one to unnamed when fieldAt
// finds none. Example: bytes 4 and 5 of one field and an unnamed byte 9 differ, giving one entry
// and unnamed 1.
template <std::size_t N>
void collect(FieldBlock block, const ByteImage<N>& a, const ByteImage<N>& b, std::size_t first,
             std::size_t end, std::set<const Field*>& fields, std::size_t& unnamed) {
    for (std::size_t i = first; i < end; ++i) {
        if (a.byte(i) == b.byte(i))
            continue;
        if (const Field* field = fieldAt(block, i))
            fields.insert(field);
        else
            ++unnamed;
    }
}

} // namespace

std::size_t differingFields(const ModeImage& image, const ModeImage& otherImage,
                            const SystemBlock& system, const SystemBlock& otherSystem) {
    std::set<const Field*> fields;
    std::size_t unnamed = 0;
    collect(FieldBlock::Image, image, otherImage, 0, layout::kModeImageSize, fields, unnamed);
    collect(FieldBlock::System, system, otherSystem, kSyncedSystemFirst, kSyncedSystemEnd, fields,
            unnamed);
    return fields.size() + unnamed;
}

std::size_t undeliveredFields(Command& command) {
    LinkState& link = command.link();
    // When disconnected, this check is skipped and the working/mirror comparison still reports
    // what never went out.
    if (link.connected != 0 && editsDelivered(command))
        return 0;
    const ParamStore& store = command.store();
    const std::size_t unsent =
        differingFields(store.working, store.mirror, store.workingSystem, store.mirrorSystem);
    const bool unacknowledged = command.queue().hasFrames() || link.changeUnacknowledged != 0;
    // Example: three unsent fields while frames are still queued gives 4.
    return unsent + (unacknowledged ? 1 : 0);
}

bool editsAtStake(const ParamStore& store) {
    return differsFromReference(store);
}

} // namespace kesmo
