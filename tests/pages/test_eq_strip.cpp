#include "controls/BitmapSlider.h"
#include "controls/FontStatic.h"
#include "controls/Messaging.h"
#include "controls/NumEdit.h"
#include "filters/CFStatic.h"
#include "model/DataConver.h"
#include "pages/EQDlg.h"
#include "resources/Skin.h"
#include "tests/pages/PageTestApp.h"
#include "tests/pages/PageTestSupport.h"

#include <QComboBox>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

namespace kesmo {
namespace {

using namespace layout;

// The page a strip sits on: records StripTouched.
class PageStandIn final : public MessageTarget {
public:
    // Flushes posted events first because StripTouched arrives posted, then returns what was
    // recorded and empties the list, so each call sees only the touches since the previous call.
    std::vector<std::intptr_t> touched() {
        QCoreApplication::sendPostedEvents();
        return std::exchange(m_touched, {});
    }

protected:
    // Records the lParam of each StripTouched, which the tests compare with the band index; every
    // message, recorded or not, is reported as handled.
    bool onMessage(Message message, std::intptr_t, std::intptr_t lParam) override {
        if (message == Message::StripTouched)
            m_touched.push_back(lParam);
        return true;
    }

private:
    std::vector<std::intptr_t> m_touched;
};

class StripTest : public testing::Test {
protected:
    // Members are built in declaration order, so host and page exist before graph and strip take
    // them. The graph gets the lower part of the page, then the strip is wired to it, given a
    // channel and a band, and shown. The final touched() drops any touches from this setup so
    // every test starts with an empty record.
    StripTest() : graph(host.store(), host.bandSets(), &page), strip(host, &page) {
        page.resize(400, 600);
        graph.setGeometry(0, 300, 400, 200);
        graph.setup();
        graph.layoutPage(kGraphMusic);
        graph.selectChannel(kEqMusicLeft);
        strip.setGraph(&graph);
        strip.move(60, 5);
        strip.setChannel(kEqMusicLeft, false);
        strip.setBand(kBand);
        page.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&page));
        page.touched();
    }

    // Reads band kBand of the music-left channel straight from the working image, not through the
    // strip's own view of it.
    EqBandView record() { return musicLeft(host.store().working).eq(kBand); }
    NumEdit* edit(int id) { return strip.control<NumEdit>(id); }
    BitmapSlider* slider() { return strip.control<BitmapSlider>(1291); }
    // The thumb's centre on the vertical travel.
    int thumbY() {
        BitmapSlider* s = slider();
        // Travel is what is left after a one-pixel top margin, two pixels below and the thumb. For
        // example, a 100-pixel slider with a 10-pixel thumb and range 0..180 has travel 87;
        // position 90 gives 87*90/180 = 43, plus 1 and half the thumb, so y = 49.
        const int travel = s->height() - 1 - 2 - skinBitmapSize(bitmap::kStripThumb).height();
        return travel * (s->getPos() - s->minimum()) / (s->maximum() - s->minimum()) + 1 +
               skinBitmapSize(bitmap::kStripThumb).height() / 2;
    }
    // Presses on the thumb's current centre, moves to y and releases there; a y past either end
    // leaves the slider at that end. Posted events are flushed so the page's touch record is
    // complete on return.
    void dragThumbTo(int y) {
        const QPoint thumb(26, thumbY());
        QTest::mousePress(slider(), Qt::LeftButton, {}, thumb);
        QTest::mouseMove(slider(), QPoint(26, y));
        QTest::mouseRelease(slider(), Qt::LeftButton, {}, QPoint(26, y));
        QCoreApplication::sendPostedEvents();
    }
    void type(int editId, const char* text) { test::typeInto(*edit(editId), text); }

    static constexpr int kBand = 4;
    test::FakePageHost host;
    PageStandIn page;
    GraphView graph;
    EQDlg strip;
};

TEST_F(StripTest, KeepsItsSliderBitmapSizeAndShowsItsBand) {
    EXPECT_EQ(slider()->size(), skinBitmapSize(bitmap::kStripChannel));
    // Band numbers are shown one-based: band 4's label reads 5.
    EXPECT_EQ(strip.control<FontStatic>(1027)->text(), QStringLiteral("5"));
    EXPECT_EQ(strip.band(), host.bandSets()->channel(kEqMusicLeft)->filter(kBand));
    // The inverted position equals the gain code, so the top of the slider is the highest gain.
    EXPECT_EQ(slider()->getPosInverted(), record().gain());
    EXPECT_EQ(edit(1023)->getValue(), record().freq());
}

