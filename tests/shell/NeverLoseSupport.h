#pragma once

#include "controls/BitButton.h"
#include "controls/BitmapSlider.h"
#include "controls/EnTabCtrl.h"
#include "controls/NumEdit.h"
#include "devicelink/Delivery.h"
#include "model/FieldCatalogue.h"
#include "model/Presets.h"
#include "model/ReferenceCopy.h"
#include "pages/ChannelPairPage.h"
#include "shell/CloseGuard.h"
#include "tests/pages_e2e/ConnectedWindowTest.h"

#include <QGuiApplication>
#include <string>
#include <vector>

// The window against the simulator with edits at stake: typed values, slider drags, offline
// edits, and the questions that guard them.
namespace kesmo::test {

inline constexpr int kConnectButton = 3831, kMusicVolumeSlider = 3820;
inline constexpr int kMicTab = 2, kSystemTab = 9;
inline constexpr int kRecallButton = 1066, kImportButton = 1384, kImportAllButton = 1389;

// Working image then system block, read under the model lock.
inline std::vector<std::uint8_t> workingBytes() {
    const std::lock_guard lock(modelLock());
    const ParamStore& s = paramStore();
    const auto image = s.working.snapshot();
    const auto system = s.workingSystem.snapshot();
    std::vector<std::uint8_t> out(image.begin(), image.end());
    out.insert(out.end(), system.begin(), system.end());
    return out;
}

// The simulator's live image, then its system block.
inline std::vector<std::uint8_t> liveBytes(const SimDevice& sim) {
    const sim::DeviceState d = sim.engine.state();
    std::vector<std::uint8_t> out(d.working.begin(), d.working.end());
    out.insert(out.end(), d.system.begin(), d.system.end());
    return out;
}

// The image, and of the system block the bytes the synchroniser carries.
inline bool sameSettings(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    constexpr std::size_t image = layout::kModeImageSize;
    return std::equal(a.begin(), a.begin() + image, b.begin()) &&
           std::equal(a.begin() + image + kSyncedSystemFirst, a.begin() + image + kSyncedSystemEnd,
                      b.begin() + image + kSyncedSystemFirst);
}

class NeverLoseTest : public ConnectedWindowTest {
protected:
    // The window on the candidates, its start's connect under way.
    void openWindow() {
        KesmoSetup setup;
        setup.candidates = &candidates;
        setup.clock = &noPauseClock();
        setup.screenSize = QSize(1920, 1080);
        window = std::make_unique<KesmoDlg>(setup);
        window->show();
        QCoreApplication::sendPostedEvents();
    }
    // A window that found no device: its edits are offline edits.
    void openOffline() {
        openWindow();
        ASSERT_EQ(linkState().connected, 0);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void showTab(int tab) {
        auto* tabs = window->control<EnTabCtrl>(1028);
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
        QCoreApplication::sendPostedEvents();
    }
    // The music volume slider dragged to a position.
    void dragVolume(int position) {
        auto& slider = *window->control<BitmapSlider>(kMusicVolumeSlider);
        dragSlider(slider, pixelOf(slider, position));
    }
    // A gain typed into a band edit of the Mic page; Return commits it unless `leaveOpen`.
    NumEdit& typeGain(const char* text, bool leaveOpen) {
        showTab(kMicTab);
        auto* page = static_cast<ChannelPairPage*>(window->page(kMicTab));
        NumEdit& edit = *page->strip(2)->control<NumEdit>(1022);
        QTest::mouseClick(&edit, Qt::LeftButton);
        edit.selectAll();
        QTest::keyClicks(&edit, QString::fromLatin1(text));
        if (!leaveOpen)
            QTest::keyClick(&edit, Qt::Key_Return);
        QCoreApplication::sendPostedEvents();
        return edit;
    }
    void clickSystemButton(int id) {
        showTab(kSystemTab);
        QTest::mouseClick(window->page(kSystemTab)->control(id), Qt::LeftButton);
        QCoreApplication::sendPostedEvents();
    }
    bool connectedAndRead() {
        return waitFor([&] {
            return linkState().connected != 0 && linkState().awaitingWorkingMode == 0 &&
                   window->progress()->face() == Show_Dlg::Face::Hidden;
        });
    }
    bool delivered() {
        return waitFor([&] {
            std::lock_guard lock(modelLock());
            return editsDelivered(window->command());
        });
    }
};

} // namespace kesmo::test
