/*
 * Drives the real main window against simulated serial devices: the start-up lookup and read, the
 * top bar's volume sliders and mute, connecting and losing the link, per-port open failures and
 * their messages, tab switching and pages built on first use, the progress window's faces, preset
 * file dialogs, and closing. MainWindowTest builds its members in declaration order, so FreshModel
 * resets the shared model and link state and AnsweringDialogs takes over the dialog seam before
 * any window exists. open() fills the candidate ports and builds the window, recording every face
 * of its progress window in `faces`; readOut() then waits for a connected, fully read, idle
 * window. Tests with no port call open({}) and flush posted events to get an idle offline window.
 */
#include "controls/BitButton.h"
#include "controls/BitmapSlider.h"
#include "controls/Edit_Static.h"
#include "controls/EnTabCtrl.h"
#include "controls/FontStatic.h"
#include "controls/Messaging.h"
#include "devicelink/Catalogue.h"
#include "pages/PageDlg.h"
#include "platform/Line.h"
#include "shell/FadingNotice.h"
#include "shell/PresetDialogs.h"
#include "shell/Show_Dlg.h"
#include "tests/controls/ShotSupport.h"
#include "tests/shell/ShellTestSupport.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QTimer>
#include <QtTest/qtestspontaneevent.h>
#include <cerrno>
#include <gtest/gtest.h>

namespace kesmo::test {
namespace {

namespace sb = layout::system;
using Face = Show_Dlg::Face;

class MainWindowTest : public ::testing::Test {
protected:
    // languageMode 2 with a zh_CN locale gives the Chinese texts the tests compare against.
    void open(std::vector<std::string> serial, QSize screen = {1920, 1080}, bool chinese = false) {
        candidates.serial = std::move(serial);
        KesmoSetup setup;
        if (chinese) {
            setup.languageMode = 2;
            setup.systemLocale = "zh_CN";
        }
        setup.candidates = &candidates;
        setup.clock = &noPauseClock();
        setup.screenSize = screen;
        window = std::make_unique<KesmoDlg>(setup);
        // Connected before show() so that the first face, taken as the start-up lookup begins, is
        // recorded too.
        QObject::connect(window->progress(), &Show_Dlg::faceChanged, window.get(),
                         [this](Face f) { faces.push_back(f); });
        window->show();
    }
    // Connected, read and idle: the bar has run out and the program label names the mode.
    bool readOut() {
        // The program label stays "Off Line" until the mode is read, and the simulator must have
        // seen code 130 at least once.
        return waitFor([&] {
            return linkState().connected != 0 && window->progress()->face() == Face::Hidden &&
                   labelText(3830) != "Off Line" && sim.engine.count(130) >= 1;
        });
    }
    std::string labelText(int id) const {
        return window->control<FontStatic>(id)->text().toStdString();
    }
    std::string trimmedProgram() const {
        return window->control<FontStatic>(3830)->text().trimmed().toStdString();
    }
    std::string buttonText(int id) const {
        return window->control<BitButton>(id)->text().toStdString();
    }
    sim::DeviceState device() const { return sim.engine.state(); }

