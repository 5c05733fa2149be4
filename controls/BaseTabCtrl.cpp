/*
 * Draws a row of text tabs above a bordered display area and keeps the current index. Painting and
 * mouse hit tests both get tab geometry from tabRect, which measures every tab's text with the
 * font on each call. The current tab is drawn enlarged so it overlaps its neighbours.
 * setCurrentIndex changes the tab silently; userSelect, reached by a click or the Left and Right
 * keys, also emits selectionChanged. Fill, edge and text colours come from tabColours and
 * tabBorderBase, fed with itemFlags, borderFlags and the palette.
 */
#include "controls/BaseTabCtrl.h"

#include "controls/FocusMark.h"
#include "controls/TabLook.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace kesmo {

namespace {
constexpr int kGradientBand = 2;
}

BaseTabCtrl::BaseTabCtrl(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::TabFocus);
}

int BaseTabCtrl::addTab(const QString& text) {
    m_tabs.append(text);
    // The first tab added becomes current; later additions leave the selection as it is.
    if (m_current < 0)
        m_current = 0;
    update();
    return count() - 1;
}

void BaseTabCtrl::setTabText(int index, const QString& text) {
    if (index < 0 || index >= count())
        return;
    m_tabs[index] = text;
    update();
}

QString BaseTabCtrl::tabText(int index) const {
    return index >= 0 && index < count() ? m_tabs[index] : QString();
}

void BaseTabCtrl::setCurrentIndex(int index) {
    // An out-of-range index or the current one is ignored, and no signal is emitted either way.
    if (index < 0 || index >= count() || index == m_current)
        return;
    m_current = index;
    update();
}

void BaseTabCtrl::userSelect(int index) {
    if (index < 0 || index >= count() || index == m_current)
        return;
    m_current = index;
    update();
    emit selectionChanged(index);
}

QRect BaseTabCtrl::tabRect(int index) const {
    if (index < 0 || index >= count())
        return {};
    const QFontMetrics metrics = fontMetrics();
    int x = kFirstTabX;
    // Tabs sit side by side from kFirstTabX, each as wide as its text plus padding on both sides.
    // With padding p and a first tab 40 pixels wide, tab 1 starts at kFirstTabX + 40 + 2p.
    for (int i = 0; i < index; ++i)
        x += metrics.horizontalAdvance(m_tabs[i]) + 2 * kTabPadding;
    const int w = metrics.horizontalAdvance(m_tabs[index]) + 2 * kTabPadding;
    const QRect tab(x, 2, w, kTabRowHeight - 2);
    // The selected tab grows 2 pixels to the left, right and top; its bottom edge stays put.
    return index == m_current ? tab.adjusted(-2, -2, 2, 0) : tab;
}

QRect BaseTabCtrl::displayRect() const {
    return QRect(0, kTabRowHeight, width(), height() - kTabRowHeight);
}

void BaseTabCtrl::setBackgroundColour(const QColor& colour) {
    m_background = colour;
    update();
}

void BaseTabCtrl::setDrawMode(int mode) {
    // The mode is clamped to 0..2, so 5 becomes 2 and -1 becomes 0.
    m_drawMode = mode < 0 ? 0 : mode > 2 ? 2 : mode;
    update();
}

int BaseTabCtrl::displayDepth() const {
    return depth();
}

void BaseTabCtrl::drawTab(QPainter& painter, int index, bool selected) const {
    const QRect r = tabRect(index);
    const TabColours c =
        tabColours(selected, itemFlags(), m_background, palette().color(QPalette::Button),
                   palette().color(QPalette::WindowText), displayDepth());
    if (c.gradient) {
        // The gradient is painted in strips of kGradientBand rows, rounding up; a 19-pixel tab
        // gets 10 strips. Each strip's colour is mixed at t = its top row / height, so the last
        // strip of that tab uses t = 18/19.
        const int bands = (r.height() + kGradientBand - 1) / kGradientBand;
        for (int band = 0; band < bands; ++band) {
            const double t = static_cast<double>(band * kGradientBand) / r.height();
            const auto mix = [t](int from, int to) {
                return from + static_cast<int>((to - from) * t);
            };
            const QColor colour(mix(c.fill.red(), c.gradientEnd.red()),
                                mix(c.fill.green(), c.gradientEnd.green()),
                                mix(c.fill.blue(), c.gradientEnd.blue()));
            painter.fillRect(
                QRect(r.left(), r.top() + band * kGradientBand, r.width(),
                      std::min(kGradientBand, r.bottom() + 1 - r.top() - band * kGradientBand)),
                colour);
        }
    } else {
        painter.fillRect(r, c.fill);
    }
    painter.setPen(c.leftEdge);
    painter.drawLine(r.topLeft(), r.bottomLeft());
    if (c.topEdge)
        painter.drawLine(r.topLeft(), r.topRight());
    painter.setPen(c.rightEdge);
    painter.drawLine(r.topRight(), r.bottomRight());
    painter.setPen(c.text);
    painter.drawText(r.adjusted(3, 0, 0, 0), Qt::AlignCenter | Qt::TextSingleLine, m_tabs[index]);
}

void BaseTabCtrl::drawBorder(QPainter& painter) const {
    const QColor base =
        tabBorderBase(borderFlags(), m_background, palette().color(QPalette::Button));
    const QRect r = displayRect();
    if (r.isEmpty())
        return;
    // A lighter top and left edge and a darker bottom and right edge give the display area a
    // raised look.
    painter.setPen(scaleColour(base, 1.5));
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.setPen(scaleColour(base, 0.75));
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());
}

void BaseTabCtrl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor strip = m_background.isValid() ? m_background : palette().color(QPalette::Button);
    painter.fillRect(QRect(0, 0, width(), kTabRowHeight), strip);
    // Unselected tabs are drawn right to left and the current one last, so the enlarged current
    // tab covers its neighbours' edges.
    for (int i = count() - 1; i >= 0; --i) {
        if (i != m_current)
            drawTab(painter, i, false);
    }
    if (m_current >= 0)
        drawTab(painter, m_current, true);
    drawBorder(painter);
    // Only Tab brings the focus here, so the mark always shows with it.
    if (hasFocus() && m_current >= 0)
        drawFocusMark(painter, *this, tabRect(m_current).adjusted(2, 2, -2, -2));
}

void BaseTabCtrl::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    // The selected tab overlaps its neighbours, so it is hit first.
    if (tabRect(m_current).contains(at))
        return;
    for (int i = 0; i < count(); ++i) {
        if (tabRect(i).contains(at)) {
            userSelect(i);
            return;
        }
    }
}

void BaseTabCtrl::keyPressEvent(QKeyEvent* event) {
    // userSelect ignores indexes past either end, so Left on the first tab and Right on the last
    // do nothing.
    if (event->key() == Qt::Key_Left)
        userSelect(m_current - 1);
    else if (event->key() == Qt::Key_Right)
        userSelect(m_current + 1);
    else
        QWidget::keyPressEvent(event);
}

} // namespace kesmo
