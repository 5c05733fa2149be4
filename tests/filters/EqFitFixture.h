#pragma once

#include "filters/EqFit.h"

#include <array>
#include <vector>

namespace kesmo::test {

// Five peaking bands on the code grid, far enough apart that their sum stays within
// +6/-12 dB: cuts of 8, 5 and 6 dB and boosts of 4 and 3 dB.
inline std::vector<EqBandCodes> knownRoomBands() {
    return {
        {static_cast<std::uint16_t>(nearestFrequencyCode(60.0)), 80, 40, 1},
        {static_cast<std::uint16_t>(nearestFrequencyCode(250.0)), 140, 22, 1},
        {static_cast<std::uint16_t>(nearestFrequencyCode(1000.0)), 95, 28, 1},
        {static_cast<std::uint16_t>(nearestFrequencyCode(3000.0)), 135, 35, 1},
        {static_cast<std::uint16_t>(nearestFrequencyCode(8000.0)), 90, 16, 1},
    };
}

// A flat room seen through the inverse of `bands`, over the whole grid.
inline GridCurve roomOf(const std::vector<EqBandCodes>& bands) {
    GridCurve out;
    out.first = 0;
    out.last = kGridPoints - 1;
    const ResponseDb eq = bandsResponseDb(bands);
    for (std::size_t i = 0; i < out.db.size(); ++i)
        out.db[i] = -eq[i];
    return out;
}

// `count` bypassed bands at 1 kHz, 0 dB, Q code 10.
inline std::vector<EqBandCodes> bypassedBands(int count) {
    return std::vector<EqBandCodes>(
        static_cast<std::size_t>(count),
        EqBandCodes{static_cast<std::uint16_t>(nearestFrequencyCode(1000.0)), 120, 10, 0});
}

} // namespace kesmo::test
