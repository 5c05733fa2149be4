/*
 * Opens the main window offline, waits until its first message has been recorded, and checks
 * keyboard handling. Ctrl+Tab, Ctrl+Shift+Tab and Ctrl+PageUp/PageDown cycle through all ten
 * pages, and arrow keys move a horizontal slider and its stored value by one. Plain Tab draws a
 * highlight frame on each skinned control it reaches, and the About box and context menu use the
 * chosen language. press sends keys to the focused widget and then delivers posted events, so
 * their effects are visible at once. steppedTab is also tested on its own for wrap-around.
 */
#include "controls/BitButton.h"
#include "controls/BitmapSlider.h"
#include "controls/EnTabCtrl.h"
#include "controls/Messaging.h"
#include "controls/NumEdit.h"
#include "pages/PageDlg.h"
#include "shell/TabKeys.h"
#include "tests/controls/ShotSupport.h"
#include "tests/shell/WindowTestSupport.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

// The keyboard and the language of the window's own boxes, offline.
namespace kesmo::test {
namespace {

// Number of pages in the tab strip; steppedTab keeps results within 0..kTabs-1.
constexpr int kTabs = 10;

class WindowKeysTest : public ::testing::Test {
protected:
    void open(bool chinese = false) {
        window = openWindow(candidates, chinese ? 2 : 0, chinese ? "zh_CN" : "en_US");
        // An offline window raises a message first, so opening waits until at least one has been
        // recorded before the test goes on.
        ASSERT_TRUE(waitFor([&] { return !dialogs.messages.empty(); }));
        window->activateWindow();
        // Key clicks need an active window; without it the focus widget and the key target would
        // not be the window's.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // Sends a key to whatever has the focus, as the keyboard does.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers) {
        // Falls back to the window itself when no widget has the focus.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        QTest::keyClick(target, key, modifiers);
        QCoreApplication::sendPostedEvents();
    }

