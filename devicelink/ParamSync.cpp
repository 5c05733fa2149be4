/*
 * Keeps the processor in step with the parameter store, one change frame per step, from a table
 * built at compile time that maps each synchronised byte range (in the mode image, the edited
 * scene or the system block) to a command code, an index and a frame layout. ParamSync walks the
 * table in order, skips runs whose bytes equal the mirror with one compare, and composes the first
 * item whose masked bits differ; with nothing pending it requests meters. applyChangeFrame runs
 * the table backwards, matching a received frame to an item and writing its bytes into working
 * copy and mirror. The coverage and backlog queries read the same table.
 */
#include "devicelink/ParamSync.h"

#include "devicelink/Catalogue.h"

#include <algorithm>
#include <array>
#include <span>
#include <stdexcept>

namespace kesmo {

namespace {

using namespace layout;

// Where an item's offset points: the image, the edited scene (offset relative to its start)
// or the system block.
enum class Area : std::uint8_t { Image, Scene, System };

// How an item's bytes are laid out in the frame's data (v = its bytes, from byte 5 on).
enum class Shape : std::uint8_t {
    Indexed,     // index, v
    Bare,        // v
    ZeroFirst,   // index, 0, v
    ZeroAfter,   // index, v, 0
    HighNibble,  // v >> 4, 0, 0
    LowNibble,   // index, v & 15
    GateFlag,    // index, v (3 bytes), first byte nonzero
    ExciterFlag, // index, harmonic or timbre nonzero, v (4 bytes), five zeros
};

// One synchronised value: code and index name it on the wire, area and offset locate its width
// bytes, and length is fixed when the item is added, so a received frame's L helps pick the item.
struct SyncItem {
    std::uint8_t code;
    std::uint8_t index;
    Area area;
    Shape shape;
    std::uint16_t offset;
    std::uint8_t width;
    std::uint8_t length; // L of the change frame
    std::uint8_t mask;   // the bits of each byte that belong to the item
};

// Offset of the first data byte in a frame; the shapes above count their bytes from here.
constexpr std::size_t kData = 5;
// The longest change frame is L = 13, 17 bytes on the wire.
constexpr std::size_t kLongestChange = 17;
// Room for the table; add stops the build once it is full. spans has the same size because each
// span holds at least one item.
constexpr std::size_t kMaxItems = 416;
constexpr std::size_t kMaxWidth = dyneq::kSize; // the widest item

// The data length of a change frame for a shape; add stores this plus 2 as the item's L. For
// example an Indexed item of width 2 carries the index and two bytes, 3, so L = 5, while
// ExciterFlag gives 11, L = 13, whatever its width.
constexpr std::uint8_t dataBytes(Shape shape, std::size_t width) {
    switch (shape) {
    case Shape::Indexed:
        return static_cast<std::uint8_t>(1 + width);
    case Shape::Bare:
        return static_cast<std::uint8_t>(width);
    case Shape::ZeroFirst:
    case Shape::ZeroAfter:
    case Shape::HighNibble:
        return 3;
    case Shape::LowNibble:
        return 2;
    case Shape::GateFlag:
        return 5;
    case Shape::ExciterFlag:
        break;
    }
    return 11;
}

// Consecutive items of one area whose bytes together form one contiguous range: when the
// range is equal in working and mirror, the step skips all of them with one compare.
struct SyncSpan {
    // Items first .. end - 1 of the table; offset and width give the byte range they cover,
    // relative to the area's base just as the items' own offsets are.
    std::uint16_t first;
    std::uint16_t end;
    Area area;
    std::uint16_t offset;
    std::uint16_t width;
};

// Items in comparison order plus the spans that partition them: each pass of buildSpans starts a
// span where the last one ended, so every item falls in exactly one span.
struct SyncTable {
    std::array<SyncItem, kMaxItems> items{};
    std::size_t count = 0;
    std::array<SyncSpan, kMaxItems> spans{};
    std::size_t spanCount = 0;
    static constexpr std::size_t kSpanBox = 128; // the widest span

