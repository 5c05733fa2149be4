/*
 * Drives a DEQ_Dlg shown on its own against a FakePageHost with real mouse, key and wheel events,
 * then checks the host's working mode image, the page's controls and the band set behind its
 * graph. Slider helpers turn positions into pixels with the same SliderGeometry functions
 * (positionAt, thumbCentre), so a drag lands where the slider's own mapping puts a value. Every
 * input helper flushes posted events before returning, so whatever the page posts in response has
 * been handled before a test checks anything. Gain codes run 60..180 at 5 codes per dB around 120
 * = 0 dB: 150 shows "6.0", 137 shows "3.4" and 105 shows "-3.0".
 */
#include "controls/BitButton.h"
#include "controls/BitmapSlider.h"
#include "controls/Edit_Static.h"
#include "controls/NumEdit.h"
#include "controls/SliderGeometry.h"
#include "filters/CFStatic.h"
#include "filters/KTVEQ.h"
#include "model/DataConver.h"
#include "pages/DEQ_Dlg.h"
#include "pages/MusicDlg.h"
#include "resources/Skin.h"
#include "tests/pages/GraphDrag.h"
#include "tests/pages/PageTestApp.h"
#include "tests/pages/PageTestSupport.h"

#include <QComboBox>
#include <QGroupBox>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <vector>

namespace kesmo {
namespace {

using namespace layout;

// Control ids. Per-band controls take the base id plus the band index, so kGainSlider + 2 is band
// 2's gain slider and kThresholdLabel + 1 is band 1's threshold label. The last four are single
// buttons of the page.
enum Id : int {
    kFrequencyEdit = 2030,
    kTypeList = 2040,
    kGainEdit = 2050,
    kQEdit = 2060,
    kGainSlider = 2070,
    kThresholdLabel = 2090,
    kThresholdSlider = 2100,
    kAttackLabel = 2120,
    kAttackSlider = 2130,
    kReleaseLabel = 2150,
    kReleaseSlider = 2160,
    kRatioLabel = 2180,
    kRatioSlider = 2190,
    kSync = 1064,
    kLeft = 1065,
    kRight = 1066,
    kReset = 1067,
};

// Offset of band k's DynEqBand record in a music block.
std::size_t dynBand(std::size_t block, int k) {
    // For band 2 of a block at B this is B + music::kDynEq + 2 * dyneq::kSize. The records are
    // contiguous, which lets the sync test read every band as one run starting at band 0.
    return block + music::kDynEq + dyneq::kSize * static_cast<std::size_t>(k);
}

// Each test gets a fresh host and page. Tests write the working image directly and then call
// refresh (and rebindAll where the graph must follow) to make the page reload, or they act through
// the controls and read the image back.
class DynamicEqPageTest : public testing::Test {
protected:
    // The page is built from host, so host must be declared before page for it to exist when the
    // page's constructor runs.
    DynamicEqPageTest() : page(host, nullptr) { test::showAlone(page); }

    // The image the controls write to; it is what every check reads back.
    ModeImage& working() { return host.store().working; }
    BitmapSlider* slider(int id) { return page.control<BitmapSlider>(id); }
    NumEdit* edit(int id) { return page.control<NumEdit>(id); }
    QString label(int id) { return page.control<Edit_Static>(id)->text(); }
    // A plain left click on a control by id, with posted events flushed so the page's reaction is
    // complete when the call returns.
    void click(int buttonId) {
        QTest::mouseClick(page.control(buttonId), Qt::LeftButton);
        QCoreApplication::sendPostedEvents();
    }

