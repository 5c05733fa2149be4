/*
 * Widget tests for MainDlg's output tabs, Main, Center, Sub and Rear, each showing one channel of
 * its pair or its single channel. The OutputPageTest fixture builds the page on a fake host and
 * opens the Rear tab the way the main window does. It offers helpers that click, drag, press keys
 * and type, plus snapshots of the whole working image. OutputPageEdits drives tables of EditCase,
 * each an action with the byte range it may change in one channel's block of a scene. A case
 * passes only if something changed and every changed byte lies in that range. Other tests check
 * linking, reset, scenes, modes, labels and highlights against the working image, the mirror and
 * the band objects.
 */
#include "controls/BitButton.h"
#include "controls/BitmapSlider.h"
#include "controls/Edit_Static.h"
#include "controls/NumEdit.h"
#include "filters/BandSets.h"
#include "filters/CFStatic.h"
#include "filters/KTVEQ.h"
#include "pages/EQDlg.h"
#include "pages/MainDlg.h"
#include "resources/Skin.h"
#include "tests/pages/ChannelPageTestSupport.h"
#include "tests/pages/PageTestApp.h"
#include "tests/pages/PageTestSupport.h"

#include <QComboBox>
#include <QGroupBox>
#include <QTest>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace kesmo {
namespace {

using namespace layout;

// Tab numbers passed to open and stored in host.page.
constexpr int kMainTab = 4, kCenterTab = 5, kSubTab = 6, kRearTab = 7;
// Output channel numbers, compared with shownChannel and turned into image offsets by blockOf.
constexpr int kMainL = 8, kMainR = 9, kCenter = 10, kSub = 11, kRearL = 12, kRearR = 13;

// Start of a channel's block in a scene. The channel number becomes an output index by subtracting
// kEqOutputFirst before outputChannelOffset is asked.
std::size_t blockOf(int scene, int channel) {
    return outputChannelOffset(scene, channel - kEqOutputFirst);
}

// Every control that edits the model.
constexpr int kEditingButtons[] = {3700, 3703, 3704, 3705, 3706, 3750, 3751, 3752, 3753, 3754};
// Sliders whose drags or keys write the image. The Auto test expects every one disabled there and
// enabled again under Disco.
constexpr int kEditingSliders[] = {3720, 3721, 3722, 3723, 3724, 3725, 3726,
                                   3727, 3728, 3729, 3730, 3731, 3732};
// Boxes that take typed values, checked the same way as the buttons and sliders.
constexpr int kEditingFields[] = {1025, 1026, 1287, 1290};

// Public: the tables of cases act on the page through it.
class OutputPageTest : public testing::Test {
public:
    // The page is shown and exposed before any test runs, so QTest input reaches laid-out widgets.
    // Every test starts on the Rear tab.
    OutputPageTest() : page(host, nullptr) {
        page.refreshTexts();
        open(kRearTab);
        page.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&page));
    }

    // What the main window does on a switch to an output tab.
    void open(int tab) {
        // Same order as the main window: the tab is recorded on the host, its group is shown,
        // values are refreshed, and the mode's locks are applied last.
        host.page = tab;
        page.showGroup(tab);
        page.refresh();
        page.applyUiMode(host.mode);
    }
    ModeImage& working() { return host.store().working; }
    ModeImage& mirror() { return host.store().mirror; }
    BitmapSlider* slider(int id) { return page.control<BitmapSlider>(id); }
    QString label(int id) { return page.control<Edit_Static>(id)->text(); }
    bool down(int id) { return page.control<BitButton>(id)->down(); }
    void click(int id) {
        QTest::mouseClick(page.control(id), Qt::LeftButton);
        QCoreApplication::sendPostedEvents();
    }
    void key(int id, Qt::Key k) {
        // The control is focused before the key is sent, so a slider or combo box takes it as
        // keyboard input; End and Home move to its ends.
        page.control(id)->setFocus();
        QTest::keyClick(page.control(id), k);
        QCoreApplication::sendPostedEvents();
    }
    void drag(int id, int position) { test::dragPageSlider(*slider(id), position); }
    // The widget must be a NumEdit. Clicking focuses it, selectAll lets the typed text replace the
    // old value, and Return commits. The flush delivers the page's posted messages before the test
    // reads the image.
    void type(QWidget* edit, const char* text) {
        QTest::mouseClick(edit, Qt::LeftButton);
        static_cast<NumEdit*>(edit)->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(text));
        QTest::keyClick(edit, Qt::Key_Return);
        QCoreApplication::sendPostedEvents();
    }
    // Types into the strip's box 1022, the gain box, whose value lands in the gain byte of the
    // band the strip shows.
    void typeGain(int strip, const char* text) {
        type(page.strip(strip)->control<NumEdit>(1022), text);
    }
    // Copies the whole working image byte by byte, for a later changedSince.
    std::vector<std::uint8_t> snapshot() {
        std::vector<std::uint8_t> bytes(kModeImageSize);
        for (std::size_t i = 0; i < kModeImageSize; ++i)
            bytes[i] = working().byte(i);
        return bytes;
    }
    // Lists the offsets whose byte differs from the snapshot; before must hold kModeImageSize
    // bytes.
    std::vector<std::size_t> changedSince(const std::vector<std::uint8_t>& before) {
        std::vector<std::size_t> changed;
        for (std::size_t i = 0; i < kModeImageSize; ++i)
            if (working().byte(i) != before[i])
                changed.push_back(i);
        return changed;
    }

    test::FakePageHost host;
    MainDlg page;
};

