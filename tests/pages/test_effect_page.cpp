/*
 * Drives an Effect_Dlg shown on its own against a FakePageHost. Selector buttons 1064, 1065 and
 * 1066 pick Echo A, Echo B or Reverb; one echo panel serves both echo channels, and a separate
 * reverb panel serves the reverb. The graph and the panel's strips follow the chosen channel.
 * Tests either write the working image and refresh, or move controls with the mouse or keys, then
 * check bytes, labels, strip highlights and the graph highlight. Ids are only unique within one
 * widget: 1064 is a selector on the page and a toggle on the echo panel, and 1066 is a selector on
 * the page and the reset button on the reverb panel.
 */
#include "controls/BitButton.h"
#include "controls/BitmapSlider.h"
#include "controls/Edit_Static.h"
#include "controls/FontStatic.h"
#include "controls/NumEdit.h"
#include "controls/SliderGeometry.h"
#include "filters/CFStatic.h"
#include "filters/KTVEQ.h"
#include "model/DataConver.h"
#include "pages/EQDlg.h"
#include "pages/Echo_Dlg.h"
#include "pages/Effect_Dlg.h"
#include "pages/Rev_Dlg.h"
#include "resources/Skin.h"
#include "tests/pages/PageTestApp.h"
#include "tests/pages/PageTestSupport.h"

#include <QComboBox>
#include <QGroupBox>
#include <QTest>
#include <gtest/gtest.h>

namespace kesmo {
namespace {

using namespace layout;

// The caption colour of the highlighted strip.
const QColor kRed(255, 0, 0);
// The caption colour of every other strip.
const QColor kBlack(0, 0, 0);

// How move() changes a slider: a mouse drag to a target position, or one key press.
enum class Act { Drag, Up, Down, Home, End };

class EffectPageTest : public testing::Test {
protected:
    EffectPageTest() : page(host, nullptr) { test::showAlone(page); }

    ModeImage& working() { return host.store().working; }
    Echo_Dlg& echo() { return *page.echoPanel(); }
    Rev_Dlg& reverb() { return *page.reverbPanel(); }
    // The reverb panel for the reverb channel; the echo panel for either echo channel.
    EffectPanel& shown() {
        return page.currentEffectChannel() == kEqReverb ? static_cast<EffectPanel&>(reverb())
                                                        : static_cast<EffectPanel&>(echo());
    }
    void click(QWidget* button) {
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::sendPostedEvents();
    }
    // Clicks a selector button, which is a control of the page itself rather than of a panel.
    void choose(int selectorId) { click(page.control(selectorId)); }
    QString label(EffectPanel& panel, int id) { return panel.control<Edit_Static>(id)->text(); }
    int position(EffectPanel& panel, int id) { return panel.control<BitmapSlider>(id)->getPos(); }
    // Moves a panel slider with the mouse (to the first pixel meaning the position) or a key.
    void move(EffectPanel& panel, int id, Act act, int target = 0) {
        // Keys are sent to the focused slider. Mouse drags use the horizontal axis with no margins
        // and the slider thumb width.
        BitmapSlider* s = panel.control<BitmapSlider>(id);
        if (act != Act::Drag) {
            s->setFocus();
            // Indexed by the Act value, so the order must follow the enum: Up, Down, Home and End
            // sit at 1..4. Entry 0 is never read, because Drag goes the mouse way.
            const Qt::Key keys[] = {Qt::Key_Up, Qt::Key_Up, Qt::Key_Down, Qt::Key_Home,
                                    Qt::Key_End};
            QTest::keyClick(s, keys[static_cast<int>(act)]);
            QCoreApplication::sendPostedEvents();
            return;
        }
        const SliderAxis axis{s->width(), 0, 0, skinBitmapSize(bitmap::kSliderThumb).width()};
        int x = 0;
        // The first pixel whose position reaches the target, stopping at the width if none does.
        while (x < s->width() && positionAt(axis, s->minimum(), s->maximum(), x) < target)
            ++x;
        const int y = s->height() / 2;
        // Press on the thumb's current centre, then a single move to the target pixel and the
        // release there.
        QTest::mousePress(s, Qt::LeftButton, {},
                          QPoint(thumbCentre(axis, s->minimum(), s->maximum(), s->getPos()), y));
        QTest::mouseMove(s, QPoint(x, y));
        QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(x, y));
        QCoreApplication::sendPostedEvents();
    }
    // A left click on a band's marker of the graph.
    void pickOnGraph(int index) {
        GraphView* graph = page.graph();
        // The marker's centre in graph coordinates.
        const Point c = graph->bandSet()->filter(index)->markerRect().centre();
        // Two moves ending on the centre, so the graph gets a move event that lands on the marker
        // before the click.
        QTest::mouseMove(graph, QPoint(c.x + 1, c.y));
        QTest::mouseMove(graph, QPoint(c.x, c.y));
        QTest::mouseClick(graph, Qt::LeftButton, {}, QPoint(c.x, c.y));
        QCoreApplication::sendPostedEvents();
    }
    void touchStrip(EffectPanel& panel, int i) {
        // Clicking edit 1024 of strip i highlights that strip, as the tests below expect.
        QTest::mouseClick(panel.strip(i)->control<NumEdit>(1024), Qt::LeftButton);
        QCoreApplication::sendPostedEvents();
    }
    std::vector<std::uint8_t> block(std::size_t offset, std::size_t size) {
        std::vector<std::uint8_t> bytes;
        for (std::size_t i = 0; i < size; ++i)
            bytes.push_back(working().byte(offset + i));
        return bytes;
    }
    void setField(std::size_t offset, int width, int value) {
        // A width-2 field is written low byte first, the order that field() must read back through
        // word() for the round-trip checks to hold. For example, 1505 is stored as 225 then 5.
        working().setByte(offset, static_cast<std::uint8_t>(value & 0xFF));
        if (width == 2)
            working().setByte(offset + 1, static_cast<std::uint8_t>(value >> 8));
    }
    int field(std::size_t offset, int width) {
        return width == 2 ? working().word(offset) : working().byte(offset);
    }

