/*
 * Drives GraphView, the widget that draws a channel's EQ bands and crossovers, with QTest mouse
 * events on a shown window. The fixture lays out the Music page's graph on Music Left and drains
 * the selection messages that setup caused, so each test sees only its own. The tests check that
 * drags change the bound records within their limits and carry on outside the widget, and that
 * hovering picks the current marker and the cursor. They also check that grabs and clicks post
 * GraphBandSelected to the parent page, that output channels follow the scene selection byte, and,
 * pixel by pixel, the drawn curve, overlay, fill and caption.
 */
#include "controls/Messaging.h"
#include "filters/CFStatic.h"
#include "filters/KTVEQ.h"
#include "model/DataConver.h"
#include "tests/controls/ShotSupport.h"
#include "tests/pages/PageTestApp.h"
#include "tests/pages/PageTestSupport.h"

#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kesmo {
namespace {

using namespace layout;

// One GraphBandSelected message: wParam is the channel and lParam is the filter's index within its
// set.
struct Selected {
    std::intptr_t channel;
    std::intptr_t index;
    bool operator==(const Selected&) const = default;
};

// The page under the graph: records GraphBandSelected.
class PageStandIn final : public MessageTarget {
public:
    // The graph posts its messages, so pending posted events are delivered first. The collected
    // list is then handed back and emptied.
    std::vector<Selected> take() {
        QCoreApplication::sendPostedEvents();
        return std::exchange(m_selected, {});
    }

protected:
    // Only GraphBandSelected is kept, but every message is reported as handled.
    bool onMessage(Message message, std::intptr_t wParam, std::intptr_t lParam) override {
        if (message == Message::GraphBandSelected)
            m_selected.push_back({wParam, lParam});
        return true;
    }

private:
    std::vector<Selected> m_selected;
};

// The Music page's graph: 706 x 167 dialog units at Arial 9.
class GraphTest : public testing::Test {
protected:
    // graph is built from host and page, which are declared before it and therefore constructed
    // first. Layout and channel choice come before the window is shown, and the take() at the end
    // discards whatever that start-up posted.
    GraphTest() : graph(host.store(), host.bandSets(), &page) {
        page.resize(1300, 340);
        graph.setGeometry(11, 20, 1236, 292);
        graph.setup();
        graph.layoutPage(kGraphMusic);
        graph.selectChannel(kEqMusicLeft);
        page.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&page));
        page.take();
    }

    // Looked up from the graph's channel on every call, so it follows a change of channel.
    CKTVEQ& set() { return *host.bandSets()->channel(graph.channel()); }
    CFilter& band(int i) { return *set().filter(i); }
    static QPoint centreOf(const CFilter& f) {
        const Point c = f.markerRect().centre();
        return {c.x, c.y};
    }
    void moveTo(QPoint at) { QTest::mouseMove(&graph, at); }
    void press(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mousePress(&graph, button, {}, at);
    }
    void release(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseRelease(&graph, button, {}, at);
    }
    // Hover onto the marker first, as a hand does, then press on it.
    void grab(const CFilter& f, Qt::MouseButton button = Qt::LeftButton) {
        // Two moves, so the pointer arrives at the centre as a real move and makes this marker
        // current before the press.
        moveTo(centreOf(f) + QPoint(1, 0));
        moveTo(centreOf(f));
        press(centreOf(f), button);
    }
    // A point of the crossover's marker that no band marker covers.
    QPoint clearPointOf(const CFilter& f) {
        // Scans the marker row by row and returns the first pixel that no band marker contains,
        // because bands near the crossover's frequency can cover part of it. If no pixel is free,
        // it records a failure and returns (0, 0).
        const Rect& r = f.markerRect();
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                bool free = true;
                for (int i = 0; i < set().bandCount(); ++i)
                    free = free && !band(i).markerRect().contains({x, y});
                if (free)
                    return {x, y};
            }
        ADD_FAILURE() << "crossover marker covered by bands";
        return {};
    }

    test::FakePageHost host;
    PageStandIn page;
    GraphView graph;
};

