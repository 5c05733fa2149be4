/*
 * Drives the dynamic EQ tab of the connected main window with real mouse and keyboard events, then
 * compares the simulator's frames and state with the editor's working copy. The fixture seeds a
 * marker into every band record's reserved byte before any test opens the window, so each test can
 * check that the byte comes back untouched. Helpers drag a slider past its end, type into a value
 * box, and pull the last record sent for a wire index out of the frames carrying code 17. A
 * parameterized subclass saves screenshots in both languages when KESMO_SHOT_DIR is set.
 */
#include "controls/BitButton.h"
#include "controls/NumEdit.h"
#include "filters/CFStatic.h"
#include "filters/KTVEQ.h"
#include "pages/DEQ_Dlg.h"
#include "tests/pages_e2e/ConnectedWindowTest.h"

#include <QComboBox>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

namespace kesmo::test {
namespace {

using namespace layout;

// Frame code under which the simulator files dynamic EQ record writes; the frame counts and
// lastRecordSent filter on it.
constexpr std::uint8_t kDynEqCode = 17;
// Marker written into each band record's reserved byte; the tests expect to find it unchanged on
// the device after every edit.
constexpr std::uint8_t kReserved9 = 0x5A;

// Offset of band k's DynEqBand record in a music block.
std::size_t dynBand(std::size_t block, int k) {
    // Records sit back to back after the block's dynamic EQ offset, so band 2 of Music Right
    // starts at kMusicRight + music::kDynEq + 2 * dyneq::kSize.
    return block + music::kDynEq + dyneq::kSize * static_cast<std::size_t>(k);
}

// The dynamic EQ tab of the real main window, connected to the simulator.
class DynamicEqLinkTest : public ConnectedWindowTest {
protected:
    // The constructor runs before a test calls open(), so the window reads the markers in with the
    // rest of the device state. Both music blocks are seeded, every band of each.
    DynamicEqLinkTest() {
        // Bytes the page never writes: they travel back to the device as they came.
        sim.engine.modifyState([](sim::DeviceState& d) {
            for (std::size_t block : {image::kMusicLeft, image::kMusicRight})
                for (int k = 0; k < DEQ_Dlg::kBands; ++k)
                    d.working[dynBand(block, k) + dyneq::kReserved9] = kReserved9;
        });
    }

    // Every helper below goes through `page`, so open() must run before any of them.
    void open(int languageMode = 0) {
        openTab(1, languageMode);
        page = static_cast<DEQ_Dlg*>(window->page(1));
    }
    // Flushing posted events lets work queued by the click reach the model before the caller
    // checks it.
    void click(int buttonId) {
        QTest::mouseClick(page->control(buttonId), Qt::LeftButton);
        QCoreApplication::sendPostedEvents();
    }
    // Drags a slider's thumb far past one end of its travel. The gain sliders keep 1 pixel
    // above the travel and 35 below; the page sliders none.
    void dragPastEnd(int sliderId, bool towardMaximumPixel) {
        // Drags a slider's thumb far past one end of its travel, using the slider's own geometry
        // for the drag points.
        auto* s = page->control<BitmapSlider>(sliderId);
        const bool vertical = s->isVertical();
        // A vertical slider measures its travel along its height, with the 1 and 35 pixel margins
        // and the strip thumb's height. A horizontal one uses its width, no margins and the slider
        // thumb's width.
        const SliderAxis axis =
            vertical ? SliderAxis{s->height(), 1, 35, skinBitmapSize(bitmap::kStripThumb).height()}
                     : SliderAxis{s->width(), 0, 0, skinBitmapSize(bitmap::kSliderThumb).width()};
        // Turns a pixel along the travel into a point halfway across the slider's other axis.
        auto at = [&](int pixel) {
            return vertical ? QPoint(s->width() / 2, pixel) : QPoint(pixel, s->height() / 2);
        };
        // The press starts on the thumb's current centre, so it lands on the thumb.
        const int from = thumbCentre(axis, s->minimum(), s->maximum(), s->getPos());
        // 40 pixels beyond either end. On a vertical slider the maximum pixel is the bottom, so
        // passing false drags to the top, as the gain case below does.
        const int target = towardMaximumPixel ? axis.length + 40 : -40;
        QTest::mousePress(s, Qt::LeftButton, {}, at(from));
        // A halfway move comes before the move to the target, so the drag arrives in two steps
        // rather than one jump.
        QTest::mouseMove(s, at((from + target) / 2));
        QTest::mouseMove(s, at(target));
        QTest::mouseRelease(s, Qt::LeftButton, {}, at(target));
        QCoreApplication::sendPostedEvents();
    }
    // Clicks into the box and selects everything with Ctrl+A, so the typed text replaces the old
    // value; Return commits it.
    void type(int editId, const char* text) {
        auto* e = page->control<NumEdit>(editId);
        QTest::mouseClick(e, Qt::LeftButton);
        QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(e, QString::fromUtf8(text));
        QTest::keyClick(e, Qt::Key_Return);
        QCoreApplication::sendPostedEvents();
    }
    // The last dynamic EQ frame of a wire index: its ten record bytes.
    std::vector<std::uint8_t> lastRecordSent(int index) const {
        // Scans the frames newest first. A frame matches when it holds at least six header bytes
        // plus one record and its byte 5 equals the index. If none matches, the result is empty
        // and compares unequal to any record.
        const std::vector<sim::ReceivedFrame> frames = sim.engine.frames(kDynEqCode);
        for (auto it = frames.rbegin(); it != frames.rend(); ++it)
            if (it->bytes.size() >= 6 + dyneq::kSize && it->bytes[5] == index)
                return {it->bytes.begin() + 6, it->bytes.begin() + 6 + dyneq::kSize};
        return {};
    }
    // Copies one record from the editor's working copy, for comparison with what the device was
    // sent.
    std::vector<std::uint8_t> record(std::size_t offset) {
        std::vector<std::uint8_t> out;
        for (std::size_t i = 0; i < dyneq::kSize; ++i)
            out.push_back(working().byte(offset + i));
        return out;
    }

