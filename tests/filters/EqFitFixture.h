#pragma once

#include "filters/EqFit.h"
#include "model/RoomEqFile.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>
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

// The room of `bands` as a Room EQ Wizard text export, one line a grid point, 80 dB at
// 1 kHz.
inline std::string roomText(const std::vector<EqBandCodes>& bands) {
    const GridCurve room = roomOf(bands);
    std::string out =
        "* Measurement data measured by REW V5.31\n* Freq(Hz) SPL(dB) Phase(degrees)\n";
    for (int i = 0; i < kGridPoints; ++i)
        out += std::to_string(gridFrequencyHz(i)) + " " +
               std::to_string(80.0 + room.db[static_cast<std::size_t>(i)]) + " 0.0\n";
    return out;
}

// Band lines as kesmo-cli eq-fit prints them, for the bands whose codes differ between two
// images.
inline std::string printedBands(const RoomEqChannel& channel, std::span<const std::uint8_t> before,
                                std::span<const std::uint8_t> after) {
    std::string out;
    for (int b = 0; b < channel.bandCount; ++b) {
        const std::size_t at = channel.bandOffset(b);
        if (std::equal(before.begin() + static_cast<std::ptrdiff_t>(at),
                       before.begin() + static_cast<std::ptrdiff_t>(at + 5),
                       after.begin() + static_cast<std::ptrdiff_t>(at)))
            continue;
        RoomEqBand band;
        band.band = b;
        band.freq = static_cast<std::uint16_t>(after[at] | after[at + 1] << 8);
        band.gain = after[at + 2];
        band.q = after[at + 3];
        band.type = after[at + 4];
        out += "band " + std::to_string(b + 1) + ": " + describeStored(band) + "\n";
    }
    return out;
}

} // namespace kesmo::test
