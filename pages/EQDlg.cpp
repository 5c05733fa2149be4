/*
 * Builds the EQ band strip, a child page that shows one band of a channel's band set (number, type
 * list, gain edit with an inverted vertical slider, frequency and Q edits) and writes user edits
 * through the band's CFilter. The strip reports each edit to its parent with StripTouched and
 * redraws the shared graph at its band. StripRow places several strips over a window of
 * consecutive bands, moves that window from a QSlider trackbar or from a band picked on the graph,
 * and colours one strip's number red. For output channels, each strip calls followScene before it
 * loads or edits, so it always works on the edited scene's band. CrossoverControls passes the
 * page's high- and low-pass controls through the FieldBinder, then to the filter objects and the
 * graph.
 */
#include "pages/EQDlg.h"

#include "controls/BitmapSlider.h"
#include "controls/FontStatic.h"
#include "controls/NumEdit.h"
#include "filters/BandSets.h"
#include "filters/CFStatic.h"
#include "model/TextFormat.h"
#include "pages/PageHost.h"
#include "resources/Skin.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QSlider>

namespace kesmo {

namespace {

// Template ids of the strip's controls; the factory below and the control<> lookups in the
// constructor find the widgets by these ids.
enum StripControl : int {
    kBandNumber = 1027,
    kTypeList = 1025,
    kGainEdit = 1022,
    kGainSlider = 1291,
    kFrequencyEdit = 1023,
    kQEdit = 1024,
};

constexpr int kGainMax = 180;
constexpr int kFrequencyMax = 361;
constexpr int kQMax = 100;

// The strip's slider travels the whole scale of its bitmap, -24..+12 dB.
constexpr int kStripGainBottomMargin = 2;

// The band number and the strip's own gain slider.
ControlFactory stripFactory() {
    // Only the band number and the gain slider get widgets from this factory; for every other id
    // it returns nullptr.
    return [](const ControlTemplate& c, QWidget* parent) -> QWidget* {
        if (c.id == kBandNumber)
            return new FontStatic(parent);
        if (c.id == kGainSlider)
            return newGainSlider(parent, kStripGainBottomMargin);
        return nullptr;
    };
}

} // namespace

namespace {

constexpr UiText kBandTypeTitle{"频段类型"_zh, "Band type"_en};
constexpr UiText kBandTypeTips[] = {
    {"BY：旁通，该频段不起作用"_zh, "BY: bypassed, the band does nothing"_en},
    {"P：峰值，在频率附近提升或衰减，宽窄由Q值决定"_zh,
     "P: peak, lifts or cuts around its frequency, as narrow as its Q"_en},
    {"LS：低架，提升或衰减频率以下的声音"_zh,
     "LS: low shelf, lifts or cuts below its frequency"_en},
    {"HS：高架，提升或衰减频率以上的声音"_zh,
     "HS: high shelf, lifts or cuts above its frequency"_en},
};

} // namespace

// The loop runs over all four tips whatever the list holds, so the list's own tooltip always names
// every type, while only items that exist get their line as an item tooltip.
void explainBandTypes(QComboBox& list, int languageFlag) {
    QString whole = QString::fromUtf8(kBandTypeTitle.pick(languageFlag));
    for (int i = 0; i < static_cast<int>(std::size(kBandTypeTips)); ++i) {
        const QString line =
            QString::fromUtf8(kBandTypeTips[static_cast<std::size_t>(i)].pick(languageFlag));
        whole += QLatin1Char('\n') + line;
        if (i < list.count())
            list.setItemData(i, line, Qt::ToolTipRole);
    }
    list.setToolTip(whole);
}

BitmapSlider* newGainSlider(QWidget* parent, int bottomMargin) {
    auto* slider = new BitmapSlider(parent);
    slider->setVertical(true);
    slider->setChannelBitmaps(bitmap::kStripChannel, bitmap::kStripChannel);
    slider->setThumbBitmaps(bitmap::kStripThumb, bitmap::kStripThumb, true,
                            QColor::fromRgba(BitmapSlider::kKeyFromPixel), 0, 0);
    slider->setMargins(18, 1, 0, bottomMargin);
    return slider;
}

// The lookups must come before the setup below. The gain edit and the slider share the range
// 0..kGainMax, so a slider position is itself a gain code.
EQDlg::EQDlg(PageHost& host, QWidget* parent) : PageDlg(136, host, parent, stripFactory()) {
    m_number = control<FontStatic>(kBandNumber);
    m_gain = control<NumEdit>(kGainEdit);
    m_slider = control<BitmapSlider>(kGainSlider);
    m_frequency = control<NumEdit>(kFrequencyEdit);
    m_q = control<NumEdit>(kQEdit);
    m_type = control<QComboBox>(kTypeList);

    m_number->setLeftAligned(false);
    // At 0.2 per code, codes 0..180 span 36 dB, the width of the -24..+12 dB scale noted above.
    m_gain->setKind(kEditScaled, {});
    m_gain->setScale(0.2);
    m_gain->setOffset(24.0);
    m_gain->setRange(0, kGainMax);
    m_slider->setRange(0, kGainMax);
    m_gain->setBuddy(m_slider);
    m_frequency->setKind(kEditFrequency, {});
    m_frequency->setRange(0, kFrequencyMax);
    m_q->setKind(kEditQ, {});
    m_q->setRange(0, kQMax);
    connect(m_type, &QComboBox::activated, this, &EQDlg::typeChosen);
}

// Unbinds so the band no longer names this destroyed strip as its strip window.
EQDlg::~EQDlg() {
    bindBand(nullptr);
}

// Only channels from Music Left up to the last output channel have band sets; for other channels,
// or with no band sets, this returns nullptr and callers keep the band they hold.
CKTVEQ* EQDlg::bandSetOf(int channel) const {
    const bool stripChannel = channel >= layout::kEqMusicLeft &&
                              channel < layout::kEqOutputFirst + layout::kOutputChannels;
    BandSets* sets = host().bandSets();
    return stripChannel && sets != nullptr ? sets->channel(channel) : nullptr;
}

// The strip is the strip window of the band it shows and of no other, so a drag of a band
// that moved out of the strip does not move its slider.
void EQDlg::bindBand(CFilter* band) {
    // Clears the back-pointer only if it still names this strip, so a band already claimed by
    // another strip keeps that strip.
    if (m_band != nullptr && m_band->stripWindow() == this)
        m_band->setStripWindow(nullptr);
    m_band = band;
    if (m_band != nullptr)
        m_band->setStripWindow(this);
}

// An output strip edits its band in the scene being edited: when the scene changed since the
// band was bound (a scene button, a mode that arrived), it takes the new scene's band.
void EQDlg::followScene() {
    // Channels other than outputs return at once, because their band does not change with the
    // scene. A rebind happens only when the scene's band differs, so an unchanged band keeps its
    // strip window.
    const bool output = m_channel >= layout::kEqOutputFirst &&
                        m_channel < layout::kEqOutputFirst + layout::kOutputChannels;
    if (!output)
        return;
    CKTVEQ* set = bandSetOf(m_channel);
    CFilter* band = set != nullptr ? set->filter(m_bandIndex) : nullptr;
    if (band != nullptr && band != m_band)
        bindBand(band);
}

// With load false only the channel is stored, and the following setBand binds the band. With load
// true, a channel without a set or band keeps the old band but is still refreshed.
void EQDlg::setChannel(int channel, bool load) {
    m_channel = channel;
    if (!load)
        return;
    if (CKTVEQ* set = bandSetOf(channel); set != nullptr && set->filter(m_bandIndex) != nullptr)
        bindBand(set->filter(m_bandIndex));
    refresh();
}

// With no band bound, the number is left as it was. The number is 1-based: index 0 shows "1".
void EQDlg::setBand(int index) {
    m_bandIndex = index;
    if (CKTVEQ* set = bandSetOf(m_channel); set != nullptr && set->filter(index) != nullptr)
        bindBand(set->filter(index));
    if (m_band == nullptr)
        return;
    m_number->setText(QString::number(index + 1));
    refresh();
}

void EQDlg::refreshTexts() {
    PageDlg::refreshTexts();
    explainBandTypes(*m_type, host().languageFlag());
}

void EQDlg::refresh() {
    followScene();
    if (m_band == nullptr || !m_band->band())
        return;
    const EqBandView record = *m_band->band();
    {
        // Blocks the list's signals while the record sets its index, so loading is not reported as
        // a change.
        const QSignalBlocker quiet(m_type);
        // A type at or beyond the list's count shows no selection; with four items, type 4 gives
        // -1.
        m_type->setCurrentIndex(record.type() < m_type->count() ? record.type() : -1);
    }
    m_gain->setValue(record.gain());
    m_slider->setPosInverted(record.gain());
    m_frequency->setValue(record.freq());
    m_q->setValue(record.q());
}

// Unlike refresh, this leaves the type list as it is and gives the gain box the focus, so keys
// then edit the band picked on the graph.
void EQDlg::refreshWithFocus() {
    followScene();
    if (m_band == nullptr || !m_band->band())
        return;
    const EqBandView record = *m_band->band();
    m_slider->setPosInverted(record.gain());
    m_gain->setValue(record.gain());
    m_gain->setFocus(Qt::OtherFocusReason);
    m_frequency->setValue(record.freq());
    m_q->setValue(record.q());
}

// Disables the strip widget itself too, along with its controls.
void EQDlg::enableAll(bool enabled) {
    m_number->setEnabled(enabled);
    m_gain->setEnabled(enabled);
    m_slider->enable(enabled);
    m_frequency->setEnabled(enabled);
    m_q->setEnabled(enabled);
    m_type->setEnabled(enabled);
    setEnabled(enabled);
}

void EQDlg::setCaptionColour(const QColor& colour) {
    m_number->setTextColour(colour);
}

QColor EQDlg::captionColour() const {
    return m_number->textColour();
}

// Only updates the display; nothing is written to the band here.
void EQDlg::gainCodeDragged(int gainCode) {
    m_slider->setPosInverted(gainCode);
    m_gain->setValue(gainCode);
}

// The band index goes in lParam and wParam is 0. A synchronous send reaches the parent before this
// returns; a post is queued.
void EQDlg::touched(bool synchronously) {
    if (synchronously)
        sendMessage(parentWidget(), Message::StripTouched, 0, m_bandIndex);
    else
        postMessage(parentWidget(), Message::StripTouched, 0, m_bandIndex);
}

// followScene runs first, so the type goes to the edited scene's band and not to a band of an
// earlier scene.
void EQDlg::typeChosen(int index) {
    followScene();
    if (m_band == nullptr)
        return;
    m_band->setType(index);
    touched(true);
    if (m_graph != nullptr)
        m_graph->redraw(m_bandIndex, false);
}

bool EQDlg::onMessage(Message message, std::intptr_t wParam, std::intptr_t lParam) {
    (void)wParam;
    followScene();
    // With no band bound, every message goes to the base page.
    if (m_band == nullptr)
        return PageDlg::onMessage(message, wParam, lParam);
    switch (message) {
    // A click into a box commits what it shows, which the user did not change: nothing is
    // written, so a code stored beyond the box's range stays as it came.
    case Message::EditCommitted:
        if (lParam == kGainEdit) {
            // takeUserValue yields nothing when the user left the value unchanged. Even then,
            // touched and the redraw below still run.
            if (const auto code = m_gain->takeUserValue()) {
                m_band->setGainCode(*code);
                m_slider->setPosInverted(*code);
            }
        } else if (lParam == kFrequencyEdit) {
            if (const auto code = m_frequency->takeUserValue())
                m_band->setFrequencyCode(*code);
        } else if (lParam == kQEdit) {
            if (const auto code = m_q->takeUserValue())
                m_band->setQCode(*code);
        } else {
            // Commits from any other edit end here, with no touch and no redraw.
            return true;
        }
        touched(true);
        break;
    // Both tracking and release write the gain. The touch is posted, not sent, because tracking
    // fires on every move; the gain box then takes the focus.
    case Message::SliderTracking:
    case Message::SliderChanged: {
        const int code = m_slider->getPosInverted();
        m_band->setGainCode(code);
        m_gain->setValue(code);
        touched(false);
        m_gain->setFocus(Qt::OtherFocusReason);
        break;
    }
    default:
        return PageDlg::onMessage(message, wParam, lParam);
    }
    if (m_graph != nullptr)
        m_graph->redraw(m_bandIndex, false);
    return true;
}

ControlFactory graphControlFactory(PageHost& host) {
    // The lambda keeps a reference to the host, so the host must outlive every use of the factory.
    return [&host](const ControlTemplate& c, QWidget* parent) -> QWidget* {
        if (c.kind == ControlKind::Graph)
            return new GraphView(host.store(), host.bandSets(), parent);
        return nullptr;
    };
}

namespace {
const QColor kHighlightedNumber(255, 0, 0);
const QColor kNumber(0, 0, 0);
} // namespace

StripRow::StripRow(PageDlg& page, GraphView* graph, QSlider* window, const Layout& layout,
                   int channel)
    : m_window(window), m_layout(layout) {
    // setChannel with load false stores the channel only, and setBand(i) then binds band i; strip
    // i therefore starts on band i.
    for (int i = 0; i < layout.strips; ++i) {
        auto* strip = new EQDlg(page.host(), &page);
        strip->setGraph(graph);
        strip->move(layout.first + QPoint(layout.step * i, 0));
        strip->show();
        strip->setChannel(channel, false);
        strip->setBand(i);
        m_strips.push_back(strip);
    }
    if (m_window == nullptr)
        return;
    // The trackbar ranges over the first band shown, clamped at 0; for example, 10 bands with 5
    // strips give 0..5.
    m_window->setRange(0, std::max(layout.bands - layout.strips, 0));
    m_window->setPageStep(1);
    m_window->setValue(0);
    // The lambda captures this, so the row must live as long as the page that owns the connection.
    QObject::connect(m_window, &QSlider::valueChanged, &page, [this](int p) { moveTo(p); });
}

void StripRow::setChannel(int channel) {
    clearHighlight();
    for (EQDlg* strip : m_strips)
        strip->setChannel(channel, true);
}

void StripRow::moveTo(int first) {
    m_first = first;
    if (m_window != nullptr && m_window->value() != first) {
        // Blocks valueChanged so setting the trackbar does not call moveTo again.
        const QSignalBlocker quiet(m_window);
        m_window->setValue(first);
    }
    rebind();
}

void StripRow::rebind() {
    clearHighlight();
    for (std::size_t i = 0; i < m_strips.size(); ++i) {
        // Strip k takes band first + k.
        m_strips[i]->setBand(m_first + static_cast<int>(i));
        m_strips[i]->refresh();
    }
}

void StripRow::refreshTexts() {
    for (EQDlg* strip : m_strips)
        strip->refreshTexts();
}

void StripRow::refresh() {
    for (EQDlg* strip : m_strips)
        strip->refresh();
}

void StripRow::highlight(int band) {
    // Converts the band to a strip slot; bands outside the window leave the highlight as it is.
    const int k = band - m_first;
    if (k < 0 || k >= count())
        return;
    EQDlg* strip = m_strips[static_cast<std::size_t>(k)];
    if (strip == m_highlighted)
        return;
    if (m_highlighted != nullptr)
        m_highlighted->setCaptionColour(kNumber);
    m_highlighted = strip;
    strip->setCaptionColour(kHighlightedNumber);
}

void StripRow::clearHighlight() {
    if (m_highlighted != nullptr)
        m_highlighted->setCaptionColour(kNumber);
    m_highlighted = nullptr;
}

// With 5 strips and first 0, band 7 is past last 4: the new first is 7 - 4 = 3, and band 7 lands
// in strip 4. A band below first, such as 2 with first 3, gives 2 <= 4, so position 0. A band
// already shown keeps the window.
void StripRow::bandPicked(int band) {
    if (band < 0 || band >= m_layout.bands)
        return;
    const int last = m_first + count() - 1;
    if (band < m_first || band > last) {
        const int position = band > count() - 1 ? band - (count() - 1) : 0;
        if (position != m_first)
            moveTo(position);
    }
    m_strips[static_cast<std::size_t>(band - m_first)]->refreshWithFocus();
    highlight(band);
}

void StripRow::enableAll(bool enabled) {
    for (EQDlg* strip : m_strips)
        strip->enableAll(enabled);
}

void CrossoverControls::edited(GraphView& graph, CKTVEQ* set, int controlId, int code) const {
    if (set == nullptr)
        return;
    // A control that matches neither pair gets no filter and does nothing.
    const bool high = controlId == hpfSlider || controlId == hpfSlope;
    const bool low = controlId == lpfSlider || controlId == lpfSlope;
    CFilter* filter = high ? set->highPass() : low ? set->lowPass() : nullptr;
    if (filter == nullptr)
        return;
    // Slope lists pass a list index as the slope; the frequency sliders pass a frequency code.
    if (controlId == hpfSlope || controlId == lpfSlope)
        filter->setSlope(code);
    else
        filter->setCrossoverFrequencyCode(code);
    // The redraw uses the crossover's own index in the set, not a band index.
    graph.redraw(high ? set->highPassIndex() : set->lowPassIndex(), false);
}

void CrossoverControls::picked(StripRow& row, const FieldBinder& binder, CKTVEQ* set,
                               int index) const {
    if (set == nullptr)
        return;
    // Indexes 0..bandCount-1 are EQ bands; the set's high-pass and low-pass indexes reload only
    // their slider row from the record.
    if (index >= 0 && index < set->bandCount()) {
        row.bandPicked(index);
    } else if (index == set->highPassIndex() || index == set->lowPassIndex()) {
        const int sliderId = index == set->highPassIndex() ? hpfSlider : lpfSlider;
        if (const SliderRow* slider = binder.sliderRow(sliderId))
            binder.refreshSlider(*slider);
    }
}

const SliderRow* CrossoverControls::sliderMoved(GraphView& graph, CKTVEQ* set,
                                                const FieldBinder& binder, int sliderId,
                                                int position) const {
    // The binder writes the record first; the filter then takes the value the binder reads back
    // from the row.
    const SliderRow* row = binder.sliderMoved(sliderId, position);
    if (row != nullptr)
        edited(graph, set, row->sliderId, binder.value(*row));
    return row;
}

const SliderRow* CrossoverControls::editCommitted(GraphView& graph, CKTVEQ* set,
                                                  const FieldBinder& binder, int editId) const {
    const SliderRow* row = binder.editCommitted(editId);
    if (row != nullptr)
        edited(graph, set, row->sliderId, binder.value(*row));
    return row;
}

void CrossoverControls::comboChosen(GraphView& graph, CKTVEQ* set, const FieldBinder& binder,
                                    int comboId, int index) const {
    // A negative index, which means no selection, is not passed to the filter.
    if (binder.comboChanged(comboId, index) != nullptr && index >= 0)
        edited(graph, set, comboId, index);
}

} // namespace kesmo
