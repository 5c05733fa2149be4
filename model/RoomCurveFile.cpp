/*
 * Reads a measured room curve from text or a file into frequency and level points, then resamples
 * it onto the program's frequency grid and levels it. readRoomCurveFile loads the file whole and
 * hands it to readRoomCurveText, which splits lines, picks the field and decimal separators per
 * line with fieldsOf, and refuses the first bad line with its number and a message. curveOnGrid
 * builds a LogCurve, a piecewise-linear curve over log2 frequency with a running trapezoid
 * integral, and takes its mean over a twelfth of an octave around each grid frequency. levelled
 * then shifts the grid values so a reference band averages 0 dB.
 */
#include "model/RoomCurveFile.h"

#include "model/Presets.h"
#include "model/TextFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <string>

namespace kesmo {

namespace {

// Newline is absent because text is split on it first; the carriage return is present, so lines
// ending in CR LF trim clean.
constexpr std::string_view kBlanks = " \t\v\f\r";
// One twelfth of an octave, in octaves.
constexpr double kSmoothingOctaves = 1.0 / 12.0;

// Empty for an all-blank field; ' 20 -3' followed by a carriage return gives '20 -3'.
std::string_view trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

// Fields split at the separators. Commas separate fields unless the line has semicolons or
// tabs to do that, or only spaces and no decimal point ("20 -3,5"): then they are decimal
// commas. `ambiguous` is set for a line whose fields spaces alone separate while it holds
// both decimal points and commas ("1000.5 -3,5"): -3 with a phase of 5, or -3.5?
std::vector<std::string> fieldsOf(std::string_view line, bool& ambiguous) {
    // '20;-3,5' and '20 -3,5' take decimal commas and give 20 and -3.5; '20,-3.5' and '20, -3.5'
    // keep commas as separators.
    const bool decimalCommas =
        line.find_first_of(";\t") != std::string_view::npos ||
        (line.find(' ') != std::string_view::npos && line.find('.') == std::string_view::npos);
    ambiguous = false;
    if (!decimalCommas && line.find(',') != std::string_view::npos) {
        std::size_t from = 0;
        // Each comma-separated piece is checked; a piece with a blank inside after trimming means
        // spaces also separate columns. The bound lets the piece after the final comma be checked,
        // and from ends one past the end.
        while (from <= line.size() && !ambiguous) {
            const std::size_t comma = std::min(line.find(',', from), line.size());
            ambiguous = trimmed(line.substr(from, comma - from)).find_first_of(kBlanks) !=
                        std::string_view::npos;
            from = comma + 1;
        }
    }
    const std::string_view separators = decimalCommas ? "; \t\v\f" : ", \t\v\f";
    std::vector<std::string> out;
    std::size_t i = 0;
    while ((i = line.find_first_not_of(separators, i)) != std::string_view::npos) {
        // A field ends at the next separator or at the end of the line; runs of separators make no
        // empty fields.
        const std::size_t end = std::min(line.find_first_of(separators, i), line.size());
        std::string field(line.substr(i, end - i));
        if (decimalCommas)
            std::replace(field.begin(), field.end(), ',', '.');
        out.push_back(std::move(field));
        i = end;
    }
    return out;
}

// The whole field as a number (NaN and infinities included, to be refused by name).
std::optional<double> numberOf(std::string_view field) {
    // from_chars takes no leading plus, so it is dropped here; '+1e3' gives 1000.
    if (!field.empty() && field.front() == '+')
        field.remove_prefix(1);
    double value = 0.0;
    const auto r = std::from_chars(field.data(), field.data() + field.size(), value);
    // Trailing text fails the number: '12dB' is not read as 12.
    if (r.ec != std::errc() || r.ptr != field.data() + field.size())
        return std::nullopt;
    return value;
}

RoomCurveRead refused(int line, std::string message) {
    RoomCurveRead out;
    out.error = RoomEqError{line, std::move(message)};
    return out;
}

// The curve joined linearly in log2 frequency, with its running integral for window means.
class LogCurve {
public:
    // m_y refers to the curve's levels, so the curve must outlive this object; there must be at
    // least two points with positive, strictly rising frequencies, as readRoomCurveText ensures.
    explicit LogCurve(const RoomCurve& curve) : m_y(curve.levelDb) {
        m_x.reserve(curve.frequencyHz.size());
        for (const double hz : curve.frequencyHz)
            m_x.push_back(std::log2(hz));
        m_integral.assign(m_x.size(), 0.0);
        // Trapezoids: m_integral[k] is the area from the first point to point k. Points at 100 and
        // 200 Hz, one octave apart, with 0 and 2 dB give an area of 1, so a mean of 1 dB.
        for (std::size_t k = 1; k < m_x.size(); ++k)
            m_integral[k] = m_integral[k - 1] + (m_x[k] - m_x[k - 1]) * (m_y[k - 1] + m_y[k]) / 2.0;
    }

