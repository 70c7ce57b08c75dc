/*
 * Draws a picture on a grid of 32 units scaled to the asked size, then reduces it to a 16-colour
 * palette. The window icon holds this drawing at 32 and at 16 pixels.
 */
#include "appicon.h"

#include <QPainter>
#include <QPainterPath>

namespace rira {

namespace {
    // The classic 16-colour palette.
    QList<QRgb> sixteenColours()
    {
        return { qRgb(0, 0, 0), qRgb(128, 0, 0), qRgb(0, 128, 0), qRgb(128, 128, 0), qRgb(0, 0, 128),
            qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192), qRgb(128, 128, 128), qRgb(255, 0, 0),
            qRgb(0, 255, 0), qRgb(255, 255, 0), qRgb(0, 0, 255), qRgb(255, 0, 255), qRgb(0, 255, 255),
            qRgb(255, 255, 255) };
    }
} // namespace

QImage appIconImage(int size)
{
    // A road running to the horizon with a sign post beside it.
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    // With no blended edges, the picture holds only the colours painted below, and each of them is
    // in the palette.
    p.setRenderHint(QPainter::Antialiasing, false);
    // At size 16 the scale is 0.5: the sky is 7 pixels high and the road's foot runs from x = 2 to
    // 14.
    const double s = size / 32.0;
    p.fillRect(QRectF(0, 0, size, 14 * s), QColor(0, 255, 255));
    p.fillRect(QRectF(0, 14 * s, size, 18 * s), QColor(0, 128, 0));
    QPainterPath road;
    road.moveTo(14 * s, 14 * s);
    road.lineTo(18 * s, 14 * s);
    road.lineTo(28 * s, 32 * s);
    road.lineTo(4 * s, 32 * s);
    road.closeSubpath();
    p.fillPath(road, QColor(128, 128, 128));
    // The added half keeps thin strips visible: at size 16 the width is 0.5 + 0.5 = 1 pixel.
    p.fillRect(QRectF(15.5 * s, 20 * s, 1 * s + 0.5, 4 * s), QColor(255, 255, 0));
    p.fillRect(QRectF(15.5 * s, 26 * s, 1 * s + 0.5, 5 * s), QColor(255, 255, 0));
    p.fillRect(QRectF(26 * s, 6 * s, 2 * s + 0.5, 16 * s), QColor(0, 0, 0));
    p.fillRect(QRectF(21 * s, 3 * s, 10 * s, 6 * s), QColor(255, 0, 0));
    p.fillRect(QRectF(22 * s, 5 * s, 8 * s, 2 * s), QColor(255, 255, 255));
    p.end();
    return image.convertToFormat(QImage::Format_Indexed8, sixteenColours(), Qt::ThresholdDither);
}

QIcon appIcon()
{
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(appIconImage(32)));
    icon.addPixmap(QPixmap::fromImage(appIconImage(16)));
    return icon;
}

} // namespace rira
