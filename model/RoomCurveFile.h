#pragma once

#include "model/DataConver.h"
#include "model/RoomEqFile.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Room measurements and target ("house") curves as text: Room EQ Wizard's "Export measurement
// as text" (freq SPL [phase], '*' comments and header) and plain two-column text or CSV
// (separators ',' ';' tab or spaces, '#' comments). Read whole or refused with the line.
namespace kesmo {

inline constexpr std::size_t kMaxCurvePoints = 200000;
// A longer line is no measurement line; refusing it bounds the work per line.
inline constexpr std::size_t kMaxCurveLineLength = 1024;
// 200 000 points of REW's widest lines fit well within this.
inline constexpr std::uintmax_t kMaxCurveFileBytes = 32u << 20;
// Levels beyond this are no measurement.
inline constexpr double kMaxCurveAbsDb = 1000.0;

struct RoomCurve {
    std::vector<double> frequencyHz; // strictly ascending, positive
    std::vector<double> levelDb;     // finite
};

struct RoomCurveRead {
    RoomCurve curve;
    std::optional<RoomEqError> error; // when set, `curve` is empty
    bool ok() const { return !error; }
};
RoomCurveRead readRoomCurveText(std::string_view text);
// The file read whole (up to kMaxCurveFileBytes), then as above; line 0 for a file that
// cannot be read.
RoomCurveRead readRoomCurveFile(const std::filesystem::path& path);
// A file name in UTF-8, as the user typed it.
RoomCurveRead readRoomCurveFile(const std::string& name);
inline RoomCurveRead readRoomCurveFile(const char* name) {
    return readRoomCurveFile(std::string(name));
}

// A curve on the response grid: values of points first..last, the span the source covers.
struct GridCurve {
    std::array<double, kGridPoints> db{};
    int first = 0;
    int last = -1;
    bool empty() const { return last < first; }
    bool covers(int i) const { return i >= first && i <= last; }
};

// Smoothed to 1/12 octave (the mean of the curve, joined linearly in log frequency, over the
// twelfth of an octave around each grid point) and taken at the grid points the curve spans.
// A curve coarser than that window is followed as loaded.
GridCurve curveOnGrid(const RoomCurve& curve);

// Shifted so that its mean from 200 Hz to 2 kHz is 0 dB (its mean overall when it does not
// reach into that band).
inline constexpr double kLevelLowHz = 200.0;
inline constexpr double kLevelHighHz = 2000.0;
GridCurve levelled(GridCurve curve);

} // namespace kesmo
