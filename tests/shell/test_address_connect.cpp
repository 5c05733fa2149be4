/*
 * Tests the entry that asks for a network address, checks it, hands an accepted one to a callback
 * and keeps the recent ones in an INI settings file. AnsweringDialogs stands in for the person:
 * each ask() takes its text from `typed`, and the dialog's caption, label and offered choices land
 * in `asked` as "caption|label|choice,choice". The fixture's callback collects accepted addresses
 * in `connected`. The last test drives the real main window instead, where a right click opens the
 * context menu, a polling timer picks the entry, and the address is a Ser2net server in front of a
 * simulated device.
 */
#include "shell/AddressConnect.h"
#include "shell/Show_Dlg.h"
#include "tests/network/Ser2net.h"
#include "tests/shell/ShellTestSupport.h"

#include <QApplication>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

// "Connect to address…" of the window's context menu.
namespace kesmo::test {
namespace {

struct AddressConnectTest : ::testing::Test {
    QTemporaryDir dir;
    AnsweringDialogs dialogs;
    std::vector<std::string> connected;
    // Every call opens the same file in the scratch folder, so separate AddressConnect objects
    // share one stored list.
    std::unique_ptr<QSettings> settings() const {
        return std::make_unique<QSettings>(dir.filePath("kesmo.ini"), QSettings::IniFormat);
    }
    AddressConnect make() {
        return AddressConnect(
            nullptr, [this](const std::string& a) { connected.push_back(a); }, settings());
    }
};

TEST_F(AddressConnectTest, RemembersTheLastTenMostRecentFirst) {
    {
        AddressConnect entry(
            nullptr, [this](const std::string& a) { connected.push_back(a); }, settings());
        // Twelve distinct addresses overflow the ten kept. With .5 used again last, the list
        // becomes .5, the rfc2217 one, then .12 down to .6, then .4: .5 moves forward and leaves
        // its old place, so .4 survives while .3, .2 and .1 drop out.
        for (int i = 1; i <= 12; ++i) {
            dialogs.typed = QString("tcp://10.0.0.%1:4001").arg(i);
            entry.ask(0);
        }
        dialogs.typed = QStringLiteral("  rfc2217://[::1]:4005 ");
        entry.ask(0);
        dialogs.typed = QStringLiteral("tcp://10.0.0.5:4001");
        entry.ask(0);
    }
    // 12 + 1 + 1: an address used again still connects every time, even though it is stored only
    // once.
    ASSERT_EQ(connected.size(), 14u);
    EXPECT_EQ(connected[12], "rfc2217://[::1]:4005") << "white space around is dropped";
    // A new object reads what the last one stored.
    AddressConnect again(
        nullptr, [](const std::string&) {}, settings());
    const QStringList recent = again.recent();
    ASSERT_EQ(recent.size(), 10);
    EXPECT_EQ(recent[0], "tcp://10.0.0.5:4001") << "used again: first, not twice";
    EXPECT_EQ(recent[1], "rfc2217://[::1]:4005");
    EXPECT_EQ(recent[2], "tcp://10.0.0.12:4001");
    EXPECT_EQ(recent[9], "tcp://10.0.0.4:4001");
    EXPECT_EQ(recent.count("tcp://10.0.0.5:4001"), 1);
    // The dialog offers them, in that order.
    dialogs.typed.reset();
    again.ask(0);
    EXPECT_EQ(dialogs.asked.back(),
              "Connect to address…|Address (tcp://HOST:PORT or rfc2217://HOST:PORT):|" +
                  recent.join(',').toStdString());
}

TEST_F(AddressConnectTest, TextThatIsNoAddressIsRefusedInTheWindowsLanguage) {
    struct Case {
        const char* typed;
        int languageFlag;
        const char* message;
    };
    // A device path, an address with no port and one with port 0 are each refused, and the message
    // follows the language flag passed to ask().
    const Case cases[] = {
        {"/dev/ttyUSB0", 0, "Not a network address: /dev/ttyUSB0"},
        {"tcp://host", 1, "不是网络地址：tcp://host"},
        {"rfc2217://[::1]:0", 0, "Not a network address: rfc2217://[::1]:0"},
    };
    AddressConnect entry(
        nullptr, [this](const std::string& a) { connected.push_back(a); }, settings());
    for (const Case& c : cases) {
        dialogs.typed = QString::fromUtf8(c.typed);
        entry.ask(c.languageFlag);
        EXPECT_EQ(dialogs.messages.back(), c.message);
    }
    EXPECT_TRUE(connected.empty());
    EXPECT_TRUE(entry.recent().isEmpty());
    // The second ask was made with flag 1, so its caption is the Chinese one.
    EXPECT_EQ(dialogs.asked.at(1).substr(0, dialogs.asked.at(1).find('|')), "连接到地址…");
}

TEST(AddressConnectWindow, TheContextMenuEntryConnectsTheWindowToTheAddress) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // QSettings() with no arguments then reads from the scratch folder, which the final check
    // relies on.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    FreshModel model;
    AnsweringDialogs dialogs;
    SimDevice sim;
    Ser2net server({{sim.path(), true}}, dir.path().toStdString());
    ListCandidates none;
    KesmoSetup setup;
    setup.candidates = &none;
    setup.clock = &noPauseClock();
    setup.screenSize = QSize(1920, 1080);
    KesmoDlg window(setup);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // With no candidate ports the window reports that it found none; waiting for that message lets
    // the start-up lookup finish before the menu is used.
    ASSERT_TRUE(waitFor([&] { return !dialogs.messages.empty(); })) << "no port at the start";

    dialogs.typed = QString::fromStdString(server.address(0));
    // The menu runs its own loop: pick the entry by keyboard once it shows.
    bool picked = false;
    // QMenu runs its own event loop, so the test cannot continue until the menu closes; a timer
    // firing inside that loop is what finds and picks the entry.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        poll.stop();
        for (QAction* action : menu->actions())
            if (action->text() == QStringLiteral("Connect to address…")) {
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                picked = true;
            }
    });
    poll.start(10);
    // Through the window system, which turns a right press into a context menu request.
    QTest::mouseClick(window.windowHandle(), Qt::RightButton, {}, QPoint(20, 20));
    ASSERT_TRUE(waitFor([&] { return picked; }));
    ASSERT_TRUE(waitFor([&] {
        return linkState().connected != 0 && sim.engine.count(130) >= 1 &&
               window.progress()->face() == Show_Dlg::Face::Hidden;
    }));
    // Only the one address used is stored.
    EXPECT_EQ(QSettings().value("network/recentAddresses").toStringList(),
              QStringList{QString::fromStdString(server.address(0))});
}

} // namespace
} // namespace kesmo::test
