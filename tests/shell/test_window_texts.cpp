/*
 * Tests that check how the main window picks its language and shows its texts. The free functions
 * chooseLanguage and programLabel are checked against fixed tables. The fixture builds a KesmoDlg
 * from a KesmoSetup with a locale, a language mode and an optional earlier choice, and records
 * each flag the window hands to languageChosen. The other tests read tab captions and control
 * texts by id, click the language button (id 3832) and compare snapshots taken from shownTexts,
 * which follows the windows' own captions before and after switching.
 */
#include "controls/BitButton.h"
#include "controls/EnTabCtrl.h"
#include "controls/FontStatic.h"
#include "pages/PageDlg.h"
#include "tests/shell/ShellTestSupport.h"

#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <gtest/gtest.h>

namespace kesmo::test {
namespace {

// Everything the window shows as text: tabs, top bar, the mode list and every page caption.
std::vector<std::string> shownTexts(KesmoDlg& window) {
    // The order is fixed so that two snapshots can be compared whole: a text that changes, moves
    // or goes missing makes them unequal.
    std::vector<std::string> out;
    auto* tabs = window.control<EnTabCtrl>(1028);
    for (int i = 0; i < tabs->count(); ++i)
        out.push_back("tab " + tabs->tabText(i).toStdString());
    for (int id : {3800, 3801, 3802, 3830})
        out.push_back(window.control<FontStatic>(id)->text().toStdString());
    for (int id : {3831, 3832})
        out.push_back(window.control<BitButton>(id)->text().toStdString());
    auto* modes = window.control<QComboBox>(1025);
    for (int i = 0; i < modes->count(); ++i)
        out.push_back("mode " + modes->itemText(i).toStdString());
    // The selected index goes in too, so a language switch that resets the mode list also makes
    // the snapshots differ.
    out.push_back("selected " + std::to_string(modes->currentIndex()));
    out.push_back("caption " + window.windowTitle().toStdString());
    // Only these pages are walked, and empty control texts are skipped, so blank widgets add
    // nothing to the snapshot.
    for (int tab : {0, 1, 2, 3, 4, 9})
        for (const QWidget* w : window.page(tab)->findChildren<QWidget*>())
            if (const QString t = controlText(w); !t.isEmpty())
                out.push_back(std::to_string(tab) + " " + t.toStdString());
    return out;
}

class WindowTextsTest : public ::testing::Test {
protected:
    // Each call builds a fresh window, so a test that opens twice resets the old one first; serial
    // lists the device paths offered for connecting, and an empty startLanguage leaves the choice
    // to the locale.
    void open(int languageMode, const std::string& locale, std::vector<std::string> serial = {},
              std::optional<int> startLanguage = {}) {
        candidates.serial = std::move(serial);
        KesmoSetup setup;
        setup.languageMode = languageMode;
        setup.systemLocale = locale;
        setup.startLanguage = startLanguage;
        // Records every flag the window reports, so a test can check which clicks were handed on
        // and that opening reports nothing.
        setup.languageChosen = [this](int flag) { chosen.push_back(flag); };
        setup.candidates = &candidates;
        setup.clock = &noPauseClock();
        setup.screenSize = QSize(1920, 1080);
        window = std::make_unique<KesmoDlg>(setup);
        window->show();
        // Posted events are flushed so that texts set after show() are in place before the first
        // check.
        QCoreApplication::sendPostedEvents(window.get());
    }
    // Each click toggles the language flag between 0 and 1.
    void clickLanguage() { QTest::mouseClick(window->control<BitButton>(3832), Qt::LeftButton); }
    std::string tab(int i) const {
        return window->control<EnTabCtrl>(1028)->tabText(i).toStdString();
    }