    double lowest() const { return m_x.front(); }
    double highest() const { return m_x.back(); }

    // The mean over [a, b], both within the curve; the value at a when the window is empty.
    double mean(double a, double b) const {
        // A window of near zero width would divide by almost zero; the value at a stands in.
        if (b - a < 1e-12)
            return valueAt(segmentOf(a), a);
        return (integralTo(b) - integralTo(a)) / (b - a);
    }

private:
    std::size_t segmentOf(double x) const {
        // The segment k with m_x[k] <= x < m_x[k+1], clamped so x at or past the highest point
        // uses the last segment and x below the lowest uses the first.
        const auto above = std::upper_bound(m_x.begin(), m_x.end(), x);
        const auto k = static_cast<std::size_t>(std::max<std::ptrdiff_t>(above - m_x.begin(), 1));
        return std::min(k, m_x.size() - 1) - 1;
    }
    double valueAt(std::size_t k, double x) const {
        return m_y[k] + (m_y[k + 1] - m_y[k]) * (x - m_x[k]) / (m_x[k + 1] - m_x[k]);
    }
    double integralTo(double x) const {
        const std::size_t k = segmentOf(x);
        // The area up to the segment's start plus the trapezoid from its start point to x.
        return m_integral[k] + (x - m_x[k]) * (m_y[k] + valueAt(k, x)) / 2.0;
    }

    std::vector<double> m_x;
    const std::vector<double>& m_y;
    std::vector<double> m_integral;
};

} // namespace

RoomCurveRead readRoomCurveText(std::string_view text) {
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    if (text.starts_with(kBom))
        text.remove_prefix(kBom.size());
    RoomCurveRead out;
    RoomCurve& curve = out.curve;
    int lineNumber = 0;
    std::size_t at = 0;
    // Lines are split on LF only; the count includes blank, comment and header lines, so each
    // message names the line as it stands in the file.
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view raw = text.substr(at, end - at);
        at = end + 1;
        ++lineNumber;
        // The raw length, blanks included, is checked before trimming.
        if (raw.size() > kMaxCurveLineLength)
            return refused(lineNumber,
                           "longer than " + std::to_string(kMaxCurveLineLength) + " characters");
        const std::string_view line = trimmed(raw);
        if (line.empty() || line.front() == '*' || line.front() == '#')
            continue;
        bool ambiguous = false;
        const std::vector<std::string> fields = fieldsOf(line, ambiguous);
        // Refused only when the first field is a number; a header line that merely looks ambiguous
        // falls through to the header rule below.
        if (ambiguous && !fields.empty() && numberOf(fields.front()))
            return refused(lineNumber, "spaces separate columns that hold commas beside decimal "
                                       "points; separate the columns by commas alone, or by "
                                       "spaces with no commas");
        std::vector<double> numbers;
        for (const std::string& field : fields) {
            const std::optional<double> n = numberOf(field);
            if (!n) {
                // Column titles and the like above the first point are a header.
                if (curve.frequencyHz.empty() && numbers.empty())
                    break;
                return refused(lineNumber, "'" + field + "' is not a number");
            }
            if (!std::isfinite(*n))
                return refused(lineNumber, "'" + field + "' is not a finite number");
            numbers.push_back(*n);
        }
        // A skipped header line leaves no numbers and is passed over.
        if (numbers.empty())
            continue;
        // Columns after the second, such as a phase, are checked as numbers but not kept.
        if (numbers.size() < 2)
            return refused(lineNumber, "a frequency and a level in dB expected");
        const double hz = numbers[0];
        const double db = numbers[1];
        if (hz <= 0.0)
            return refused(lineNumber, "frequency " + shortestText(hz) + " Hz is not positive");
        // Frequencies must rise strictly, so a repeated 1000 Hz is refused; this keeps every
        // LogCurve segment of non-zero width.
        if (!curve.frequencyHz.empty() && hz <= curve.frequencyHz.back())
            return refused(lineNumber, "frequency " + shortestText(hz) +
                                           " Hz does not rise above the line before (" +
                                           shortestText(curve.frequencyHz.back()) + " Hz)");
        if (std::fabs(db) > kMaxCurveAbsDb)
            return refused(lineNumber, "level " + shortestText(db) + " dB is out of range");
        // Checked before appending, so exactly kMaxCurvePoints points are accepted.
        if (curve.frequencyHz.size() == kMaxCurvePoints)
            return refused(lineNumber, "more than " + std::to_string(kMaxCurvePoints) + " points");
        curve.frequencyHz.push_back(hz);
        curve.levelDb.push_back(db);
    }
    if (curve.frequencyHz.size() < 2)
        return refused(0, curve.frequencyHz.empty() ? "no measurement points"
                                                    : "a single point is no curve");
    return out;
}

