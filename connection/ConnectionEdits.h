#pragma once

#include "devicelink/Command.h"
#include "model/ModeImage.h"
#include "model/RecoveryFile.h"

#include <cstddef>

// How many edits would be lost, counted as kesmo-cli diff counts them: in named fields.
namespace kesmo {

// Fields in which two copies differ: the whole image and the system bytes the synchroniser
// carries. A differing byte that no field names counts as a field of its own.
std::size_t differingFields(const ModeImage& image, const ModeImage& otherImage,
                            const SystemBlock& system, const SystemBlock& otherSystem);

// Fields in which the working copy differs from what the processor has acknowledged or sent
// back when read, also after the link was lost; before any processor was read, from the
// reference copy. The caller holds ModelLock.
std::size_t undeliveredFields(Command& command);

// Whether replacing the working copy loses edits: it differs from the reference copy.
bool editsAtStake(const ParamStore& store);
// Whether taking the processor's settings loses edits: they are stored nowhere, or the
// processor last known holds other settings than the working copy (an undo made while the link
// was down). The caller holds ModelLock.
bool editsNotOnProcessor(Command& command);

// The current mode number and live name the device last reported or acknowledged. The caller
// holds ModelLock.
ProcessorMark processorMarkOf(const AcknowledgedCopy& device);

} // namespace kesmo