TEST_F(GraphTest, ABandDraggedPastTheTopAndRightEdgesStopsAtTwelveDecibelsAnd20600Hz) {
    CFilter& first = band(0);
    // The press on the first band posts (channel 0, band 0) at once.
    grab(first);
    EXPECT_EQ(page.take(), (std::vector<Selected>{{0, 0}}));
    // Above the widget's top the gain clamps to 180. Then, far past the right edge, the frequency
    // clamps to the code a drag gives for 20600 Hz, and frequencyHz reports that code's frequency.
    moveTo(QPoint(centreOf(first).x(), -60));
    EXPECT_EQ(first.band()->gain(), 180);
    moveTo(QPoint(graph.width() + 200, -60));
    release(QPoint(graph.width() + 200, -60));
    EXPECT_EQ(first.band()->gain(), 180);
    EXPECT_EQ(first.band()->freq(), draggedFrequencyCode(20600.0));
    EXPECT_DOUBLE_EQ(first.frequencyHz(), eqFrequencyHz(draggedFrequencyCode(20600.0)));
    // The marker stays on the plot, and the page heard of each change.
    EXPECT_LE(first.markerRect().right, graph.plotRect().right);
    EXPECT_EQ(first.markerRect().top, kPlotTop);
    const std::vector<Selected> selected = page.take();
    ASSERT_FALSE(selected.empty());
    // Each drag step may post again, but every message must name the same band.
    for (const Selected& s : selected)
        EXPECT_EQ(s, (Selected{0, 0}));
}

TEST_F(GraphTest, ARightDragChangesOnlyQAndTheMarkerStays) {
    CFilter& fifth = band(4);
    const EqBandView record = *fifth.band();
    // EqBandView reads the image, so these values are taken before the drag, and record's getters
    // after it show the new bytes.
    const int freq = record.freq(), gain = record.gain(), q = record.q(), type = record.type();
    const Rect marker = fifth.markerRect();
    grab(fifth, Qt::RightButton);
    // 25 pixels to the right is two Q steps; the 40 pixels down are ignored by a right drag.
    moveTo(centreOf(fifth) + QPoint(25, 40));
    release(centreOf(fifth) + QPoint(25, 40), Qt::RightButton);
    EXPECT_EQ(record.q(), q + 2);
    EXPECT_EQ(record.freq(), freq);
    EXPECT_EQ(record.gain(), gain);
    EXPECT_EQ(record.type(), type);
    EXPECT_EQ(fifth.markerRect(), marker);
    EXPECT_EQ(page.take(), (std::vector<Selected>{{0, 4}}));
}

TEST_F(GraphTest, ACrossoverMarkerMovesInFrequencyOnly) {
    CFilter& hp = *set().highPass();
    // Sets a non-zero slope and code 120, and redraws so the marker is placed at that frequency
    // before it is measured.
    hp.setSlope(4);
    hp.setCrossoverFrequencyCode(120);
    graph.redraw(-1, false);
    const CrossoverView record = *hp.crossover();
    const Rect before = hp.markerRect();
    // The pointer goes to a free pixel so that the crossover, not a band lying over it, becomes
    // current. The horizontal-resize cursor shows that it did.
    const QPoint start = clearPointOf(hp);
    moveTo(start + QPoint(1, 0));
    moveTo(start);
    EXPECT_EQ(graph.current(), &hp);
    EXPECT_EQ(graph.cursor().shape(), Qt::SizeHorCursor);
    press(start);
    moveTo(start + QPoint(120, 70));
    release(start + QPoint(120, 70));
    EXPECT_GT(record.freq(), 120);
    EXPECT_EQ(record.slope(), 4);
    EXPECT_EQ(hp.markerRect().top, before.top);
    // The marker follows x exactly, by 120 pixels, and ignores the 70 pixels down. The frequency
    // code rises with it and the slope stays.
    EXPECT_EQ(hp.markerRect().left - before.left, 120);
    EXPECT_EQ(page.take().back(), (Selected{0, set().highPassIndex()}));
    // A right drag on a crossover does nothing.
    moveTo(centreOf(hp));
    press(centreOf(hp), Qt::RightButton);
    moveTo(centreOf(hp) + QPoint(60, 0));
    release(centreOf(hp) + QPoint(60, 0), Qt::RightButton);
    EXPECT_EQ(hp.markerRect().left - before.left, 120);
}

