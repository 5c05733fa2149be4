/*
 * Compares a reference mode state with the current one field by field and lists the fields whose
 * bytes differ, grouped by channel. It can also render that list as text and copy a field's
 * reference bytes back into the working store. changedFields returns each group's entries side by
 * side, which is the order changesText needs.
 */
#include "model/ChangeList.h"

#include "model/ReferenceCopy.h"

#include <algorithm>

namespace kesmo {

namespace {

std::span<const std::uint8_t> blockOf(const ModeState& s, const Field& f) {
    if (f.block == FieldBlock::System)
        return s.system;
    return s.image;
}

bool listed(const Field& f) {
    // Only system bytes inside the synced range count as settings.
    if (f.block == FieldBlock::System)
        return f.offset >= kSyncedSystemFirst && f.offset < kSyncedSystemEnd;
    // The file sum follows the other bytes; it is no setting of its own.
    return f.offset != layout::image::kFileSum;
}

bool sameBytes(const ModeState& a, const ModeState& b, const Field& f) {
    const auto x = blockOf(a, f).subspan(f.offset, f.width);
    const auto y = blockOf(b, f).subspan(f.offset, f.width);
    return std::equal(x.begin(), x.end(), y.begin());
}

// The channel a field belongs to: its first part, or for an output channel the scene and the
// channel.
std::string groupOf(const Field& f) {
    const std::string& p = f.path;
    std::size_t end = p.find('.');
    // For "scene[2].out[3].gain" the cut moves to the second dot, giving "scene[2].out[3]".
    // "input.gain" gives "input", and a path with no dot is its own group.
    if (p.starts_with("scene[") && end != std::string::npos)
        end = p.find('.', end + 1);
    return p.substr(0, end);
}

} // namespace

std::vector<FieldChange> changedFields(const ModeState& reference, const ModeState& current) {
    std::vector<FieldChange> out;
    for (const Field& f : fieldCatalogue()) {
        if (!listed(f) || sameBytes(reference, current, f))
            continue;
        out.push_back({&f, groupOf(f), fieldValueText(f, blockOf(reference, f)),
                       fieldValueText(f, blockOf(current, f))});
    }
    // Groups together, in the order each first appears.
    std::vector<std::string> order;
    for (const FieldChange& c : out)
        if (std::find(order.begin(), order.end(), c.group) == order.end())
            order.push_back(c.group);
    // The sort is stable, so within a group the fields keep catalogue order, and groups rank by
    // where their first field appeared.
    std::stable_sort(out.begin(), out.end(), [&](const FieldChange& a, const FieldChange& b) {
        return std::find(order.begin(), order.end(), a.group) <
               std::find(order.begin(), order.end(), b.group);
    });
    return out;
}

std::string changesText(const std::vector<FieldChange>& changes) {
    std::string out;
    const std::string* group = nullptr;
    for (const FieldChange& c : changes) {
        // A header is written whenever the group differs from the previous entry's, so input that
        // is not grouped would repeat headers. Every group after the first is set off by a blank
        // line.
        if (group == nullptr || *group != c.group) {
            out += (group == nullptr ? "" : "\n") + c.group + "\n";
            group = &c.group;
        }
        out += "  " + c.line() + "\n";
    }
    return out;
}

void revertField(ParamStore& store, const ModeState& reference, const Field& field) {
    const auto from = blockOf(reference, field).subspan(field.offset, field.width);
    // The reference bytes go into whichever working block the field belongs to. The field's offset
    // plus width must lie inside both the reference block and the store block.
    if (field.block == FieldBlock::System)
        store.workingSystem.write(field.offset, from);
    else
        store.working.write(field.offset, from);
}

} // namespace kesmo
