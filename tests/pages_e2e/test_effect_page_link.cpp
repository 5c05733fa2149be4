/*
 * Works the Effect tab's three sub-pages, the two echo blocks and the reverb, in the connected
 * window. Selector buttons switch sub-pages. shown() picks the reverb panel or the echo panel from
 * the page's current effect channel, so tests must call it again after each choose(). Edits are
 * made with keys on a slider and on a strip control, checked in the editor's copy and then on the
 * simulator. Another test seeds the simulator and reads the panels back, and a parameterized test
 * saves a screenshot of each sub-page in both languages.
 */
#include "controls/BitButton.h"
#include "controls/Edit_Static.h"
#include "controls/EnTabCtrl.h"
#include "controls/FontStatic.h"
#include "pages/EQDlg.h"
#include "pages/Echo_Dlg.h"
#include "pages/Effect_Dlg.h"
#include "pages/Rev_Dlg.h"
#include "shell/Show_Dlg.h"
#include "tests/pages_e2e/ConnectedWindowTest.h"
#include "tests/shell/ShellTestSupport.h"

#include <QComboBox>
#include <cstdlib>
#include <gtest/gtest.h>

namespace kesmo::test {
namespace {

using namespace layout;

// Index of the Effect tab, passed to openTab and page().
constexpr int kEffectTab = 3;

// The Effect tab of the real main window, connected to the simulator and read out.
class EffectPageLinkTest : public test::ConnectedWindowTest {
protected:
    void open(int languageMode = 0) {
        openTab(kEffectTab, languageMode);
        page = static_cast<Effect_Dlg*>(window->page(kEffectTab));
    }
    void choose(int selectorId) {
        QTest::mouseClick(page->control(selectorId), Qt::LeftButton);
        QCoreApplication::sendPostedEvents();
    }
    // The echo panel serves Echo A and Echo B alike; only the reverb channel has a panel of its
    // own.
    EffectPanel& shown() {
        if (page->currentEffectChannel() == kEqReverb)
            return *page->reverbPanel();
        return *page->echoPanel();
    }
    void key(QWidget* control, Qt::Key k) {
        // Focus first, so the key goes to this control.
        control->setFocus();
        QTest::keyClick(control, k);
        QCoreApplication::sendPostedEvents();
    }