// An action on the page and the bytes it may change: `width` bytes at `rel` of a channel's
// block in the edited scene.
struct EditCase {
    const char* what;
    // Runs on the fixture, so a case can use its helpers and its page.
    std::function<void(OutputPageTest&)> act;
    // Output channel number; its block in the scene is found with blockOf.
    int channel;
    std::size_t rel;
    std::size_t width;
};

class OutputPageEdits : public OutputPageTest {
protected:
    // Takes a snapshot, runs the action and requires at least one changed byte, each in [first,
    // first + width). For "EQ band 3 gain" in scene 1, rel is 11 + 2 * 5 + 2 = 23 and width is 1,
    // so only blockOf(1, kRearR) + 23 may change.
    void expectEdits(const EditCase& c, int scene) {
        const std::vector<std::uint8_t> before = snapshot();
        c.act(*this);
        const std::vector<std::size_t> changed = changedSince(before);
        ASSERT_FALSE(changed.empty()) << c.what;
        const std::size_t first = blockOf(scene, c.channel) + c.rel;
        for (std::size_t offset : changed)
            EXPECT_TRUE(offset >= first && offset < first + c.width)
                << c.what << " changed byte " << offset << ", expected " << first << ".."
                << first + c.width - 1;
    }
};

// Run with Rear R shown: the limiter rows and L mute still name kRearL, and every other row names
// kRearR. The EQ row gives the gain offset as 11 + strip * 5 + 2, and the delays are two-byte
// words.
const EditCase kRearRightCases[] = {
    {"limit level", [](OutputPageTest& t) { t.drag(3725, 30); }, kRearL, 62, 1},
    {"attack", [](OutputPageTest& t) { t.drag(3726, 12); }, kRearL, 63, 1},
    {"release", [](OutputPageTest& t) { t.drag(3727, 5); }, kRearL, 64, 1},
    {"ratio", [](OutputPageTest& t) { t.drag(3728, 25); }, kRearL, 65, 1},
    {"L mute", [](OutputPageTest& t) { t.click(3705); }, kRearL, output::kMute, 1},
    {"R mute", [](OutputPageTest& t) { t.click(3706); }, kRearR, output::kMute, 1},
    {"left delay", [](OutputPageTest& t) { t.key(3729, Qt::Key_End); }, kRearL, 74, 2},
    {"right delay", [](OutputPageTest& t) { t.key(3730, Qt::Key_End); }, kRearR, 74, 2},
    {"music level", [](OutputPageTest& t) { t.drag(3720, 150); }, kRearR, 1, 1},
    {"music sign", [](OutputPageTest& t) { t.click(3750); }, kRearR, 2, 1},
    {"mic level", [](OutputPageTest& t) { t.drag(3721, 50); }, kRearR, 3, 1},
    {"reverb sign", [](OutputPageTest& t) { t.click(3754); }, kRearR, 10, 1},
    {"EQ band 3 gain", [](OutputPageTest& t) { t.typeGain(2, "6"); }, kRearR, 11 + 2 * 5 + 2, 1},
    {"EQ Pass", [](OutputPageTest& t) { t.click(3704); }, kRearR, output::kEqBypass, 1},
    {"HPF slider", [](OutputPageTest& t) { t.drag(3731, 120); }, kRearR, output::kHpf + 1, 2},
    {"HPF typed", [](OutputPageTest& t) { t.type(t.page.control(1287), "1000"); }, kRearR,
     output::kHpf + 1, 2},
    {"LPF slope", [](OutputPageTest& t) { t.key(1026, Qt::Key_End); }, kRearR, output::kLpf + 3, 1},
    {"HPF slope", [](OutputPageTest& t) { t.key(1025, Qt::Key_End); }, kRearR, output::kHpf + 3, 1},
    {"echo B level", [](OutputPageTest& t) { t.drag(3723, 120); }, kRearR, output::kEchoBLevel, 1},
    {"echo A sign", [](OutputPageTest& t) { t.click(3752); }, kRearR, output::kEchoASign, 1},
    {"echo B sign", [](OutputPageTest& t) { t.click(3753); }, kRearR, output::kEchoBSign, 1},
};

