#include "gazepainter.h"

#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QVector>
#include <QtMath>

namespace rira {

namespace {
    // A ring with a dot in its middle, antialiased, on a transparent square, for a device of
    // `ratio` device pixels per pixel. Kept per thread for the last ratio asked.
    const QImage& markerImage(qreal ratio)
    {
        thread_local QImage image;
        if (!image.isNull() && image.devicePixelRatio() == ratio)
            return image;
        const int side = 2 * (kGazeMarkerRadius + 2);
        image = QImage(qCeil(side * ratio), qCeil(side * ratio), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF centre(side / 2.0, side / 2.0);
        p.setPen(QPen(kGazeMarkerColour, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(centre, kGazeMarkerRadius, kGazeMarkerRadius);
        p.setPen(Qt::NoPen);
        p.setBrush(kGazeMarkerColour);
        p.drawEllipse(centre, kGazeDotRadius, kGazeDotRadius);
        return image;
    }
} // namespace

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
    // The ring and its dot are drawn once and copied to each sample's place (to the nearest pixel).
    const QImage& marker = markerImage(painter.device() ? painter.device()->devicePixelRatioF() : 1.0);
    const QPointF centre(kGazeMarkerRadius + 2, kGazeMarkerRadius + 2);
    for (const GazeSample& s : g.current) {
        const QPointF p = at(s) - centre;
        painter.drawImage(QPoint(qRound(p.x()), qRound(p.y())), marker);
    }
}

} // namespace rira