    Effect_Dlg* page = nullptr;
};

// On each sub-page a time slider and a band gain reach the device's block.
TEST_F(EffectPageLinkTest, AnEditOnEachSubPageReachesTheDevice) {
    open();
    struct Case {
        int selector;
        std::size_t block;
        int slider;
        std::size_t offset; // of a 16-bit field
        int expected;
    };
    // End moves each slider to the end of its travel. The expected values are what that end writes
    // into the field: 5000 for the Echo B delay, 50000 for the reverb time, 1500 for the Echo A
    // pre-delay.
    const Case cases[] = {
        {1065, image::kEchoB, 3607, echo::kDelay, 5000},
        {1066, image::kReverb, 3625, reverb::kReverbTime, 50000},
        {1064, image::kEchoA, 3604, echo::kPreDelay, 1500},
    };
    for (const Case& c : cases) {
        choose(c.selector);
        EffectPanel& panel = shown();
        ASSERT_TRUE(panel.isVisible()) << c.selector;
        key(panel.control(c.slider), Qt::Key_End);
        const std::size_t at = c.block + c.offset;
        // The 16-bit field sits low byte first. 5000 is 0x1388, so the device should hold 0x88 at
        // `at` and 0x13 at `at + 1`.
        ASSERT_EQ(working().word(at), c.expected);
        EXPECT_TRUE(waitFor([&] {
            const sim::DeviceState d = device();
            return d.working[at] == (c.expected & 0xFF) && d.working[at + 1] == (c.expected >> 8);
        })) << c.selector;

        EQDlg* strip = panel.strip(1);
        // The second band record of the block's EQ. The offset uses echo::kEq for the reverb block
        // too.
        const std::size_t band = c.block + echo::kEq + eqband::kSize;
        const int gain = working().byte(band + eqband::kGain);
        // Up on control 1291 raises the band's gain code by exactly 1.
        key(strip->control(1291), Qt::Key_Up);
        EXPECT_EQ(working().byte(band + eqband::kGain), gain + 1);
        EXPECT_TRUE(waitFor([&] { return deviceHolds(band, eqband::kSize); })) << c.selector;
    }
    // Nothing else moved on either side.
    ASSERT_TRUE(waitFor([&] { return deviceHolds(0, kModeImageSize); }));
    // No message box was raised.
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(EffectPageLinkTest, TheEchoBlocksAndTheReverbArriveFromTheDevice) {
    sim.engine.modifyState([](sim::DeviceState& d) {
        d.working[image::kEchoB + echo::kRepeat] = 200;
        // 2750 is split low byte first: 190 at the field and 10 after it.
        d.working[image::kReverb + reverb::kReverbTime] = 2750 & 0xFF;
        d.working[image::kReverb + reverb::kReverbTime + 1] = 2750 >> 8;
        d.working[image::kReverb + reverb::kDrySign] = 1;
    });
    open();
    choose(1065);
    EXPECT_EQ(shown().control<BitmapSlider>(3606)->getPos(), 90);
    EXPECT_EQ(shown().control<Edit_Static>(3520)->text(), QStringLiteral("200%"));
    choose(1066);
    EXPECT_EQ(shown().control<BitmapSlider>(3625)->getPos(), 5);
    EXPECT_EQ(shown().control<Edit_Static>(3548)->text(), QStringLiteral("250ms"));
    // Dry sign 1 shows as button 3534 down and 3531 up.
    EXPECT_TRUE(shown().control<BitButton>(3534)->down());
    EXPECT_FALSE(shown().control<BitButton>(3531)->down());
    // Shown, not written: the device keeps its values.
    EXPECT_EQ(device().working[image::kEchoB + echo::kRepeat], 200);
}

// With KESMO_SHOT_DIR set: the connected window on each effect sub-page.
class EffectPageScreenshot : public EffectPageLinkTest,
                             public ::testing::WithParamInterface<int> {};

TEST_P(EffectPageScreenshot, OnEachSubPage) {
    const char* dir = std::getenv("KESMO_SHOT_DIR");
    if (dir == nullptr)
        GTEST_SKIP() << "KESMO_SHOT_DIR not set";
    const int languageMode = GetParam();
    // Seeds all three blocks through the echo offsets. Adding b % 7 to each gain makes the blocks'
    // curves differ slightly.
    sim.engine.modifyState([](sim::DeviceState& d) {
        const std::uint8_t gains[echo::kEqBands] = {126, 132, 116, 110, 124, 130, 118};
        for (std::size_t b : {image::kEchoA, image::kEchoB, image::kReverb}) {
            for (std::size_t i = 0; i < echo::kEqBands; ++i) {
                const std::size_t band = b + echo::kEq + i * eqband::kSize;
                d.working[band + eqband::kType] = 1;
                d.working[band + eqband::kGain] = static_cast<std::uint8_t>(gains[i] + b % 7);
            }
            d.working[b + echo::kHpf + crossover::kFreq] = 40;
            d.working[b + echo::kHpf + crossover::kSlope] = 4;
            d.working[b + echo::kLpf + crossover::kSlope] = 9;
            d.working[b + echo::kWetVolume] = 80;
            d.working[b + echo::kDryVolume] = 100;
            d.working[b + echo::kDrySign] = 1;
            d.working[b + echo::kPreDelay] = 200;
        }
        // The Echo A delay bytes 0x10, 0x0E make the word 0x0E10, which is 3600. The reverb time
        // bytes 0x64, 0x19 below make 0x1964, which is 6500.
        d.working[image::kEchoA + echo::kDelay] = 0x10;
        d.working[image::kEchoA + echo::kDelay + 1] = 0x0E;
        d.working[image::kEchoA + echo::kRepeat] = 60;
        d.working[image::kEchoA + echo::kRightDelay] = 70;
        d.working[image::kReverb + reverb::kReverbTime] = 0x64;
        d.working[image::kReverb + reverb::kReverbTime + 1] = 0x19;
    });
    open(languageMode);
    struct Shot {
        int selector;
        const char* name;
    };
    for (const Shot& shot : {Shot{1064, "echoa"}, Shot{1065, "echob"}, Shot{1066, "reverb"}}) {
        choose(shot.selector);
        // Gives control 1024 on strip 2 focus and a click before each shot.
        shown().strip(2)->control<QWidget>(1024)->setFocus();
        QTest::mouseClick(shown().strip(2)->control(1024), Qt::LeftButton);
        QCoreApplication::sendPostedEvents();
        // Each shot must show a live link.
        ASSERT_NE(linkState().connected, 0);
        const QString file =
            QStringLiteral("%1/effects-%2-%3.png")
                .arg(QString::fromLocal8Bit(dir), QString::fromLatin1(shot.name),
                     languageMode == 0 ? QStringLiteral("english") : QStringLiteral("chinese"));
        EXPECT_TRUE(window->grab().save(file));
    }
}

// Language modes 0 and 1; 0 gives the "english" file names.
INSTANTIATE_TEST_SUITE_P(Languages, EffectPageScreenshot, ::testing::Values(0, 1));

} // namespace
} // namespace kesmo::test