TEST_F(OutputPageEdits, WithRearRShownTheLimiterAndLMuteEditRearLAndTheRestRearR) {
    // 3702 shows Rear R, and every edit is then expected in scene 1.
    click(3702);
    ASSERT_EQ(page.shownChannel(), kRearR);
    ASSERT_EQ(page.strip(0)->channel(), kRearR);
    for (const EditCase& c : kRearRightCases)
        expectEdits(c, 1);
}

TEST_F(OutputPageEdits, SingleChannelsHideThePairControlsAndEditTheirOwnBlock) {
    constexpr int kPairControls[] = {3700, 3701, 3702, 3706, 1283, 1284, 1416, 3730};
    // Center and Sub are single channels. The second channel's controls are hidden, while mute
    // 3705, delay slider 3729, reset 3703 and bypass 3704 stay visible.
    for (const auto& [tab, channel] : {std::pair{kCenterTab, kCenter}, std::pair{kSubTab, kSub}}) {
        open(tab);
        EXPECT_EQ(page.shownChannel(), channel);
        EXPECT_EQ(page.graph()->channel(), channel);
        for (int id : kPairControls)
            EXPECT_FALSE(page.control(id)->isVisible()) << tab << ", control " << id;
        for (int id : {3705, 3729, 1281, 1415, 3703, 3704})
            EXPECT_TRUE(page.control(id)->isVisible()) << tab << ", control " << id;
        // Each case names the tab's own channel, so an edit landing in another block fails. Strip
        // 9's gain is at 11 + 9 * 5 + 2 = 58.
        const EditCase cases[] = {
            {"mute", [](OutputPageTest& t) { t.click(3705); }, channel, output::kMute, 1},
            {"delay", [](OutputPageTest& t) { t.drag(3729, 700); }, channel, 74, 2},
            {"limiter", [](OutputPageTest& t) { t.drag(3725, 5); }, channel, 62, 1},
            {"level", [](OutputPageTest& t) { t.drag(3724, 90); }, channel, 9, 1},
            {"EQ", [](OutputPageTest& t) { t.typeGain(9, "-3"); }, channel, 11 + 45 + 2, 1},
        };
        for (const EditCase& c : cases)
            expectEdits(c, 1);
    }
}