    // Groups each run of items into the longest prefix (of a few items) whose bytes form one
    // range, so that interleaved items such as level and sign bytes share one compare.
    constexpr void buildSpans() {
        // Only the next 31 items are tried as members of a span, which bounds the build's work.
        constexpr std::size_t kLookahead = 32;
        for (std::size_t i = 0; i < count;) {
            // A span starts as item i alone with its own range; lo and hi keep growing with each
            // candidate even when coverage fails, because a later item can fill the gap.
            std::size_t lo = items[i].offset, hi = lo + items[i].width, end = i + 1;
            std::size_t groupLo = lo, groupHi = hi;
            for (std::size_t j = i + 1; j < count && j < i + kLookahead; ++j) {
                if (items[j].area != items[i].area)
                    break;
                lo = std::min<std::size_t>(lo, items[j].offset);
                hi = std::max<std::size_t>(hi, items[j].offset + items[j].width);
                // Stops before a range wider than the coverage box, which also keeps coversRange's
                // indices inside its array.
                if (hi - lo > kSpanBox)
                    break;
                // Only a fully covered range moves the end. For a span starting at an output
                // channel's first level, the levels at rel, rel+2 .. rel+8 leave gaps until the
                // sign at rel+7 closes them (nine items, rel .. rel+8), and the sign at rel+9
                // extends it to ten.
                if (coversRange(i, j + 1, lo, hi)) {
                    end = j + 1;
                    groupLo = lo;
                    groupHi = hi;
                }
            }
            // Records the last fully covered group, not lo and hi, which may include a candidate
            // that left gaps.
            spans[spanCount++] = {static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(end),
                                  items[i].area, static_cast<std::uint16_t>(groupLo),
                                  static_cast<std::uint16_t>(groupHi - groupLo)};
            i = end;
        }
    }
    // Whether items first .. end - 1 together cover every byte of lo .. hi - 1.
    constexpr bool coversRange(std::size_t first, std::size_t end, std::size_t lo,
                               std::size_t hi) const {
        // Indices are relative to lo; callers keep hi - lo within kSpanBox, and lo and hi were
        // widened to hold every item of first .. end - 1.
        std::array<bool, kSpanBox> covered{};
        for (std::size_t n = first; n < end; ++n)
            for (std::size_t k = 0; k < items[n].width; ++k)
                covered[items[n].offset + k - lo] = true;
        return std::all_of(covered.begin(), covered.begin() + static_cast<std::ptrdiff_t>(hi - lo),
                           [](bool c) { return c; });
    }

