/*
 * Keeps room measurements and target curves in a map keyed by channel, where output channels are
 * also keyed by the scene being edited, and hands them to each graph through overlayFor. That
 * function adds a predicted curve built from the measurement, the EQ in place when it was taken
 * and the band set's current response. attach makes the overlay the graph's source and sends the
 * graph's context menu to showMenu. The menu's actions load or clear curves, open the Fit EQ
 * dialog, and import or export filter files. Fits and imports both end in applyBands, which writes
 * only the bands that changed, refreshes every page and redraws the graph. refuseBands is checked
 * before any bands go in, and every message box uses the host's current language.
 */
#include "pages/MeasurementOverlay.h"

#include "controls/DialogSeam.h"
#include "filters/BandSets.h"
#include "filters/Filter.h"
#include "filters/KTVEQ.h"
#include "model/Presets.h"
#include "model/RoomEqFile.h"
#include "model/WorkingModel.h"
#include "pages/FitEqDialog.h"
#include "pages/MeasurementTexts.h"
#include "pages/PageHost.h"

#include <QFileInfo>
#include <QMenu>
#include <array>

namespace kesmo {

namespace {

using namespace measurement_texts;

// Fixed colours for the three overlay curves, so each kind of curve looks the same on every graph.
const QColor kMeasuredColour(80, 160, 255);
const QColor kPredictedColour(255, 200, 0);
const QColor kTargetColour(220, 110, 255);

// True for the kOutputChannels EQ channels that start at kEqOutputFirst; only these get a key that
// depends on the scene.
bool isOutput(int channel) {
    return channel >= layout::kEqOutputFirst &&
           channel < layout::kEqOutputFirst + layout::kOutputChannels;
}

// Used by fitRequest to narrow the fit range for the two microphone channels.
bool isMicrophone(int channel) {
    return channel == layout::kEqMic1 || channel == layout::kEqMic2;
}

// One entry per band, in band order. A band with no record becomes a default EqBandCodes, so index
// b still matches set.filter(b), which applyBands and importFilters rely on.
std::vector<EqBandCodes> bandCodes(const CKTVEQ& set) {
    std::vector<EqBandCodes> out;
    for (int b = 0; b < set.bandCount(); ++b) {
        const std::optional<EqBandView>& record = set.filter(b)->band();
        out.push_back(record
                          ? EqBandCodes{record->freq(), record->gain(), record->q(), record->type()}
                          : EqBandCodes{});
    }
    return out;
}

} // namespace

MeasurementOverlay::MeasurementOverlay(PageHost& host, QObject* parent)
    : QObject(parent), m_host(host) {}

void MeasurementOverlay::attach(GraphView* graph) {
    graph->setOverlaySource(this);
    connect(graph, &GraphView::contextMenuRequested, this,
            [this, graph](QPoint at) { showMenu(graph, at); });
}

// Key into m_channels. Non-output channels use their own number; output channels add 100 times the
// scene-select byte, so channel 10 in scene 2 gives 210 and each scene keeps its own curves.
int MeasurementOverlay::keyOf(int channel) const {
    if (!isOutput(channel))
        return channel;
    // An output channel's bands are those of the scene being edited.
    return channel + 100 * m_host.store().working.byte(layout::image::kSceneSelect);
}

// Returns an empty overlay when the channel has no entry. The predicted curve needs both a
// measurement and a band set, and the level note is added whenever at least one curve is drawn.
GraphOverlay MeasurementOverlay::overlayFor(int channel, const CKTVEQ* bandSet) const {
    GraphOverlay out;
    const auto found = m_channels.find(keyOf(channel));
    if (found == m_channels.end())
        return out;
    const ChannelCurves& c = found->second;
    const int language = m_host.languageFlag();
    const auto name = [&](const UiText& t) { return QString::fromUtf8(t.pick(language)); };
    if (c.measured) {
        out.curves.push_back({*c.measured, kMeasuredColour, name(kMeasured)});
        // With no band set, only the raw measurement is drawn.
        if (bandSet != nullptr)
            out.curves.push_back(
                {predictedCurve(*c.measured, c.eqWhenMeasured, bandSet->responseDb()),
                 kPredictedColour, name(kPredicted)});
    }
    if (c.target)
        out.curves.push_back({*c.target, kTargetColour, name(kTarget)});
    if (!out.curves.empty())
        out.note = name(kLevelNote);
    return out;
}

// The menu is parented to the graph and deletes itself on close. Each action captures the graph,
// so it acts on the graph the menu came from. Clear is enabled when the channel has any entry,
// even one with only a target; Fit is enabled only when there is a measurement.
QMenu* MeasurementOverlay::showMenu(GraphView* graph, QPoint globalPosition) {
    const int language = m_host.languageFlag();
    const auto name = [&](const UiText& t) { return QString::fromUtf8(t.pick(language)); };
    auto* menu = new QMenu(graph);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(name(kLoadMeasurement), this, [this, graph] { loadMeasurement(graph); });
    menu->addAction(name(kLoadTarget), this, [this, graph] { loadTarget(graph); });
    const auto found = m_channels.find(keyOf(graph->channel()));
    QAction* clear =
        menu->addAction(name(kClearMeasurement), this, [this, graph] { clearMeasurement(graph); });
    clear->setEnabled(found != m_channels.end());
    QAction* fit = menu->addAction(name(kFitEq), this, [this, graph] { openFit(graph); });
    fit->setEnabled(found != m_channels.end() && found->second.measured.has_value());
    menu->addSeparator();
    menu->addAction(name(kImportFilters), this, [this, graph] { importFilters(graph); });
    menu->addAction(name(kExportFilters), this, [this, graph] { exportFilters(graph); });
    menu->popup(globalPosition);
    return menu;
}

// The short form uses the file-error caption.
void MeasurementOverlay::message(QWidget* parent, const QString& text) const {
    message(parent, text, kFileCaption);
}

void MeasurementOverlay::message(QWidget* parent, const QString& text,
                                 const UiText& caption) const {
    const int language = m_host.languageFlag();
    dialogSeam().message(parent, text, QString::fromUtf8(caption.pick(language)), language);
}

// Returns true and shows the refusal text when followerRefusal gives a reason against the current
// working snapshot. Channels with no room channel, such as the effects channels, get no refusal
// and return false.
bool MeasurementOverlay::refuseBands(const GraphView* graph, QWidget* parent,
                                     const UiText& caption) const {
    const std::optional<RoomEqChannel> channel = roomChannel(graph);
    const std::optional<BilingualText> refusal =
        channel ? followerRefusal(*channel, m_host.store().working.snapshot()) : std::nullopt;
    if (refusal)
        message(parent, QString::fromStdString(refusal->pick(m_host.languageFlag())), caption);
    return refusal.has_value();
}

// When measuredFlat is non-null, the open dialog also shows the "EQ flat" option, which starts
// from *measuredFlat and writes back into it. A cancelled dialog returns nullopt with no message.
std::optional<GridCurve> MeasurementOverlay::readCurve(GraphView* graph, bool* measuredFlat) {
    const int language = m_host.languageFlag();
    const QString filter = QString::fromUtf8(kCurveFilter.pick(language));
    const std::optional<QString> path =
        measuredFlat != nullptr
            ? dialogSeam().openFileWithOption(graph, QString(), filter,
                                              QString::fromUtf8(kMeasuredFlat.pick(language)),
                                              *measuredFlat)
            : dialogSeam().openFile(graph, QString(), filter);
    if (!path)
        return std::nullopt;
    const RoomCurveRead read = readRoomCurveFile(path->toStdString());
    // A curve that reads fine but has no point on the grid counts as a failure too, and its
    // message gives the range reason instead of a parse error.
    const GridCurve grid = read.ok() ? curveOnGrid(read.curve) : GridCurve{};
    if (!read.ok() || grid.empty()) {
        const std::string why =
            read.ok() ? "no point within 10 Hz to 32 kHz" : describe(*read.error);
        message(graph, QString::fromUtf8(kCannotRead.pick(m_host.languageFlag())) + " " +
                           QFileInfo(*path).fileName() + "\n" + QString::fromStdString(why));
        return std::nullopt;
    }
    // Only a curve that read cleanly and has grid points is levelled and returned.
    return levelled(grid);
}

// Works on a copy of the flag so a cancelled dialog leaves m_measuredFlat unchanged; a successful
// load keeps the choice for the next dialog.
void MeasurementOverlay::loadMeasurement(GraphView* graph) {
    bool flat = m_measuredFlat;
    std::optional<GridCurve> curve = readCurve(graph, &flat);
    if (!curve)
        return;
    m_measuredFlat = flat;
    // operator[] creates the entry if needed and keeps any target already loaded for this key.
    ChannelCurves& c = m_channels[keyOf(graph->channel())];
    c.measured = std::move(curve);
    // Stores the EQ response in place at measurement time so predictedCurve can take it out later.
    // When the measurement is marked flat or the graph has no band set, an empty response is
    // stored.
    c.eqWhenMeasured = m_measuredFlat || graph->bandSet() == nullptr
                           ? ResponseDb{}
                           : graph->bandSet()->responseDb();
    graph->redraw(graph->highlight(), false);
}

void MeasurementOverlay::loadTarget(GraphView* graph) {
    std::optional<GridCurve> curve = readCurve(graph, nullptr);
    if (!curve)
        return;
    // Replaces only the target; the measurement and its stored EQ stay as they are.
    m_channels[keyOf(graph->channel())].target = std::move(curve);
    graph->redraw(graph->highlight(), false);
}

void MeasurementOverlay::clearMeasurement(GraphView* graph) {
    // Erasing the key removes the target together with the measurement.
    m_channels.erase(keyOf(graph->channel()));
    graph->redraw(graph->highlight(), false);
}

// Needs a measurement and a band set; otherwise returns nullopt. The fit starts from the predicted
// curve under the current bands, and it uses whichever target is loaded.
std::optional<EqFitRequest> MeasurementOverlay::fitRequest(const GraphView* graph) const {
    const auto found = m_channels.find(keyOf(graph->channel()));
    const CKTVEQ* set = graph->bandSet();
    if (found == m_channels.end() || !found->second.measured || set == nullptr)
        return std::nullopt;
    EqFitRequest request;
    request.predicted =
        predictedCurve(*found->second.measured, found->second.eqWhenMeasured, set->responseDb());
    request.target = found->second.target;
    // Microphones are limited to 80 Hz to 12 kHz; other channels keep the request's default range.
    if (isMicrophone(graph->channel())) {
        request.lowHz = 80.0;
        request.highHz = 12000.0;
    }
    request.bands = bandCodes(*set);
    request.allowed = defaultFitBands(request.bands);
    // The gain range is set only for channels that have a room channel.
    if (const std::optional<RoomEqChannel> channel = roomChannel(graph))
        request.gainRange = channel->gainRange;
    return request;
}

// Closes any fit dialog still open. Because of WA_DeleteOnClose and the QPointer, m_fitDialog is
// null again once a dialog is gone. The apply callback returns false when refused and true after
// writing the bands.
QWidget* MeasurementOverlay::openFit(GraphView* graph) {
    std::optional<EqFitRequest> request = fitRequest(graph);
    if (!request) {
        message(graph, QString::fromUtf8(kNoMeasurement.pick(m_host.languageFlag())));
        return nullptr;
    }
    if (m_fitDialog)
        m_fitDialog->close();
    auto* dialog = new FitEqDialog(
        std::move(*request), m_host.languageFlag(),
        [this, graph](const std::vector<EqBandCodes>& bands) {
            // The link may have been switched on since the dialog opened.
            if (refuseBands(graph, m_fitDialog, kFitCaption))
                return false;
            applyBands(graph, bands);
            return true;
        },
        graph);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_fitDialog = dialog;
    dialog->open();
    return dialog;
}

// Compares against the current codes and writes only the bands that differ. Entries past the
// shorter of the two lists are ignored. refreshAll runs even when nothing changed, so other pages
// that show the same bands are reloaded.
void MeasurementOverlay::applyBands(GraphView* graph, const std::vector<EqBandCodes>& bands) {
    CKTVEQ* set = graph->bandSet();
    if (set == nullptr)
        return;
    const std::vector<EqBandCodes> now = bandCodes(*set);
    for (std::size_t b = 0; b < bands.size() && b < now.size(); ++b) {
        if (bands[b] == now[b])
            continue;
        CFilter* f = set->filter(static_cast<int>(b));
        f->setFrequencyCode(bands[b].freq);
        f->setGainCode(bands[b].gain);
        f->setQCode(bands[b].q);
        f->setType(bands[b].type);
    }
    m_host.refreshAll();
    graph->redraw(graph->highlight(), false);
}

// Effects channels have no room channel; the others are looked up by channel and by the edited
// scene.
std::optional<RoomEqChannel> MeasurementOverlay::roomChannel(const GraphView* graph) const {
    // Rooms are measured through the music, microphone and output channels, not the effects.
    const int channel = graph->channel();
    if (channel == layout::kEqEchoA || channel == layout::kEqEchoB || channel == layout::kEqReverb)
        return std::nullopt;
    return findRoomEqChannel(channel, m_host.store().working.byte(layout::image::kSceneSelect));
}

void MeasurementOverlay::importFilters(GraphView* graph) {
    const std::optional<RoomEqChannel> channel = roomChannel(graph);
    // Without a room channel or a band set it returns silently; a refusal shows its box first.
    if (!channel || graph->bandSet() == nullptr || refuseBands(graph, graph, kImportCaption))
        return;
    const int language = m_host.languageFlag();
    const std::optional<QString> path =
        dialogSeam().openFile(graph, QString(), QString::fromUtf8(kFilterFilter.pick(language)));
    if (!path)
        return;
    const QString file = QFileInfo(*path).fileName();
    const FileBytes bytes = readWholeFile(path->toStdString());
    // An unreadable file names only the file; parse and plan errors below also add a description.
    if (bytes.status != PresetStatus::Done) {
        message(graph, QString::fromUtf8(kCannotRead.pick(language)) + " " + file);
        return;
    }
    const RoomEqRead read = readRoomEqText(
        std::string_view(reinterpret_cast<const char*>(bytes.bytes.data()), bytes.bytes.size()));
    const RoomEqPlanResult planned =
        read.ok() ? planRoomEq(read.text, *channel) : RoomEqPlanResult{{}, read.error};
    if (!planned.ok()) {
        message(graph, QString::fromUtf8(kCannotRead.pick(language)) + " " + file + "\n" +
                           QString::fromStdString(describe(*planned.error)));
        return;
    }
    // Starts from the current codes, so bands the plan does not name stay as they are.
    std::vector<EqBandCodes> bands = bandCodes(*graph->bandSet());
    for (const RoomEqBand& b : planned.plan.bands) {
        // Indexed by the plan's band number, which must be below the set's band count.
        EqBandCodes& band = bands[static_cast<std::size_t>(b.band)];
        // A kept band keeps its frequency, gain and Q, but its type is always taken from the file.
        if (!b.codesKept)
            band = {b.freq, b.gain, b.q, b.type};
        band.type = b.type;
    }
    applyBands(graph, bands);
}

void MeasurementOverlay::exportFilters(GraphView* graph) {
    const std::optional<RoomEqChannel> channel = roomChannel(graph);
    if (!channel)
        return;
    const int language = m_host.languageFlag();
    const std::optional<QString> path =
        dialogSeam().saveFile(graph, QString(), QString::fromUtf8(kFilterFilter.pick(language)));
    if (!path)
        return;
    // Export has no refusal check; it writes the channel's filters from the working snapshot under
    // a "Kesmo: " title with the channel name.
    const std::string text =
        writeRoomEqText(*channel, m_host.store().working.snapshot(), "Kesmo: " + channel->name);
    if (writeFileReplacing(path->toStdString(),
                           std::vector<std::uint8_t>(text.begin(), text.end())) !=
        PresetStatus::Done)
        message(graph,
                QString::fromUtf8(kCannotWrite.pick(language)) + " " + QFileInfo(*path).fileName());
}

} // namespace kesmo
