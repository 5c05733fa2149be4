#pragma once

#include "pages/EQDlg.h"
#include "resources/Skin.h"
#include "tests/shell/ShellTestSupport.h"

#include <gtest/gtest.h>
#include <memory>

namespace kesmo::test {

// A main window connected to the simulator, in Full mode, on the given tab, once the device has
// also been asked for its working mode. Call through ASSERT_NO_FATAL_FAILURE.
inline void openOnDevice(std::unique_ptr<KesmoDlg>& window, SimDevice& sim,
                         ListCandidates& candidates, int tab, int languageMode) {
    candidates.serial = {sim.path()};
    KesmoSetup setup;
    setup.languageMode = languageMode;
    setup.candidates = &candidates;
    openConnected(window, setup, tab, [&] { return sim.engine.count(130) >= 1; });
}

// A strip's gain slider dragged past its top: 12 dB, code 180.
inline void raiseStripGain(EQDlg& strip) {
    auto* slider = strip.control<BitmapSlider>(1291);
    const int thumbHeight = skinBitmapSize(bitmap::kStripThumb).height();
    const int travel = slider->height() - 3 - thumbHeight;
    const int thumbY = travel * slider->getPos() / slider->maximum() + 1 + thumbHeight / 2;
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(26, thumbY));
    QTest::mouseMove(slider, QPoint(26, thumbY / 2));
    QTest::mouseMove(slider, QPoint(26, -30));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(26, -30));
    QCoreApplication::sendPostedEvents();
}

// The real main window connected to the simulator, in Full mode, showing one tab.
class ConnectedWindowTest : public ::testing::Test {
protected:
    void openTab(int tab, int languageMode = 0) {
        openOnDevice(window, sim, candidates, tab, languageMode);
    }

    sim::DeviceState device() const { return sim.engine.state(); }
    ModeImage& working() { return paramStore().working; }
    bool deviceHolds(std::size_t offset, std::size_t size) {
        const sim::DeviceState d = device();
        for (std::size_t i = 0; i < size; ++i)
            if (d.working[offset + i] != working().byte(offset + i))
                return false;
        return true;
    }
    bool deviceHoldsWorkingImage() { return deviceHolds(0, layout::kModeImageSize); }

    FreshModel model;
    AnsweringDialogs dialogs;
    ListCandidates candidates;
    SimDevice sim;
    std::unique_ptr<KesmoDlg> window;
};

} // namespace kesmo::test