    FreshModel model;
    AnsweringDialogs dialogs;
    ListCandidates candidates;
    SimDevice sim;
    std::vector<Face> faces;
    // Declared last, so it is destroyed first, while the simulator, the dialog seam and the model
    // it uses still exist.
    std::unique_ptr<KesmoDlg> window;
};

TEST_F(MainWindowTest, StartUpFindsTheDeviceReadsItAndOpensOnTheSystemTab) {
    open({sim.path()});
    // The system tab is current at once, before the device has been read.
    EXPECT_EQ(window->currentPage(), 9);
    ASSERT_TRUE(readOut());
    // One lookup, one bar and then hidden: no face repeats or is skipped during start-up.
    EXPECT_EQ(faces, (std::vector<Face>{Face::Lookup, Face::Bar, Face::Hidden}));
    EXPECT_EQ(window->progress()->total(), 24);
    EXPECT_EQ(window->progress()->bar()->value(), 24);
    EXPECT_TRUE(window->progress()->ownerEnabled());
    // Hiding stops all of the progress window's timers.
    for (const QTimer* timer : window->progress()->findChildren<QTimer*>())
        EXPECT_FALSE(timer->isActive()) << "the hidden progress window keeps a timer running";
    EXPECT_TRUE(window->page(9)->isVisible());
    EXPECT_EQ(window->control<EnTabCtrl>(1028)->currentIndex(), 9);

    // The mode name is the working image's leading bytes, up to 20 or the first zero, which is how
    // the label is built from it.
    const sim::DeviceState d = device();
    std::string name;
    for (std::size_t i = 0; i < 20 && d.working[i] != 0; ++i)
        name.push_back(static_cast<char>(d.working[i]));
    EXPECT_EQ(labelText(3830), programLabel(d.system[0], name));
    EXPECT_EQ(buttonText(3831), "Disconnect");
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(MainWindowTest, LookupFaceShowsItsTextsInTheWindowLanguage) {
    open({sim.path()});
    QCoreApplication::sendPostedEvents(window.get());
    ASSERT_FALSE(faces.empty());
    EXPECT_EQ(faces.front(), Face::Lookup);
    ASSERT_TRUE(readOut());
    window->connectionUi().showLookup();
    EXPECT_EQ(window->progress()->label()->text().toStdString(), "Device lookup");
    EXPECT_EQ(window->progress()->windowTitle().toStdString(), "Device lookup ");
    window->connectionUi().hideProgress();
}

TEST_F(MainWindowTest, MusicVolumeDragReachesTheDevice) {
    open({sim.path()});
    ASSERT_TRUE(readOut());
    auto& slider = *window->control<BitmapSlider>(3820);
    // pixelOf finds the first pixel that means 30, so the drag lands exactly on 30, and the
    // position reaches the model and then the device.
    dragSlider(slider, pixelOf(slider, 30));
    EXPECT_EQ(slider.getPos(), 30);
    EXPECT_EQ(paramStore().workingSystem.byte(sb::kMusicVolume), 30);
    ASSERT_TRUE(waitFor([&] { return device().system[sb::kMusicVolume] == 30; }));
}

TEST_F(MainWindowTest, MusicVolumeStopsAtTheDevicesMaximum) {
    sim.engine.modifyState([](sim::DeviceState& d) {
        d.system[sb::kMusicMaxVolume] = 60;
        d.system[sb::kMusicVolume] = 20;
    });
    open({sim.path()});
    ASSERT_TRUE(readOut());
    auto& slider = *window->control<BitmapSlider>(3820);
    // Forty pixels past the right end; the position is clamped to the device's maximum of 60, not
    // the slider's own range, and the edit beside it follows.
    dragSlider(slider, slider.width() + 40);
    EXPECT_EQ(slider.getPos(), 60);
    EXPECT_EQ(window->control<Edit_Static>(3810)->value(), 60);
    ASSERT_TRUE(waitFor([&] { return device().system[sb::kMusicVolume] == 60; }));
    EXPECT_EQ(paramStore().workingSystem.byte(sb::kMusicVolume), 60);
}

TEST_F(MainWindowTest, MuteSetsBitSevenAndAMovedSliderClearsIt) {
    sim.engine.modifyState([](sim::DeviceState& d) { d.system[sb::kMusicVolume] = 40; });
    open({sim.path()});
    ASSERT_TRUE(readOut());
    auto* mute = window->control<BitButton>(4000);
    QTest::mouseClick(mute, Qt::LeftButton);
    EXPECT_TRUE(mute->down());
    // Mute keeps the level in the low bits and sets bit seven: 0x80 | 40 = 0xA8.
    ASSERT_TRUE(waitFor([&] { return device().system[sb::kMusicVolume] == 0xA8; }));

    auto& slider = *window->control<BitmapSlider>(3820);
    dragSlider(slider, pixelOf(slider, 50));
    // Moving the slider clears the mute button and sends the plain level.
    EXPECT_FALSE(mute->down());
    ASSERT_TRUE(waitFor([&] { return device().system[sb::kMusicVolume] == 50; }));
}

TEST_F(MainWindowTest, ConnectWhileConnectedGoesOffLineWithoutAMessage) {
    open({sim.path()});
    ASSERT_TRUE(readOut());
    // Disconnecting is synchronous: the state is checked right after the click with no wait.
    QTest::mouseClick(window->control<BitButton>(3831), Qt::LeftButton);
    EXPECT_EQ(linkState().connected, 0);
    EXPECT_EQ(labelText(3830), "Off Line");
    EXPECT_EQ(buttonText(3831), "Connect");
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(MainWindowTest, ALostDeviceBringsTheMessageAndOffLine) {
    open({sim.path()});
    ASSERT_TRUE(readOut());
    sim.engine.addFault({sim::Fault::hangUp(), std::nullopt, std::nullopt});
    ASSERT_TRUE(waitFor([&] { return !dialogs.messages.empty(); }));
    // The port opened once: the message names the link that went, not a port that never opened.
    EXPECT_EQ(dialogs.messages,
              std::vector<std::string>{"The link to " + sim.path().substr(5) + " was lost."});
    EXPECT_EQ(labelText(3830), "Off Line");
    EXPECT_EQ(buttonText(3831), "Connect");
    EXPECT_EQ(window->progress()->face(), Face::Hidden);
    EXPECT_EQ(window->windowTitle().toStdString(), "Kesmo — Off Line");
}

// Which port failed and why, in both languages. The test runs as root, which passes the
// exclusive lock and the permission check; the line's open fails through its seam instead.
std::string g_busyPath, g_deniedPath;
// The seam takes a plain function, so the two paths live in globals. It returns an errno for the
// busy and denied ports and 0 for any other, which lets the open go ahead.
int openFault(const std::string& path) {
    if (path == g_busyPath)
        return EBUSY;
    return path == g_deniedPath ? EACCES : 0;
}

TEST_F(MainWindowTest, NoPortOpenedNamesEachPortTriedAndWhy) {
    SimDevice busy, denied, silent;
    silent.engine.addFault({sim::Fault::silent(), std::nullopt, std::nullopt});
    g_busyPath = busy.path();
    g_deniedPath = denied.path();
    setLineOpenFault(openFault);
    const std::string b = busy.path().substr(5), d = denied.path().substr(5),
                      s = silent.path().substr(5);
    // One port for each reason: missing, busy, denied, and a silent device that opens but never
    // answers.
    const std::vector<std::string> ports = {"/dev/kesmo-no-such-port", busy.path(), denied.path(),
                                            silent.path()};
    const std::pair<bool, std::string> cases[] = {
        {false, "Unable to Open Device!\n\nkesmo-no-such-port: the port does not exist.\n" + b +
                    ": the port is busy (another program holds it).\n" + d +
                    ": permission denied. Run sudo usermod -aG dialout $USER, then log in "
                    "again.\n" +
                    s + ": no device answered."},
        {true, "不能打开设备!\n\nkesmo-no-such-port：端口不存在。\n" + b +
                   "：端口正忙（另一个程序正在使用）。\n" + d +
                   "：没有权限。请执行 sudo usermod -aG dialout $USER，然后重新登录。\n" + s +
                   "：没有设备应答。"},
    };
    // The same ports in each language; each case builds a new window, and `messages` is cleared
    // first so that only that window's single message is compared.
    for (const auto& [chinese, expected] : cases) {
        dialogs.messages.clear();
        open(ports, {1920, 1080}, chinese);
        ASSERT_TRUE(waitFor([&] { return !dialogs.messages.empty(); }));
        EXPECT_EQ(dialogs.messages, std::vector<std::string>{expected});
        // The box the real seam shows, its button in the window's language.
        const auto box = messageBox(nullptr, QString::fromStdString(dialogs.messages.front()),
                                    window->windowTitle(), dialogs.messageLanguage);
        EXPECT_EQ(box->button(QMessageBox::Ok)->text().toStdString(), chinese ? "确定" : "OK");
        box->show();
        saveShot(*box, chinese ? "connection-message-chinese" : "connection-message-english");
        box->close();
        EXPECT_EQ(linkState().connected, 0);
        // The busy and denied devices never saw code 127, since their open failed before any
        // traffic.
        EXPECT_EQ(busy.engine.count(127) + denied.engine.count(127), 0u);
        window.reset();
    }
    setLineOpenFault(nullptr);
}

TEST_F(MainWindowTest, TheTitleAndTheProgramTooltipNameTheProgramAndThePort) {
    open({sim.path()});
    EXPECT_EQ(window->windowTitle().toStdString(), "Kesmo — Off Line");
    ASSERT_TRUE(readOut());
    // Title and tooltip read "Kesmo — program — port" while connected, and the plain "Off Line"
    // form before and after.
    const std::string where = "Kesmo — " + trimmedProgram() + " — " + sim.path().substr(5);
    EXPECT_EQ(window->windowTitle().toStdString(), where);
    EXPECT_EQ(window->control<FontStatic>(3830)->toolTip().toStdString(), where);
    saveShot(*window, "top-bar-connected", QRect(0, 0, window->width(), 70));
    saveToolTipShot(*window->control<FontStatic>(3830), "program-tooltip");
    QTest::mouseClick(window->control<BitButton>(3831), Qt::LeftButton);
    EXPECT_EQ(window->windowTitle().toStdString(), "Kesmo — Off Line");
    EXPECT_EQ(window->control<FontStatic>(3830)->toolTip().toStdString(), "Kesmo — Off Line");
}

// The context menu's "Connect to" lists the ports found now; choosing one leaves the port in use
// for that one alone.
TEST_F(MainWindowTest, ConnectToChoosesAmongTheFoundPorts) {
    SimDevice second;
    open({sim.path(), second.path()});
    ASSERT_TRUE(readOut());
    ASSERT_EQ(window->connection().currentPort(), sim.path());
    std::vector<std::string> listed;
    // sendEvent below delivers the context menu synchronously and the menu runs its own loop, so
    // this zero-delay timer fires while the menu is showing. An ASSERT in here returns from the
    // lambda only, not from the test.
    QTimer::singleShot(0, window.get(), [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        QMenu* connectTo = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == "Connect to")
                connectTo = a->menu();
        menu->close();
        ASSERT_NE(connectTo, nullptr);
        for (QAction* a : connectTo->actions()) {
            listed.push_back(a->text().toStdString());
            // Only the second device's entry is triggered, after all entries have been listed, so
            // `listed` holds both ports in candidate order.
            if (a->text().toStdString() == second.path().substr(5))
                a->trigger();
        }
    });
    const QPoint at(20, 20);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, window->mapToGlobal(at));
    QApplication::sendEvent(window.get(), &event);
    EXPECT_EQ(listed, (std::vector<std::string>{sim.path().substr(5), second.path().substr(5)}));
    ASSERT_TRUE(waitFor([&] {
        return linkState().connected != 0 && second.engine.count(130) >= 1 &&
               window->progress()->face() == Face::Hidden;
    }));
    EXPECT_EQ(window->connection().currentPort(), second.path());
    EXPECT_TRUE(waitFor([&] {
        return window->windowTitle().toStdString() ==
               "Kesmo — " + trimmedProgram() + " — " + second.path().substr(5);
    }));
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(MainWindowTest, APortThatNeverAnswersIsDroppedForTheNext) {
    SimDevice silent;
    silent.engine.addFault({sim::Fault::silent(), std::nullopt, std::nullopt});
    open({silent.path(), sim.path()});
    ASSERT_TRUE(readOut());
    // The silent device sees code 127 three times before the lookup moves on to the next port,
    // without any message.
    EXPECT_EQ(silent.engine.count(127), 3u);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(buttonText(3831), "Disconnect");
}

TEST_F(MainWindowTest, NoPortsAtAllShowsTheMessageAtOnce) {
    open({});
    // With no candidates the message comes as soon as posted events run, with no lookup face left
    // showing.
    QCoreApplication::sendPostedEvents(window.get());
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Unable to Open Device!"});
    EXPECT_EQ(labelText(3830), "Off Line");
    EXPECT_EQ(window->progress()->face(), Face::Hidden);
}

// Enter and Escape only move the focus: from the top bar to the window, from a page's control
// to the page. Nothing closes.
TEST_F(MainWindowTest, EnterAndEscapeOnlyMoveTheFocus) {
    open({});
    QCoreApplication::sendPostedEvents(window.get());
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        QWidget* volume = window->control(3820);
        volume->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), volume);
        QTest::keyClick(volume, key);
        EXPECT_EQ(QApplication::focusWidget(), window.get()) << key;
        QWidget* onPage = nullptr;
        // The first visible, enabled, focusable child of the system page.
        for (QWidget* w : window->page(9)->findChildren<QWidget*>())
            if (onPage == nullptr && w->isVisible() && w->isEnabled() &&
                w->focusPolicy() != Qt::NoFocus)
                onPage = w;
        ASSERT_NE(onPage, nullptr);
        onPage->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), onPage);
        QTest::keyClick(onPage, key);
        // From a page's control the focus goes to the page, not to the window.
        EXPECT_EQ(QApplication::focusWidget(), window->page(9)) << key;
    }
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->page(9)->isVisible());
}