TEST_F(OutputPageEdits, AutoDisablesEveryEditingControlAndDiscoEditsSceneTwo) {
    // 3707 (Auto) writes 0 to the scene byte and turns off the strips, the graph and every listed
    // editing button, slider and box.
    click(3707);
    EXPECT_EQ(working().byte(image::kSceneSelect), 0);
    EXPECT_TRUE(down(3707));
    // The main window re-applies the mode after its refresh; the limiter stays locked.
    page.applyUiMode(1);
    for (int i = 0; i < MainDlg::kStrips; ++i)
        EXPECT_FALSE(page.strip(i)->isEnabled()) << "strip " << i;
    EXPECT_FALSE(page.strip(0)->control<BitmapSlider>(1291)->isSliderEnabled());
    EXPECT_FALSE(page.graph()->isEnabled());
    for (int id : kEditingButtons)
        EXPECT_FALSE(page.control(id)->isEnabled()) << id;
    for (int id : kEditingSliders)
        EXPECT_FALSE(slider(id)->isSliderEnabled()) << id;
    for (int id : kEditingFields)
        EXPECT_FALSE(page.control(id)->isEnabled()) << id;

    // Nothing the user does reaches the image.
    const std::vector<std::uint8_t> before = snapshot();
    click(3705);
    click(3750);
    drag(3720, 180);
    key(3729, Qt::Key_End);
    typeGain(0, "9");
    EXPECT_TRUE(changedSince(before).empty());

    // 3709 (Disco) writes 2, enables the controls again and rebinds the graph and strips to scene
    // 2's Rear L band set.
    click(3709);
    EXPECT_EQ(working().byte(image::kSceneSelect), 2);
    EXPECT_TRUE(down(3709));
    EXPECT_FALSE(down(3707));
    for (int i = 0; i < MainDlg::kStrips; ++i)
        EXPECT_TRUE(page.strip(i)->isEnabled()) << "strip " << i;
    EXPECT_TRUE(page.graph()->isEnabled());
    for (int id : kEditingButtons)
        EXPECT_TRUE(page.control(id)->isEnabled()) << id;
    for (int id : kEditingSliders)
        EXPECT_TRUE(slider(id)->isSliderEnabled()) << id;
    for (int id : kEditingFields)
        EXPECT_TRUE(page.control(id)->isEnabled()) << id;
    CKTVEQ* disco = host.bandSets()->output(2, kRearL - kEqOutputFirst);
    EXPECT_EQ(page.graph()->bandSet(), disco);
    EXPECT_EQ(page.strip(4)->band(), disco->filter(4));
    // Scene 2 cases: strip 4's gain sits at 11 + 4 * 5 + 2 = 33 of Rear L, and 3706 changes byte 0
    // of Rear R's block.
    const EditCase cases[] = {
        {"EQ", [](OutputPageTest& t) { t.typeGain(4, "4"); }, kRearL, 11 + 20 + 2, 1},
        {"mute", [](OutputPageTest& t) { t.click(3706); }, kRearR, 0, 1},
        {"level", [](OutputPageTest& t) { t.drag(3722, 60); }, kRearL, 5, 1},
        {"LPF", [](OutputPageTest& t) { t.drag(3732, 100); }, kRearL, output::kLpf + 1, 2},
    };
    for (const EditCase& c : cases)
        expectEdits(c, 2);
}

