#pragma once

#include <QRect>
#include <Qt>

class QPainter;
class QWidget;

// The mark a skinned control draws while it holds the keyboard focus. The bitmaps have no
// focused face, so without it Tab moves the focus where nobody can see.
namespace kesmo {

// Whether a control that just took the focus for `reason` shows the mark: after Tab or a
// shortcut, not after a click (a mark after every click is clutter). A window coming back to
// the front keeps what the control showed before.
bool focusMarkAfter(Qt::FocusReason reason, bool shownBefore);

// A one-pixel frame just inside `area`, in the highlight colour, which shows on the light pages
// and on the dark top bar alike.
void drawFocusMark(QPainter& painter, const QWidget& control, const QRect& area);

} // namespace kesmo
