/*
 * Fits peaking EQ bands so that a predicted response moves toward a target curve, or toward 0 dB
 * when there is no target, over a frequency range while keeping the summed response within the
 * boost and cut limits. fitEq refuses when the range, the allowed bands, the gain limits or the
 * kept bands leave nothing to do. Fitter then adds bands greedily, each one the band that lowers
 * the squared error most, up to one per allowed slot, and refits each band for two rounds with the
 * others held. Candidates come from a scaled search over precomputed unit-gain shapes, refined by
 * single code steps. The chosen bands go into the allowed slots in frequency order, and the result
 * stands only if the RMS residual drops enough.
 */
#include "filters/EqFit.h"

#include "model/TextFormat.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kesmo {

namespace {

// Band type codes as bandResponseDb reads them: 0 adds nothing and 1 is peaking. 120 is the gain
// code that evaluate treats as no band.
constexpr std::uint8_t kBypassType = 0;
constexpr std::uint8_t kPeakingType = 1;
constexpr int kFlatGainCode = 120;
// Candidate shapes are taken at this gain and scaled: a peaking band's dB curve is nearly
// proportional to its gain, and the exact search around the best candidates corrects the rest.
constexpr double kShapeGainDb = 6.0;
// The scaled search tries every second frequency code and every third Q code; exact then refines
// with single and double steps.
constexpr int kShapeFrequencyStep = 2;
constexpr int kShapeQStep = 3;
// The candidates of the scaled search that the exact search starts from.
constexpr std::size_t kExactStarts = 3;
// A band must lower the mean square error by this much (dB²) to be used.
constexpr double kMinBandGain = 1e-3;
// A fit that lowers the residual by less than this (dB RMS) changes nothing.
constexpr double kMinImprovementDb = 0.01;
constexpr int kRefitRounds = 2;
constexpr int kMaxExactSteps = 60;
// The summed limits hold to this: a band's far skirt must not bar every other band once one
// band stands at a limit.
constexpr double kLimitSlackDb = 0.005;
// Grid points where a shape is below this fraction of its gain do not bound its gain.
constexpr double kShapeFloor = 1e-4;

std::size_t at(int i) {
    return static_cast<std::size_t>(i);
}

// The grid points the error is measured on: within the curve's own range, between lowHz and highHz
// inclusive, and covered by the target when there is one.
std::vector<int> fitPoints(const GridCurve& curve, const std::optional<GridCurve>& target,
                           double lowHz, double highHz) {
    std::vector<int> out;
    for (int i = curve.first; i <= curve.last; ++i) {
        const double hz = gridFrequencyHz(i);
        if (hz >= lowHz && hz <= highHz && (!target || target->covers(i)))
            out.push_back(i);
    }
    return out;
}

// Without a target, every point aims at 0 dB.
double targetAt(const std::optional<GridCurve>& target, int i) {
    return target ? target->db[at(i)] : 0.0;
}

struct Pick {
    EqBandCodes codes;
    ResponseDb response{};
    double sse = 0.0;
};

class Fitter {
public:
    // m_points are where the error counts. m_limitPoints are every grid point in the range,
    // whether the measurement covers it or not, since a band's response is known everywhere.
    explicit Fitter(const EqFitRequest& r) : m_request(r) {
        m_points = fitPoints(r.predicted, r.target, r.lowHz, r.highHz);
        for (int i = 0; i < kGridPoints; ++i)
            if (const double hz = gridFrequencyHz(i); hz >= r.lowHz && hz <= r.highHz)
                m_limitPoints.push_back(i);
        ResponseDb allowedNow{};
        for (std::size_t b = 0; b < r.bands.size(); ++b)
            accumulateBand(r.bands[b], allowed(b) ? allowedNow : m_kept);
        m_wanted.reserve(m_points.size());
        for (const int i : m_points)
            m_wanted.push_back(targetAt(r.target, i) - (r.predicted.db[at(i)] - allowedNow[at(i)]));
        // m_gainLow and m_gainHigh start at the flat code, so the range always includes it. They
        // widen to every code in gainRange whose dB lies within the limits plus the slack.
        for (int code = r.gainRange.minimum; code <= r.gainRange.maximum; ++code) {
            if (gainDb(code) < r.maxCutDb - kLimitSlackDb ||
                gainDb(code) > r.maxBoostDb + kLimitSlackDb)
                continue;
            m_gainLow = std::min(m_gainLow, code);
            m_gainHigh = std::max(m_gainHigh, code);
        }
    }

