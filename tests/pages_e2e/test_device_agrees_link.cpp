/*
 * Drives the Music and System tabs of the connected window through clicks and typed text, then
 * compares the simulator's bytes with what the window shows, after a reconnect and after a mode
 * recall. Typed values commit only when focus leaves the box, so the helpers first wait for any
 * progress window to hide and for the main window to be active again. reconnect() counts read-mode
 * frames so that it returns only once a fresh read has finished. Answers to any questions are
 * queued in `dialogs` before the action that asks.
 */
#include "controls/BitButton.h"
#include "controls/EnTabCtrl.h"
#include "controls/NumEdit.h"
#include "model/DataConver.h"
#include "pages/EQDlg.h"
#include "pages/MusicDlg.h"
#include "pages/PageDlg.h"
#include "pages/SysDlg.h"
#include "tests/pages/SysPageTestSupport.h"
#include "tests/pages_e2e/ConnectedWindowTest.h"

#include <gtest/gtest.h>

// The simulator keeps what the editor expects the processor to keep: a link switched off and a
// stored mode, seen again after a reconnect or a recall.
namespace kesmo::test {
namespace {

using namespace layout;

// Tab indexes, passed both to page() and to the tab control.
constexpr int kMusicTab = 0, kSystemTab = 9;
constexpr int kSync = 1064, kConnect = 3831;
// Control ids on the System page: the mode combo, the name box, Recall and Store.
constexpr int kModeCombo = 2604, kNameEdit = 2614, kRecall = 1066, kStore = 1067;

class DeviceAgreesTest : public ConnectedWindowTest {
protected:
    // The casts depend on these tab indexes holding these page types.
    MusicDlg& music() { return *static_cast<MusicDlg*>(window->page(kMusicTab)); }
    SysDlg& system() { return *static_cast<SysDlg*>(window->page(kSystemTab)); }
    // The progress window of a bulk command takes the activation; typed values commit when the
    // focus leaves a box, which needs the window active again.
    void activate() {
        ASSERT_TRUE(waitFor([&] { return window->progress()->face() == Show_Dlg::Face::Hidden; }));
        window->activateWindow();
        ASSERT_TRUE(waitFor([&] { return window->isActiveWindow(); }, 5000));
    }
    void showTab(int tab) {
        auto* tabs = window->control<EnTabCtrl>(1028);
        // Clicks the tab's centre, so the switch goes through the tab control's mouse handling.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
        QCoreApplication::sendPostedEvents();
        ASSERT_TRUE(window->page(tab)->isVisible());
    }
    void click(const PageDlg& page, int id) {
        QWidget* button = page.control(id);
        ASSERT_NE(button, nullptr) << id;
        // Checking that the button exists and is enabled first stops a dead click from turning
        // into a vaguer failure later.
        ASSERT_TRUE(button->isEnabled()) << id;
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        QCoreApplication::sendPostedEvents();
    }
    // Types a frequency into the first strip's box of the Music page and commits it with Return.
    void typeFrequency(const char* text) {
        ASSERT_NO_FATAL_FAILURE(activate());
        NumEdit* box = music().strip(0)->control<NumEdit>(1023);
        QTest::mouseClick(box, Qt::LeftButton);
        // selectAll makes the typed text replace the box's value.
        box->selectAll();
        QTest::keyClicks(box, QString::fromLatin1(text));
        QTest::keyClick(box, Qt::Key_Return);
        QCoreApplication::sendPostedEvents();
    }
    // This record's first two bytes hold the frequency code, low byte first, as the frequency
    // lambda in the second test reads them.
    std::size_t firstStripBand() { return music().strip(0)->band()->band()->offset(); }
    void reconnect() {
        // Counting reads first lets the wait tell a new read from the one made at the first
        // connect.
        const std::size_t reads = sim.engine.count(sim::code::kReadMode);
        QTest::mouseClick(window->control<BitButton>(kConnect), Qt::LeftButton);
        // The first click disconnects, and that takes effect at once.
        ASSERT_EQ(linkState().connected, 0);
        QTest::mouseClick(window->control<BitButton>(kConnect), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] {
            return linkState().connected != 0 && sim.engine.count(sim::code::kReadMode) > reads &&
                   window->progress()->face() == Show_Dlg::Face::Hidden;
        }));
    }
};

