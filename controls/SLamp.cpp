/*
 * Lights and paints a segmented level meter. lampSegmentRect and litForLevel turn the client size
 * and a level code into rectangles and on/off flags. SLamp stores them per segment, and setLevel,
 * setLimit and clear route every change through light. light repaints only the rectangle of a
 * segment whose state changed. layout must run after sizing, or every rectangle stays empty.
 */
#include "controls/SLamp.h"

#include <QPainter>
#include <algorithm>

namespace kesmo {

namespace {
constexpr int kLitThreshold = 110;
constexpr int kClipCode = 200;
constexpr int kCodesPerSegment = 6;
constexpr int kSegmentGap = 6;
} // namespace

// Splits the height into 17 bands of h rows, counted from the bottom. The top kSegmentGap rows of
// each band are left unpainted as a gap. For a height of 170, h is 10, and segment 0 spans rows
// 166 to 169.
QRect lampSegmentRect(int segment, QSize client) {
    const int h = client.height() / 17;
    // Clamped at 0 so a band running past the top starts at row 0; an empty result is returned
    // when nothing is left.
    const int top = std::max(0, client.height() - (segment + 1) * h + kSegmentGap);
    const int bottom = client.height() - segment * h;
    if (bottom <= top)
        return {};
    return QRect(0, top, client.width(), bottom - top);
}

// Codes below 110 light nothing, and codes above 200 count as 200. Code 140 gives last (140-110)/6
// = 5 and lights segments 0 to 5. Code 199 lights 15 segments with no clip lamp. Code 200 lights
// all 16 and the clip lamp.
std::array<bool, kLampBarSegments + 1> litForLevel(int code) {
    std::array<bool, kLampBarSegments + 1> lit{};
    code = std::min(code, kClipCode);
    if (code >= kLitThreshold) {
        const int last = (code - kLitThreshold) / kCodesPerSegment;
        for (int i = 0; i <= last && i < kLampBarSegments; ++i)
            lit[static_cast<std::size_t>(i)] = true;
        lit[kClipLamp] = code == kClipCode;
    }
    return lit;
}

SLamp::SLamp(QWidget* parent) : QWidget(parent) {
    // Every pixel is painted: a new level repaints the meter alone, not the page behind it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    for (int i = 0; i < kLampSegments; ++i) {
        const QRgb colour = i < kLampBarSegments ? kLampBarColour
                            : i == kClipLamp     ? kLampClipColour
                                                 : kLampLimitColour;
        m_segments[static_cast<std::size_t>(i)].colour = QColor::fromRgb(colour);
    }
}

void SLamp::layout() {
    for (int i = 0; i < kLampSegments; ++i)
        m_segments[static_cast<std::size_t>(i)].rect = lampSegmentRect(i, size());
}

void SLamp::setLevel(int code) {
    const auto lit = litForLevel(code);
    for (std::size_t i = 0; i < lit.size(); ++i)
        light(i, lit[i]);
}

void SLamp::setLimit(int code) {
    // The limit lamp is lit for every code below the clip code, so 200 or more turns it off.
    light(kLimitLamp, code < kClipCode);
}

void SLamp::clear() {
    for (std::size_t i = 0; i < m_segments.size(); ++i)
        light(i, false);
}

void SLamp::light(std::size_t segment, bool lit) {
    Segment& s = m_segments[segment];
    // Unchanged segments return early, so repeated polls with the same levels cause no repaint.
    if (s.lit == lit)
        return;
    s.lit = lit;
    // Meters are polled several times a second: only the segments that changed are drawn.
    update(s.rect);
}

bool SLamp::isLit(int segment) const {
    if (segment < 0 || segment >= kLampSegments)
        return false;
    return m_segments[static_cast<std::size_t>(segment)].lit;
}

void SLamp::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgb(kLampBackground));
    for (const Segment& segment : m_segments) {
        if (segment.lit)
            painter.fillRect(segment.rect, segment.colour);
    }
}

} // namespace kesmo