TEST_F(GraphTest, TheCursorFollowsTheMarkerKind) {
    // A band marker gives the four-way cursor, and empty plot gives the arrow.
    moveTo(centreOf(band(6)));
    EXPECT_EQ(graph.cursor().shape(), Qt::SizeAllCursor);
    moveTo(QPoint(600, 250));
    EXPECT_EQ(graph.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(GraphTest, AClickOnEmptyPlotPostsTheLastCurrentBand) {
    // Hovering band 2 makes it current. Moving off onto empty plot keeps it as the current index
    // even though no marker is under the pointer, so the press there posts band 2, and the
    // press-move-release does not drag it.
    moveTo(centreOf(band(2)));
    EXPECT_EQ(graph.currentIndex(), 2);
    moveTo(QPoint(900, 240));
    EXPECT_FALSE(graph.overMarker());
    const std::uint8_t gainBefore = band(2).band()->gain();
    press(QPoint(900, 240));
    moveTo(QPoint(950, 200));
    release(QPoint(950, 200));
    EXPECT_EQ(page.take(), (std::vector<Selected>{{0, 2}}));
    EXPECT_EQ(band(2).band()->gain(), gainBefore);
}

TEST_F(GraphTest, ADragGoesOnOutsideTheWidget) {
    CFilter& eighth = band(7);
    grab(eighth);
    // Below and to the left of the widget, the drag keeps tracking and clamps to the lowest
    // frequency (the code for 19.7 Hz) and to gain code 0.
    const QPoint outside(-150, graph.height() + 80);
    ASSERT_FALSE(graph.rect().contains(outside));
    moveTo(outside);
    EXPECT_EQ(eighth.band()->freq(), draggedFrequencyCode(19.7));
    EXPECT_EQ(eighth.band()->gain(), 0);
    release(outside);
    // Released: moving back no longer drags.
    moveTo(QPoint(600, 100));
    EXPECT_EQ(eighth.band()->gain(), 0);
}

TEST_F(GraphTest, OutputChannelsIgnoreTheMouseWhileAutoIsSelected) {
    // Scene byte 0 is the Auto case, in which output channel bands refuse the mouse: the grab
    // makes nothing current and the gain stays.
    host.store().working.setByte(image::kSceneSelect, 0);
    graph.layoutPage(kGraphOutputFirst);
    graph.selectChannel(kEqOutputFirst);
    CFilter& first = band(0);
    const int gain = first.band()->gain();
    grab(first);
    moveTo(centreOf(first) + QPoint(0, -50));
    release(centreOf(first) + QPoint(0, -50));
    EXPECT_EQ(first.band()->gain(), gain);
    EXPECT_EQ(graph.current(), nullptr);

    // With scene 2 selected and the channel selected again, the same gesture edits the first
    // output channel of scene 2.
    host.store().working.setByte(image::kSceneSelect, 2);
    graph.selectChannel(kEqOutputFirst);
    CFilter& inScene = band(0);
    grab(inScene);
    moveTo(centreOf(inScene) + QPoint(0, -50));
    release(centreOf(inScene) + QPoint(0, -50));
    EXPECT_NE(outputChannel(host.store().working, 2, 0).eq(0).gain(), gain);
}

// The scene changed under a selected output channel (a mode arrived): the next drag edits the
// scene now being edited, never the one the channel was selected in.
TEST_F(GraphTest, AnOutputDragFollowsTheSceneBeingEdited) {
    // The channel is selected while the scene byte holds whatever the store starts with. The byte
    // then changes to 3 without a reselect.
    graph.layoutPage(kGraphOutputFirst);
    graph.selectChannel(kEqOutputFirst + 4);
    ModeImage& w = host.store().working;
    w.setByte(image::kSceneSelect, 3);
    const int sceneOneGain = outputChannel(w, 1, 4).eq(2).gain();
    // The band grabbed is taken from scene 3's set for output channel 4, which is the set the drag
    // must reach.
    CFilter& third = *host.bandSets()->output(3, 4)->filter(2);
    grab(third);
    moveTo(centreOf(third) + QPoint(0, -60));
    release(centreOf(third) + QPoint(0, -60));
    EXPECT_EQ(graph.bandSet(), host.bandSets()->output(3, 4));
    // Dragging up gives scene 3 a gain above 120, the 0 dB code, while scene 1's byte is left
    // untouched.
    EXPECT_GT(outputChannel(w, 3, 4).eq(2).gain(), 120);
    EXPECT_EQ(outputChannel(w, 1, 4).eq(2).gain(), sceneOneGain);
}

// Counts the pixels of area whose red, green and blue each lie within tolerance of colour. Both
// edges are inclusive, as QRect's right() and bottom() are.
int countNear(const QImage& image, QRect area, QColor colour, int tolerance) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) <= tolerance &&
                std::abs(c.green() - colour.green()) <= tolerance &&
                std::abs(c.blue() - colour.blue()) <= tolerance)
                ++n;
        }
    return n;
}

