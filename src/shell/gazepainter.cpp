#include "gazepainter.h"

#include <QPainter>
#include <QPainterPath>

namespace rira {

void PaintGaze(QPainter& painter, const GazeAtFrame& g, QSize size)
{
    if (g.current.empty() && g.trail.empty())
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    const auto at = [size](const GazeSample& s) { return QPointF(s.x * size.width(), s.y * size.height()); };
    if (!g.trail.empty()) {
        QPainterPath path(at(g.trail.front()));
        for (const GazeSample& s : g.trail)
            path.lineTo(at(s));
        if (!g.current.empty())
            path.lineTo(at(g.current.front()));
        QColor trail = kGazeMarkerColour;
        trail.setAlpha(140);
        painter.setPen(QPen(trail, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }
    for (const GazeSample& s : g.current) {
        painter.setPen(QPen(kGazeMarkerColour, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(at(s), kGazeMarkerRadius, kGazeMarkerRadius);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kGazeMarkerColour);
        painter.drawEllipse(at(s), kGazeDotRadius, kGazeDotRadius);
    }
}

} // namespace rira