    const std::vector<int>& points() const { return m_points; }
    const std::vector<int>& limitPoints() const { return m_limitPoints; }
    const ResponseDb& kept() const { return m_kept; }
    bool allowed(std::size_t band) const {
        return band < m_request.allowed.size() && m_request.allowed[band];
    }
    // False when no gain code other than flat fits the limits.
    bool gainsPossible() const { return m_gainLow < kFlatGainCode || m_gainHigh > kFlatGainCode; }

    // The squared error of the fitted bands alone against m_wanted over the fit points. Kept bands
    // are already folded into m_wanted through the predicted curve.
    double sse(const ResponseDb& sum) const {
        double total = 0.0;
        for (std::size_t k = 0; k < m_points.size(); ++k) {
            const double e = m_wanted[k] - sum[at(m_points[k])];
            total += e * e;
        }
        return total;
    }

    std::vector<Pick> fit(std::size_t bandLimit) {
        makeShapes();
        std::vector<Pick> bands;
        ResponseDb sum{};
        double current = sse(sum);
        // The threshold scales with the number of points, so it amounts to 1e-3 dB² of mean square
        // error. With 200 points, a band must cut the total by 0.2.
        const double minGain = kMinBandGain * static_cast<double>(m_points.size());
        while (bands.size() < bandLimit) {
            std::optional<Pick> pick = best(sum);
            if (!pick || current - pick->sse < minGain)
                break;
            add(sum, pick->response, 1.0);
            current = pick->sse;
            bands.push_back(std::move(*pick));
        }
        for (int round = 0; round < kRefitRounds; ++round) {
            for (Pick& band : bands) {
                ResponseDb others = sum;
                add(others, band.response, -1.0);
                // The band is searched again with all the others held in place. The replacement is
                // taken only if the total error strictly falls, so each round can only lower
                // current.
                std::optional<Pick> pick = best(others);
                if (!pick || pick->sse >= current)
                    continue;
                band = std::move(*pick);
                sum = others;
                add(sum, band.response, 1.0);
                current = band.sse;
            }
        }
        return bands;
    }

private:
    // These helpers touch no member, so the constructor can call them before the Fitter is fully
    // set up.
    static void accumulateBand(const EqBandCodes& codes, ResponseDb& sum) {
        const ResponseDb r = bandResponseDb(codes);
        add(sum, r, 1.0);
    }
    static void add(ResponseDb& sum, const ResponseDb& r, double sign) {
        for (std::size_t i = 0; i < sum.size(); ++i)
            sum[i] += sign * r[i];
    }

    // The bands set, with those kept, within the limits over the range.
    bool withinLimits(const ResponseDb& sum) const {
        // Every point in the range is checked, not only the measured ones, with kept and fitted
        // bands summed.
        return std::all_of(m_limitPoints.begin(), m_limitPoints.end(), [&](int i) {
            const double db = m_kept[at(i)] + sum[at(i)];
            return db <= m_request.maxBoostDb + kLimitSlackDb &&
                   db >= m_request.maxCutDb - kLimitSlackDb;
        });
    }

