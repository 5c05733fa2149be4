/*
 * A skinned slider built from a channel pixmap and a thumb pixmap, horizontal or vertical, over an
 * integer range. axis, thumbCentre, positionAt, clampToTravel and travelLow map between a pixel
 * along the travel and a value. Mouse, keys and the wheel change m_position, and each report goes
 * to the parent widget with the control id and the position. While the left button is held, a
 * timer posts SliderTracking only when a change is pending. Release, keys and the wheel post
 * SliderChanged. enable(false) ends any drag, drops the pending change and stops the timer.
 */
#include "controls/BitmapSlider.h"

#include "controls/FocusMark.h"
#include "controls/Messaging.h"
#include "controls/SkinPixmaps.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <limits>

namespace kesmo {

namespace {

int saturate(long long v) {
    // Values are clamped to the int range so that sums done in long long cannot wrap; for example,
    // INT_MAX + 1 becomes INT_MAX.
    return static_cast<int>(
        std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

struct BitmapPair {
    QPixmap normal;
    QPixmap active;
};

// Resolves and validates a normal/active pair; false when their sizes differ.
bool preparePair(const QPixmap& normal, const QPixmap& active, bool transparent, QColor key,
                 int keyX, int keyY, BitmapPair& out) {
    // A null active pixmap is accepted at any size; only an active pixmap that is present must
    // match the normal one's size.
    if (!active.isNull() && active.size() != normal.size())
        return false;
    // A key equal to kKeyFromPixel is passed on to keyedPixmap as an invalid colour, together with
    // keyX and keyY.
    if (key.isValid() && key.rgba() == BitmapSlider::kKeyFromPixel)
        key = QColor();
    out.normal = transparent ? keyedPixmap(normal, key, keyX, keyY) : normal;
    out.active = transparent ? keyedPixmap(active, key, keyX, keyY) : active;
    return true;
}

} // namespace

BitmapSlider::BitmapSlider(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    m_trackingTimer.setInterval(kTrackingInterval);
    connect(&m_trackingTimer, &QTimer::timeout, this, &BitmapSlider::trackingTick);
}

void BitmapSlider::setRange(int minimum, int maximum, bool redraw) {
    m_minimum = minimum;
    m_maximum = maximum;
    // A new range resets the position to its minimum and clears the user-moved flag.
    m_position = minimum;
    m_userMoved = false;
    if (redraw)
        update();
}

int BitmapSlider::clampToRange(int position) const {
    return std::max(m_minimum, std::min(position, m_maximum));
}

void BitmapSlider::setPos(int position) {
    m_position = clampToRange(position);
    m_userMoved = false;
    update();
}

void BitmapSlider::setPosInverted(int position) {
    // The stored value is the mirror of the given one within the range. In range 0..100, setting
    // 30 stores 70, and getPosInverted then gives 30 back.
    m_position = saturate(static_cast<long long>(m_maximum) + m_minimum - position);
    m_userMoved = false;
    redrawWithParent();
}

int BitmapSlider::getPosInverted() const {
    return saturate(static_cast<long long>(m_maximum) + m_minimum - m_position);
}

void BitmapSlider::setVertical(bool vertical) {
    m_vertical = vertical;
    update();
}

void BitmapSlider::setMargins(int left, int top, int right, int bottom) {
    m_marginLeft = left;
    m_marginTop = top;
    m_marginRight = right;
    m_marginBottom = bottom;
    update();
}

void BitmapSlider::enable(bool enabled) {
    m_enabled = enabled;
    if (!enabled) {
        m_dragging = false;
        m_changePending = false;
        m_trackingTimer.stop();
        if (mouseGrabber() == this)
            releaseMouse();
    }
    update();
}

void BitmapSlider::setFocusLook(bool focused) {
    if (m_focused == focused)
        return;
    m_focused = focused;
    update();
}

bool BitmapSlider::setChannelBitmaps(int normalId, int activeId, bool transparent, QColor key,
                                     int keyX, int keyY) {
    const QPixmap normal = skinPixmap(normalId);
    const QPixmap active = skinPixmap(activeId);
    // An id of 0 means no bitmap. A nonzero id whose skin pixmap is null fails without touching
    // the slider.
    if ((normalId != 0 && normal.isNull()) || (activeId != 0 && active.isNull()))
        return false;
    return setChannelPixmaps(normal, active, transparent, key, keyX, keyY);
}

bool BitmapSlider::setThumbBitmaps(int normalId, int activeId, bool transparent, QColor key,
                                   int keyX, int keyY) {
    const QPixmap normal = skinPixmap(normalId);
    const QPixmap active = skinPixmap(activeId);
    if ((normalId != 0 && normal.isNull()) || (activeId != 0 && active.isNull()))
        return false;
    return setThumbPixmaps(normal, active, transparent, key, keyX, keyY);
}

bool BitmapSlider::setChannelPixmaps(const QPixmap& normal, const QPixmap& active, bool transparent,
                                     QColor key, int keyX, int keyY) {
    // A null normal pixmap removes the channel and turns transparency off, and still counts as
    // success.
    if (normal.isNull()) {
        m_channel = {};
        m_activeChannel = {};
        m_channelTransparent = false;
        update();
        return true;
    }
    BitmapPair pair;
    if (!preparePair(normal, active, transparent, key, keyX, keyY, pair))
        return false;
    m_channel = pair.normal;
    m_activeChannel = pair.active;
    m_channelTransparent = transparent;
    // The widget takes the channel's size.
    resize(m_channel.size());
    update();
    return true;
}

bool BitmapSlider::setThumbPixmaps(const QPixmap& normal, const QPixmap& active, bool transparent,
                                   QColor key, int keyX, int keyY) {
    if (normal.isNull()) {
        m_thumb = {};
        m_activeThumb = {};
        update();
        return true;
    }
    BitmapPair pair;
    if (!preparePair(normal, active, transparent, key, keyX, keyY, pair))
        return false;
    m_thumb = pair.normal;
    m_activeThumb = pair.active;
    update();
    return true;
}

QSize BitmapSlider::sizeHint() const {
    return m_channel.isNull() ? QWidget::sizeHint() : m_channel.size();
}

SliderAxis BitmapSlider::axis() const {
    if (m_vertical)
        return {height(), m_marginTop, m_marginBottom, m_thumb.height()};
    return {width(), m_marginLeft, m_marginRight, m_thumb.width()};
}

int BitmapSlider::centre() const {
    return thumbCentre(axis(), m_minimum, m_maximum, m_position);
}

int BitmapSlider::alongTravel(QPointF point) const {
    const double v = m_vertical ? point.y() : point.x();
    return static_cast<int>(std::floor(v));
}

void BitmapSlider::notify(Message message) {
    postMessage(parentWidget(), message, controlId(this), m_position);
}

void BitmapSlider::redrawWithParent() {
    update();
    if (QWidget* parent = parentWidget())
        parent->update(geometry());
}

void BitmapSlider::trackingTick() {
    if (!m_changePending)
        return;
    m_changePending = false;
    notify(Message::SliderTracking);
}

void BitmapSlider::mousePressEvent(QMouseEvent* event) {
    if (!m_enabled || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    m_dragging = true;
    const SliderAxis a = axis();
    const int pointer = alongTravel(event->position());
    const int thumb = centre();
    // A press within half a thumb length of the centre keeps that offset, so the thumb does not
    // jump under the pointer. A press farther away uses offset 0.
    m_dragOffset = std::abs(pointer - thumb) > a.thumbLength / 2 ? 0 : pointer - thumb;
    const int c = clampToTravel(a, pointer - m_dragOffset);
    // A press off the thumb moves one step toward the pointer and ends the drag; at position 10
    // with the pointer at value 40, the position becomes 11. The step is reported by the next tick
    // or on release.
    if (c != thumb) {
        const int target = positionAt(a, m_minimum, m_maximum, c);
        m_position = clampToRange(m_position <= target ? m_position + 1 : m_position - 1);
        m_dragging = false;
        m_changePending = true;
        m_userMoved = true;
    }
    m_trackingTimer.start();
    update();
}

void BitmapSlider::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging || !m_enabled)
        return;
    const SliderAxis a = axis();
    const int c = clampToTravel(a, alongTravel(event->position()) - m_dragOffset);
    // Reaching the low end of the travel sets the minimum directly and repaints.
    if (c == travelLow(a)) {
        // The low end is the minimum outright; it is reported when the button is released.
        m_position = m_minimum;
        update();
    }
    if (c != centre()) {
        // setPos clears the user-moved flag, so it is set again below.
        setPos(positionAt(a, m_minimum, m_maximum, c));
        m_changePending = true;
    }
    m_userMoved = true;
}

void BitmapSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_enabled || event->button() != Qt::LeftButton)
        return;
    // A quick click's step is reported here when no tick has reported it yet.
    const bool report = m_dragging || m_changePending;
    m_dragging = false;
    m_changePending = false;
    m_trackingTimer.stop();
    if (report)
        notify(Message::SliderChanged);
    redrawWithParent();
}

