/*
 * Shows a track as a map to zoom, drag and click, with sign posts, a marker at the shown record
 * and a scale bar. The view is a centre in metres and a number of metres per pixel; pixelOf and
 * placeAt convert between the two systems and undo each other. A change of view passes through
 * viewChanged, which marks the cached layer stale; the next paintEvent rebuilds it and draws the
 * overlay on top. The strokes come from outlines simplified for a zoom level, made by the runner
 * and kept in a small store, and a generation count discards those of a former track.
 */
#include "map/trackmapview.h"

#include "geo/geodesy.h"
#include "map/distancetext.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace rira {

namespace {

    constexpr double kFitMarginPixels = 24.0;
    constexpr double kFinestMetresPerPixel = 0.01;
    constexpr double kCoarsestMetresPerPixel = 100'000.0;
    // Beyond this number, the outline whose level is farthest from the present zoom is dropped.
    constexpr std::size_t kOutlinesKept = 6;
    constexpr double kMarkerRadius = 6.0;
    // With more visible strokes than this, drawLayer changes from the wide round pen to thin
    // lines.
    constexpr std::size_t kStrokedLines = 4000;

    const QColor kBackground(0xf4, 0xf2, 0xec);
    const QColor kPostColour(0x7a, 0x4e, 0x00);
    const QColor kTextColour(0x30, 0x30, 0x30);

    // The longest of 1, 2 or 5 times a power of ten that is not above `metres`.
    double roundLengthBelow(double metres)
    {
        // For 360 m the power is 100: 500 is too long, 200 fits. `metres` must be above zero for
        // the logarithm. The return after the loop is reached if rounding puts the power itself
        // slightly above `metres`.
        const double power = std::pow(10.0, std::floor(std::log10(metres)));
        for (const double step : { 5.0, 2.0, 1.0 })
            if (step * power <= metres)
                return step * power;
        return power;
    }

    QString metresText(double metres)
    {
        if (metres >= 1.0)
            return QStringLiteral("%1 m").arg(static_cast<qint64>(std::llround(metres)));
        return QStringLiteral("%1 m").arg(metres, 0, 'g', 3);
    }

    // Text with a pale halo, readable over the track.
    void drawHaloText(QPainter& painter, QPointF at, const QString& text, const QColor& colour)
    {
        // The outline of the letters is stroked in white first and the letters are filled over it,
        // so the halo does not eat into them. `at` is the left end of the baseline. Pen and brush
        // are restored for the caller.
        QPainterPath path;
        path.addText(at, painter.font(), text);
        painter.save();
        painter.setPen(QPen(QColor(255, 255, 255, 220), 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawPath(path);
        painter.restore();
    }

} // namespace

QColor TrackMapView::trackColour()
{
    return { 0x1f, 0x5f, 0xbf };
}
QColor TrackMapView::markerColour()
{
    return { 0xd0, 0x10, 0x10 };
}
QColor TrackMapView::chosenColour()
{
    return { 0xe0, 0x70, 0x00 };
}

TrackMapView::TrackMapView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("mapView"));
    setMinimumSize(240, 180);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::CrossCursor);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setToolTip(tr("Click a place to show its record. Wheel: zoom, drag: move, Home: the whole track."));
    setAccessibleName(tr("Track map"));
}

TrackMapView::~TrackMapView() = default;

// The pending levels are cleared with the outlines, because a discarded job does not take its own
// level off that list; left there, the level would not be made for the new track. The posts are
// placed again as each track brings its own projection.
void TrackMapView::setTrack(std::shared_ptr<const TrackGeometry> track)
{
    m_track = std::move(track);
    ++m_trackGeneration;
    m_outlines.clear();
    m_pendingLevels.clear();
    placePosts();
    fit();
}

// The waiting text belongs to the overlay, so a repaint is enough and the layer stays valid.
void TrackMapView::setWaiting(bool waiting)
{
    m_waiting = waiting;
    update();
}

// Posts are stored with an empty map place first; placePosts fills it in, now or when a track
// arrives.
void TrackMapView::setPosts(std::vector<MapPost> posts)
{
    m_posts.clear();
    for (MapPost& post : posts)
        m_posts.push_back({ std::move(post), {} });
    placePosts();
    viewChanged();
}

// Without a track there is no projection, and the posts keep their degrees until setTrack calls
// this again. project() takes the short way round: with the centre at 180, a post at -179.9 lands
// 0.1 degrees east of it.
void TrackMapView::placePosts()
{
    if (!m_track)
        return;
    for (PlacedPost& p : m_posts)
        p.at = m_track->projection.project(p.post.latitude, p.post.longitude);
}