TEST_F(GraphTest, ABypassedChannelShowsTheCurveAndTheOverlay) {
    // The grey of the bypass overlay and the red of the curve.
    const QColor overlayFill(155, 155, 155);
    const QColor curve(255, 49, 68);
    // The overlay sits around a third of the way down, centred.
    const QRect overlayArea(graph.width() / 2 - 160, graph.height() / 3, 320, 50);
    // A flat stretch of the curve at 0 dB, far from the overlay.
    const int y0 = static_cast<int>(plotY(0.0, graph.plotRect().height())) + kPlotTop;
    // A 20 × 5 strip straddling the 0 dB line near the left of the plot.
    const QRect curveArea(60, y0 - 2, 20, 5);

    graph.redraw(-1, false);
    // (the marker numbers' anti-aliased edges have a few grey pixels)
    EXPECT_LT(countNear(graph.picture(), overlayArea, overlayFill, 6), 30);
    EXPECT_GT(countNear(graph.picture(), curveArea, curve, 40), 10);

    // Setting the channel's EQ bypass byte draws the overlay, while the curve stays visible.
    musicLeft(host.store().working).setByte(music::kEqBypass, 1);
    graph.redraw(-1, false);
    EXPECT_GT(countNear(graph.picture(), overlayArea, overlayFill, 6), 200);
    EXPECT_GT(countNear(graph.picture(), curveArea, curve, 40), 10);
    // What is on screen is that picture.
    const QImage shown = graph.grab().toImage();
    EXPECT_GT(countNear(shown, overlayArea, overlayFill, 6), 200);
}