    // The thumb's travel: the gain sliders keep 1 pixel above and 35 below, the page sliders none.
    static SliderAxis axisOf(BitmapSlider* s) {
        // Vertical sliders are the band gain sliders and use the strip thumb. Horizontal ones use
        // the plain slider thumb with no margins. pixelOf uses length as its search bound.
        if (s->isVertical())
            return {s->height(), 1, 35, skinBitmapSize(bitmap::kStripThumb).height()};
        return {s->width(), 0, 0, skinBitmapSize(bitmap::kSliderThumb).width()};
    }
    static QPoint along(BitmapSlider* s, int pixel) {
        return s->isVertical() ? QPoint(s->width() / 2, pixel) : QPoint(pixel, s->height() / 2);
    }
    // The first pixel whose position is `position`.
    static int pixelOf(BitmapSlider* s, int position) {
        // Linear scan from pixel 0. If no pixel reaches the position it returns length, one past
        // the travel, which dragToPixel accepts because drags beyond an end are allowed.
        const SliderAxis axis = axisOf(s);
        for (int p = 0; p < axis.length; ++p)
            if (positionAt(axis, s->minimum(), s->maximum(), p) >= position)
                return p;
        return axis.length;
    }
    // Presses on the thumb and drags it to a pixel along the travel (beyond an end allowed).
    void dragToPixel(int id, int pixel) {
        BitmapSlider* s = slider(id);
        // The press starts at the thumb's current centre, computed with the same axis and range,
        // so the gesture grabs the thumb.
        const int from = thumbCentre(axisOf(s), s->minimum(), s->maximum(), s->getPos());
        QTest::mousePress(s, Qt::LeftButton, {}, along(s, from));
        // One move halfway, then one at the target, so the slider sees motion between the press
        // and the final point.
        QTest::mouseMove(s, along(s, (from + pixel) / 2));
        QTest::mouseMove(s, along(s, pixel));
        QTest::mouseRelease(s, Qt::LeftButton, {}, along(s, pixel));
        QCoreApplication::sendPostedEvents();
    }
    // Maps a slider position to the first pixel that yields it, then drags there.
    void dragTo(int id, int position) { dragToPixel(id, pixelOf(slider(id), position)); }
    void wheel(int id, int delta) {
        BitmapSlider* s = slider(id);
        const QPointF at(s->width() / 2.0, s->height() / 2.0);
        // The angle delta is vertical; 120 is one standard wheel notch in Qt. The event is
        // delivered synchronously with sendEvent.
        QWheelEvent event(at, s->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(s, &event);
        QCoreApplication::sendPostedEvents();
    }
    // Types into an edit as a user would: select all, type, Enter.
    void type(int id, const char* text) {
        NumEdit* e = edit(id);
        // The click gives the edit focus. Ctrl+A selects the old text so the typed text replaces
        // it rather than joining it, and Return commits the value.
        QTest::mouseClick(e, Qt::LeftButton);
        QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(e, QString::fromUtf8(text));
        QTest::keyClick(e, Qt::Key_Return);
        QCoreApplication::sendPostedEvents();
    }
    // A left-button drag of band k's marker on the graph by (dx, dy).
    void dragMarker(int k, int dx, int dy) { test::dragGraphMarker(page.graph(), k, dx, dy); }
    // Copies size bytes of the working image starting at offset, one byte at a time, for
    // before-and-after comparisons.
    std::vector<std::uint8_t> bytes(std::size_t offset, std::size_t size) {
        std::vector<std::uint8_t> out;
        for (std::size_t i = 0; i < size; ++i)
            out.push_back(working().byte(offset + i));
        return out;
    }
    // The whole mode image, used to prove that an action wrote nothing at all.
    std::vector<std::uint8_t> image() { return bytes(0, kModeImageSize); }

    // Declared before page; see the constructor.
    test::FakePageHost host;
    DEQ_Dlg page;
};

// Dragging 30 pixels past either end must pin the gain at its limit: 180 is +12 dB and 60 is -12
// dB. The stored byte, the slider, the edit, the graph's filter and the graph highlight must all
// agree.
TEST_F(DynamicEqPageTest, GainSliderEndsWriteTwelveDecibelsEitherWay) {
    struct Case {
        int band;
        bool up;
        int code;
        const char* text;
    };
    const Case cases[] = {{0, true, 180, "12.0"},
                          {0, false, 60, "-12.0"},
                          {1, false, 60, "-12.0"},
                          {2, true, 180, "12.0"}};
    for (const Case& c : cases) {
        const int id = kGainSlider + c.band;
        // Up goes 30 pixels above the top (pixel -30); down goes 30 pixels below the bottom.
        dragToPixel(id, c.up ? -30 : slider(id)->height() + 30);
        const std::size_t record = dynBand(image::kMusicLeft, c.band);
        EXPECT_EQ(working().byte(record + eqband::kGain), c.code) << c.band;
        EXPECT_EQ(slider(id)->getPosInverted(), c.code);
        EXPECT_EQ(edit(kGainEdit + c.band)->text(), QString::fromLatin1(c.text));
        EXPECT_DOUBLE_EQ(page.graph()->bandSet()->filter(c.band)->gainDb(), gainDb(c.code));
        // The band whose slider moved becomes the graph's highlighted band.
        EXPECT_EQ(page.graph()->highlight(), c.band);
    }
}

// Typed gains clamp to 60..180. "-20" becomes 60 ("-12.0"), "25" becomes 180 ("12.0"), and "3.4"
// becomes 120 + 3.4 × 5 = 137. "-12" sits exactly on the lower bound.
TEST_F(DynamicEqPageTest, TypedGainsAreClampedToTheDynamicRange) {
    struct Case {
        const char* typed;
        int code;
        const char* shown;
    };
    const Case cases[] = {
        {"-20", 60, "-12.0"}, {"3.4", 137, "3.4"}, {"25", 180, "12.0"}, {"-12", 60, "-12.0"}};
    const std::size_t record = dynBand(image::kMusicLeft, 1);
    for (const Case& c : cases) {
        // All four entries go to band 1's gain edit in turn, each replacing the previous value.
        type(kGainEdit + 1, c.typed);
        EXPECT_EQ(working().byte(record + eqband::kGain), c.code) << c.typed;
        EXPECT_EQ(edit(kGainEdit + 1)->text(), QString::fromLatin1(c.shown)) << c.typed;
        EXPECT_EQ(slider(kGainSlider + 1)->getPosInverted(), c.code) << c.typed;
    }
}

// The frequency, Q and type of a band are written to its record and reach the band's filter on the
// graph, and each edit highlights that band.
TEST_F(DynamicEqPageTest, FrequencyQAndTypeGoThroughTheBandAndHighlightItOnTheGraph) {
    const std::size_t record = dynBand(image::kMusicLeft, 2);
    CFilter* band3 = page.graph()->bandSet()->filter(2);

    type(kFrequencyEdit + 2, "1000");
    // The stored frequency is a code on a grid, so its frequency only needs to lie within 30 Hz of
    // the 1000 typed.
    const int code = working().word(record + eqband::kFreq);
    EXPECT_NEAR(eqFrequencyHz(code), 1000.0, 30.0);
    EXPECT_DOUBLE_EQ(band3->frequencyHz(), eqFrequencyHz(code));
    EXPECT_EQ(page.graph()->highlight(), 2);

    // Q code 100 is the highest the record takes, and the edit then shows "128.000" rather than
    // the 200 typed.
    type(kQEdit + 0, "200"); // beyond the highest Q
    EXPECT_EQ(working().byte(dynBand(image::kMusicLeft, 0) + eqband::kQ), 100);
    EXPECT_EQ(edit(kQEdit + 0)->text(), QStringLiteral("128.000"));
    EXPECT_EQ(page.graph()->highlight(), 0);

    auto* list = page.control<QComboBox>(kTypeList + 2);
    // The list takes focus, and End selects its last item, which the test expects to be the high
    // shelf type.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_End);
    EXPECT_EQ(working().byte(record + eqband::kType), CFilter::kHighShelf);
    EXPECT_EQ(band3->type(), CFilter::kHighShelf);
    EXPECT_EQ(page.graph()->highlight(), 2);
}

// A 400-pixel drag of a graph marker, up or down, must still stop at 180 or 60, and the band's
// column (slider and edit) follows. The edit's value is the raw code.
TEST_F(DynamicEqPageTest, DraggingAMarkerStaysWithinTwelveDecibelsAndMovesTheColumn) {
    struct Case {
        int band;
        int dy;
        int code;
    };
    const Case cases[] = {{0, -400, 180}, {1, 400, 60}};
    for (const Case& c : cases) {
        dragMarker(c.band, 0, c.dy);
        EXPECT_EQ(working().byte(dynBand(image::kMusicLeft, c.band) + eqband::kGain), c.code);
        EXPECT_EQ(slider(kGainSlider + c.band)->getPosInverted(), c.code);
        EXPECT_EQ(edit(kGainEdit + c.band)->getValue(), c.code);
    }
}

// With Music Right shown, each compressor slider writes its position as the raw byte at a fixed
// absolute offset. The offsets step by 10 per band: 843, 853, 863 for threshold and the next three
// for attack, release and ratio.
TEST_F(DynamicEqPageTest, CompressorSlidersOfMusicRightWriteItsBandBytes) {
    click(kRight);
    ASSERT_EQ(page.shownChannel(), kEqDynMusicRight);
    struct Case {
        int slider;
        int position;
        std::size_t offset;
        int label;
        QString text;
    };
    // Attack labels are the table text plus "ms"; release and ratio labels are their table text as
    // is.
    const QString ms = QStringLiteral("ms");
    // Threshold labels read position − 48 dBV: 0 is "-48dBV", 30 is "-18dBV" and 60 is "12dBV".
    const std::vector<Case> cases = {
        {kThresholdSlider, 0, 843, kThresholdLabel, QStringLiteral("-48dBV")},
        {kAttackSlider, 19, 844, kAttackLabel, QString::fromUtf8(AttackTexts[19]) + ms},
        {kReleaseSlider, 7, 845, kReleaseLabel, QString::fromUtf8(ReleaseTexts[7])},
        {kRatioSlider, 40, 846, kRatioLabel, QString::fromUtf8(RatioTexts[40])},
        {kThresholdSlider + 1, 60, 853, kThresholdLabel + 1, QStringLiteral("12dBV")},
        {kAttackSlider + 1, 4, 854, kAttackLabel + 1, QString::fromUtf8(AttackTexts[4]) + ms},
        {kReleaseSlider + 1, 3, 855, kReleaseLabel + 1, QString::fromUtf8(ReleaseTexts[3])},
        {kRatioSlider + 1, 20, 856, kRatioLabel + 1, QString::fromUtf8(RatioTexts[20])},
        {kThresholdSlider + 2, 30, 863, kThresholdLabel + 2, QStringLiteral("-18dBV")},
        {kAttackSlider + 2, 1, 864, kAttackLabel + 2, QString::fromUtf8(AttackTexts[1]) + ms},
        {kReleaseSlider + 2, 5, 865, kReleaseLabel + 2, QString::fromUtf8(ReleaseTexts[5])},
        {kRatioSlider + 2, 9, 866, kRatioLabel + 2, QString::fromUtf8(RatioTexts[9])},
    };
    // Music Left is saved separately, and the whole image is tracked with only the dragged bytes
    // patched in, so a stray write anywhere else fails the comparison.
    const std::vector<std::uint8_t> left = bytes(image::kMusicLeft, music::kSize);
    std::vector<std::uint8_t> expected = image();
    for (const Case& c : cases) {
        dragTo(c.slider, c.position);
        EXPECT_EQ(slider(c.slider)->getPos(), c.position) << c.slider;
        EXPECT_EQ(working().byte(c.offset), c.position) << c.slider;
        EXPECT_EQ(label(c.label), c.text) << c.slider;
        expected[c.offset] = static_cast<std::uint8_t>(c.position);
    }
    // Nothing else moved: not Music Left, not the bands, not reserved9.
    EXPECT_EQ(image(), expected);
    EXPECT_EQ(bytes(image::kMusicLeft, music::kSize), left);
}

// For each music channel, EQ Reset must return every band's frequency, gain, Q and type to their
// defaults while leaving the compressor and reserved bytes, and the other channel's block,
// untouched.
TEST_F(DynamicEqPageTest, EqResetRestoresTheBandsAndKeepsTheCompressors) {
    struct Case {
        int channel;
        std::size_t block;
        std::size_t other;
    };
    const Case cases[] = {{kEqDynMusicLeft, image::kMusicLeft, image::kMusicRight},
                          {kEqDynMusicRight, image::kMusicRight, image::kMusicLeft}};
    // A second, untouched host whose working image supplies the default frequency for each band
    // record.
    test::FakePageHost defaults;
    // A compressor or reserved byte of band k, distinct for each.
    auto mark = [](std::size_t i, int k) {
        // mark(i, k) = i + 16k, so each byte from kThreshold to the end of a record differs from
        // its neighbours and from the same byte of other bands.
        return static_cast<std::uint8_t>(i + 16 * static_cast<std::size_t>(k));
    };
    for (const Case& c : cases) {
        click(c.channel == kEqDynMusicLeft ? kLeft : kRight);
        ASSERT_EQ(page.shownChannel(), c.channel);
        for (int k = 0; k < DEQ_Dlg::kBands; ++k) {
            const std::size_t r = dynBand(c.block, k);
            // Arguments are frequency, gain, Q and type. Gain 70 is (70 − 120) / 5 = -10 dB, which
            // the later ASSERT checks on band 0's edit.
            EqBandView(working(), r).set(static_cast<std::uint16_t>(300 - k), 70, 55, 3);
            for (std::size_t i = dyneq::kThreshold; i < dyneq::kSize; ++i)
                working().setByte(r + i, mark(i, k));
        }
        const std::vector<std::uint8_t> otherBefore = bytes(c.other, music::kSize);
        // The bytes were written behind the page's back, so refresh reloads the controls before
        // Reset is clicked.
        page.refresh();
        ASSERT_EQ(edit(kGainEdit)->text(), QStringLiteral("-10.0"));

        click(kReset);
        for (int k = 0; k < DEQ_Dlg::kBands; ++k) {
            const std::size_t r = dynBand(c.block, k);
            const std::uint16_t defaultFreq = defaults.store().working.word(r + eqband::kFreq);
            EXPECT_EQ(working().word(r + eqband::kFreq), defaultFreq) << k;
            // After reset: gain 120 (0 dB), Q code 10 and the peaking type on every band.
            EXPECT_EQ(working().byte(r + eqband::kGain), 120) << k;
            EXPECT_EQ(working().byte(r + eqband::kQ), 10) << k;
            EXPECT_EQ(working().byte(r + eqband::kType), CFilter::kPeaking) << k;
            for (std::size_t i = dyneq::kThreshold; i < dyneq::kSize; ++i)
                EXPECT_EQ(working().byte(r + i), mark(i, k)) << k << " " << i;
            EXPECT_EQ(edit(kGainEdit + k)->text(), QStringLiteral("0.0"));
            EXPECT_EQ(slider(kGainSlider + k)->getPosInverted(), 120);
            EXPECT_EQ(page.control<QComboBox>(kTypeList + k)->currentText(), QStringLiteral("P"));
            EXPECT_EQ(edit(kFrequencyEdit + k)->getValue(), defaultFreq);
            EXPECT_DOUBLE_EQ(page.graph()->bandSet()->filter(k)->gainDb(), 0.0);
        }
        EXPECT_EQ(page.graph()->channel(), c.channel);
        EXPECT_EQ(bytes(c.other, music::kSize), otherBefore);
    }
}

// Each channel button shows its own channel's values. Left band 0 gain is 150 ("6.0") and right
// band 0 is 90 ("-6.0"). Right band 1's threshold is 10, shown as 10 − 48 = "-38dBV", while the
// left one stays at "-48dBV".
TEST_F(DynamicEqPageTest, ChannelButtonsShowEachChannelsBands) {
    EqBandView(working(), dynBand(image::kMusicLeft, 0)).setGain(150);
    EqBandView(working(), dynBand(image::kMusicRight, 0)).setGain(90);
    working().setByte(dynBand(image::kMusicRight, 1) + dyneq::kThreshold, 10);
    // Called after the direct writes, before the page reloads.
    host.bandSets()->rebindAll();
    page.refresh();
    struct Case {
        int button;
        int channel;
        const char* gain;
        const char* threshold;
    };
    const Case cases[] = {{kRight, kEqDynMusicRight, "-6.0", "-38dBV"},
                          {kLeft, kEqDynMusicLeft, "6.0", "-48dBV"}};
    for (const Case& c : cases) {
        click(c.button);
        EXPECT_EQ(page.shownChannel(), c.channel);
        EXPECT_EQ(page.graph()->channel(), c.channel);
        EXPECT_EQ(edit(kGainEdit)->text(), QString::fromLatin1(c.gain));
        EXPECT_EQ(label(kThresholdLabel + 1), QString::fromLatin1(c.threshold));
        // Exactly one channel button is down: the one for the channel shown.
        EXPECT_EQ(page.control<BitButton>(kRight)->down(), c.channel == kEqDynMusicRight);
        EXPECT_EQ(page.control<BitButton>(kLeft)->down(), c.channel == kEqDynMusicLeft);
    }
}

// A code from the device beyond a control's range shows as the nearest one, never as what
// another band or channel left in the control; clicking into the edit does not rewrite it.
TEST_F(DynamicEqPageTest, CodesBeyondTheRangesShowClampedAndStayUntilChanged) {
    // Music Right band 0 is shown first so its "6.0" sits in the gain edit. The left values must
    // then replace it rather than leave it behind.
    EqBandView(working(), dynBand(image::kMusicRight, 0)).set(100, 150, 20, 1);
    click(kRight);
    ASSERT_EQ(edit(kGainEdit)->text(), QStringLiteral("6.0"));
    const std::size_t record = dynBand(image::kMusicLeft, 0);
    // Every field is out of range. Frequency 400 shows 361, gain 20 shows 60 ("-12.0"), Q 150
    // shows 100, and type 7 matches no list item (index -1). Threshold 90 pins the slider at 60,
    // while its label reads 90 − 48 = "42dBV".
    EqBandView(working(), record).set(400, 20, 150, 7);
    working().setByte(record + dyneq::kThreshold, 90);
    host.bandSets()->rebindAll();
    click(kLeft);

    EXPECT_EQ(edit(kGainEdit)->text(), QStringLiteral("-12.0"));
    EXPECT_EQ(slider(kGainSlider)->getPosInverted(), 60);
    EXPECT_EQ(edit(kFrequencyEdit)->getValue(), 361);
    EXPECT_EQ(edit(kQEdit)->getValue(), 100);
    EXPECT_EQ(page.control<QComboBox>(kTypeList)->currentIndex(), -1);
    EXPECT_EQ(slider(kThresholdSlider)->getPos(), 60);
    EXPECT_EQ(label(kThresholdLabel), QStringLiteral("42dBV"));

    const std::vector<std::uint8_t> before = image();
    // Clicking into each edit and pressing Return without typing must not write the clamped value
    // back over the stored one.
    for (int id : {kGainEdit, kFrequencyEdit, kQEdit}) {
        QTest::mouseClick(edit(id), Qt::LeftButton);
        QTest::keyClick(edit(id), Qt::Key_Return);
        QCoreApplication::sendPostedEvents();
    }
    EXPECT_EQ(image(), before);

    // A real change is written.
    type(kGainEdit, "-3");
    // -3 dB is 120 − 15 = 105.
    EXPECT_EQ(working().byte(record + eqband::kGain), 105);

    // So is the value shown, typed or dragged; a click on the thumb is no change.
    auto gain = [&] { return working().byte(record + eqband::kGain); };
    // Puts gain code 30, below the slider's 60, back into band 0 and reloads, so the page shows
    // the clamped "-12.0" while the image still holds 30.
    auto storedBeyond = [&] {
        working().setByte(record + eqband::kGain, 30);
        host.bandSets()->rebindAll();
        page.refresh();
        ASSERT_EQ(edit(kGainEdit)->text(), QStringLiteral("-12.0"));
    };
    storedBeyond();
    BitmapSlider* s = slider(kGainSlider);
    // A click exactly on the thumb is no change, so the stored 30 stays.
    QTest::mouseClick(s, Qt::LeftButton, {},
                      along(s, thumbCentre(axisOf(s), s->minimum(), s->maximum(), s->getPos())));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(gain(), 30);
    // Typing the value already shown still counts as a change and writes 60.
    type(kGainEdit, "-12");
    EXPECT_EQ(gain(), 60);
    storedBeyond();
    // Dragging past the bottom, onto the value already shown, also writes 60.
    dragToPixel(kGainSlider, s->height() + 30);
    EXPECT_EQ(gain(), 60);
}

// The sync button of this page and the one of the music page are two views of the same link byte.
// Cases alternate the page clicked: page → 1, music → 0, music → 1, page → 0.
TEST_F(DynamicEqPageTest, SyncIsTheMusicPagesLinkBothWays) {
    MusicDlg music(host, nullptr);
    // UI mode 1 makes the music page's sync button take input.
    music.applyUiMode(1);
    music.refresh();
    auto syncShown = [&] {
        return std::pair{page.control<BitButton>(kSync)->down(),
                         music.control<BitButton>(kSync)->down()};
    };
    struct Case {
        PageDlg* from;
        int link;
    };
    const Case cases[] = {{&page, 1}, {&music, 0}, {&music, 1}, {&page, 0}};
    for (const Case& c : cases) {
        QTest::mouseClick(c.from->control(kSync), Qt::LeftButton);
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(working().byte(image::kMusicLink), c.link);
        // Both pages reload so that each button reflects the byte the other page may have changed.
        page.refresh();
        music.refresh();
        EXPECT_EQ(syncShown(), std::pair(c.link == 1, c.link == 1));
        // The channel buttons take input only while unlinked.
        EXPECT_EQ(page.control(kLeft)->isEnabled(), c.link == 0);
        EXPECT_EQ(page.control(kRight)->isEnabled(), c.link == 0);
    }
}

// Turning sync on while Music Right is shown switches the page and the graph to Music Left and
// releases both channel buttons. Turning it off copies every Music Left band over Music Right.
TEST_F(DynamicEqPageTest, SyncOnShowsMusicLeftAndOffCopiesItOverMusicRight) {
    click(kRight);
    click(kSync);
    EXPECT_EQ(working().byte(image::kMusicLink), 1);
    EXPECT_EQ(page.shownChannel(), kEqDynMusicLeft);
    EXPECT_EQ(page.graph()->channel(), kEqDynMusicLeft);
    EXPECT_FALSE(page.control<BitButton>(kRight)->down());
    EXPECT_FALSE(page.control<BitButton>(kLeft)->down());

    // Linked edits go to Music Left.
    dragTo(kRatioSlider + 2, 12);
    EXPECT_EQ(working().byte(dynBand(image::kMusicLeft, 2) + dyneq::kRatio), 12);
    dragToPixel(kGainSlider, -30);
    EXPECT_EQ(working().byte(dynBand(image::kMusicLeft, 0) + eqband::kGain), 180);

    // Full mode does not enable the channel buttons while linked.
    page.applyUiMode(1);
    EXPECT_FALSE(page.control(kRight)->isEnabled());

    click(kSync);
    EXPECT_EQ(working().byte(image::kMusicLink), 0);
    // All bands' records as one contiguous run from band 0.
    const std::size_t size = dyneq::kSize * DEQ_Dlg::kBands;
    const std::vector<std::uint8_t> left = bytes(dynBand(image::kMusicLeft, 0), size);
    EXPECT_EQ(bytes(dynBand(image::kMusicRight, 0), size), left);
    for (std::size_t i = 0; i < size; ++i)
        EXPECT_EQ(host.store().mirror.byte(dynBand(image::kMusicRight, 0) + i), left[i]) << i;
    // Music Right's band set picks up the copied gain without a refresh.
    EXPECT_EQ(host.bandSets()->channel(kEqDynMusicRight)->filter(0)->band()->gain(), 180);
    EXPECT_TRUE(page.control<BitButton>(kLeft)->down());
    EXPECT_TRUE(page.control(kRight)->isEnabled());

    click(kRight);
    EXPECT_EQ(edit(kGainEdit)->text(), QStringLiteral("12.0"));
    EXPECT_EQ(slider(kRatioSlider + 2)->getPos(), 12);
}

// A mode that arrives linked while Music Right is shown: the page and its graph go to Music Left.
TEST_F(DynamicEqPageTest, ARefreshWhileLinkedShowsMusicLeft) {
    // Music Right is shown, and then the link byte is set directly, as a mode loaded with the link
    // on would set it.
    click(kRight);
    working().setByte(image::kMusicLink, 1);
    page.refresh();
    EXPECT_EQ(page.shownChannel(), kEqDynMusicLeft);
    EXPECT_EQ(page.graph()->channel(), kEqDynMusicLeft);
    // The attack drag lands in Music Left, confirming the switch is more than visual.
    dragTo(kAttackSlider, 6);
    EXPECT_EQ(working().byte(dynBand(image::kMusicLeft, 0) + dyneq::kAttack), 6);
}

// In UI mode 0, every kind of input (slider drags, typing, buttons, the type list, a marker drag
// and the wheel) must leave the image and the channel unchanged while the values stay shown.
TEST_F(DynamicEqPageTest, EasyModeShowsEverythingAndTakesNoInput) {
    // Gain 140 is (140 − 120) / 5 = 4 dB, checked later as "4.0" on band 1's edit.
    EqBandView(working(), dynBand(image::kMusicLeft, 1)).setGain(140);
    host.bandSets()->rebindAll();
    page.refresh();
    page.applyUiMode(0);
    const std::vector<std::uint8_t> before = image();

    dragToPixel(kGainSlider + 1, -30);
    dragTo(kThresholdSlider + 2, 40);
    type(kFrequencyEdit, "500");
    type(kGainEdit + 2, "6");
    for (int id : {kSync, kRight, kReset})
        click(id);
    auto* list = page.control<QComboBox>(kTypeList);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_End);
    dragMarker(0, 0, -100);
    wheel(kGainSlider, 120);