    test::FakePageHost host;
    Effect_Dlg page;
};

// The page opens on Echo A. Both panels sit at (100, 0), and only the echo panel is visible. The
// echo strips are bound to Echo A with band index i, and the reverb strips to the reverb.
TEST_F(EffectPageTest, OpensOnEchoAWithTheEchoPanelAtItsPlace) {
    EXPECT_EQ(page.currentEffectChannel(), kEqEchoA);
    EXPECT_TRUE(echo().isVisible());
    EXPECT_FALSE(reverb().isVisible());
    EXPECT_EQ(echo().pos(), QPoint(100, 0));
    EXPECT_EQ(reverb().pos(), QPoint(100, 0));
    EXPECT_TRUE(page.control<BitButton>(1064)->down());
    EXPECT_FALSE(page.control<BitButton>(1065)->down());
    EXPECT_FALSE(page.control<BitButton>(1066)->down());
    EXPECT_EQ(page.graph()->channel(), kEqEchoA);
    for (int i = 0; i < EffectPanel::kStrips; ++i) {
        EXPECT_EQ(echo().strip(i)->channel(), kEqEchoA);
        EXPECT_EQ(echo().strip(i)->bandIndex(), i);
        // Strips step 58 pixels from x = 60, so strip 3 sits at (234, 5).
        EXPECT_EQ(echo().strip(i)->pos(), QPoint(60 + 58 * i, 5));
        EXPECT_EQ(reverb().strip(i)->channel(), kEqReverb);
    }
}

// Each selector shows its panel and sets the graph's channel, and only the chosen selector is
// down. Going back and forth between sub-pages covers every transition.
TEST_F(EffectPageTest, SelectorButtonsShowTheirSubPage) {
    struct Case {
        int button;
        int channel;
        bool echoShown;
    };
    const Case cases[] = {{1066, kEqReverb, false},
                          {1065, kEqEchoB, true},
                          {1064, kEqEchoA, true},
                          {1065, kEqEchoB, true},
                          {1066, kEqReverb, false}};
    for (const Case& c : cases) {
        choose(c.button);
        EXPECT_EQ(page.currentEffectChannel(), c.channel) << c.button;
        EXPECT_EQ(echo().isVisible(), c.echoShown) << c.button;
        EXPECT_EQ(reverb().isVisible(), !c.echoShown) << c.button;
        EXPECT_EQ(page.graph()->channel(), c.channel) << c.button;
        for (int id : {1064, 1065, 1066})
            EXPECT_EQ(page.control<BitButton>(id)->down(), id == c.button) << id;
    }
    // The sub-page last chosen survives a reload.
    page.refresh();
    EXPECT_TRUE(reverb().isVisible());
    EXPECT_EQ(page.currentEffectChannel(), kEqReverb);
}

// Choosing the sub-page already shown reloads nothing, redraws nothing and keeps the highlight.
TEST_F(EffectPageTest, ChoosingTheShownSubPageAgainChangesNothing) {
    // For an echo and the reverb: a byte changed behind the page's back is not picked up by
    // choosing the same sub-page again, but is picked up by refresh. The strip highlight survives
    // both.
    struct Case {
        int button;
        std::size_t block;
        int wetLabel;
    };
    const Case cases[] = {{1064, image::kEchoA, 3501}, {1066, image::kReverb, 3529}};
    for (const Case& c : cases) {
        choose(c.button);
        EffectPanel& panel = shown();
        touchStrip(panel, 2);
        ASSERT_EQ(panel.highlightedStrip(), panel.strip(2)) << c.button;
        ASSERT_EQ(page.graph()->highlight(), 2);
        const QString wetBefore = label(panel, c.wetLabel);
        // Wet volume 66 should read "66%" only after the refresh.
        working().setByte(c.block + echo::kWetVolume, 66);
        choose(c.button);
        EXPECT_EQ(label(panel, c.wetLabel), wetBefore) << c.button;
        EXPECT_EQ(panel.highlightedStrip(), panel.strip(2)) << c.button;
        EXPECT_EQ(panel.strip(2)->captionColour(), kRed);
        EXPECT_EQ(page.graph()->highlight(), 2) << c.button;
        page.refresh();
        EXPECT_EQ(label(panel, c.wetLabel), QStringLiteral("66%")) << c.button;
    }
}

// Echo B's own values fill the echo panel when it is chosen. Delay 1000 reads "100ms", gain 150
// reads "6.0", the high-pass slider sits at 90, and slope byte 4 picks list item 4. Any strip
// highlight from Echo A is dropped.
TEST_F(EffectPageTest, EchoBTakesOverTheStripsAndEveryControl) {
    EchoBlockView b = echoB(working());
    b.setByte(echo::kWetVolume, 77);
    b.setDelay(1000);
    b.eq(0).setGain(150);
    b.hpf().setFreq(90);
    b.setByte(echo::kHpf + crossover::kSlope, 4);
    touchStrip(echo(), 3);
    ASSERT_EQ(echo().highlightedStrip(), echo().strip(3));

    choose(1065);
    EXPECT_EQ(echo().targetChannel(), kEqEchoB);
    EXPECT_EQ(echo().highlightedStrip(), nullptr);
    EXPECT_EQ(echo().strip(3)->captionColour(), kBlack);
    for (int i = 0; i < EffectPanel::kStrips; ++i)
        EXPECT_EQ(echo().strip(i)->channel(), kEqEchoB);
    EXPECT_EQ(echo().strip(0)->control<NumEdit>(1022)->text(), QStringLiteral("6.0"));
    EXPECT_EQ(label(echo(), 3501), QStringLiteral("77%"));
    EXPECT_EQ(label(echo(), 3523), QStringLiteral("100ms"));
    EXPECT_EQ(position(echo(), 3602), 90);
    EXPECT_EQ(echo().control<QComboBox>(1025)->currentIndex(), 4);

    // Edits now go to Echo B only.
    const std::vector<std::uint8_t> echoABefore = block(image::kEchoA, echo::kSize);
    // Up raises wet volume 77 to 78.
    move(echo(), 3600, Act::Up);
    EXPECT_EQ(b.byte(echo::kWetVolume), 78);
    BitmapSlider* gain = echo().strip(0)->control<BitmapSlider>(1291);
    gain->setFocus();
    QTest::keyClick(gain, Qt::Key_Up);
    QCoreApplication::sendPostedEvents();
    // A strip gain slider keyed Up moves the code by one: 150 becomes 151.
    EXPECT_EQ(b.eq(0).gain(), 151);
    // On the echo panel, 1064 is the wet sign toggle rather than the Echo A selector.
    click(echo().control(1064));
    EXPECT_EQ(b.byte(echo::kWetSign), 1);
    // None of those edits may reach Echo A's block.
    EXPECT_EQ(block(image::kEchoA, echo::kSize), echoABefore);

    // And back: Echo A's own values.
    choose(1064);
    EXPECT_EQ(label(echo(), 3501), QStringLiteral("0%"));
    EXPECT_EQ(echo().strip(0)->control<NumEdit>(1022)->text(), QStringLiteral("0.0"));
    EXPECT_FALSE(echo().control<BitButton>(1064)->down());
}

// What the echo's delay group shows for stored values, out-of-range ones included.
TEST_F(EffectPageTest, EchoDelaysShowTheirStoredValues) {
    // Sliders clamp while some labels follow the stored value. Pre-delay 2000 pins the slider at
    // 150 but reads "200ms" (stored / 10). Delay is 20 stored units per position: 4999 gives
    // position 249 and "498ms", and 19 gives 0. Repeat and right pre-delay pin at 90 and 50 but
    // label the stored number. Right delay reads stored − 50 as a percent. Wet volume 255 pins at
    // 100 and reads "255%".
    struct Case {
        std::size_t offset;
        int width;
        int stored;
        int slider;
        int position;
        int labelId;
        const char* text;
    };
    const Case cases[] = {
        {echo::kPreDelay, 2, 1505, 3604, 150, 3514, "150ms"},
        {echo::kPreDelay, 2, 2000, 3604, 150, 3514, "200ms"},
        {echo::kDelay, 2, 19, 3607, 0, 3523, "0ms"},
        {echo::kDelay, 2, 4999, 3607, 249, 3523, "498ms"},
        {echo::kRepeat, 1, 200, 3606, 90, 3520, "200%"},
        {echo::kRightDelay, 2, 0, 3608, 0, 3526, "-50%"},
        {echo::kRightDelay, 2, 50, 3608, 50, 3526, "0%"},
        {echo::kRightDelay, 2, 100, 3608, 100, 3526, "50%"},
        {echo::kRightPreDelay, 2, 300, 3605, 50, 3517, "300%"},
        {echo::kWetVolume, 1, 255, 3600, 100, 3501, "255%"},
        {echo::kDryVolume, 1, 35, 3601, 35, 3504, "35%"},
    };
    for (const Case& c : cases) {
        setField(image::kEchoA + c.offset, c.width, c.stored);
        // The refresh loads the value written directly into Echo A.
        page.refresh();
        EXPECT_EQ(position(echo(), c.slider), c.position) << c.stored;
        EXPECT_EQ(label(echo(), c.labelId), QString::fromLatin1(c.text)) << c.stored;
        // Showing a value never writes it.
        EXPECT_EQ(field(image::kEchoA + c.offset, c.width), c.stored);
    }
}

// A move writes the new position times the slider's scale. Pre-delay is ×10, so 150 → 149 stores
// 1490 and End stores 1500. Delay is ×20, so 0 → 1 stores 20 and End (250) stores 5000. Repeat 200
// shows at 90, so Down stores 89. Right delay runs 0..100 and right pre-delay tops out at 50. The
// volumes store their position as is.
TEST_F(EffectPageTest, EchoSlidersStoreTheirScaledValues) {
    struct Case {
        std::size_t offset;
        int width;
        int stored; // before the move
        int slider;
        Act act;
        int target;
        int expected; // stored after the move
        int labelId;
        const char* text;
    };
    const Case cases[] = {
        {echo::kPreDelay, 2, 1505, 3604, Act::Down, 0, 1490, 3514, "149ms"},
        {echo::kPreDelay, 2, 0, 3604, Act::End, 0, 1500, 3514, "150ms"},
        {echo::kDelay, 2, 19, 3607, Act::Up, 0, 20, 3523, "2ms"},
        {echo::kDelay, 2, 0, 3607, Act::End, 0, 5000, 3523, "500ms"},
        {echo::kRepeat, 1, 200, 3606, Act::Down, 0, 89, 3520, "89%"},
        {echo::kRightDelay, 2, 60, 3608, Act::Home, 0, 0, 3526, "-50%"},
        {echo::kRightDelay, 2, 0, 3608, Act::End, 0, 100, 3526, "50%"},
        {echo::kRightPreDelay, 2, 0, 3605, Act::End, 0, 50, 3517, "50%"},
        {echo::kWetVolume, 1, 0, 3600, Act::Drag, 40, 40, 3501, "40%"},
        {echo::kDryVolume, 1, 90, 3601, Act::Drag, 0, 0, 3504, "0%"},
    };
    for (const Case& c : cases) {
        setField(image::kEchoA + c.offset, c.width, c.stored);
        page.refresh();
        move(echo(), c.slider, c.act, c.target);
        EXPECT_EQ(field(image::kEchoA + c.offset, c.width), c.expected) << c.slider;
        EXPECT_EQ(label(echo(), c.labelId), QString::fromLatin1(c.text)) << c.slider;
    }
    // Volume and delay moves leave the graph alone.
    EXPECT_EQ(page.graph()->highlight(), -1);
}

// Reverb time stores 500 per position after a move: 5 → 6 stores 3000, and 100 → 99 stores 49500.
// Pre-delay stores 20 per position and reads 2 ms per position: 39 shows at 1 as "2ms", and 2000
// shows at 100 as "200ms".
TEST_F(EffectPageTest, ReverbTimesShowAndStoreTheirScaledValues) {
    choose(1066);
    struct Case {
        std::size_t offset;
        int stored;
        int slider;
        int position;
        int labelId;
        const char* text;
        Act act;
        int expected;
        const char* movedText;
    };
    const Case cases[] = {
        {reverb::kReverbTime, 2750, 3625, 5, 3548, "250ms", Act::Up, 3000, "300ms"},
        {reverb::kReverbTime, 60000, 3625, 100, 3548, "6000ms", Act::Down, 49500, "4950ms"},
        {reverb::kPreDelay, 39, 3624, 1, 3545, "2ms", Act::Down, 0, "0ms"},
        {reverb::kPreDelay, 2000, 3624, 100, 3545, "200ms", Act::Home, 0, "0ms"},
    };
    for (const Case& c : cases) {
        setField(image::kReverb + c.offset, 2, c.stored);
        page.refresh();
        EXPECT_EQ(position(reverb(), c.slider), c.position) << c.stored;
        EXPECT_EQ(label(reverb(), c.labelId), QString::fromLatin1(c.text)) << c.stored;
        // Only keys here, so move's target defaults to 0 and is not used.
        move(reverb(), c.slider, c.act);
        EXPECT_EQ(working().word(image::kReverb + c.offset), c.expected) << c.stored;
        EXPECT_EQ(label(reverb(), c.labelId), QString::fromLatin1(c.movedText)) << c.stored;
    }
    // A wet-volume drag to 55 stores 55 and reads "55%".
    move(reverb(), 3622, Act::Drag, 55);
    EXPECT_EQ(working().byte(image::kReverb + reverb::kWetVolume), 55);
    EXPECT_EQ(label(reverb(), 3529), QStringLiteral("55%"));
}

// Each toggle shows and flips its own byte of the shown block.
TEST_F(EffectPageTest, TogglesFlipTheirOwnBytes) {
    // Toggle ids differ by panel: 1064, 1065 and 3551 on the echo panel, and 3531, 3534 and 1067
    // on the reverb panel. Byte 1 shows the button down and byte 0 shows it up.
    struct Case {
        int selector;
        std::size_t block;
        int wet, dry, bypass;
    };
    const Case cases[] = {{1064, image::kEchoA, 1064, 1065, 3551},
                          {1065, image::kEchoB, 1064, 1065, 3551},
                          {1066, image::kReverb, 3531, 3534, 1067}};
    for (const Case& c : cases) {
        working().setByte(c.block + echo::kWetSign, 0);
        working().setByte(c.block + echo::kDrySign, 1);
        // The signs are set before the choice; the refresh then loads them into the panel chosen.
        choose(c.selector);
        page.refresh();
        EffectPanel& panel = shown();
        EXPECT_FALSE(panel.control<BitButton>(c.wet)->down()) << c.selector;
        EXPECT_TRUE(panel.control<BitButton>(c.dry)->down()) << c.selector;

        click(panel.control(c.wet));
        EXPECT_EQ(working().byte(c.block + echo::kWetSign), 1);
        EXPECT_EQ(working().byte(c.block + echo::kDrySign), 1);
        EXPECT_TRUE(panel.control<BitButton>(c.wet)->down());
        click(panel.control(c.dry));
        EXPECT_EQ(working().byte(c.block + echo::kDrySign), 0);
        EXPECT_FALSE(panel.control<BitButton>(c.dry)->down());
        EXPECT_EQ(working().byte(c.block + echo::kWetSign), 1);

        // A band is highlighted on the graph first, so the bypass click can be seen to clear the
        // highlight (-1).
        pickOnGraph(1);
        click(panel.control(c.bypass));
        EXPECT_EQ(working().byte(c.block + echo::kEqBypass), 1);
        EXPECT_TRUE(panel.control<BitButton>(c.bypass)->down());
        EXPECT_EQ(page.graph()->highlight(), -1);
        click(panel.control(c.bypass));
        EXPECT_EQ(working().byte(c.block + echo::kEqBypass), 0);
    }
}

// Every crossover control of each block: a slider moved, a slope chosen and a frequency typed
// reach the block's record and its filter; the graph shows the crossover edited.
TEST_F(EffectPageTest, CrossoversEditTheShownBlockThroughTheirFilters) {
    // Slider, slope list and frequency edit ids, one set for the high side and one for the low
    // side of each panel.
    struct Side {
        int slider, slope, edit;
    };
    struct Case {
        int selector;
        int channel;
        Side high, low;
    };
    const Case cases[] = {{1064, kEqEchoA, {3602, 1025, 3508}, {3603, 3506, 3511}},
                          {1065, kEqEchoB, {3602, 1025, 3508}, {3603, 3506, 3511}},
                          {1066, kEqReverb, {3620, 3537, 3538}, {3621, 3541, 3542}}};
    for (const Case& c : cases) {
        choose(c.selector);
        EffectPanel& panel = shown();
        CKTVEQ* set = host.bandSets()->channel(c.channel);
        const std::size_t block = effectBlockOffset(c.channel);
        for (const bool high : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.selector << (high ? " high" : " low"));
            const Side& side = high ? c.high : c.low;
            // The crossover record of the side under test, at the offsets of the echo or reverb
            // block layout.
            const CrossoverView record(
                working(), block + (c.channel == kEqReverb ? (high ? reverb::kHpf : reverb::kLpf)
                                                           : (high ? echo::kHpf : echo::kLpf)));
            CFilter* filter = high ? set->highPass() : set->lowPass();
            const int index = high ? set->highPassIndex() : set->lowPassIndex();
            // Kept so that the end of the loop can prove no edit wrote the kind byte.
            const int kind = record.kind();

            // End takes the slider to code 361, the top of the crossover range. The edit and the
            // filter follow, and the graph highlights that crossover's filter.
            move(panel, side.slider, Act::End);
            EXPECT_EQ(record.freq(), 361);
            EXPECT_EQ(panel.control<NumEdit>(side.edit)->getValue(), 361);
            EXPECT_DOUBLE_EQ(filter->frequencyHz(), crossoverFrequencyHz(361));
            EXPECT_EQ(page.graph()->highlight(), index);

            auto* slope = panel.control<QComboBox>(side.slope);
            slope->setFocus();
            // End picks the last slope item, stored as 12.
            QTest::keyClick(slope, Qt::Key_End);
            EXPECT_EQ(record.slope(), 12);
            EXPECT_EQ(filter->slope(), 12);

            // A frequency typed and committed with Enter; the box keeps the focus.
            NumEdit* edit = panel.control<NumEdit>(side.edit);
            test::typeInto(*edit, "1000");
            // The typed frequency is stored as the nearest code, and the slider's position is that
            // same code.
            const int code = nearestFrequencyCode(1000.0);
            EXPECT_EQ(record.freq(), code);
            EXPECT_EQ(position(panel, side.slider), code);
            EXPECT_DOUBLE_EQ(filter->frequencyHz(), crossoverFrequencyHz(code));
            EXPECT_EQ(QApplication::focusWidget(), edit);
            // The kind byte is never touched.
            EXPECT_EQ(record.kind(), kind);
        }
    }
}

