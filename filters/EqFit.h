#pragma once

#include "filters/Biquad.h"
#include "model/RoomCurveFile.h"
#include "model/TextFormat.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Fitting a channel's EQ bands to a room measurement, on the processor's own grid of codes:
// frequency, gain and Q codes are searched as the value scales give them, so nothing is lost
// when the result is stored.
namespace kesmo {

// One EQ band's codes: type 0 "BY", 1 "P", 2 "LS", 3 "HS".
struct EqBandCodes {
    std::uint16_t freq = 0;
    std::uint8_t gain = 120;
    std::uint8_t q = 0;
    std::uint8_t type = 0;
    bool operator==(const EqBandCodes&) const = default;
};

// A band's response from its codes as the graph draws it; a bypassed band is flat.
ResponseDb bandResponseDb(const EqBandCodes& band);
ResponseDb bandsResponseDb(std::span<const EqBandCodes> bands);

// The measurement as it will sound with the EQ now: less the EQ it was measured through,
// plus the EQ as it is.
GridCurve predictedCurve(const GridCurve& measured, const ResponseDb& eqWhenMeasured,
                         const ResponseDb& eqNow);

// RMS of target - curve over the grid points within lowHz..highHz that both cover (a flat
// 0 dB target without one); nullopt when they share no point there.
std::optional<double> residualRmsDb(const GridCurve& curve, const std::optional<GridCurve>& target,
                                    double lowHz, double highHz);

struct EqFitRequest {
    GridCurve predicted; // with the channel's EQ as it is now
    std::optional<GridCurve> target;
    double lowHz = 20.0;
    double highHz = 16000.0;
    std::vector<EqBandCodes> bands; // every band of the channel as it is now
    std::vector<bool> allowed;      // per band: the fit may set it
    // Per band, and for every band of the channel summed (those the fit keeps and those it
    // sets) at the grid points within the range.
    double maxBoostDb = 6.0;
    double maxCutDb = -12.0;
    CodeRange gainRange = ranges::kEqGain;
};

// The bands the fit may use by default: those of type "BY", or every band when none is.
std::vector<bool> defaultFitBands(std::span<const EqBandCodes> bands);

enum class EqFitRefusal {
    None,
    MeasurementOutOfRange, // the measurement has no point within the range
    TargetOutOfRange,      // the target has none where the measurement has
    NoBand,
    NoGain,
    KeptBeyondLimit, // the bands it keeps already pass the boost or cut limit
};

struct EqFitResult {
    std::vector<EqBandCodes> bands; // every band of the channel after the fit
    std::vector<int> changed;       // 0-based bands whose codes differ from the request's
    double residualBeforeDb = 0.0;
    double residualAfterDb = 0.0;
    // Set when nothing could be fitted; `bands` are then the request's.
    EqFitRefusal refusal = EqFitRefusal::None;
    BilingualText error;
    bool ok() const { return refusal == EqFitRefusal::None; }
};
// Peaking bands on the allowed bands that bring the predicted curve closest to the target in
// the least-squares sense over the range; allowed bands it does not need become "BY". When
// the fit gains nothing, no band changes; fitting the result again changes nothing. When the
// bands it keeps already pass a limit, it refuses and names the band that goes furthest.
EqFitResult fitEq(const EqFitRequest& request);

} // namespace kesmo
