#include "gazepainter.h"

#include <QLineF>
#include <QPainter>
#include <QVector>

namespace rira {

void PaintGaze(QPainter& painter, const GazeAtFrame& g, QSize size)
{
    if (g.current.empty() && g.trail.empty())
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    const auto at = [size](const GazeSample& s) { return QPointF(s.x * size.width(), s.y * size.height()); };
    if (!g.trail.empty()) {
        // Segments of one opaque colour: where two meet nothing is blended twice, and the raster
        // engine draws them a few times faster than one stroked path.
        QVector<QLineF> segments;
        segments.reserve(static_cast<qsizetype>(g.trail.size()));
        QPointF from = at(g.trail.front());
        const auto to = [&](const GazeSample& s) {
            const QPointF p = at(s);
            segments.append(QLineF(from, p));
            from = p;
        };
        for (std::size_t k = 1; k < g.trail.size(); ++k)
            to(g.trail[k]);
        if (!g.current.empty())
            to(g.current.front());
        painter.setPen(QPen(kGazeTrailColour, 2));
        painter.setBrush(Qt::NoBrush);
        if (!segments.isEmpty())
            painter.drawLines(segments);
    }
    painter.setPen(QPen(kGazeMarkerColour, 2));
    painter.setBrush(Qt::NoBrush);
    for (const GazeSample& s : g.current)
        painter.drawEllipse(at(s), kGazeMarkerRadius, kGazeMarkerRadius);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kGazeMarkerColour);
    for (const GazeSample& s : g.current)
        painter.drawEllipse(at(s), kGazeDotRadius, kGazeDotRadius);
}

} // namespace rira
