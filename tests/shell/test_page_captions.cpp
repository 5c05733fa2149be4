/*
 * Drives the main window against a simulated device until it has read out, then checks that page
 * captions switch between English and Chinese each time the language button is clicked. It also
 * checks that some controls hidden on tab 5 are shown on tab 7. The fixture builds and shows the
 * window in its constructor, with the simulator's path as the only serial candidate and a no-pause
 * clock. readOut must succeed before any caption is compared.
 */
#include "controls/BitButton.h"
#include "controls/EnTabCtrl.h"
#include "controls/FontStatic.h"
#include "pages/PageDlg.h"
#include "shell/Show_Dlg.h"
#include "tests/shell/ShellTestSupport.h"

#include <gtest/gtest.h>

namespace kesmo::test {
namespace {

constexpr int kTabs = 1028;
constexpr int kLanguageButton = 3832;

// The real window, read from the simulator, with the language button shown (English locale).
class PageCaptionsTest : public ::testing::Test {
protected:
    PageCaptionsTest() {
        candidates.serial = {sim.path()};
        KesmoSetup setup;
        setup.languageMode = 2;
        setup.systemLocale = "en_US";
        setup.candidates = &candidates;
        setup.clock = &noPauseClock();
        window = std::make_unique<KesmoDlg>(setup);
        window->show();
    }
    bool readOut() {
        // Polls until the link reports connected, the progress display is hidden, the simulator
        // has counted at least one request under 130, and the status caption no longer reads Off
        // Line; false if waitFor gives up.
        return waitFor([&] {
            return linkState().connected != 0 &&
                   window->progress()->face() == Show_Dlg::Face::Hidden &&
                   sim.engine.count(130) >= 1 &&
                   window->control<FontStatic>(3830)->text() != QStringLiteral("Off Line");
        });
    }
    void clickTab(int tab) {
        auto* tabs = window->control<EnTabCtrl>(kTabs);
        // Clicks the centre of the tab's own rectangle so the switch goes through the tab strip as
        // a user's click would; a failed ASSERT here returns only from this helper, not the
        // calling test.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
        ASSERT_EQ(window->currentPage(), tab);
    }
    void clickLanguage() { QTest::mouseClick(window->control(kLanguageButton), Qt::LeftButton); }
    std::string caption(int tab, int id) {
        // Pages are addressed by index, so captions of pages other than the current one can be
        // read too.
        return controlText(window->page(tab)->control(id)).toStdString();
    }
    bool hidden(int tab, int id) { return window->page(tab)->control(id)->isHidden(); }

    FreshModel model;
    AnsweringDialogs dialogs;
    ListCandidates candidates;
    SimDevice sim;
    std::unique_ptr<KesmoDlg> window;
};

TEST_F(PageCaptionsTest, PagesFollowTheLanguageButtonAndTheOutputTabs) {
    ASSERT_TRUE(window->languageButtonShown());
    ASSERT_TRUE(readOut());

    clickTab(5);
    EXPECT_EQ(caption(5, 1267), "Center Limit");
    EXPECT_EQ(caption(5, 3705), "Mute");
    EXPECT_TRUE(hidden(5, 3701));
    EXPECT_TRUE(hidden(5, 3730));

    // After one click, pages 1, 2 and 3 show Chinese captions as well, though only page 5 is
    // current.
    clickLanguage();
    EXPECT_EQ(caption(5, 1267), "中置压限");
    EXPECT_EQ(caption(5, 1280), "中置延时");
    EXPECT_EQ(caption(1, 2080), "压限启动电平");
    EXPECT_EQ(caption(2, 3054), "压限器");
    EXPECT_EQ(caption(3, 1064), "回声A");

    // Tab 7 uses the same ids 1267, 3701 and 3705 with other captions than tab 5, and there 3701
    // and 3730 are shown.
    clickTab(7);
    EXPECT_EQ(caption(7, 1267), "后置输出压限");
    EXPECT_EQ(caption(7, 3701), "后左");
    EXPECT_EQ(caption(7, 3705), "左静音");
    EXPECT_FALSE(hidden(7, 3701));
    EXPECT_FALSE(hidden(7, 3730));

    // A second click returns to English, so the button toggles between the two languages.
    clickLanguage();
    EXPECT_EQ(caption(7, 1267), "Rear Limit");
    EXPECT_EQ(caption(7, 3702), "Rear R");
    EXPECT_EQ(caption(7, 1264), "Reverb Level");
    EXPECT_EQ(caption(1, 2172), "Ratio");
    EXPECT_EQ(caption(2, 3066), "Harmonic");
    EXPECT_EQ(caption(3, 1066), "Reverb");
    // Neither the connection nor the switches raised a message box.
    EXPECT_TRUE(dialogs.messages.empty());
}

} // namespace
} // namespace kesmo::test
