#pragma once

#include <QApplication>
#include <QToolTip>
#include <QWidget>
#include <cstdlib>

// Pictures of what a test shows, for a person to look at.
namespace kesmo::test {

// Saves a picture of the widget as KESMO_SHOT_DIR/<name>.png when the variable names a folder.
inline void saveShot(QWidget& widget, const char* name, QRect area = {}) {
    if (const char* dir = std::getenv("KESMO_SHOT_DIR"))
        widget.grab(area.isNull() ? widget.rect() : area)
            .save(QString::fromLocal8Bit(dir) + "/" + QString::fromLatin1(name) + ".png");
}

// Shows the widget's tooltip as hovering does and saves its picture (see saveShot).
inline void saveToolTipShot(QWidget& widget, const char* name) {
    if (std::getenv("KESMO_SHOT_DIR") == nullptr)
        return;
    QToolTip::showText(widget.mapToGlobal(QPoint(4, widget.height())), widget.toolTip(), &widget);
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->inherits("QTipLabel") && top->isVisible())
            saveShot(*top, name);
    QToolTip::hideText();
}

} // namespace kesmo::test
