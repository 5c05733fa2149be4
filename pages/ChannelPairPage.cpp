/*
 * Implements the two-channel EQ page. The constructor wires the graph, the strip row and the field
 * binder to the template's controls. Every bound field goes through resolve, which maps a
 * target-block offset into the left or right block of the working image. While the link flag is
 * non-zero, edits go to the left channel whatever is shown, and refresh brings the view back to it
 * before reloading strips, buttons, bypass, bound fields and graph. toggleLinkFlag flips that flag
 * under the model lock.
 */
#include "pages/ChannelPairPage.h"

#include "controls/BitButton.h"
#include "controls/BitmapSlider.h"
#include "devicelink/LinkState.h"
#include "filters/BandSets.h"
#include "filters/CFStatic.h"
#include "filters/KTVEQ.h"
#include "model/WorkingModel.h"
#include "pages/PageHost.h"

#include <QSlider>
#include <mutex>

namespace kesmo {

namespace {

// Both templates number their EQ buttons alike.
enum PairButton : int {
    // These ids are the same in both templates, so the constructor finds the same buttons in
    // either.
    kSyncButton = 1064,
    kLeftButton = 1065,
    kRightButton = 1066,
    kResetButton = 1067,
    kBypassButton = 1068,
};

// The first strip's position and the step between strips, handed to StripRow together with
// kStrips.
constexpr QPoint kFirstStrip{60, 5};
constexpr int kStripStep = 58;

} // namespace

ChannelPairPage::ChannelPairPage(const Pair& pair, PageHost& host, QWidget* parent,
                                 std::span<const SliderRow> sliders,
                                 std::span<const ComboRow> combos)
    : PageDlg(pair.templateId, host, parent, graphControlFactory(host)), m_pair(pair),
      m_graph(control<GraphView>(pair.graphId)),
      m_row(*this, m_graph, control<QSlider>(pair.bandWindowId),
            {kStrips, pair.bands, kFirstStrip, kStripStep}, pair.left),
      m_shown(pair.left), m_binder(built(), sliders, combos, [this](int block, std::size_t offset) {
          // The binder calls resolve at each access, so its fields follow the link and the shown
          // channel. m_graph is declared before m_row in the header, so it is already set when
          // m_row takes it.
          return resolve(block, offset);
      }) {
    m_sync = control<BitButton>(kSyncButton);
    m_left = control<BitButton>(kLeftButton);
    m_right = control<BitButton>(kRightButton);
    m_bypass = control<BitButton>(kBypassButton);

    m_graph->setup();
    m_graph->setNotifyTarget(this);
    m_graph->layoutPage(pair.graphKind);
    m_graph->selectChannel(pair.left);
    for (int i = 0; i < m_row.count(); ++i)
        watchKeys(m_row.strip(i));

    m_binder.setUp();
    m_binder.connectCombos([this](int id, int index) {
        crossovers().comboChosen(*m_graph, targetSet(), m_binder, id, index);
    });
    connect(m_sync, &BitButton::clicked, this, &ChannelPairPage::toggleSync);
    connect(m_left, &BitButton::clicked, this, [this] { chooseChannel(m_pair.left); });
    connect(m_right, &BitButton::clicked, this, [this] { chooseChannel(m_pair.right); });
    connect(control<BitButton>(kResetButton), &BitButton::clicked, this,
            &ChannelPairPage::resetEqClicked);
    connect(m_bypass, &BitButton::clicked, this, &ChannelPairPage::toggleBypass);
}

bool ChannelPairPage::linked() const {
    return host().store().working.byte(m_pair.linkByte) != 0;
}

int ChannelPairPage::targetChannel() const {
    // While linked, the left channel is edited even if m_shown still names the right one.
    return linked() ? m_pair.left : m_shown;
}

FieldRef ChannelPairPage::resolveBlock(int block, std::size_t offset) const {
    (void)block;
    (void)offset;
    return {};
}

FieldRef ChannelPairPage::resolve(int block, std::size_t offset) const {
    if (block != kTargetBlock)
        return resolveBlock(block, offset);
    const bool right = targetChannel() == m_pair.right;
    // Example: with the link off and the right channel shown, offset eqBypass lands at rightBlock
    // + eqBypass.
    return {host().store().working, (right ? m_pair.rightBlock : m_pair.leftBlock) + offset};
}

CrossoverControls ChannelPairPage::crossovers() const {
    return {m_pair.hpfSlider, m_pair.hpfSlope, m_pair.lpfSlider, m_pair.lpfSlope};
}

CKTVEQ* ChannelPairPage::targetSet() const {
    BandSets* sets = host().bandSets();
    return sets != nullptr ? sets->channel(targetChannel()) : nullptr;
}

bool ChannelPairPage::onMessage(Message message, std::intptr_t wParam, std::intptr_t lParam) {
    switch (message) {
    case Message::SliderTracking:
    case Message::SliderChanged:
        // wParam carries the slider id, and lParam the edit id or band index. A slider id the page
        // has no control for is still reported as handled.
        if (auto* slider = control<BitmapSlider>(static_cast<int>(wParam)))
            crossovers().sliderMoved(*m_graph, targetSet(), m_binder, static_cast<int>(wParam),
                                     slider->getPos());
        return true;
    case Message::EditCommitted:
        crossovers().editCommitted(*m_graph, targetSet(), m_binder, static_cast<int>(lParam));
        return true;
    case Message::StripTouched:
        m_row.highlight(static_cast<int>(lParam));
        return true;
    case Message::GraphBandSelected:
        crossovers().picked(m_row, m_binder, m_graph->bandSet(), static_cast<int>(lParam));
        return true;
    default:
        return PageDlg::onMessage(message, wParam, lParam);
    }
}

void ChannelPairPage::showChannel(int channel) {
    m_shown = channel;
    m_row.setChannel(channel);
}

void ChannelPairPage::chooseChannel(int channel) {
    if (channel == m_shown)
        return;
    showChannel(channel);
    refresh();
}

void ChannelPairPage::refreshChannelButtons() {
    const bool link = linked();
    m_sync->setDown(link);
    m_left->setEnabled(!link);
    m_right->setEnabled(!link);
    m_left->setDown(!link && m_shown == m_pair.left);
    m_right->setDown(!link && m_shown == m_pair.right);
}

void ChannelPairPage::refreshTexts() {
    PageDlg::refreshTexts();
    m_row.refreshTexts();
}

void ChannelPairPage::refresh() {
    // A mode that arrives linked while the right channel is shown: the strips and the graph
    // follow the channel the controls edit.
    if (linked() && m_shown != m_pair.left)
        showChannel(m_pair.left);
    // The strips refresh only after showChannel, so they read the channel that is edited.
    m_row.refresh();
    refreshChannelButtons();
    m_bypass->setDown(resolve(kTargetBlock, m_pair.eqBypass).byte() != 0);
    m_binder.refresh();
    m_graph->selectChannel(m_shown);
    m_graph->redraw(-1, false);
}

bool toggleLinkFlag(ParamStore& store, std::size_t linkByte,
                    void (*copyLink)(ParamStore& store, bool rebind)) {
    const std::lock_guard lock(modelLock());
    // A zero byte means the link was off, so it is set to 1. Any non-zero byte is set to 0, and
    // only then does copyLink run with rebinding.
    const bool nowLinked = store.working.byte(linkByte) == 0;
    store.working.setByte(linkByte, nowLinked ? 1 : 0);
    if (!nowLinked)
        copyLink(store, true);
    return nowLinked;
}

void ChannelPairPage::toggleSync() {
    toggleLinkFlag(host().store(), m_pair.linkByte, m_pair.copyLink);
    // linked() is read again after the toggle. A new link moves the view to the left channel and
    // refreshes everything, while a link just cleared only reloads the strips and the graph.
    if (linked() && m_shown != m_pair.left) {
        showChannel(m_pair.left);
        refresh();
    } else if (!linked()) {
        // The right channel now holds the left one's values.
        m_row.refresh();
        m_graph->redraw(-1, false);
    }
    refreshChannelButtons();
}

void ChannelPairPage::resetEqClicked() {
    // m_shown equals the edited channel here, because a link always brings the view back to the
    // left one. The window then returns to its first strip.
    resetEq(host().store(), m_shown);
    m_row.moveTo(m_row.first());
    m_graph->selectChannel(m_shown);
    m_graph->redraw(-1, false);
}

void ChannelPairPage::toggleBypass() {
    const FieldRef bypass = resolve(kTargetBlock, m_pair.eqBypass);
    // Any non-zero byte reads as on and is cleared; a zero byte is set to 1.
    const bool on = bypass.byte() == 0;
    bypass.setByte(on ? 1 : 0);
    m_graph->redraw(-1, false);
    m_bypass->setDown(on);
}

void ChannelPairPage::enableFullModeControls(int uiMode, std::span<const int> sliders,
                                             std::span<const int> controls) {
    // Only uiMode 1 enables the controls; any other value disables them. Ids with no control are
    // skipped.
    const bool full = uiMode == 1;
    for (int id : sliders)
        if (auto* slider = control<BitmapSlider>(id))
            slider->enable(full);
    for (int id : controls)
        if (QWidget* widget = control(id))
            widget->setEnabled(full);
}

} // namespace kesmo