// A marker dragged on the graph reloads the frequency edit (and its slider); a band picked on
// the graph highlights its strip.
TEST_F(EffectPageTest, GraphPicksReachTheShownPanel) {
    // With Echo B chosen, picking band 4 on the graph highlights strip 4 and moves focus to that
    // strip's edit 1022.
    choose(1065);
    pickOnGraph(4);
    EXPECT_EQ(echo().highlightedStrip(), echo().strip(4));
    EXPECT_EQ(QApplication::focusWidget(), echo().strip(4)->control<NumEdit>(1022));

    GraphView* graph = page.graph();
    CFilter* lowPass = graph->bandSet()->lowPass();
    const int before = echoB(working()).lpf().freq();
    const Point c = lowPass->markerRect().centre();
    // Hover onto the low-pass marker, press, drag 120 pixels left in two steps and release. This
    // moves the crossover to a lower frequency code.
    QTest::mouseMove(graph, QPoint(c.x + 1, c.y));
    QTest::mouseMove(graph, QPoint(c.x, c.y));
    QTest::mousePress(graph, Qt::LeftButton, {}, QPoint(c.x, c.y));
    QTest::mouseMove(graph, QPoint(c.x - 60, c.y));
    QTest::mouseMove(graph, QPoint(c.x - 120, c.y));
    QTest::mouseRelease(graph, Qt::LeftButton, {}, QPoint(c.x - 120, c.y));
    QCoreApplication::sendPostedEvents();
    const int after = echoB(working()).lpf().freq();
    EXPECT_LT(after, before);
    // The low-pass edit and slider both reload the code the drag stored, while the strip highlight
    // from the pick stays.
    EXPECT_EQ(echo().control<NumEdit>(3511)->getValue(), after);
    EXPECT_EQ(position(echo(), 3603), after);
    EXPECT_EQ(echo().highlightedStrip(), echo().strip(4));
}