    void makeShapes() {
        const int low = nearestFrequencyCode(m_request.lowHz);
        const int high = nearestFrequencyCode(m_request.highHz);
        // Frequency codes step by two, and the last step is cut short so that the high end is
        // always included. From 10 to 15 the codes are 10, 12, 14 and 15. When low exceeds high,
        // no shapes are made.
        for (int f = low; f <= high; f = f < high ? std::min(f + kShapeFrequencyStep, high) : f + 1)
            for (int q = ranges::kQ.minimum; q <= ranges::kQ.maximum; q += kShapeQStep)
                m_shapeCodes.push_back(
                    {static_cast<std::uint16_t>(f), 0, static_cast<std::uint8_t>(q), kPeakingType});
        m_shapes.resize(m_shapeCodes.size() * kGridPoints);
        m_shapeSquares.resize(m_shapeCodes.size());
        for (std::size_t c = 0; c < m_shapeCodes.size(); ++c) {
            ResponseDb r{};
            accumulateMagnitudeDb(designBiquad(FilterShape::Peaking,
                                               eqFrequencyHz(m_shapeCodes[c].freq),
                                               qValue(m_shapeCodes[c].q), kShapeGainDb),
                                  r);
            float* s = &m_shapes[c * kGridPoints];
            for (int i = 0; i < kGridPoints; ++i)
                s[i] = static_cast<float>(r[at(i)] / kShapeGainDb);
            double squares = 0.0;
            for (const int i : m_points)
                squares += double(s[i]) * double(s[i]);
            m_shapeSquares[c] = squares;
        }
    }

    // The band that, added to `others`, leaves the least error within the limits.
    std::optional<Pick> best(const ResponseDb& others) const {
        // error is what remains to be corrected once `others` are in place.
        std::vector<double> error(m_points.size());
        for (std::size_t k = 0; k < m_points.size(); ++k)
            error[k] = m_wanted[k] - others[at(m_points[k])];
        struct Scaled {
            std::size_t shape;
            double gainDb;
            double reduction;
        };
        std::vector<Scaled> top;
        const double lowDb = gainDb(m_gainLow);
        const double highDb = gainDb(m_gainHigh);
        for (std::size_t c = 0; c < m_shapeCodes.size(); ++c) {
            const double ss = m_shapeSquares[c];
            if (ss <= 0.0)
                continue;
            const float* s = &m_shapes[c * kGridPoints];
            double es = 0.0;
            for (std::size_t k = 0; k < m_points.size(); ++k)
                es += error[k] * double(s[m_points[k]]);
            // Adding g·s to the sum lowers the squared error by 2·g·es - g²·ss, which is largest
            // at g = es/ss. That optimum is clamped to the allowed gain in dB. With es = 12 and ss
            // = 4, g = 3 dB and the reduction is 72 - 36 = 36.
            double g = std::clamp(es / ss, lowDb, highDb);
            const auto reduction = [&] { return 2.0 * g * es - g * g * ss; };
            // The reduction lambda reads g by reference, so each call sees the latest clamp. With
            // three starts already held, a shape that cannot beat the third best is dropped before
            // the costlier limit check.
            if (reduction() <= 0.0 ||
                (top.size() == kExactStarts && reduction() <= top.back().reduction))
                continue;
            // The summed limits can only lower what the band gains.
            for (const int i : m_limitPoints) {
                const double si = double(s[i]);
                if (si < kShapeFloor)
                    continue;
                const double there = m_kept[at(i)] + others[at(i)];
                // g is capped so that kept + others + g·s stays within the limit at each point. If
                // one point at shape value 0.5 has 1 dB of headroom, g = 3 drops to 2 and the
                // reduction to 48 - 16 = 32.
                if (g > 0.0)
                    g = std::min(g, (m_request.maxBoostDb - there) / si);
                else
                    g = std::max(g, (m_request.maxCutDb - there) / si);
            }
            // When the limits have pushed g to zero or past it, against the sign of the
            // unconstrained optimum, the shape can do nothing useful.
            if (g * (es / ss) <= 0.0 || reduction() <= 0.0)
                continue;
            const Scaled found{c, g, reduction()};
            // top stays sorted by falling reduction and holds at most kExactStarts entries.
            const auto place = std::find_if(top.begin(), top.end(), [&](const Scaled& t) {
                return t.reduction < found.reduction;
            });
            top.insert(place, found);
            if (top.size() > kExactStarts)
                top.pop_back();
        }
        std::optional<Pick> out;
        for (const Scaled& t : top) {
            EqBandCodes codes = m_shapeCodes[t.shape];
            codes.gain =
                static_cast<std::uint8_t>(std::clamp(gainCode(t.gainDb), m_gainLow, m_gainHigh));
            std::optional<Pick> pick = exact(codes, others);
            if (pick && (!out || pick->sse < out->sse))
                out = std::move(pick);
        }
        return out;
    }

