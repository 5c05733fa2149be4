#pragma once

#include "filters/CFStatic.h"
#include "filters/EqFit.h"
#include "model/TextFormat.h"

#include <QObject>
#include <QPointer>
#include <map>
#include <optional>
#include <vector>

class QMenu;

namespace kesmo {

class PageHost;
struct RoomEqChannel;

// Room measurements and targets on the graphs of the Music, Mic and output pages, one per
// channel, kept until the window closes; the graph's menu that loads them, fits the channel's
// EQ to them and imports or exports filter files.
class MeasurementOverlay final : public QObject, public GraphOverlaySource {
    Q_OBJECT
public:
    explicit MeasurementOverlay(PageHost& host, QObject* parent = nullptr);

    void attach(GraphView* graph);
    GraphOverlay overlayFor(int channel, const CKTVEQ* bandSet) const override;

    // The graph's menu at a screen position; it deletes itself when closed.
    QMenu* showMenu(GraphView* graph, QPoint globalPosition);

    // Each through the dialog seam; a refused file shows its line and changes nothing.
    void loadMeasurement(GraphView* graph);
    void loadTarget(GraphView* graph);
    void clearMeasurement(GraphView* graph);
    void importFilters(GraphView* graph);
    void exportFilters(GraphView* graph);
    // Opens the Fit EQ dialog for the graph's channel (without a measurement, says so).
    QWidget* openFit(GraphView* graph);

    // Whether the last measurement was loaded as taken with the channel's EQ flat (none
    // subtracted); the load dialog offers it again.
    bool measuredFlat() const { return m_measuredFlat; }

    // The fit's request for the graph's channel as it is now; nullopt without a measurement.
    std::optional<EqFitRequest> fitRequest(const GraphView* graph) const;
    // Writes every band that differs through the channel's band objects and reloads the
    // pages: one call, one edit.
    void applyBands(GraphView* graph, const std::vector<EqBandCodes>& bands);

private:
    struct ChannelCurves {
        std::optional<GridCurve> measured; // levelled
        ResponseDb eqWhenMeasured{};
        std::optional<GridCurve> target;
    };
    int keyOf(int channel) const;
    // With `measuredFlat`, the load dialog asks whether the EQ was flat.
    std::optional<GridCurve> readCurve(GraphView* graph, bool* measuredFlat);
    std::optional<RoomEqChannel> roomChannel(const GraphView* graph) const;
    // Why bands from a file or a fit may not go into the graph's channel now; shown in a box.
    bool refuseBands(const GraphView* graph, QWidget* parent, const UiText& caption) const;
    void message(QWidget* parent, const QString& text) const;
    void message(QWidget* parent, const QString& text, const UiText& caption) const;

    PageHost& m_host;
    std::map<int, ChannelCurves> m_channels;
    bool m_measuredFlat = false;
    QPointer<QWidget> m_fitDialog;
};

} // namespace kesmo
