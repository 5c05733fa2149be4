/*
 * Widget tests for the music EQ page (MusicDlg), run through the ChannelPageTest fixture, which
 * supplies the page, a fake host with working and mirror images, and helpers that click, drag and
 * pick bands on the graph. Each test works real Qt controls with QTest and then reads the model
 * back. That model is the bytes and words of the Music Left and Music Right blocks, the system
 * block, the band objects behind the strips and the graph, and the controls' texts. Posted events
 * are flushed after input wherever the page answers through messages.
 */
#include "controls/BitButton.h"
#include "controls/BitmapSlider.h"
#include "controls/Edit_Static.h"
#include "controls/FontStatic.h"
#include "controls/NumEdit.h"
#include "filters/CFStatic.h"
#include "filters/KTVEQ.h"
#include "model/DataConver.h"
#include "pages/EQDlg.h"
#include "pages/MusicDlg.h"
#include "pages/PageDlg.h"
#include "resources/Skin.h"
#include "tests/pages/ChannelPageTestSupport.h"
#include "tests/pages/PageTestApp.h"
#include "tests/pages/PageTestSupport.h"

#include <QComboBox>
#include <QGroupBox>
#include <QSlider>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

namespace kesmo {
namespace {

using namespace layout;

// Caption colour of the highlighted strip; a strip that is not highlighted has a black caption.
const QColor kRed(255, 0, 0);

using MusicPageTest = test::ChannelPageTest<MusicDlg, 1029>;

TEST_F(MusicPageTest, TheBandWindowMovesAndFollowsBandsPickedOnTheGraph) {
    bandWindow()->setFocus();
    QTest::keyClick(bandWindow(), Qt::Key_End);
    // End moves the window to its last start, 5, so the ten strips show bands 5 to 14. Strip
    // captions count from one, so strip 0 reads 6.
    EXPECT_EQ(bandWindow()->value(), 5);
    EXPECT_EQ(stripBands(), (std::vector<int>{5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
    EXPECT_EQ(page.strip(0)->control<FontStatic>(1027)->text(), QStringLiteral("6"));

    // Band 3 lies outside the window 5..14, so picking it moves the window back to 0. Band 3 then
    // lands on strip 3, whose gain box takes the focus.
    pickOnGraph(3);
    EXPECT_EQ(bandWindow()->value(), 0);
    EXPECT_EQ(page.strip(3)->bandIndex(), 3);
    EXPECT_EQ(QApplication::focusWidget(), page.strip(3)->control<NumEdit>(1022));
    EXPECT_EQ(page.highlightedStrip(), page.strip(3));
    EXPECT_EQ(page.strip(3)->captionColour(), kRed);

    // With the window at 0, band 12 lies past strip 9. The window moves by just three, to 3, so
    // band 12 sits on the last strip, and strip 3's caption goes back to black.
    pickOnGraph(12);
    EXPECT_EQ(bandWindow()->value(), 3);
    EXPECT_EQ(page.highlightedStrip(), page.strip(9));
    EXPECT_EQ(page.strip(3)->captionColour(), QColor(0, 0, 0));
}

TEST_F(MusicPageTest, MovingTheWindowOrResettingClearsTheHighlightUntilAStripIsTouched) {
    pickOnGraph(2);
    ASSERT_NE(page.highlightedStrip(), nullptr);
    bandWindow()->setFocus();
    // One step of the window drops the highlight, because the highlighted strip now shows another
    // band.
    QTest::keyClick(bandWindow(), Qt::Key_Right);
    EXPECT_EQ(page.highlightedStrip(), nullptr);

    // Touching a strip highlights it.
    NumEdit* q = page.strip(4)->control<NumEdit>(1024);
    // Clicking a strip's Q box is enough to highlight the strip; the highlight arrives through a
    // posted event, hence the flush.
    QTest::mouseClick(q, Qt::LeftButton);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(page.highlightedStrip(), page.strip(4));

    // The gain byte is written straight into the image. EQ Reset (1067) must bring it back to 120,
    // the code shown as 0.0 dB, and must also clear the highlight.
    musicLeft(working()).eq(1).setGain(10);
    click(1067);
    EXPECT_EQ(page.highlightedStrip(), nullptr);
    EXPECT_EQ(musicLeft(working()).eq(1).gain(), 120);
    EXPECT_EQ(page.strip(0)->control<NumEdit>(1022)->text(), QStringLiteral("0.0"));
}

TEST_F(MusicPageTest, SyncOnWhileMusicRightIsShownGoesBackToMusicLeft) {
    // 1066 shows Music Right, and the strips and the graph are rebound to it.
    click(1066);
    EXPECT_EQ(page.shownChannel(), kEqMusicRight);
    EXPECT_EQ(page.strip(0)->channel(), kEqMusicRight);
    EXPECT_EQ(page.graph()->channel(), kEqMusicRight);

    // Turning sync on sets the link byte, forces Music Left back on screen and locks both channel
    // buttons.
    click(1064);
    EXPECT_EQ(working().byte(image::kMusicLink), 1);
    EXPECT_EQ(page.shownChannel(), kEqMusicLeft);
    EXPECT_EQ(page.strip(0)->channel(), kEqMusicLeft);
    EXPECT_EQ(page.graph()->channel(), kEqMusicLeft);
    EXPECT_FALSE(page.control(1065)->isEnabled());
    EXPECT_FALSE(page.control(1066)->isEnabled());
    EXPECT_TRUE(page.control<BitButton>(1064)->down());

    // Linked edits go to Music Left; switching off copies it over Music Right, mirror too.
    musicLeft(working()).eq(3).setGain(170);
    // Switching sync off copies every byte of Music Left over Music Right, in the working image
    // and in the mirror. Music Left stays shown with 1065 down, and Music Right's band objects
    // take the copied gain, 170 on band 3.
    click(1064);
    EXPECT_EQ(working().byte(image::kMusicLink), 0);
    ModeImage& mirror = host.store().mirror;
    for (std::size_t i = 0; i < music::kSize; ++i) {
        ASSERT_EQ(working().byte(image::kMusicRight + i), working().byte(image::kMusicLeft + i))
            << i;
        ASSERT_EQ(mirror.byte(image::kMusicRight + i), working().byte(image::kMusicRight + i)) << i;
    }
    EXPECT_TRUE(page.control(1066)->isEnabled());
    EXPECT_TRUE(page.control<BitButton>(1065)->down());
    EXPECT_FALSE(page.control<BitButton>(1064)->down());
    EXPECT_EQ(host.bandSets()->channel(kEqMusicRight)->filter(3)->band()->gain(), 170);
}

TEST_F(MusicPageTest, LimiterAndGateAlwaysEditMusicLeft) {
    click(1066);
    ASSERT_EQ(page.shownChannel(), kEqMusicRight);
    struct Case {
        int slider;
        int position;
        std::size_t offset;
        int label;
        const char* text;
    };
    // Each case drags a slider to a position and expects that position stored as-is in Music
    // Left's byte at the offset. Cases with no text skip the label check. The gate threshold
    // appears twice so that position 0 is checked to read OFF.
    const Case cases[] = {
        {1038, 10, music::kLimitLevel, 1037, "-12dBV"},
        {1081, 3, music::kLimitAttack, 1039, nullptr},
        {1041, 5, music::kLimitRelease, 1040, nullptr},
        {1042, 20, music::kLimitRatio, 1043, nullptr},
        {1047, 30, music::kGateThreshold, 1046, "-48dBV"},
        {1047, 0, music::kGateThreshold, 1046, "OFF"},
        {1050, 7, music::kGateAttack, 1049, nullptr},
        {1080, 4, music::kGateRelease, 1052, nullptr},
    };
    // Reads the first seven bytes of the Music Right block before and after the drags, to show the
    // sliders leave Music Right alone while it is shown.
    auto rightBytes = [this] {
        std::vector<std::uint8_t> bytes;
        for (std::size_t i = 0; i < 7; ++i)
            bytes.push_back(working().byte(image::kMusicRight + i));
        return bytes;
    };
    const std::vector<std::uint8_t> rightBefore = rightBytes();
    for (const Case& c : cases) {
        dragSlider(c.slider, c.position);
        EXPECT_EQ(slider(c.slider)->getPos(), c.position) << c.slider;
        EXPECT_EQ(working().byte(image::kMusicLeft + c.offset), c.position) << c.slider;
        if (c.text != nullptr) {
            EXPECT_EQ(page.control<Edit_Static>(c.label)->text(), QString::fromLatin1(c.text));
        }
    }
    EXPECT_EQ(rightBytes(), rightBefore);
}

TEST_F(MusicPageTest, KeyControlKeepsTheSensitivityBits) {
    SystemBlock& system = host.store().workingSystem;
    // 0x9B puts 9 in the high nibble and B in the low nibble.
    system.setByte(system::kSensitivityAndKey, 0x9B);
    page.refresh();
    // Position 0 clears only the high nibble, so 0x9B becomes 0x0B. The label reads position minus
    // 7, here -7.
    dragSlider(1387, 0);
    EXPECT_EQ(system.byte(system::kSensitivityAndKey), 0x0B);
    EXPECT_EQ(page.control<Edit_Static>(1386)->text(), QStringLiteral("-7"));
    // Position 14 puts E in the high nibble, giving 0xEB, labelled 14 - 7 = 7. The low nibble B is
    // kept throughout.
    dragSlider(1387, 14);
    EXPECT_EQ(system.byte(system::kSensitivityAndKey), 0xEB);
    EXPECT_EQ(page.control<Edit_Static>(1386)->text(), QStringLiteral("7"));
}

TEST_F(MusicPageTest, CrossoversEditTheShownChannelThroughTheirFilters) {
    click(1066);
    CKTVEQ* right = host.bandSets()->channel(kEqMusicRight);
    // At about 2.26 codes per pixel a drag cannot reach every code, so the test reads back the
    // code reached and checks everything against it.
    dragSlider(1076, 150); // 361 codes over 160 pixels: near 150
    const int code = slider(1076)->getPos();
    EXPECT_NEAR(code, 150, 3);
    EXPECT_EQ(musicRight(working()).hpf().freq(), code);
    EXPECT_EQ(page.control<NumEdit>(1023)->getValue(), code);
    EXPECT_DOUBLE_EQ(right->highPass()->frequencyHz(), crossoverFrequencyHz(code));
    EXPECT_EQ(page.graph()->highlight(), right->highPassIndex());
    // Music Left's HPF word still equals its mirror copy, so the drag wrote nothing to the hidden
    // channel.
    EXPECT_EQ(musicLeft(working()).hpf().freq(),
              host.store().mirror.word(image::kMusicLeft + music::kHpf + 1));

    auto* slope = page.control<QComboBox>(1054);
    slope->setFocus();
    // End picks the slope box's last entry, stored as 12 in both the image and the low-pass
    // filter, and the graph highlights the low-pass marker.
    QTest::keyClick(slope, Qt::Key_End);
    EXPECT_EQ(musicRight(working()).lpf().slope(), 12);
    EXPECT_EQ(right->lowPass()->slope(), 12);
    EXPECT_EQ(page.graph()->highlight(), right->lowPassIndex());

    // A drag of the low-pass marker on the graph reloads the LPF box and slider.
    const int before = musicRight(working()).lpf().freq();
    // The filter is changed directly, as a marker drag on the graph would change it, and the page
    // is then sent the message it gets for a graph selection.
    right->lowPass()->setCrossoverFrequencyCode(100);
    QCoreApplication::postEvent(
        &page, new MessageEvent(Message::GraphBandSelected, 1, right->lowPassIndex()));
    QCoreApplication::sendPostedEvents();
    // Guards that 100 is a real change, so the slider and box checks below prove a reload.
    EXPECT_NE(before, 100);
    EXPECT_EQ(slider(1079)->getPos(), 100);
    EXPECT_EQ(page.control<NumEdit>(1024)->getValue(), 100);
}

// The shown channel's other frequencies: a slider moved or a value typed writes the word and
// moves the other control; a strip's Q box writes its code.
TEST_F(MusicPageTest, MainHighPassExcitersAndStripQEditTheShownChannel) {
    click(1066);
    struct Case {
        int slider, edit;
        std::size_t offset;
    };
    const Case cases[] = {
        {1069, 1022, music::kMainMusicHpf + crossover::kFreq},
        {1084, 1293, music::kLowExciter + exciter::kFreq},
        {1085, 1294, music::kHighExciter + exciter::kFreq},
    };
    // The code the box stores for 1000 Hz; after typing, each pair must store this whatever the
    // drag left.
    const int typed = nearestFrequencyCode(1000.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slider);
        auto* box = page.control<NumEdit>(c.edit);
        const int left = working().word(image::kMusicLeft + c.offset);
        // Each slider writes the shown channel's word and moves its box. Typing then moves the
        // slider, while Music Left's word stays as read before.
        dragSlider(c.slider, 300);
        const int dragged = slider(c.slider)->getPos();
        EXPECT_NEAR(dragged, 300, 3);
        EXPECT_EQ(working().word(image::kMusicRight + c.offset), dragged);
        EXPECT_EQ(box->getValue(), dragged);
        test::typeInto(*box, "1000");
        EXPECT_EQ(working().word(image::kMusicRight + c.offset), typed);
        EXPECT_EQ(slider(c.slider)->getPos(), typed);
        EXPECT_EQ(working().word(image::kMusicLeft + c.offset), left);
    }
    // A strip's Q box writes the code of the Q typed.
    test::typeInto(*page.strip(3)->control<NumEdit>(1024), "2");
    EXPECT_EQ(musicRight(working()).eq(3).q(), nearestQCode(2.0));
}

TEST_F(MusicPageTest, AFrequencyBeyondItsBoxsRangeStaysUntilTyped) {
    // Runs the shared check on the high-pass box 1023 against Music Right's high-pass frequency
    // word.
    expectBeyondRangeFrequencyKept(1023, image::kMusicRight + music::kHpf + crossover::kFreq);
}

// The shown channel's byte only, and the button shows the byte of the channel shown; choosing
// the channel already shown changes nothing.
TEST_F(MusicPageTest, EqBypassTogglesTheShownChannelsByte) {
    auto* bypass = page.control<BitButton>(1068);
    // With Music Left shown by default, 1068 sets Music Left's bypass byte and the button goes
    // down.
    click(1068);
    EXPECT_EQ(musicLeft(working()).eqBypass(), 1);
    EXPECT_TRUE(bypass->down());

    // Showing Music Right releases the button, since Music Right's bypass byte is still 0.
    click(1066);
    EXPECT_FALSE(bypass->down());
    pickOnGraph(2);
    ASSERT_EQ(page.highlightedStrip(), page.strip(2));
    // Clicking 1066 again while Music Right is shown keeps strip 2 highlighted.
    click(1066);
    EXPECT_EQ(page.shownChannel(), kEqMusicRight);
    EXPECT_EQ(page.highlightedStrip(), page.strip(2));
    EXPECT_FALSE(bypass->down());
    // Only Music Right's byte changes; Music Left keeps the 1 set earlier.
    click(1068);
    EXPECT_EQ(musicRight(working()).eqBypass(), 1);
    EXPECT_EQ(musicLeft(working()).eqBypass(), 1);
    click(1068);
    EXPECT_EQ(musicRight(working()).eqBypass(), 0);
    EXPECT_FALSE(bypass->down());

    // Back on Music Left the button is down again, because it shows Left's byte.
    click(1065);
    EXPECT_TRUE(bypass->down());
    click(1068);
    EXPECT_EQ(musicLeft(working()).eqBypass(), 0);
    EXPECT_EQ(musicRight(working()).eqBypass(), 0);
    EXPECT_FALSE(bypass->down());
}

// Typing on a live system: kilo is understood, text that is no number and Escape write nothing.
TEST_F(MusicPageTest, FrequencyBoxesReadKiloAndRefuseWhatIsNoNumber) {
    NumEdit* box = page.strip(0)->control<NumEdit>(1023);
    const auto band = static_cast<std::size_t>(page.strip(0)->bandIndex());
    const auto frequency = [&] { return musicLeft(working()).eq(band).freq(); };
    // Clicks into the box and selects its text so the keys replace it, then ends with the given
    // key. For empty text the selection is deleted with Backspace, since typing nothing would
    // leave the old text in place.
    const auto type = [&](const char* text, Qt::Key end) {
        QTest::mouseClick(box, Qt::LeftButton);
        box->selectAll();
        if (*text == 0)
            QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, QString::fromLatin1(text));
        QTest::keyClick(box, end);
        QCoreApplication::sendPostedEvents();
    };
    // Both k and K multiply by 1000, and the box shows the result in hertz.
    type("2k", Qt::Key_Return);
    EXPECT_EQ(frequency(), nearestFrequencyCode(2000));
    EXPECT_EQ(box->text(), QStringLiteral("2000"));
    type("1.5K", Qt::Key_Return);
    EXPECT_EQ(frequency(), nearestFrequencyCode(1500));
    EXPECT_EQ(box->text(), QStringLiteral("1500"));
    // A lone k, a lone point and an empty box are all refused, so the stored code and the text
    // stay at 1500.
    for (const char* refused : {"k", ".", ""}) {
        type(refused, Qt::Key_Return);
        EXPECT_EQ(frequency(), nearestFrequencyCode(1500)) << refused;
        EXPECT_EQ(box->text(), QStringLiteral("1500")) << refused;
    }
    // Escape drops the edit, restores 1500 and moves the focus out of the box.
    type("300", Qt::Key_Escape);
    EXPECT_EQ(frequency(), nearestFrequencyCode(1500));
    EXPECT_EQ(box->text(), QStringLiteral("1500"));
    EXPECT_NE(QApplication::focusWidget(), box);
    // Tab commits the typed value just as Return does.
    type("300", Qt::Key_Tab);
    EXPECT_EQ(frequency(), nearestFrequencyCode(300));
}

TEST_F(MusicPageTest, EasyModeLocksTheAdvancedControlsAndKeepsTheirValues) {
    // Mode 0 locks the controls in the first two lists and leaves those in the last two usable.
    page.applyUiMode(0);
    for (int id : {1038, 1081, 1041, 1042, 1050, 1080, 1069, 1084, 1085})
        EXPECT_FALSE(slider(id)->isSliderEnabled()) << id;
    for (int id : {1064, 1055, 1022, 1293, 1294, 1030, 1031})
        EXPECT_FALSE(page.control(id)->isEnabled()) << id;
    for (int id : {1065, 1066, 1067, 1068, 1053, 1054, 1023, 1024, 1025, 1026})
        EXPECT_TRUE(page.control(id)->isEnabled()) << id;
    for (int id : {1047, 1076, 1079, 1387})
        EXPECT_TRUE(slider(id)->isSliderEnabled()) << id;
    const std::uint8_t level = musicLeft(working()).byte(music::kLimitLevel);
    // A drag on a locked slider must leave the stored limit level as it was.
    dragSlider(1038, 3);
    EXPECT_EQ(musicLeft(working()).byte(music::kLimitLevel), level);
    EXPECT_EQ(page.control<QGroupBox>(1082)->title(), QStringLiteral("Low Exciter"));
    EXPECT_EQ(controlText(page.control(1058)), QStringLiteral("Harmonic"));
}

TEST_F(MusicPageTest, TextsFollowTheLanguage) {
    struct Case {
        int id;
        const char* english;
        const char* chinese;
    };
    const Case cases[] = {
        {1064, "SYNC", "同步"},           {1067, "EQ Reset", "EQ 重置"},
        {1068, "EQ Bypass", "EQ Bypass"}, {1385, "Key Control", "音乐变调"},
        {1391, "Gain(dB)", "增益(dB)"},   {1034, "Attack Time(Atk)", "压限启动时间(Atk)"}};
    for (const Case& c : cases)
        EXPECT_EQ(controlText(page.control(c.id)), QString::fromUtf8(c.english)) << c.id;
    // The new language takes effect only when refreshTexts is called.
    host.language = 1;
    page.refreshTexts();
    for (const Case& c : cases)
        EXPECT_EQ(controlText(page.control(c.id)), QString::fromUtf8(c.chinese)) << c.id;
}

TEST_F(MusicPageTest, NoControlCoversAnotherOrTheGraph) {
    test::expectNoOverlaps(page, *page.strip(0));
}

} // namespace
} // namespace kesmo
