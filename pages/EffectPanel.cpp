/*
 * Builds the shared body of the echo and reverb panels. Two crossover frequency rows are appended
 * to the subclass's slider rows, two slope combos are added, and one FieldBinder binds them all
 * through resolve. resolve adds a row's offset to the start of the target channel's block in the
 * working image. Wet, dry and bypass clicks flip single bytes of that block, and crossover moves
 * go to CrossoverControls together with the target's band set. refresh asks the subclass for the
 * target before reloading the bypass, binder and sign buttons, so one table serves Echo A, Echo B
 * or the reverb.
 */
#include "pages/EffectPanel.h"

#include "controls/BitButton.h"
#include "controls/BitmapSlider.h"
#include "controls/NumEdit.h"
#include "filters/BandSets.h"
#include "filters/CFStatic.h"
#include "model/WorkingModel.h"
#include "pages/PageHost.h"
#include "resources/Skin.h"

namespace kesmo {

namespace {

using namespace layout;

// The reverb block starts like an echo block; the panels address both through one set of
// offsets.
static_assert(reverb::kEqBypass == echo::kEqBypass && reverb::kWetSign == echo::kWetSign &&
              reverb::kDrySign == echo::kDrySign && reverb::kHpf == echo::kHpf &&
              reverb::kLpf == echo::kLpf && reverb::kWetVolume == echo::kWetVolume &&
              reverb::kDryVolume == echo::kDryVolume && reverb::kPreDelay == echo::kPreDelay);

constexpr StripRow::Layout kStripLayout{EffectPanel::kStrips, EffectPanel::kStrips, {60, 5}, 58};

// Up states show plus and down states show minus, so a button pressed because its byte is nonzero
// shows a minus sign.
void setSignBitmaps(BitButton* button) {
    button->setBitmaps(bitmap::kSignPlus, bitmap::kSignPlus, bitmap::kSignPlus, bitmap::kSignMinus,
                       bitmap::kSignMinus, bitmap::kSignMinus);
}

} // namespace

// Any channel other than Echo B or the reverb maps to Echo A's block, Echo A included.
std::size_t effectBlockOffset(int channel) {
    switch (channel) {
    case kEqEchoB:
        return image::kEchoB;
    case kEqReverb:
        return image::kReverb;
    default:
        return image::kEchoA;
    }
}

namespace {

// A crossover's frequency slider with its box.
SliderRow crossoverRow(int sliderId, int editId, const CrossoverRecord& record) {
    // The row has no label (labelId 0) and uses block 0. Its offset is the crossover's own offset
    // plus its frequency field, e.g. echo::kHpf + crossover::kFreq for the high-pass.
    return {.sliderId = sliderId,
            .labelId = 0,
            .field = record.freq,
            .block = 0,
            .offset = record.offset + crossover::kFreq,
            .editId = editId,
            .editKind = kEditFrequency};
}

std::vector<SliderRow> withCrossovers(std::span<const SliderRow> sliders,
                                      const EffectPanelControls& c) {
    // The subclass's rows keep their order, and the high-pass row and then the low-pass row follow
    // them at the end.
    std::vector<SliderRow> rows(sliders.begin(), sliders.end());
    rows.push_back(crossoverRow(c.highPassSlider, c.highPassEdit, c.highPassRecord));
    rows.push_back(crossoverRow(c.lowPassSlider, c.lowPassEdit, c.lowPassRecord));
    return rows;
}

std::vector<ComboRow> slopeRows(const EffectPanelControls& c) {
    return {
        {c.highPassSlope, c.highPassRecord.slope, 0, c.highPassRecord.offset + crossover::kSlope},
        {c.lowPassSlope, c.lowPassRecord.slope, 0, c.lowPassRecord.offset + crossover::kSlope}};
}

} // namespace

// The header declares m_sliders and m_combos before m_binder, so both vectors are built before the
// binder takes them. The resolver ignores the block index because every row here uses block 0.
EffectPanel::EffectPanel(int templateId, PageHost& host, QWidget* parent, GraphView* graph,
                         int channel, std::span<const SliderRow> sliders,
                         const EffectPanelControls& controls)
    : PageDlg(templateId, host, parent), m_graph(graph), m_controls(controls),
      m_row(*this, graph, nullptr, kStripLayout, channel), m_target(channel),
      m_sliders(withCrossovers(sliders, controls)), m_combos(slopeRows(controls)),
      m_binder(built(), m_sliders, m_combos,
               [this](int, std::size_t offset) { return resolve(offset); }) {
    m_wet = control<BitButton>(controls.wetToggle);
    m_dry = control<BitButton>(controls.dryToggle);
    m_bypass = control<BitButton>(controls.bypassButton);
    setSignBitmaps(m_wet);
    setSignBitmaps(m_dry);
    for (int i = 0; i < m_row.count(); ++i)
        watchKeys(m_row.strip(i));

    m_binder.setUp();
    m_binder.connectCombos([this](int id, int index) {
        crossovers().comboChosen(*m_graph, bandSet(), m_binder, id, index);
    });
    connect(m_wet, &BitButton::clicked, this, [this] { toggle(echo::kWetSign, m_wet); });
    connect(m_dry, &BitButton::clicked, this, [this] { toggle(echo::kDrySign, m_dry); });
    // EQ bypass changes the response drawn on the graph, so the graph is redrawn after the flip.
    // The wet and dry sign flips do not redraw.
    connect(m_bypass, &BitButton::clicked, this, [this] {
        toggle(echo::kEqBypass, m_bypass);
        m_graph->redraw(-1, false);
    });
    connect(control<BitButton>(controls.resetButton), &BitButton::clicked, this,
            &EffectPanel::resetEqClicked);
}

// m_target is read at every call, so the same row addresses Echo A, Echo B or the reverb block,
// whichever the last refresh chose.
FieldRef EffectPanel::resolve(std::size_t offset) const {
    return {host().store().working, effectBlockOffset(m_target) + offset};
}

// Returns null when the host has no band sets, and callers pass the result on to CrossoverControls
// without checking it.
CKTVEQ* EffectPanel::bandSet() const {
    BandSets* sets = host().bandSets();
    return sets != nullptr ? sets->channel(m_target) : nullptr;
}

CrossoverControls EffectPanel::crossovers() const {
    return {m_controls.highPassSlider, m_controls.highPassSlope, m_controls.lowPassSlider,
            m_controls.lowPassSlope};
}

// Any nonzero byte counts as on: 0 becomes 1, while 1 or 2 becomes 0. The button is pressed
// exactly when the byte is now 1.
void EffectPanel::toggle(std::size_t offset, BitButton* button) {
    const FieldRef field = resolve(offset);
    const bool on = field.byte() == 0;
    field.setByte(on ? 1 : 0);
    button->setDown(on);
}

// The highlight is cleared before the strips reread the reset image, and the graph reselects the
// target before it redraws.
void EffectPanel::resetEqClicked() {
    resetEq(host().store(), m_target);
    m_row.clearHighlight();
    m_row.refresh();
    m_graph->selectChannel(m_target);
    m_graph->redraw(-1, false);
}

// wParam carries a slider id; lParam carries the committed edit's id or the touched strip's index.
// Every handled message returns true, including a slider id with no matching control.
bool EffectPanel::onMessage(Message message, std::intptr_t wParam, std::intptr_t lParam) {
    switch (message) {
    case Message::SliderTracking:
    case Message::SliderChanged:
        if (auto* slider = control<BitmapSlider>(static_cast<int>(wParam)))
            crossovers().sliderMoved(*m_graph, bandSet(), m_binder, static_cast<int>(wParam),
                                     slider->getPos());
        return true;
    case Message::EditCommitted:
        crossovers().editCommitted(*m_graph, bandSet(), m_binder, static_cast<int>(lParam));
        return true;
    case Message::StripTouched:
        m_row.highlight(static_cast<int>(lParam));
        return true;
    default:
        return PageDlg::onMessage(message, wParam, lParam);
    }
}

void EffectPanel::selectBand(int index) {
    crossovers().picked(m_row, m_binder, bandSet(), index);
}

// The target is re-chosen before the bypass button, the binder and the sign buttons read the
// image, so they show the block of the newly chosen channel.
void EffectPanel::refresh() {
    m_row.refresh();
    m_target = chooseTarget();
    m_bypass->setDown(resolve(echo::kEqBypass).byte() != 0);
    m_binder.refresh();
    m_wet->setDown(resolve(echo::kWetSign).byte() != 0);
    m_dry->setDown(resolve(echo::kDrySign).byte() != 0);
}

void EffectPanel::refreshTexts() {
    PageDlg::refreshTexts();
    const int first = m_controls.stripCaptions;
    // The strip captions sit at consecutive ids: stripCaptions is Type, +1 gain, +2 frequency and
    // +3 Q.
    const PageText shared[] = {
        {first, {"类型"_zh, "Type"_en}},
        {first + 1, {"增益(dB)"_zh, "Gain(dB)"_en}},
        {first + 2, {"频率(Hz)"_zh, "Freq(Hz)"_en}},
        {first + 3, {"Q值"_zh, "Q"_en}},
        {m_controls.resetButton, {"EQ重置"_zh, "EQ Reset"_en}},
    };
    applyTexts(shared);
    const int signs[] = {m_controls.wetToggle, m_controls.dryToggle};
    explainSignToggles(signs);
    m_row.refreshTexts();
}

// Only uiMode 1 enables the Full-mode controls; any other value disables them. Ids with no
// matching control are skipped.
void EffectPanel::applyUiMode(int uiMode) {
    const bool full = uiMode == 1;
    for (int id : m_controls.fullModeSliders)
        if (auto* slider = control<BitmapSlider>(id))
            slider->enable(full);
    for (int id : m_controls.fullModeLabels)
        if (QWidget* label = control(id))
            label->setEnabled(full);
}

} // namespace kesmo