    FreshModel model;
    AnsweringDialogs dialogs;
    ListCandidates candidates;
    std::unique_ptr<KesmoDlg> window;
    std::vector<int> chosen;
};

// Only mode 2 shows the button and reads the locale; there, flag 1 needs "zh_CN" exactly or
// followed by a dot suffix, so "zh_CNX", "zh_TW" and an empty locale all give 0.
TEST(LanguageChoice, ModesAndTheMainlandChineseLocale) {
    struct Case {
        int mode;
        const char* locale;
        int flag;
        bool button;
    } const cases[] = {
        {0, "zh_CN", 0, false},      {1, "en_US", 1, false}, {2, "zh_CN", 1, true},
        {2, "zh_CN.UTF-8", 1, true}, {2, "zh_TW", 0, true},  {2, "zh_CNX", 0, true},
        {2, "en_GB", 0, true},       {2, "", 0, true},
    };
    for (const Case& c : cases) {
        const LanguageChoice choice = chooseLanguage(c.mode, c.locale);
        EXPECT_EQ(choice.languageFlag, c.flag) << c.mode << " " << c.locale;
        EXPECT_EQ(choice.buttonVisible, c.button) << c.mode << " " << c.locale;
    }
}

// Numbers up to 16 are printed as they are; from 17 on they become F plus the number minus 16,
// e.g. 21 gives "F5", and an empty name still keeps the colon.
TEST(ProgramLabel, NumbersAndFavourites) {
    EXPECT_EQ(programLabel(3, "Club"), "3:Club");
    EXPECT_EQ(programLabel(16, "A"), "16:A");
    EXPECT_EQ(programLabel(17, "B"), "F1:B");
    EXPECT_EQ(programLabel(18, "Live"), "F2:Live");
    EXPECT_EQ(programLabel(21, ""), "F5:");
}

// The delivered program follows the locale and shows the button, so a Chinese-speaking
// technician sees the Chinese texts and anyone can switch.
TEST_F(WindowTextsTest, DeliveredModeFollowsTheLocaleWithTheLanguageButton) {
    open(kDeliveredLanguageMode, "en_US.UTF-8");
    EXPECT_EQ(window->languageFlag(), 0);
    EXPECT_TRUE(window->languageButtonShown());
    EXPECT_EQ(tab(0), "Music");
    EXPECT_EQ(tab(9), "System");
    EXPECT_EQ(window->windowTitle().toStdString(), "Kesmo — Off Line");
    window.reset();
    open(kDeliveredLanguageMode, "zh_CN.UTF-8");
    EXPECT_EQ(window->languageFlag(), 1);
    EXPECT_TRUE(window->languageButtonShown());
    EXPECT_EQ(tab(0), "音乐");
}

// A language chosen before (the command line, the button's last choice) wins over the locale,
// and each click of the button is handed on to be remembered.
TEST_F(WindowTextsTest, AnEarlierChoiceOverridesTheLocaleAndClicksAreHandedOn) {
    open(kDeliveredLanguageMode, "zh_CN", {}, 0);
    EXPECT_EQ(window->languageFlag(), 0);
    EXPECT_EQ(tab(0), "Music");
    // An earlier choice only sets the starting flag; it is not reported again through
    // languageChosen.
    EXPECT_TRUE(chosen.empty()) << "starting is no choice";
    clickLanguage();
    clickLanguage();
    clickLanguage();
    // Starting from flag 0, three clicks alternate 1, 0, 1, and every click is reported.
    EXPECT_EQ(chosen, (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(tab(0), "音乐");
    window.reset();
    open(kDeliveredLanguageMode, "en_US", {}, 1);
    EXPECT_EQ(window->languageFlag(), 1);
    EXPECT_EQ(tab(9), "系统");
}

TEST_F(WindowTextsTest, ChineseSystemStartsInChineseWithTheButton) {
    open(2, "zh_CN");
    EXPECT_EQ(window->languageFlag(), 1);
    EXPECT_TRUE(window->languageButtonShown());
    EXPECT_EQ(tab(1), "动态均衡");
    EXPECT_EQ(window->control<FontStatic>(3800)->text().toStdString(), "音乐音量");
    EXPECT_EQ(window->control<BitButton>(3832)->text().toStdString(), "English");
    EXPECT_EQ(window->control<FontStatic>(3830)->text().toStdString(), "脱机");
    EXPECT_EQ(window->control<QComboBox>(1025)->itemText(1).toStdString(), "全功能模式");
}

TEST_F(WindowTextsTest, TheLanguageButtonTwiceRestoresEveryText) {
    open(2, "en_US");
    auto* modes = window->control<QComboBox>(1025);
    // Moves the mode list from index 0 to 1, so the snapshot also covers texts that only the
    // second mode shows.
    QTest::keyClick(modes, Qt::Key_Down); // Easy -> Full
    ASSERT_EQ(window->uiMode(), 1);
    const std::vector<std::string> before = shownTexts(*window);
    clickLanguage();
    EXPECT_EQ(tab(6), "超低音");
    // The language switch keeps the selected mode.
    EXPECT_EQ(modes->currentIndex(), 1);
    EXPECT_NE(shownTexts(*window), before);
    clickLanguage();
    EXPECT_EQ(shownTexts(*window), before);
    EXPECT_EQ(window->control<BitButton>(3832)->text().toStdString(), "中文");
}

TEST_F(WindowTextsTest, TheConnectButtonFollowsTheLanguageWhileConnected) {
    SimDevice sim;
    open(2, "en_US", {sim.path()});
    // The button only reads "Disconnect" once the simulated device has connected, which happens
    // asynchronously, so the test polls.
    ASSERT_TRUE(waitFor(
        [&] { return window->control<BitButton>(3831)->text() == QStringLiteral("Disconnect"); }));
    const QString label = window->control<FontStatic>(3830)->text();
    clickLanguage();
    EXPECT_EQ(window->control<BitButton>(3831)->text().toStdString(), "断开");
    // The label with id 3830 keeps its text across the switch while connected.
    EXPECT_EQ(window->control<FontStatic>(3830)->text(), label);
    clickLanguage();
    EXPECT_EQ(window->control<BitButton>(3831)->text().toStdString(), "Disconnect");
}

TEST_F(WindowTextsTest, AboutBoxOpensFromF1) {
    open(0, "en_US");
    QTest::keyClick(window.get(), Qt::Key_F1);
    // The first QDialog child found is taken to be the box that F1 opened.
    auto* about = window->findChild<QDialog*>();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    EXPECT_TRUE(about->isModal());
    about->close();
}

} // namespace
} // namespace kesmo::test
