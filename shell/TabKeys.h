#pragma once

#include <QObject>
#include <functional>

class QWidget;

namespace kesmo {

// Ctrl+Tab / Ctrl+PgDn to the next tab and Ctrl+Shift+Tab / Ctrl+PgUp to the previous one,
// whichever control of the window has the focus.
class TabKeys final : public QObject {
public:
    // `step` gets +1 or -1.
    TabKeys(QWidget* window, std::function<void(int)> step);

private:
    std::function<void(int)> m_step;
};

// The tab `step` tabs away from `current` among `count`, going round at either end.
int steppedTab(int current, int step, int count);

} // namespace kesmo
