/*
 * Keeps the byte state of a simulated processor. factory builds default image and system blocks
 * and copies them into every stored mode. Link flags copy left blocks over right ones, and
 * storeLiveMode saves the working image under a mode number. meterLevels produces moving levels
 * from meterTick. loadPreset and loadPresetFile fill the state from single-mode or bank files,
 * checked by length alone.
 */
#include "sim/DeviceState.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace kesmo::sim {

namespace {

void putBand(ImageBytes& image, std::size_t offset, unsigned band, unsigned bands) {
    // Spread the bands over the frequency codes so that a fresh device is not all one value.
    const unsigned freq = bands > 1 ? 40 + band * 280 / (bands - 1) : 180;
    // The code is stored low byte first, followed by three fixed bytes. Each band takes five
    // bytes, the stride putBands uses.
    image[offset] = static_cast<std::uint8_t>(freq & 0xFFu);
    image[offset + 1] = static_cast<std::uint8_t>(freq >> 8);
    image[offset + 2] = 120;
    image[offset + 3] = 10;
    image[offset + 4] = 0;
}

void putBands(ImageBytes& image, std::size_t offset, unsigned bands) {
    for (unsigned b = 0; b < bands; ++b) {
        putBand(image, offset + 5 * b, b, bands);
    }
}

void putCrossovers(ImageBytes& image, std::size_t highPass) {
    image[highPass] = 0;
    image[highPass + 4] = 1;
    // The value 361 is written low byte first as 105, then 1.
    image[highPass + 5] = 361 & 0xFF;
    image[highPass + 6] = 361 >> 8;
}

// The link flags and the blocks they pair. Output pairs are channels of each scene; the right
// channel keeps its own mute (first byte) and delay (last two bytes).
struct LinkPair {
    std::size_t flag;
    std::size_t left;
    std::size_t right;
    std::size_t size;
    bool outputChannel;
};

// The first two pairs are absolute blocks. The last three are channel offsets within a scene and
// are applied to every scene in kSceneBase.
constexpr LinkPair kLinkPairs[] = {
    {552, 238, 395, 157, false},
    {881, 553, 717, 164, false},
    {2707, 0 * kChannelSize, 1 * kChannelSize, kChannelSize, true},
    {2709, 4 * kChannelSize, 5 * kChannelSize, kChannelSize, true},
    {2710, 6 * kChannelSize, 7 * kChannelSize, kChannelSize, true},
};

void copyBlock(ImageBytes& image, std::size_t left, std::size_t right, std::size_t size,
               bool keepMuteAndDelay) {
    // Keeping mute and delay copies bytes 1 through size-3 of the block. The first byte and the
    // last two of the right channel stay as they were.
    const std::size_t from = keepMuteAndDelay ? 1 : 0;
    const std::size_t to = keepMuteAndDelay ? size - 2 : size;
    std::copy(image.begin() + static_cast<std::ptrdiff_t>(left + from),
              image.begin() + static_cast<std::ptrdiff_t>(left + to),
              image.begin() + static_cast<std::ptrdiff_t>(right + from));
}

ImageBytes factoryImage() {
    ImageBytes image{};
    // Each of the two echo and two reverb blocks gets 7 bands, a crossover block at +40 and the
    // value 100 at +36 and +38.
    for (const std::size_t echo : {std::size_t{20}, std::size_t{77}}) {
        putBands(image, echo, 7);
        putCrossovers(image, echo + 40);
        image[echo + 36] = 100;
        image[echo + 38] = 100;
    }
    for (const std::size_t reverb : {std::size_t{134}, std::size_t{186}}) {
        putBands(image, reverb, 7);
        putCrossovers(image, reverb + 40);
        image[reverb + 36] = 100;
        image[reverb + 38] = 100;
    }
    // These are the same two offsets kLinkPairs pairs under flag 552. Each gets 20 bands at +17
    // and 5 more at +118.
    for (const std::size_t mic : {std::size_t{238}, std::size_t{395}}) {
        image[mic] = 100;
        putCrossovers(image, mic + 9);
        putBands(image, mic + 17, 20);
        putBands(image, mic + 118, 5);
    }
    for (const std::size_t music : {std::size_t{553}, std::size_t{717}}) {
        putCrossovers(image, music + 7);
        putBands(image, music + 15, 15);
        putBands(image, music + 91, 5);
        image[music + 117] = 0;
        image[music + 120] = 1;
        // Three blocks, 10 bytes apart. They take band frequencies 40, 180 and 320 via the 3-band
        // spread, and each has 1 in its last byte.
        for (unsigned d = 0; d < 3; ++d) {
            const std::size_t dyn = music + 121 + 10 * d;
            putBand(image, dyn, d, 3);
            image[dyn + 9] = 1;
        }
    }
    for (const std::size_t scene : kSceneBase) {
        // Every one of the 8 channels in each scene gets 100 at bytes 1, 3, 5, 7 and 9. It also
        // gets 10 bands from +11 and a crossover block at +66.
        for (std::size_t c = 0; c < 8; ++c) {
            const std::size_t channel = scene + kChannelSize * c;
            for (std::size_t j = 0; j < 5; ++j) {
                image[channel + 1 + 2 * j] = 100;
            }
            putBands(image, channel + 11, 10);
            putCrossovers(image, channel + 66);
        }
    }
    // Scene 1, which editedSceneBase maps to the first scene base.
    image[kSceneSelect] = 1;
    return image;
}

SystemBytes factorySystem() {
    SystemBytes system{};
    system[0] = 1;
    system[1] = 50;
    system[2] = 60;
    system[3] = 60;
    system[4] = 70;
    system[5] = 84;
    system[6] = 84;
    // This evaluates to 224: 14 in the high nibble and 0 in the low one.
    system[9] = 14 << 4;
    system[14] = 1;
    std::memcpy(&system[kSbPanelPassword], "1234", kPanelPasswordSize);
    std::memcpy(&system[kSbSystemPassword], "123456", kSystemPasswordSize);
    return system;
}

void putName(ImageBytes& image, const std::string& name) {
    // The name area is padded with spaces and the name truncated to kNameSize. For example, "MODE
    // 3" is followed by spaces.
    std::fill_n(image.begin(), kNameSize, std::uint8_t{' '});
    std::copy_n(name.begin(), std::min(name.size(), kNameSize), image.begin());
}

} // namespace