    std::optional<Pick> evaluate(const EqBandCodes& codes, const ResponseDb& others) const {
        // A band at the flat gain code adds nothing, so it is never offered as a pick.
        if (codes.gain == kFlatGainCode)
            return std::nullopt;
        // The real band is designed at its own gain here, so its response, unlike a scaled shape,
        // is exact.
        Pick p{codes, bandResponseDb(codes), 0.0};
        ResponseDb sum = others;
        add(sum, p.response, 1.0);
        if (!withinLimits(sum))
            return std::nullopt;
        p.sse = sse(sum);
        return p;
    }

    // From the scaled search's codes, the nearest codes that keep the limits, then single code
    // steps while the error falls.
    std::optional<Pick> exact(EqBandCodes codes, const ResponseDb& others) const {
        std::optional<Pick> current;
        // The gain is moved one code at a time toward flat until the summed limits hold. Reaching
        // flat means no gain of this shape fits, and there is no pick.
        while (codes.gain != kFlatGainCode && !(current = evaluate(codes, others)))
            codes.gain =
                static_cast<std::uint8_t>(codes.gain + (codes.gain > kFlatGainCode ? -1 : 1));
        if (!current)
            return std::nullopt;
        struct Step {
            int freq, q, gain;
        };
        constexpr std::array<Step, 10> kSteps = {{{1, 0, 0},
                                                  {-1, 0, 0},
                                                  {2, 0, 0},
                                                  {-2, 0, 0},
                                                  {0, 1, 0},
                                                  {0, -1, 0},
                                                  {0, 2, 0},
                                                  {0, -2, 0},
                                                  {0, 0, 1},
                                                  {0, 0, -1}}};
        // Hill climbing: each round tries the ten neighbours and moves to the one with the lowest
        // error, if that beats the present one. The search stops when none does, or after 60
        // rounds.
        for (int step = 0; step < kMaxExactSteps; ++step) {
            std::optional<Pick> better;
            for (const Step& s : kSteps) {
                const int f = current->codes.freq + s.freq;
                const int q = current->codes.q + s.q;
                const int g = current->codes.gain + s.gain;
                // A neighbour is skipped when its frequency or Q code is out of range or its gain
                // code lies outside the limit-derived range. evaluate also rejects the flat gain
                // code and any breach of the limits.
                if (!ranges::kFrequency.contains(f) || !ranges::kQ.contains(q) || g < m_gainLow ||
                    g > m_gainHigh)
                    continue;
                const EqBandCodes next{static_cast<std::uint16_t>(f), static_cast<std::uint8_t>(g),
                                       static_cast<std::uint8_t>(q), kPeakingType};
                std::optional<Pick> p = evaluate(next, others);
                if (p && p->sse < (better ? better->sse : current->sse))
                    better = std::move(p);
            }
            if (!better)
                break;
            current = std::move(better);
        }
        return current;
    }

    const EqFitRequest& m_request;
    std::vector<int> m_points;
    std::vector<int> m_limitPoints; // every grid point within the range
    ResponseDb m_kept{};            // the bands the fit may not set
    std::vector<double> m_wanted;   // what the fitted bands should add, per point
    int m_gainLow = kFlatGainCode;
    int m_gainHigh = kFlatGainCode;
    std::vector<EqBandCodes> m_shapeCodes;
    std::vector<float> m_shapes; // kGridPoints per candidate, dB per dB of gain
    std::vector<double> m_shapeSquares;
};

} // namespace

ResponseDb bandResponseDb(const EqBandCodes& band) {
    ResponseDb out{};
    // Types 1..3 are peaking, low shelf and high shelf. Any other type, bypass included,
    // contributes 0 dB everywhere.
    if (band.type < 1 || band.type > 3)
        return out;
    const FilterShape shape = band.type == 2   ? FilterShape::LowShelf
                              : band.type == 3 ? FilterShape::HighShelf
                                               : FilterShape::Peaking;
    // The Q and gain codes are clamped into their ranges before design, so out-of-range codes
    // still give a curve.
    accumulateMagnitudeDb(designBiquad(shape, eqFrequencyHz(band.freq),
                                       qValue(ranges::kQ.clamp(band.q)),
                                       gainDb(ranges::kEqGain.clamp(band.gain))),
                          out);
    return out;
}