TEST_F(OutputPageEdits, EasyModeLocksSyncAndTheLimiterOnly) {
    // Mode 0 locks sync 3700 and the four limiter sliders with their labels. The level, delay and
    // crossover sliders and the channel, reset, bypass, mute and sign buttons stay usable.
    page.applyUiMode(0);
    for (int id : {3725, 3726, 3727, 3728})
        EXPECT_FALSE(slider(id)->isSliderEnabled()) << id;
    for (int id : {3700, 1269, 1272, 1275, 1278})
        EXPECT_FALSE(page.control(id)->isEnabled()) << id;
    for (int id : {3720, 3729, 3730, 3731, 3732})
        EXPECT_TRUE(slider(id)->isSliderEnabled()) << id;
    for (int id : {3701, 3702, 3703, 3704, 3705, 3706, 3750})
        EXPECT_TRUE(page.control(id)->isEnabled()) << id;
    // The locked limiter slider and sync button write nothing, and mode 1 unlocks the limiter
    // again.
    const std::vector<std::uint8_t> before = snapshot();
    drag(3725, 3);
    click(3700);
    EXPECT_TRUE(changedSince(before).empty());
    page.applyUiMode(1);
    EXPECT_TRUE(slider(3725)->isSliderEnabled());
}

TEST_F(OutputPageTest, MainLinkOnShowsMainLAndOffCopiesItInEveryScene) {
    // On the Main tab 3702 shows Main R. Turning the link on with 3700 writes 1 to the link byte,
    // forces Main L back and locks both channel buttons.
    open(kMainTab);
    click(3702);
    ASSERT_EQ(page.shownChannel(), kMainR);
    click(3700);
    EXPECT_EQ(working().byte(image::kMainLink), 1);
    EXPECT_TRUE(down(3700));
    EXPECT_EQ(page.shownChannel(), kMainL);
    EXPECT_EQ(page.strip(0)->channel(), kMainL);
    EXPECT_EQ(page.graph()->channel(), kMainL);
    EXPECT_FALSE(page.control(3701)->isEnabled());
    EXPECT_FALSE(page.control(3702)->isEnabled());
    EXPECT_FALSE(down(3701));
    EXPECT_FALSE(down(3702));

    // Main L and Main R differ in every byte, in every scene.
    for (int scene = 1; scene <= kScenes; ++scene)
        for (std::size_t i = 0; i < output::kSize; ++i) {
            // Main L gets scene + i and Main R gets 200 - i in each scene, so a copied byte can be
            // told from a kept one.
            working().setByte(blockOf(scene, kMainL) + i,
                              static_cast<std::uint8_t>(static_cast<std::size_t>(scene) + i));
            working().setByte(blockOf(scene, kMainR) + i, static_cast<std::uint8_t>(200 - i));
        }
    // The whole image is saved so Main R's own bytes can be compared with their values before the
    // link goes off.
    const auto rightBefore = snapshot();
    // Turning the link off copies Main L over Main R in every scene except the mute byte and the
    // two delay bytes, which Main R keeps. 3701 ends down, so Main L stays shown.
    click(3700);
    EXPECT_EQ(working().byte(image::kMainLink), 0);
    for (int scene = 1; scene <= kScenes; ++scene) {
        const std::size_t left = blockOf(scene, kMainL), right = blockOf(scene, kMainR);
        for (std::size_t i = 0; i < output::kSize; ++i) {
            const bool own = i == output::kMute || i == output::kDelay || i == output::kDelay + 1;
            const std::uint8_t expected = own ? rightBefore[right + i] : working().byte(left + i);
            EXPECT_EQ(working().byte(right + i), expected) << "scene " << scene << ", byte " << i;
            // The copied bytes go to the mirror too, so nothing is sent for them.
            if (!own) {
                EXPECT_EQ(mirror().byte(right + i), expected) << "scene " << scene << ", " << i;
            }
        }
    }
    EXPECT_FALSE(down(3700));
    EXPECT_TRUE(down(3701));
    EXPECT_TRUE(page.control(3701)->isEnabled());
    EXPECT_TRUE(page.control(3702)->isEnabled());
    // Main R's band objects took the copied bands in every scene: their values are Main L's
    // (whose objects are rebound here, the bytes having been written under them).
    for (int scene = 1; scene <= kScenes; ++scene) {
        CKTVEQ* left = host.bandSets()->output(scene, kMainL - kEqOutputFirst);
        CKTVEQ* right = host.bandSets()->output(scene, kMainR - kEqOutputFirst);
        for (int band = 0; band < right->bandCount(); ++band) {
            left->filter(band)->rebind();
            EXPECT_EQ(right->filter(band)->frequencyHz(), left->filter(band)->frequencyHz())
                << "scene " << scene << ", band " << band;
            EXPECT_EQ(right->filter(band)->gainDb(), left->filter(band)->gainDb())
                << "scene " << scene << ", band " << band;
        }
    }
}

