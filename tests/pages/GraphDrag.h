#pragma once

#include "filters/CFStatic.h"
#include "filters/KTVEQ.h"

#include <QCoreApplication>
#include <QTest>

namespace kesmo::test {

// A left-button drag of band k's marker on a graph by (dx, dy), as a hand makes it.
inline void dragGraphMarker(GraphView* graph, int k, int dx, int dy) {
    const Point c = graph->bandSet()->filter(k)->markerRect().centre();
    QTest::mouseMove(graph, QPoint(c.x + 1, c.y));
    QTest::mouseMove(graph, QPoint(c.x, c.y));
    QTest::mousePress(graph, Qt::LeftButton, {}, QPoint(c.x, c.y));
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(graph, QPoint(c.x + dx * step / 4, c.y + dy * step / 4));
    QTest::mouseRelease(graph, Qt::LeftButton, {}, QPoint(c.x + dx, c.y + dy));
    QCoreApplication::sendPostedEvents();
}

} // namespace kesmo::test
