/*
 * Drives the Music page of the connected main window against the simulated device and checks that
 * edits reach the device's working image. Each test makes an edit through the graph, a strip
 * slider or a button. It then polls with waitFor until the device bytes match the program's
 * working image, and counts received frames by code to see what was sent. The link test switches
 * Music link on and off and checks that Music Right is copied from Music Left on the program side,
 * so no band frame goes out for it later. A parameterised test saves a screenshot in the middle of
 * a drag, once for each language mode.
 */
#include "controls/BitButton.h"
#include "controls/EnTabCtrl.h"
#include "controls/FontStatic.h"
#include "filters/CFStatic.h"
#include "filters/KTVEQ.h"
#include "pages/EQDlg.h"
#include "pages/MusicDlg.h"
#include "shell/Show_Dlg.h"
#include "tests/pages_e2e/PageLinkTest.h"

#include <QComboBox>
#include <gtest/gtest.h>

namespace kesmo::test {
namespace {

using namespace layout;

// Frame code counted as band traffic: comparing its count before and after an edit shows whether a
// band update was sent.
constexpr std::uint8_t kEqBandCode = 3;

using MusicPageLinkTest = PageLinkTest<MusicDlg, 0>;

// Presses on band 1's marker and drags it up and to the right. The band's gain must end above the
// flat 120, and its record must reach the device.
TEST_F(MusicPageLinkTest, DraggingBandOnesMarkerReachesTheDevice) {
    open();
    GraphView* graph = page->graph();
    CFilter& first = *graph->bandSet()->filter(0);
    // Offset of band 1's record in the image; the device is compared over exactly eqband::kSize
    // bytes from here.
    const std::size_t record = first.band()->offset();
    const std::size_t framesBefore = sim.engine.count(kEqBandCode);
    const Point c = first.markerRect().centre();
    // Moving one pixel off and then onto the centre gives the graph a real move event over the
    // marker before the press.
    QTest::mouseMove(graph, QPoint(c.x + 1, c.y));
    QTest::mouseMove(graph, QPoint(c.x, c.y));
    QTest::mousePress(graph, Qt::LeftButton, {}, QPoint(c.x, c.y));
    // Each step moves 30 px right and 12 px up, so the sixth step ends at (+180, -72), where the
    // release lands.
    for (int step = 1; step <= 6; ++step)
        QTest::mouseMove(graph, QPoint(c.x + 30 * step, c.y - 12 * step));
    QTest::mouseRelease(graph, Qt::LeftButton, {}, QPoint(c.x + 180, c.y - 72));
    // Flushes the posted events so the edit queued by the drag is applied before the gain is
    // checked.
    QCoreApplication::sendPostedEvents();
    EXPECT_GT(first.band()->gain(), 120);
    // Polled, because the synchroniser sends to the simulator after the edit returns.
    ASSERT_TRUE(waitFor([&] { return deviceHolds(record, eqband::kSize); }));
    EXPECT_GT(sim.engine.count(kEqBandCode), framesBefore);
    // The whole working image must match as well, so the drag left nothing else unsent.
    ASSERT_TRUE(waitFor([&] { return deviceHoldsWorkingImage(); }));
    // The strip showing band 1 followed the drag.
    EXPECT_EQ(page->strip(0)->control<BitmapSlider>(1291)->getPosInverted(), first.band()->gain());
}

// raiseStripGain moves strip 2's gain slider; the check below shows that it lands at 180 in the
// band's gain byte.
TEST_F(MusicPageLinkTest, AStripSliderDragReachesTheDevice) {
    open();
    EQDlg* strip = page->strip(2);
    // The strip's filter gives its band, and that band's offset locates the band record in the
    // image.
    const std::size_t record = strip->band()->band()->offset();
    const std::size_t framesBefore = sim.engine.count(kEqBandCode);
    raiseStripGain(*strip);
    EXPECT_EQ(working().byte(record + eqband::kGain), 180);
    ASSERT_TRUE(waitFor([&] { return device().working[record + eqband::kGain] == 180; }));
    EXPECT_GT(sim.engine.count(kEqBandCode), framesBefore);
    ASSERT_TRUE(waitFor([&] { return deviceHoldsWorkingImage(); }));
}

// Seeds the device's Music Right band 3 gain with 50, so that it differs from Music Left, then
// links and unlinks. After the unlink, the program's Music Right must equal Music Left, and a
// later edit must not produce a band frame.
TEST_F(MusicPageLinkTest, SyncOffSendsNothingForMusicRight) {
    // Third band (index 2) of Music Right's EQ.
    const std::size_t rightBand = image::kMusicRight + music::kEq + 2 * eqband::kSize;
    sim.engine.modifyState([&](sim::DeviceState& d) { d.working[rightBand + eqband::kGain] = 50; });
    open();
    click(1064);
    ASSERT_TRUE(waitFor([&] { return device().working[image::kMusicLink] == 1; }));
    // Clearing here means the frame count at the end covers only the unlink and the edit after it.
    sim.engine.clearFrames();
    click(1064);
    EXPECT_EQ(working().byte(image::kMusicLink), 0);
    EXPECT_EQ(working().byte(rightBand + eqband::kGain),
              working().byte(image::kMusicLeft + music::kEq + 2 * eqband::kSize + eqband::kGain));
    ASSERT_TRUE(waitFor([&] { return device().working[image::kMusicLink] == 0; }));
    // A later edit has gone through the synchroniser after the switch: Music Right was not sent.
    BitmapSlider* limit = page->control<BitmapSlider>(1038);
    // Alternates between 5 and 6, so the new position differs from the current one whatever it was
    // before.
    limit->setPos(limit->getPos() == 5 ? 6 : 5);
    // Posts the slider-changed message as the slider itself would, then flushes so the page
    // handles it.
    postMessage(page, Message::SliderChanged, 1038, limit->getPos());
    QCoreApplication::sendPostedEvents();
    // Seeing Music Left's limit level arrive proves the synchroniser ran after the switch.
    ASSERT_TRUE(waitFor([&] {
        return device().working[image::kMusicLeft + music::kLimitLevel] == limit->getPos();
    }));
    // No band frame at all since the clear, so neither the unlink nor the later edit sent Music
    // Right's bands.
    EXPECT_EQ(sim.engine.count(kEqBandCode), 0u);
    // The device made the same copy when the link went off.
    EXPECT_TRUE(deviceHolds(image::kMusicRight, music::kSize));
    EXPECT_TRUE(deviceHolds(image::kMusicLeft, music::kSize));
}

// Seeds every Music Left band gain with 60 + i, so each differs from 120. Clicking 1067 must set
// all of them to 120 and deliver every band record.
TEST_F(MusicPageLinkTest, EqResetDeliversTheResetBands) {
    const std::size_t eq = image::kMusicLeft + music::kEq;
    sim.engine.modifyState([&](sim::DeviceState& d) {
        for (std::size_t i = 0; i < music::kEqBands; ++i)
            d.working[eq + i * eqband::kSize + eqband::kGain] = static_cast<std::uint8_t>(60 + i);
    });
    open();
    click(1067);
    for (std::size_t i = 0; i < music::kEqBands; ++i)
        EXPECT_EQ(working().byte(eq + i * eqband::kSize + eqband::kGain), 120) << i;
    // Covers the whole EQ area, music::kEqBands records of eqband::kSize bytes each.
    ASSERT_TRUE(waitFor([&] { return deviceHolds(eq, music::kEqBands * eqband::kSize); }));
    // The reset must finish without the page showing any message dialog.
    EXPECT_TRUE(dialogs.messages.empty());
}

// With KESMO_SHOT_DIR set: the Music page of the connected window while band 6 is dragged.
class MusicPageScreenshot : public MusicPageLinkTest, public ::testing::WithParamInterface<int> {};

// Skipped when shotFile returns an empty name, which is what the skip message ties to
// KESMO_SHOT_DIR being unset.
TEST_P(MusicPageScreenshot, WhileABandIsDragged) {
    const int languageMode = GetParam();
    const QString file = shotFile("music", languageMode);
    if (file.isEmpty())
        GTEST_SKIP() << "KESMO_SHOT_DIR not set";
    // Varied peaking gains and crossover slopes on Music Left, so the graph shows a curve instead
    // of a flat line.
    sim.engine.modifyState([](sim::DeviceState& d) {
        const std::uint8_t gains[music::kEqBands] = {126, 132, 128, 118, 112, 120, 124, 130,
                                                     116, 110, 122, 128, 134, 126, 120};
        setPeakingBands(d, image::kMusicLeft + music::kEq, gains);
        d.working[image::kMusicLeft + music::kHpf + crossover::kSlope] = 4;
        d.working[image::kMusicLeft + music::kLpf + crossover::kSlope] = 9;
    });
    open(languageMode);
    GraphView* graph = page->graph();
    // Zero-based: filter 5 is band 6.
    const Point c = graph->bandSet()->filter(5)->markerRect().centre();
    QTest::mouseMove(graph, QPoint(c.x + 1, c.y));
    QTest::mouseMove(graph, QPoint(c.x, c.y));
    QTest::mousePress(graph, Qt::LeftButton, {}, QPoint(c.x, c.y));
    QTest::mouseMove(graph, QPoint(c.x + 40, c.y - 30));
    QTest::mouseMove(graph, QPoint(c.x + 70, c.y - 60));
    // The grab happens while the button is still held, and the release comes after the save, so
    // the picture shows the drag in progress.
    QCoreApplication::sendPostedEvents();
    ASSERT_NE(linkState().connected, 0);
    EXPECT_TRUE(window->grab().save(file));
    QTest::mouseRelease(graph, Qt::LeftButton, {}, QPoint(c.x + 70, c.y - 60));
}

// One screenshot per language mode, 0 and 1.
INSTANTIATE_TEST_SUITE_P(Languages, MusicPageScreenshot, ::testing::Values(0, 1));

} // namespace
} // namespace kesmo::test