    // The table is built at compile time: an item that does not fit stops the build.
    constexpr void add(CommandCode code, int index, Area area, std::size_t offset,
                       std::size_t width, Shape shape = Shape::Indexed) {
        // Reached during a constant evaluation, the throw makes kSyncTable's initialisation fail
        // to compile, so an overfull table or an item wider than Snapshot's buffer stops the
        // build.
        if (count == kMaxItems || width > kMaxWidth)
            throw std::length_error("synchroniser item table too small");
        // Nibble shapes share a byte: KeyShift owns the high four bits and InputLevel 0 the low
        // four of system::kSensitivityAndKey, so each compares and marks only its own half.
        const std::uint8_t mask = shape == Shape::HighNibble  ? 0xF0
                                  : shape == Shape::LowNibble ? 0x0F
                                                              : 0xFF;
        items[count++] = {static_cast<std::uint8_t>(code),
                          static_cast<std::uint8_t>(index),
                          area,
                          shape,
                          static_cast<std::uint16_t>(offset),
                          static_cast<std::uint8_t>(width),
                          static_cast<std::uint8_t>(dataBytes(shape, width) + 2),
                          mask};
    }
    constexpr void image(CommandCode code, int index, std::size_t offset, std::size_t width = 1,
                         Shape shape = Shape::Indexed) {
        add(code, index, Area::Image, offset, width, shape);
    }
    constexpr void scene(CommandCode code, int index, std::size_t offset, std::size_t width = 1,
                         Shape shape = Shape::Indexed) {
        add(code, index, Area::Scene, offset, width, shape);
    }
    constexpr void system(CommandCode code, int index, std::size_t offset,
                          Shape shape = Shape::Indexed) {
        add(code, index, Area::System, offset, 1, shape);
    }
};

// Offset of output channel c's record within a scene, the records being output::kSize apart.
constexpr std::size_t channelRel(int c) {
    return output::kSize * static_cast<std::size_t>(c);
}

// The items in the order of comparison.
constexpr SyncTable buildTable() {
    using C = CommandCode;
    // The order of the add calls is the order of comparison, so earlier items (the three volumes
    // first) go out first when several differ; it also places each crossover pair side by side,
    // which applyChangeFrame relies on.
    SyncTable t;
    constexpr std::size_t eA = image::kEchoA, eB = image::kEchoB, rv = image::kReverb;
    constexpr std::size_t m1 = image::kMic1, m2 = image::kMic2;
    constexpr std::size_t mL = image::kMusicLeft, mR = image::kMusicRight;

    t.system(C::Volume, 2, system::kEffectVolume);
    t.system(C::Volume, 1, system::kMicVolume);
    t.system(C::Volume, 0, system::kMusicVolume);

    struct LevelByte {
        C code;
        int index;
        std::size_t offset;
    };
    const LevelByte effectLevels[] = {
        {C::Level, 0, eA + echo::kRepeat},      {C::Level, 1, eA + echo::kWetVolume},
        {C::Sign, 1, eA + echo::kWetSign},      {C::Level, 2, eA + echo::kDryVolume},
        {C::Sign, 2, eA + echo::kDrySign},      {C::Level, 3, eB + echo::kRepeat},
        {C::Level, 4, eB + echo::kWetVolume},   {C::Sign, 4, eB + echo::kWetSign},
        {C::Level, 5, eB + echo::kDryVolume},   {C::Sign, 5, eB + echo::kDrySign},
        {C::Level, 6, rv + reverb::kWetVolume}, {C::Level, 7, rv + reverb::kDryVolume},
        {C::Sign, 6, rv + reverb::kWetSign},    {C::Sign, 7, rv + reverb::kDrySign},
    };
    for (const LevelByte& l : effectLevels)
        t.image(l.code, l.index, l.offset);
    // The device numbers the output channels in its own order for levels and signs.
    constexpr int deviceOrder[] = {kMainL,     kCenter, kSub,   kRearL,
                                   kSurroundL, kMainR,  kRearR, kSurroundR};
    for (int k = 0; k < kOutputChannels; ++k) {
        // Level and sign indices run 8 + 5k for the first five device positions (8, 13 .. 28, so
        // 28 .. 32 for k = 4) and 18 + 5k after them (43 for k = 5); deviceOrder[k] is the channel
        // whose bytes position k names.
        const int first = k <= 4 ? 8 + 5 * k : 18 + 5 * k;
        // Each channel's five level bytes lie two apart from output::kMusicLevel, each sign byte
        // directly after its level.
        const std::size_t rel = channelRel(deviceOrder[k]) + output::kMusicLevel;
        for (int j = 0; j < 5; ++j)
            t.scene(C::Level, first + j, rel + 2 * static_cast<std::size_t>(j));
        for (int j = 0; j < 5; ++j)
            t.scene(C::Sign, first + j, rel + 1 + 2 * static_cast<std::size_t>(j));
    }

    // Band records from scene 1's first channel on are stored scene-relative, so ParamSync reads
    // them at the edited scene; records before that point are mode image bytes.
    const std::size_t sceneStart = outputChannelOffset(1, 0);
    for (int i = 0; i < kWireBandCount; ++i) {
        const std::size_t at = bandRecord(i, 1);
        if (at >= sceneStart)
            t.scene(C::EqBand, i, at - sceneStart, eqband::kSize);
        else
            t.image(C::EqBand, i, at, eqband::kSize);
    }

    // High-pass record first; both travel under the same index.
    const std::size_t filterPairs[] = {mL + music::kHpf, mR + music::kHpf, m1 + mic::kHpf,
                                       m2 + mic::kHpf,   eA + echo::kHpf,  rv + reverb::kHpf,
                                       eB + echo::kHpf};
    // Each crossover index names two adjacent items, the second record starting crossover::kSize
    // after the first; index advances only on the second add.
    int index = 0;
    for (std::size_t hpf : filterPairs) {
        t.image(C::Crossover, index, hpf, crossover::kSize);
        t.image(C::Crossover, index++, hpf + crossover::kSize, crossover::kSize);
    }
    for (int c = 0; c < kOutputChannels; ++c) {
        t.scene(C::Crossover, index, channelRel(c) + output::kHpf, crossover::kSize);
        t.scene(C::Crossover, index++, channelRel(c) + output::kLpf, crossover::kSize);
    }
    // The two music main high-pass records are single records with indices of their own.
    t.image(C::Crossover, index++, mL + music::kMainMusicHpf, crossover::kSize);
    t.image(C::Crossover, index, mR + music::kMainMusicHpf, crossover::kSize);

    const std::size_t values16[] = {eA + echo::kPreDelay,   eA + echo::kRightPreDelay,
                                    eA + echo::kDelay,      eA + echo::kRightDelay,
                                    eB + echo::kPreDelay,   eB + echo::kRightPreDelay,
                                    eB + echo::kDelay,      eB + echo::kRightDelay,
                                    rv + reverb::kPreDelay, rv + reverb::kReverbTime};
    // Value16 indices continue from the image delays into the output channel delays.
    index = 0;
    for (std::size_t at : values16)
        t.image(C::Value16, index++, at, 2);
    for (int c = 0; c < kOutputChannels; ++c)
        t.scene(C::Value16, index++, channelRel(c) + output::kDelay, 2);

    // Only the left channel of each output pair carries a limiter.
    t.image(C::Limiter, 0, m1 + mic::kLimitLevel, 4);
    t.image(C::Limiter, 1, m2 + mic::kLimitLevel, 4);
    // Indices 0 and 1 are the mics and 2 .. 6 the five left channels, so the music left limiter
    // takes 7.
    index = 2;
    for (int c : {kMainL, kCenter, kSub, kRearL, kSurroundL})
        t.scene(C::Limiter, index++, channelRel(c) + output::kLimitLevel, 4);
    t.image(C::Limiter, index, mL + music::kLimitLevel, 4);

    for (int c = 0; c < kOutputChannels; ++c)
        t.scene(C::Mute, c, channelRel(c) + output::kMute, 1, Shape::ZeroAfter);

    // Index 0 is the low nibble of the byte whose high nibble KeyShift carries.
    t.system(C::InputLevel, 0, system::kSensitivityAndKey, Shape::LowNibble);
    t.image(C::InputLevel, 1, m1 + mic::kMicLevel);
    t.image(C::InputLevel, 2, m2 + mic::kMicLevel);
    index = 3;
    for (std::size_t at :
         {system::kVodGain, system::kBgmGain, system::kCoaxGain, system::kOptiGain})
        t.system(C::InputLevel, index++, at);

    const std::size_t bypasses[] = {
        mL + music::kEqBypass,    mL + music::kExtraBypass, mR + music::kEqBypass,
        mR + music::kExtraBypass, m1 + mic::kEqBypass,      m1 + mic::kExtraBypass,
        m2 + mic::kEqBypass,      m2 + mic::kExtraBypass,   eA + echo::kEqBypass,
        rv + reverb::kEqBypass,   eB + echo::kEqBypass};
    index = 0;
    for (std::size_t at : bypasses)
        t.image(C::Bypass, index++, at);
    for (int c = 0; c < kOutputChannels; ++c)
        t.scene(C::Bypass, index++, channelRel(c) + output::kEqBypass);

    index = 0;
    for (std::size_t at : {image::kMicLink, image::kMusicLink, image::kMainLink, image::kLink2708,
                           image::kRearLink, image::kSurroundLink})
        t.image(C::LinkFlag, index++, at);

    // The index counts through the left block's bands, then the right's.
    index = 0;
    for (std::size_t block : {mL, mR})
        for (std::size_t b = 0; b < music::kDynEqBands; ++b)
            t.image(C::DynEqBand, index++, block + music::kDynEq + dyneq::kSize * b, dyneq::kSize);

    t.image(C::Feedback, 0, m1 + mic::kFeedback, 1, Shape::ZeroFirst);
    t.image(C::Feedback, 1, m2 + mic::kFeedback, 1, Shape::ZeroFirst);
    // HighNibble and Bare frames carry no index, so applyChangeFrame matches these items by code
    // and length alone.
    t.system(C::KeyShift, 0, system::kSensitivityAndKey, Shape::HighNibble);
    t.system(C::InputSelect, 0, system::kInputSelect, Shape::Bare);

    t.image(C::NoiseGate, 0, m1 + mic::kGateThreshold, 3, Shape::GateFlag);
    t.image(C::NoiseGate, 1, m2 + mic::kGateThreshold, 3, Shape::GateFlag);
    t.image(C::NoiseGate, 2, mL + music::kGateThreshold, 3, Shape::GateFlag);

    const std::size_t exciters[] = {mL + music::kHighExciter, mR + music::kHighExciter,
                                    m1 + mic::kHighExciter,   m2 + mic::kHighExciter,
                                    mL + music::kLowExciter,  mR + music::kLowExciter,
                                    m1 + mic::kLowExciter,    m2 + mic::kLowExciter};
    index = 0;
    for (std::size_t at : exciters)
        t.image(C::Exciter, index++, at, exciter::kSize, Shape::ExciterFlag);

    t.system(C::MaxVolume, 0, system::kMusicMaxVolume);
    t.system(C::MaxVolume, 1, system::kMicMaxVolume);
    t.system(C::MaxVolume, 2, system::kEffectMaxVolume);
    t.system(C::Phantom, 0, system::kRearMicPhantom, Shape::Bare);
    t.system(C::Infrared, 0, system::kInfrared, Shape::Bare);
    t.image(C::SceneSelect, 0, image::kSceneSelect, 1, Shape::Bare);
    // Spans are built last, over the finished item list.
    t.buildSpans();
    return t;
}

// A constexpr variable, so the whole table, spans included, is fixed during compilation.
constexpr SyncTable kSyncTable = buildTable();

// The working bytes of one item, read once: the frame carries them and the mirror takes
// them, so a page edit landing in between stays a difference for the next step.
struct Snapshot {
    std::array<std::uint8_t, kMaxWidth> bytes{};