ResponseDb bandsResponseDb(std::span<const EqBandCodes> bands) {
    ResponseDb out{};
    for (const EqBandCodes& b : bands) {
        const ResponseDb r = bandResponseDb(b);
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] += r[i];
    }
    return out;
}

GridCurve predictedCurve(const GridCurve& measured, const ResponseDb& eqWhenMeasured,
                         const ResponseDb& eqNow) {
    // Only the points the measurement covers change. Measured -4 dB with +2 dB of EQ then and +5
    // dB now predicts -1 dB.
    GridCurve out = measured;
    for (int i = out.first; i <= out.last; ++i)
        out.db[at(i)] += eqNow[at(i)] - eqWhenMeasured[at(i)];
    return out;
}

std::optional<double> residualRmsDb(const GridCurve& curve, const std::optional<GridCurve>& target,
                                    double lowHz, double highHz) {
    const std::vector<int> points = fitPoints(curve, target, lowHz, highHz);
    // nullopt means no grid point lies in the range where both curves exist. fitEq tells the two
    // causes apart.
    if (points.empty())
        return std::nullopt;
    double total = 0.0;
    for (const int i : points) {
        const double e = targetAt(target, i) - curve.db[at(i)];
        total += e * e;
    }
    return std::sqrt(total / static_cast<double>(points.size()));
}

std::vector<bool> defaultFitBands(std::span<const EqBandCodes> bands) {
    // By default the fit may use only bypassed bands. When none is bypassed, it may use them all.
    std::vector<bool> out(bands.size());
    for (std::size_t b = 0; b < bands.size(); ++b)
        out[b] = bands[b].type == kBypassType;
    if (std::none_of(out.begin(), out.end(), [](bool a) { return a; }))
        out.assign(bands.size(), true);
    return out;
}

namespace {

std::string hzText(double hz) {
    // Below 100 Hz one decimal is kept (63.5), and above it none (1000).
    return fixedText(hz, hz < 100.0 ? 1 : 0);
}

std::string signedDbText(double db) {
    return (db >= 0.0 ? "+" : "") + fixedText(db, 1);
}

// A refusal hands back the request's bands unchanged together with the reason and the message in
// both languages.
EqFitResult refused(const EqFitRequest& request, EqFitRefusal refusal, BilingualText text) {
    EqFitResult out;
    out.bands = request.bands;
    out.refusal = refusal;
    out.error = std::move(text);
    return out;
}

// The kept band that takes the channel furthest past a limit within the range, if any does.
std::optional<EqFitResult> keptBeyondLimit(const EqFitRequest& request, const Fitter& fitter) {
    // A point counts only when the kept bands overshoot a limit by more than the slack. The point
    // with the largest overshoot is the one reported.
    double worst = kLimitSlackDb;
    int point = -1;
    for (const int i : fitter.limitPoints()) {
        const double db = fitter.kept()[at(i)];
        const double beyond = std::max(db - request.maxBoostDb, request.maxCutDb - db);
        if (beyond > worst) {
            worst = beyond;
            point = i;
        }
    }
    if (point < 0)
        return std::nullopt;
    const double sum = fitter.kept()[at(point)];
    const bool boost = sum > request.maxBoostDb;
    std::size_t band = 0;
    double most = 0.0;
    // Of the kept bands, the one pushing furthest in the direction of the overshoot at that point
    // is named; the message numbers bands from 1.
    for (std::size_t b = 0; b < request.bands.size(); ++b) {
        if (fitter.allowed(b))
            continue;
        const double db = bandResponseDb(request.bands[b])[at(point)];
        if (boost ? db > most : db < most) {
            most = db;
            band = b;
        }
    }
    const std::string number = std::to_string(band + 1);
    const std::string where = hzText(gridFrequencyHz(point)) + " Hz";
    const std::string limit = signedDbText(boost ? request.maxBoostDb : request.maxCutDb);
    return refused(request, EqFitRefusal::KeptBeyondLimit,
                   {Chinese{"拟合保留的第" + number + "段使本通道在 " + where + " 达到 " +
                            signedDbText(sum) + " dB，超出最大" + (boost ? "提升 " : "衰减 ") +
                            limit + " dB；请让拟合使用该频段，或先修改它"},
                    English{"band " + number + ", which the fit keeps, brings the channel to " +
                            signedDbText(sum) + " dB at " + where + ", beyond the maximum " +
                            (boost ? "boost" : "cut") + " of " + limit +
                            " dB; let the fit use that band or change it first"}});
}

} // namespace

