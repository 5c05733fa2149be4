/*
 * Builds and maintains the parameter store's working mode image. initialiseModel zeroes it and
 * writes each non-zero default block by block, using linkCopy and copyWithin to fill paired blocks
 * and later scenes from the ones just set. It then rebinds the band sets, selects scene 1, writes
 * the system block and marks the result as the reference. The other calls copy the working image
 * into the mirror, replay set link flags through linkCopy, and reset one EQ channel to peaking
 * bands. Band sets are rebound through the registered BandSetBinder only when one is present, so
 * their filters follow the bytes that changed.
 */
#include "model/WorkingModel.h"

#include "model/DataConver.h"
#include "model/ReferenceCopy.h"

#include <initializer_list>
#include <system_error>

namespace kesmo {

using namespace layout;

namespace {

constexpr std::uint8_t kUnityGain = 120;
constexpr std::uint8_t kDefaultQ = 10;
constexpr std::uint8_t kTypeBypassed = 0;
constexpr std::uint8_t kTypePeaking = 1;
constexpr std::uint16_t kTopFrequencyCode = 361;
constexpr std::uint8_t kDynEqReserved9 = 1;
constexpr std::uint8_t kEffectMaxVolume = 70;
constexpr std::uint8_t kMicMaxVolume = 84;
constexpr std::uint8_t kMusicMaxVolume = 84;
constexpr std::uint8_t kStartKeyShift = 14;

std::uint16_t frequencyCode(double hz) {
    // Narrows nearestFrequencyCode's result to the 16-bit code the band views take.
    return static_cast<std::uint16_t>(nearestFrequencyCode(hz));
}

// Gives every band bandAt(0..N-1) its default frequency, 0 dB, Q code 10 and the given type.
template <class BandAt, std::size_t N>
void setBands(BandAt bandAt, const double (&hz)[N], std::uint8_t type) {
    // N is deduced from the array, so each table yields exactly as many bands as it lists
    // frequencies. bandAt must return a view whose set takes frequency, gain, Q and type.
    for (std::size_t i = 0; i < N; ++i)
        bandAt(i).set(frequencyCode(hz[i]), kUnityGain, kDefaultQ, type);
}

template <class BandAt> void setExtraBands(BandAt bandAt) {
    // Every extra band gets the same frequency, kExtraBandHz, and starts bypassed.
    for (std::size_t i = 0; i < kExtraBandCount; ++i)
        bandAt(i).set(frequencyCode(kExtraBandHz), kUnityGain, kDefaultQ, kTypeBypassed);
}

// The defaults below name only non-zero values: initialiseModel starts from a zeroed image.
void setPassLpf(CrossoverView lpf) {
    lpf.set(1, kTopFrequencyCode, 0);
}

void setMusicLeftDefaults(ModeImage& w) {
    MusicBlockView m = musicLeft(w);
    setBands([&](std::size_t i) { return m.eq(i); }, kMusicBandHz, kTypeBypassed);
    setExtraBands([&](std::size_t i) { return m.extraBand(i); });
    setPassLpf(m.lpf());
    m.mainMusicHpf().set(0, 0, 1);
    setBands([&](std::size_t i) { return m.dynEq(i).band(); }, kDynEqBandHz, kTypeBypassed);
    for (std::size_t i = 0; i < music::kDynEqBands; ++i)
        m.dynEq(i).setReserved9(kDynEqReserved9);
    m.lowExciter().setFreq(kTopFrequencyCode);
}

void setMic1Defaults(ModeImage& w) {
    MicBlockView m = mic1(w);
    setBands([&](std::size_t i) { return m.eq(i); }, kMicBandHz, kTypeBypassed);
    setExtraBands([&](std::size_t i) { return m.extraBand(i); });
    setPassLpf(m.lpf());
    m.lowExciter().setFreq(kTopFrequencyCode);
}

template <class EffectView> void setEffectDefaults(EffectView e) {
    setBands([&](std::size_t i) { return e.eq(i); }, kEffectBandHz, kTypeBypassed);
    setPassLpf(e.lpf());
}

void setOutputDefaults(ModeImage& w) {
    // Only scene 1's Main Left channel is set field by field. The first loop copies it over
    // channels 1 to kOutputChannels-1 of scene 1. Only after that is the whole of scene 1 copied
    // into scenes 2 to kScenes, so every scene and channel ends up equal; reversing the two loops
    // would leave later scenes with one set channel.
    OutputChannelView c = outputChannel(w, 1, kMainL);
    setBands([&](std::size_t i) { return c.eq(i); }, kOutputBandHz, kTypeBypassed);
    setPassLpf(c.lpf());
    for (int k = 1; k < kOutputChannels; ++k)
        w.copyWithin(c.offset(), outputChannelOffset(1, k), output::kSize);
    for (int s = 2; s <= kScenes; ++s)
        w.copyWithin(outputChannelOffset(1, 0), outputChannelOffset(s, 0), image::kSceneSize);
}

void writePassword(SystemBlock& sb, std::size_t offset, const char* text, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        sb.setByte(offset + i, static_cast<std::uint8_t>(text[i]));
}

void setSystemDefaults(SystemBlock& sb) {
    sb.setByte(system::kCurrentMode, 0);
    sb.setByte(system::kEffectVolume, 0);
    sb.setByte(system::kMicVolume, 0);
    sb.setByte(system::kMusicVolume, 0);
    sb.setByte(system::kEffectMaxVolume, kEffectMaxVolume);
    sb.setByte(system::kMicMaxVolume, kMicMaxVolume);
    sb.setByte(system::kMusicMaxVolume, kMusicMaxVolume);
    sb.setByte(system::kRearMicPhantom, 0);
    sb.setByte(system::kInputSelect, 0);
    // The low nibble is kept from whatever the system block held, since that block is not zeroed
    // first. The high nibble becomes kStartKeyShift, so a byte of 0x23 turns into 0xE3.
    const std::uint8_t sensitivity = sb.byte(system::kSensitivityAndKey) & 0x0F;
    sb.setByte(system::kSensitivityAndKey,
               static_cast<std::uint8_t>(kStartKeyShift << 4) | sensitivity);
    // The range is inclusive: kVodGain, kInfrared and every byte between them are cleared.
    for (std::size_t i = system::kVodGain; i <= system::kInfrared; ++i)
        sb.setByte(i, 0);
    // Each static_assert ties its literal's length, less the terminating NUL, to the field size.
    // writePassword therefore copies exactly the characters and never the terminator.
    static_assert(sizeof kPlaceholderPanelPassword - 1 == system::kPanelPasswordSize);
    static_assert(sizeof kPlaceholderSystemPassword - 1 == system::kSystemPasswordSize);
    writePassword(sb, system::kPanelPassword, kPlaceholderPanelPassword,
                  system::kPanelPasswordSize);
    writePassword(sb, system::kSystemPassword, kPlaceholderSystemPassword,
                  system::kSystemPasswordSize);
}

void rebindAll(const ParamStore& store) {
    // Both rebind helpers do nothing while no binder is registered, so the image can change before
    // any band sets exist.
    if (BandSetBinder* b = bandSetBinder(store))
        b->rebindAll();
}

void rebindChannels(const ParamStore& store, std::initializer_list<int> channels) {
    if (BandSetBinder* b = bandSetBinder(store))
        for (int c : channels)
            b->rebindChannel(c);
}

// The output pairs by the EqChannel of their right member.
struct OutputPair {
    int eqChannel;
    int right;
    Link link;
};
// copyOutputLink matches its pair argument against eqChannel, so callers pass the right member's
// EqChannel. Any other value copies nothing.
constexpr OutputPair kOutputPairs[] = {
    {kEqOutputFirst + static_cast<int>(kMainR), kMainR, Link::Main},
    {kEqOutputFirst + static_cast<int>(kRearR), kRearR, Link::Rear},
    {kEqOutputFirst + static_cast<int>(kSurroundR), kSurroundR, Link::Surround},
};

void copyOutputPair(ParamStore& store, const OutputPair& pair, bool rebind) {
    linkCopy(store, pair.link);
    if (!rebind)
        return;
    // With rebind, the right channel is rebound in every scene from 1 to kScenes, not only the
    // edited one.
    if (BandSetBinder* b = bandSetBinder(store))
        for (int s = 1; s <= kScenes; ++s)
            b->rebindOutputChannel(s, pair.right);
}

// Sets the fixed order in which applyWorkingLinks and applyStoredModeLinks replay the link flags.
constexpr Link kLinkOrder[] = {Link::Mic, Link::Music, Link::Main, Link::Rear, Link::Surround};

} // namespace

void setBandSetBinder(ParamStore& store, BandSetBinder* binder) {
    store.binder.store(binder);
}

BandSetBinder* bandSetBinder(const ParamStore& store) {
    return store.binder.load();
}

PresetFolders presetFolders(const ParamStore& store) {
    return store.presetFolders;
}

void initialiseModel(ParamStore& store) {
    std::error_code ec;
    // current_path is called with an error code, so a failure falls back to "." instead of
    // throwing.
    std::filesystem::path cwd = std::filesystem::current_path(ec);
    initialiseModel(store, ec ? std::filesystem::path(".") : cwd);
}

void initialiseModel(ParamStore& store, const std::filesystem::path& workingDirectory) {
    ModeImage& w = store.working;
    // Everything without a non-zero default starts at 0 (the mode name included), whatever
    // the image held before.
    w.fill(0);
    setMusicLeftDefaults(w);
    // linkCopy runs right after the block's own defaults so that it copies those values. Echo B
    // and the spare reverb are filled from echo A and the reverb block by copyWithin in the same
    // way.
    linkCopy(w, Link::Music);
    setMic1Defaults(w);
    linkCopy(w, Link::Mic);
    setEffectDefaults(echoA(w));
    w.copyWithin(image::kEchoA, image::kEchoB, echo::kSize);
    setEffectDefaults(reverbBlock(w));
    w.copyWithin(image::kReverb, image::kSpareReverb, reverb::kSize);
    setOutputDefaults(w);
    // The band sets are rebound to the fresh bytes before setScene. setSystemDefaults then works
    // on workingSystem, which w.fill(0) did not clear.
    rebindAll(store);
    setScene(store, 1);
    setSystemDefaults(store.workingSystem);
    // The defaults hold no edits: nothing is at stake before the first one.
    markReference(store);
    // Nothing is created at start: files saved in a working directory's MusicFile stay where
    // they are, and the dialogs create their folder on the first save.
    store.presetFolders = presetFoldersIn(workingDirectory / "MusicFile");
}

void takeOverImage(ParamStore& store, bool withSystemBlock) {
    // The mirror always takes the working image. With the system block, the system mirror follows
    // and the band sets are left alone; otherwise they are rebound.
    store.mirror.assign(store.working);
    if (withSystemBlock) {
        store.mirrorSystem.assign(store.workingSystem);
        return;
    }
    rebindAll(store);
}

void takeOverImageFromDevice(ParamStore& store) {
    // Unlike takeOverImage, this touches neither the system mirror nor the band sets.
    store.mirror.assign(store.working);
}

void rebindBandSets(ParamStore& store) {
    rebindAll(store);
}

void copyMusicLink(ParamStore& store, bool rebind) {
    linkCopy(store, Link::Music);
    if (rebind)
        rebindChannels(store, {kEqMusicRight, kEqDynMusicRight, kEqDynMusicLeft});
}

void copyMicLink(ParamStore& store, bool rebind) {
    linkCopy(store, Link::Mic);
    if (rebind)
        rebindChannels(store, {kEqMic2});
}

void copyOutputLink(ParamStore& store, int pair, bool rebind) {
    for (const OutputPair& p : kOutputPairs)
        if (p.eqChannel == pair)
            copyOutputPair(store, p, rebind);
}

void applyWorkingLinks(ParamStore& store) {
    for (Link link : kLinkOrder) {
        // Only a flag byte of exactly 1 counts here. Mic and Music copy through their own helpers
        // and the output links through their matching pair, each with rebinding.
        if (store.working.byte(linkFlagOffset(link)) != 1)
            continue;
        if (link == Link::Mic)
            copyMicLink(store, true);
        else if (link == Link::Music)
            copyMusicLink(store, true);
        for (const OutputPair& p : kOutputPairs)
            if (p.link == link)
                copyOutputPair(store, p, true);
    }
}

void applyStoredModeLinks(ParamStore& store) {
    for (ModeImage& image : store.storedModes)
        for (Link link : kLinkOrder)
            if (image.byte(linkFlagOffset(link)) == 1)
                linkCopy(image, link);
}

void resetEq(ParamStore& store, int eqChannel) {
    ModeImage& w = store.working;
    // Unlike the bypassed defaults of initialiseModel, a reset makes every band peaking at its
    // default frequency, with kUnityGain and kDefaultQ.
    const auto reset = [](auto bandAt, const auto& hz) { setBands(bandAt, hz, kTypePeaking); };
    switch (eqChannel) {
    case kEqMusicLeft:
    case kEqMusicRight: {
        MusicBlockView m = eqChannel == kEqMusicLeft ? musicLeft(w) : musicRight(w);
        reset([&](std::size_t i) { return m.eq(i); }, kMusicBandHz);
        break;
    }
    case kEqMic1:
    case kEqMic2: {
        MicBlockView m = eqChannel == kEqMic1 ? mic1(w) : mic2(w);
        reset([&](std::size_t i) { return m.eq(i); }, kMicBandHz);
        break;
    }
    case kEqEchoA:
    case kEqEchoB: {
        EchoBlockView e = eqChannel == kEqEchoA ? echoA(w) : echoB(w);
        reset([&](std::size_t i) { return e.eq(i); }, kEffectBandHz);
        break;
    }
    case kEqReverb: {
        ReverbBlockView r = reverbBlock(w);
        reset([&](std::size_t i) { return r.eq(i); }, kEffectBandHz);
        break;
    }
    case kEqDynMusicLeft:
    case kEqDynMusicRight: {
        MusicBlockView m = eqChannel == kEqDynMusicLeft ? musicLeft(w) : musicRight(w);
        reset([&](std::size_t i) { return m.dynEq(i).band(); }, kDynEqBandHz);
        break;
    }
    default: {
        // An EqChannel that matches no case and lies outside the output range returns before any
        // rebind. An output channel is reset only in the edited scene: kEqOutputFirst + 2 resets
        // channel 2 there.
        if (eqChannel < kEqOutputFirst || eqChannel >= kEqOutputFirst + kOutputChannels)
            return;
        OutputChannelView c = outputChannel(w, editedScene(store), eqChannel - kEqOutputFirst);
        reset([&](std::size_t i) { return c.eq(i); }, kOutputBandHz);
        break;
    }
    }
    // Only the reset channel is rebound.
    rebindChannels(store, {eqChannel});
}

} // namespace kesmo
