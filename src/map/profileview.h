// The distance profile under the map: the distance from each record to the chosen sign post
// (metres, upwards) against the data line (rightwards), the shown record as a vertical cursor,
// the closest pass marked. A click asks for the line under it. The curve is drawn once into a
// cached layer, at most one stroke per pixel column; a new shown record only moves the cursor.
#pragma once

#include "map/profile.h"
#include "map/trackgeometry.h"
#include "map/workrunner.h"

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace rira {

class DistanceProfileView : public QWidget {
    Q_OBJECT
public:
    explicit DistanceProfileView(QWidget* parent = nullptr);
    ~DistanceProfileView() override;

    struct Post {
        QString label;
        double latitude = 0.0; // decimal degrees
        double longitude = 0.0;
    };

    void setTrack(std::shared_ptr<const TrackGeometry> track);
    // The chosen sign post, or none.
    void setPost(std::optional<Post> post);
    void setShownLine(std::int32_t line);
    void setBackgroundFrom(std::int32_t records) { m_backgroundFrom = records; }
    // While a new track is being measured: say so in place of "no track".
    void setWaiting(bool waiting)
    {
        m_waiting = waiting;
        m_layerValid = false;
        update();
    }

    // The distances are there for the present track and post.
    bool profileReady() const { return m_haversines != nullptr; }
    // Metres from record `line` to the post by GreatCircleDistance, as the Distance command gives
    // them; nothing before the profile is ready.
    std::optional<double> distanceAt(std::int32_t line) const;
    ProfileMinimum minimum() const { return m_minimum; }
    // The plot's area on the widget, and the x of a line's band centre on it.
    QRectF plotArea() const;
    double xOfLine(std::int32_t line) const;
    // What the view says in place of a curve ("" while it shows one).
    QString notice() const;

    static QColor curveColour();
    static QColor cursorColour();

signals:
    void lineClicked(std::int32_t line);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void recompute();
    void drawLayer();
    double yOf(double metres) const;
    std::int32_t count() const;

    std::shared_ptr<const TrackGeometry> m_track;
    std::optional<Post> m_post;
    // Of each record to the post (see profileHaversines): the curve is drawn from them, every
    // figure written is GreatCircleDistance's.
    std::shared_ptr<const BigVector<double>> m_haversines;
    ProfileMinimum m_minimum;
    double m_axisTop = 1.0;
    std::int32_t m_shownLine = 0;
    bool m_waiting = false;
    std::uint64_t m_generation = 0;
    std::int32_t m_backgroundFrom = 100'000;

    QPixmap m_layer;
    bool m_layerValid = false;

    WorkRunner m_runner; // last: its jobs end before the rest goes
};

} // namespace rira