EqFitResult fitEq(const EqFitRequest& request) {
    EqFitResult out;
    out.bands = request.bands;
    // The residual before the fit starts out as both values, so a fit that changes nothing reports
    // them equal.
    const std::optional<double> before =
        residualRmsDb(request.predicted, request.target, request.lowHz, request.highHz);
    if (!before) {
        // When the measurement alone has points in the range, the target is what fails to cover
        // it.
        if (request.target &&
            residualRmsDb(request.predicted, std::nullopt, request.lowHz, request.highHz))
            return refused(
                request, EqFitRefusal::TargetOutOfRange,
                {"目标曲线未覆盖测量所在的拟合频率范围"_zh,
                 "the target does not reach into the range where the measurement is"_en});
        return refused(
            request, EqFitRefusal::MeasurementOutOfRange,
            {"测量未覆盖拟合频率范围"_zh, "the measurement does not reach into the range"_en});
    }
    out.residualBeforeDb = out.residualAfterDb = *before;
    std::vector<std::size_t> slots;
    for (std::size_t b = 0; b < request.bands.size(); ++b)
        if (b < request.allowed.size() && request.allowed[b])
            slots.push_back(b);
    if (slots.empty())
        return refused(request, EqFitRefusal::NoBand,
                       {"没有可供拟合的频段"_zh, "no band to fit"_en});
    Fitter fitter(request);
    // Limits with the wrong sign, a positive cut or a negative boost, are refused along with a
    // range that leaves only the flat gain code.
    if (!fitter.gainsPossible() || request.maxCutDb > 0.0 || request.maxBoostDb < 0.0)
        return refused(
            request, EqFitRefusal::NoGain,
            {"最大提升与最大衰减不留任何增益"_zh, "the boost and cut limits leave no gain"_en});
    // Kept bands that already break a limit would make withinLimits fail for every candidate, so
    // the fit is refused with the culprit named before any search.
    if (std::optional<EqFitResult> beyond = keptBeyondLimit(request, fitter))
        return std::move(*beyond);
    std::vector<Pick> picks = fitter.fit(slots.size());
    // After sorting, the lowest-numbered allowed slot gets the lowest-frequency band.
    std::sort(picks.begin(), picks.end(),
              [](const Pick& a, const Pick& b) { return a.codes.freq < b.codes.freq; });
    ResponseDb sum{};
    std::vector<EqBandCodes> fitted = request.bands;
    for (std::size_t k = 0; k < slots.size(); ++k) {
        EqBandCodes& band = fitted[slots[k]];
        if (k < picks.size()) {
            band = picks[k].codes;
            for (std::size_t i = 0; i < sum.size(); ++i)
                sum[i] += picks[k].response[i];
        } else {
            // A slot left without a pick is bypassed. Its other codes stay as they were.
            band.type = kBypassType;
        }
    }
    // The new bands replace the allowed bands' old responses inside m_wanted, so this is the RMS
    // residual of the new predicted curve over the same points as before.
    const double after = std::sqrt(fitter.sse(sum) / static_cast<double>(fitter.points().size()));
    // A gain under kMinImprovementDb returns the original bands with changed empty.
    if (*before - after < kMinImprovementDb)
        return out;
    out.residualAfterDb = after;
    out.bands = std::move(fitted);
    // changed lists every band index whose codes differ from the request, bypassed leftovers
    // included.
    for (std::size_t b = 0; b < out.bands.size(); ++b)
        if (!(out.bands[b] == request.bands[b]))
            out.changed.push_back(static_cast<int>(b));
    return out;
}

} // namespace kesmo
