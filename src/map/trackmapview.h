// The map: the whole track as a line, the sign posts as labelled markers, the shown record as a
// marker, the chosen sign post joined to it with the distance written beside, a scale bar, north
// up. The wheel zooms about the pointer, dragging pans, a click asks for the nearest record.
//
// The track and the posts are drawn once into a cached layer per view (zoom, pan, size); a new
// shown record only draws the marker over it. The track's outline is computed once per zoom
// level, off the user-interface thread for long tracks.
#pragma once

#include "map/outline.h"
#include "map/trackgeometry.h"
#include "map/workrunner.h"

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace rira {

// A sign post as the map shows it.
struct MapPost {
    QString label; // the list text, "02 - E3"
    double latitude = 0.0; // decimal degrees
    double longitude = 0.0;
};

class TrackMapView : public QWidget {
    Q_OBJECT
public:
    explicit TrackMapView(QWidget* parent = nullptr);
    ~TrackMapView() override;

    // A new track (null: none). The view fits it.
    void setTrack(std::shared_ptr<const TrackGeometry> track);
    void setPosts(std::vector<MapPost> posts);
    // Index into the posts, or -1 for none.
    void setChosenPost(int index);
    // The record shown by the viewer (1-based), 0 for none.
    void setShownLine(std::int32_t line);
    // The whole track in view.
    void fit();
    void zoomBy(double factor, QPointF about);
    void panBy(QPointF pixels);

    // While a new track is being measured: say so in place of "no track".
    void setWaiting(bool waiting);
    // Tracks with at least this many records are outlined off the user-interface thread.
    void setBackgroundFrom(std::int32_t records) { m_backgroundFrom = records; }

    // Where things are on the widget (for the window and its tests).
    QPointF pixelOf(MapPoint p) const;
    QPointF pixelOfLine(std::int32_t line) const; // the record's place; (-1, -1) when none
    MapPoint placeAt(QPointF pixel) const;
    double metresPerPixel() const { return m_metresPerPixel; }
    // The track is drawn with the outline of the present zoom level.
    bool trackDrawn() const;

    static QColor trackColour();
    static QColor markerColour();
    static QColor chosenColour();

signals:
    // A click (not a drag) on the map: the record nearest to it.
    void lineClicked(std::int32_t line);
    // The cached layer was redrawn with the outline of the present zoom level.
    void trackLayerReady();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct PlacedPost {
        MapPost post;
        MapPoint at;
    };

    void placePosts();
    void viewChanged();
    // The outline for the present zoom, asked for when missing; meanwhile the nearest one cached.
    const TrackOutline* outlineToDraw();
    void drawLayer();
    void drawOverlay(class QPainter& painter);
    void drawScaleBar(QPainter& painter);
    void drawNorthArrow(QPainter& painter);

    std::shared_ptr<const TrackGeometry> m_track;
    std::vector<PlacedPost> m_posts;
    int m_chosen = -1;
    std::int32_t m_shownLine = 0;

    MapPoint m_centre;
    double m_metresPerPixel = 1.0;
    bool m_keepFitted = true; // refit on resize until the user zooms or pans
    bool m_waiting = false;

    std::map<int, std::shared_ptr<const TrackOutline>> m_outlines; // by zoom level
    std::set<int> m_pendingLevels;
    std::uint64_t m_trackGeneration = 0;
    std::int32_t m_backgroundFrom = 100'000;

    QPixmap m_layer;
    bool m_layerValid = false;
    bool m_layerComplete = false; // drawn with the present level's outline

    QPointF m_pressAt;
    QPointF m_lastDragAt;
    bool m_pressed = false;
    bool m_dragging = false;

    WorkRunner m_runner; // last: its jobs end before the rest goes
};

} // namespace rira
