#include "shell/GestureTracker.h"

#include "connection/HistoryAndSlots.h"
#include "controls/NumEdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace kesmo {

namespace {

// In a value box Up and Down step the value; the other arrows move the cursor.
bool isStepKey(int key, bool inBox) {
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return !inBox;
    default:
        return false;
    }
}

bool isModifierKey(int key) {
    return key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt ||
           key == Qt::Key_Meta;
}

bool related(const QWidget* a, const QWidget* b) {
    return a == b || a->isAncestorOf(b) || b->isAncestorOf(a);
}

// A combo's list or a context menu that a control of `window` opened.
bool inPopupOf(const QObject* receiver, const QWidget* window) {
    const auto* w = qobject_cast<const QWidget*>(receiver);
    const QWidget* top = w != nullptr ? w->window() : nullptr;
    while (top != nullptr && top != window && top->windowType() == Qt::Popup)
        top = top->parentWidget() != nullptr ? top->parentWidget()->window() : nullptr;
    return top != nullptr && top == window && w->window() != window;
}

} // namespace

GestureTracker::GestureTracker(QWidget* window, HistoryAndSlots& history, QObject* parent)
    : QObject(parent), m_window(window), m_history(history) {
    m_runTimer.setSingleShot(true);
    m_runTimer.setInterval(kRunGap);
    connect(&m_runTimer, &QTimer::timeout, this, &GestureTracker::end);
    m_endTimer.setSingleShot(true);
    m_endTimer.setInterval(0);
    connect(&m_endTimer, &QTimer::timeout, this, &GestureTracker::endWhenNoBoxIsOpen);
}

QWidget* GestureTracker::controlOf(QObject* receiver) const {
    auto* w = qobject_cast<QWidget*>(receiver);
    if (w == nullptr || w == m_window || w->window() != m_window)
        return nullptr;
    return w;
}

// An event the receiver passed on to its parent belongs to the gesture already open.
bool GestureTracker::continues(Open kind, QWidget* control) const {
    return m_open == kind && m_target != nullptr && related(m_target, control);
}

void GestureTracker::observe(QObject* receiver, QEvent* event) {
    QWidget* control = controlOf(receiver);
    if (control == nullptr) {
        // The press that opened a list or a menu ends in it; the gesture then ends when the
        // choice has been made and the popup is gone.
        if (event->type() == QEvent::MouseButtonRelease && m_open == Open::Press &&
            inPopupOf(receiver, m_window))
            endSoon();
        return;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (!continues(Open::Press, control))
            begin(Open::Press, control);
        break;
    case QEvent::MouseButtonRelease:
        if (m_open == Open::Press)
            endSoon();
        break;
    case QEvent::Wheel:
        if (!continues(Open::Run, control))
            begin(Open::Run, control);
        m_runTimer.start();
        break;
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (isModifierKey(key->key()))
            break;
        if (isStepKey(key->key(), qobject_cast<QLineEdit*>(control) != nullptr)) {
            if (!continues(Open::Run, control))
                begin(Open::Run, control);
            m_runTimer.start();
            break;
        }
        if (!continues(Open::Key, control))
            begin(Open::Key, control);
        endSoon();
        break;
    }
    case QEvent::FocusOut: {
        // A typed value commits when its box loses the focus.
        const auto* box = qobject_cast<NumEdit*>(control);
        if (box != nullptr && box->isUserModified() && m_open == Open::None) {
            begin(Open::Key, control);
            endSoon();
        }
        break;
    }
    default:
        break;
    }
}

void GestureTracker::begin(Open kind, QWidget* control) {
    if (m_open != Open::None)
        end();
    m_open = kind;
    m_target = control;
    m_history.beginGesture();
}

void GestureTracker::endSoon() {
    m_runTimer.stop();
    m_endTimer.start();
}

// A click that opens a box (a question, a file dialog) or a combo's list changes the model after
// it closes.
void GestureTracker::endWhenNoBoxIsOpen() {
    if (QApplication::activeModalWidget() != nullptr ||
        QApplication::activePopupWidget() != nullptr) {
        m_endTimer.start(std::chrono::milliseconds(50));
        return;
    }
    m_endTimer.setInterval(0);
    // The controls post their changes to the page; those belong to the gesture.
    QCoreApplication::sendPostedEvents();
    end();
}

void GestureTracker::settle() {
    // A press still held stays open: its drag is not over. Any other open gesture is a step
    // before whatever asks to settle (undo, A/B, a revert), never dropped.
    const bool held = m_open == Open::Press && QGuiApplication::mouseButtons() != Qt::NoButton;
    const bool waiting =
        m_endTimer.isActive() || m_runTimer.isActive() || (m_open != Open::None && !held);
    if (waiting && QApplication::activeModalWidget() == nullptr &&
        QApplication::activePopupWidget() == nullptr) {
        QCoreApplication::sendPostedEvents();
        end();
    }
}

void GestureTracker::end() {
    m_runTimer.stop();
    m_endTimer.stop();
    if (m_open == Open::None)
        return;
    m_open = Open::None;
    m_target = nullptr;
    // The history may have been cleared meanwhile (a device read); then nothing is recorded.
    if (m_history.history().gestureOpen() && m_history.endGesture())
        emit stepRecorded();
}

} // namespace kesmo