// The graph names its channel: the message goes to that channel's panel, shown or not.
TEST_F(EffectPageTest, GraphSelectionsAreRoutedByChannel) {
    // wParam is the channel the graph names, and band is the band index carried with it.
    struct Case {
        int wParam;
        int band;
        int echoHighlight;   // -1 none
        int reverbHighlight; // -1 none
    };
    // Reverb 3 and Echo A 5 each reach their own panel. Echo B 2 also reaches the echo panel even
    // though it shows Echo A. Music Left, the spare reverb and band 9 on Echo A change no
    // highlight, so the last ones stay at 2 and 3.
    const Case cases[] = {
        {kEqReverb, 3, -1, 3},   {kEqEchoA, 5, 5, 3},       {kEqEchoB, 2, 2, 3},
        {kEqMusicLeft, 6, 2, 3}, {kEqSpareReverb, 1, 2, 3}, {kEqEchoA, 9, 2, 3},
    };
    ASSERT_TRUE(echo().isVisible());
    for (const Case& c : cases) {
        // Posted to the page and then flushed, as the graph's own message would arrive.
        QCoreApplication::postEvent(&page,
                                    new MessageEvent(Message::GraphBandSelected, c.wParam, c.band));
        QCoreApplication::sendPostedEvents();
        EffectPanel* panels[] = {&echo(), &reverb()};
        const int expected[] = {c.echoHighlight, c.reverbHighlight};
        for (int p = 0; p < 2; ++p) {
            EQDlg* want = expected[p] < 0 ? nullptr : panels[p]->strip(expected[p]);
            EXPECT_EQ(panels[p]->highlightedStrip(), want) << c.wParam << " " << c.band;
        }
    }
    // Routing by channel never switches the shown panel.
    EXPECT_TRUE(echo().isVisible());
    EXPECT_FALSE(reverb().isVisible());
}

