/*
 * Builds the Music page on ChannelPairPage: one Pair description plus slider, combo and caption
 * tables. The base is handed kPair and the two binding tables. It calls back resolveBlock for the
 * rows whose block is kMusicLeftBlock or kSystemBlock, and texts for captions. Rows naming
 * kTargetBlock are given to the base unchanged. applyUiMode switches the Full-mode-only controls
 * listed here and reapplies two captions. toggleMusicLink flips this page's link byte through the
 * shared toggleLinkFlag, with copyMusicLink as the copier.
 */
#include "pages/MusicDlg.h"

#include "controls/NumEdit.h"
#include "filters/CFStatic.h"
#include "model/DataConver.h"
#include "model/WorkingModel.h"
#include "pages/PageHost.h"

namespace kesmo {

namespace {

using namespace layout;

// Control ids that both kPair and the tables below name, so a slider or slope combo is bound once
// and the base can find the same id for its graph and buttons.
enum MusicControl : int {
    kSyncButton = 1064,
    kLeftButton = 1065,
    kRightButton = 1066,
    kResetButton = 1067,
    kBypassButton = 1068,
    kHpfSlider = 1076,
    kLpfSlider = 1079,
    kHpfSlope = 1053,
    kLpfSlope = 1054,
};

// Blocks the rows of the binding tables name besides the target.
enum MusicBlock : int { kMusicLeftBlock = 1, kSystemBlock };
// Rows tagged with this block are resolved by ChannelPairPage, so they follow whichever channel is
// shown or linked rather than a fixed block.
constexpr int kTargetBlock = ChannelPairPage::kTargetBlock;

// Describes the left/right pair to the base: the template to build, the model blocks of each
// channel and their image offsets, the link byte and its copier, the EQ bypass offset, the graph
// and band window, and the crossover sliders and slope combos it drives.
const ChannelPairPage::Pair kPair{.templateId = 135,
                                  .left = kEqMusicLeft,
                                  .right = kEqMusicRight,
                                  .leftBlock = image::kMusicLeft,
                                  .rightBlock = image::kMusicRight,
                                  .linkByte = image::kMusicLink,
                                  .eqBypass = music::kEqBypass,
                                  .copyLink = copyMusicLink,
                                  .graphKind = kGraphMusic,
                                  .bands = MusicDlg::kBands,
                                  .bandWindowId = 1029,
                                  .graphId = 1292,
                                  .hpfSlider = kHpfSlider,
                                  .lpfSlider = kLpfSlider,
                                  .hpfSlope = kHpfSlope,
                                  .lpfSlope = kLpfSlope};

// The key value sits in the top four bits of the shared system byte. Reading 0x35 gives (0x35 &
// 0xF0) >> 4 = 3. Writing 7 keeps the low nibble 0x05 and stores 0x75.
constexpr FieldBits kKeyBits{0xF0, 4};

// Sliders with their labels or frequency boxes. The limiter and gate rows are Music Left's
// bytes whichever channel is shown; the others follow the shown (or linked) channel.
// clang-format off
const SliderRow kSliders[] = {
    {.sliderId = 1038, .labelId = 1037, .field = "musicLeft.limitLevel", .block = kMusicLeftBlock, .offset = music::kLimitLevel},
    {.sliderId = 1081, .labelId = 1039, .field = "musicLeft.limitAttack", .block = kMusicLeftBlock, .offset = music::kLimitAttack},
    {.sliderId = 1041, .labelId = 1040, .field = "musicLeft.limitRelease", .block = kMusicLeftBlock, .offset = music::kLimitRelease},
    {.sliderId = 1042, .labelId = 1043, .field = "musicLeft.limitRatio", .block = kMusicLeftBlock, .offset = music::kLimitRatio},
    {.sliderId = 1047, .labelId = 1046, .field = "musicLeft.gateThreshold", .block = kMusicLeftBlock, .offset = music::kGateThreshold},
    {.sliderId = 1050, .labelId = 1049, .field = "musicLeft.gateAttack", .block = kMusicLeftBlock, .offset = music::kGateAttack},
    {.sliderId = 1080, .labelId = 1052, .field = "musicLeft.gateRelease", .block = kMusicLeftBlock, .offset = music::kGateRelease},
    {.sliderId = 1387, .labelId = 1386, .field = "system.sensitivityAndKey", .block = kSystemBlock, .offset = system::kSensitivityAndKey, .bits = kKeyBits},
    {.sliderId = 1069, .labelId = 0, .field = "musicLeft.mainMusicHpf.freq", .block = kTargetBlock, .offset = music::kMainMusicHpf + crossover::kFreq, .editId = 1022, .editKind = kEditFrequency},
    {.sliderId = kHpfSlider, .labelId = 0, .field = "musicLeft.hpf.freq", .block = kTargetBlock, .offset = music::kHpf + crossover::kFreq, .editId = 1023, .editKind = kEditFrequency},
    {.sliderId = kLpfSlider, .labelId = 0, .field = "musicLeft.lpf.freq", .block = kTargetBlock, .offset = music::kLpf + crossover::kFreq, .editId = 1024, .editKind = kEditFrequency},
    {.sliderId = 1084, .labelId = 0, .field = "musicLeft.lowExciter.freq", .block = kTargetBlock, .offset = music::kLowExciter + exciter::kFreq, .editId = 1293, .editKind = kEditFrequency},
    {.sliderId = 1085, .labelId = 0, .field = "musicLeft.highExciter.freq", .block = kTargetBlock, .offset = music::kHighExciter + exciter::kFreq, .editId = 1294, .editKind = kEditFrequency},
};
// Each combo's selection index is stored as the field value. All of them are on kTargetBlock, so
// they follow the shown channel.
const ComboRow kCombos[] = {
    {1055, "musicLeft.mainMusicHpf.slope", kTargetBlock, music::kMainMusicHpf + crossover::kSlope},
    {kHpfSlope, "musicLeft.hpf.slope", kTargetBlock, music::kHpf + crossover::kSlope},
    {kLpfSlope, "musicLeft.lpf.slope", kTargetBlock, music::kLpf + crossover::kSlope},
    {1025, "musicLeft.lowExciter.harmonic", kTargetBlock, music::kLowExciter + exciter::kHarmonic},
    {1030, "musicLeft.lowExciter.timbre", kTargetBlock, music::kLowExciter + exciter::kTimbre},
    {1026, "musicLeft.highExciter.harmonic", kTargetBlock, music::kHighExciter + exciter::kHarmonic},
    {1031, "musicLeft.highExciter.timbre", kTargetBlock, music::kHighExciter + exciter::kTimbre},
};
// clang-format on

constexpr PageText kTexts[] = {
    {1390, {"类型"_zh, "Type"_en}},
    {1391, {"增益(dB)"_zh, "Gain(dB)"_en}},
    {1392, {"频率(Hz)"_zh, "Freq(Hz)"_en}},
    {1393, {"Q值"_zh, "Q"_en}},
    {kSyncButton, {"同步"_zh, "SYNC"_en}},
    {kLeftButton, {"音乐左"_zh, "Music Left"_en}},
    {kRightButton, {"音乐右"_zh, "Music Right"_en}},
    {kResetButton, {"EQ 重置"_zh, "EQ Reset"_en}},
    {kBypassButton, {"EQ Bypass"_zh, "EQ Bypass"_en}},
    {1385, {"音乐变调"_zh, "Key Control"_en}},
    {1070, {"主通道音乐高通"_zh, "MainMusic HPF"_en}},
    {1074, {"高通"_zh, "HPF"_en}},
    {1077, {"低通"_zh, "LPF"_en}},
    {1044, {"噪声门"_zh, "NoiseGate"_en}},
    {1045, {"启动电平"_zh, "Threshold"_en}},
    {1048, {"启动时间"_zh, "Attack Time"_en}},
    {1051, {"释放时间"_zh, "Release Time"_en}},
    {1082, {"低音激励"_zh, "Low Exciter"_en}},
    {1056, {"频率"_zh, "Freq"_en}},
    {1058, {"谐波量"_zh, "Harmonic"_en}},
    {1059, {"音品"_zh, "Timbre"_en}},
    {1032, {"音乐压限器"_zh, "Music Limit"_en}},
    {1033, {"压限启动电平"_zh, "Limit Level"_en}},
    {1034, {"压限启动时间(Atk)"_zh, "Attack Time(Atk)"_en}},
    {1035, {"压限释放时间"_zh, "Release Time"_en}},
    {1036, {"压缩比例"_zh, "Ratio"_en}},
    {1083, {"高音激励"_zh, "High Exciter"_en}},
    {1062, {"频率"_zh, "Freq"_en}},
    {1061, {"谐波量"_zh, "Harmonic"_en}},
    {1060, {"音品"_zh, "Timbre"_en}},
};
// Reapplied on every mode change, after the Full-mode controls have been switched, so these two
// captions end up with the same text as in kTexts.
constexpr PageText kHarmonicTexts[] = {
    {1058, {"谐波量"_zh, "Harmonic"_en}},
    {1061, {"谐波量"_zh, "Harmonic"_en}},
};

// Controls of Full mode only: sliders go through their own enable flag, the rest through the
// widget's.
constexpr int kFullModeSliders[] = {1069, 1050, 1080, 1038, 1081, 1041, 1042, 1084, 1085};
// Buttons, combos, frequency edits and value labels that enableFullModeControls switches through
// the widget's own enabled state.
constexpr int kFullModeControls[] = {kSyncButton, 1055, 1022, 1049, 1052, 1037, 1039,
                                     1040,        1043, 1293, 1294, 1030, 1031};

} // namespace

// The tables are static arrays, so the spans the base keeps stay valid for the page's life.
MusicDlg::MusicDlg(PageHost& host, QWidget* parent)
    : ChannelPairPage(kPair, host, parent, kSliders, kCombos) {}

// Returns the whole caption table; PageDlg::refreshTexts applies it in the host's current
// language.
std::span<const PageText> MusicDlg::texts() const {
    return kTexts;
}

// Maps this page's own block names to model fields at the moment of access. kMusicLeftBlock rows
// always land in Music Left's part of the working image, at kMusicLeft plus the row offset,
// whichever channel is shown. Any other block yields an invalid FieldRef, whose reads give 0 and
// whose writes are dropped.
FieldRef MusicDlg::resolveBlock(int block, std::size_t offset) const {
    // Looked up on every call rather than cached, so each access sees the store's current working
    // image.
    ParamStore& store = host().store();
    switch (block) {
    case kMusicLeftBlock:
        return {store.working, image::kMusicLeft + offset};
    case kSystemBlock:
        return {store.workingSystem, offset};
    default:
        return {};
    }
}

// uiMode 0 is Easy and 1 is Full, as PageDlg documents.
void MusicDlg::applyUiMode(int uiMode) {
    enableFullModeControls(uiMode, kFullModeSliders, kFullModeControls);
    applyTexts(kHarmonicTexts);
}

// Forwards to toggleLinkFlag with the Music link byte and copyMusicLink, and returns that call's
// result unchanged.
bool toggleMusicLink(ParamStore& store) {
    return toggleLinkFlag(store, image::kMusicLink, copyMusicLink);
}

} // namespace kesmo
