/*
 * Designs second-order (biquad) and first-order filter coefficients at kSampleRate and evaluates
 * their responses on the fixed grid of kGridPoints frequencies. The coefficients are divided
 * through by a0, so every evaluation takes a0 as 1. Evaluation reads a unit-circle table computed
 * once, either as a complex response or as dB summed over sections. crossoverAlignment turns a
 * slope code into section Q values, and crossoverResponseDb adds each designed section's dB into
 * one curve.
 */
#include "filters/Biquad.h"

#include <cmath>
#include <numbers>

namespace kesmo {

namespace {

constexpr double kPi = std::numbers::pi;

// e^(-jw) of every grid point, w from its frequency in whole tenths of a hertz as the grid is
// written (the small bias keeps 10.2 Hz at 102 tenths despite its binary representation).
// The grid is fixed, so these are constants: the same values every evaluation would compute.
struct UnitCircle {
    // c1 and s1 hold the cosine and sine of w, and c2 and s2 those of 2w, with the same index as
    // the grid point.
    std::array<double, kGridPoints> c1, s1, c2, s2;
};

const UnitCircle& gridUnitCircle() {
    // A function-local static, built on the first call; every later call returns the same table.
    static const UnitCircle table = [] {
        UnitCircle t{};
        for (int i = 0; i < kGridPoints; ++i) {
            const double tenths = std::trunc(10.0 * gridFrequencyHz(i) + 1e-6);
            // Equals 2π·f/kSampleRate with f counted in tenths; at f = kSampleRate/2, w is π.
            const double w = tenths * kPi / (10.0 * kSampleRate / 2.0);
            const auto k = static_cast<std::size_t>(i);
            t.c1[k] = std::cos(w);
            t.s1[k] = std::sin(w);
            t.c2[k] = std::cos(2.0 * w);
            t.s2[k] = std::sin(2.0 * w);
        }
        return t;
    }();
    return table;
}

struct Raw {
    double b0, b1, b2, a0, a1, a2;
};

BiquadCoefficients normalised(const Raw& r) {
    // a0 becomes an implicit 1 and is not stored; an a0 of zero gives infinite or NaN
    // coefficients.
    return {r.b0 / r.a0, r.b1 / r.a0, r.b2 / r.a0, r.a1 / r.a0, r.a2 / r.a0};
}

// Numerator and denominator of one section at angle w.
struct NumDen {
    std::complex<double> n, d;
};

NumDen numDen(const BiquadCoefficients& c, const UnitCircle& u, std::size_t i) {
    const double c1 = u.c1[i], s1 = u.s1[i], c2 = u.c2[i], s2 = u.s2[i];
    // N(e^jw) = b0 + b1·e^-jw + b2·e^-2jw, split into a real part (cosines) and an imaginary part
    // (negated sines); D is the same with 1, a1 and a2.
    return {{c.b0 + c.b1 * c1 + c.b2 * c2, -(c.b1 * s1 + c.b2 * s2)},
            {1.0 + c.a1 * c1 + c.a2 * c2, -(c.a1 * s1 + c.a2 * s2)}};
}

} // namespace

BiquadCoefficients designBiquad(FilterShape shape, double frequencyHz, double q, double gainDb) {
    const double w0 = 2.0 * kPi * frequencyHz / kSampleRate;
    const double c = std::cos(w0);
    const double s = std::sin(w0);
    // A² is the linear gain: 6 dB gives A ≈ 1.413. High and low pass ignore the gain. At
    // kSampleRate/4, w0 = π/2, so c = 0 and s = 1, and q = 0.7071 gives alpha ≈ 0.7071.
    const double A = std::pow(10.0, gainDb / 40.0);
    const double alpha = s / (2.0 * q);
    const double sqrtA2alpha = 2.0 * std::sqrt(A) * alpha;

    switch (shape) {
    case FilterShape::HighPass:
        return normalised({(1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha});
    case FilterShape::LowPass:
        return normalised({(1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha});
    case FilterShape::Peaking:
        return normalised(
            {1 + alpha * A, -2 * c, 1 - alpha * A, 1 + alpha / A, -2 * c, 1 - alpha / A});
    case FilterShape::LowShelf:
        return normalised(
            {A * ((A + 1) - (A - 1) * c + sqrtA2alpha), 2 * A * ((A - 1) - (A + 1) * c),
             A * ((A + 1) - (A - 1) * c - sqrtA2alpha), (A + 1) + (A - 1) * c + sqrtA2alpha,
             -2 * ((A - 1) + (A + 1) * c), (A + 1) + (A - 1) * c - sqrtA2alpha});
    case FilterShape::HighShelf:
        // High shelf is designed after the switch, so a shape value matching no case also gets
        // high-shelf coefficients.
        break;
    }
    return normalised({A * ((A + 1) + (A - 1) * c + sqrtA2alpha), -2 * A * ((A - 1) + (A + 1) * c),
                       A * ((A + 1) + (A - 1) * c - sqrtA2alpha),
                       (A + 1) - (A - 1) * c + sqrtA2alpha, 2 * ((A - 1) - (A + 1) * c),
                       (A + 1) - (A - 1) * c - sqrtA2alpha});
}

// b2 and a2 are not set here. At DC the low pass gives (b0 + b1)/(1 + a1) = 2wc/(d + wc − k) =
// 2wc/2wc = 1. The pre-warp makes the cut-off land exactly at frequencyHz.
BiquadCoefficients designFirstOrder(FilterShape shape, double frequencyHz) {
    // Bilinear transform with the cut-off pre-warped onto the digital frequency.
    const double wc = 2.0 * kPi * frequencyHz;
    const double k = wc / std::tan(kPi * frequencyHz / kSampleRate);
    const double d = wc + k;
    BiquadCoefficients out;
    if (shape == FilterShape::HighPass) {
        out.b0 = k / d;
        out.b1 = -k / d;
    } else {
        out.b0 = wc / d;
        out.b1 = wc / d;
    }
    out.a1 = (wc - k) / d;
    return out;
}

ComplexResponse evaluateResponse(const BiquadCoefficients& c) {
    const UnitCircle& u = gridUnitCircle();
    ComplexResponse out;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const NumDen nd = numDen(c, u, i);
        const double dd = std::norm(nd.d);
        // Computes N/D as N·conj(D)/|D|², which avoids a complex division.
        out[i] = {(nd.n.real() * nd.d.real() + nd.n.imag() * nd.d.imag()) / dd,
                  (nd.d.real() * nd.n.imag() - nd.n.real() * nd.d.imag()) / dd};
    }
    return out;
}

double magnitudeDb(std::complex<double> h) {
    // Zero magnitude gives −infinity.
    return 20.0 * std::log10(std::sqrt(h.real() * h.real() + h.imag() * h.imag()));
}

void accumulateMagnitudeDb(const BiquadCoefficients& c, ResponseDb& sum) {
    const UnitCircle& u = gridUnitCircle();
    for (std::size_t i = 0; i < sum.size(); ++i) {
        const NumDen nd = numDen(c, u, i);
        // 20·log10(|N|/|D|) without forming the quotient.
        sum[i] += 10.0 * std::log10(std::norm(nd.n) / std::norm(nd.d));
    }
}

std::optional<CrossoverAlignment> crossoverAlignment(int slope) {
    enum Family { Bessel, Butterworth, LinkwitzRiley };
    // Q[family][order 2, 3, 4, 6][section]
    static constexpr double kQ[3][4][3] = {
        {{0.5773}, {0.691}, {0.5219, 0.8055}, {0.5103, 0.6112, 1.0234}},
        {{0.7071}, {1.0}, {0.5412, 1.3065}, {0.5177, 0.7071, 1.932}},
        {{0.5}, {}, {0.71, 0.71}, {0.5, 1.0, 1.0}},
    };
    struct Row {
        Family family;
        int order;
    };
    static constexpr Row kRows[kSlopeCodes] = {
        {Butterworth, 0},   {Butterworth, 1},   {Bessel, 2},      {Butterworth, 2},
        {LinkwitzRiley, 2}, {Bessel, 3},        {Butterworth, 3}, {Bessel, 4},
        {Butterworth, 4},   {LinkwitzRiley, 4}, {Bessel, 6},      {Butterworth, 6},
        {LinkwitzRiley, 6},
    };
    // Code 0 and codes at or past kSlopeCodes give nullopt. Order 1 (code 1) has no sections, so
    // its orderIndex of −1 is never used. No row names Linkwitz-Riley order 3, so its empty Q
    // entry is never read.
    if (slope <= 0 || slope >= kSlopeCodes)
        return std::nullopt;
    const Row& row = kRows[slope];
    CrossoverAlignment a;
    a.order = row.order;
    // Code 6, Butterworth order 3, gives one section with Q 1.0 plus a first-order section.
    a.sections = row.order / 2;
    a.firstOrder = row.order % 2 == 1;
    const int orderIndex = row.order == 6 ? 3 : row.order - 2;
    for (int s = 0; s < a.sections; ++s)
        a.q[static_cast<std::size_t>(s)] = kQ[row.family][orderIndex][s];
    return a;
}

ResponseDb crossoverResponseDb(const CrossoverSettings& record) {
    ResponseDb sum{};
    const std::optional<CrossoverAlignment> a = crossoverAlignment(record.slope);
    if (!a)
        return sum;
    const double f = crossoverFrequencyHz(record.freqCode);
    // Kind 0 is a high pass and every other kind a low pass. Code 9 gives two Linkwitz-Riley
    // sections of Q 0.71 at 0 dB gain; an invalid slope returns the all-zero (flat 0 dB) curve.
    const FilterShape shape = record.kind == 0 ? FilterShape::HighPass : FilterShape::LowPass;
    for (int s = 0; s < a->sections; ++s)
        accumulateMagnitudeDb(designBiquad(shape, f, a->q[static_cast<std::size_t>(s)], 0.0), sum);
    if (a->firstOrder)
        accumulateMagnitudeDb(designFirstOrder(shape, f), sum);
    return sum;
}

} // namespace kesmo