// An index outside the list becomes -1, no choice. Ring and line are part of the overlay, so the
// layer is left as it is.
void TrackMapView::setChosenPost(int index)
{
    const int chosen = index >= 0 && index < static_cast<int>(m_posts.size()) ? index : -1;
    if (chosen == m_chosen)
        return;
    m_chosen = chosen;
    update();
}

void TrackMapView::setShownLine(std::int32_t line)
{
    if (line == m_shownLine)
        return;
    m_shownLine = line;
    update(); // the cached layer stays; only the marker and its line are drawn anew
}

// Besides setting the view, this turns on m_keepFitted: resizes fit the track again until a zoom
// or a pan turns it off.
void TrackMapView::fit()
{
    m_keepFitted = true;
    if (!m_track || m_track->count() == 0) {
        m_centre = {};
        m_metresPerPixel = 1.0;
        viewChanged();
        return;
    }
    const MapBox& box = m_track->bounds;
    // The floor of 10 keeps the divisors positive when the widget is narrower than its two
    // margins.
    const double w = std::max(width() - 2 * kFitMarginPixels, 10.0);
    const double h = std::max(height() - 2 * kFitMarginPixels, 10.0);
    // The larger scale wins so that both directions fit. A widget 448 wide leaves 400 pixels; a
    // track 2000 m wide needs 5 m per pixel there, even if its height would do with less.
    const double scale = std::max(box.width() / w, box.height() / h);
    // A track that stays on one spot is shown at a metre a pixel.
    m_metresPerPixel = scale > 0.0 ? std::clamp(scale, kFinestMetresPerPixel, kCoarsestMetresPerPixel) : 1.0;
    m_centre = box.centre();
    viewChanged();
}

// A factor above 1 zooms in. The place under `about` must be read before the scale changes, and
// the centre is then solved from it. With a width of 400, a centre at 0 and 2 m per pixel, pixel
// 300 shows 200 m; at 1 m per pixel the centre moves to 100, and 200 m is again at pixel 300.
void TrackMapView::zoomBy(double factor, QPointF about)
{
    const MapPoint before = placeAt(about);
    m_metresPerPixel = std::clamp(m_metresPerPixel / factor, kFinestMetresPerPixel, kCoarsestMetresPerPixel);
    // The place under `about` stays there.
    m_centre.x = before.x - (about.x() - width() / 2.0) * m_metresPerPixel;
    m_centre.y = before.y + (about.y() - height() / 2.0) * m_metresPerPixel;
    m_keepFitted = false;
    viewChanged();
}

// Moves the content with the pixels given: a shift to the right takes the centre west. The sign
// differs for y, because pixels count downwards and metres northwards.
void TrackMapView::panBy(QPointF pixels)
{
    m_centre.x -= pixels.x() * m_metresPerPixel;
    m_centre.y += pixels.y() * m_metresPerPixel;
    m_keepFitted = false;
    viewChanged();
}

QPointF TrackMapView::pixelOf(MapPoint p) const
{
    return { width() / 2.0 + (p.x - m_centre.x) / m_metresPerPixel,
        height() / 2.0 - (p.y - m_centre.y) / m_metresPerPixel };
}

// The (-1, -1) for a line that does not exist cannot be told from a record just off the widget, so
// drawOverlay checks the range of the line itself.
QPointF TrackMapView::pixelOfLine(std::int32_t line) const
{
    if (!m_track || line < 1 || line > m_track->count())
        return { -1.0, -1.0 };
    return pixelOf(m_track->points[static_cast<std::size_t>(line - 1)]);
}

MapPoint TrackMapView::placeAt(QPointF pixel) const
{
    return { m_centre.x + (pixel.x() - width() / 2.0) * m_metresPerPixel,
        m_centre.y - (pixel.y() - height() / 2.0) * m_metresPerPixel };
}

// Stays false for a missing or empty track, and while an outline of another level fills in.
bool TrackMapView::trackDrawn() const
{
    return m_layerValid && m_layerComplete;
}

void TrackMapView::viewChanged()
{
    m_layerValid = false;
    update();
}

