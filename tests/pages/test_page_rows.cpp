/*
 * Checks that rowFormat and comboShape take a row's storage shape, range and display kind from the
 * catalogue field the row names, and reject rows that name no usable field. One table-driven test
 * pairs each SliderRow with the width, ends and kind it should yield, plus the label text
 * formatCode gives at the maximum. The other tests pin a frequency edit's unit, the
 * std::logic_error raised for unusable names, and how a list row takes either the whole field or
 * only the bits it names.
 */
#include "model/DataConver.h"
#include "pages/PageBindings.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

// What a page's row takes from the field it names: the slider's ends, the field's width, and
// how its label shows a position.
namespace kesmo {
namespace {

// One expectation per row: width is the field's byte width as the shape reports it, minimum and
// maximum are the slider's ends, and kind is the display kind rowFormat must choose.
struct RowCase {
    const char* name;
    SliderRow row;
    int width, minimum, maximum, kind;
    const char* shownAtMaximum; // the label's text with the slider at its maximum
};

// clang-format off
const RowCase kCases[] = {
    {"a percentage", {.sliderId = 1, .labelId = 2, .field = "echoA.wetVolume", .block = 0, .offset = 0}, 1, 0, 100, kKindInteger, "100%"},
    {"a percentage around 50", {.sliderId = 1, .labelId = 2, .field = "echoB.rightDelay", .block = 0, .offset = 0}, 2, 0, 100, kKindInteger, "50%"},
    {"a level that starts at OFF", {.sliderId = 1, .labelId = 2, .field = "mic2.gateThreshold", .block = 0, .offset = 0}, 1, 0, 60, kKindIntegerOff, "-18dBV"},
    {"a table of times", {.sliderId = 1, .labelId = 2, .field = "musicRight.limitAttack", .block = 0, .offset = 0}, 1, 0, 19, kKindAttack, "400ms"},
    {"a gain in half dB without unit", {.sliderId = 1, .labelId = 2, .field = "system.optiGain", .block = 0, .offset = 0}, 1, 0, 40, kKindReal, "10.0"},
    {"a delay in tenths", {.sliderId = 1, .labelId = 2, .field = "scene[3].surroundR.delay", .block = 0, .offset = 0}, 2, 0, 1500, kKindReal, "150.0ms"},
    {"a delay in steps of 1 ms", {.sliderId = 1, .labelId = 2, .field = "echoA.preDelay", .block = 0, .offset = 0, .step = 10}, 2, 0, 150, kKindInteger, "150ms"},
    {"a delay in steps of 2 ms", {.sliderId = 1, .labelId = 2, .field = "echoA.delay", .block = 0, .offset = 0, .step = 20}, 2, 0, 250, kKindInteger, "500ms"},
    {"a time in steps of 50 ms", {.sliderId = 1, .labelId = 2, .field = "spareReverb.reverbTime", .block = 0, .offset = 0, .step = 500}, 2, 0, 100, kKindInteger, "5000ms"},
    {"a plain code", {.sliderId = 1, .labelId = 2, .field = "system.effectMaxVolume", .block = 0, .offset = 0}, 1, 0, 70, kKindInteger, "70"},
    {"half a packed byte", {.sliderId = 1, .labelId = 2, .field = "system.sensitivityAndKey", .block = 0, .offset = 0, .bits = {0xF0, 4}}, 1, 0, 14, kKindInteger, "7"},
    {"the page's own view", {.sliderId = 1, .labelId = 2, .field = "scene[1].mainL.delay", .block = 0, .offset = 0, .kind = kKindMetres}, 2, 0, 1500, kKindMetres, "51.000m"},
    {"a frequency", {.sliderId = 1, .labelId = 0, .field = "mic1.lowExciter.freq", .block = 0, .offset = 0}, 2, 0, 361, kKindInteger, "361Hz"},
};
// clang-format on

TEST(PageRows, EachRowTakesItsRangeWidthAndDisplayFromTheFieldItNames) {
    // All cases share one test body, so SCOPED_TRACE tags each failure with the case's name.
    for (const RowCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const RowFormat f = rowFormat(c.row);
        EXPECT_EQ(f.shape.width, c.width);
        // The row's step and bits pass straight into the shape, so a row that sets neither must
        // match SliderRow's defaults; echoA.delay with step 20 gets scale 20, and its maximum code
        // 250 shows as 500ms.
        EXPECT_EQ(f.shape.scale, c.row.step);
        EXPECT_EQ(f.shape.mask, c.row.bits.mask);
        EXPECT_EQ(f.shape.shift, c.row.bits.shift);
        EXPECT_EQ(f.minimum, c.minimum);
        EXPECT_EQ(f.maximum, c.maximum);
        EXPECT_EQ(f.kind, c.kind);
        // The label is built from the maximum code alone, so a wrong offset, scale or unit shows
        // up here; gateThreshold's code 60, for example, must read -18dBV.
        EXPECT_EQ(formatCode(f.kind, f.maximum, f.format), c.shownAtMaximum);
    }
}

// Only the format's unit is checked; the frequency's label text is covered by the table above.
TEST(PageRows, AFrequencyRowsEditWritesTheCataloguesUnit) {
    const RowFormat f = rowFormat(
        {.sliderId = 1, .labelId = 0, .field = "reverb.lpf.freq", .block = 0, .offset = 0});
    EXPECT_EQ(f.format.unit, "Hz");
}

TEST(PageRows, ARowNamingNoNumericFieldIsATableMistake) {
    // A misspelt name, a non-numeric field and an empty name must each throw rather than yield a
    // row; a null name, below, must throw too.
    for (const char* field : {"echoA.wetVolum", "name", "system.panelPassword", ""})
        EXPECT_THROW(
            rowFormat({.sliderId = 1, .labelId = 0, .field = field, .block = 0, .offset = 0}),
            std::logic_error)
            << field;
    EXPECT_THROW(
        rowFormat({.sliderId = 1, .labelId = 0, .field = nullptr, .block = 0, .offset = 0}),
        std::logic_error);
    // The bare name feedback names no field and throws, while mic1.feedback in the next test is
    // accepted.
    EXPECT_THROW(comboShape({.comboId = 1, .field = "feedback", .block = 0, .offset = 0}),
                 std::logic_error);
}

TEST(PageRows, AListTakesItsFieldsWidthAndTheBitsItNames) {
    // With no bits the list keeps the whole one-byte field, mask 0xFF; with bits {0x0F, 0} it
    // keeps only the low nibble, unshifted and with scale 1.
    const FieldShape whole =
        comboShape({.comboId = 1, .field = "mic1.feedback", .block = 0, .offset = 0});
    EXPECT_EQ(whole.width, 1);
    EXPECT_EQ(whole.mask, 0xFF);
    const FieldShape low = comboShape({.comboId = 1,
                                       .field = "system.sensitivityAndKey",
                                       .block = 0,
                                       .offset = 0,
                                       .bits = {0x0F, 0}});
    EXPECT_EQ(low.mask, 0x0F);
    EXPECT_EQ(low.shift, 0);
    EXPECT_EQ(low.scale, 1);
}

} // namespace
} // namespace kesmo