RoomCurveRead readRoomCurveFile(const std::string& name) {
    return readRoomCurveFile(utf8Path(name));
}

RoomCurveRead readRoomCurveFile(const std::filesystem::path& path) {
    std::error_code ec;
    std::ifstream in(path, std::ios::binary);
    // is_directory refuses a directory that the stream may have opened; its error code is not
    // consulted.
    if (!in || std::filesystem::is_directory(path, ec))
        return refused(0, "cannot be opened");
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec)
        return refused(0, "cannot be read");
    if (size > kMaxCurveFileBytes)
        return refused(0, "larger than " + std::to_string(kMaxCurveFileBytes >> 20) + " MB");
    // Read in binary, so carriage returns reach the text reader and are trimmed there.
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
        return refused(0, "cannot be read");
    return readRoomCurveText(bytes);
}

GridCurve curveOnGrid(const RoomCurve& curve) {
    GridCurve out;
    // Too few or mismatched points give the default GridCurve, since LogCurve needs two.
    if (curve.frequencyHz.size() < 2 || curve.frequencyHz.size() != curve.levelDb.size())
        return out;
    const LogCurve log(curve);
    // kGridPoints marks no point found yet; the min below lowers it to the first grid index inside
    // the curve.
    out.first = kGridPoints;
    for (int i = 0; i < kGridPoints; ++i) {
        const double x = std::log2(gridFrequencyHz(i));
        // Grid points outside the measured range are left as they are, not extrapolated.
        if (x < log.lowest() || x > log.highest())
            continue;
        // A 1/12-octave window centred on the grid point and clipped to the curve, so points near
        // either end average over less than the full window.
        const double a = std::max(log.lowest(), x - kSmoothingOctaves / 2.0);
        const double b = std::min(log.highest(), x + kSmoothingOctaves / 2.0);
        out.db[static_cast<std::size_t>(i)] = log.mean(a, b);
        out.first = std::min(out.first, i);
        out.last = i;
    }
    // An empty result is returned as a default GridCurve rather than with first left at
    // kGridPoints.
    if (out.empty())
        out = GridCurve{};
    return out;
}

GridCurve levelled(GridCurve curve) {
    const auto meanOver = [&](double lowHz, double highHz) {
        double sum = 0.0;
        int count = 0;
        for (int i = curve.first; i <= curve.last; ++i) {
            const double hz = gridFrequencyHz(i);
            if (hz >= lowHz && hz <= highHz) {
                sum += curve.db[static_cast<std::size_t>(i)];
                ++count;
            }
        }
        return count > 0 ? std::optional<double>(sum / count) : std::nullopt;
    };
    // The mean over the grid points in kLevelLowHz..kLevelHighHz; if none lie there, over all
    // points; if the curve has none, 0, which changes nothing.
    const double mean =
        meanOver(kLevelLowHz, kLevelHighHz).value_or(meanOver(0.0, 1e9).value_or(0.0));
    // Subtracting makes the band's mean 0 dB: band points at -2 and 4 dB have a mean of 1 and
    // become -3 and 3.
    for (int i = curve.first; i <= curve.last; ++i)
        curve.db[static_cast<std::size_t>(i)] -= mean;
    return curve;
}

} // namespace kesmo
