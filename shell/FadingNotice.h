#pragma once

#include <QLabel>
#include <QTimer>

class QGraphicsOpacityEffect;
class QPropertyAnimation;

namespace kesmo {

// A short notice at the foot of the window that needs no answer: it shows for a few seconds,
// then fades out.
class FadingNotice final : public QLabel {
public:
    explicit FadingNotice(QWidget* window);

    void showNotice(const QString& text);

    static constexpr int kShowMs = 4000, kFadeMs = 800;

private:
    QGraphicsOpacityEffect* m_opacity;
    QPropertyAnimation* m_fade;
    QTimer m_hold;
};

} // namespace kesmo
