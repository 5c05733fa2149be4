/*
 * Opens the output tabs (Rear and SUB) of the real main window connected to the simulator, and
 * checks which scene's output blocks receive the edits. OutputPagesLinkTest adds open, click and
 * drag helpers to ConnectedWindowTest, each of which flushes posted events. blockOf turns a scene
 * and a memory index into a block offset. Tests set image::kSceneSelect on the device or click a
 * scene button, make edits, then compare device and working bytes block by block. Under scene 0 no
 * edit may change the working image, and only meter polls may be sent. A parameterised test saves
 * the Rear and SUB pages per language.
 */
#include "controls/BitButton.h"
#include "controls/EnTabCtrl.h"
#include "controls/FontStatic.h"
#include "controls/NumEdit.h"
#include "filters/CFStatic.h"
#include "filters/KTVEQ.h"
#include "pages/EQDlg.h"
#include "pages/MainDlg.h"
#include "shell/Show_Dlg.h"
#include "tests/pages/PageTestSupport.h"
#include "tests/pages_e2e/ConnectedWindowTest.h"
#include "tests/shell/ShellTestSupport.h"

#include <QComboBox>
#include <cstdlib>
#include <gtest/gtest.h>

namespace kesmo::test {
namespace {

using namespace layout;

// Tab indices given to openTab; open checks that the page's group equals them.
constexpr int kSubTab = 6, kRearTab = 7;
// Block indices in memory order, which differs from tab order: the SUB tab is 6 but its block is
// index 3.
constexpr int kRearL = 4, kRearR = 5, kSub = 3; // memory order
// Codes of the two meter polls; under scene 0 these are the only frames the test allows.
constexpr std::uint8_t kMeterLevels = 12, kMeterLimits = 24;

// Scene first, then memory index; for example blockOf(3, kRearR) is Rear R's block in scene 3.
std::size_t blockOf(int scene, int index) {
    return outputChannelOffset(scene, index);
}

// An output tab of the real main window, connected to the simulator and read out.
class OutputPagesLinkTest : public ConnectedWindowTest {
protected:
    // ASSERT_NO_FATAL_FAILURE stops the test if openTab failed, before page is used. The
    // static_cast takes the tab page to be a MainDlg.
    void open(int tab, int languageMode = 0) {
        ASSERT_NO_FATAL_FAILURE(openTab(tab, languageMode));
        page = static_cast<MainDlg*>(window->page(tab));
        ASSERT_TRUE(page->isVisible());
        ASSERT_EQ(page->group(), tab);
    }
    // Flushing after the click applies the effects it posted before the next step or check.
    void click(int id) {
        QTest::mouseClick(page->control(id), Qt::LeftButton);
        QCoreApplication::sendPostedEvents();
    }
    // The argument is a strip index on the page, which is also the band index, as the offset used
    // with raiseGain(3) below shows.
    void raiseGain(int strip) { raiseStripGain(*page->strip(strip)); }
    void drag(int id, int position) { dragPageSlider(*page->control<BitmapSlider>(id), position); }