// A click on the tab already shown does not reload its page: a byte changed underneath shows
// only after a real switch.
TEST_F(MainWindowTest, SelectingTheCurrentTabAgainDoesNotReloadThePage) {
    open({});
    QCoreApplication::sendPostedEvents(window.get());
    auto* tabs = window->control<EnTabCtrl>(1028);
    auto clickTab = [&](int tab) {
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
    };
    clickTab(0);
    auto* limit = window->page(0)->control<BitmapSlider>(1038);
    const int shown = limit->getPos();
    const std::size_t field = layout::image::kMusicLeft + layout::music::kLimitLevel;
    // Moves the byte by 5 in whichever direction stays non-negative: a shown 3 becomes 8, a shown
    // 20 becomes 15.
    const int changed = shown >= 5 ? shown - 5 : shown + 5;
    paramStore().working.setByte(field, static_cast<std::uint8_t>(changed));
    clickTab(0);
    // A click on the current tab leaves the page showing its old value.
    EXPECT_EQ(limit->getPos(), shown);
    clickTab(2);
    clickTab(0);
    // Only a real switch to another tab and back reloads the page from the model.
    EXPECT_EQ(limit->getPos(), changed);
}

// The meters' request gate opens again after every lamps message, whichever tab is shown.
TEST_F(MainWindowTest, TheMeterGateReopensAfterLampsOnAnyTab) {
    open({});
    QCoreApplication::sendPostedEvents(window.get());
    auto* tabs = window->control<EnTabCtrl>(1028);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    ASSERT_EQ(window->currentPage(), 0);
    // Closed by hand on a tab other than the system tab, so the reopening cannot come from the
    // system page.
    linkState().lamps.gate = 0;
    QCoreApplication::postEvent(window.get(), new MessageEvent(Message::LampsArrived, 0, 0));
    QCoreApplication::sendPostedEvents(window.get());
    EXPECT_EQ(linkState().lamps.gate, 1);
}

