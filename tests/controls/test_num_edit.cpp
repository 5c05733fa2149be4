/*
 * Tests NumEdit, a line edit that shows a range of integer codes as text by kind (frequency, Q or
 * scaled), along with the free functions that format and parse those texts. The fixture shows a
 * Recorder page holding the edit, which has control id kId, and a second line edit to move focus
 * to. A commit reaches the page as one EditCommitted message carrying kId. SetUp leaves a
 * frequency box over codes 0 to 361 at code 100, and enter, leave and typeAndLeave drive focus by
 * Tab as a user would.
 */
#include "WidgetTestSupport.h"
#include "controls/BitmapSlider.h"
#include "controls/NumEdit.h"
#include "controls/TextFilters.h"
#include "model/DataConver.h"

#include <QLineEdit>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace kesmo {
namespace {

using test::Received;

// Any id will do; committed() expects it as the third field of each message.
constexpr int kId = 1200;

// Frequency code 0 is 19.7Hz and 361 is 20600Hz. Code 84 still shows one decimal (99.0Hz), while
// 85 shows whole hertz. A scaled code shows code × 0.2 − 24, so 60 gives -12.0 and 123 gives 0.6.
TEST(NumEditText, ByKind) {
    struct Case {
        int kind, code;
        const char* unit;
        double scale, offset;
        const char* text;
    };
    const Case cases[] = {
        {kEditFrequency, 0, "Hz", 0, 0, "19.7Hz"},  {kEditFrequency, 361, "Hz", 0, 0, "20600Hz"},
        {kEditFrequency, 84, "Hz", 0, 0, "99.0Hz"}, {kEditFrequency, 85, "Hz", 0, 0, "101Hz"},
        {kEditFrequency, 204, "", 0, 0, "1000"},    {kEditQ, 0, "", 0, 0, "0.400"},
        {kEditQ, 100, "", 0, 0, "128.000"},         {kEditScaled, 60, "", 0.2, 24, "-12.0"},
        {kEditScaled, 180, "", 0.2, 24, "12.0"},    {kEditScaled, 123, "", 0.2, 24, "0.6"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(numEditText(c.kind, c.code, c.unit, c.scale, c.offset), c.text) << c.text;
}

// Reads the longest leading number and ignores the rest, so "1-2" gives 1. An exponent with no
// digits is dropped ("2e" gives 2), no number at all gives 0, and 400 nines overflow to infinity
// rather than failing.
TEST(ParseLeadingNumber, ReadsLikeAtof) {
    const std::pair<const char*, double> cases[] = {
        {"", 0},   {"-", 0},   {"abc", 0}, {"12.5Hz", 12.5}, {"-3", -3}, {".5", 0.5}, {"5.", 5},
        {" 7", 7}, {"1-2", 1}, {"--4", 0}, {"2e3x", 2000},   {"2e", 2},  {"+8", 8},
    };
    for (const auto& [text, value] : cases)
        EXPECT_DOUBLE_EQ(parseLeadingNumber(text), value) << text;
    EXPECT_TRUE(std::isinf(parseLeadingNumber(QString(400, u'9'))));
}

// With the kilo flag, a following k or K multiplies by 1000, even after a space or before Hz;
// without the flag, the k is ignored. A text with no digit gives no value at all, unlike
// parseLeadingNumber's 0.
TEST(ParseTypedNumber, KiloSuffixAndTextsThatAreNoNumber) {
    struct Case {
        const char* text;
        bool kilo;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"2k", true, 2000},         {"1.5K", true, 1500},       {"2 k", true, 2000},
        {"2kHz", true, 2000},       {"1000Hz", true, 1000},     {"0.02k", true, 20},
        {"2k", false, 2},           {"-1k", true, -1000},       {"k", true, std::nullopt},
        {"K", true, std::nullopt},  {".", true, std::nullopt},  {"", true, std::nullopt},
        {"-", false, std::nullopt}, {".k", true, std::nullopt}, {"5", false, 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseTypedNumber(c.text, c.kilo), c.value) << c.text << " kilo " << c.kilo;
}

class NumEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        page.resize(300, 100);
        other.setGeometry(0, 50, 100, 20);
        edit.setGeometry(0, 0, 100, 20);
        setControlId(&edit, kId);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
        frequency();
    }
    void frequency() {
        edit.setKind(kEditFrequency, "Hz");
        edit.setRange(0, 361);
        edit.setValue(100);
    }
    // A code of 120 shows 120 × 0.2 − 24 = 0.0, the text the refusal cases expect to see restored.
    void scaled(int minimum, int maximum) {
        edit.setScale(0.2);
        edit.setOffset(24);
        edit.setRange(minimum, maximum);
        edit.setKind(kEditScaled);
        edit.setValue(120);
    }
    // Focus by Tab selects the whole text, as the buddy test checks, so the keys typed next
    // replace it instead of being appended.
    void enter() {
        edit.setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(edit.hasFocus());
    }
    void leave() {
        other.setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(other.hasFocus());
    }
    void typeAndLeave(const QString& text) {
        enter();
        QTest::keyClicks(&edit, text);
        leave();
    }
    // Deltas add up: 60 alone steps nothing, and a second 60 completes a notch of 120 and steps
    // once.
    void wheel(int delta) {
        const QPointF at(5, 5);
        QWheelEvent event(at, edit.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&edit, &event);
    }
    static std::vector<Received> committed(std::size_t times = 1) {
        return std::vector<Received>(times, Received{Message::EditCommitted, 0, kId});
    }

    QApplication& application = test::app();
    test::Recorder page;
    QLineEdit other{&page};
    NumEdit edit{&page};
};

TEST_F(NumEditTest, LettersCannotBeTyped) {
    enter();
    QTest::keyClicks(&edit, "1a2B.3-x");
    EXPECT_EQ(edit.text(), "12.3-");
    // Non-ASCII characters are refused the same way as letters.
    test::typeCharacters(edit, QString::fromUtf8("中"));
    test::typeCharacters(edit, QString::fromUtf8("é"));
    EXPECT_EQ(edit.text(), "12.3-");
}

TEST_F(NumEditTest, TypedValuesCommitOnFocusLoss) {
    struct Case {
        const char* name;
        int kind;
        int minimum, maximum;
        const char* typed;
        int value;
        const char* text;
    };
    // Typed values are clamped into the range and rounded to the nearest code. For example, 5 Hz
    // is below 19.7Hz so it gives code 0, -20 is below -12.0 so it gives 60, and 0.6 gives (0.6 +
    // 24) / 0.2 = 123.
    const Case cases[] = {
        {"lowest frequency", kEditFrequency, 0, 361, "5", 0, "19.7Hz"},
        {"highest frequency", kEditFrequency, 0, 361, "30000", 361, "20600Hz"},
        {"table frequency", kEditFrequency, 0, 361, "1000", 204, "1000Hz"},
        {"kilo", kEditFrequency, 0, 361, "2k", nearestFrequencyCode(2000), "2000Hz"},
        {"kilo with a point", kEditFrequency, 0, 361, "1.5K", nearestFrequencyCode(1500), "1500Hz"},
        {"gain below limit", kEditScaled, 60, 180, "-20", 60, "-12.0"},
        {"gain one decimal", kEditScaled, 0, 180, "0.6", 123, "0.6"},
        {"gain above limit", kEditScaled, 0, 180, "99", 180, "12.0"},
        {"Q above", kEditQ, 0, 100, "200", 100, "128.000"},
        {"Q below", kEditQ, 0, 100, "0.1", 0, "0.400"},
    };
    for (const auto& c : cases) {
        if (c.kind == kEditScaled)
            scaled(c.minimum, c.maximum);
        else if (c.kind == kEditQ) {
            edit.setRange(c.minimum, c.maximum);
            edit.setKind(kEditQ);
        } else
            frequency();
        // Called so that messages from setting up this case are not counted.
        page.take();
        typeAndLeave(c.typed);
        EXPECT_EQ(edit.getValue(), c.value) << c.name;
        EXPECT_EQ(edit.text(), c.text) << c.name;
        EXPECT_EQ(page.messages, committed()) << c.name;
        page.messages.clear();
    }
}

// A text that is no number must not be read as 0 (the lowest frequency on a live system).
TEST_F(NumEditTest, TextThatIsNoNumberIsRefused) {
    struct Case {
        int kind;
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        {kEditFrequency, "k", "1000Hz"}, {kEditFrequency, ".", "1000Hz"},
        {kEditFrequency, "-", "1000Hz"}, {kEditFrequency, "\b", "1000Hz"},
        {kEditScaled, ".", "0.0"},       {kEditScaled, "-", "0.0"},
        {kEditScaled, "\b", "0.0"},
    };
    for (const auto& c : cases) {
        if (c.kind == kEditScaled)
            scaled(0, 180);
        else
            frequency();
        edit.setValue(c.kind == kEditScaled ? 120 : 204);
        page.take();
        enter();
        // "\b" stands for a Backspace press, which empties the selected text.
        if (QString(c.typed) == "\b")
            QTest::keyClick(&edit, Qt::Key_Backspace);
        else
            QTest::keyClicks(&edit, c.typed);
        // The box must count as modified, so that the refusal comes from the text and not from
        // nothing having been typed.
        ASSERT_TRUE(edit.isUserModified()) << c.typed;
        leave();
        EXPECT_EQ(edit.text(), c.shown) << c.typed;
        EXPECT_EQ(edit.getValue(), c.kind == kEditScaled ? 120 : 204) << c.typed;
        EXPECT_TRUE(page.take().empty()) << c.typed;
    }
}

TEST_F(NumEditTest, KiloCanBeTypedInFrequencyBoxesOnly) {
    enter();
    QTest::keyClicks(&edit, "1.5kK");
    EXPECT_EQ(edit.text(), "1.5kK");
    leave();
    scaled(0, 180);
    enter();
    QTest::keyClicks(&edit, "1k");
    // In a scaled box, the k is dropped as it is typed.
    EXPECT_EQ(edit.text(), "1");
}

TEST_F(NumEditTest, EscapePutsBackTheShownValueAndSendsNothing) {
    edit.setValue(204);
    enter();
    QTest::keyClicks(&edit, "2k");
    QTest::keyClick(&edit, Qt::Key_Escape);
    EXPECT_EQ(edit.text(), "1000Hz");
    EXPECT_FALSE(edit.isUserModified());
    leave();
    EXPECT_EQ(edit.getValue(), 204);
    EXPECT_TRUE(page.take().empty());
    // Escape without typing changes nothing either; typing afterwards commits as before.
    enter();
    QTest::keyClick(&edit, Qt::Key_Escape);
    QTest::keyClicks(&edit, "2k");
    leave();
    EXPECT_EQ(edit.getValue(), nearestFrequencyCode(2000));
    EXPECT_EQ(page.take(), committed());
}

TEST_F(NumEditTest, LeavingWithoutTypingSendsNothing) {
    enter();
    leave();
    EXPECT_TRUE(page.take().empty());
    EXPECT_EQ(edit.getValue(), 100);
    typeAndLeave("1000");
    page.messages.clear();
    enter();
    leave();
    EXPECT_TRUE(page.take().empty());
}

TEST_F(NumEditTest, SilentCommitParsesWithoutClampingOrNotifying) {
    enter();
    QTest::keyClicks(&edit, "1000");
    // getValue parses the text being typed without committing: "1000" reads as code 204. "100000"
    // lies outside the range and leaves 204 instead of being clamped.
    EXPECT_EQ(edit.getValue(), 204);
    EXPECT_EQ(edit.text(), "1000");
    QTest::keyClicks(&edit, "00"); // 100000 Hz is outside the typed range: ignored
    EXPECT_EQ(edit.getValue(), 204);
    EXPECT_TRUE(page.messages.empty());
    leave(); // modified was cleared by getValue
    EXPECT_TRUE(page.messages.empty());

    scaled(60, 180);
    enter();
    QTest::keyClicks(&edit, "-12");
    EXPECT_EQ(edit.getValue(), 60);
    edit.selectAll();
    // -13 is below the minimum of -12.0 and is ignored, not clamped. Then 3 gives (3 + 24) / 0.2 =
    // 135.
    QTest::keyClicks(&edit, "-13");
    EXPECT_EQ(edit.getValue(), 60);
    edit.selectAll();
    QTest::keyClicks(&edit, "3");
    EXPECT_EQ(edit.getValue(), 135);
}

// An arrow key steps one code and commits. At either limit it changes nothing and sends nothing,
// and with Control held the test expects no message either.
TEST_F(NumEditTest, ArrowsStepAndStopAtTheLimits) {
    edit.setValue(360);
    QTest::keyClick(&edit, Qt::Key_Up);
    EXPECT_EQ(edit.getValue(), 361);
    EXPECT_EQ(edit.text(), "20600Hz");
    EXPECT_EQ(page.messages, committed());
    page.messages.clear();
    QTest::keyClick(&edit, Qt::Key_Up);
    EXPECT_EQ(edit.getValue(), 361);
    EXPECT_TRUE(page.messages.empty());
    QTest::keyClick(&edit, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_TRUE(page.messages.empty());

    edit.setValue(0);
    QTest::keyClick(&edit, Qt::Key_Down);
    EXPECT_EQ(edit.getValue(), 0);
    EXPECT_TRUE(page.messages.empty());
    QTest::keyClick(&edit, Qt::Key_Up);
    EXPECT_EQ(edit.getValue(), 1);
    EXPECT_EQ(page.messages, committed());
}

// Records where the caret was when each message arrived.
class CaretProbe final : public MessageTarget {
public:
    using MessageTarget::MessageTarget;
    // Must be set before any EditCommitted arrives, since onMessage reads its caret.
    NumEdit* edit = nullptr;
    std::vector<int> caretAtMessage;

protected:
    // Every message is reported as handled; only EditCommitted records the caret.
    bool onMessage(Message message, std::intptr_t, std::intptr_t) override {
        if (message == Message::EditCommitted)
            caretAtMessage.push_back(edit->cursorPosition());
        return true;
    }
};

// The probe is the edit's parent and so receives its commit. A caret of 4 at that moment, then 0
// afterwards, shows the commit was sent before the click moved the caret.
TEST_F(NumEditTest, ClickSendsCommittedBeforeItIsProcessed) {
    CaretProbe probe(&page);
    probe.setGeometry(0, 0, 200, 40);
    NumEdit clicked(&probe);
    probe.edit = &clicked;
    clicked.setGeometry(0, 0, 100, 20);
    clicked.setKind(kEditFrequency, "Hz");
    clicked.setRange(0, 361);
    clicked.setValue(204);
    probe.show();
    clicked.setFocus(Qt::TabFocusReason);
    clicked.setCursorPosition(4);
    QTest::mouseClick(&clicked, Qt::LeftButton, {}, QPoint(1, 10));
    EXPECT_EQ(probe.caretAtMessage, std::vector<int>{4});
    EXPECT_EQ(clicked.cursorPosition(), 0);
}

TEST_F(NumEditTest, WheelStepsAndAlwaysCommits) {
    wheel(60);
    EXPECT_EQ(edit.getValue(), 100);
    wheel(60);
    EXPECT_EQ(edit.getValue(), 101);
    wheel(-120);
    EXPECT_EQ(edit.getValue(), 100);
    // Three events commit three times, including the half notch that stepped nothing.
    EXPECT_EQ(page.messages, committed(3));
    edit.setValue(361);
    wheel(120);
    EXPECT_EQ(edit.getValue(), 361);
}

TEST_F(NumEditTest, EnterRewindsTheCaretAndKeepsTheFocus) {
    enter();
    QTest::keyClicks(&edit, "250");
    QTest::keyClick(&edit, Qt::Key_Return);
    // Return leaves the typed text as it was and the focus in place; only the caret goes back to
    // the start.
    EXPECT_TRUE(edit.hasFocus());
    EXPECT_EQ(edit.cursorPosition(), 0);
    EXPECT_EQ(edit.text(), "250");
}

TEST_F(NumEditTest, BuddyShowsFocusLookWhileTheEditHasFocus) {
    BitmapSlider slider(&page);
    slider.setGeometry(0, 80, 50, 10);
    edit.setBuddy(&slider);
    enter();
    // The buddy's focus look follows the edit's focus: on while the edit has it, off once it
    // leaves.
    EXPECT_TRUE(slider.hasFocusLook());
    EXPECT_TRUE(edit.hasSelectedText());
    leave();
    EXPECT_FALSE(slider.hasFocusLook());
}

// A code the program shows beyond the range shows as the nearest one, never as the text the
// box held before (another band's or channel's).
TEST_F(NumEditTest, SetValueOutsideTheRangeShowsTheNearestCode) {
    edit.setValue(362);
    EXPECT_EQ(edit.getValue(), 361);
    EXPECT_EQ(edit.text(), "20600Hz");
    edit.setValue(-1);
    EXPECT_EQ(edit.getValue(), 0);
    EXPECT_EQ(edit.text(), "19.7Hz");
    // Narrowing the range moves the current code, 0, up to the new minimum.
    edit.setRange(10, 20);
    EXPECT_EQ(edit.getValue(), 10);
}

// Only what the user typed or stepped is taken, once, even when it equals what was shown; a
// click, a wheel turn at a limit or a value the program set gives nothing.
TEST_F(NumEditTest, TakesOnlyValuesTheUserChanged) {
    struct Case {
        const char* gesture;
        std::function<void()> act;
        std::optional<int> taken;
    };
    const Case cases[] = {
        {"set by the program", [] {}, std::nullopt},
        {"clicked", [&] { QTest::mouseClick(&edit, Qt::LeftButton); }, std::nullopt},
        {"the shown value typed", [&] { typeAndLeave("20600"); }, 361},
        {"typed, then clicked",
         [&] {
             enter();
             QTest::keyClicks(&edit, "1000");
             // The click after typing does not lose the typed 1000, which is still taken as code
             // 204.
             QTest::mouseClick(&edit, Qt::LeftButton);
         },
         204},
        {"up at the maximum", [&] { QTest::keyClick(&edit, Qt::Key_Up); }, std::nullopt},
        {"down", [&] { QTest::keyClick(&edit, Qt::Key_Down); }, 360},
        {"wheel up at the maximum", [&] { wheel(120); }, std::nullopt},
        {"wheel down", [&] { wheel(-120); }, 360},
    };
    // Each case starts from a value set by the program, which by itself leaves nothing to take,
    // and takeUserValue must hand a value out only once.
    for (const Case& c : cases) {
        edit.setValue(361);
        c.act();
        EXPECT_EQ(edit.takeUserValue(), c.taken) << c.gesture;
        EXPECT_EQ(edit.takeUserValue(), std::nullopt) << c.gesture << ", taken twice";
    }
}

} // namespace
} // namespace kesmo
