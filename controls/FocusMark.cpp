/*
 * Decides when a skinned control shows its focus frame, and draws that frame, saving and restoring
 * the painter state around the drawing.
 */
#include "controls/FocusMark.h"

#include <QPainter>
#include <QPalette>
#include <QWidget>

namespace kesmo {

bool focusMarkAfter(Qt::FocusReason reason, bool shownBefore) {
    switch (reason) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
        return true;
    case Qt::ActiveWindowFocusReason:
        return shownBefore;
    default:
        return false;
    }
}

void drawFocusMark(QPainter& painter, const QWidget& control, const QRect& area) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(control.palette().color(QPalette::Active, QPalette::Highlight), 1));
    // Shrinking the rectangle by one keeps the one-pixel outline inside the area: for a 10×10 area
    // it covers pixels 0 to 9.
    painter.drawRect(area.adjusted(0, 0, -1, -1));
    painter.restore();
}

} // namespace kesmo
