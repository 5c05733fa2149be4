#pragma once

#include "devicelink/Command.h"
#include "model/ModeImage.h"

#include <cstddef>

// How many edits would be lost, counted as kesmo-cli diff counts them: in named fields.
namespace kesmo {

// Fields in which two copies differ: the whole image and the system bytes the synchroniser
// carries. A differing byte that no field names counts as a field of its own.
std::size_t differingFields(const ModeImage& image, const ModeImage& otherImage,
                            const SystemBlock& system, const SystemBlock& otherSystem);

// Fields in which the working copy differs from what the processor has acknowledged: those
// the synchroniser has still to send, plus one for a change sent or queued but not
// acknowledged (the mirror already holds it), also after the link was lost. Nothing counts
// while a connected device has every edit. The caller holds ModelLock.
std::size_t undeliveredFields(Command& command);

// Whether replacing the working copy loses edits: it differs from the reference copy.
bool editsAtStake(const ParamStore& store);

} // namespace kesmo
