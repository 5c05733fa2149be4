/*
 * Sets up the reverb effect page as an EffectPanel that does all the binding itself. The file only
 * supplies tables: four slider rows, the filter, toggle and button ids, and the bilingual
 * captions. The pre-delay and reverb-time rows use steps of 20 and 500 in the stored 0.1 ms unit.
 */
#include "pages/Rev_Dlg.h"

#include "controls/NumEdit.h"
#include "model/DataConver.h"
#include "model/Layout.h"

namespace kesmo {

namespace {

using namespace layout;

// The times are held in 0.1 ms; the pre-delay slider moves 2 ms at a time, the reverb time 50 ms.
// clang-format off
const SliderRow kSliders[] = {
    {.sliderId = 3622, .labelId = 3529, .field = "reverb.wetVolume", .block = 0, .offset = reverb::kWetVolume},
    {.sliderId = 3623, .labelId = 3533, .field = "reverb.dryVolume", .block = 0, .offset = reverb::kDryVolume},
    {.sliderId = 3624, .labelId = 3545, .field = "reverb.preDelay", .block = 0, .offset = reverb::kPreDelay, .step = 20},
    {.sliderId = 3625, .labelId = 3548, .field = "reverb.reverbTime", .block = 0, .offset = reverb::kReverbTime, .step = 500},
};
// clang-format on

constexpr int kFullModeSliders[] = {3623};
// The dry-volume slider and its label reach the panel through kControls as the controls kept for
// Full mode.
constexpr int kFullModeLabels[] = {3533};

// clang-format off
constexpr EffectPanelControls kControls{
    .highPassSlider = 3620, .lowPassSlider = 3621, .highPassSlope = 3537, .lowPassSlope = 3541,
    .wetToggle = 3531, .dryToggle = 3534, .resetButton = 1066, .bypassButton = 1067, .stripCaptions = 1402,
    .highPassEdit = 3538, .lowPassEdit = 3542, .highPassRecord = {reverb::kHpf, "reverb.hpf.freq", "reverb.hpf.slope"},
    .lowPassRecord = {reverb::kLpf, "reverb.lpf.freq", "reverb.lpf.slope"},
    .fullModeSliders = kFullModeSliders, .fullModeLabels = kFullModeLabels};
// clang-format on

constexpr PageText kTexts[] = {
    {3528, {"混响音量"_zh, "Reverb Wet Volume"_en}},
    {1232, {"混响直达声"_zh, "Reverb Dry Volume"_en}},
    {3544, {"混响预延时"_zh, "Reverb PreDelay"_en}},
    {3547, {"混响时间"_zh, "Reverb Time"_en}},
    {3536, {"高通"_zh, "HPF"_en}},
    {3540, {"低通"_zh, "LPF"_en}},
};

} // namespace

// Hands kEqReverb, the slider rows and the control table to EffectPanel together with the value
// 148; the constructor adds nothing of its own.
Rev_Dlg::Rev_Dlg(PageHost& host, QWidget* parent, GraphView* graph)
    : EffectPanel(148, host, parent, graph, kEqReverb, kSliders, kControls) {}

// The six captions of kTexts; the panel applies them for the current language.
std::span<const PageText> Rev_Dlg::texts() const {
    return kTexts;
}

// Always kEqReverb, the same target the constructor passes to EffectPanel.
int Rev_Dlg::chooseTarget() const {
    return kEqReverb;
}

} // namespace kesmo