DeviceState DeviceState::factory() {
    DeviceState state;
    state.working = factoryImage();
    state.system = factorySystem();
    for (std::size_t n = 1; n <= kStoredModes; ++n) {
        state.storedMode(n) = state.working;
        // Each stored mode is the factory image under its own name. Each mode's system block
        // records that mode's number at kSbCurrentMode.
        putName(state.storedMode(n), "MODE " + std::to_string(n));
        state.storedSystem(n) = state.system;
        state.storedSystem(n)[kSbCurrentMode] = static_cast<std::uint8_t>(n);
    }
    // The working image starts as mode 1, so it carries the name "MODE 1".
    state.working = state.storedMode(1);
    state.meterLimits.fill(200);
    return state;
}

std::size_t DeviceState::editedSceneBase() const {
    const std::uint8_t scene = working[kSceneSelect];
    // sceneSelect 2 gives the second base. Values 0 or 4 and above fall back to the first base.
    return kSceneBase[scene >= 1 && scene <= 3 ? scene - 1 : 0];
}

void DeviceState::copyLinkedLeftOverRight(std::size_t linkFlagOffset) {
    for (const LinkPair& pair : kLinkPairs) {
        // Every pair with a matching flag is applied. A flag that matches none leaves the image
        // unchanged.
        if (pair.flag != linkFlagOffset) {
            continue;
        }
        if (!pair.outputChannel) {
            copyBlock(working, pair.left, pair.right, pair.size, false);
            continue;
        }
        for (const std::size_t scene : kSceneBase) {
            copyBlock(working, scene + pair.left, scene + pair.right, pair.size, true);
        }
    }
}

