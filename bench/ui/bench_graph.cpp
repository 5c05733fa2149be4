#include "filters/BandSets.h"
#include "filters/CFStatic.h"
#include "filters/EqFit.h"
#include "filters/KTVEQ.h"
#include "model/WorkingModel.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>

using namespace kesmo;

namespace {

QApplication& app() {
    static int argc = 1;
    static char name[] = "bench-graph";
    static char* argv[] = {name, nullptr};
    static QApplication* application = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new QApplication(argc, argv);
    }();
    return *application;
}

// The Music page's graph (706 x 167 dialog units) over Music Left with every band peaking.
struct MusicGraph {
    std::unique_ptr<ParamStore> store = std::make_unique<ParamStore>();
    std::unique_ptr<BandSets> bands;
    std::unique_ptr<GraphView> graph;

    MusicGraph() {
        app();
        const auto dir = std::filesystem::temp_directory_path() / "kesmo-bench-graph";
        std::filesystem::create_directories(dir);
        bands = std::make_unique<BandSets>(*store);
        initialiseModel(*store, dir);
        CKTVEQ& set = *bands->channel(layout::kEqMusicLeft);
        for (int i = 0; i < set.bandCount(); ++i) {
            set.filter(i)->setType(CFilter::kPeaking);
            set.filter(i)->setGainCode(100 + 5 * i);
        }
        set.highPass()->setSlope(11);
        set.lowPass()->setSlope(12);
        graph = std::make_unique<GraphView>(*store, bands.get());
        graph->resize(1236, 292);
        graph->show();
        if (!QTest::qWaitForWindowExposed(graph.get()))
            std::abort();
        graph->setup();
        graph->layoutPage(kGraphMusic);
        graph->selectChannel(layout::kEqMusicLeft);
        graph->redraw(7, false);
    }
    CFilter& band(int i) { return *bands->channel(layout::kEqMusicLeft)->filter(i); }
};

// One full picture: axes, grid, the highlighted band's fill, the combined curve, markers and
// the caption.
void GraphPaint(benchmark::State& state) {
    MusicGraph g;
    for (auto _ : state) {
        g.graph->paintPicture();
        benchmark::DoNotOptimize(g.graph->picture().constBits());
    }
}
BENCHMARK(GraphPaint)->Unit(benchmark::kMicrosecond);

// A measurement with a ripple, its prediction through the EQ as it is now (worked out at each
// paint, as the measurement overlay does) and a house curve.
class ThreeCurves final : public GraphOverlaySource {
public:
    ThreeCurves() {
        RoomCurve room;
        for (int k = 0; k < 2000; ++k) {
            const double hz = 10.0 * std::pow(3200.0, k / 1999.0);
            room.frequencyHz.push_back(hz);
            room.levelDb.push_back(80.0 + 4.0 * std::sin(k / 40.0) + ((k * 7919) % 11 - 5) / 10.0);
        }
        m_measured = levelled(curveOnGrid(room));
        m_target = levelled(curveOnGrid({{20.0, 200.0, 20000.0}, {4.0, 0.0, -3.0}}));
    }
    GraphOverlay overlayFor(int, const CKTVEQ* set) const override {
        GraphOverlay out;
        out.curves.push_back({m_measured, QColor(80, 160, 255), QStringLiteral("Measured")});
        out.curves.push_back({predictedCurve(m_measured, {}, set->responseDb()),
                              QColor(255, 200, 0), QStringLiteral("Predicted")});
        out.curves.push_back({m_target, QColor(220, 110, 255), QStringLiteral("Target")});
        out.note = QStringLiteral("0 dB = mean of 200 Hz-2 kHz");
        return out;
    }

private:
    GridCurve m_measured;
    GridCurve m_target;
};

// The same picture with the three measurement curves and their legend under it.
void GraphPaintWithMeasurement(benchmark::State& state) {
    MusicGraph g;
    const ThreeCurves curves;
    g.graph->setOverlaySource(&curves);
    for (auto _ : state) {
        g.graph->paintPicture();
        benchmark::DoNotOptimize(g.graph->picture().constBits());
    }
}
BENCHMARK(GraphPaintWithMeasurement)->Unit(benchmark::kMicrosecond);

// One mouse move of a band drag: the move handled, the record written, the band recomputed,
// the set re-summed and the picture repainted.
void DragStep(benchmark::State& state) {
    MusicGraph g;
    CFilter& band = g.band(7);
    const Point c = band.markerRect().centre();
    const QPoint centre(c.x, c.y);
    // (Moving onto the same point again would bring no event.)
    QTest::mouseMove(g.graph.get(), centre + QPoint(1, 0));
    QTest::mouseMove(g.graph.get(), centre);
    QTest::mousePress(g.graph.get(), Qt::LeftButton, {}, centre);
    const int gainBefore = band.band()->gain();
    int step = 0;
    for (auto _ : state) {
        const QPointF at(centre.x() + (step % 2 == 0 ? 40 : 0),
                         centre.y() - (step % 2 == 0 ? 30 : 0));
        QMouseEvent move(QEvent::MouseMove, at, g.graph->mapToGlobal(at), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(g.graph.get(), &move);
        ++step;
    }
    QTest::mouseRelease(g.graph.get(), Qt::LeftButton, {}, centre);
    if (band.band()->gain() == gainBefore && step % 2 == 1)
        state.SkipWithError("the drag did not move the band");
}
BENCHMARK(DragStep)->Unit(benchmark::kMicrosecond);

} // namespace