    EXPECT_EQ(image(), before);
    EXPECT_EQ(page.shownChannel(), kEqDynMusicLeft);
    // The values stay in view.
    EXPECT_EQ(edit(kGainEdit + 1)->text(), QStringLiteral("4.0"));
    // The gain slider still reports itself enabled in easy mode, even though it wrote nothing.
    EXPECT_TRUE(slider(kGainSlider + 1)->isSliderEnabled());
    EXPECT_EQ(slider(kGainSlider + 1)->getPosInverted(), 140);

    // Back in full mode, the same threshold drag that was ignored before now writes its byte.
    page.applyUiMode(1);
    dragTo(kThresholdSlider + 2, 40);
    EXPECT_EQ(working().byte(dynBand(image::kMusicLeft, 2) + dyneq::kThreshold), 40);
}

// Each band gain slider is vertical, has the size of the strip channel bitmap and covers 60..180.
TEST_F(DynamicEqPageTest, GainSlidersWearTheStripsVerticalSkin) {
    for (int k = 0; k < DEQ_Dlg::kBands; ++k) {
        BitmapSlider* s = slider(kGainSlider + k);
        EXPECT_TRUE(s->isVertical());
        EXPECT_EQ(s->size(), skinBitmapSize(bitmap::kStripChannel));
        EXPECT_EQ(s->minimum(), 60);
        EXPECT_EQ(s->maximum(), 180);
    }
    // At 0 dB and -12 dB the thumb sits where the strips' thumb does on the same scale.
    MusicDlg music(host, nullptr);
    // Control 1291 of the music page's first strip, whose scale runs 0..180 with 1 and 2 pixel
    // margins.
    BitmapSlider* strip = music.strip(0)->control<BitmapSlider>(1291);
    const SliderAxis stripAxis{strip->height(), 1, 2, skinBitmapSize(bitmap::kStripThumb).height()};
    // Gain slider position 120 must put its thumb within 1 pixel of strip position 60, and
    // position 180 within 2 pixels of strip position 120. The strip's scale is therefore offset by
    // 60 codes from the gain sliders' scale.
    EXPECT_NEAR(thumbCentre(axisOf(slider(kGainSlider)), 60, 180, 120),
                thumbCentre(stripAxis, 0, 180, 60), 1);
    EXPECT_NEAR(thumbCentre(axisOf(slider(kGainSlider)), 60, 180, 180),
                thumbCentre(stripAxis, 0, 180, 120), 2);
}

// Every control on screen: none covers another or the graph, all inside the page.
TEST_F(DynamicEqPageTest, NoControlCoversAnother) {
    // The shared check runs over every control on the page and the graph.
    test::expectNoControlCovers(page);
}

} // namespace
} // namespace kesmo