// Gives the outline for the present zoom if it is there, otherwise asks for it and meanwhile
// returns the nearest one, or null when there is none. Needs a track. The pointer belongs to
// m_outlines and holds until that entry is removed.
const TrackOutline* TrackMapView::outlineToDraw()
{
    const int level = outlineLevel(m_metresPerPixel);
    if (const auto found = m_outlines.find(level); found != m_outlines.end())
        return found->second.get();

    // Without this list, each redraw during a running job would start another one for the same
    // level.
    if (!m_pendingLevels.contains(level)) {
        m_pendingLevels.insert(level);
        const std::shared_ptr<const TrackGeometry> track = m_track;
        const double cell = outlineCellSize(level);
        const std::uint64_t generation = m_trackGeneration;
        m_runner.run<std::shared_ptr<const TrackOutline>>(
            m_track->count() >= m_backgroundFrom,
            [track, cell] { return std::make_shared<const TrackOutline>(outlineTrack(track->points, cell)); },
            [this, generation, level](std::shared_ptr<const TrackOutline>&& outline) {
                // Returns before the erase below on purpose: by now the pending levels are those
                // of the new track, and one of them may have the same number.
                if (generation != m_trackGeneration)
                    return; // made for a track no longer shown
                m_pendingLevels.erase(level);
                m_outlines[level] = std::move(outline);
                // Keep the levels nearest to the present zoom.
                const int now = outlineLevel(m_metresPerPixel);
                // The distance is taken from the zoom at this moment, which may have changed since
                // the job began. At level 5, with 1, 3, 4, 5, 6, 7 and 8 in store, level 1 is
                // dropped.
                while (m_outlines.size() > kOutlinesKept) {
                    const auto far = std::max_element(
                        m_outlines.begin(), m_outlines.end(), [now](const auto& a, const auto& b) {
                            return std::abs(a.first - now) < std::abs(b.first - now);
                        });
                    m_outlines.erase(far);
                }
                // The layer may show a neighbouring level or no track at all, so it is drawn again
                // with the new outline.
                viewChanged();
            });
        // A second look, as the runner may have finished the job and its callback inside run().
        if (const auto found = m_outlines.find(level); found != m_outlines.end())
            return found->second.get(); // made at once
    }

    // While the present level is being made: the nearest one there is, coarser first.
    const TrackOutline* nearest = nullptr;
    int nearestGap = 0;
    for (const auto& [l, outline] : m_outlines) {
        // Doubling the gap leaves room for a tie-break against lower levels. With 5 wanted, 6
        // scores 2, 4 scores 3 and 7 scores 4.
        const int gap = std::abs(l - level) * 2 + (l < level ? 1 : 0);
        if (!nearest || gap < nearestGap) {
            nearest = outline.get();
            nearestGap = gap;
        }
    }
    return nearest;
}

