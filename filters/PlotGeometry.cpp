/*
 * Maps frequency and gain to plot pixels and back on a log-frequency, linear-dB scale, and places
 * markers and caption boxes from those pixels. plotX and plotY work relative to the plot's
 * top-left corner. The marker functions clamp to the plot's edges and then shift by (kPlotLeft,
 * kPlotTop) into window coordinates. The caption functions take those window-relative marker
 * rectangles and keep the caption inside the plot's horizontal span. Every double-to-int step goes
 * through pixel(), which bounds the value first.
 */
#include "filters/PlotGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kesmo {

namespace {

// Decades from 10 Hz to 30 kHz, about 3.477: 10 Hz maps to x = 0 and 30 kHz to x = plotWidth.
const double kDecades = std::log10(30000.0) - 1.0;
constexpr double kDbSpan = kPlotTopDb - kPlotBottomDb;

// snprintf truncates anything longer than 63 characters, so only short numeric formats belong
// here.
std::string printed(const char* format, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

// A marker's left edge: centred on its frequency, overhanging the plot's left edge by half.
int markerLeft(double frequencyHz, int plotWidth) {
    // The result never goes below -8 (half of 16). A 10 Hz marker has x = 0 and left = -8;
    // anything lower in frequency gives a negative x and is still held at -8.
    return std::max(pixel(plotX(frequencyHz, plotWidth)) - kMarkerSize / 2, -kMarkerSize / 2);
}

// Adds the plot's offset to every edge, turning plot-relative pixels into window pixels.
Rect inWindow(const Rect& r) {
    return {r.left + kPlotLeft, r.top + kPlotTop, r.right + kPlotLeft, r.bottom + kPlotTop};
}

} // namespace

double plotX(double frequencyHz, int plotWidth) {
    // Example: at 1 kHz on a 700-pixel plot, (3 - 1) * 700 / 3.477 gives about 402.6.
    return (std::log10(frequencyHz) - 1.0) * plotWidth / kDecades;
}

double plotFrequencyHz(double x, int plotWidth) {
    // The inverse of plotX: x = 0 gives 10^1 = 10 Hz, and x = plotWidth gives 10^(kDecades + 1) =
    // 30 kHz.
    return std::pow(10.0, kDecades * x / plotWidth + 1.0);
}

double plotY(double gainDb, int plotHeight) {
    // +12 dB maps to 0 and -24 dB to plotHeight. On a 360-pixel plot, 0 dB gives 360 / 36 * 12 =
    // 120.
    return plotHeight / kDbSpan * (kPlotTopDb - gainDb);
}

int plotGainDb(double y, int plotHeight) {
    // std::round rounds halves away from zero, so pixel() only receives whole numbers. On a
    // 360-pixel plot, y = 120 gives 12 - 36 * 120 / 360 = 0 dB.
    return pixel(std::round(kPlotTopDb - kDbSpan * y / plotHeight));
}

double finiteCoordinate(double v) {
    constexpr double kLimit = 1e7;
    // Infinities fall through to the clamp and become ±1e7, which the int cast in pixel() can
    // hold.
    if (std::isnan(v))
        return 0.0;
    return std::clamp(v, -kLimit, kLimit);
}

// Truncates toward zero, like the integer part the pixel arithmetic takes.
int pixel(double v) {
    return static_cast<int>(finiteCoordinate(v));
}

Rect eqMarkerRect(double frequencyHz, double gainDb, PlotSize plot) {
    Rect r;
    r.left = markerLeft(frequencyHz, plot.width);
    // The top edge is held at 0, so a gain above +12 dB pins the marker to the plot's top.
    r.top = std::max(pixel(plotY(gainDb, plot.height)) - kMarkerSize / 2, 0);
    r.right = r.left + kMarkerSize;
    r.bottom = r.top + kMarkerSize;
    // On the right the marker is pulled fully inside; it does not overhang as it does on the left.
    // At 30 kHz on a 700-pixel plot, left 692 gives right 708, which becomes right 700 and left
    // 684.
    if (r.right > plot.width) {
        r.right = plot.width;
        r.left = plot.width - kMarkerSize;
    }
    // The test is >=, so a marker whose bottom only touches the plot's bottom edge is also pinned
    // there.
    if (r.bottom >= plot.height) {
        r.bottom = plot.height;
        r.top = plot.height - kMarkerSize;
    }
    return inWindow(r);
}

Rect eqCaptionRect(const Rect& marker, bool below, PlotSize plot) {
    Rect r;
    // The box is the marker's 16 pixels plus 100 on each side. Only one edge is moved, and the
    // width stays the same.
    r.left = marker.left - 100;
    r.right = marker.right + 100;
    const int plotRight = plot.width + kPlotLeft;
    if (r.right > plotRight) {
        r.left -= r.right - plotRight;
        r.right = plotRight;
    } else if (r.left < kPlotLeft) {
        r.right += kPlotLeft - r.left;
        r.left = kPlotLeft;
    }
    if (below) {
        // The box starts 35 pixels below the marker's top and is 16 + 85 - 35 = 66 pixels tall.
        r.top = marker.top + 35;
        r.bottom = marker.bottom + 85;
    } else {
        // A line just above the marker: centred on its top edge, the text hid the marker.
        r.bottom = marker.top - kCaptionGap;
        r.top = r.bottom - kCaptionLine;
    }
    return r;
}

Rect crossoverMarkerRect(double frequencyHz, bool highPass, PlotSize plot) {
    Rect r;
    r.left = markerLeft(frequencyHz, plot.width);
    // The row is fixed, not taken from a gain: +2 dB for the high-pass and 0 dB for the low-pass,
    // so the two markers never share a row.
    r.top = pixel(plotY(highPass ? 2.0 : 0.0, plot.height));
    r.right = r.left + kMarkerSize;
    r.bottom = r.top + kMarkerSize;
    // Unlike eqMarkerRect, the marker may overhang the right edge by half, mirroring the left
    // overhang from markerLeft.
    if (r.right > plot.width + kMarkerSize / 2) {
        r.right = plot.width + kMarkerSize / 2;
        r.left = r.right - kMarkerSize;
    }
    return inWindow(r);
}

Rect crossoverCaptionRect(const Rect& marker, bool highPass, PlotSize plot) {
    // This equals the unclamped width (16 + 50), so the box keeps its size when it is pushed left.
    constexpr int kWidth = kMarkerSize + 50;
    Rect r;
    r.left = marker.left;
    r.right = marker.right + 50;
    const int plotRight = plot.width + kPlotLeft;
    if (r.right > plotRight) {
        r.right = plotRight;
        r.left = plotRight - kWidth;
    }
    if (highPass) {
        // Below the marker, 15 pixels under its top and 16 + 25 - 15 = 26 pixels tall.
        r.top = marker.top + 15;
        r.bottom = marker.bottom + 25;
    } else {
        // Above the marker, as the high-pass one is below its own; beside it the text covered
        // the marker's right half.
        r.bottom = marker.top - kCaptionGap;
        r.top = r.bottom - kCaptionLine;
    }
    return r;
}

std::string eqCaption(int bandType, double frequencyHz, double q, double gainDb) {
    static constexpr const char* kNames[] = {"BY", "PEQ", "LS", "HS"};
    // Out-of-range types show as "BY" (below 0) or "HS" (above 3). A peak band of type 1 at 1000
    // Hz, Q 1.414 and -3 dB reads "PEQ  1000Hz 1.41Q -3.0dB".
    const int t = std::clamp(bandType, 0, 3);
    const bool shelf = t == 2 || t == 3;
    return std::string(kNames[t]) + "  " +
           printed(frequencyHz < 101.0 ? "%.1f" : "%.0f", frequencyHz) + "Hz " +
           printed(shelf ? "%.3f" : "%.2f", q) + "Q " + printed("%.1f", gainDb) + "dB";
}

std::string crossoverCaption(int freqCode, double frequencyHz) {
    // The decimal place is chosen by the frequency code, not by the Hz value. The text keeps a
    // trailing space.
    return printed(freqCode < 82 ? "%.1f" : "%.0f", frequencyHz) + "Hz ";
}

} // namespace kesmo