TEST_F(GraphTest, TheHighlightedBandIsFilledFramedAndCaptioned) {
    // A +10 dB peaking band, highlighted by redrawing with its index.
    CFilter& sixth = band(5);
    sixth.setType(CFilter::kPeaking);
    sixth.setGainCode(170); // +10 dB
    graph.redraw(5, false);
    const Rect m = sixth.markerRect();
    const QImage& picture = graph.picture();
    // A red pixel on the marker's left edge, 5 pixels below its top, is the frame.
    EXPECT_EQ(picture.pixelColor(m.left, m.top + 5), QColor(255, 0, 0));
    // Under the boost's peak, between the curve and the 0 dB line: the band's own fill.
    const int y0 = static_cast<int>(plotY(0.0, graph.plotRect().height())) + kPlotTop;
    // A 7 × 6 box just above the 0 dB line under the marker, inside the filled area.
    const QRect under(m.centre().x - 3, y0 - 12, 7, 6);
    EXPECT_GT(countNear(picture, under, QColor(68, 86, 98), 2), 10);
    // At least 20 near-white pixels inside the caption box are its text.
    EXPECT_GT(countNear(picture,
                        QRect(sixth.captionRect().left, sixth.captionRect().top,
                              sixth.captionRect().width(), sixth.captionRect().height()),
                        Qt::white, 60),
              20);
}

// The selected band's caption is drawn where it leaves the marker and its label clear, for cuts
// and boosts, bypassed bands, both crossovers and markers against the plot's edges.
TEST_F(GraphTest, TheCaptionLeavesTheSelectedMarkerClear) {
    // Cases -1 and -2 pick the crossovers; for them only frequencyCode is used.
    struct Case {
        const char* what;
        int index; // a band, or -1 / -2 for the high- / low-pass
        int type;
        int gainCode;
        int frequencyCode;
    };
    const Case cases[] = {
        {"cut", 5, CFilter::kPeaking, 90, 180},
        {"slight cut", 5, CFilter::kPeaking, 119, 180},
        {"deepest cut", 5, CFilter::kLowShelf, 0, 180},
        {"boost", 5, CFilter::kPeaking, 170, 180},
        {"bypassed", 5, CFilter::kBypass, 60, 180},
        {"cut at the low edge", 0, CFilter::kPeaking, 60, 0},
        {"cut at the high edge", 0, CFilter::kHighShelf, 60, 361},
        {"high-pass", -1, 0, 0, 200},
        {"low-pass", -2, 0, 0, 200},
        {"low-pass at the top", -2, 0, 0, 361},
        {"high-pass at the bottom", -1, 0, 0, 0},
    };
    // Measures each caption as centred single-line text inside its captionRect, using the graph's
    // font.
    const QFontMetrics metrics(graph.font());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int index = c.index;
        CFilter* f = nullptr;
        // redraw takes the filter's index within the set, so the crossovers' -1 and -2 are turned
        // into their real indices.
        if (c.index == -1) {
            f = set().highPass();
            index = set().highPassIndex();
            f->setCrossoverFrequencyCode(c.frequencyCode);
        } else if (c.index == -2) {
            f = set().lowPass();
            index = set().lowPassIndex();
            f->setCrossoverFrequencyCode(c.frequencyCode);
        } else {
            f = &band(c.index);
            f->setType(c.type);
            f->setGainCode(c.gainCode);
            f->setFrequencyCode(c.frequencyCode);
        }
        ASSERT_NE(f, nullptr);
        graph.redraw(index, false);
        const Rect& b = f->captionRect();
        const QRect box(b.left, b.top, b.width(), b.height());
        const QRect text = metrics.boundingRect(box, Qt::AlignCenter | Qt::TextSingleLine,
                                                QString::fromStdString(f->caption()));
        const Rect& m = f->markerRect();
        const QRect marker(m.left, m.top, m.width(), m.height());
        // Only the measured text must miss the marker.
        EXPECT_FALSE(text.intersects(marker))
            << "text " << text.x() << "," << text.y() << " " << text.width() << "x" << text.height()
            << ", marker " << m.left << "," << m.top;
        // The caption shows: white letters where it was placed.
        EXPECT_GT(countNear(graph.picture(), text & graph.rect(), Qt::white, 60), 20);
        // Saves one picture per case, named from the case's description.
        test::saveShot(graph, (std::string("graph-caption-") + c.what).c_str());
    }
}

} // namespace
} // namespace kesmo