    // Set by open; stays null until a tab has been opened.
    MainDlg* page = nullptr;
};

// The device runs "Decode": the page edits scene 3 and the device takes the edits there.
TEST_F(OutputPagesLinkTest, EditsReachTheEditedSceneOfTheDevice) {
    // Scene select 3 is set on the device before the window opens, so the page starts on that
    // scene with button 3710 down.
    sim.engine.modifyState([](sim::DeviceState& d) { d.working[image::kSceneSelect] = 3; });
    open(kRearTab);
    EXPECT_TRUE(page->control<BitButton>(3710)->down());
    // 3702 is the click the screenshot test uses to show Rear R of the pair; the checks below read
    // the right block.
    click(3702);
    const std::size_t right = blockOf(3, kRearR), left = blockOf(3, kRearL);
    drag(3720, 160);
    raiseGain(3);
    drag(3725, 20);
    click(3706);
    // Offset of band 4's (index 3) gain inside one output block, matching raiseGain(3).
    const std::size_t gain = output::kEq + 3 * eqband::kSize + eqband::kGain;
    EXPECT_EQ(working().byte(right + gain), 180);
    EXPECT_EQ(working().byte(right + output::kMute), 1);
    ASSERT_TRUE(waitFor([&] {
        // The right block must match in full, but the left block only in its first kLimitRatio + 1
        // bytes, where its limit level is read below.
        return deviceHolds(right, output::kSize) && deviceHolds(left, output::kLimitRatio + 1);
    }));
    const sim::DeviceState d = device();
    EXPECT_EQ(d.working[right + gain], 180);
    EXPECT_EQ(d.working[right + output::kMusicLevel], working().byte(right + output::kMusicLevel));
    // The inequality checks make sure each equality above is not just two zeros.
    EXPECT_NE(d.working[right + output::kMusicLevel], 0);
    EXPECT_EQ(d.working[left + output::kLimitLevel], working().byte(left + output::kLimitLevel));
    EXPECT_NE(d.working[left + output::kLimitLevel], 0);
    // Scene 1 was not touched on either side.
    for (std::size_t i = 0; i < output::kSize; ++i)
        EXPECT_EQ(d.working[blockOf(1, kRearR) + i], working().byte(blockOf(1, kRearR) + i)) << i;
    // Scene 1's Rear R band 4 keeps the flat 120, so the gain edit went only to scene 3.
    EXPECT_EQ(d.working[blockOf(1, kRearR) + gain], 120);
}

// Clicking 3709 moves the device to scene 2. The mute and strip 0's gain that follow must land in
// scene 2's Rear L block, while scene 1 keeps 0 and 120.
TEST_F(OutputPagesLinkTest, DiscoIsDeliveredAndEditsThenLandInSceneTwo) {
    open(kRearTab);
    // The simulator starts in scene 1.
    ASSERT_EQ(device().working[image::kSceneSelect], 1);
    click(3709);
    // Waiting for the device to reach scene 2 before editing ties the edits to scene 2.
    ASSERT_TRUE(waitFor([&] { return device().working[image::kSceneSelect] == 2; }));
    click(3705);
    raiseGain(0);
    const std::size_t left = blockOf(2, kRearL);
    // Band 1's (index 0) gain inside an output block.
    const std::size_t gain = output::kEq + eqband::kGain;
    ASSERT_TRUE(waitFor([&] {
        const sim::DeviceState d = device();
        return d.working[left + output::kMute] == 1 && d.working[left + gain] == 180;
    }));
    EXPECT_EQ(device().working[blockOf(1, kRearL) + output::kMute], 0);
    EXPECT_EQ(device().working[blockOf(1, kRearL) + gain], 120);
    EXPECT_TRUE(deviceHolds(left, output::kSize));
}

// After 3707 the device's scene select is 0. From then on, every click, slider drag and graph drag
// must leave the working image unchanged, and only meter polls may be sent.
TEST_F(OutputPagesLinkTest, UnderAutoNothingCanBeEditedAndNothingIsSent) {
    open(kRearTab);
    click(3707);
    ASSERT_TRUE(waitFor([&] { return device().working[image::kSceneSelect] == 0; }));
    // The synchroniser has nothing left to send once it polls the meters again.
    const std::size_t polls = sim.engine.count(kMeterLevels) + sim.engine.count(kMeterLimits);
    // More than two further polls after the count taken above; only then are the frames cleared.
    ASSERT_TRUE(waitFor([&] {
        return sim.engine.count(kMeterLevels) + sim.engine.count(kMeterLimits) > polls + 2;
    }));
    sim.engine.clearFrames();
    // Snapshot of the first kModeImageSize bytes of the working image, to compare after the edits.
    std::vector<std::uint8_t> before(kModeImageSize);
    for (std::size_t i = 0; i < kModeImageSize; ++i)
        before[i] = working().byte(i);

    for (int id : {3705, 3706, 3750, 3704, 3703, 3700})
        click(id);
    drag(3720, 150);
    drag(3725, 10);
    // A large position on slider 3729, as far from its current value as the test goes.
    drag(3729, 900);
    raiseGain(2);
    GraphView* graph = page->graph();
    // Drags band 5's marker (filter index 4) 40 px right and 40 px up.
    const Point c = graph->bandSet()->filter(4)->markerRect().centre();
    QTest::mouseMove(graph, QPoint(c.x + 1, c.y));
    QTest::mouseMove(graph, QPoint(c.x, c.y));
    QTest::mousePress(graph, Qt::LeftButton, {}, QPoint(c.x, c.y));
    QTest::mouseMove(graph, QPoint(c.x + 40, c.y - 40));
    QTest::mouseRelease(graph, Qt::LeftButton, {}, QPoint(c.x + 40, c.y - 40));
    QCoreApplication::sendPostedEvents();

    // ASSERT, so the first changed byte is reported and the test stops there.
    for (std::size_t i = 0; i < kModeImageSize; ++i)
        ASSERT_EQ(working().byte(i), before[i]) << "byte " << i;
    const std::size_t after = sim.engine.count(kMeterLevels) + sim.engine.count(kMeterLimits);
    // Waits for three more polls after the edits, so that any edit frame queued by them would have
    // been sent by now.
    ASSERT_TRUE(waitFor([&] {
        return sim.engine.count(kMeterLevels) + sim.engine.count(kMeterLimits) > after + 2;
    }));
    // Every frame since the clear must be one of the two meter polls.
    for (const sim::ReceivedFrame& f : sim.engine.frames())
        EXPECT_TRUE(f.code == kMeterLevels || f.code == kMeterLimits) << int{f.code};
}

// With KESMO_SHOT_DIR set: the Rear page (a pair, Rear R shown) and the SUB page of the
// connected window.
struct ShotCase {
    // Tab index passed to open; kRearTab also triggers the 3702 click.
    int tab;
    // Used in the file name and, with the language, in the generated test name.
    const char* name;
    // 0 gives "english" in the file name; any other value gives "chinese".
    int languageMode;
};

class OutputPagesScreenshot : public OutputPagesLinkTest,
                              public ::testing::WithParamInterface<ShotCase> {};

// Reads KESMO_SHOT_DIR directly and builds its own file name, instead of calling shotFile.
TEST_P(OutputPagesScreenshot, ConnectedToTheDevice) {
    const char* dir = std::getenv("KESMO_SHOT_DIR");
    if (dir == nullptr)
        GTEST_SKIP() << "KESMO_SHOT_DIR not set";
    const ShotCase& shot = GetParam();
    // Fills scene 1's Rear R and SUB blocks with band types, gains and levels, and gives Rear L
    // and SUB limiter and delay settings, so each page shows non-default values.
    sim.engine.modifyState([](sim::DeviceState& d) {
        const std::uint8_t gains[output::kEqBands] = {132, 126, 118, 114, 120,
                                                      124, 128, 122, 116, 126};
        for (int index : {kRearR, kSub}) {
            const std::size_t block = blockOf(1, index);
            for (std::size_t i = 0; i < output::kEqBands; ++i) {
                // Sets every band's type byte to 1 in both blocks.
                d.working[block + output::kEq + i * eqband::kSize + eqband::kType] = 1;
                d.working[block + output::kEq + i * eqband::kSize + eqband::kGain] = gains[i];
            }
            d.working[block + output::kMusicLevel] = 100;
            d.working[block + output::kMicLevel] = 80;
            d.working[block + output::kEchoALevel] = 60;
            d.working[block + output::kEchoBLevel] = 60;
            d.working[block + output::kReverbLevel] = 45;
            d.working[block + output::kMicSign] = 1;
        }
        d.working[blockOf(1, kRearR) + output::kHpf + crossover::kSlope] = 4;
        d.working[blockOf(1, kRearR) + output::kHpf + crossover::kFreq] = 60;
        d.working[blockOf(1, kSub) + output::kLpf + crossover::kSlope] = 9;
        d.working[blockOf(1, kSub) + output::kLpf + crossover::kFreq] = 120;
        // Clears the byte after SUB's low-pass frequency.
        d.working[blockOf(1, kSub) + output::kLpf + crossover::kFreq + 1] = 0;
        for (int index : {kRearL, kSub}) {
            const std::size_t block = blockOf(1, index);
            d.working[block + output::kLimitLevel] = 26;
            d.working[block + output::kLimitAttack] = 6;
            d.working[block + output::kLimitRelease] = 3;
            d.working[block + output::kLimitRatio] = 10;
            // Read low byte first, 0x2C and 0x01 make 300, which the comment gives as 30.0 ms; the
            // delay counts tenths of a millisecond.
            d.working[block + output::kDelay] = 0x2C; // 30.0 ms
            d.working[block + output::kDelay + 1] = 0x01;
        }
        // Only Rear R's low delay byte is set: 0xC8 is 200 tenths, the 20.0 ms of the comment.
        d.working[blockOf(1, kRearR) + output::kDelay] = 0xC8; // 20.0 ms
        d.working[blockOf(1, kRearR) + output::kMute] = 1;
    });
    open(shot.tab, shot.languageMode);
    // The Rear tab is a pair, and this click shows Rear R, as the screenshot description says.
    if (shot.tab == kRearTab)
        click(3702);
    ASSERT_NE(linkState().connected, 0);
    // For example, outputs-rear-english.png in the KESMO_SHOT_DIR directory.
    const QString file =
        QStringLiteral("%1/outputs-%2-%3.png")
            .arg(QString::fromLocal8Bit(dir), QString::fromLatin1(shot.name),
                 shot.languageMode == 0 ? QStringLiteral("english") : QStringLiteral("chinese"));
    EXPECT_TRUE(window->grab().save(file));
}

INSTANTIATE_TEST_SUITE_P(Pages, OutputPagesScreenshot,
                         ::testing::Values(ShotCase{kRearTab, "rear", 0},
                                           ShotCase{kRearTab, "rear", 1},
                                           ShotCase{kSubTab, "sub", 0},
                                           ShotCase{kSubTab, "sub", 1}),
                         [](const ::testing::TestParamInfo<ShotCase>& param) {
                             // The suffix keeps the four instance names distinct, for example
                             // rearEnglish and subChinese.
                             return std::string(param.param.name) +
                                    (param.param.languageMode == 0 ? "English" : "Chinese");
                         });

} // namespace
} // namespace kesmo::test
