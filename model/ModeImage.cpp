/*
 * Holds the rules that change more than one byte of the model at once: master volumes against
 * their maxima in the system block, the edited scene with its fallback, and link copies from a
 * left member to its right. Each function takes the image or store it changes, so the same rules
 * serve the working model, the mirror or a stored mode. The process-wide ParamStore is created on
 * the first call to paramStore, and every later call returns that same object.
 */
#include "model/ModeImage.h"

#include <algorithm>

namespace kesmo {

using namespace layout;

// Any channel that is not Effect or Mic, Music included, reaches the final return and gets the
// music volume offset.
std::size_t masterVolumeOffset(MasterChannel c) {
    switch (c) {
    case MasterChannel::Effect:
        return system::kEffectVolume;
    case MasterChannel::Mic:
        return system::kMicVolume;
    case MasterChannel::Music:
        break;
    }
    return system::kMusicVolume;
}

// Same mapping as masterVolumeOffset, to the maximum bytes instead of the volume bytes.
std::size_t masterMaxOffset(MasterChannel c) {
    switch (c) {
    case MasterChannel::Effect:
        return system::kEffectMaxVolume;
    case MasterChannel::Mic:
        return system::kMicMaxVolume;
    case MasterChannel::Music:
        break;
    }
    return system::kMusicMaxVolume;
}

void setMaxVolume(SystemBlock& sb, MasterChannel c, std::uint8_t maximum) {
    sb.setByte(masterMaxOffset(c), maximum);
    const std::size_t vol = masterVolumeOffset(c);
    // Only the level bits are compared. A muted channel at level 100 given a new maximum of 80 has
    // its whole byte rewritten to 80, mute bit included; at level 60 the byte, mute and all, stays
    // as it is.
    if ((sb.byte(vol) & system::kLevelMask) > maximum)
        sb.setByte(vol, maximum);
}

MasterVolume masterLevel(const SystemBlock& sb, MasterChannel c) {
    const std::uint8_t byte = sb.byte(masterVolumeOffset(c));
    // The volume is the level bits alone and the maximum is the raw maximum byte, so a byte with
    // the mute bit set and level 40 gives {40, maximum, true}.
    return {byte & system::kLevelMask, sb.byte(masterMaxOffset(c)), (byte & system::kMuteBit) != 0};
}

int moveMasterVolume(SystemBlock& sb, MasterChannel c, int position) {
    // The clamp uses the stored maximum: position 90 against a maximum of 80 gives 80, and
    // position -5 gives 0.
    const int volume = std::clamp(position, 0, static_cast<int>(sb.byte(masterMaxOffset(c))));
    // Only level bits are written, so the mute bit is dropped; this is how moving the volume
    // unmutes.
    sb.setByte(masterVolumeOffset(c), static_cast<std::uint8_t>(volume & system::kLevelMask));
    return volume & system::kLevelMask;
}

void setMasterMute(SystemBlock& sb, MasterChannel c, bool muted) {
    const std::size_t at = masterVolumeOffset(c);
    // The level bits are kept and only the mute bit changes, so unmuting brings back the level
    // from before the mute.
    const auto level = static_cast<std::uint8_t>(sb.byte(at) & system::kLevelMask);
    sb.setByte(at, static_cast<std::uint8_t>(level | (muted ? system::kMuteBit : 0)));
}

bool followMasterMaximum(SystemBlock& sb, MasterChannel c) {
    const std::uint8_t maximum = sb.byte(masterMaxOffset(c));
    const std::size_t at = masterVolumeOffset(c);
    // A volume at or below the maximum is left alone, mute included; above it the whole byte
    // becomes the maximum, as in setMaxVolume.
    if ((sb.byte(at) & system::kLevelMask) <= maximum)
        return false;
    sb.setByte(at, maximum);
    return true;
}

ParamStore& paramStore() {
    // Never deleted, so no destructor runs at exit; a function-local static is initialised once
    // even if two threads make the first call together.
    static auto* store = new ParamStore; // lives for the whole process, worker included
    return *store;
}

int editedScene(const ModeImage& image, int fallbackScene) {
    // sceneSelect may hold 0 (written by setScene) or any out-of-range byte; both fall back. For
    // example, sceneSelect 0 with fallback 2 gives 2, and with fallback 0 gives 1.
    const int s = image.byte(image::kSceneSelect);
    if (s >= 1 && s <= kScenes)
        return s;
    return (fallbackScene >= 1 && fallbackScene <= kScenes) ? fallbackScene : 1;
}

int editedScene(const ParamStore& store) {
    return editedScene(store.working, store.fallbackScene.load(std::memory_order_relaxed));
}

void setScene(ParamStore& store, int s) {
    if (s < 0 || s > kScenes)
        return;
    store.working.setByte(image::kSceneSelect, static_cast<std::uint8_t>(s));
    // Scene 0 leaves the fallback at the last real scene, so editedScene keeps answering with that
    // scene while sceneSelect holds 0.
    if (s != 0)
        store.fallbackScene.store(s, std::memory_order_relaxed);
}

// Same pattern as the master offsets: Surround, and any value not listed, reaches the final
// return.
std::size_t linkFlagOffset(Link link) {
    switch (link) {
    case Link::Mic:
        return image::kMicLink;
    case Link::Music:
        return image::kMusicLink;
    case Link::Main:
        return image::kMainLink;
    case Link::Rear:
        return image::kRearLink;
    case Link::Surround:
        break;
    }
    return image::kSurroundLink;
}

namespace {

// Calls copy(from, to, length) for every range the link copies.
template <class Copy> void forEachLinkRange(Link link, Copy copy) {
    switch (link) {
    case Link::Mic:
        copy(image::kMic1, image::kMic2, mic::kSize);
        return;
    case Link::Music:
        copy(image::kMusicLeft, image::kMusicRight, music::kSize);
        return;
    case Link::Main:
    case Link::Rear:
    case Link::Surround:
        break;
    }
    // The right member of an output pair is the channel one index above the left one in the same
    // scene, and each scene 1..kScenes is copied in turn.
    const int left = link == Link::Main ? kMainL : link == Link::Rear ? kRearL : kSurroundL;
    // The right channel keeps its own mute (first byte) and delay (last two bytes).
    for (int scene = 1; scene <= kScenes; ++scene)
        copy(outputChannelOffset(scene, left) + 1, outputChannelOffset(scene, left + 1) + 1,
             output::kDelay - 1);
}

} // namespace

void linkCopy(ModeImage& image, Link link) {
    forEachLinkRange(link, [&](std::size_t from, std::size_t to, std::size_t n) {
        image.copyWithin(from, to, n);
    });
}

void linkCopy(ParamStore& store, Link link) {
    forEachLinkRange(link, [&](std::size_t from, std::size_t to, std::size_t n) {
        // The mirror takes the working left member too, so nothing is sent for the copy.
        store.working.copyWithin(from, to, n);
        // Each byte is read from the source range of working, which the line above left unchanged,
        // so mirror's destination range ends equal to working's.
        for (std::size_t i = 0; i < n; ++i)
            store.mirror.setByte(to + i, store.working.byte(from + i));
    });
}

} // namespace kesmo