TEST_F(MainWindowTest, SwitchingTabsShowsOnePageAndTheSystemPageGatesTheMeters) {
    open({});
    QCoreApplication::sendPostedEvents(window.get());
    auto* tabs = window->control<EnTabCtrl>(1028);
    for (int tab : {0, 3, 4, 8, 9, 2}) {
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
        EXPECT_EQ(window->currentPage(), tab);
        EXPECT_TRUE(window->page(tab)->isVisible()) << tab;
        int shown = 0;
        // page() builds a tab that was never shown, but hidden, so counting those tabs never adds
        // a visible one.
        for (int t : {0, 1, 2, 3, 4, 9})
            shown += window->page(t)->isVisible() ? 1 : 0;
        EXPECT_EQ(shown, 1) << tab;
        // The meter gate belongs to tab 9 alone.
        EXPECT_EQ(window->command().systemPageCurrent(), tab == 9);
    }
}

// Only the page on show is built at start; one built later comes up in the window's language and
// page mode as if it had been there all along.
TEST_F(MainWindowTest, APageIsBuiltWhenFirstShownInTheWindowsLanguageAndMode) {
    open({}, {1920, 1080}, true);
    QCoreApplication::sendPostedEvents(window.get());
    // Pages are direct children of the client area, one per tab built so far.
    const auto built = [&] {
        return window->client()->findChildren<PageDlg*>(Qt::FindDirectChildrenOnly).size();
    };
    EXPECT_EQ(built(), 1);
    // A test that reaches into a page never shown gets it built, in Easy mode as the window is.
    ASSERT_EQ(window->uiMode(), 0);
    PageDlg& deq = *window->page(1);
    EXPECT_EQ(built(), 2);
    EXPECT_TRUE(deq.isHidden());
    EXPECT_EQ(controlText(deq.control(2200)).toStdString(), "类型");
    // Control 1064 is disabled while the window is in Easy mode (uiMode 0).
    EXPECT_FALSE(deq.control(1064)->isEnabled());

    auto* mode = window->control<QComboBox>(1025);
    mode->setFocus();
    // End selects the combo box's last entry, which is Full mode (1), and already-built pages
    // follow at once.
    QTest::keyClick(mode, Qt::Key_End);
    ASSERT_EQ(window->uiMode(), 1);
    EXPECT_TRUE(deq.control(1064)->isEnabled());
    auto* tabs = window->control<EnTabCtrl>(1028);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    EXPECT_EQ(built(), 3);
    PageDlg& music = *window->page(0);
    EXPECT_TRUE(music.isVisible());
    EXPECT_EQ(controlText(music.control(1390)).toStdString(), "类型");
    EXPECT_TRUE(music.control(1055)->isEnabled());
    // A page built later takes the same place as the one built at start.
    EXPECT_EQ(music.geometry(), window->page(9)->geometry());
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(9).center());
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    EXPECT_EQ(built(), 3);
}

