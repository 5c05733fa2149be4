#pragma once

#include <QObject>

class QSocketNotifier;
class QWidget;

namespace kesmo {

// SIGTERM and SIGINT (a session ending, Ctrl+C in the terminal) close the window as its close
// button does. The handler only writes the signal's number to a pipe; the event loop reads it.
class SignalCloser final : public QObject {
public:
    explicit SignalCloser(QWidget& window);
    ~SignalCloser() override;
    SignalCloser(const SignalCloser&) = delete;
    SignalCloser& operator=(const SignalCloser&) = delete;

private:
    void arrived();

    QWidget& m_window;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace kesmo
