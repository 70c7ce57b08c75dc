// The white display area that shows the video picture, scaled to fill its whole area.
#pragma once

#include <QImage>
#include <QWidget>

#include <cstdint>

namespace rira {

class VideoView : public QWidget {
    Q_OBJECT
public:
    explicit VideoView(QWidget* parent = nullptr);

    // Shows `image` (any size; drawn scaled to fill the widget) as frame `frame`.
    void showFrame(const QImage& image, std::int64_t frame);
    // Back to the plain white area.
    void clearFrame();

    std::int64_t shownFrame() const { return m_frame; } // -1 when nothing is shown
    bool hasFrame() const { return !m_image.isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    std::int64_t m_frame = -1;
};

} // namespace rira