    // Null until open() runs.
    DEQ_Dlg* page = nullptr;
};

TEST_F(DynamicEqLinkTest, EditsTravelAsWholeBandRecords) {
    open();
    struct Case {
        const char* what;
        int channelButton;
        std::function<void()> edit;
        std::size_t record;
        int wireIndex;
        std::size_t field;
        int value;
    };
    // Each case gives the channel button, the edit, the record, the wire index, the field and the
    // expected byte. In these cases, wire indexes 0 to 2 are Music Left bands and 3 to 5 are Music
    // Right bands: left band 3 is 2, right band 1 is 3, right band 3 is 5.
    const Case cases[] = {
        {"Music Left band 3 gain slider to the top", 1065, [this] { dragPastEnd(2072, false); },
         dynBand(image::kMusicLeft, 2), 2, eqband::kGain, 180},
        {"Music Right band 1 ratio slider to the end", 1066, [this] { dragPastEnd(2190, true); },
         dynBand(image::kMusicRight, 0), 3, dyneq::kRatio, 40},
        {"Music Right band 3 typed gain", 1066, [this] { type(2052, "-20"); },
         dynBand(image::kMusicRight, 2), 5, eqband::kGain, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        click(c.channelButton);
        // Counting before the edit lets the later check show that this edit sent at least one new
        // frame.
        const std::size_t framesBefore = sim.engine.count(kDynEqCode);
        c.edit();
        // The editor's copy changes as soon as the posted events are flushed, with no wait for the
        // device.
        EXPECT_EQ(working().byte(c.record + c.field), c.value);
        // Asserted, because the checks that follow read frames that exist only once the write has
        // landed.
        ASSERT_TRUE(waitFor([&] { return deviceHolds(c.record, dyneq::kSize); }));
        EXPECT_GT(sim.engine.count(kDynEqCode), framesBefore);
        // The last frame for this index carries the whole record as the editor holds it, not just
        // the edited field.
        EXPECT_EQ(lastRecordSent(c.wireIndex), record(c.record));
        EXPECT_EQ(device().working[c.record + dyneq::kReserved9], kReserved9);
    }
    // After all cases, every byte of the mode image on the device equals the editor's copy, so the
    // edits reached nothing beyond their records.
    ASSERT_TRUE(waitFor([&] { return deviceHolds(0, kModeImageSize); }));
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(DynamicEqLinkTest, EqResetDeliversTheBandsAndLeavesTheCompressors) {
    // Gains of 70 + 40k (70, 110 and 150 for the first three bands), with a different threshold
    // and ratio in each band, so a reset that touched the compressor fields or mixed up bands
    // would show.
    sim.engine.modifyState([](sim::DeviceState& d) {
        for (int k = 0; k < DEQ_Dlg::kBands; ++k) {
            const std::size_t r = dynBand(image::kMusicLeft, k);
            d.working[r + eqband::kGain] = static_cast<std::uint8_t>(70 + 40 * k);
            d.working[r + dyneq::kThreshold] = static_cast<std::uint8_t>(20 + k);
            d.working[r + dyneq::kRatio] = static_cast<std::uint8_t>(30 + k);
        }
    });
    open();
    // 1067 is the EQ reset button this test is named for.
    click(1067);
    // One span covers every Music Left record, because dynBand lays them out back to back.
    const std::size_t all = dyneq::kSize * DEQ_Dlg::kBands;
    ASSERT_TRUE(waitFor([&] { return deviceHolds(dynBand(image::kMusicLeft, 0), all); }));
    const sim::DeviceState d = device();
    for (int k = 0; k < DEQ_Dlg::kBands; ++k) {
        const std::size_t r = dynBand(image::kMusicLeft, k);
        // Reset puts each band's gain at 120 but leaves threshold, ratio and the reserved marker
        // as seeded.
        EXPECT_EQ(d.working[r + eqband::kGain], 120) << k;
        EXPECT_EQ(d.working[r + dyneq::kThreshold], 20 + k) << k;
        EXPECT_EQ(d.working[r + dyneq::kRatio], 30 + k) << k;
        EXPECT_EQ(d.working[r + dyneq::kReserved9], kReserved9) << k;
    }
}

// With KESMO_SHOT_DIR set: the dynamic EQ page of the connected window, Music Right shown,
// band 2 picked on the graph.
class DynamicEqScreenshot : public DynamicEqLinkTest, public ::testing::WithParamInterface<int> {};

TEST_P(DynamicEqScreenshot, WithMusicRightShown) {
    const char* dir = std::getenv("KESMO_SHOT_DIR");
    // Without a shot directory there is nothing to save, so the test is skipped.
    if (dir == nullptr)
        GTEST_SKIP() << "KESMO_SHOT_DIR not set";
    const int languageMode = GetParam();
    // Seeds Music Right with a different type, gain, Q and compressor setting in each band, so the
    // graph has distinct curves to show.
    sim.engine.modifyState([](sim::DeviceState& d) {
        const std::uint8_t types[] = {2, 1, 3};
        const std::uint8_t gains[] = {150, 95, 140};
        const std::uint8_t qs[] = {10, 30, 10};
        for (int k = 0; k < DEQ_Dlg::kBands; ++k) {
            const std::size_t r = dynBand(image::kMusicRight, k);
            const auto i = static_cast<std::size_t>(k);
            d.working[r + eqband::kType] = types[i];
            d.working[r + eqband::kGain] = gains[i];
            d.working[r + eqband::kQ] = qs[i];
            d.working[r + dyneq::kThreshold] = static_cast<std::uint8_t>(24 + 12 * k);
            d.working[r + dyneq::kAttack] = static_cast<std::uint8_t>(3 + 4 * k);
            d.working[r + dyneq::kRelease] = static_cast<std::uint8_t>(2 + k);
            d.working[r + dyneq::kRatio] = static_cast<std::uint8_t>(10 + 8 * k);
        }
    });
    open(languageMode);
    // 1066 shows Music Right, as in the first test's cases.
    click(1066);
    GraphView* graph = page->graph();
    // Filter 1 is band 2, since the filters are numbered from zero.
    const Point c = graph->bandSet()->filter(1)->markerRect().centre();
    // A move one pixel off the marker comes before the move onto it, so the pointer really changes
    // position before the click.
    QTest::mouseMove(graph, QPoint(c.x + 1, c.y));
    QTest::mouseMove(graph, QPoint(c.x, c.y));
    QTest::mouseClick(graph, Qt::LeftButton, {}, QPoint(c.x, c.y));
    QCoreApplication::sendPostedEvents();
    // The capture must show a live link.
    ASSERT_NE(linkState().connected, 0);
    const QString language =
        languageMode == 0 ? QStringLiteral("english") : QStringLiteral("chinese");
    EXPECT_TRUE(window->grab().save(
        QStringLiteral("%1/deq-%2.png").arg(QString::fromLocal8Bit(dir), language)));
    // Easy mode: the same values, nothing to change.
    auto* mode = window->control<QComboBox>(1025);
    mode->setFocus();
    // Home picks the first entry of the mode combo, which the assert checks is mode 0.
    QTest::keyClick(mode, Qt::Key_Home);
    ASSERT_EQ(window->uiMode(), 0);
    EXPECT_TRUE(window->grab().save(
        QStringLiteral("%1/deq-easy-%2.png").arg(QString::fromLocal8Bit(dir), language)));
}

// Parameters 0 and 1 are the language modes handed to open(); 0 gives the "english" file names.
INSTANTIATE_TEST_SUITE_P(Languages, DynamicEqScreenshot, ::testing::Values(0, 1));

} // namespace
} // namespace kesmo::test