// EQ Reset: the shown channel's bands go back to peaking at unity gain, the band objects and
// the strips follow; the other channel keeps its bands.
TEST_F(OutputPageTest, EqResetResetsTheShownChannelsBandsOnly) {
    click(3702);
    ASSERT_TRUE(page.control(3703)->isEnabled());
    // 6 dB typed on Rear R's strip 2 stores 150, thirty codes above 120, the 0 dB code. Rear L's
    // byte is set to 150 directly so both channels start equal.
    typeGain(2, "6");
    const std::size_t gain = output::kEq + 2 * eqband::kSize + eqband::kGain;
    working().setByte(blockOf(1, kRearL) + gain, 150);
    ASSERT_EQ(working().byte(blockOf(1, kRearR) + gain), 150);
    // EQ Reset (3703) acts on Rear R only: its band goes back to 120 and peaking, the band object
    // and strip follow, and Rear L keeps 150.
    click(3703);
    const EqBandView band(working(), blockOf(1, kRearR) + output::kEq + 2 * eqband::kSize);
    EXPECT_EQ(band.gain(), 120);
    EXPECT_EQ(band.type(), CFilter::kPeaking);
    EXPECT_EQ(page.strip(2)->band()->gainDb(), 0.0);
    EXPECT_EQ(page.strip(2)->control<NumEdit>(1022)->text(), QStringLiteral("0.0"));
    EXPECT_EQ(working().byte(blockOf(1, kRearL) + gain), 150);
}

// A band picked on the graph: its strip is highlighted and its gain box takes the focus.
TEST_F(OutputPageTest, EveryBandPickedOnTheGraphReachesItsStrip) {
    for (int band = 0; band < MainDlg::kStrips; ++band) {
        // Band n is expected on strip n for every strip index.
        test::pickOnGraph(*page.graph(), band);
        EXPECT_EQ(page.highlightedStrip(), page.strip(band)) << band;
        EXPECT_EQ(QApplication::focusWidget(), page.strip(band)->control<NumEdit>(1022)) << band;
    }
}

// Auto after Disco: the scene byte is written directly and the page shows scene 1 again.
TEST_F(OutputPageTest, AutoAfterDiscoShowsSceneOne) {
    const std::size_t gain = output::kEq + 4 * eqband::kSize + eqband::kGain;
    // Band 4's gain byte is 130 in scene 1 and 100 in scene 2. At 0.2 dB per code from 120 that is
    // +2.0 and -4.0 dB. rebindAll makes the band objects read these direct writes.
    working().setByte(blockOf(1, kRearL) + gain, 130);
    working().setByte(blockOf(2, kRearL) + gain, 100);
    host.bandSets()->rebindAll();
    // Disco shows scene 2, so strip 4 reads -4.0.
    click(3709);
    ASSERT_EQ(page.strip(4)->control<NumEdit>(1022)->text(), QStringLiteral("-4.0"));
    // Auto writes 0 to the scene byte, yet the graph and strip 4 return to scene 1's band set, so
    // strip 4 reads 2.0.
    click(3707);
    EXPECT_EQ(working().byte(image::kSceneSelect), 0);
    CKTVEQ* auto1 = host.bandSets()->output(1, kRearL - kEqOutputFirst);
    EXPECT_EQ(page.graph()->bandSet(), auto1);
    EXPECT_EQ(page.strip(4)->band(), auto1->filter(4));
    EXPECT_EQ(page.strip(4)->control<NumEdit>(1022)->text(), QStringLiteral("2.0"));
}

