/*
 * Edits the output channels one tab at a time. Tabs 4 to 8 each show a channel group (Main,
 * Center, SUB, Rear, Surround), either a pair or a single channel, and m_shown remembers which
 * channel each tab shows. Every slider, combo and toggle names one of three blocks, and resolve
 * turns it into an offset in the working image within the scene being edited. The scene buttons
 * write the scene select byte and SYNC writes the pair's link flag. refresh recomputes enables
 * from the scene and UI mode before reloading every control, and the metres labels follow the
 * delay sliders.
 */
#include "pages/MainDlg.h"

#include "controls/BitButton.h"
#include "controls/BitmapSlider.h"
#include "controls/Edit_Static.h"
#include "controls/NumEdit.h"
#include "devicelink/LinkState.h"
#include "filters/BandSets.h"
#include "filters/CFStatic.h"
#include "model/DataConver.h"
#include "model/WorkingModel.h"
#include "pages/PageHost.h"
#include "resources/Skin.h"

#include <QComboBox>
#include <mutex>

namespace kesmo {

namespace {

using namespace layout;

// Tabs 4 to 8 are the output groups. groupOf and m_shown both index from tab 4, so m_group must
// stay in this range.
constexpr int kFirstTab = 4;
constexpr int kLastTab = 8;

enum OutputControl : int {
    kSyncButton = 3700,
    kLeftButton = 3701,
    kRightButton = 3702,
    kResetButton = 3703,
    kPassButton = 3704,
    kLeftMute = 3705,
    kRightMute = 3706,
    kFirstSceneButton = 3707, // Auto, Sing, Disco, Decode
    kGraph = 1298,
    kHpfSlider = 3731,
    kLpfSlider = 3732,
    kHpfSlope = 1025,
    kLpfSlope = 1026,
    kHpfEdit = 1287,
    kLpfEdit = 1290,
};

constexpr CrossoverControls kCrossovers{kHpfSlider, kHpfSlope, kLpfSlider, kLpfSlope};

constexpr int kSceneButtons = 4;
// The row shows MainDlg::kStrips strips over the output::kEqBands bands of a channel's EQ.
constexpr StripRow::Layout kStripLayout{
    MainDlg::kStrips, static_cast<int>(output::kEqBands), {60, 5}, 55};

// One tab's channels. Per kGroups below: Main is 8 and 9, Center 10, SUB 11, Rear 12 and 13,
// Surround 14 and 15.
struct ChannelGroup {
    int left;         // EqChannel; also the group's only channel
    int right;        // -1 for a single channel
    std::size_t link; // link flag offset of a pair
};
// By tab, from tab 4.
constexpr ChannelGroup kGroups[] = {
    {8, 9, image::kMainLink},       {10, -1, 0}, {11, -1, 0}, {12, 13, image::kRearLink},
    {14, 15, image::kSurroundLink},
};

// SYNC, the channel buttons, R mute and the right delay: Center and SUB have no right channel.
constexpr int kPairOnly[] = {3700, 3701, 3702, 3706, 1283, 1284, 1416, 3730};

// The block a row's field sits in, all in the scene being edited: the shown channel, the
// group's left channel (limiter, left delay, L mute) and its right channel (right delay, R mute).
enum OutputBlock : int { kTargetBlock, kLeftBlock, kRightBlock };

// clang-format off
const SliderRow kSliders[] = {
    {.sliderId = 3720, .labelId = 1253, .field = "scene[1].mainL.musicLevel", .block = kTargetBlock, .offset = output::kMusicLevel},
    {.sliderId = 3721, .labelId = 1256, .field = "scene[1].mainL.micLevel", .block = kTargetBlock, .offset = output::kMicLevel},
    {.sliderId = 3722, .labelId = 1259, .field = "scene[1].mainL.echoALevel", .block = kTargetBlock, .offset = output::kEchoALevel},
    {.sliderId = 3723, .labelId = 1262, .field = "scene[1].mainL.echoBLevel", .block = kTargetBlock, .offset = output::kEchoBLevel},
    {.sliderId = 3724, .labelId = 1265, .field = "scene[1].mainL.reverbLevel", .block = kTargetBlock, .offset = output::kReverbLevel},
    {.sliderId = 3725, .labelId = 1269, .field = "scene[1].mainL.limitLevel", .block = kLeftBlock, .offset = output::kLimitLevel},
    {.sliderId = 3726, .labelId = 1272, .field = "scene[1].mainL.limitAttack", .block = kLeftBlock, .offset = output::kLimitAttack},
    {.sliderId = 3727, .labelId = 1275, .field = "scene[1].mainL.limitRelease", .block = kLeftBlock, .offset = output::kLimitRelease},
    {.sliderId = 3728, .labelId = 1278, .field = "scene[1].mainL.limitRatio", .block = kLeftBlock, .offset = output::kLimitRatio},
    {.sliderId = 3729, .labelId = 1281, .field = "scene[1].mainL.delay", .block = kLeftBlock, .offset = output::kDelay},
    {.sliderId = 3730, .labelId = 1284, .field = "scene[1].mainR.delay", .block = kRightBlock, .offset = output::kDelay},
    {.sliderId = kHpfSlider, .labelId = 0, .field = "scene[1].mainL.hpf.freq", .block = kTargetBlock, .offset = output::kHpf + crossover::kFreq, .editId = kHpfEdit, .editKind = kEditFrequency},
    {.sliderId = kLpfSlider, .labelId = 0, .field = "scene[1].mainL.lpf.freq", .block = kTargetBlock, .offset = output::kLpf + crossover::kFreq, .editId = kLpfEdit, .editKind = kEditFrequency},
};
// The delays once more, as the distance sound travels meanwhile.
const SliderRow kMetres[] = {
    {.sliderId = 3729, .labelId = 1415, .field = "scene[1].mainL.delay", .block = kLeftBlock, .offset = output::kDelay, .kind = kKindMetres},
    {.sliderId = 3730, .labelId = 1416, .field = "scene[1].mainR.delay", .block = kRightBlock, .offset = output::kDelay, .kind = kKindMetres},
};
// These are the slope lists of the shown channel's crossovers; a choice also goes through
// kCrossovers.comboChosen.
const ComboRow kCombos[] = {
    {kHpfSlope, "scene[1].mainL.hpf.slope", kTargetBlock, output::kHpf + crossover::kSlope},
    {kLpfSlope, "scene[1].mainL.lpf.slope", kTargetBlock, output::kLpf + crossover::kSlope},
};
// clang-format on

constexpr int kSignToggles[] = {3750, 3751, 3752, 3753, 3754};
// Sliders, lists and edits the scene enables; the limiter's sliders are Full mode's too.
constexpr int kSceneSliders[] = {3720, 3721, 3722, 3723, 3724, 3729, 3730, 3731, 3732};
// The limiter sliders need both an editable scene and Full mode, while their labels follow Full
// mode alone.
constexpr int kLimiterSliders[] = {3725, 3726, 3727, 3728};
constexpr int kLimiterLabels[] = {1269, 1272, 1275, 1278};
// These buttons, slope lists and frequency boxes are enabled exactly when the scene is editable.
constexpr int kSceneControls[] = {kResetButton, kPassButton, kLeftMute, kRightMute,
                                  kHpfSlope,    kLpfSlope,   kHpfEdit,  kLpfEdit};

// EQ Pass keeps its text in both languages.
constexpr PageText kTexts[] = {
    {1406, {"类型"_zh, "Type"_en}},
    {1407, {"增益(dB)"_zh, "Gain(dB)"_en}},
    {1408, {"频率(Hz)"_zh, "Freq(Hz)"_en}},
    {1409, {"Q值"_zh, "Q"_en}},
    {3700, {"同步"_zh, "SYNC"_en}},
    {3703, {"EQ重置"_zh, "EQ Reset"_en}},
    {3707, {"自动"_zh, "Auto"_en}},
    {3708, {"唱歌"_zh, "Sing"_en}},
    {3709, {"热舞"_zh, "Disco"_en}},
    {3710, {"解码"_zh, "Decode"_en}},
    {1252, {"音乐电平"_zh, "Music Level"_en}},
    {1255, {"话筒电平"_zh, "Mic Level"_en}},
    {1258, {"回声A电平"_zh, "EchoA Level"_en}},
    {1261, {"回声B电平"_zh, "EchoB Level"_en}},
    {1264, {"混响电平"_zh, "Reverb Level"_en}},
    {1268, {"压限启动电平"_zh, "Limit Level"_en}},
    {1271, {"压限启动时间"_zh, "Attack Time"_en}},
    {1274, {"压限释放时间"_zh, "Release Time"_en}},
    {1277, {"压缩比例"_zh, "Ratio"_en}},
    {1286, {"高通"_zh, "HPF"_en}},
    {1410, {"低通"_zh, "LPF"_en}},
};

// Captions that change with the tab. The Center and SUB tables lack the right-channel ids, whose
// controls kPairOnly hides for single channels.
constexpr PageText kMainGroup[] = {
    {3701, {"主左"_zh, "Main L"_en}},
    {3702, {"主右"_zh, "Main R"_en}},
    {3705, {"左静音"_zh, "L Mute"_en}},
    {3706, {"右静音"_zh, "R Mute"_en}},
    {1267, {"主输出压限"_zh, "Main Limit"_en}},
    {1280, {"左声道延时"_zh, "Left Delay"_en}},
    {1283, {"右声道延时"_zh, "Right Delay"_en}},
};
constexpr PageText kCenterGroup[] = {
    {3705, {"静音"_zh, "Mute"_en}},
    {1267, {"中置压限"_zh, "Center Limit"_en}},
    {1280, {"中置延时"_zh, "Center Delay"_en}},
};
constexpr PageText kSubGroup[] = {
    {3705, {"静音"_zh, "Mute"_en}},
    {1267, {"超低压限"_zh, "SUB Limit"_en}},
    {1280, {"超低延时"_zh, "SUB Delay"_en}},
};
constexpr PageText kRearGroup[] = {
    {3701, {"后左"_zh, "Rear L"_en}},
    {3702, {"后右"_zh, "Rear R"_en}},
    {3705, {"左静音"_zh, "L Mute"_en}},
    {3706, {"右静音"_zh, "R Mute"_en}},
    {1267, {"后置输出压限"_zh, "Rear Limit"_en}},
    {1280, {"左声道延时"_zh, "Left Delay"_en}},
    {1283, {"右声道延时"_zh, "Right Delay"_en}},
};
constexpr PageText kSurroundGroup[] = {
    {3701, {"环绕左"_zh, "Surround L"_en}},
    {3702, {"环绕右"_zh, "Surround R"_en}},
    {3705, {"左静音"_zh, "L Mute"_en}},
    {3706, {"右静音"_zh, "R Mute"_en}},
    {1267, {"环绕输出压限"_zh, "Surround Limit"_en}},
    {1280, {"左声道延时"_zh, "Left Delay"_en}},
    {1283, {"右声道延时"_zh, "Right Delay"_en}},
};

// By tab, from tab 4.
constexpr std::array<std::span<const PageText>, kLastTab - kFirstTab + 1> kGroupTexts{
    kMainGroup, kCenterGroup, kSubGroup, kRearGroup, kSurroundGroup};

// There is no range check, so tab must be 4 to 8. For example, tab 7 reads kGroups[3], the Rear
// pair 12 and 13.
const ChannelGroup& groupOf(int tab) {
    return kGroups[static_cast<std::size_t>(tab - kFirstTab)];
}

} // namespace

// Two-state bytes flipped by a click: EQ Pass, the mutes and the sign toggles.
struct OutputToggle {
    int buttonId;
    int block;
    std::size_t offset;
};

namespace {
// Each entry has static storage, so the constructor's lambdas can hold references to the entries.
constexpr OutputToggle kToggles[] = {
    {kPassButton, kTargetBlock, output::kEqBypass}, {kLeftMute, kLeftBlock, output::kMute},
    {kRightMute, kRightBlock, output::kMute},       {3750, kTargetBlock, output::kMusicSign},
    {3751, kTargetBlock, output::kMicSign},         {3752, kTargetBlock, output::kEchoASign},
    {3753, kTargetBlock, output::kEchoBSign},       {3754, kTargetBlock, output::kReverbSign},
};
} // namespace

// Both binders share the same resolver, so a delay row in kSliders and its metres row in kMetres
// read the same byte. The metres binder has no combos.
MainDlg::MainDlg(PageHost& host, QWidget* parent)
    : PageDlg(149, host, parent, graphControlFactory(host)), m_graph(control<GraphView>(kGraph)),
      m_row(*this, m_graph, nullptr, kStripLayout, kEqOutputFirst),
      m_binder(built(), kSliders, kCombos,
               [this](int block, std::size_t offset) { return resolve(block, offset); }),
      m_metres(built(), kMetres, {},
               [this](int block, std::size_t offset) { return resolve(block, offset); }),
      m_uiMode(host.uiMode()) {
    m_graph->setup();
    m_graph->setNotifyTarget(this);
    m_graph->layoutPage(kGraphOutputFirst);
    m_graph->selectChannel(kEqOutputFirst);
    for (int i = 0; i < m_row.count(); ++i)
        watchKeys(m_row.strip(i));

    // Covers ids 3700 to 3710: SYNC, the channel buttons, EQ Reset, EQ Pass, both mutes and the
    // four scene buttons, all given disabled looks.
    for (int id = kSyncButton; id < kFirstSceneButton + kSceneButtons; ++id)
        control<BitButton>(id)->setDisabledBitmaps(bitmap::kButtonUp, bitmap::kButtonDown);
    for (int id : kSignToggles) {
        auto* sign = control<BitButton>(id);
        sign->setBitmaps(bitmap::kSignPlus, bitmap::kSignPlus, bitmap::kSignPlus,
                         bitmap::kSignMinus, bitmap::kSignMinus, bitmap::kSignMinus);
        // A disabled sign toggle still shows whether its byte is plus or minus.
        sign->setDisabledBitmaps(bitmap::kSignPlus, bitmap::kSignMinus);
    }
    m_binder.setUp();
    m_metres.setUp();
    m_binder.connectCombos([this](int id, int index) {
        kCrossovers.comboChosen(*m_graph, shownSet(), m_binder, id, index);
    });

    connect(control<BitButton>(kSyncButton), &BitButton::clicked, this, &MainDlg::toggleSync);
    connect(control<BitButton>(kLeftButton), &BitButton::clicked, this,
            [this] { chooseChannel(groupOf(m_group).left); });
    // For a single channel right is -1, and chooseChannel ignores it.
    connect(control<BitButton>(kRightButton), &BitButton::clicked, this,
            [this] { chooseChannel(groupOf(m_group).right); });
    connect(control<BitButton>(kResetButton), &BitButton::clicked, this, &MainDlg::resetEqClicked);
    for (int s = 0; s < kSceneButtons; ++s)
        connect(control<BitButton>(kFirstSceneButton + s), &BitButton::clicked, this,
                [this, s] { chooseScene(s); });
    // row refers to an element of kToggles, which has static storage, so the captured reference
    // stays valid.
    for (const OutputToggle& row : kToggles)
        connect(control<BitButton>(row.buttonId), &BitButton::clicked, this,
                [this, &row] { toggle(row); });
}

std::span<const PageText> MainDlg::texts() const {
    return kTexts;
}

// Tabs outside 4 to 8 get an empty span, so applyTexts changes nothing.
std::span<const PageText> MainDlg::groupTexts(int tab) {
    if (tab < kFirstTab || tab > kLastTab)
        return {};
    return kGroupTexts[static_cast<std::size_t>(tab - kFirstTab)];
}

int MainDlg::shownChannel() const {
    return m_shown[static_cast<std::size_t>(m_group - kFirstTab)];
}

bool MainDlg::pair() const {
    return groupOf(m_group).right >= 0;
}

// Single channels are never linked; a pair is linked when its link byte is nonzero.
bool MainDlg::linked() const {
    return pair() && host().store().working.byte(groupOf(m_group).link) != 0;
}

// Scene 0, Auto, makes the page read-only; any other scene index is editable.
bool MainDlg::editable() const {
    return host().store().working.byte(image::kSceneSelect) != 0;
}

// The block picks the channel, and the offset then lands inside that channel's block of the edited
// scene. kRightBlock on Center or SUB gives channel -1, and an unknown block also keeps -1. Both
// cases return an empty FieldRef, which toggle skips.
FieldRef MainDlg::resolve(int block, std::size_t offset) const {
    ParamStore& store = host().store();
    const ChannelGroup& g = groupOf(m_group);
    int channel = -1;
    switch (block) {
    case kTargetBlock:
        channel = shownChannel();
        break;
    case kLeftBlock:
        channel = g.left;
        break;
    case kRightBlock:
        channel = g.right;
        break;
    default:
        break;
    }
    if (channel < kEqOutputFirst)
        return {};
    return {store.working,
            outputChannelOffset(editedScene(store), channel - kEqOutputFirst) + offset};
}

// An out-of-range tab keeps the previous group, yet visibility, graph and strips are still
// reapplied for that group.
void MainDlg::showGroup(int tab) {
    if (tab >= kFirstTab && tab <= kLastTab)
        m_group = tab;
    const bool isPair = pair();
    for (int id : kPairOnly)
        control(id)->setVisible(isPair);
    m_graph->selectChannel(shownChannel());
    m_row.setChannel(shownChannel());
    // A tab switch refreshes without re-applying texts, and the captions name the group.
    applyGroupTexts();
}

void MainDlg::refreshTexts() {
    PageDlg::refreshTexts();
    explainSignToggles(kSignToggles);
    m_row.refreshTexts();
    applyGroupTexts();
}

void MainDlg::applyGroupTexts() {
    applyTexts(groupTexts(m_group));
}

// Records the channel for the current tab only; other tabs keep their own.
void MainDlg::showChannel(int channel) {
    m_shown[static_cast<std::size_t>(m_group - kFirstTab)] = channel;
    m_row.setChannel(channel);
}

// Under "Auto" nothing that edits is enabled; the limiter and SYNC are Full mode's as well.
void MainDlg::applyEnables() {
    // edit follows the scene select byte, and full means uiMode 1.
    const bool edit = editable();
    const bool full = m_uiMode == 1;
    m_row.enableAll(edit);
    m_graph->setEnabled(edit);
    for (int id : kSceneSliders)
        control<BitmapSlider>(id)->enable(edit);
    for (int id : kLimiterSliders)
        control<BitmapSlider>(id)->enable(edit && full);
    for (int id : kLimiterLabels)
        control(id)->setEnabled(full);
    for (int id : kSceneControls)
        control(id)->setEnabled(edit);
    for (int id : kSignToggles)
        control(id)->setEnabled(edit);
    control(kSyncButton)->setEnabled(edit && full);
    // Choosing a channel only changes what is shown.
    control(kLeftButton)->setEnabled(pair() && !linked());
    control(kRightButton)->setEnabled(pair() && !linked());
}

void MainDlg::refresh() {
    m_row.clearHighlight();
    const ChannelGroup& g = groupOf(m_group);
    // A linked pair is shown from its left channel, so a right channel still shown from before
    // linking is replaced first.
    if (linked() && shownChannel() != g.left)
        showChannel(g.left);
    applyEnables();
    // Scene indices 0 to 3 press Auto, Sing, Disco or Decode; any other value presses none.
    const int scene = host().store().working.byte(image::kSceneSelect);
    for (int s = 0; s < kSceneButtons; ++s)
        control<BitButton>(kFirstSceneButton + s)->setDown(s == scene);
    const bool link = linked();
    control<BitButton>(kSyncButton)->setDown(link);
    // While the pair is linked the left button stays up, even though the left channel is shown.
    control<BitButton>(kLeftButton)->setDown(!link && shownChannel() == g.left);
    control<BitButton>(kRightButton)->setDown(pair() && shownChannel() == g.right);
    m_graph->selectChannel(shownChannel());
    m_row.refresh();
    for (const OutputToggle& row : kToggles)
        control<BitButton>(row.buttonId)->setDown(resolve(row.block, row.offset).byte() != 0);
    m_binder.refresh();
    m_metres.refresh();
    applyGroupTexts();
}

void MainDlg::applyUiMode(int uiMode) {
    m_uiMode = uiMode;
    applyEnables();
}

void MainDlg::chooseChannel(int channel) {
    // Negative ids (the right button of a single channel) and the channel already shown are
    // ignored.
    if (channel < 0 || channel == shownChannel())
        return;
    showChannel(channel);
    refresh();
}

void MainDlg::chooseScene(int scene) {
    ParamStore& store = host().store();
    if (scene == store.working.byte(image::kSceneSelect))
        return;
    // Written directly: "Auto" edits the fallback scene, the others their own.
    store.working.setByte(image::kSceneSelect, static_cast<std::uint8_t>(scene));
    // The scene change moves every resolved block, so the strips and graph are re-pointed at the
    // shown channel before refresh rereads them.
    m_row.setChannel(shownChannel());
    m_graph->selectChannel(shownChannel());
    refresh();
}

void MainDlg::toggleSync() {
    if (!pair())
        return;
    ParamStore& store = host().store();
    const ChannelGroup& g = groupOf(m_group);
    // The link byte is read and written while modelLock is held.
    const std::lock_guard lock(modelLock());
    const bool nowLinked = store.working.byte(g.link) == 0;
    store.working.setByte(g.link, nowLinked ? 1 : 0);
    // Linking while the right channel is shown switches to the left channel, which the linked pair
    // shows; unlinking calls copyOutputLink for the right channel.
    if (nowLinked && shownChannel() == g.right)
        showChannel(g.left);
    if (!nowLinked)
        copyOutputLink(store, g.right, true);
    refresh();
}

void MainDlg::toggle(const OutputToggle& row) {
    const FieldRef field = resolve(row.block, row.offset);
    // For Center or SUB, the right mute resolves to no field and the click is dropped.
    if (!field.valid())
        return;
    const bool on = field.byte() == 0;
    field.setByte(on ? 1 : 0);
    control<BitButton>(row.buttonId)->setDown(on);
    // Only EQ Pass alters the drawn curve, so only it redraws the graph.
    if (row.buttonId == kPassButton)
        m_graph->redraw(-1, false);
}

// Resets the shown channel's EQ, moves the strips to position 0 and reselects the channel on the
// graph, without a full refresh.
void MainDlg::resetEqClicked() {
    resetEq(host().store(), shownChannel());
    m_row.moveTo(0);
    m_graph->selectChannel(shownChannel());
}

CKTVEQ* MainDlg::shownSet() const {
    BandSets* sets = host().bandSets();
    return sets != nullptr ? sets->channel(shownChannel()) : nullptr;
}

// A delay moved: its metres label follows.
void MainDlg::sliderMoved(int sliderId, int position) {
    // A null result from kCrossovers.sliderMoved ends the handling. Only the two delay sliders
    // have metres rows, so only they update a metres label.
    if (kCrossovers.sliderMoved(*m_graph, shownSet(), m_binder, sliderId, position) == nullptr)
        return;
    if (const SliderRow* metres = m_metres.sliderRow(sliderId))
        m_metres.refreshSlider(*metres);
}

bool MainDlg::onMessage(Message message, std::intptr_t wParam, std::intptr_t lParam) {
    switch (message) {
    case Message::SliderTracking:
    case Message::SliderChanged:
        if (auto* slider = control<BitmapSlider>(static_cast<int>(wParam)))
            sliderMoved(static_cast<int>(wParam), slider->getPos());
        return true;
    case Message::EditCommitted:
        kCrossovers.editCommitted(*m_graph, shownSet(), m_binder, static_cast<int>(lParam));
        return true;
    case Message::StripTouched:
        m_row.highlight(static_cast<int>(lParam));
        return true;
    case Message::GraphBandSelected:
        bandPicked(static_cast<int>(lParam));
        return true;
    default:
        return PageDlg::onMessage(message, wParam, lParam);
    }
}

void MainDlg::bandPicked(int index) {
    // Uses the graph's own band set rather than shownSet, unlike comboChosen, sliderMoved and
    // editCommitted.
    kCrossovers.picked(m_row, m_binder, m_graph->bandSet(), index);
}

} // namespace kesmo