void TrackMapView::drawLayer()
{
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = size() * ratio;
    if (m_layer.size() != pixels)
        m_layer = QPixmap(pixels);
    m_layer.setDevicePixelRatio(ratio);
    m_layer.fill(kBackground);
    // Reset first, so that an early return or a missing outline leaves the layer marked as
    // incomplete.
    m_layerComplete = false;
    if (!m_track || m_track->count() == 0) {
        m_layerValid = true;
        return;
    }

    QPainter painter(&m_layer);
    painter.setRenderHint(QPainter::Antialiasing);

    if (const TrackOutline* outline = outlineToDraw()) {
        // Only the strokes that can touch the widget.
        const double margin = 8.0 * m_metresPerPixel;
        // North is up, so the top left corner has the largest y and the bottom right the smallest.
        // The margin is 8 pixels in metres, which keeps strokes whose centre line is just outside
        // but whose width reaches in.
        const MapPoint topLeft = placeAt({ 0.0, 0.0 });
        const MapPoint bottomRight = placeAt({ static_cast<double>(width()), static_cast<double>(height()) });
        const double minX = topLeft.x - margin, maxX = bottomRight.x + margin;
        const double minY = bottomRight.y - margin, maxY = topLeft.y + margin;
        std::vector<QLineF> lines;
        // The cap of 65'536 avoids reserving for a whole long outline when a close view keeps a
        // few strokes of it; the vector still grows if more are needed.
        lines.reserve(std::min<std::size_t>(outline->segments.size(), 1 << 16));
        for (const MapSegment& s : outline->segments) {
            // Compares bounding boxes. A slanting stroke that passes a corner may be kept though
            // it is not seen, but a visible one is not dropped.
            if (std::max(s.from.x, s.to.x) < minX || std::min(s.from.x, s.to.x) > maxX
                || std::max(s.from.y, s.to.y) < minY || std::min(s.from.y, s.to.y) > maxY)
                continue;
            lines.emplace_back(pixelOf(s.from), pixelOf(s.to));
        }
        if (lines.size() <= kStrokedLines) {
            painter.setPen(QPen(trackColour(), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.drawLines(lines.data(), static_cast<int>(lines.size()));
        } else {
            // Tens of thousands of strokes: a wide pen is outlined stroke by stroke, a hundred
            // times slower than the one-pixel lines the raster engine draws directly. Three of
            // those side by side look the same at this density.
            painter.setPen(QPen(trackColour(), 1.0));
            for (const QPointF offset : { QPointF(0, 0), QPointF(0.8, 0), QPointF(0, 0.8) }) {
                painter.save();
                painter.translate(offset);
                painter.drawLines(lines.data(), static_cast<int>(lines.size()));
                painter.restore();
            }
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(trackColour());
        for (const MapPoint dot : outline->dots)
            painter.drawEllipse(pixelOf(dot), 3.0, 3.0);
        // An outline borrowed from another level has a different cell size, so the layer does not
        // count as complete and trackDrawn() stays false.
        m_layerComplete = outline->cellSize == outlineCellSize(outlineLevel(m_metresPerPixel));
    }

    // The sign posts: a small diamond with its list text.
    QFont font = painter.font();
    font.setPointSizeF(font.pointSizeF() * 0.9);
    painter.setFont(font);
    // Reaches farther to the left because the text stands to the right of its diamond: a post up
    // to 80 pixels off the left edge may still have a label in view.
    const QRectF area = QRectF(rect()).adjusted(-80, -20, 20, 20);
    for (const PlacedPost& p : m_posts) {
        const QPointF at = pixelOf(p.at);
        if (!area.contains(at))
            continue;
        const QPointF diamond[]
            = { at + QPointF(0, -5), at + QPointF(5, 0), at + QPointF(0, 5), at + QPointF(-5, 0) };
        painter.setPen(QPen(Qt::white, 1.5));
        painter.setBrush(kPostColour);
        painter.drawPolygon(diamond, 4);
        drawHaloText(painter, at + QPointF(13, 4), p.post.label, kPostColour);
    }
    // Last: an outline made at once above asked for this layer to be drawn again.
    m_layerValid = true;
}

void TrackMapView::paintEvent(QPaintEvent*)
{
    if (!m_layerValid)
        drawLayer();
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_layer);
    painter.setRenderHint(QPainter::Antialiasing);
    drawOverlay(painter);
}

// Drawn anew at each paint, from back to front: the line to the chosen post, its ring, then the
// marker of the shown record, which so stays visible where they meet.
void TrackMapView::drawOverlay(QPainter& painter)
{
    if (!m_track || m_track->count() == 0) {
        painter.setPen(kTextColour);
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap,
            m_waiting ? tr("Drawing the track ...") : tr("No track loaded. Load Data reads one."));
        return;
    }
    // Concerns the time before the first outline; later a neighbouring level is on screen and
    // needs no notice.
    if (!m_layerComplete && m_outlines.empty()) {
        painter.setPen(kTextColour);
        painter.drawText(rect(), Qt::AlignCenter, tr("Drawing the track ..."));
    }

    const bool shown = m_shownLine >= 1 && m_shownLine <= m_track->count();
    const QPointF car = pixelOfLine(m_shownLine);

    if (m_chosen >= 0) {
        const PlacedPost& post = m_posts[static_cast<std::size_t>(m_chosen)];
        const QPointF at = pixelOf(post.at);
        if (shown) {
            // The straight line to the shown record, and its length as the Distance command gives it.
            const auto i = static_cast<std::size_t>(m_shownLine - 1);
            const double metres = GreatCircleDistance(m_track->places->latitudes[i],
                m_track->places->longitudes[i], post.post.latitude, post.post.longitude);
            painter.setPen(QPen(chosenColour(), 2.0, Qt::DashLine));
            painter.drawLine(at, car);
            const QString text = distanceText(metres, locale());
            QFont bold = painter.font();
            bold.setBold(true);
            painter.setFont(bold);
            drawHaloText(painter, (at + car) / 2.0 + QPointF(8, -6), text, chosenColour().darker(130));
            // The scale bar and the north arrow use the same painter afterwards and would
            // otherwise come out bold.
            painter.setFont(font());
        }
        painter.setPen(QPen(chosenColour(), 3.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(at, 10.0, 10.0);
    }

    if (shown) {
        painter.setPen(QPen(Qt::white, 2.0));
        painter.setBrush(markerColour());
        painter.drawEllipse(car, kMarkerRadius, kMarkerRadius);
    }

    drawScaleBar(painter);
    drawNorthArrow(painter);
}

// Picks a round length that takes at most 120 pixels. At 3 m per pixel that is 360 m, rounded down
// to 200 m and drawn about 67 pixels long. The widest step between round lengths is from 2 to 5,
// so the bar does not fall below 48 pixels.
void TrackMapView::drawScaleBar(QPainter& painter)
{
    const double metres = roundLengthBelow(120.0 * m_metresPerPixel);
    const double length = metres / m_metresPerPixel;
    const QPointF start(12.0, height() - 14.0);
    const QPointF end = start + QPointF(length, 0.0);
    // The wide pale stroke goes first and shows as a rim around the dark one.
    painter.setPen(QPen(QColor(255, 255, 255, 220), 5.0, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(start, end);
    painter.setPen(QPen(kTextColour, 2.0, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(start, end);
    painter.drawLine(start, start + QPointF(0, -6));
    painter.drawLine(end, end + QPointF(0, -6));
    drawHaloText(painter, start + QPointF(0, -9), metresText(metres), kTextColour);
}

// The arrow has a fixed direction, since pixelOf puts north at the top and does not turn the map.
void TrackMapView::drawNorthArrow(QPainter& painter)
{
    const QPointF tip(width() - 20.0, 12.0);
    const QPointF arrow[] = { tip, tip + QPointF(6, 16), tip + QPointF(0, 12), tip + QPointF(-6, 16) };
    painter.setPen(QPen(Qt::white, 1.0));
    painter.setBrush(kTextColour);
    painter.drawPolygon(arrow, 4);
    drawHaloText(painter, tip + QPointF(-4, 30), QStringLiteral("N"), kTextColour);
}

// A fitted view is fitted to the new size; one that was zoomed or moved keeps its centre and
// scale.
void TrackMapView::resizeEvent(QResizeEvent*)
{
    if (m_keepFitted)
        fit();
    else
        viewChanged();
}

void TrackMapView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    m_dragging = false;
    // Both start at the same point, so the first pan also covers the way made before the press
    // counted as a drag.
    m_pressAt = m_lastDragAt = event->position();
}

void TrackMapView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed)
        return;
    const QPointF at = event->position();
    // Below Qt's drag distance the press still counts as a click, so a slight tremble of the hand
    // does not move the map.
    if (!m_dragging && (at - m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
        m_dragging = true;
        setCursor(Qt::ClosedHandCursor);
    }
    if (m_dragging) {
        panBy(at - m_lastDragAt);
        m_lastDragAt = at;
    }
}

void TrackMapView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    // Read before the flags are cleared in the next line. The click goes to the nearest record,
    // however far away it is, and the marker does not move until setShownLine is called.
    const bool click = !m_dragging;
    m_pressed = m_dragging = false;
    setCursor(Qt::CrossCursor);
    if (click && m_track && m_track->count() > 0)
        emit lineClicked(nearestLine(m_track->points, placeAt(event->position())));
}

void TrackMapView::wheelEvent(QWheelEvent* event)
{
    // A notch of the wheel zooms by the square root of two.
    const double notches = event->angleDelta().y() / 120.0;
    // Finer wheels report parts of a notch: a delta of 60 is half a notch and zooms by about 1.19.
    // The factor grows with the power, so a notch forward and one back cancel out unless the scale
    // meets a limit.
    if (notches != 0.0)
        zoomBy(std::pow(2.0, notches / 2.0), event->position());
    event->accept();
}

void TrackMapView::keyPressEvent(QKeyEvent* event)
{
    const QPointF middle(width() / 2.0, height() / 2.0);
    // An eighth of the shorter side: 30 pixels on a widget of 400 by 240.
    const double step = std::min(width(), height()) / 8.0;
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        zoomBy(2.0, middle);
        break;
    case Qt::Key_Minus:
        zoomBy(0.5, middle);
        break;
    // The arrow keys move the view, and so the content goes the other way: Left shifts the picture
    // to the right and brings the west into sight.
    case Qt::Key_Left:
        panBy({ step, 0 });
        break;
    case Qt::Key_Right:
        panBy({ -step, 0 });
        break;
    case Qt::Key_Up:
        panBy({ 0, step });
        break;
    case Qt::Key_Down:
        panBy({ 0, -step });
        break;
    default:
        // Leaves other keys to the base class, so that a parent widget can still act on them.
        QWidget::keyPressEvent(event);
    }
}

} // namespace rira
