/*
 * Sets up the microphone page as a ChannelPairPage over Mic 1 and Mic 2. It supplies a pair
 * description with the two EQ channels, their image blocks, the link byte, the EQ bypass offset
 * and the link-copy function. It also supplies slider and combo tables that bind controls to byte
 * offsets in the base's target block. The base class does the binding and editing; this file adds
 * only the bilingual captions and the rule for which controls work in Easy mode.
 */
#include "pages/Mic_Dlg.h"

#include "controls/NumEdit.h"
#include "filters/CFStatic.h"
#include "model/DataConver.h"
#include "model/WorkingModel.h"

namespace kesmo {

namespace {

using namespace layout;

// The same ids appear in kPair and in the slider and combo tables, so the base matches the
// crossover sliders and slope combos in both places.
enum MicControl : int {
    kSyncButton = 1064,
    kHpfSlider = 3001,
    kLpfSlider = 3002,
    kHpfSlope = 3025,
    kLpfSlope = 3024,
};

// Rows name kTargetBlock instead of image::kMic1 or kMic2. The field names all say mic1, but the
// bytes come from whichever block the base resolves.
constexpr int kTargetBlock = ChannelPairPage::kTargetBlock;

// Mic 1 is the left channel with block kMic1, and Mic 2 is the right channel with block kMic2. The
// crossover ids are the same constants the tables below use.
const ChannelPairPage::Pair kPair{.templateId = 145,
                                  .left = kEqMic1,
                                  .right = kEqMic2,
                                  .leftBlock = image::kMic1,
                                  .rightBlock = image::kMic2,
                                  .linkByte = image::kMicLink,
                                  .eqBypass = mic::kEqBypass,
                                  .copyLink = copyMicLink,
                                  .graphKind = kGraphMic,
                                  .bands = Mic_Dlg::kBands,
                                  .bandWindowId = 3000,
                                  .graphId = 1295,
                                  .hpfSlider = kHpfSlider,
                                  .lpfSlider = kLpfSlider,
                                  .hpfSlope = kHpfSlope,
                                  .lpfSlope = kLpfSlope};

// Every row edits the shown microphone (Mic 1 while linked), compressor and gate included.
// clang-format off
const SliderRow kSliders[] = {
    {.sliderId = kHpfSlider, .labelId = 0, .field = "mic1.hpf.freq", .block = kTargetBlock, .offset = mic::kHpf + crossover::kFreq, .editId = 3031, .editKind = kEditFrequency},
    {.sliderId = kLpfSlider, .labelId = 0, .field = "mic1.lpf.freq", .block = kTargetBlock, .offset = mic::kLpf + crossover::kFreq, .editId = 3030, .editKind = kEditFrequency},
    {.sliderId = 3003, .labelId = 3045, .field = "mic1.micLevel", .block = kTargetBlock, .offset = mic::kMicLevel},
    {.sliderId = 3004, .labelId = 3049, .field = "mic1.gateThreshold", .block = kTargetBlock, .offset = mic::kGateThreshold},
    {.sliderId = 3005, .labelId = 3051, .field = "mic1.gateAttack", .block = kTargetBlock, .offset = mic::kGateAttack},
    {.sliderId = 3006, .labelId = 3053, .field = "mic1.gateRelease", .block = kTargetBlock, .offset = mic::kGateRelease},
    {.sliderId = 3007, .labelId = 3056, .field = "mic1.limitLevel", .block = kTargetBlock, .offset = mic::kLimitLevel},
    {.sliderId = 3008, .labelId = 3058, .field = "mic1.limitAttack", .block = kTargetBlock, .offset = mic::kLimitAttack},
    {.sliderId = 3009, .labelId = 3060, .field = "mic1.limitRelease", .block = kTargetBlock, .offset = mic::kLimitRelease},
    {.sliderId = 3010, .labelId = 3062, .field = "mic1.limitRatio", .block = kTargetBlock, .offset = mic::kLimitRatio},
    {.sliderId = 3011, .labelId = 0, .field = "mic1.highExciter.freq", .block = kTargetBlock, .offset = mic::kHighExciter + exciter::kFreq, .editId = 1023, .editKind = kEditFrequency},
    {.sliderId = 3012, .labelId = 0, .field = "mic1.lowExciter.freq", .block = kTargetBlock, .offset = mic::kLowExciter + exciter::kFreq, .editId = 1022, .editKind = kEditFrequency},
};
// Positional rows: control id, field name, block and byte offset. The two slope rows use the
// kHpfSlope and kLpfSlope ids given to kPair.
const ComboRow kCombos[] = {
    {kHpfSlope, "mic1.hpf.slope", kTargetBlock, mic::kHpf + crossover::kSlope},
    {kLpfSlope, "mic1.lpf.slope", kTargetBlock, mic::kLpf + crossover::kSlope},
    {1053, "mic1.feedback", kTargetBlock, mic::kFeedback},
    {3023, "mic1.lowExciter.harmonic", kTargetBlock, mic::kLowExciter + exciter::kHarmonic},
    {3020, "mic1.lowExciter.timbre", kTargetBlock, mic::kLowExciter + exciter::kTimbre},
    {3022, "mic1.highExciter.harmonic", kTargetBlock, mic::kHighExciter + exciter::kHarmonic},
    {3021, "mic1.highExciter.timbre", kTargetBlock, mic::kHighExciter + exciter::kTimbre},
};
// clang-format on

// EQ Bypass keeps its text in both languages.
constexpr PageText kTexts[] = {
    {1394, {"类型"_zh, "Type"_en}},
    {1395, {"增益(dB)"_zh, "Gain(dB)"_en}},
    {1396, {"频率(Hz)"_zh, "Freq(Hz)"_en}},
    {1397, {"Q值"_zh, "Q"_en}},
    {1064, {"同步"_zh, "SYNC"_en}},
    {1065, {"话筒1"_zh, "Mic 1"_en}},
    {1066, {"话筒2"_zh, "Mic 2"_en}},
    {1067, {"EQ 重置"_zh, "EQ Reset"_en}},
    {3041, {"高通"_zh, "HPF"_en}},
    {3043, {"低通"_zh, "LPF"_en}},
    {3044, {"话筒电平"_zh, "Mic Level"_en}},
    {3046, {"啸叫抑制"_zh, "Feedback"_en}},
    {3047, {"噪声门"_zh, "NoiseGate"_en}},
    {3048, {"启动电平"_zh, "Threshold"_en}},
    {3050, {"启动时间"_zh, "Attack Time"_en}},
    {3052, {"释放时间"_zh, "Release Time"_en}},
    {3063, {"低音激励"_zh, "Low Exciter"_en}},
    {3064, {"频率"_zh, "Freq"_en}},
    {3066, {"谐波量"_zh, "Harmonic"_en}},
    {3067, {"音品"_zh, "Timbre"_en}},
    {3054, {"压限器"_zh, "Limit"_en}},
    {3055, {"压限启动电平"_zh, "Limit Level"_en}},
    {3057, {"压限启动时间(Atk)"_zh, "Attack Time(Atk)"_en}},
    {3059, {"压限释放时间"_zh, "Release Time"_en}},
    {3061, {"压缩比例"_zh, "Ratio"_en}},
    {3068, {"高音激励"_zh, "High Exciter"_en}},
    {3069, {"频率"_zh, "Freq"_en}},
    {3071, {"谐波量"_zh, "Harmonic"_en}},
    {3072, {"音品"_zh, "Timbre"_en}},
};
// The two Harmonic captions, copied from kTexts, are applied again after each mode change.
constexpr PageText kHarmonicTexts[] = {
    {3066, {"谐波量"_zh, "Harmonic"_en}},
    {3071, {"谐波量"_zh, "Harmonic"_en}},
};

// Controls of Full mode only. The exciter frequency sliders stay usable in Easy mode; only
// their boxes are locked.
constexpr int kFullModeSliders[] = {3005, 3006, 3007, 3008, 3009, 3010};
// Besides the sync button, the list holds the value labels of the gate-timing and limiter rows,
// the exciter frequency boxes 1022 and 1023, and the two timbre combos. As a result, the value
// fields of the Full-mode sliders are locked as well.
constexpr int kFullModeControls[] = {kSyncButton, 3051, 3053, 3056, 3058, 3060,
                                     3062,        1022, 1023, 3020, 3021};

} // namespace

// Only passes the tables to the base class, which does the binding.
Mic_Dlg::Mic_Dlg(PageHost& host, QWidget* parent)
    : ChannelPairPage(kPair, host, parent, kSliders, kCombos) {}

std::span<const PageText> Mic_Dlg::texts() const {
    return kTexts;
}

// Enables or disables the Full-mode controls first, then applies the Harmonic captions again.
void Mic_Dlg::applyUiMode(int uiMode) {
    enableFullModeControls(uiMode, kFullModeSliders, kFullModeControls);
    applyTexts(kHarmonicTexts);
}

} // namespace kesmo
