// Measurement and target text of any content: a refusal loads nothing; a curve read has
// ascending positive frequencies and finite levels, and its grid curve stays finite within
// the span the curve covers.
#include "model/RoomCurveFile.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace kesmo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const RoomCurveRead read =
        readRoomCurveText(std::string_view(reinterpret_cast<const char*>(data), size));
    const RoomCurve& curve = read.curve;
    if (!read.ok()) {
        if (!curve.frequencyHz.empty() || !curve.levelDb.empty())
            std::abort();
        return 0;
    }
    if (curve.frequencyHz.size() < 2 || curve.frequencyHz.size() != curve.levelDb.size() ||
        curve.frequencyHz.size() > kMaxCurvePoints)
        std::abort();
    for (std::size_t k = 0; k < curve.frequencyHz.size(); ++k)
        if (!(curve.frequencyHz[k] > (k == 0 ? 0.0 : curve.frequencyHz[k - 1])) ||
            !(std::fabs(curve.levelDb[k]) <= kMaxCurveAbsDb))
            std::abort();
    const GridCurve grid = levelled(curveOnGrid(curve));
    if (grid.empty())
        return 0;
    if (grid.first < 0 || grid.last >= kGridPoints)
        std::abort();
    for (int i = grid.first; i <= grid.last; ++i)
        if (!std::isfinite(grid.db[static_cast<std::size_t>(i)]) ||
            std::fabs(grid.db[static_cast<std::size_t>(i)]) > 2.0 * kMaxCurveAbsDb)
            std::abort();
    return 0;
}
