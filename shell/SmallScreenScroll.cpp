/*
 * Makes a window usable on a screen smaller than its design size. fit() checks the given screen
 * size, or the primary screen's size, and creates the scroll only when the screen is narrower or
 * lower than kDesignScreen. The scroll shrinks the window to kSmallScreenWindow and places two
 * scroll bars along its right and bottom edges, re-placing them on each resize through an event
 * filter. Each bar action goes to scrollBy(), which picks the new position and moves the client
 * widget by the difference from that bar's previous position.
 */
#include "shell/SmallScreenScroll.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QWidget>
#include <algorithm>

namespace kesmo {

namespace {

// Below this screen size the window scrolls.
constexpr QSize kDesignScreen{1366, 768};
constexpr QSize kSmallScreenWindow{1290, 740};

} // namespace

SmallScreenScroll* SmallScreenScroll::fit(QWidget& window, QWidget& client,
                                          std::optional<QSize> screen) {
    // Without a primary screen the design size is assumed, so no scroll is created.
    const QSize size = screen.value_or(QGuiApplication::primaryScreen() != nullptr
                                           ? QGuiApplication::primaryScreen()->size()
                                           : kDesignScreen);
    // Both sides must reach the design size; for example, 1366x700 still gets scroll bars.
    if (size.width() >= kDesignScreen.width() && size.height() >= kDesignScreen.height())
        return nullptr;
    return new SmallScreenScroll(window, client);
}

SmallScreenScroll::SmallScreenScroll(QWidget& window, QWidget& client)
    : QObject(&window), m_window(window), m_client(client) {
    const QSize clientSize = client.size();
    // The size limits are cleared first so that the resize below is not held back by a fixed
    // minimum or maximum.
    window.setMinimumSize(0, 0);
    window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    window.resize(kSmallScreenWindow);
    m_vBar = new QScrollBar(Qt::Vertical, &window);
    m_hBar = new QScrollBar(Qt::Horizontal, &window);
    // Worked numbers: a client 1500 high gives vPage 15 and a range of 1 to 211; a client 1300
    // wide gives hPage 26 and a range of 1 to 495. A client under 100 high gives page 0 and a
    // range of only 1.
    const int vPage = clientSize.height() / 100;
    const int hPage = clientSize.width() / 50;
    // Ranges as the window's scroll bars count them: the last position is max - page + 1.
    m_vBar->setPageStep(vPage);
    m_vBar->setRange(1, 15 * vPage - vPage + 1);
    m_hBar->setPageStep(hPage);
    m_hBar->setRange(1, 20 * hPage - hPage + 1);
    m_vBar->setValue(1);
    m_hBar->setValue(1);
    // Starting from the bars' own positions keeps the top-left reachable again.
    m_previousV = 1;
    m_previousH = 1;
    for (QScrollBar* bar : {m_hBar, m_vBar}) {
        bar->setSingleStep(1);
        // actionTriggered arrives before the bar's value changes, so scrollBy() still reads the
        // old value, and its setSliderPosition decides where the bar ends up.
        connect(bar, &QAbstractSlider::actionTriggered, this,
                [this, bar](int action) { scrollBy(bar, action); });
        bar->show();
    }
    // The filter sees the window's resizes so that the bars stay on its edges.
    window.installEventFilter(this);
    layOut();
}

bool SmallScreenScroll::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &m_window && event->type() == QEvent::Resize)
        layOut();
    // Returning false lets the window handle every event as usual.
    return false;
}

void SmallScreenScroll::scrollBy(QScrollBar* bar, int request) {
    const int minimum = bar->minimum();
    const int page = bar->pageStep();
    const int last = bar->maximum(); // maximum - page + 1 of the window's bar
    // Still the position from before the action.
    const int position = bar->value();
    int next = position;
    switch (request) {
    case QAbstractSlider::SliderSingleStepSub:
        next = std::max(minimum, position - 1);
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        next = std::min(position + 1, last);
        break;
    case QAbstractSlider::SliderPageStepSub:
        next = std::max(minimum, position - page);
        break;
    case QAbstractSlider::SliderPageStepAdd:
        next = std::min(position + page, last);
        break;
    case QAbstractSlider::SliderMove:
        // For a drag, the slider position is taken as it is; the bar's range already bounds it.
        next = bar->sliderPosition();
        break;
    case QAbstractSlider::SliderToMinimum:
        next = minimum;
        break;
    case QAbstractSlider::SliderToMaximum:
        next = last;
        break;
    // Other actions, such as SliderNoAction, leave both the bar and the client alone.
    default:
        return;
    }
    bar->setSliderPosition(next);
    int& previous = bar == m_vBar ? m_previousV : m_previousH;
    // The client moves opposite to the bar, one pixel per unit. For example, going from 1 to 16
    // moves it 15 pixels up or left, and going back to 1 restores it.
    const int delta = previous - next;
    previous = next;
    if (bar == m_vBar)
        m_client.move(m_client.x(), m_client.y() + delta);
    else
        m_client.move(m_client.x() + delta, m_client.y());
}

void SmallScreenScroll::layOut() {
    const int v = m_vBar->sizeHint().width();
    const int h = m_hBar->sizeHint().height();
    // Each bar is shortened by the other's thickness, which leaves the bottom-right corner free.
    m_vBar->setGeometry(m_window.width() - v, 0, v, m_window.height() - h);
    m_hBar->setGeometry(0, m_window.height() - h, m_window.width() - v, h);
    // raise() puts the bars above the window's other children, so the moved client cannot cover
    // them.
    m_vBar->raise();
    m_hBar->raise();
}

} // namespace kesmo