// Touching the highlighted strip again keeps it. Touching another strip turns that strip's caption
// red and the old one black, and a refresh keeps the new highlight.
TEST_F(EffectPageTest, TouchingStripsMovesTheRedCaption) {
    touchStrip(echo(), 1);
    touchStrip(echo(), 1);
    EXPECT_EQ(echo().highlightedStrip(), echo().strip(1));
    EXPECT_EQ(echo().strip(1)->captionColour(), kRed);
    touchStrip(echo(), 6);
    EXPECT_EQ(echo().highlightedStrip(), echo().strip(6));
    EXPECT_EQ(echo().strip(6)->captionColour(), kRed);
    EXPECT_EQ(echo().strip(1)->captionColour(), kBlack);
    // A reload keeps the highlight.
    page.refresh();
    EXPECT_EQ(echo().highlightedStrip(), echo().strip(6));
}

// EQ Reset resets the shown effect's seven bands and nothing else.
TEST_F(EffectPageTest, EqResetResetsOnlyTheShownEffectsBands) {
    // The reset button is 3550 on the echo panel and 1066 on the reverb panel.
    struct Case {
        int selector;
        std::size_t block;
        int reset;
    };
    const Case cases[] = {{1065, image::kEchoB, 3550}, {1066, image::kReverb, 1066}};
    for (const Case& c : cases) {
        // Band gains 50 + i in every effect block, so a reset of the wrong block shows up.
        for (std::size_t b : {image::kEchoA, image::kEchoB, image::kReverb})
            for (std::size_t i = 0; i < echo::kEqBands; ++i)
                working().setByte(b + i * eqband::kSize + eqband::kGain,
                                  static_cast<std::uint8_t>(50 + i));
        // Wet volume and bypass are set in the block under test to check that the reset leaves
        // them alone.
        working().setByte(c.block + echo::kWetVolume, 42);
        working().setByte(c.block + echo::kEqBypass, 1);
        choose(c.selector);
        page.refresh();
        EffectPanel& panel = shown();
        touchStrip(panel, 2);
        // Everything from kEqBypass to the end of the block, past the band records, which start at
        // the block's offset.
        const std::vector<std::uint8_t> afterEq =
            block(c.block + echo::kEqBypass, echo::kSize - echo::kEqBypass);
        click(panel.control(c.reset));
        for (std::size_t i = 0; i < echo::kEqBands; ++i) {
            const std::size_t band = c.block + i * eqband::kSize;
            // After the reset, each band holds gain 120, type 1 and Q code 10.
            EXPECT_EQ(working().byte(band + eqband::kGain), 120) << i;
            EXPECT_EQ(working().byte(band + eqband::kType), 1) << i;
            EXPECT_EQ(working().byte(band + eqband::kQ), 10) << i;
        }
        EXPECT_EQ(block(c.block + echo::kEqBypass, echo::kSize - echo::kEqBypass), afterEq);
        for (std::size_t b : {image::kEchoA, image::kEchoB, image::kReverb})
            if (b != c.block) {
                // Band 0 of each other block keeps its 50.
                EXPECT_EQ(working().byte(b + eqband::kGain), 50) << b;
            }
        // The reset clears the strip highlight and the graph highlight, and strip 0 shows "0.0"
        // again.
        EXPECT_EQ(panel.highlightedStrip(), nullptr);
        EXPECT_EQ(panel.strip(2)->captionColour(), kBlack);
        EXPECT_EQ(panel.strip(0)->control<NumEdit>(1022)->text(), QStringLiteral("0.0"));
        EXPECT_EQ(page.graph()->highlight(), -1);
    }
}

