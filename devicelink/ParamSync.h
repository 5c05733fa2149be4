#pragma once

#include "devicelink/Frame.h"
#include "devicelink/LinkState.h"
#include "model/ModeImage.h"

namespace kesmo {

// One synchroniser step: composes the first item where the working copies differ from the
// mirror as a parameter change in `staging` and marks it synchronised in the mirror; with no
// difference, composes a meter request. Always composes a frame and returns 1. Allocates
// nothing. The caller holds ModelLock.
int ParamSync(Frame& staging, ParamStore& store, LinkState& link);

// Whether ParamSync compares an image byte while `editedScene` (1..3) is being edited; the
// bytes it never compares reach the processor only in a whole-mode write.
bool syncComparesImageByte(std::size_t offset, int editedScene);
// How many items differ between the working copies and the mirrors: the parameter changes the
// synchroniser still has to send. The caller holds ModelLock.
std::size_t pendingSyncItems(const ParamStore& store);

// The reverse of a synchroniser step: the parameter change `frame` carries, written to the
// working copy and the mirror alike (scene items at the edited scene), and expected of the
// processor in `acknowledged` when given. False, changing nothing, when no item has the frame's
// code, index and length. The caller holds ModelLock.
bool applyChangeFrame(const Frame& frame, ParamStore& store,
                      AcknowledgedCopy* acknowledged = nullptr);

} // namespace kesmo