TEST_F(DeviceAgreesTest, MusicRightAfterSyncOffIsTheSameOnTheDeviceAfterAReconnect) {
    ASSERT_NO_FATAL_FAILURE(openTab(kMusicTab));
    ASSERT_NO_FATAL_FAILURE(click(music(), kSync));
    // SYNC on shows on the device as link byte 1.
    ASSERT_TRUE(waitFor([&] { return device().working[image::kMusicLink] == 1; }));
    const std::size_t leftBand = firstStripBand();
    typeFrequency("2k");
    // Only the low byte of the code is compared here.
    ASSERT_EQ(working().byte(leftBand), nearestFrequencyCode(2000) & 0xFF);
    // The whole Music Left block reaches the device before SYNC is switched off.
    ASSERT_TRUE(waitFor([&] { return deviceHolds(image::kMusicLeft, music::kSize); }));
    ASSERT_NO_FATAL_FAILURE(click(music(), kSync));
    ASSERT_TRUE(waitFor([&] { return device().working[image::kMusicLink] == 0; }));
    // Music Right as the window holds it once SYNC is off; the copy made by SYNC is still there.
    const std::vector<std::uint8_t> shown = [&] {
        std::vector<std::uint8_t> bytes;
        for (std::size_t i = 0; i < music::kSize; ++i)
            bytes.push_back(working().byte(image::kMusicRight + i));
        return bytes;
    }();

    // The SYNC copy is an edit not stored anywhere, so the connect asks; the processor's
    // settings must be what the window showed.
    dialogs.answers = {1};
    ASSERT_NO_FATAL_FAILURE(reconnect());
    ASSERT_EQ(dialogs.questions.size(), 1u);
    const sim::DeviceState d = device();
    for (std::size_t i = 0; i < music::kSize; ++i) {
        EXPECT_EQ(d.working[image::kMusicRight + i], shown[i]) << "byte " << i;
        EXPECT_EQ(working().byte(image::kMusicRight + i), shown[i]) << "byte " << i;
    }
    // The band at the same offset within Music Right carries the 2k code that SYNC copied over.
    EXPECT_EQ(working().byte(leftBand - image::kMusicLeft + image::kMusicRight),
              nearestFrequencyCode(2000) & 0xFF);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(DeviceAgreesTest, AStoredEditComesBackWithItsMode) {
    ASSERT_NO_FATAL_FAILURE(openTab(kMusicTab));
    const std::size_t band = firstStripBand();
    // Reads the 16-bit frequency code, low byte first.
    const auto frequency = [&] { return working().byte(band) | (working().byte(band + 1) << 8); };
    typeFrequency("2k");
    ASSERT_EQ(frequency(), nearestFrequencyCode(2000));
    // The edit has to be on the device before the store.
    ASSERT_TRUE(waitFor([&] { return deviceHoldsWorkingImage(); }));

    ASSERT_NO_FATAL_FAILURE(showTab(kSystemTab));
    // Choosing item 1 and storing makes the device's current mode 2, as the check below shows.
    ASSERT_NO_FATAL_FAILURE(chooseItem(system(), kModeCombo, 1));
    typeInto(system(), kNameEdit, QStringLiteral("Two"));
    ASSERT_NO_FATAL_FAILURE(click(system(), kStore));
    // One name-write frame shows that the store went out.
    ASSERT_TRUE(waitFor([&] { return sim.engine.count(sim::code::kWriteName) == 1; }));
    EXPECT_EQ(device().system[system::kCurrentMode], 2);

    ASSERT_NO_FATAL_FAILURE(showTab(kMusicTab));
    // This edit comes after the store, so it is held only in the working copy.
    typeFrequency("500");
    ASSERT_EQ(frequency(), nearestFrequencyCode(500));
    ASSERT_TRUE(waitFor([&] { return deviceHoldsWorkingImage(); }));

    ASSERT_NO_FATAL_FAILURE(showTab(kSystemTab));
    // Picks the same stored mode again before Recall.
    ASSERT_NO_FATAL_FAILURE(chooseItem(system(), kModeCombo, 1));
    // The edit after the store is at stake: Recall asks, and Replace goes on.
    dialogs.answers = {0};
    ASSERT_NO_FATAL_FAILURE(click(system(), kRecall));
    ASSERT_EQ(dialogs.questions.size(), 1u);
    // The frequency returns to the stored 2k, not the 500 typed after the store.
    ASSERT_TRUE(waitFor([&] { return frequency() == nearestFrequencyCode(2000); }));
    ASSERT_TRUE(waitFor([&] { return deviceHoldsWorkingImage(); }));
    const sim::DeviceState d = device();
    // The device's working image starts with the name typed before the store.
    EXPECT_EQ(std::string(d.working.begin(), d.working.begin() + 3), "Two");
    EXPECT_TRUE(dialogs.messages.empty());
}

} // namespace
} // namespace kesmo::test