TEST_F(StripTest, TheSliderEndsWriteTheGainEnds) {
    // Past the top the slider stops at code 180, shown as 12.0 dB. One drag gives exactly one
    // touch for the band, highlights it on the graph and leaves the focus in the gain box.
    dragThumbTo(-40);
    EXPECT_EQ(record().gain(), 180);
    EXPECT_EQ(edit(1022)->text(), QStringLiteral("12.0"));
    EXPECT_EQ(page.touched(), std::vector<std::intptr_t>{kBand});
    EXPECT_EQ(graph.highlight(), kBand);
    EXPECT_EQ(QApplication::focusWidget(), edit(1022));

    // Past the bottom the code is 0, shown as -24.0 dB.
    dragThumbTo(400);
    EXPECT_EQ(record().gain(), 0);
    EXPECT_EQ(edit(1022)->text(), QStringLiteral("-24.0"));
}

TEST_F(StripTest, TypedValuesAreStoredAsCodes) {
    // 3 dB is (3 + 24) / 0.2 = 135 codes; the box reformats the text to one decimal and the slider
    // follows.
    type(1022, "3");
    EXPECT_EQ(record().gain(), 135);
    EXPECT_EQ(edit(1022)->text(), QStringLiteral("3.0"));
    EXPECT_EQ(slider()->getPosInverted(), 135);
    std::vector<std::intptr_t> touched = page.touched();
    ASSERT_FALSE(touched.empty());
    EXPECT_EQ(touched.back(), kBand);

    // The frequency box shows hertz but stores code 204 for 1000 Hz, and the band's filter then
    // reports exactly 1000 Hz.
    type(1023, "1000");
    EXPECT_EQ(record().freq(), 204);
    EXPECT_EQ(edit(1023)->text(), QStringLiteral("1000"));
    EXPECT_DOUBLE_EQ(strip.band()->frequencyHz(), 1000.0);
}

TEST_F(StripTest, EnterCommitsTheTypedGainBeforeTheKeyGoesOn) {
    NumEdit* gain = edit(1022);
    QTest::mouseClick(gain, Qt::LeftButton);
    gain->selectAll();
    QTest::keyClicks(gain, QStringLiteral("-6"));
    // Typed digits alone write nothing; only Enter commits. -6 dB is (-6 + 24) / 0.2 = 90.
    EXPECT_NE(record().gain(), 90);
    QTest::keyClick(gain, Qt::Key_Enter);
    EXPECT_EQ(record().gain(), 90);
    // The box takes the focus back, the caret at the start, ready for the next value.
    EXPECT_EQ(QApplication::focusWidget(), gain);
    EXPECT_EQ(gain->text(), QStringLiteral("-6.0"));
    EXPECT_EQ(gain->cursorPosition(), 0);
    // Ctrl+A selects the whole text so the next digits replace it.
    QTest::keyClick(gain, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(gain, QStringLiteral("3"));
    QTest::keyClick(gain, Qt::Key_Enter);
    EXPECT_EQ(record().gain(), 135);
}

// Codes from the device beyond the boxes' ranges show as the nearest ones, not as the text the
// previous channel left; clicking into a box and out writes nothing, typing writes.
TEST_F(StripTest, CodesBeyondTheRangesStayUntilTyped) {
    // The left channel's codes first fill the boxes, so the right channel's text below cannot be
    // left over from them.
    strip.band()->setFrequencyCode(204);
    strip.band()->setQCode(40);
    strip.band()->setGainCode(150);
    strip.refresh();
    EqBandView shown = musicRight(host.store().working).eq(kBand);
    // The right channel's band gets codes beyond the boxes' ranges; rebindAll makes the band sets
    // read the changed image before the strip switches to that channel.
    shown.set(400, 200, 150, 1);
    host.bandSets()->rebindAll();
    strip.setChannel(kEqMusicRight, true);
    // Each box shows the nearest value in its range.
    EXPECT_EQ(edit(1022)->text(), QStringLiteral("12.0"));
    EXPECT_EQ(edit(1023)->text(), QStringLiteral("20600"));
    EXPECT_EQ(edit(1024)->text(), QStringLiteral("128.000"));

    // Clicking into each box and out again must leave every byte of the working image unchanged.
    const std::vector<std::uint8_t> before = test::imageBytes(host.store().working);
    for (int id : {1022, 1023, 1024})
        test::clickInAndOut(*edit(id));
    EXPECT_EQ(test::imageBytes(host.store().working), before);

    // Typing the top values writes the in-range codes 361 and 180 in place of the stored ones.
    type(1023, "20600");
    EXPECT_EQ(shown.freq(), 361);
    type(1022, "12");
    EXPECT_EQ(shown.gain(), 180);
    type(1024, "2");
    EXPECT_EQ(shown.q(), nearestQCode(2.0));
}

TEST_F(StripTest, BypassTypeFlattensTheCurveAndKeepsTheCodes) {
    // A peaking type with gain code 160 gives a curve that is not flat, so the flatness check
    // below has something to catch.
    strip.band()->setType(CFilter::kPeaking);
    strip.band()->setGainCode(160);
    strip.refresh();
    const int freq = record().freq(), gain = record().gain(), q = record().q();
    auto* list = strip.control<QComboBox>(1025);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Home); // "BY", the first item
    // Bypass stores type 0 but keeps the frequency, gain and Q codes, and the filter's response is
    // 0 dB at every point.
    EXPECT_EQ(record().type(), 0);
    EXPECT_EQ(record().freq(), freq);
    EXPECT_EQ(record().gain(), gain);
    EXPECT_EQ(record().q(), q);
    for (double db : strip.band()->responseDb())
        ASSERT_EQ(db, 0.0);
    EXPECT_EQ(page.touched(), std::vector<std::intptr_t>{kBand});
}