TEST_F(EffectPageTest, EasyModeLocksOnlyEachPanelsAdvancedControls) {
    struct Case {
        int selector;
        std::vector<int> lockedSliders;
        std::vector<int> lockedLabels;
        std::vector<int> freeSliders;
        std::vector<int> freeControls;
    };
    // In easy mode the echo panel locks dry volume, pre-delay, right pre-delay and right delay
    // with their labels, and the reverb panel locks slider 3623 with label 3533. All other listed
    // controls stay enabled.
    const Case cases[] = {
        {1064,
         {3601, 3604, 3605, 3608},
         {3504, 3514, 3517, 3526},
         {3600, 3602, 3603, 3606, 3607},
         {1064, 1065, 3550, 3551, 1025, 3506, 3508, 3511, 3501, 3520, 3523}},
        {1066,
         {3623},
         {3533},
         {3620, 3621, 3622, 3624, 3625},
         {3531, 3534, 1066, 1067, 3537, 3541, 3538, 3542, 3529, 3545, 3548}},
    };
    // The effect blocks before easy mode, compared again once every locked slider has been tried.
    const std::vector<std::uint8_t> effectsBefore = block(image::kEchoA, image::kSpareReverb);
    page.applyUiMode(0);
    for (const Case& c : cases) {
        choose(c.selector);
        EffectPanel& panel = shown();
        for (int id : c.lockedSliders) {
            EXPECT_FALSE(panel.control<BitmapSlider>(id)->isSliderEnabled()) << id;
            const int before = position(panel, id);
            // Neither a key nor a drag may move a locked slider.
            move(panel, id, Act::End);
            move(panel, id, Act::Drag, 1);
            EXPECT_EQ(position(panel, id), before) << id;
        }
        for (int id : c.lockedLabels)
            EXPECT_FALSE(panel.control(id)->isEnabled()) << id;
        for (int id : c.freeSliders)
            EXPECT_TRUE(panel.control<BitmapSlider>(id)->isSliderEnabled()) << id;
        for (int id : c.freeControls)
            EXPECT_TRUE(panel.control(id)->isEnabled()) << id;
    }
    EXPECT_EQ(block(image::kEchoA, image::kSpareReverb), effectsBefore);
    // The free ones still move.
    choose(1064);
    // A free slider still writes in easy mode: delay End stores 5000, and reverb pre-delay End
    // stores 2000.
    move(echo(), 3607, Act::End);
    EXPECT_EQ(echoA(working()).delay(), 5000);
    choose(1066);
    move(reverb(), 3624, Act::End);
    EXPECT_EQ(reverbBlock(working()).preDelay(), 2000);
    // Full mode enables the locked sliders and their label again.
    page.applyUiMode(1);
    for (int id : {3601, 3604, 3605, 3608})
        EXPECT_TRUE(echo().control<BitmapSlider>(id)->isSliderEnabled()) << id;
    EXPECT_TRUE(reverb().control<BitmapSlider>(3623)->isSliderEnabled());
    EXPECT_TRUE(reverb().control(3533)->isEnabled());
}