TEST_F(OutputPageTest, LabelsShowTheValueInItsUnit) {
    struct Case {
        int slider;
        Qt::Key key;
        int label;
        QString text;
        int channel;
        std::size_t rel;
        int stored;
    };
    // Delay 1500 shows 150.0 ms at 0.1 ms a step and 51.000 m at 0.034 m a step. The limit level
    // runs from 0 at -22 dB to 34 at 12 dB, one dB a step. The attack, release and ratio labels
    // take their text from the shared tables at the stored index.
    const Case cases[] = {
        {3729, Qt::Key_End, 1281, QStringLiteral("150.0ms"), kRearL, output::kDelay, 1500},
        {3729, Qt::Key_End, 1415, QStringLiteral("51.000m"), kRearL, output::kDelay, 1500},
        {3729, Qt::Key_Home, 1415, QStringLiteral("0.000m"), kRearL, output::kDelay, 0},
        {3730, Qt::Key_End, 1284, QStringLiteral("150.0ms"), kRearR, output::kDelay, 1500},
        {3720, Qt::Key_End, 1253, QStringLiteral("200%"), kRearL, output::kMusicLevel, 200},
        {3725, Qt::Key_Home, 1269, QStringLiteral("-22dB"), kRearL, output::kLimitLevel, 0},
        {3725, Qt::Key_End, 1269, QStringLiteral("12dB"), kRearL, output::kLimitLevel, 34},
        {3726, Qt::Key_End, 1272, QString::fromUtf8(AttackTexts[19]) + "ms", kRearL,
         output::kLimitAttack, 19},
        {3727, Qt::Key_End, 1275, QString::fromUtf8(ReleaseTexts[7]), kRearL, output::kLimitRelease,
         7},
        {3728, Qt::Key_End, 1278, QString::fromUtf8(RatioTexts[40]), kRearL, output::kLimitRatio,
         40},
    };
    for (const Case& c : cases) {
        key(c.slider, c.key);
        EXPECT_EQ(label(c.label), c.text) << c.slider;
        const std::size_t at = blockOf(1, c.channel) + c.rel;
        // Delay is stored as a word, every other value as a byte.
        const int stored = c.rel == output::kDelay ? working().word(at) : working().byte(at);
        EXPECT_EQ(stored, c.stored) << c.slider;
    }
    // A delay from the device beyond the slider's range: the metres show it as it is.
    working().setWord(blockOf(1, kRearR) + output::kDelay, 3000);
    page.refresh();
    EXPECT_EQ(label(1416), QStringLiteral("102.000m"));
    EXPECT_EQ(slider(3730)->getPos(), 1500);
}

TEST_F(OutputPageTest, EachPairKeepsItsShownChannelAcrossTabs) {
    // Rear is left showing Rear R and Main opens on Main L; back on Rear, Rear R is still shown
    // with its button down.
    click(3702);
    open(kMainTab);
    EXPECT_EQ(page.shownChannel(), kMainL);
    open(kCenterTab);
    open(kRearTab);
    EXPECT_EQ(page.shownChannel(), kRearR);
    EXPECT_EQ(page.strip(0)->channel(), kRearR);
    EXPECT_EQ(page.graph()->channel(), kRearR);
    EXPECT_TRUE(down(3702));
    EXPECT_FALSE(down(3701));
}

// A mode that arrives with another scene: the strips and the graph edit that scene from the
// next edit on, before the page was refreshed.
TEST_F(OutputPageTest, AStripEditsTheSceneThatIsBeingEdited) {
    // The scene byte is changed directly, with no refresh. The next strip edit must still land in
    // scene 3: -6 dB gives 120 - 30 = 90, while scene 1 stays at 120.
    working().setByte(image::kSceneSelect, 3);
    typeGain(1, "-6");
    const std::size_t gain = output::kEq + 5 + eqband::kGain;
    EXPECT_EQ(working().byte(blockOf(3, kRearL) + gain), 90);
    EXPECT_EQ(working().byte(blockOf(1, kRearL) + gain), 120);
    // A redraw rebinds the graph to scene 3's band set. After the refresh the scene buttons show
    // scene 3, with 3710 down and 3708 up.
    page.graph()->redraw(-1, false);
    EXPECT_EQ(page.graph()->bandSet(), host.bandSets()->output(3, kRearL - kEqOutputFirst));
    page.refresh();
    EXPECT_TRUE(down(3710));
    EXPECT_FALSE(down(3708));
}

