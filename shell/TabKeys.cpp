/*
 * Sends each tab-switching key combination of the window to a single callback as +1 or -1, and
 * computes the tab index that wraps round at either end.
 */
#include "shell/TabKeys.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace kesmo {

TabKeys::TabKeys(QWidget* window, std::function<void(int)> step)
    : QObject(window), m_step(std::move(step)) {
    // Three Shift+Tab forms are listed because, with Shift held, the key may arrive as Tab with
    // Shift, as Backtab with Shift, or as Backtab alone.
    const std::pair<QKeySequence, int> keys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1},
        {QKeySequence(Qt::CTRL | Qt::Key_Backtab), -1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1},
    };
    for (const auto& [sequence, direction] : keys) {
        auto* shortcut = new QShortcut(sequence, window);
        // A window-wide context lets each combination fire whichever child of the window has the
        // focus.
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, d = direction] { m_step(d); });
    }
}

int steppedTab(int current, int step, int count) {
    // A zero or negative count returns current unchanged, so no division by zero occurs.
    if (count <= 0)
        return current;
    // Adding count after % keeps the result non-negative: current 0, step -1, count 10 gives ((-1
    // % 10) + 10) % 10 = 9.
    return ((current + step) % count + count) % count;
}

} // namespace kesmo