TEST_F(MainWindowTest, ProgressBarHidesExactlyAtTheLastStep) {
    open({});
    QCoreApplication::sendPostedEvents(window.get());
    Show_Dlg& progress = *window->progress();
    window->connectionUi().startBar(42, {});
    for (int n = 1; n <= 41; ++n) {
        // Each step comes from another thread, like the link's, and reaches the bar only through
        // the event loop, so the test waits for the value before checking.
        std::thread([&progress, n] { progress.step(n); }).join();
        ASSERT_TRUE(waitFor([&] { return progress.bar()->value() == n; }));
        ASSERT_EQ(progress.face(), Face::Bar) << n;
    }
    // While the bar runs the main window is disabled and the progress window is the modal one.
    EXPECT_FALSE(progress.ownerEnabled());
    // Modal while the bar runs: the main window takes no input.
    EXPECT_EQ(QApplication::activeModalWidget(), &progress);
    // Only the last of the 42 steps hides the window and gives the input back.
    std::thread([&progress] { progress.step(42); }).join();
    ASSERT_TRUE(waitFor([&] { return progress.face() == Face::Hidden; }));
    EXPECT_TRUE(progress.ownerEnabled());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// A bank transfer's bar says what it does over the bar and names its file; a long name loses
// its middle, and the read at connection shows the bar alone.
TEST_F(MainWindowTest, ABarSaysWhatItDoesAndNamesItsFile) {
    open({});
    QCoreApplication::sendPostedEvents(window.get());
    Show_Dlg& progress = *window->progress();
    struct Case {
        const char* name;
        std::string what;
        std::string shownFile; // empty: the whole name
    };
    // 120 characters are wider than the label, so the shown name must lose characters and contain
    // the ellipsis.
    const std::string longName(120, 'x');
    const Case cases[] = {
        {"english", "Export all: reading the 21 stored modes\nbank-2026-12-13.dat", {}},
        {"chinese", "导出所有：正在读取21个存储模式\nbank-2026-12-13.dat", {}},
        {"long-name", "Import all: writing the 21 stored modes\n" + longName + ".dat", "…"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->connectionUi().startBar(42, c.what);
        QLabel* label = progress.label();
        ASSERT_TRUE(label->isVisible());
        ASSERT_TRUE(progress.bar()->isVisible());
        // The text sits above the bar without overlap, each of its two lines fits the label's
        // width, and the label is tall enough for both.
        EXPECT_FALSE(label->geometry().intersects(progress.bar()->geometry()));
        const QStringList lines = label->text().split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 2);
        const QStringList asked = QString::fromStdString(c.what).split(QLatin1Char('\n'));
        EXPECT_EQ(lines[0], asked[0]);
        if (c.shownFile.empty())
            EXPECT_EQ(lines[1], asked[1]);
        else
            EXPECT_TRUE(lines[1].contains(QString::fromStdString(c.shownFile)));
        for (const QString& line : lines)
            EXPECT_LE(label->fontMetrics().horizontalAdvance(line), label->width());
        EXPECT_GE(label->height(), 2 * label->fontMetrics().height());
        saveShot(progress, (std::string("export-progress-") + c.name).c_str());
        window->connectionUi().hideProgress();
    }
    // An empty text hides the label and leaves the bar alone, as at connection.
    window->connectionUi().startBar(3, {});
    EXPECT_FALSE(progress.label()->isVisible());
    EXPECT_TRUE(progress.bar()->isVisible());
    window->connectionUi().hideProgress();
}

TEST_F(MainWindowTest, BusyAfterWriteModeStaysUntilTheAcknowledgementAndAMomentMore) {
    open({sim.path()});
    ASSERT_TRUE(readOut());
    Show_Dlg& progress = *window->progress();
    faces.clear();
    // Slows the simulator's answer to code 132 by 300 ms.
    sim.engine.addFault({sim::Fault::delay(std::chrono::milliseconds(300)), 132, 1});
    window->pageHost().sendCommand(codeValue(CommandCode::WriteMode), 0);
    // The busy face shows as soon as the command is sent, before any reply.
    EXPECT_EQ(progress.face(), Face::Busy);
    ASSERT_TRUE(waitFor([&] { return linkState().replyPending == 0; }));
    const auto acknowledged = std::chrono::steady_clock::now();
    EXPECT_EQ(progress.face(), Face::Busy);
    ASSERT_TRUE(waitFor([&] { return progress.face() == Face::Hidden; }));
    const auto shown = std::chrono::steady_clock::now() - acknowledged;
    // The face stays at least 450 ms after the acknowledgement, and `faces` shows no other face in
    // between.
    EXPECT_GE(shown, std::chrono::milliseconds(450));
    EXPECT_EQ(faces, (std::vector<Face>{Face::Busy, Face::Hidden}));
}

TEST_F(MainWindowTest, TheProgressWindowIgnoresACloseRequest) {
    open({});
    QCoreApplication::sendPostedEvents(window.get());
    window->connectionUi().startBar(3, {});
    // As the window system delivers a click on the caption's close button.
    QCloseEvent request;
    // Marked spontaneous, as the window system would send it; the progress window ignores it, and
    // Escape too.
    QSpontaneKeyEvent::setSpontaneous(&request);
    QApplication::sendEvent(window->progress(), &request);
    EXPECT_TRUE(window->progress()->isVisible());
    QTest::keyClick(window->progress(), Qt::Key_Escape);
    EXPECT_TRUE(window->progress()->isVisible());
    window->connectionUi().hideProgress();
}

TEST_F(MainWindowTest, AMaximumLoweredBelowTheLevelTakesTheLevelDown) {
    open({});
    QCoreApplication::sendPostedEvents(window.get());
    SystemBlock& system = paramStore().workingSystem;
    // Bit seven marks mute, the low bits hold the level: muted at 50.
    system.setByte(sb::kMicVolume, 0x80 | 50); // muted at 50
    // Puts the muted level on the top bar first, so the check below sees what maximumLowered()
    // changes.
    window->refreshTopBar();
    system.setByte(sb::kMicMaxVolume, 30);
    window->maximumLowered(1);
    // The level drops to the new maximum and the mute bit is dropped with it: 0x80 | 50 becomes
    // 30, and the slider, edit and mute button follow.
    EXPECT_EQ(system.byte(sb::kMicVolume), 30);
    EXPECT_EQ(window->control<BitmapSlider>(3821)->getPos(), 30);
    EXPECT_EQ(window->control<Edit_Static>(3811)->value(), 30);
    EXPECT_FALSE(window->control<BitButton>(4002)->down());
    // A maximum above the level leaves it alone.
    system.setByte(sb::kMicMaxVolume, 60);
    window->maximumLowered(1);
    EXPECT_EQ(system.byte(sb::kMicVolume), 30);
}

// The file dialogs open in the preset folder with the file kind's pattern; an unreadable file's
// box is shown with the model free, so the link thread never waits behind it.
TEST_F(MainWindowTest, PresetFileDialogsAndTheBoxesOfAFailedImport) {
    open({});
    QCoreApplication::sendPostedEvents(window.get());
    dialogs.messages.clear();
    for (std::size_t i = 0; i < layout::image::kNameSize; ++i)
        paramStore().working.setByte(i, static_cast<std::uint8_t>(i < 6 ? "MODE 1"[i] : ' '));
    const std::filesystem::path saved = model.dir() / "MusicFile" / "room.dia";
    dialogs.chosen = QString::fromStdString(saved.string());
    window->pageHost().exportMode();
    ASSERT_EQ(dialogs.asked.size(), 1u);
    // The save dialog suggests the working mode's name; the folder is made for it.
    EXPECT_EQ(dialogs.asked[0], (model.dir() / "MusicFile").string() + "/MODE 1.dia|*.dia");
    // An exported mode file is 2778 bytes; the next step cuts it to 100 to force a read error.
    EXPECT_EQ(std::filesystem::file_size(saved), 2778u);
    // A finished export says so without a box, naming the file.
    ASSERT_NE(window->connectionUi().notice(), nullptr);
    EXPECT_TRUE(window->connectionUi().notice()->isVisible());
    EXPECT_EQ(window->connectionUi().notice()->text().toStdString(), "Saved " + saved.string());
    EXPECT_TRUE(dialogs.messages.empty());
    saveShot(*window, "export-notice",
             window->connectionUi().notice()->geometry().adjusted(-40, -20, 40, 10));

    const std::filesystem::path shortFile = model.dir() / "MusicFile" / "short.dia";
    std::filesystem::resize_file(saved, 100);
    std::filesystem::rename(saved, shortFile);
    dialogs.chosen = QString::fromStdString(shortFile.string());
    bool lockFreeDuringBox = false;
    // Wraps the answering dialogs and forwards to them. Its message() checks from another thread
    // whether the model lock is free while the box is open, since try_lock on a std::mutex from a
    // thread that may already hold it is undefined.
    struct LockProbe final : DialogSeam {
        AnsweringDialogs& inner;
        bool& free;
        LockProbe(AnsweringDialogs& d, bool& f) : inner(d), free(f) { setDialogSeam(this); }
        // Puts the answering dialogs back as the seam when the probe goes out of scope.
        ~LockProbe() override { setDialogSeam(&inner); }
        void message(QWidget* p, const QString& text, const QString& caption,
                     int languageFlag) override {
            std::thread([this] {
                if (modelLock().try_lock()) {
                    free = true;
                    modelLock().unlock();
                }
            }).join();
            inner.message(p, text, caption, languageFlag);
        }
        std::optional<QString> openFile(QWidget* p, const QString& f, const QString& x) override {
            return inner.openFile(p, f, x);
        }
        std::optional<QString> saveFile(QWidget* p, const QString& f, const QString& x) override {
            return inner.saveFile(p, f, x);
        }
    } probe(dialogs, lockFreeDuringBox);
    const auto before = paramStore().working.snapshot();
    window->pageHost().importMode();
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{"MusicFile read Error"});
    EXPECT_TRUE(lockFreeDuringBox);
    // The failed import leaves the working image byte for byte as it was.
    EXPECT_EQ(paramStore().working.snapshot(), before);

    dialogs.messages.clear();
    dialogs.chosen = QString::fromStdString((model.dir() / "MusicFile" / "none.dat").string());
    window->pageHost().importAll();
    // A missing bank file fails with its own text, and the open dialog starts in the folder of the
    // last choice with the bank pattern.
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{"File read Error"});
    // The open dialogs start where the last file was chosen.
    EXPECT_EQ(dialogs.asked.back(), (model.dir() / "MusicFile").string() + "|*.dat");

    const std::filesystem::path elsewhere = model.dir() / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    dialogs.chosen = QString::fromStdString((elsewhere / "room.dia").string());
    // After a choice in another folder, the next open dialog starts there.
    window->pageHost().exportMode();
    window->pageHost().importMode();
    EXPECT_EQ(dialogs.asked.back(), elsewhere.string() + "|*.dia");
    const PresetDialogs suggestions(nullptr, paramStore(), false);
    EXPECT_EQ(suggestions.suggestedName(PresetFileKind::Bank).toStdString(),
              "bank-" + QDate::currentDate().toString(Qt::ISODate).toStdString() + ".dat");
}