TEST_F(OutputPageTest, CrossoverControlsHighlightTheirMarker) {
    // Rear L, shown at the start, owns the crossovers edited here.
    CKTVEQ* set = host.bandSets()->channel(kRearL);
    // The LPF slider drag highlights the low-pass marker, moves box 1290 and sets the filter
    // frequency from the code. Typing in box 1287 then highlights the high-pass marker and moves
    // slider 3731 to the stored word.
    drag(3732, 200);
    EXPECT_EQ(page.graph()->highlight(), set->lowPassIndex());
    EXPECT_EQ(page.control<NumEdit>(1290)->getValue(), slider(3732)->getPos());
    EXPECT_DOUBLE_EQ(set->lowPass()->frequencyHz(), crossoverFrequencyHz(slider(3732)->getPos()));
    type(page.control(1287), "100");
    EXPECT_EQ(page.graph()->highlight(), set->highPassIndex());
    EXPECT_EQ(slider(3731)->getPos(), working().word(blockOf(1, kRearL) + output::kHpf + 1));

    // A drag of the high-pass marker reloads its box and slider.
    set->highPass()->setCrossoverFrequencyCode(40);
    QCoreApplication::postEvent(
        &page, new MessageEvent(Message::GraphBandSelected, kRearL, set->highPassIndex()));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(page.control<NumEdit>(1287)->getValue(), 40);
    EXPECT_EQ(slider(3731)->getPos(), 40);
}

TEST_F(OutputPageTest, TouchingAStripHighlightsItUntilTheNextRefresh) {
    EXPECT_EQ(page.highlightedStrip(), nullptr);
    // Clicking strip 6's Q box highlights the strip with a red caption. A refresh clears the
    // highlight, and the caption goes back to black.
    QTest::mouseClick(page.strip(6)->control<NumEdit>(1024), Qt::LeftButton);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(page.highlightedStrip(), page.strip(6));
    EXPECT_EQ(page.strip(6)->captionColour(), QColor(255, 0, 0));
    page.refresh();
    EXPECT_EQ(page.highlightedStrip(), nullptr);
    EXPECT_EQ(page.strip(6)->captionColour(), QColor(0, 0, 0));
}

TEST_F(OutputPageTest, TogglesShowTheirByte) {
    for (int id : {3750, 3705, 3704}) {
        // Each toggle goes down on the first click and up on the second.
        click(id);
        EXPECT_TRUE(down(id)) << id;
        click(id);
        EXPECT_FALSE(down(id)) << id;
    }
    // Bytes set directly and then a refresh: 3751 follows Rear L's mic sign and 3706 follows Rear
    // R's mute. 3705 stays up because Rear L's mute byte was not set.
    working().setByte(blockOf(1, kRearL) + output::kMicSign, 1);
    working().setByte(blockOf(1, kRearR) + output::kMute, 1);
    page.refresh();
    EXPECT_TRUE(down(3751));
    EXPECT_TRUE(down(3706));
    EXPECT_FALSE(down(3705));
}

// Every control on screen, the strips included: none covers another or the graph.
TEST_F(OutputPageTest, NoControlCoversAnotherOrTheGraph) {
    // The Main tab shows a pair and Sub a single channel, so both layouts are checked.
    for (int tab : {kMainTab, kSubTab}) {
        open(tab);
        test::expectNoControlCovers(page);
    }
}

} // namespace
} // namespace kesmo
