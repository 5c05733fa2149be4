/*
 * Binds one EQ band or one high-/low-pass record and turns its codes into values the graph can
 * draw. Binding reads the record's codes into frequency, Q and gain. Setters and drags write
 * clamped codes back into the record and then call recompute, which clears the "OFF" state, moves
 * the marker and marks the curve stale. The response in dB and its pixel points are built only
 * when next asked for. layout must run first, or every curve point keeps x at the origin.
 */
#include "filters/Filter.h"

#include <algorithm>
#include <cmath>

namespace kesmo {

namespace {

// A type counts as a band type when ranges::kBandType holds it; setType and the response code use
// this to tell band types from the two crossover types.
bool isBandType(int t) {
    return ranges::kBandType.contains(t);
}

// Maps a band type to a biquad shape; every other value, kPeaking included, draws as peaking.
// computeResponse calls it only for band types other than bypass.
FilterShape bandShape(int type) {
    switch (type) {
    case CFilter::kLowShelf:
        return FilterShape::LowShelf;
    case CFilter::kHighShelf:
        return FilterShape::HighShelf;
    default:
        return FilterShape::Peaking;
    }
}

} // namespace

CFilter::CFilter(int number) : m_number(number) {}

CFilter::~CFilter() = default;

std::string CFilter::markerLabel() const {
    if (isCrossover())
        return m_type == kHighPass ? "H" : "L";
    return std::to_string(m_number);
}

// Only one binding is kept, so the crossover view is dropped. The gain goes through shownGainCode,
// so a gain byte outside the range is clamped before it becomes dB.
void CFilter::bindBand(EqBandView record) {
    m_crossover.reset();
    m_band = record;
    m_frequencyHz = eqFrequencyHz(record.freq());
    m_q = qValue(record.q());
    m_gainDb = kesmo::gainDb(shownGainCode());
    // A type byte the band cannot have must never make it a high-/low-pass filter.
    const int t = record.type();
    m_type = isBandType(t) ? t : kBypass;
    recompute();
}

// A type already set to high- or low-pass is kept and the kind byte is ignored. Only an unset type
// reads the kind: 0 gives high-pass, anything else low-pass.
void CFilter::bindCrossover(CrossoverView record) {
    m_band.reset();
    m_crossover = record;
    if (!isCrossover())
        m_type = record.kind() == 0 ? kHighPass : kLowPass;
    m_frequencyHz = crossoverFrequencyHz(record.freq());
    m_slope = record.slope();
    recompute();
}

// Re-reads every code after the image bytes have changed under the view. An unbound filter is left
// as it is.
void CFilter::rebind() {
    if (m_band)
        bindBand(*m_band);
    else if (m_crossover)
        bindCrossover(*m_crossover);
}

int CFilter::setFrequencyCode(int code) {
    if (!m_band)
        return 0;
    code = ranges::kFrequency.clamp(code);
    m_band->setFreq(static_cast<std::uint16_t>(code));
    m_frequencyHz = eqFrequencyHz(code);
    recompute();
    return 1;
}

// This clamps to the whole kFrequency range. A drag is held to
// kMinCrossoverCode..kMaxCrossoverCode.
int CFilter::setCrossoverFrequencyCode(int code) {
    if (!m_crossover)
        return 0;
    code = ranges::kFrequency.clamp(code);
    m_crossover->setFreq(static_cast<std::uint16_t>(code));
    m_frequencyHz = crossoverFrequencyHz(code);
    recompute();
    return 1;
}

// Always returns 1. m_q changes even without a band, but the Q byte is written only for a bound
// band whose type is a band type.
int CFilter::setQCode(int code) {
    code = ranges::kQ.clamp(code);
    m_q = qValue(code);
    if (m_band && isBandType(m_type))
        m_band->setQ(static_cast<std::uint8_t>(code));
    recompute();
    return 1;
}

int CFilter::setGainCode(int code) {
    if (!m_band)
        return 0;
    code = ranges::kEqGain.clamp(code);
    m_band->setGain(static_cast<std::uint8_t>(code));
    m_gainDb = kesmo::gainDb(code);
    recompute();
    return 1;
}

int CFilter::setSlope(int code) {
    if (!m_crossover)
        return 0;
    code = ranges::kSlope.clamp(code);
    m_crossover->setSlope(static_cast<std::uint8_t>(code));
    m_slope = code;
    recompute();
    return 1;
}

// A type outside both families is refused, as is a type from the other family than the bound
// record. An unbound filter takes either family. Only a band record stores the type; a crossover's
// kind byte is never written.
int CFilter::setType(int t) {
    const bool crossoverType = t == kHighPass || t == kLowPass;
    if (!isBandType(t) && !crossoverType)
        return 0;
    if ((m_band && crossoverType) || (m_crossover && !crossoverType))
        return 0;
    m_type = t;
    if (m_band)
        m_band->setType(static_cast<std::uint8_t>(t));
    recompute();
    return 1;
}

// Marks the columns stale so the next curve() works out the x positions again for the new width.
void CFilter::layout(int plotWidth, int plotHeight) {
    m_plot = {plotWidth, plotHeight};
    m_laidOut = true;
    m_columnsStale = true;
    recompute();
}

// An unbound filter has no gain byte, so its code comes back from m_gainDb.
int CFilter::shownGainCode() const {
    if (!m_band)
        return kesmo::gainCode(m_gainDb);
    return ranges::kEqGain.clamp(m_band->gain());
}

int CFilter::shownQCode() const {
    return m_band ? ranges::kQ.clamp(m_band->q()) : nearestQCode(m_q);
}

// Any edit ends a high-pass "OFF" state. The marker moves now, but the curve waits until it is
// read.
void CFilter::recompute() {
    m_switchedOff = false;
    placeMarker();
    m_curveStale = true;
}

const ResponseDb& CFilter::responseDb() const {
    return curve().db;
}

const std::array<Point, CFilter::kCurvePointCount>& CFilter::curvePoints() const {
    return curve().points;
}

// The array is allocated on first use. Its first and last points sit on the 0 dB line at the
// plot's left and right edges. Each grid frequency i takes point i + 1, with x capped at the right
// edge. The y values are redone on every refresh because the dB values change with each edit.
const CFilter::Curve& CFilter::curve() const {
    if (!m_curve)
        m_curve = std::make_unique<Curve>();
    if (!m_curveStale)
        return *m_curve;
    Curve& c = *m_curve;
    computeResponse(c.db);
    // Until the graph lays the filter out, the ends and columns stay at the origin.
    if (m_laidOut && m_columnsStale) {
        const int right = m_plot.width + kPlotLeft;
        const int zeroY = pixel(plotY(0.0, m_plot.height)) + kPlotTop;
        c.points.front() = {kPlotLeft, zeroY};
        c.points.back() = {right, zeroY};
        for (int i = 0; i < kGridPoints; ++i)
            c.points[static_cast<std::size_t>(i + 1)].x =
                std::min(pixel(plotX(gridFrequencyHz(i), m_plot.width)) + kPlotLeft, right);
        m_columnsStale = false;
    }
    for (std::size_t i = 0; i < c.db.size(); ++i)
        c.points[i + 1].y = pixel(plotY(c.db[i], m_plot.height)) + kPlotTop;
    m_curveStale = false;
    return c;
}

// 10·log10(|H|²) equals 20·log10|H|, the magnitude in dB. The band is designed from the in-range Q
// and gain codes. A bypassed, unbound or switched-off filter gives a flat 0 dB curve.
void CFilter::computeResponse(ResponseDb& db) const {
    if (m_switchedOff) {
        db.fill(0.0);
        return;
    }
    if (m_band && m_type != kBypass && isBandType(m_type)) {
        const BiquadCoefficients c =
            designBiquad(bandShape(m_type), eqFrequencyHz(m_band->freq()), qValue(shownQCode()),
                         kesmo::gainDb(shownGainCode()));
        const ComplexResponse h = evaluateResponse(c);
        for (std::size_t i = 0; i < db.size(); ++i)
            db[i] = 10.0 * std::log10(std::norm(h[i]));
        return;
    }
    if (m_crossover && isCrossover()) {
        // The filter's position decides high or low pass; the kind byte is never edited.
        db = crossoverResponseDb(
            {m_type == kHighPass ? 0 : 1, m_crossover->freq(), m_crossover->slope()});
        return;
    }
    db.fill(0.0);
}

void CFilter::placeMarker() {
    if (isCrossover()) {
        const bool highPass = m_type == kHighPass;
        m_markerRect = crossoverMarkerRect(m_frequencyHz, highPass, m_plot);
        m_captionRect = crossoverCaptionRect(m_markerRect, highPass, m_plot);
        return;
    }
    const int gain = shownGainCode();
    m_markerRect = eqMarkerRect(m_frequencyHz, kesmo::gainDb(gain), m_plot);
    m_captionRect = eqCaptionRect(m_markerRect, m_type == kBypass || gain >= 120, m_plot);
}

std::string CFilter::caption() const {
    if (isCrossover())
        return crossoverCaption(
            m_crossover ? m_crossover->freq() : nearestFrequencyCode(m_frequencyHz), m_frequencyHz);
    return eqCaption(m_type, m_frequencyHz, qValue(shownQCode()), kesmo::gainDb(shownGainCode()));
}

// The offset from the marker centre lets later drags move the centre by the cursor's movement
// instead of jumping it to the cursor.
void CFilter::beginDrag(Point mouse) {
    const Point c = m_markerRect.centre();
    m_dragOffset = {mouse.x - c.x, mouse.y - c.y};
}

// The pixel target is clamped into the plot, and the gain is clamped to kPlotTopDb at the top.
// Dynamic bands have a floor of -12 dB instead of kPlotBottomDb. The record takes the quantised
// gain code, while m_gainDb keeps the unrounded dB. changed is taken before the writes, and the
// strip is told the code even when nothing changed.
bool CFilter::dragTo(Point mouse) {
    if (!m_band || !isBandType(m_type) || !m_plot.valid())
        return false;
    const Point target{mouse.x - m_dragOffset.x, mouse.y - m_dragOffset.y};
    if (target == m_markerRect.centre())
        return false;
    const int px = std::clamp(target.x - kPlotLeft, 0, m_plot.width);
    const int py = std::clamp(target.y - kPlotTop, 0, m_plot.height);
    const double lowestDb = m_dynamicBand ? -12.0 : kPlotBottomDb;
    const double gain = std::clamp<double>(plotGainDb(py, m_plot.height), lowestDb, kPlotTopDb);
    const int freqCode = draggedFrequencyCode(plotFrequencyHz(px, m_plot.width));
    const int gainCode = kesmo::gainCode(gain);
    const bool changed = freqCode != m_band->freq() || gainCode != m_band->gain();

    m_band->setFreq(static_cast<std::uint16_t>(freqCode));
    m_frequencyHz = eqFrequencyHz(freqCode);
    m_band->setGain(static_cast<std::uint8_t>(gainCode));
    m_gainDb = gain;
    if (m_stripWindow)
        m_stripWindow->gainCodeDragged(gainCode);
    recompute();
    return changed;
}

// Dragging a high-pass to or past the left edge stores code 0 and switches it off. Leaving the
// "OFF" state counts as a change, because recompute clears it.
bool CFilter::dragCrossoverTo(Point mouse) {
    if (!m_crossover || !isCrossover() || !m_plot.valid())
        return false;
    const int x = mouse.x - m_dragOffset.x - kPlotLeft;
    const bool wasOff = m_switchedOff;
    if (x <= 0 && m_type == kHighPass) {
        const bool changed = m_crossover->freq() != 0 || !wasOff;
        m_crossover->setFreq(0);
        m_frequencyHz = crossoverFrequencyHz(0);
        placeMarker();
        // This is set after placeMarker and without recompute, since recompute would clear it
        // again.
        m_switchedOff = true;
        m_curveStale = true;
        return changed;
    }
    // A low-pass dragged left of the edge lands here and stops at the lowest crossover frequency.
    const double f = std::clamp(plotFrequencyHz(std::min(x, m_plot.width), m_plot.width),
                                crossoverFrequencyHz(kMinCrossoverCode),
                                crossoverFrequencyHz(kMaxCrossoverCode));
    const int code = nearestFrequencyCode(f);
    const bool changed = code != m_crossover->freq() || wasOff;
    m_crossover->setFreq(static_cast<std::uint16_t>(code));
    m_frequencyHz = crossoverFrequencyHz(code);
    recompute();
    return changed;
}

// dragQ measures from this code, so this must be called when the drag starts.
void CFilter::saveQForDrag() {
    if (m_band)
        m_savedQCode = shownQCode();
}

// Each full 10 pixels between the cursor and the marker centre moves the Q code one step from the
// code saved when the drag began. changed compares against the raw Q byte before it is written.
bool CFilter::dragQ(int mouseX) {
    if (!m_band || !isBandType(m_type))
        return false;
    // Integer division truncates toward zero: 25 pixels either side is 2 steps.
    const int code = ranges::kQ.clamp(m_savedQCode + (mouseX - m_markerRect.centre().x) / 10);
    const bool changed = code != m_band->q();
    setQCode(code);
    return changed;
}

} // namespace kesmo
