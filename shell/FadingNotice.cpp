/*
 * Shows a label over its parent window that stays fully opaque for kShowMs, then fades to
 * transparent over kFadeMs and hides. The hold timer starts the fade, and the fade's end hides the
 * label. Each showNotice restarts the whole cycle.
 */
#include "shell/FadingNotice.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>

namespace kesmo {

FadingNotice::FadingNotice(QWidget* window)
    : QLabel(window), m_opacity(new QGraphicsOpacityEffect(this)),
      m_fade(new QPropertyAnimation(m_opacity, "opacity", this)) {
    setStyleSheet(QStringLiteral("background: #303438; color: white; border-radius: 4px; "
                                 "padding: 6px 12px;"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGraphicsEffect(m_opacity);
    m_hold.setSingleShot(true);
    m_hold.setInterval(kShowMs);
    m_fade->setDuration(kFadeMs);
    m_fade->setStartValue(1.0);
    m_fade->setEndValue(0.0);
    connect(&m_hold, &QTimer::timeout, m_fade, [this] { m_fade->start(); });
    connect(m_fade, &QPropertyAnimation::finished, this, &QWidget::hide);
    hide();
}

void FadingNotice::showNotice(const QString& text) {
    // Stopping a running fade and resetting the opacity lets a new notice replace an old one at
    // full strength.
    m_fade->stop();
    m_opacity->setOpacity(1.0);
    setText(text);
    adjustSize();
    const QWidget* window = parentWidget();
    // Centred horizontally and 24 pixels above the parent's bottom edge; adjustSize has already
    // fitted the size to the new text.
    move((window->width() - width()) / 2, window->height() - height() - 24);
    raise();
    show();
    m_hold.start();
}

} // namespace kesmo
