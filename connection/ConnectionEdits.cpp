/*
 * Counts how many fields would be lost by replacing the working copy, and reads the processor's
 * mark from its acknowledged copy. Two copies are compared byte by byte: over the whole mode
 * image, and over the synced range of the system block. Each differing byte is mapped to its named
 * field, and the set keeps each field once. A byte with no field counts as one of its own. The
 * working copy is compared with the device's acknowledged copy when that is known, else with the
 * reference copy.
 */
#include "connection/ConnectionEdits.h"

#include "model/FieldCatalogue.h"
#include "model/ReferenceCopy.h"

#include <set>

namespace kesmo {

namespace {

template <std::size_t N>
void collect(FieldBlock block, const ByteImage<N>& a, const ByteImage<N>& b, std::size_t first,
             std::size_t end, std::set<const Field*>& fields, std::size_t& unnamed) {
    // Example: a two-byte field with both bytes differing, plus one differing unnamed byte, gives
    // a set size of 1 and unnamed 1, so 2 in all.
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
    // System bytes outside the synced range are never compared, so edits there are not counted.
    collect(FieldBlock::System, system, otherSystem, kSyncedSystemFirst, kSyncedSystemEnd, fields,
            unnamed);
    return fields.size() + unnamed;
}

std::size_t undeliveredFields(Command& command) {
    const ParamStore& store = command.store();
    const AcknowledgedCopy& device = command.link().acknowledged;
    if (device.known())
        return differingFields(store.working, device.image(), store.workingSystem, device.system());
    return differingFields(store.working, store.reference, store.workingSystem,
                           store.referenceSystem);
}

bool editsAtStake(const ParamStore& store) {
    return differsFromReference(store);
}

ProcessorMark processorMarkOf(const AcknowledgedCopy& device) {
    ProcessorMark mark;
    mark.mode = device.system().byte(layout::system::kCurrentMode);
    // Copies name.size() bytes starting at the image's name offset.
    for (std::size_t i = 0; i < mark.name.size(); ++i)
        mark.name[i] = device.image().byte(layout::image::kName + i);
    return mark;
}

bool editsNotOnProcessor(Command& command) {
    return differsFromReference(command.store()) ||
           command.link().acknowledged.differs(command.store());
}

} // namespace kesmo