TEST_F(StripTest, ChannelChangesFollowTheEditedScene) {
    // With scene 2 being edited, the output channel's band comes from scene 2's output set.
    setScene(host.store(), 2);
    strip.setChannel(kEqOutputFirst + 1, true); // Main R
    EXPECT_EQ(strip.band(), host.bandSets()->output(2, kMainR)->filter(kBand));
    // A write straight into the image needs rebind and refresh before the slider shows 77.
    outputChannel(host.store().working, 2, kMainR).eq(kBand).setGain(77);
    strip.band()->rebind();
    strip.refresh();
    EXPECT_EQ(slider()->getPosInverted(), 77);

    CFilter* before = strip.band();
    // This channel switch leaves the strip on the same band.
    strip.setChannel(kEqDynMusicLeft, true);
    EXPECT_EQ(strip.band(), before);
}

TEST_F(StripTest, AGraphDragMovesTheSliderOfTheShownBandOnly) {
    CFilter* shown = strip.band();
    EXPECT_EQ(shown->stripWindow(), &strip);
    // A graph drag reaches the strip through the StripWindow interface and moves only the slider
    // of the band the strip is bound to.
    shown->setGainCode(120);
    static_cast<StripWindow&>(strip).gainCodeDragged(150);
    EXPECT_EQ(slider()->getPosInverted(), 150);
    // Moved to another band, the strip is no longer the old band's strip window.
    strip.setBand(kBand + 1);
    EXPECT_EQ(shown->stripWindow(), nullptr);
    EXPECT_EQ(strip.band()->stripWindow(), &strip);
}

TEST_F(StripTest, EnableAllDisablesEveryControl) {
    // While disabled, the slider ignores a drag and the stored gain stays as it was.
    strip.enableAll(false);
    EXPECT_FALSE(slider()->isSliderEnabled());
    EXPECT_FALSE(strip.isEnabled());
    const int gain = record().gain();
    dragThumbTo(-40);
    EXPECT_EQ(record().gain(), gain);
    strip.enableAll(true);
    EXPECT_TRUE(slider()->isSliderEnabled());
    EXPECT_TRUE(edit(1024)->isEnabled());
}

// The thumb's corners are keyed out by the colour of its pixel (0, 0): the channel shows there.
TEST_F(StripTest, TheThumbCornersShowTheChannel) {
    // Pixel (0, 0) of the thumb bitmap gives the key colour.
    const QImage thumb = skinBitmap(bitmap::kStripThumb).toImage();
    const QRgb key = thumb.pixel(0, 0);
    const QImage shown = slider()->grab().toImage();
    const QSize size = thumb.size();
    const int top = thumbY() - size.height() / 2;
    int keyed = 0;
    // Counts the pixels over the thumb's box on the slider that still have the key colour. Alpha
    // is forced opaque on both sides, so only RGB is compared; zero means every keyed pixel shows
    // the channel beneath.
    for (int y = top; y < top + size.height(); ++y)
        for (int x = 18; x < 18 + size.width(); ++x)
            keyed += (shown.pixel(x, y) | 0xFF000000u) == (key | 0xFF000000u);
    EXPECT_EQ(keyed, 0);
}

} // namespace
} // namespace kesmo
