#pragma once

#include <QObject>
#include <QSize>
#include <optional>

class QScrollBar;
class QWidget;

namespace kesmo {

// On a screen smaller than the window's design the window shrinks to fit and two scroll bars
// move its client area inside it, in the steps the original window's scroll bars took.
class SmallScreenScroll final : public QObject {
public:
    // Fits the window to a screen smaller than the design, or returns nullptr and leaves it as
    // it is. Unset, the screen is the primary screen. The scroll belongs to the window.
    static SmallScreenScroll* fit(QWidget& window, QWidget& client, std::optional<QSize> screen);

    QScrollBar* horizontalBar() const { return m_hBar; }
    QScrollBar* verticalBar() const { return m_vBar; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SmallScreenScroll(QWidget& window, QWidget& client);

    void scrollBy(QScrollBar* bar, int request);
    // Along the window's right and bottom edges.
    void layOut();

    QWidget& m_window;
    QWidget& m_client;
    QScrollBar* m_hBar = nullptr;
    QScrollBar* m_vBar = nullptr;
    int m_previousH = 0;
    int m_previousV = 0;
};

} // namespace kesmo
