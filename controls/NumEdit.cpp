/*
 * Keeps an integer code in a line edit and shows it as text through numEditText, as an EQ
 * frequency, a Q value or a scaled number with an offset. parsedCode turns typed text back into a
 * code. getValue rejects out-of-range input silently, while losing the focus clamps it to the
 * range. Commits reach the parent as a synchronous EditCommitted message carrying the control id.
 * m_userValue records whether the user rather than the program set the value, until takeUserValue
 * collects it. A buddy BitmapSlider shows the focus look while the edit holds the focus.
 */
#include "controls/NumEdit.h"

#include "controls/BitmapSlider.h"
#include "controls/ControlMath.h"
#include "controls/Messaging.h"
#include "controls/TextFilters.h"
#include "model/DataConver.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <utility>

namespace kesmo {

namespace {

// Typed values within this much of a range limit count as on it (0.2 * 60 - 24 is not -12).
constexpr double kLimitTolerance = 1e-9;

} // namespace

QString numEditText(int kind, int code, const QString& unit, double scale, double offset) {
    switch (kind) {
    case kEditFrequency: {
        const double hz = eqFrequencyHz(code);
        // Frequencies from 101 Hz up drop the decimal (1000 shows as "1000", 100 as "100.0"); only
        // this kind appends the unit.
        return QString::asprintf(hz >= 101.0 ? "%.0f" : "%.1f", hz) + unit;
    }
    case kEditQ:
        return QString::asprintf("%0.3f", qValue(code));
    default:
        // Example: with scale 0.5, offset 12 and code 30, the text is "3.0".
        return QString::asprintf("%0.1f", code * scale - offset);
    }
}

NumEdit::NumEdit(QWidget* parent) : QLineEdit(parent) {
    setAcceptDrops(false);
    // Only user edits set the flag; setText from rewriteText does not emit textEdited.
    connect(this, &QLineEdit::textEdited, this, [this] { m_modified = true; });
}

void NumEdit::setKind(int kind, const QString& unit) {
    m_kind = kind;
    m_unit = unit;
    rewriteText();
}

void NumEdit::setRange(int minimum, int maximum) {
    m_minimum = minimum;
    m_maximum = maximum;
    m_value = minimum;
    m_userValue = false;
}

void NumEdit::setValue(int value) {
    m_value = clampToRange(value);
    m_userValue = false;
    rewriteText();
}

int NumEdit::getValue() {
    if (m_modified) {
        // Silent parsing keeps the old value for out-of-range or non-numeric text, yet the typed
        // text still counts as read.
        if (const auto code = parsedCode(Parse::Silent)) {
            m_value = clampToRange(*code);
            m_userValue = true;
        }
        m_modified = false;
    }
    return m_value;
}

std::optional<int> NumEdit::takeUserValue() {
    const int value = getValue();
    // getValue runs first, so pending typed text is parsed before the flag is tested and cleared.
    if (!std::exchange(m_userValue, false))
        return std::nullopt;
    return value;
}

void NumEdit::setBuddy(BitmapSlider* slider) {
    m_buddy = slider;
}

int NumEdit::clampToRange(int value) const {
    // If minimum exceeds maximum, every value becomes minimum.
    return std::max(m_minimum, std::min(value, m_maximum));
}

std::optional<int> NumEdit::parsedCode(Parse mode) const {
    const auto typed = parseTypedNumber(text(), m_kind == kEditFrequency);
    if (!typed)
        return std::nullopt;
    double x = *typed;
    const bool clamp = mode == Parse::Clamped;
    switch (m_kind) {
    case kEditFrequency:
        // Silent mode rejects frequencies outside the typed limits, so the clamp below changes
        // nothing there.
        if (!clamp && (x < kMinTypedFrequencyHz || x > kMaxTypedFrequencyHz))
            return std::nullopt;
        return nearestFrequencyCode(std::clamp(x, kMinTypedFrequencyHz, kMaxTypedFrequencyHz));
    case kEditQ:
        return nearestQCode(std::clamp(x, kMinQ, kMaxQ));
    default: {
        // A zero scale would divide by zero below.
        if (m_scale == 0.0)
            return std::nullopt;
        double low = m_minimum * m_scale - m_offset;
        double high = m_maximum * m_scale - m_offset;
        // A negative scale turns the limits round. Reversing the example above, typed 3 with scale
        // 0.5 and offset 12 gives (3 + 12) * 10 / 5 = 30.
        if (low > high)
            std::swap(low, high);
        if (clamp)
            x = std::clamp(x, low, high);
        else if (x < low - kLimitTolerance || x > high + kLimitTolerance)
            return std::nullopt;
        // Ten times both terms keeps one-decimal input exact (0.6 dB is code 123, not 122).
        return truncToInt(((x + m_offset) * 10.0) / (m_scale * 10.0));
    }
    }
}

void NumEdit::invalidateParent() {
    // geometry() is in the parent's coordinates, so the parent repaints just the area behind the
    // edit.
    if (QWidget* parent = parentWidget())
        parent->update(geometry());
}

void NumEdit::rewriteText() {
    setText(numEditText(m_kind, m_value, m_unit, m_scale, m_offset));
    invalidateParent();
}

void NumEdit::sendCommitted() {
    // Synchronous: the parent handles the commit before this returns; wParam is 0 and lParam the
    // control id.
    sendMessage(parentWidget(), Message::EditCommitted, 0, controlId(this));
}

void NumEdit::commitOnFocusLoss() {
    // Clamped here, unlike in getValue: out-of-range text commits the nearest limit.
    const auto code = parsedCode(Parse::Clamped);
    if (m_modified) {
        if (code) {
            m_value = clampToRange(*code);
            m_userValue = true;
        }
        m_modified = false;
        rewriteText();
        // Text that is no number is refused: the box shows its value again and writes nothing.
        if (code)
            sendCommitted();
    } else if (m_kind == kEditFrequency && code) {
        // Unedited frequency text still resets the value to the code its shown text maps to,
        // without marking it as the user's.
        m_value = clampToRange(*code);
    }
    invalidateParent();
    if (m_buddy)
        m_buddy->setFocusLook(false);
}

void NumEdit::stepBy(int step) {
    // Widened so that a step at the int limits cannot overflow.
    const long long next = static_cast<long long>(m_value) + step;
    if (next > m_maximum || next < m_minimum) {
        // Past a limit, the value settles on that limit and nothing is sent.
        m_value = step > 0 ? m_maximum : m_minimum;
        return;
    }
    m_value = static_cast<int>(next);
    m_userValue = true;
    rewriteText();
    sendCommitted();
}

void NumEdit::dropTypedText() {
    m_modified = false;
    rewriteText();
}

bool NumEdit::event(QEvent* event) {
    // The page moves the focus on the Escape key press, before this edit sees it; the
    // shortcut check that precedes the press is the edit's chance to drop what was typed.
    if (event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && m_modified)
        dropTypedText();
    return QLineEdit::event(event);
}

NumEdit::CharFilter NumEdit::allowedCharFilter() const {
    return m_kind == kEditFrequency ? frequencyCharAllowed : numericCharAllowed;
}

void NumEdit::keyPressEvent(QKeyEvent* event) {
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    if (!ctrl && event->key() == Qt::Key_Up)
        stepBy(1);
    else if (!ctrl && event->key() == Qt::Key_Down)
        stepBy(-1);
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The page took the focus on Enter, which committed the text; the edit takes it back.
        setFocus(Qt::OtherFocusReason);
        setCursorPosition(0);
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape && m_modified)
        dropTypedText();
    // Paste by key is refused, as drops are by the constructor; Ctrl combinations other than Paste
    // reach the edit unfiltered.
    if (event->matches(QKeySequence::Paste) ||
        (!ctrl && !typedTextAllowed(event->text(), allowedCharFilter()))) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void NumEdit::inputMethodEvent(QInputMethodEvent* event) {
    QInputMethodEvent filtered(event->preeditString(), event->attributes());
    // Text from an input method goes through the same character filter as typed keys.
    filterInputMethodEvent(*event, filtered, allowedCharFilter());
    QLineEdit::inputMethodEvent(&filtered);
}

void NumEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    if (m_buddy)
        m_buddy->setFocusLook(true);
    invalidateParent();
    // Selecting all lets the next keystroke replace the value.
    selectAll();
}

void NumEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // A context menu borrows the focus without the user leaving the edit.
    if (event->reason() != Qt::PopupFocusReason)
        commitOnFocusLoss();
}

void NumEdit::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // A left click commits before the base handler places the cursor.
        sendCommitted();
        invalidateParent();
    }
    QLineEdit::mousePressEvent(event);
}

void NumEdit::wheelEvent(QWheelEvent* event) {
    // Accepted even when nothing changes, so the wheel does not scroll the parent.
    event->accept();
    const int delta = event->angleDelta().y();
    if (delta == 0)
        return;
    // The accumulator turns wheel deltas into whole steps. A step that would leave the range is
    // dropped, yet a commit is still sent.
    const int step = m_wheel.add(delta);
    const long long next = static_cast<long long>(m_value) + step;
    if (step != 0 && next >= m_minimum && next <= m_maximum) {
        m_value = static_cast<int>(next);
        m_userValue = true;
        rewriteText();
    }
    sendCommitted();
}

} // namespace kesmo