void BitmapSlider::keyPressEvent(QKeyEvent* event) {
    if (!m_enabled) {
        QWidget::keyPressEvent(event);
        return;
    }
    int position = m_position;
    switch (event->key()) {
    case Qt::Key_PageUp:
        // PageUp lowers the value by the page size and PageDown raises it. Both results are
        // clamped by setPos.
        position = saturate(static_cast<long long>(m_position) - m_page);
        break;
    case Qt::Key_PageDown:
        position = saturate(static_cast<long long>(m_position) + m_page);
        break;
    case Qt::Key_End:
        position = m_maximum;
        break;
    case Qt::Key_Home:
        position = m_minimum;
        break;
    case Qt::Key_Up:
        // On a vertical slider Up lowers the value, which moves the thumb up; on a horizontal one
        // it raises the value.
        position = saturate(static_cast<long long>(m_position) + (m_vertical ? -1 : 1));
        break;
    case Qt::Key_Down:
        position = saturate(static_cast<long long>(m_position) + (m_vertical ? 1 : -1));
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // A horizontal slider steps by one as Up and Down do; a vertical one stays put.
        if (!m_vertical)
            position = saturate(static_cast<long long>(m_position) +
                                (event->key() == Qt::Key_Right ? 1 : -1));
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    setPos(position);
    // Left and Right presses are reported but not counted as user moves.
    m_userMoved = event->key() != Qt::Key_Left && event->key() != Qt::Key_Right;
    notify(Message::SliderChanged);
    event->accept();
}

void BitmapSlider::wheelEvent(QWheelEvent* event) {
    if (!m_enabled) {
        event->ignore();
        return;
    }
    event->accept();
    const int delta = event->angleDelta().y();
    if (delta == 0)
        return;
    // A wheel turned up moves a vertical thumb up (toward the minimum), a horizontal one right.
    int step = m_wheel.add(delta);
    if (m_vertical)
        step = -step;
    if (step != 0) {
        setPos(saturate(static_cast<long long>(m_position) + step));
        m_userMoved = true;
    }
    // A vertical slider reports even a wheel event that gave no step; a horizontal one reports
    // only actual steps.
    if (step != 0 || m_vertical)
        notify(Message::SliderChanged);
    redrawWithParent();
}

void BitmapSlider::focusInEvent(QFocusEvent* event) {
    m_focused = true;
    m_focusMark = focusMarkAfter(event->reason(), m_focusMark);
    update();
    QWidget::focusInEvent(event);
}

void BitmapSlider::focusOutEvent(QFocusEvent* event) {
    m_focused = false;
    update();
    QWidget::focusOutEvent(event);
}

void BitmapSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!m_channelTransparent)
        painter.fillRect(rect(), palette().window());
    const int thumb = centre();
    if (!m_channel.isNull()) {
        if (m_activeChannel.isNull() || !m_enabled) {
            painter.drawPixmap(0, 0, m_channel);
        } else {
            // The stretch from the minimum end to the thumb centre is lit.
            const QSize size = m_channel.size();
            // The lit stretch runs from 0 to the thumb centre, clamped to the channel. On a
            // horizontal channel 100 pixels wide with the centre at 130, all 100 pixels are lit.
            const int extent = std::clamp(thumb, 0, m_vertical ? size.height() : size.width());
            const QRect lit =
                m_vertical ? QRect(0, 0, size.width(), extent) : QRect(0, 0, extent, size.height());
            const QRect rest = m_vertical ? QRect(0, extent, size.width(), size.height() - extent)
                                          : QRect(extent, 0, size.width() - extent, size.height());
            painter.drawPixmap(lit, m_activeChannel, lit);
            painter.drawPixmap(rest, m_channel, rest);
        }
    }
    if (m_focusMark && hasFocus())
        drawFocusMark(painter, *this, rect());
    if (m_thumb.isNull() || !m_enabled)
        return;
    // The active thumb shows while dragging or while focused, whenever it exists.
    const bool lit = (!m_activeThumb.isNull() && m_dragging) || m_focused;
    const QPixmap& face = lit && !m_activeThumb.isNull() ? m_activeThumb : m_thumb;
    if (m_vertical)
        painter.drawPixmap(m_marginLeft, thumb - face.height() / 2, face);
    else
        painter.drawPixmap(thumb - face.width() / 2, m_marginTop, face);
}

} // namespace kesmo
