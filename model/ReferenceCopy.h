#pragma once

#include "model/ModeImage.h"

#include <cstddef>

namespace kesmo {

// The reference copy: the working copy as it stood when it was last read from the device,
// recalled, imported (one mode or all), stored, or exported as a one-mode file. Edits since
// then are "not stored anywhere"; the unsaved-edit questions, crash recovery and the changes
// view all ask this one definition.

// System-block bytes that are audio parameters the synchroniser carries (volumes, maxima,
// inputs, gains, phantom, infrared). The current program and the passwords are not.
inline constexpr std::size_t kSyncedSystemFirst = layout::system::kEffectVolume;
inline constexpr std::size_t kSyncedSystemEnd = layout::system::kInfrared + 1;

// reference := working (image and system block). Callers hold ModelLock.
void markReference(ParamStore& store);
// Whether the working image or the synced system bytes differ from the reference copy.
bool differsFromReference(const ParamStore& store);

} // namespace kesmo
