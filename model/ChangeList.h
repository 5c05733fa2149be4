#pragma once

#include "model/FieldCatalogue.h"
#include "model/Layout.h"
#include "model/ModeImage.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kesmo {

// The bytes a change list compares: a mode image and its system block.
struct ModeState {
    std::array<std::uint8_t, layout::kModeImageSize> image{};
    std::array<std::uint8_t, layout::kSystemBlockSize> system{};
};

// One field that differs, as `kesmo-cli diff` prints it:
// "musicLeft.eq[2].gain = 120 (0.0 dB) -> 143 (4.6 dB)".
struct FieldChange {
    const Field* field = nullptr;
    std::string group; // "musicLeft", "scene[1].mainL", "system"
    std::string reference;
    std::string current;
    std::string line() const { return field->path + " = " + reference + " -> " + current; }
};

// Every field of the mode image and the synced system bytes that differs between the reference
// and the current state, grouped by channel (groups in the catalogue's order).
std::vector<FieldChange> changedFields(const ModeState& reference, const ModeState& current);
// The list as text, one group heading and its lines after another.
std::string changesText(const std::vector<FieldChange>& changes);
// Puts the reference's bytes of one field into the store's working copies (the changes view's
// revert). Callers hold ModelLock.
void revertField(ParamStore& store, const ModeState& reference, const Field& field);

} // namespace kesmo
