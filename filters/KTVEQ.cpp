/*
 * Owns the CFilter objects for one channel's EQ graph. build creates the band filters on
 * consecutive band records, then optional high- and low-pass filters after them, and keeps their
 * indexes. buildDynamic creates only dynamic bands. layout passes the plot size to every filter.
 * combine adds the filters' dB curves into one set of points for the summed curve.
 */
#include "filters/KTVEQ.h"

#include <cassert>

namespace kesmo {

void CKTVEQ::build(int n, ModeImage& image, std::size_t bandOffset, int setupNumber,
                   std::optional<CrossoverView> highPassRecord,
                   std::optional<CrossoverView> lowPassRecord) {
    assert(n >= 0 && bandOffset + layout::eqband::kSize * static_cast<std::size_t>(n) <=
                         layout::kModeImageSize);
    m_filters.clear();
    m_bandCount = n;
    m_highPassIndex = m_lowPassIndex = -1;
    for (int i = 0; i < n; ++i) {
        auto f = std::make_unique<CFilter>(i + 1);
        f->bindBand({image, bandOffset + layout::eqband::kSize * static_cast<std::size_t>(i)});
        m_filters.push_back(std::move(f));
    }
    // Returns the new filter's index, or -1 when there is no record. With n = 3 and both records
    // present, the high-pass is at 3 and the low-pass at 4. With only a low-pass record, the
    // low-pass is at 3.
    const auto addCrossover = [&](const std::optional<CrossoverView>& record, int type) {
        if (!record)
            return -1;
        auto f = std::make_unique<CFilter>(setupNumber);
        // setType runs before binding, so bindCrossover keeps this type instead of reading the
        // kind byte.
        f->setType(type);
        f->bindCrossover(*record);
        m_filters.push_back(std::move(f));
        return count() - 1;
    };
    m_highPassIndex = addCrossover(highPassRecord, CFilter::kHighPass);
    m_lowPassIndex = addCrossover(lowPassRecord, CFilter::kLowPass);
}

// Each dynamic band record holds an ordinary band view. Marking the filter dynamic sets its drag
// floor to -12 dB. No crossovers are added.
void CKTVEQ::buildDynamic(ModeImage& image, std::size_t dynEqOffset) {
    constexpr int kBands = static_cast<int>(layout::music::kDynEqBands);
    assert(dynEqOffset + layout::dyneq::kSize * kBands <= layout::kModeImageSize);
    m_filters.clear();
    m_bandCount = kBands;
    m_highPassIndex = m_lowPassIndex = -1;
    for (int i = 0; i < kBands; ++i) {
        auto f = std::make_unique<CFilter>(i + 1);
        f->setDynamicBand(true);
        f->bindBand(
            DynEqBandView(image, dynEqOffset + layout::dyneq::kSize * static_cast<std::size_t>(i))
                .band());
        m_filters.push_back(std::move(f));
    }
}

void CKTVEQ::rebind() {
    for (const auto& f : m_filters)
        f->rebind();
}

CFilter* CKTVEQ::highPass() const {
    return filter(m_highPassIndex);
}

CFilter* CKTVEQ::lowPass() const {
    return filter(m_lowPassIndex);
}

// Both index -1 and an index out of range give nullptr. This is how highPass and lowPass report an
// absent crossover.
CFilter* CKTVEQ::filter(int i) const {
    if (i < 0 || i >= count())
        return nullptr;
    return m_filters[static_cast<std::size_t>(i)].get();
}

void CKTVEQ::layout(const Rect& plotRect) {
    m_plot = {plotRect.width(), plotRect.height()};
    for (int i = 0; i < kGridPoints; ++i)
        m_combinedPoints[static_cast<std::size_t>(i)].x =
            static_cast<float>(plotX(gridFrequencyHz(i), m_plot.width) + kPlotLeft);
    for (const auto& f : m_filters)
        f->layout(m_plot.width, m_plot.height);
}

// Filters in series multiply their responses, so their dB curves add.
ResponseDb CKTVEQ::responseDb() const {
    ResponseDb sum{};
    for (const auto& f : m_filters) {
        const ResponseDb& r = f->responseDb();
        for (std::size_t i = 0; i < sum.size(); ++i)
            sum[i] += r[i];
    }
    return sum;
}

// The x positions come from layout. Only here are the summed curve's y positions refreshed.
void CKTVEQ::combine() {
    const ResponseDb sum = responseDb();
    for (std::size_t i = 0; i < sum.size(); ++i)
        m_combinedPoints[i].y =
            static_cast<float>(finiteCoordinate(plotY(sum[i], m_plot.height)) + kPlotTop);
}

} // namespace kesmo
