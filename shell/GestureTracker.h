#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>

class QEvent;
class QWidget;

namespace kesmo {

class HistoryAndSlots;

// Delimits user gestures on the window's controls for the edit history, so that no page knows
// about it: a press to its release (a slider or graph drag, a button), a run of wheel or arrow
// steps on one control (ended by kRunGap without one, or by any other gesture), one key (a
// committed value, a choice), a value committed when its box loses the focus.
class GestureTracker final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kRunGap{600};

    GestureTracker(QWidget* window, HistoryAndSlots& history, QObject* parent = nullptr);

    // Called for every event the application delivers, before its receiver.
    void observe(QObject* receiver, QEvent* event);
    // Ends a gesture waiting for its end (its release seen, a run under way) now.
    void settle();

signals:
    void stepRecorded();

private:
    enum class Open { None, Press, Key, Run };
    QWidget* controlOf(QObject* receiver) const;
    bool continues(Open kind, QWidget* control) const;
    void begin(Open kind, QWidget* control);
    void endSoon();
    void endWhenNoBoxIsOpen();
    void end();

    QWidget* m_window;
    HistoryAndSlots& m_history;
    Open m_open = Open::None;
    QPointer<QWidget> m_target;
    QTimer m_runTimer;
    QTimer m_endTimer;
};

} // namespace kesmo