// The last edit before closing reaches the processor, even while its acknowledgement is slow.
TEST_F(MainWindowTest, ClosingDeliversTheLastEdit) {
    open({sim.path()});
    ASSERT_TRUE(readOut());
    // Every answer to code 3 is delayed by 400 ms, for as long as the test runs.
    sim.engine.addFault({sim::Fault::delay(std::chrono::milliseconds(400)), 3, std::nullopt});
    auto& slider = *window->control<BitmapSlider>(3820);
    dragSlider(slider, pixelOf(slider, 17));
    window->close();
    // close() returns only after the last edit is in the device, so no wait is needed.
    EXPECT_EQ(sim.engine.state().system[sb::kMusicVolume], 17);
    EXPECT_TRUE(dialogs.messages.empty());
}

// A link that fails while the last edits go out ends the wait without a message; the close
// question says what did not arrive, and Close anyway closes.
TEST_F(MainWindowTest, ClosingWithAFailingLinkShowsNoMessage) {
    open({sim.path()});
    ASSERT_TRUE(readOut());
    // The device goes away at the music volume's change (code 1).
    sim.engine.addFault({sim::Fault::hangUp(), 1, std::nullopt});
    auto& slider = *window->control<BitmapSlider>(3820);
    dragSlider(slider, pixelOf(slider, 23));
    // Answers the close question with 2, the third of its buttons as listed, Close anyway.
    dialogs.answers = {2};
    const auto start = std::chrono::steady_clock::now();
    window->close();
    // The failed link ends the wait for the last edits well before four seconds, and the question
    // counts the one edit that did not arrive.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    EXPECT_TRUE(dialogs.messages.empty());
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_TRUE(dialogs.questions[0].ends_with(
        "1 changes have not reached the processor.|Wait|Save to file…|Close anyway"))
        << dialogs.questions[0];
    EXPECT_FALSE(window->isVisible());
}

// Closing the main window ends the program also while the progress window shows.
TEST_F(MainWindowTest, ClosingTheWindowQuitsWhileTheProgressWindowShows) {
    open({});
    QCoreApplication::sendPostedEvents(window.get());
    window->connectionUi().startBar(5, {});
    bool quitting = false;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&] { quitting = true; });
    // Closes from inside the event loop that exec() runs, with the progress window showing.
    QTimer::singleShot(0, window.get(), [&] { window->close(); });
    // If the quit is refused, this ends the loop with 1 after five seconds, so the test fails
    // instead of hanging.
    QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(1); }); // a vetoed quit
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(quitting);
}

} // namespace
} // namespace kesmo::test
