#include "shell/SignalCloser.h"

#include <QWidget>

namespace kesmo {

// Windows asks a window to close with WM_CLOSE (a session ending, taskkill), which reaches the
// window's close handling already: there is no signal to turn into a close.
SignalCloser::SignalCloser(QWidget& window) : QObject(&window), m_window(window) {}

SignalCloser::~SignalCloser() = default;

void SignalCloser::arrived() {}

} // namespace kesmo
