/*
 * Holds one picture and paints it stretched over the widget, ignoring its proportions; showFrame
 * and clearFrame store the state and schedule a repaint.
 */
#include "videoview.h"

#include <QPainter>

namespace rira {

VideoView::VideoView(QWidget* parent)
    : QWidget(parent)
{
    // paintEvent fills the whole area itself, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void VideoView::showFrame(const QImage& image, std::int64_t frame)
{
    m_image = image;
    m_frame = frame;
    update();
}

void VideoView::clearFrame()
{
    m_image = QImage();
    m_frame = -1;
    update();
}

void VideoView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (!m_image.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect(), m_image);
    }
}

} // namespace rira