void DeviceState::storeLiveMode(std::size_t n, std::span<const std::uint8_t> name) {
    // The name goes into the working image first, so the live and stored copies agree. A shorter
    // name leaves later bytes of the old name in place. storedMode uses at, so n outside
    // 1..kStoredModes throws std::out_of_range.
    std::copy_n(name.begin(), std::min(name.size(), kNameSize), working.begin() + kNameOffset);
    system[kSbCurrentMode] = static_cast<std::uint8_t>(n);
    storedMode(n) = working;
    // When modes share one system block, the stored system blocks are left alone.
    if (perModeSystemBlocks != 0) {
        storedSystem(n) = system;
    }
}

MeterBytes DeviceState::meterLevels() const {
    // Fixed levels, once set, override the moving ones entirely.
    if (fixedMeterLevels)
        return *fixedMeterLevels;
    // Triangle waves over the lamp's lit range 110..200, each meter at its own phase.
    MeterBytes levels{};
    for (std::size_t i = 0; i < kMeterCount; ++i) {
        // Example: at tick 0, meter 0 has phase 0 and reports 110. Meter 4 has phase 92, so height
        // 88 and level 198.
        const std::uint32_t phase = (meterTick * 7u + static_cast<std::uint32_t>(i) * 23u) % 180u;
        const std::uint32_t height = phase <= 90 ? phase : 180 - phase;
        levels[i] = static_cast<std::uint8_t>(110 + height);
    }
    return levels;
}

bool loadPreset(DeviceState& state, std::span<const std::uint8_t> file, std::string& error) {
    // These lambdas copy without bounds checks, and each call below follows a length check that
    // guarantees the bytes exist.
    const auto systemAt = [&](std::size_t offset, SystemBytes& target) {
        std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(offset), kSystemSize,
                    target.begin());
    };
    const auto imageAt = [&](std::size_t offset, ImageBytes& target) {
        std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(offset), kImageSize, target.begin());
    };
    // A single-mode file replaces the system block and the working image. Stored modes are
    // untouched.
    if (file.size() == kSingleModeFileSize) {
        systemAt(0, state.system);
        imageAt(kSystemSize, state.working);
        return true;
    }
    // For any other length the state is left as it was, and error lists the three accepted sizes.
    if (file.size() != kBankFileSize && file.size() != kBankWithSystemsFileSize) {
        error = "wrong length " + std::to_string(file.size()) + " bytes; expected " +
                std::to_string(kSingleModeFileSize) + ", " + std::to_string(kBankFileSize) +
                " or " + std::to_string(kBankWithSystemsFileSize);
        return false;
    }
    systemAt(0, state.system);
    // The bank images follow the system block, one per mode. The single extra byte counted in
    // kBankFileSize is not read.
    for (std::size_t n = 1; n <= kStoredModes; ++n) {
        imageAt(kSystemSize + (n - 1) * kImageSize, state.storedMode(n));
    }
    if (file.size() == kBankWithSystemsFileSize) {
        for (std::size_t n = 1; n <= kStoredModes; ++n) {
            // System blocks are appended after the bank part, one per mode in order.
            systemAt(kBankFileSize + (n - 1) * kSystemSize, state.storedSystem(n));
        }
    } else {
        // The older layout keeps one system block, which belongs to mode 1.
        state.storedSystem(1) = state.system;
    }
    const std::uint8_t current = state.system[kSbCurrentMode];
    // When the current-mode byte is outside 1..kStoredModes, the working image keeps its previous
    // contents.
    if (current >= 1 && current <= kStoredModes) {
        state.working = state.storedMode(current);
    }
    return true;
}

bool loadPresetFile(DeviceState& state, const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    // The whole file is read at once. An empty file gives length 0, which loadPreset refuses.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    // Reaching end of file is not treated as failure; only a read error (bad) is.
    if (in.bad()) {
        error = "cannot read " + path;
        return false;
    }
    if (!loadPreset(state, bytes, error)) {
        // The path is prefixed to loadPreset's error, for example "p: wrong length 10 bytes;
        // expected ...".
        error = path + ": " + error;
        return false;
    }
    return true;
}

} // namespace kesmo::sim
