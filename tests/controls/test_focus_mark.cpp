/*
 * Checks that a skinned button and slider draw a frame in the palette's highlight colour only
 * while they hold focus reached by Tab or Shift+Tab, and that a mouse click gives focus without
 * the frame. The fixture builds a page whose children take the Tab order they were created in
 * (edit, button, slider). It gives the edit focus first and detects the mark by comparing single
 * pixels with the active highlight colour.
 */
#include "WidgetTestSupport.h"
#include "controls/BitButton.h"
#include "controls/BitmapSlider.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace kesmo {
namespace {

constexpr QRgb kFace = 0xFF808080;
constexpr QRgb kChannel = 0xFF606060;
constexpr QRgb kThumb = 0xFFC0C0C0;

// A text box and then a skinned button and slider, in the Tab order a page gives them.
class FocusMarkTest : public ::testing::Test {
protected:
    void SetUp() override {
        page.resize(300, 60);
        edit.setGeometry(0, 0, 40, 20);
        button.setGeometry(50, 0, 40, 20);
        button.setPixmaps({test::solid(4, 4, kFace),
                           test::solid(4, 4, kFace),
                           test::solid(4, 4, kFace),
                           {},
                           {},
                           {}});
        slider.move(100, 0);
        ASSERT_TRUE(slider.setChannelPixmaps(test::solid(101, 12, kChannel)));
        ASSERT_TRUE(slider.setThumbPixmaps(test::solid(11, 12, kThumb)));
        slider.setRange(0, 100);
        slider.setPos(50);
        page.show();
        // Focus and key clicks only take effect in an active window. Without the wait, the edit
        // may not get focus and tab() would have no focus widget to send to.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
        edit.setFocus();
    }
    QRgb highlight() const {
        return page.palette().color(QPalette::Active, QPalette::Highlight).rgb();
    }
    // The mark's frame: two pixels inside the button, on the slider's edge.
    bool buttonMarked() { return test::pixelAt(button, 2, 10) == highlight(); }
    bool sliderMarked() { return test::pixelAt(slider, 10, 0) == highlight(); }
    // Sends the key to whichever widget has focus now, so each press moves on from where the
    // previous one left off.
    void tab(bool back = false) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab,
                        back ? Qt::ShiftModifier : Qt::NoModifier);
    }

    // Declared first so the application exists before the widgets below are constructed, since
    // members are initialised in declaration order.
    QApplication& application = test::app();
    QWidget page;
    QLineEdit edit{&page};
    BitButton button{&page};
    BitmapSlider slider{&page};
};

TEST_F(FocusMarkTest, TabShowsTheMarkOnEachSkinnedControlAndItLeavesWithTheFocus) {
    EXPECT_FALSE(buttonMarked());
    EXPECT_FALSE(sliderMarked());
    tab();
    ASSERT_TRUE(button.hasFocus());
    EXPECT_TRUE(buttonMarked());
    EXPECT_EQ(test::pixelAt(button, 20, 10), kFace); // the face stays inside the frame
    EXPECT_FALSE(sliderMarked());
    tab();
    ASSERT_TRUE(slider.hasFocus());
    EXPECT_FALSE(buttonMarked());
    EXPECT_TRUE(sliderMarked());
    EXPECT_EQ(test::pixelAt(slider, 10, 6), kChannel);
    tab(true);
    ASSERT_TRUE(button.hasFocus());
    EXPECT_TRUE(buttonMarked());
    EXPECT_FALSE(sliderMarked());
}

TEST_F(FocusMarkTest, AClickGivesTheFocusWithoutTheMark) {
    tab();
    ASSERT_TRUE(buttonMarked());
    // The click lands inside the slider's channel. It moves focus and must also clear the button's
    // mark.
    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(90, 6));
    ASSERT_TRUE(slider.hasFocus());
    EXPECT_FALSE(sliderMarked());
    EXPECT_FALSE(buttonMarked());
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(20, 10));
    ASSERT_TRUE(button.hasFocus());
    EXPECT_FALSE(buttonMarked());
    // The keyboard brings it back.
    tab();
    EXPECT_TRUE(sliderMarked());
}

} // namespace
} // namespace kesmo
