#pragma once

// The main window with the simulator on a pseudo-terminal beside it.
#include "controls/EnTabCtrl.h"
#include "controls/FontStatic.h"
#include "pages/PageDlg.h"
#include "shell/Show_Dlg.h"
#include "tests/connection/ConnectionTestSupport.h"
#include "tests/shell/WindowTestSupport.h"

#include <QComboBox>
#include <gtest/gtest.h>

namespace kesmo::test {

// The real main window opened on `setup` once its read has ended and its program label names
// the working mode (and `alsoDone`, where given), then in Full mode (every control of a page
// usable) on the given tab, holding the focus: typed values commit when the focus leaves an
// edit. Call through ASSERT_NO_FATAL_FAILURE.
inline void openConnected(std::unique_ptr<KesmoDlg>& window, KesmoSetup setup, int tab,
                          const std::function<bool()>& alsoDone = {}) {
    setup.clock = &noPauseClock();
    setup.screenSize = QSize(1920, 1080);
    window = std::make_unique<KesmoDlg>(setup);
    window->show();
    KesmoDlg& w = *window;
    ASSERT_TRUE(waitFor([&] {
        const QString program = w.control<FontStatic>(3830)->text();
        return linkState().connected != 0 && w.progress()->face() == Show_Dlg::Face::Hidden &&
               program != QStringLiteral("Off Line") && program != QString::fromUtf8("脱机") &&
               (!alsoDone || alsoDone());
    }));
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    auto* mode = w.control<QComboBox>(1025);
    mode->setFocus();
    QTest::keyClick(mode, Qt::Key_End);
    ASSERT_EQ(w.uiMode(), 1);
    auto* tabs = w.control<EnTabCtrl>(1028);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
    ASSERT_TRUE(w.page(tab)->isVisible());
    w.activateWindow();
    ASSERT_TRUE(waitFor([&] { return w.isActiveWindow(); }, 5000));
}

} // namespace kesmo::test
