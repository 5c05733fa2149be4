/*
 * Paints a skinned button from six face pixmaps, chosen by the program's down mark, the
 * mouse-pressed state and hover. Two disabled faces and per-face text colours complete the look.
 * bitButtonFace turns the state into a face index, which selects both the pixmap and the text
 * colour. currentFace falls back from a missing down face to the matching up face. Hover is set on
 * enter, and also on the first move inside in case no enter event arrives.
 */
#include "controls/BitButton.h"

#include "controls/FocusMark.h"
#include "controls/SkinPixmaps.h"
#include "resources/Skin.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>

namespace kesmo {

int bitButtonFace(bool down, bool pressed, bool hover) {
    const int base = down ? kFaceDownNormal : kFaceUpNormal;
    // Pressed wins over hover. For example, down and hovered but not pressed gives 3 + 1 =
    // kFaceDownHover.
    return base + (pressed ? 2 : hover ? 1 : 0);
}

BitButton::BitButton(QWidget* parent) : QAbstractButton(parent) {
    setCursor(handCursor());
}

void BitButton::setBitmaps(int upNormal, int upHover, int upPressed, int downNormal, int downHover,
                           int downPressed) {
    setPixmaps({skinPixmap(upNormal), skinPixmap(upHover), skinPixmap(upPressed),
                skinPixmap(downNormal), skinPixmap(downHover), skinPixmap(downPressed)});
}

void BitButton::setDisabledBitmaps(int up, int down) {
    setDisabledPixmaps(skinPixmap(up), skinPixmap(down));
}

void BitButton::setPixmaps(const std::array<QPixmap, 6>& faces) {
    m_faces = faces;
    update();
}

void BitButton::setDisabledPixmaps(const QPixmap& up, const QPixmap& down) {
    m_disabledFaces = {up, down};
    update();
}

void BitButton::setTextColours(const std::array<QColor, 6>& colours) {
    m_textColours = colours;
    update();
}

void BitButton::setDisabledTextColour(const QColor& colour, bool use) {
    m_disabledTextColour = colour;
    m_useDisabledTextColour = use;
    update();
}

void BitButton::setDown(bool down) {
    if (m_down == down)
        return;
    m_down = down;
    update();
}

QSize BitButton::sizeHint() const {
    const QPixmap& face = m_faces[kFaceUpNormal];
    // Without an up-normal face the hint is 75 by 23.
    return face.isNull() ? QSize(75, 23) : face.size();
}

const QPixmap& BitButton::currentFace() const {
    if (!isEnabled()) {
        const QPixmap& face = m_disabledFaces[m_down ? 1 : 0];
        // A disabled button that is down but has no down face shows the disabled up face.
        return face.isNull() && m_down ? m_disabledFaces[0] : face;
    }
    const int index = bitButtonFace(m_down, isDown(), m_hover);
    const QPixmap& face = m_faces[static_cast<std::size_t>(index)];
    // A missing down face maps to the same state in the up set; for example, kFaceDownPressed (5)
    // falls back to kFaceUpPressed (2).
    if (face.isNull() && index >= kFaceDownNormal)
        return m_faces[static_cast<std::size_t>(index - kFaceDownNormal)];
    return face;
}

void BitButton::enterEvent(QEnterEvent* event) {
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void BitButton::leaveEvent(QEvent* event) {
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void BitButton::mouseMoveEvent(QMouseEvent* event) {
    // The first move inside counts as entering, in case no enter event came.
    if (!m_hover && rect().contains(event->position().toPoint())) {
        m_hover = true;
        update();
    }
    QAbstractButton::mouseMoveEvent(event);
}

void BitButton::focusInEvent(QFocusEvent* event) {
    // Whether the focus mark shows is decided by focusMarkAfter from the focus reason and the
    // previous value.
    m_focusMark = focusMarkAfter(event->reason(), m_focusMark);
    QAbstractButton::focusInEvent(event);
}

void BitButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPixmap& face = currentFace();
    if (face.isNull())
        painter.fillRect(rect(), palette().color(QPalette::Button));
    else
        painter.drawPixmap(rect(), face);
    if (m_focusMark && hasFocus())
        drawFocusMark(painter, *this, rect().adjusted(2, 2, -2, -2));
    if (text().isEmpty())
        return;
    const int flags = Qt::AlignCenter | Qt::TextSingleLine;
    if (isEnabled()) {
        // The text colour uses the same face index as the pixmap. An invalid colour in that slot
        // falls back to the palette's ButtonText.
        const QColor colour =
            m_textColours[static_cast<std::size_t>(bitButtonFace(m_down, isDown(), m_hover))];
        painter.setPen(colour.isValid() ? colour : palette().color(QPalette::ButtonText));
        painter.drawText(rect(), flags, text());
    } else if (m_useDisabledTextColour) {
        painter.setPen(m_disabledTextColour);
        painter.drawText(rect(), flags, text());
    } else {
        // Embossed text: the light copy is offset by one pixel right and down, with the dark copy
        // drawn over it in place.
        painter.setPen(palette().color(QPalette::Light));
        painter.drawText(rect().translated(1, 1), flags, text());
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawText(rect(), flags, text());
    }
}

} // namespace kesmo
