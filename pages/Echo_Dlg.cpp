/*
 * Configures the echo panel. Its slider table binds wet and dry volume, the left and right
 * pre-delays and delays, and repeat to offsets of one echo block. EffectPanel appends the
 * crossover rows and binds every row. The same panel serves Echo A and Echo B: chooseTarget takes
 * the channel it edits from the effect page's current channel, and switchChannel moves its strips
 * to the chosen echo.
 */
#include "pages/Echo_Dlg.h"

#include "controls/NumEdit.h"
#include "model/DataConver.h"
#include "model/Layout.h"

namespace kesmo {

namespace {

using namespace layout;

// The delays are held in 0.1 ms; their sliders move 1 ms and 2 ms at a time.
// clang-format off
const SliderRow kSliders[] = {
    {.sliderId = 3600, .labelId = 3501, .field = "echoA.wetVolume", .block = 0, .offset = echo::kWetVolume},
    {.sliderId = 3601, .labelId = 3504, .field = "echoA.dryVolume", .block = 0, .offset = echo::kDryVolume},
    {.sliderId = 3604, .labelId = 3514, .field = "echoA.preDelay", .block = 0, .offset = echo::kPreDelay, .step = 10},
    {.sliderId = 3607, .labelId = 3523, .field = "echoA.delay", .block = 0, .offset = echo::kDelay, .step = 20},
    {.sliderId = 3606, .labelId = 3520, .field = "echoA.repeat", .block = 0, .offset = echo::kRepeat},
    {.sliderId = 3605, .labelId = 3517, .field = "echoA.rightPreDelay", .block = 0, .offset = echo::kRightPreDelay},
    {.sliderId = 3608, .labelId = 3526, .field = "echoA.rightDelay", .block = 0, .offset = echo::kRightDelay},
};
// clang-format on

constexpr int kFullModeSliders[] = {3601, 3604, 3605, 3608};
// EffectPanel::applyUiMode enables these only in Full mode (uiMode 1): dry volume, pre-delay,
// right pre-delay and right delay, each paired with its label in the same order. Wet volume, delay
// and repeat are never in these lists, so applyUiMode leaves them alone.
constexpr int kFullModeLabels[] = {3504, 3514, 3517, 3526};

// clang-format off
constexpr EffectPanelControls kControls{
    .highPassSlider = 3602, .lowPassSlider = 3603, .highPassSlope = 1025, .lowPassSlope = 3506,
    .wetToggle = 1064, .dryToggle = 1065, .resetButton = 3550, .bypassButton = 3551, .stripCaptions = 1398,
    .highPassEdit = 3508, .lowPassEdit = 3511, .highPassRecord = {echo::kHpf, "echoA.hpf.freq", "echoA.hpf.slope"},
    .lowPassRecord = {echo::kLpf, "echoA.lpf.freq", "echoA.lpf.slope"},
    .fullModeSliders = kFullModeSliders, .fullModeLabels = kFullModeLabels};
// clang-format on

// clang-format off
constexpr PageText kTexts[] = {
    {3500, {"回声音量"_zh, "Echo Wet Volume"_en}},
    {3503, {"回声直达声"_zh, "Echo Dry Volume"_en}},
    {3513, {"回声预延时"_zh, "Echo PreDelay"_en}},
    {3522, {"回声延时"_zh, "Echo Delay"_en}},
    {3519, {"回声重复比例"_zh, "Echo Repeat"_en}},
    {3516, {"右通道预延时"_zh, "Echo Right PreDelay"_en}},
    {3525, {"右通道延时"_zh, "Echo Right Delay"_en}},
    {3507, {"回声高通"_zh, "Echo HPF"_en}},
    {3510, {"回声低通"_zh, "Echo LPF"_en}},
};
// clang-format on

bool isEcho(int channel) {
    // Only the two echo channels count, so a reverb or output channel makes the callers below keep
    // what they had.
    return channel == kEqEchoA || channel == kEqEchoB;
}

} // namespace

Echo_Dlg::Echo_Dlg(PageHost& host, QWidget* parent, GraphView* graph,
                   const int& currentEffectChannel)
    : EffectPanel(147, host, parent, graph, kEqEchoA, kSliders, kControls),
      m_currentEffectChannel(currentEffectChannel) {}

std::span<const PageText> Echo_Dlg::texts() const {
    return kTexts;
}

int Echo_Dlg::chooseTarget() const {
    // While the reverb is selected, the echo panel keeps editing the echo block it last targeted,
    // because targetChannel returns the previous m_target.
    return isEcho(m_currentEffectChannel) ? m_currentEffectChannel : targetChannel();
}

void Echo_Dlg::switchChannel(int channel) {
    // Only the strip row moves here. The bound sliders follow the new channel at the next refresh,
    // when chooseTarget replaces the target.
    if (isEcho(channel))
        row().setChannel(channel);
}

} // namespace kesmo