    // Copies every byte of the item but reports a difference only in its mask bits, so a change in
    // the other nibble of a shared byte is left to the item that owns it.
    template <std::size_t N>
    bool read(const SyncItem& item, const ByteImage<N>& working, const ByteImage<N>& mirror,
              std::size_t offset) {
        bool differ = false;
        for (std::size_t i = 0; i < item.width; ++i) {
            bytes[i] = working.byte(offset + i);
            differ |= ((bytes[i] ^ mirror.byte(offset + i)) & item.mask) != 0;
        }
        return differ;
    }
    // Writes only the mask bits of the snapshot into `mirror`, keeping its other bits;
    // applyChangeFrame uses it on the working copy as well.
    template <std::size_t N>
    void markSynchronised(const SyncItem& item, ByteImage<N>& mirror, std::size_t offset) const {
        const auto keep = static_cast<std::uint8_t>(~item.mask);
        for (std::size_t i = 0; i < item.width; ++i)
            mirror.setByte(offset + i, static_cast<std::uint8_t>((mirror.byte(offset + i) & keep) |
                                                                 (bytes[i] & item.mask)));
    }
};

// Clears every byte up to the end of the longest change frame, so a short frame composed after a
// longer one has zeros, not old bytes, in the positions its shape leaves untouched (ZeroFirst's
// second byte, ExciterFlag's trailing five).
void startFrame(Frame& staging, std::uint8_t code, std::uint8_t length) {
    std::fill(staging.data() + 4, staging.data() + kLongestChange, std::uint8_t{0});
    staging.setLength(length);
    staging.setCode(code);
}

// Lays the snapshot out as the item's shape says and seals it with the checksum. A GateFlag item
// of width 3 gives data index, v0, v1, v2 and then 1 when v0 is nonzero, five bytes, L = 7.
void compose(Frame& f, const SyncItem& item, const Snapshot& v) {
    startFrame(f, item.code, item.length);
    std::uint8_t* data = f.data() + kData;
    auto copy = [&](std::size_t at) { std::copy_n(v.bytes.begin(), item.width, data + at); };
    switch (item.shape) {
    case Shape::Indexed:
        data[0] = item.index;
        copy(1);
        break;
    case Shape::Bare:
        copy(0);
        break;
    case Shape::ZeroFirst:
        data[0] = item.index;
        data[2] = v.bytes[0];
        break;
    case Shape::ZeroAfter:
        data[0] = item.index;
        data[1] = v.bytes[0];
        break;
    case Shape::HighNibble:
        data[0] = static_cast<std::uint8_t>(v.bytes[0] >> 4);
        break;
    case Shape::LowNibble:
        data[0] = item.index;
        data[1] = static_cast<std::uint8_t>(v.bytes[0] & 0x0F);
        break;
    case Shape::GateFlag:
        data[0] = item.index;
        copy(1);
        data[1 + item.width] = v.bytes[0] != 0 ? 1 : 0;
        break;
    case Shape::ExciterFlag:
        data[0] = item.index;
        data[1] = v.bytes[exciter::kHarmonic] != 0 || v.bytes[exciter::kTimbre] != 0 ? 1 : 0;
        copy(2);
        break;
    }
    frameChecksum(f);
}

// Returns false, touching nothing, when the masked bits agree; otherwise the frame, the mirror and
// the acknowledgement expectation all take the same snapshot, system items flagged as such.
template <std::size_t N>
bool syncItem(Frame& staging, const SyncItem& item, const ByteImage<N>& working,
              ByteImage<N>& mirror, std::size_t offset, AcknowledgedCopy& acknowledged) {
    Snapshot v;
    if (!v.read(item, working, mirror, offset))
        return false;
    compose(staging, item, v);
    v.markSynchronised(item, mirror, offset);
    acknowledged.expect(staging, item.area == Area::System, offset,
                        std::span<const std::uint8_t>(v.bytes.data(), item.width), item.mask);
    return true;
}

} // namespace

// Scene items are compared at the scene being edited only, so differences in the other scenes are
// not sent by this step.
int ParamSync(Frame& staging, ParamStore& store, LinkState& link) {
    const SyncTable& table = kSyncTable;
    const std::size_t sceneBase = outputChannelOffset(editedScene(store), 0);
    auto base = [&](Area area) { return area == Area::Scene ? sceneBase : 0; };
    for (std::size_t s = 0; s < table.spanCount; ++s) {
        const SyncSpan& span = table.spans[s];
        // Whole bytes are compared here, so a span that differs may still send nothing when only
        // bits outside its items' masks differ; the loop then moves to the next span.
        const bool same =
            span.area == Area::System
                ? store.workingSystem.sameAs(store.mirrorSystem, span.offset, span.width)
                : store.working.sameAs(store.mirror, base(span.area) + span.offset, span.width);
        if (same)
            continue;
        for (std::size_t n = span.first; n < span.end; ++n) {
            const SyncItem& item = table.items[n];
            const bool sent = item.area == Area::System
                                  ? syncItem(staging, item, store.workingSystem, store.mirrorSystem,
                                             item.offset, link.acknowledged)
                                  : syncItem(staging, item, store.working, store.mirror,
                                             base(item.area) + item.offset, link.acknowledged);
            // One change per step: the first item sent ends the step and later differences wait
            // for later steps.
            if (sent)
                return 1;
        }
    }

    // Nothing to send: poll the meters, levels and limits in turn.
    const bool limits = link.lamps.alternation.load(std::memory_order_relaxed) != 0;
    link.lamps.alternation.store(limits ? 0 : 1, std::memory_order_relaxed);
    const std::uint8_t scene = store.working.byte(image::kSceneSelect);
    startFrame(
        staging,
        static_cast<std::uint8_t>(limits ? CommandCode::MeterLimits : CommandCode::MeterLevels), 3);
    // The request's single data byte (L = 3) is the working scene select, which the mirror and the
    // acknowledgement then record as a change of that byte would be.
    staging[kData] = scene;
    store.mirror.setByte(image::kSceneSelect, scene);
    frameChecksum(staging);
    link.acknowledged.expect(staging, false, image::kSceneSelect,
                             std::span<const std::uint8_t>(&scene, 1), 0xFF);
    return 1;
}

namespace {

// Per scene, which image bytes the items cover.
using Coverage = std::array<std::array<bool, kModeImageSize>, kScenes>;

// Scene items are marked at each scene's own base; system items are skipped because they are not
// image bytes.
Coverage buildCoverage() {
    Coverage out{};
    for (int scene = 1; scene <= kScenes; ++scene) {
        const std::size_t sceneBase = outputChannelOffset(scene, 0);
        auto& bytes = out[static_cast<std::size_t>(scene - 1)];
        for (std::size_t n = 0; n < kSyncTable.count; ++n) {
            const SyncItem& item = kSyncTable.items[n];
            if (item.area == Area::System)
                continue;
            const std::size_t at = item.offset + (item.area == Area::Scene ? sceneBase : 0);
            for (std::size_t k = 0; k < item.width; ++k)
                bytes[at + k] = true;
        }
    }
    return out;
}

// Whether the shape puts the item's index in the first data byte.
bool hasIndex(Shape shape) {
    return shape != Shape::Bare && shape != Shape::HighNibble;
}

// Where a shape puts the item's bytes in a change frame's data.
constexpr std::size_t valueAt(Shape shape) {
    switch (shape) {
    case Shape::Bare:
    case Shape::HighNibble:
        return 0;
    case Shape::ZeroFirst:
    case Shape::ExciterFlag:
        return 2;
    default:
        return 1;
    }
}

// The item's bytes as a change frame's data carries them (mask bits only).
Snapshot decode(const SyncItem& item, const std::uint8_t* data) {
    Snapshot v;
    std::copy_n(data + valueAt(item.shape), item.width, v.bytes.begin());
    if (item.shape == Shape::HighNibble)
        v.bytes[0] = static_cast<std::uint8_t>(v.bytes[0] << 4);
    return v;
}

// Two items a frame cannot tell apart by code, index and length.
bool sameSlot(const SyncItem& a, const SyncItem& b) {
    return a.code == b.code && a.index == b.index && a.length == b.length;
}

} // namespace

// The first item in table order whose code and length match, and whose index matches when its
// shape carries one, takes the frame.
bool applyChangeFrame(const Frame& frame, ParamStore& store, AcknowledgedCopy* acknowledged) {
    const std::uint8_t* data = frame.data() + kData;
    for (std::size_t n = 0; n < kSyncTable.count; ++n) {
        const SyncItem* item = &kSyncTable.items[n];
        if (item->code != frame.code() || item->length != frame.length() ||
            (hasIndex(item->shape) && item->index != data[0]))
            continue;
        const Snapshot v = decode(*item, data);
        // Both records of a crossover pair travel under one index; the kind byte says which.
        if (n + 1 < kSyncTable.count && sameSlot(kSyncTable.items[n + 1], *item) &&
            v.bytes[crossover::kKind] == 1)
            item = &kSyncTable.items[n + 1];
        // System items use their offset as it stands; scene items land at the edited scene.
        const bool system = item->area == Area::System;
        const std::size_t offset =
            item->offset +
            (item->area == Area::Scene ? outputChannelOffset(editedScene(store), 0) : 0);
        if (system) {
            v.markSynchronised(*item, store.workingSystem, offset);
            v.markSynchronised(*item, store.mirrorSystem, offset);
        } else {
            // The processor copies the left member over the right one when a link goes off.
            const bool linkOff = item->code == static_cast<std::uint8_t>(CommandCode::LinkFlag) &&
                                 store.working.byte(offset) != 0 && v.bytes[0] == 0;
            v.markSynchronised(*item, store.working, offset);
            v.markSynchronised(*item, store.mirror, offset);
            // The copy runs after the flag is written, for the link whose flag sits at this
            // offset.
            if (linkOff)
                for (const Link link :
                     {Link::Mic, Link::Music, Link::Main, Link::Rear, Link::Surround})
                    if (linkFlagOffset(link) == offset)
                        linkCopy(store, link);
        }
        // The expectation is registered only when the caller passes a copy to hold it.
        if (acknowledged != nullptr)
            acknowledged->expect(frame, system, offset,
                                 std::span<const std::uint8_t>(v.bytes.data(), item->width),
                                 item->mask);
        return true;
    }
    return false;
}

bool syncComparesImageByte(std::size_t offset, int editedScene) {
    // Built on the first call and shared afterwards; an offset outside the image or a scene
    // outside 1 .. kScenes gives false.
    static const Coverage coverage = buildCoverage();
    if (offset >= kModeImageSize || editedScene < 1 || editedScene > kScenes)
        return false;
    return coverage[static_cast<std::size_t>(editedScene - 1)][offset];
}

// Counts items, not bytes or spans, over the whole table without the span skip: an item's first
// differing masked byte counts it and ends its scan, so a gate threshold with all three bytes
// changed counts once, while two nibble items sharing a byte count separately.
std::size_t pendingSyncItems(const ParamStore& store) {
    const std::size_t sceneBase = outputChannelOffset(editedScene(store), 0);
    std::size_t pending = 0;
    for (std::size_t n = 0; n < kSyncTable.count; ++n) {
        const SyncItem& item = kSyncTable.items[n];
        for (std::size_t k = 0; k < item.width; ++k) {
            const bool system = item.area == Area::System;
            const std::size_t at = item.offset + k + (item.area == Area::Scene ? sceneBase : 0);
            const std::uint8_t w = system ? store.workingSystem.byte(at) : store.working.byte(at);
            const std::uint8_t m = system ? store.mirrorSystem.byte(at) : store.mirror.byte(at);
            if (((w ^ m) & item.mask) != 0) {
                ++pending;
                break;
            }
        }
    }
    return pending;
}

} // namespace kesmo