TEST_F(EffectPageTest, TextsFollowTheLanguage) {
    struct Case {
        // Picks the widget that owns the control: the page or one of its panels.
        QWidget* (*where)(Effect_Dlg&);
        int id;
        const char* english;
        const char* chinese;
    };
    // Lambdas without captures convert to the plain function pointers the table holds.
    auto hostPage = [](Effect_Dlg& p) -> QWidget* { return &p; };
    auto echoOf = [](Effect_Dlg& p) -> QWidget* { return p.echoPanel(); };
    auto reverbOf = [](Effect_Dlg& p) -> QWidget* { return p.reverbPanel(); };
    const Case cases[] = {
        {hostPage, 1064, "EchoA", "回声A"},
        {hostPage, 1066, "Reverb", "混响"},
        {echoOf, 3500, "Echo Wet Volume", "回声音量"},
        {echoOf, 3516, "Echo Right PreDelay", "右通道预延时"},
        {echoOf, 3510, "Echo LPF", "回声低通"},
        {echoOf, 1399, "Gain(dB)", "增益(dB)"},
        {echoOf, 3550, "EQ Reset", "EQ重置"},
        {echoOf, 3551, "EQ pass", "EQ pass"},
        {reverbOf, 3547, "Reverb Time", "混响时间"},
        {reverbOf, 3536, "HPF", "高通"},
        {reverbOf, 3540, "LPF", "低通"},
        {reverbOf, 1405, "Q", "Q值"},
        {reverbOf, 1066, "EQ Reset", "EQ重置"},
    };
    auto text = [this](const Case& c) {
        // The id is looked up in the widget the case picks, since ids repeat between the page and
        // its panels.
        return controlText(static_cast<PageDlg*>(c.where(page))->control(c.id));
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(c), QString::fromUtf8(c.english)) << c.id;
    // Language 1 gives the second text of each case once refreshTexts has run.
    host.language = 1;
    page.refreshTexts();
    for (const Case& c : cases)
        EXPECT_EQ(text(c), QString::fromUtf8(c.chinese)) << c.id;
}

// No control covers another, the panels stay clear of the graph, nothing leaves the page.
TEST_F(EffectPageTest, NoControlCoversAnotherOrTheGraph) {
    // For each panel: it stays clear of the graph, lies within the page, overlaps no selector
    // button, and none of its own controls covers another.
    const QRect graph = page.graph()->geometry();
    for (int selector : {1064, 1066}) {
        choose(selector);
        EffectPanel& panel = shown();
        EXPECT_FALSE(panel.geometry().intersects(graph)) << selector;
        EXPECT_TRUE(page.rect().contains(panel.geometry())) << selector;
        for (int id : {1064, 1065, 1066})
            EXPECT_FALSE(panel.geometry().intersects(page.control(id)->geometry())) << id;
        test::expectNoControlCovers(panel);
    }
}

} // namespace
} // namespace kesmo
