/*
 * Draws one channel's EQ response graph into an off-screen image and lets the user drag band
 * markers on it. redraw and paintPicture build the whole picture (axes, the highlighted band's
 * fill, grid, overlay curves, the summed curve, the bypass banner and the marker labels), while
 * paintEvent only copies that image to the screen, repainting first when its size no longer
 * matches the widget. Mouse moves make the marker under the cursor m_current; a left press starts
 * a frequency and gain drag and a right press a Q drag. Each change redraws and posts
 * GraphBandSelected with the channel and m_currentIndex. followScene runs before painting and
 * mouse handling, so an output channel keeps showing the band set of the scene being edited.
 */
#include "filters/CFStatic.h"

#include "controls/Messaging.h"
#include "filters/BandSets.h"
#include "filters/KTVEQ.h"
#include "model/ModeImage.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainterPath>
#include <QPolygon>
#include <QPolygonF>
#include <cmath>

namespace kesmo {

namespace {

const QColor kAxisColour(100, 100, 100);
const QColor kBorderColour(0, 180, 0);
const QColor kGridColour(21, 100, 21);
const QColor kBandFillColour(68, 86, 98);
const QColor kCurveColour(255, 49, 68);
constexpr double kCurveWidth = 2.0;
const QColor kMarkerFrameColour(255, 0, 0);
const QColor kBypassOutlineColour(94, 104, 116, 32);
const QColor kBypassFillColour(155, 155, 155);
constexpr int kLegendSwatch = 16;
const QColor kLegendBackground(0, 0, 0, 200);
const QColor kLegendNoteColour(170, 170, 170);

// The frequencies of the vertical grid lines, in plot order; setup turns each into an x pixel in
// m_gridX.
constexpr std::array<double, GraphView::kGridLines> kGridHz{
    10,  20,  30,  40,   50,   60,   70,   80,   90,   100,  200,  300,  400,   500,   600,
    700, 800, 900, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000, 20000, 30000};

struct AxisLabel {
    const char* text;
    double hz;
    int shift;
};
// shift moves a label left by that many pixels so that it sits roughly centred on its grid line,
// which is why the longer texts have larger shifts.
constexpr AxisLabel kFrequencyLabels[] = {{"20", 20, 8},      {"50", 50, 8},     {"100", 100, 10},
                                          {"200", 200, 10},   {"500", 500, 10},  {"1K", 1000, 8},
                                          {"2K", 2000, 8},    {"5K", 5000, 8},   {"10K", 10000, 10},
                                          {"20K", 20000, 15}, {"30K", 30000, 15}};

// The outline of a polyline drawn `width` pixels wide with mitred joins (limited at sharp
// turns), to be filled anti-aliased: the stroker's round and bevel joins cost a trigonometric
// call per point, which would make a drag step miss its frame.
QPolygonF thickLine(const std::array<PointF, kGridPoints>& points, double width) {
    // The outline holds 2n vertices: the offset points on one side run forward at indices 0..n-1,
    // and those on the other side run backward from 2n-1, so the polygon closes around the line.
    constexpr std::size_t n = kGridPoints;
    constexpr double kMiterLimit = 2.0;
    const double half = width / 2.0;
    // The left-hand normal (-dy, dx) of segment a→b. Two coincident points give (0, -1), so a
    // repeated point never divides by zero.
    auto unitNormal = [&](std::size_t a, std::size_t b) {
        const double dx = points[b].x - points[a].x;
        const double dy = points[b].y - points[a].y;
        const double length = std::sqrt(dx * dx + dy * dy);
        return length > 0 ? QPointF(-dy / length, dx / length) : QPointF(0, -1);
    };
    QPolygonF outline(static_cast<qsizetype>(2 * n));
    // For the first point, previous and next are both the first segment's normal, so the end is
    // cut square; the last point repeats its segment's normal in the same way.
    QPointF previous = unitNormal(0, 1);
    for (std::size_t i = 0; i < n; ++i) {
        const QPointF next = i + 1 < n ? unitNormal(i, i + 1) : previous;
        // The sum of the two normals points along the bisector of the join. When a segment doubles
        // straight back, the sum nearly vanishes and the next normal is used instead.
        QPointF miter = previous + next;
        const double length = std::sqrt(QPointF::dotProduct(miter, miter));
        miter = length > 1e-9 ? miter / length : next;
        const double cosine = QPointF::dotProduct(miter, next);
        // Offsetting along the bisector by half/cos keeps each edge at half the width from both
        // segments. Clamping cos at 1/kMiterLimit caps the offset at twice half. With width 2, a
        // 90° turn gives cos ≈ 0.707 and an offset ≈ 1.41; a 150° turn gives cos ≈ 0.26, which is
        // clamped to 0.5, so the offset is 2.
        const double scale = half / std::max(cosine, 1.0 / kMiterLimit);
        const QPointF at(points[i].x, points[i].y);
        outline[static_cast<qsizetype>(i)] = at + miter * scale;
        outline[static_cast<qsizetype>(2 * n - 1 - i)] = at - miter * scale;
        previous = next;
    }
    return outline;
}

QRect toQRect(const Rect& r) {
    return QRect(r.left, r.top, r.width(), r.height());
}

// Text whose top-left corner is at (x, y), as the platform's text output places it.
void textAt(QPainter& p, int x, int y, const QString& text) {
    // The 400×100 box only anchors the text, and top-left alignment puts the first glyph's
    // top-left corner at (x, y).
    p.drawText(QRect(x, y, 400, 100), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

// Reads the EQ bypass byte of the block behind an EQ channel. Output channels read it from the
// scene chosen by kSceneSelect, and a scene outside 1..kScenes (such as 0) yields 0. Unlisted
// channels also yield 0, so nothing shows as bypassed.
std::uint8_t bypassByte(ModeImage& image, int channel) {
    using namespace layout;
    switch (channel) {
    case kEqMusicLeft:
        return musicLeft(image).eqBypass();
    case kEqMusicRight:
        return musicRight(image).eqBypass();
    case kEqMic1:
        return mic1(image).eqBypass();
    case kEqMic2:
        return mic2(image).eqBypass();
    case kEqEchoA:
        return echoA(image).eqBypass();
    case kEqEchoB:
        return echoB(image).eqBypass();
    case kEqReverb:
        return reverbBlock(image).eqBypass();
    case kEqSpareReverb:
        return spareReverbBlock(image).eqBypass();
    default:
        break;
    }
    const int scene = image.byte(image::kSceneSelect);
    if (channel >= kEqOutputFirst && channel < kEqOutputFirst + kOutputChannels && scene >= 1 &&
        scene <= kScenes)
        return outputChannel(image, scene, channel - kEqOutputFirst).eqBypass();
    return 0;
}

} // namespace

GraphView::GraphView(ParamStore& store, BandSets* bands, QWidget* parent)
    : QWidget(parent), m_store(store), m_bands(bands), m_notify(parent) {
    // Move events must also arrive with no button held, because mouseMoveEvent is where the
    // hovered marker is found.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    // paintEvent always blits the whole stored picture, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The graph asks for its menu itself: a right click on a marker drags its Q instead.
    setContextMenuPolicy(Qt::PreventContextMenu);
}

void GraphView::setup() {
    // The plot leaves a margin at the right and bottom. The axis labels are drawn in the space
    // left of kPlotLeft and below the plot.
    m_clientRect = {0, 0, width(), height()};
    m_plotRect = {kPlotLeft, kPlotTop, width() - 10, height() - 20};
    // The width is at least 1, so that plotX never gets a zero-width plot while the widget is
    // still collapsed.
    const int w = std::max(m_plotRect.width(), 1);
    for (std::size_t i = 0; i < kGridHz.size(); ++i)
        m_gridX[i] = pixel(plotX(kGridHz[i], w)) + kPlotLeft;
}

// Gives each band set shown on a page the current plot rectangle. It should follow setup after a
// resize. An output page lays out every scene's output sets, because followScene can switch to any
// of them.
void GraphView::layoutPage(int pageKind) {
    if (m_bands == nullptr)
        return;
    auto lay = [this](CKTVEQ* set) {
        if (set != nullptr)
            set->layout(m_plotRect);
    };
    switch (pageKind) {
    case kGraphMusic:
        lay(m_bands->channel(layout::kEqMusicLeft));
        lay(m_bands->channel(layout::kEqMusicRight));
        break;
    case kGraphDynamicEq:
        lay(m_bands->channel(layout::kEqDynMusicLeft));
        lay(m_bands->channel(layout::kEqDynMusicRight));
        break;
    case kGraphMic:
        lay(m_bands->channel(layout::kEqMic1));
        lay(m_bands->channel(layout::kEqMic2));
        break;
    case kGraphEffects:
        for (int c = layout::kEqEchoA; c <= layout::kEqSpareReverb; ++c)
            lay(m_bands->channel(c));
        break;
    default:
        if (pageKind >= kGraphOutputFirst && pageKind <= kGraphOutputLast)
            for (int scene = 1; scene <= layout::kScenes; ++scene)
                for (int i = 0; i < layout::kOutputChannels; ++i)
                    lay(m_bands->output(scene, i));
        break;
    }
}

void GraphView::selectChannel(int channel) {
    m_channel = channel;
    // Selecting a channel drops the hovered band and any highlight; redraw then repaints with the
    // new set.
    m_bandSet = m_bands != nullptr ? m_bands->channel(channel) : nullptr;
    m_current = nullptr;
    redraw(-1, false);
}

// An output channel's curve and markers are those of the scene being edited: when the scene
// changed since the channel was selected, the graph takes the new scene's band set.
void GraphView::followScene() {
    const bool output = m_channel >= layout::kEqOutputFirst &&
                        m_channel < layout::kEqOutputFirst + layout::kOutputChannels;
    if (!output || m_bands == nullptr)
        return;
    CKTVEQ* set = m_bands->channel(m_channel);
    if (set == m_bandSet)
        return;
    // The old scene's band loses its hover and drag flags here. Otherwise a marker of a set no
    // longer shown would keep them.
    if (m_current != nullptr)
        m_current->graphFlags = {};
    m_bandSet = set;
    m_current = nullptr;
    m_overMarker = false;
}

// highlightIndex outranks m_current when the band fill and caption are chosen (see highlighted).
// forgetCurrent only drops the pointer and leaves that band's graphFlags as they are.
void GraphView::redraw(int highlightIndex, bool forgetCurrent) {
    followScene();
    m_highlight = highlightIndex;
    if (forgetCurrent)
        m_current = nullptr;
    // A hidden page's graph holds no picture (a page's worth of pixels each); it paints when shown.
    if (isVisible())
        paintPicture();
    else
        m_memdc.release();
    update();
}

// True for an output channel while kSceneSelect is 0. mouseMoveEvent then returns at once, so
// markers neither hover nor move.
bool GraphView::mouseIgnored() const {
    return m_channel >= layout::kEqOutputFirst &&
           m_channel < layout::kEqOutputFirst + layout::kOutputChannels &&
           m_store.working.byte(layout::image::kSceneSelect) == 0;
}

bool GraphView::eqBypassed() const {
    return bypassByte(m_store.working, m_channel) != 0;
}

// An explicit highlight index names the band; without one, the hovered or dragged band is drawn as
// highlighted.
CFilter* GraphView::highlighted() const {
    if (m_highlight >= 0)
        return m_bandSet != nullptr ? m_bandSet->filter(m_highlight) : nullptr;
    return m_current;
}

void GraphView::paintPicture() {
    // The axes are painted first, and the plot is then drawn over its own rectangle inside them.
    QPainter* p = m_memdc.begin(size());
    paintAxes(*p);
    paintPlot(*p);
    m_memdc.end();
}

void GraphView::paintAxes(QPainter& p) const {
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(kAxisColour);
    p.setBrush(Qt::black);
    p.drawRect(QRect(0, 0, width() - 1, height() - 1));
    p.setFont(font());
    // The seven labels sit on every second twelfth of the plot height, from +12 down to -24, so
    // each grid row spans 3 dB. With a plot 240 pixels high, h12 is 20 and the "0" label sits at y
    // = 83. The small added offsets nudge each text against its line.
    const int h12 = m_plotRect.height() / 12;
    const struct {
        const char* text;
        int y;
    } levels[] = {{"+12", 5},
                  {"+6", h12 * 2 + 3},
                  {"0", h12 * 4 + 3},
                  {"-6dB", h12 * 6 + 5},
                  {"-12", h12 * 8 + 9},
                  {"-18", h12 * 10 + 9},
                  {"-24", m_plotRect.height()}};
    for (const auto& level : levels)
        textAt(p, 6, level.y, QString::fromLatin1(level.text));
    const int bottom = m_plotRect.bottom;
    // The 10 Hz label sits at a fixed x of 30 rather than being placed through plotX like the
    // others.
    textAt(p, 30, bottom, QStringLiteral("10"));
    const int w = std::max(m_plotRect.width(), 1);
    for (const AxisLabel& label : kFrequencyLabels)
        textAt(p, pixel(plotX(label.hz, w)) + kPlotLeft - label.shift, bottom,
               QString::fromLatin1(label.text));
}

void GraphView::paintPlot(QPainter& p) {
    const QRect plot = toQRect(m_plotRect);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(plot, Qt::black);
    p.setPen(kBorderColour);
    p.setBrush(Qt::NoBrush);
    p.drawRect(plot.adjusted(0, 0, -1, -1));

    // The highlighted band's own curve is filled first, so the grid, overlay and summed curve are
    // all drawn over it.
    CFilter* band = highlighted();
    if (band != nullptr) {
        QPolygon outline;
        outline.reserve(CFilter::kCurvePointCount);
        for (const Point& pt : band->curvePoints())
            outline << QPoint(pt.x, pt.y);
        p.save();
        p.setClipRect(plot);
        p.setPen(kBandFillColour);
        p.setBrush(kBandFillColour);
        p.drawPolygon(outline);
        p.restore();
    }

    p.setPen(kGridColour);
    // Only grid entries 1..28 are drawn; the 10 Hz and 30 kHz entries get no line.
    for (std::size_t i = 1; i <= 28; ++i)
        p.drawLine(m_gridX[i], m_plotRect.top, m_gridX[i], m_plotRect.bottom - 1);
    const double step = m_plotRect.height() / 12.0;
    for (int i = 1; i <= 12; ++i) {
        // The twelfth line would fall on the bottom border, so it is held one pixel above the
        // bottom.
        const int y = std::min(m_plotRect.top + static_cast<int>(step * i), m_plotRect.bottom - 1);
        p.drawLine(m_plotRect.left, y, m_plotRect.right - 1, y);
    }

    paintOverlay(p);

    if (m_bandSet != nullptr) {
        // combine must run before combinedPoints so that the curve reflects the latest band edits.
        m_bandSet->combine();
        p.save();
        p.setClipRect(plot);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(kCurveColour);
        // The mitred outline can cross itself at sharp turns. With winding fill those overlaps
        // stay filled, where odd-even fill would punch holes in them.
        p.drawPolygon(thickLine(m_bandSet->combinedPoints(), kCurveWidth), Qt::WindingFill);
        p.restore();
    }

    if (eqBypassed()) {
        QFont arial(QStringLiteral("Arial"));
        arial.setPixelSize(48);
        arial.setWeight(QFont::Normal);
        QPainterPath text;
        text.addText(0, 0, arial, QStringLiteral("EQ BYPASS"));
        const QRectF box = text.boundingRect();
        // The banner is centred horizontally, and its top edge is placed a third of the way down
        // the widget.
        text.translate(width() / 2.0 - box.center().x(), height() / 3.0 - box.top());
        p.save();
        p.setRenderHint(QPainter::Antialiasing, true);
        // Stroking seven times with widths 1..7 in a mostly transparent colour builds a soft halo
        // that darkens toward the letters; the fill then goes on top of it.
        for (int w = 1; w <= 7; ++w) {
            p.strokePath(text,
                         QPen(kBypassOutlineColour, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        }
        p.fillPath(text, kBypassFillColour);
        p.restore();
    }

    if (m_bandSet == nullptr)
        return;
    p.setFont(font());
    p.setPen(Qt::white);
    const int plotRightEdge = m_plotRect.right;
    // The labels are drawn from the last band to the first, so where markers overlap the
    // lower-numbered band's label ends up on top.
    for (int i = m_bandSet->count() - 1; i >= 0; --i) {
        const CFilter* f = m_bandSet->filter(i);
        const Rect& r = f->markerRect();
        Qt::Alignment align = Qt::AlignHCenter;
        // The label is aligned away from the plot's edge: left when the marker reaches the right
        // border or the band is at or above 20.6 kHz, and right at or below 20 Hz.
        if (r.right >= plotRightEdge)
            align = Qt::AlignLeft;
        else if (f->frequencyHz() <= 20.0)
            align = Qt::AlignRight;
        else if (f->frequencyHz() >= 20600.0)
            align = Qt::AlignLeft;
        p.drawText(toQRect(r), static_cast<int>(align | Qt::AlignVCenter) | Qt::TextSingleLine,
                   QString::fromStdString(f->markerLabel()));
    }
    // The highlighted marker is drawn again after all the others, with a red frame and its
    // caption, so that nothing covers it.
    if (band != nullptr) {
        const QRect marker = toQRect(band->markerRect());
        p.setPen(kMarkerFrameColour);
        p.drawRect(marker.adjusted(0, 0, -1, -1));
        p.setPen(Qt::white);
        p.drawText(marker, Qt::AlignCenter | Qt::TextSingleLine,
                   QString::fromStdString(band->markerLabel()));
        p.drawText(toQRect(band->captionRect()), Qt::AlignCenter | Qt::TextSingleLine,
                   QString::fromStdString(band->caption()));
    }
}

void GraphView::paintOverlay(QPainter& p) const {
    if (m_overlaySource == nullptr)
        return;
    const GraphOverlay overlay = m_overlaySource->overlayFor(m_channel, m_bandSet);
    if (overlay.curves.empty())
        return;
    const int w = std::max(m_plotRect.width(), 1);
    const int h = std::max(m_plotRect.height(), 1);
    p.save();
    p.setClipRect(toQRect(m_plotRect));
    p.setRenderHint(QPainter::Antialiasing, true);
    // Each curve covers only its grid range first..last; an empty curve draws nothing but still
    // gets a legend row.
    for (const GraphOverlayCurve& c : overlay.curves) {
        if (c.curve.empty())
            continue;
        QPolygonF line;
        line.reserve(c.curve.last - c.curve.first + 1);
        for (int i = c.curve.first; i <= c.curve.last; ++i)
            line << QPointF(finiteCoordinate(plotX(gridFrequencyHz(i), w)) + kPlotLeft,
                            finiteCoordinate(plotY(c.curve.db[static_cast<std::size_t>(i)], h)) +
                                kPlotTop);
        // A one-pixel cosmetic line: a wider one costs the stroker a millisecond a curve.
        QPen pen(c.colour, 0);
        pen.setCosmetic(true);
        p.setPen(pen);
        p.drawPolyline(line);
    }
    // The legend, in the plot's top right corner.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setFont(font());
    const QFontMetrics metrics(font());
    const int lineHeight = metrics.height();
    // The legend is as wide as its widest row: either the note, or a swatch plus a 4-pixel gap
    // plus a name.
    int textWidth = metrics.horizontalAdvance(overlay.note);
    for (const GraphOverlayCurve& c : overlay.curves)
        textWidth = std::max(textWidth, kLegendSwatch + 4 + metrics.horizontalAdvance(c.name));
    // The note takes one extra row when present. Two curves and a note with a 16-pixel line height
    // make three rows, so the box is 54 pixels high.
    const int rows = static_cast<int>(overlay.curves.size()) + (overlay.note.isEmpty() ? 0 : 1);
    const QRect box(m_plotRect.right - textWidth - 14, m_plotRect.top + 4, textWidth + 10,
                    rows * lineHeight + 6);
    p.fillRect(box, kLegendBackground);
    int y = box.top() + 3;
    for (const GraphOverlayCurve& c : overlay.curves) {
        p.fillRect(QRect(box.left() + 5, y + lineHeight / 2 - 1, kLegendSwatch, 3), c.colour);
        p.setPen(Qt::white);
        p.drawText(QRect(box.left() + 9 + kLegendSwatch, y, textWidth, lineHeight),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, c.name);
        y += lineHeight;
    }
    if (!overlay.note.isEmpty()) {
        p.setPen(kLegendNoteColour);
        p.drawText(QRect(box.left() + 5, y, textWidth, lineHeight),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, overlay.note);
    }
    p.restore();
}

const QImage& GraphView::picture() {
    // A picture released while hidden, or painted at an old size, no longer matches the widget, so
    // it is painted afresh before being returned.
    if (m_memdc.image().size() != size())
        paintPicture();
    return m_memdc.image();
}

void GraphView::paintEvent(QPaintEvent*) {
    if (m_memdc.image().size() != size())
        paintPicture();
    QPainter painter(this);
    m_memdc.blit(painter);
}

void GraphView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    setup();
}

void GraphView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Hidden pages hold no picture; the next paintEvent or picture() call paints one again.
    m_memdc.release();
}

void GraphView::notify() {
    // The page receives the channel and the index of the last hovered band, and uses them to
    // reload its controls.
    postMessage(m_notify, Message::GraphBandSelected, m_channel, m_currentIndex);
}

void GraphView::updateCursor(Point mouse) {
    const bool dragging =
        m_current != nullptr && (m_current->graphFlags.leftDrag || m_current->graphFlags.rightDrag);
    if (m_current != nullptr && (dragging || m_current->markerRect().contains(mouse)))
        setCursor(m_current->isCrossover() ? Qt::SizeHorCursor : Qt::SizeAllCursor);
    else
        setCursor(Qt::ArrowCursor);
}

void GraphView::mousePressEvent(QMouseEvent* event) {
    followScene();
    const QPoint at = event->position().toPoint();
    const Point mouse{at.x(), at.y()};
    if (event->button() == Qt::LeftButton) {
        setFocus(Qt::MouseFocusReason);
        // A drag starts only on the marker that is both hovered and under the cursor. The page is
        // notified even without a drag, so a click anywhere reselects the last hovered band.
        if (m_overMarker && m_current != nullptr && m_current->graphFlags.hovered) {
            m_current->graphFlags.leftDrag = true;
            m_current->beginDrag(mouse);
        }
        notify();
    } else if (event->button() == Qt::RightButton) {
        setFocus(Qt::MouseFocusReason);
        // Crossover markers have no Q drag. saveQForDrag runs before beginDrag so that the drag
        // starts from the band's present Q.
        if (m_overMarker && m_current != nullptr && m_current->graphFlags.hovered &&
            !m_current->isCrossover()) {
            m_current->graphFlags.rightDrag = true;
            m_current->saveQForDrag();
            m_current->beginDrag(mouse);
        } else if (!m_overMarker) {
            event->accept();
            emit contextMenuRequested(event->globalPosition().toPoint());
            return;
        }
    }
    event->accept();
}

void GraphView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Menu) {
        emit contextMenuRequested(mapToGlobal(toQRect(m_plotRect).center()));
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void GraphView::mouseReleaseEvent(QMouseEvent* event) {
    // All of the band's flags are cleared, hover included, so the next move finds the marker under
    // the cursor again through the search below.
    if (m_current != nullptr)
        m_current->graphFlags = {};
    m_overMarker = false;
    const QPoint at = event->position().toPoint();
    updateCursor({at.x(), at.y()});
    event->accept();
}

void GraphView::mouseMoveEvent(QMouseEvent* event) {
    if (mouseIgnored())
        return;
    followScene();
    const QPoint at = event->position().toPoint();
    const Point mouse{at.x(), at.y()};
    // A crossover only moves by left drag. When the pointer leaves it undragged, it stops being
    // current at once.
    if (m_current != nullptr && m_current->isCrossover()) {
        if (m_current->graphFlags.leftDrag) {
            if (m_current->dragCrossoverTo(mouse)) {
                m_changed = true;
                redraw(-1, false);
            }
        } else if (!m_current->markerRect().contains(mouse)) {
            m_current->graphFlags.hovered = false;
            m_current = nullptr;
            m_overMarker = false;
        } else {
            m_overMarker = true;
        }
    } else if (m_current != nullptr &&
               (m_current->graphFlags.rightDrag || m_current->graphFlags.leftDrag)) {
        // A Q drag follows only the horizontal position; a left drag passes the whole point to the
        // band.
        const bool moved =
            m_current->graphFlags.rightDrag ? m_current->dragQ(mouse.x) : m_current->dragTo(mouse);
        if (moved) {
            m_changed = true;
            redraw(-1, false);
        }
        m_overMarker = m_current->markerRect().contains(mouse);
    } else if (m_current != nullptr && m_current->markerRect().contains(mouse)) {
        m_current->graphFlags.hovered = true;
        m_overMarker = true;
    } else {
        m_overMarker = false;
        const int count = m_bandSet != nullptr ? m_bandSet->count() : 0;
        // The first marker in index order that contains the pointer wins. Hovering a new marker
        // repaints so that its fill and caption show.
        for (int i = 0; i < count; ++i) {
            CFilter* f = m_bandSet->filter(i);
            if (!f->markerRect().contains(mouse))
                continue;
            if (m_current != nullptr)
                m_current->graphFlags.hovered = false;
            m_current = f;
            f->graphFlags.hovered = true;
            m_currentIndex = i;
            redraw(-1, false);
            m_overMarker = true;
            break;
        }
    }
    // m_changed collects moves, so the page hears once per move event that changed a band, and
    // only when a target is set.
    if (m_changed && m_notify) {
        m_changed = false;
        notify();
    }
    updateCursor(mouse);
}

} // namespace kesmo