    FreshModel model;
    AnsweringDialogs dialogs;
    ListCandidates candidates;
    std::unique_ptr<KesmoDlg> window;
};

TEST(TabKeys, StepsGoRoundAtEitherEnd) {
    // Stepping past either end wraps, e.g. 9 + 1 with 10 tabs gives 0 and 0 - 1 gives 9.
    EXPECT_EQ(steppedTab(9, 1, kTabs), 0);
    EXPECT_EQ(steppedTab(0, -1, kTabs), 9);
    EXPECT_EQ(steppedTab(4, 1, kTabs), 5);
}

TEST_F(WindowKeysTest, CtrlTabAndCtrlPageKeysReachEveryTab) {
    ASSERT_NO_FATAL_FAILURE(open());
    // The offline window opens on page 9, so the first Ctrl+Tab must wrap to 0.
    ASSERT_EQ(window->currentPage(), 9);
    // From a box on a page, where typing goes: the keys still move between tabs.
    std::vector<int> visited;
    for (int i = 0; i < kTabs; ++i) {
        press(Qt::Key_Tab, Qt::ControlModifier);
        visited.push_back(window->currentPage());
        EXPECT_TRUE(window->page(window->currentPage())->isVisible());
    }
    // Ten presses from page 9 visit each page exactly once, starting with the wrap to 0.
    EXPECT_EQ(visited, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    press(Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_EQ(window->currentPage(), 0);
    NumEdit* box = nullptr;
    // Focus is put in the first visible, enabled number box, which takes typed keys, to show that
    // the page keys still reach the window from there.
    for (NumEdit* e : window->page(0)->findChildren<NumEdit*>())
        if (box == nullptr && e->isVisible() && e->isEnabled())
            box = e;
    ASSERT_NE(box, nullptr);
    box->setFocus();
    ASSERT_TRUE(box->hasFocus());
    // Ctrl+Shift+Tab arrives as Backtab; from page 0 it wraps back to 9.
    press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(window->currentPage(), 9);
    press(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(window->currentPage(), 0);
    press(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(window->currentPage(), 1);
    // Two PageUps from page 1 go to 0 and then wrap to 9, and the tab strip's own index must agree
    // with the window.
    press(Qt::Key_PageUp, Qt::ControlModifier);
    press(Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(window->currentPage(), 9);
    EXPECT_EQ(window->control<EnTabCtrl>(1028)->currentIndex(), 9);
}

TEST_F(WindowKeysTest, LeftAndRightStepAHorizontalSliderByOne) {
    ASSERT_NO_FATAL_FAILURE(open());
    // The slider's position is mirrored in the working system's music-volume byte, which is
    // checked after each step.
    auto& slider = *window->control<BitmapSlider>(3820);
    ASSERT_FALSE(slider.isVertical());
    slider.setFocus();
    const int start = slider.getPos();
    QTest::keyClick(&slider, Qt::Key_Right);
    QTest::keyClick(&slider, Qt::Key_Right);
    // Posted events are delivered so the store update is visible before comparing.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(slider.getPos(), start + 2);
    EXPECT_EQ(paramStore().workingSystem.byte(layout::system::kMusicVolume), start + 2);
    QTest::keyClick(&slider, Qt::Key_Left);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(slider.getPos(), start + 1);
    EXPECT_EQ(paramStore().workingSystem.byte(layout::system::kMusicVolume), start + 1);
    // Up and Down as before.
    QTest::keyClick(&slider, Qt::Key_Up);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(slider.getPos(), start + 2);
}

// Tab through a page: each skinned button, slider and the tab strip it reaches shows the focus
// mark, a frame in the highlight colour that the bitmaps alone never draw.
TEST_F(WindowKeysTest, TabMarksEverySkinnedControlItReaches) {
    ASSERT_NO_FATAL_FAILURE(open());
    press(Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_EQ(window->currentPage(), 0);
    // Counts the pixels of a grab of the widget that exactly equal the active highlight colour.
    auto highlighted = [&](QWidget& w) {
        const QImage image = w.grab().toImage();
        const QRgb mark = w.palette().color(QPalette::Active, QPalette::Highlight).rgb();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixel(x, y) == mark ? 1 : 0;
        return n;
    };
    // From the first box of the page, as a user who clicked into it.
    NumEdit* box = nullptr;
    for (NumEdit* e : window->page(0)->findChildren<NumEdit*>())
        if (box == nullptr && e->isVisible() && e->isEnabled())
            box = e;
    ASSERT_NE(box, nullptr);
    // The mouse focus reason mimics a click, so the Tab walk starts where a user's typing would.
    box->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(box->hasFocus());
    int buttons = 0;
    int sliders = 0;
    int tabStrips = 0;
    // Presses Tab 120 times; a control reached more than once is counted each time it has the
    // focus.
    for (int i = 0; i < 120; ++i) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        const bool skinned = qobject_cast<BitButton*>(focus) != nullptr ||
                             qobject_cast<BitmapSlider*>(focus) != nullptr ||
                             qobject_cast<EnTabCtrl*>(focus) != nullptr;
        if (skinned) {
            // At least a line along the control's longer side.
            // The tab strip frames its current tab.
            auto* tabs = qobject_cast<EnTabCtrl*>(focus);
            // The expected line is the current tab's width for the tab strip and the longer side
            // for other controls, less 6 pixels of slack, e.g. 114 for a 120×30 button.
            const int line = tabs != nullptr ? tabs->tabRect(tabs->currentIndex()).width()
                                             : std::max(focus->width(), focus->height());
            EXPECT_GE(highlighted(*focus), line - 6)
                << focus->metaObject()->className() << " " << controlId(focus);
            buttons += qobject_cast<BitButton*>(focus) != nullptr ? 1 : 0;
            sliders += qobject_cast<BitmapSlider*>(focus) != nullptr ? 1 : 0;
            tabStrips += qobject_cast<EnTabCtrl*>(focus) != nullptr ? 1 : 0;
            // Screenshots are taken only the first time a tab strip and the first time a button
            // has the focus.
            if (tabStrips == 1 && tabs != nullptr)
                saveShot(*window, "focus-mark-tabs", QRect(0, 0, 480, 60));
            if (buttons == 1 && qobject_cast<BitButton*>(focus) != nullptr)
                saveShot(*window, "focus-mark-button");
        }
        press(Qt::Key_Tab, Qt::NoModifier);
    }
    EXPECT_GT(buttons, 3);
    EXPECT_GT(sliders, 3);
    EXPECT_GT(tabStrips, 0);
}

// The About box and the context menu speak the window's language.
TEST_F(WindowKeysTest, AboutBoxAndContextMenuFollowTheLanguage) {
    // Expected texts for each language; the About entry keeps its & mnemonic marker because action
    // text is compared as stored.
    struct Case {
        bool chinese;
        const char* entry;
        const char* edit;
        const char* connectTo;
        const char* connectToAddress;
        const char* title;
        const char* line;
        const char* ok;
    };
    const Case cases[] = {
        {false, "&About Kesmo...", "Edit", "Connect to", "Connect to address…", "About Kesmo",
         "Editor of the Velqor SV karaoke processor", "OK"},
        {true, "关于(&A)...", "编辑", "连接到", "连接到地址…", "关于 Kesmo",
         "Velqor SV 卡拉OK处理器编辑器", "确定"},
    };
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(open(c.chinese));
        std::vector<std::string> entries;
        // The menu's entries are read from a zero-delay timer that fires while the menu is open,
        // and the menu is then closed so sendEvent can return.
        QTimer::singleShot(0, window.get(), [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            // A failed ASSERT here returns only from the lambda, leaving entries empty so the
            // comparison below fails.
            ASSERT_NE(menu, nullptr);
            for (QAction* a : menu->actions())
                if (!a->isSeparator())
                    entries.push_back(a->text().toStdString());
            menu->close();
        });
        const QPoint at(20, 20);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, window->mapToGlobal(at));
        QApplication::sendEvent(window.get(), &event);
        // Separators are skipped, so the expected list holds just the four entries in menu order.
        EXPECT_EQ(entries,
                  (std::vector<std::string>{c.edit, c.connectTo, c.connectToAddress, c.entry}));

        // F1 opens the About box, which is then found as a child dialog of the window.
        QTest::keyClick(window.get(), Qt::Key_F1);
        auto* about = window->findChild<QDialog*>();
        ASSERT_NE(about, nullptr);
        EXPECT_EQ(about->windowTitle().toStdString(), c.title);
        std::vector<std::string> labels;
        for (QLabel* l : about->findChildren<QLabel*>())
            labels.push_back(l->text().toStdString());
        EXPECT_NE(std::find(labels.begin(), labels.end(), c.line), labels.end());
        EXPECT_EQ(about->findChild<QPushButton*>()->text().toStdString(), c.ok);
        if (const char* dir = std::getenv("KESMO_SHOT_DIR"))
            about->grab().save(QString::fromLocal8Bit(dir) +
                               (c.chinese ? "/about-chinese.png" : "/about-english.png"));
        about->close();
        // The window is destroyed and the recorded messages are cleared, so the next language
        // opens from scratch and open() again waits for a fresh message.
        window.reset();
        dialogs.messages.clear();
    }
}

} // namespace
} // namespace kesmo::test
