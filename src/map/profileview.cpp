/*
 * Charts how far the records of a track lie from one chosen place and turns a click into a line
 * number. A new track or post goes through recompute, which drops the old figures, raises a
 * generation count and hands the measuring to the runner; a result is stored if the count has not
 * moved on since. Painting has two stages: drawLayer renders what depends on the data and the size
 * into a pixmap, and paintEvent copies that and adds the cursor. Code that alters something in the
 * layer must clear m_layerValid, or the old picture stays on screen.
 */
#include "map/profileview.h"

#include "geo/geodesy.h"
#include "map/distancetext.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace rira {

namespace {

    const QColor kBackground(0xfb, 0xfb, 0xf8);
    const QColor kAxisColour(0x90, 0x90, 0x90);
    const QColor kTextColour(0x30, 0x30, 0x30);
    const QColor kMinimumColour(0x00, 0x80, 0x40);

    // What one measuring job hands back in a single piece, so that curve, closest pass and axis
    // height are replaced together and belong to the same post.
    struct Measured {
        std::shared_ptr<const BigVector<double>> haversines;
        ProfileMinimum minimum;
        double top = 1.0;
    };

} // namespace

QColor DistanceProfileView::curveColour()
{
    return { 0x1f, 0x5f, 0xbf };
}
QColor DistanceProfileView::cursorColour()
{
    return { 0xd0, 0x10, 0x10 };
}

DistanceProfileView::DistanceProfileView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("profileView"));
    setMinimumHeight(110);
    // The layer is filled edge to edge before it is copied to the widget, so Qt need not clear the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::PointingHandCursor);
    setToolTip(tr("Distance to the chosen sign post along the drive. Click to show that line."));
    setAccessibleName(tr("Distance profile"));
}

DistanceProfileView::~DistanceProfileView() = default;

// A null track is allowed: recompute then leaves no profile and notice() supplies the text to
// draw.
void DistanceProfileView::setTrack(std::shared_ptr<const TrackGeometry> track)
{
    m_track = std::move(track);
    recompute();
}

void DistanceProfileView::setPost(std::optional<Post> post)
{
    m_post = std::move(post);
    recompute();
}

// Leaves m_layerValid alone, since the layer holds nothing of the shown line. A line outside the
// track is accepted as well: distanceAt then gives nothing and no cursor is drawn.
void DistanceProfileView::setShownLine(std::int32_t line)
{
    if (line == m_shownLine)
        return;
    m_shownLine = line;
    update();
}

// Clears before it measures. Until the new result arrives count() is 0, distanceAt is empty and
// clicks are ignored, so figures of the former post cannot appear under the new one.
void DistanceProfileView::recompute()
{
    // Raised even when there is nothing to measure, so that a job still under way is also
    // discarded after the post or the track has been taken away.
    ++m_generation;
    m_haversines.reset();
    m_minimum = {};
    m_layerValid = false;
    update();
    if (!m_track || m_track->count() == 0 || !m_post)
        return;
    // The job works on these copies and not on members, which may change while it runs. The shared
    // pointer keeps the track alive if setTrack replaces it meanwhile.
    const std::shared_ptr<const TrackGeometry> track = m_track;
    const double lat = m_post->latitude;
    const double lon = m_post->longitude;
    const std::uint64_t generation = m_generation;
    m_runner.run<Measured>(
        track->count() >= m_backgroundFrom,
        [track, lat, lon] {
            auto haversines = std::make_shared<const BigVector<double>>(
                profileHaversines(track->places->sphere, lat, lon));
            const ProfilePlace place { track->places->latitudes, track->places->longitudes, lat, lon };
            const ProfileMinimum minimum = profileMinimum(*haversines, place);
            const double top = roundAxisTop(profileMaximum(*haversines, place));
            return Measured { std::move(haversines), minimum, top };
        },
        [this, generation](Measured&& measured) {
            if (generation != m_generation)
                return; // for a track or post no longer shown
            m_haversines = std::move(measured.haversines);
            m_minimum = measured.minimum;
            m_axisTop = measured.top;
            // The layer may have been drawn in the meantime with the "Measuring" text, so it has
            // to be made anew.
            m_layerValid = false;
            update();
        });
}

std::int32_t DistanceProfileView::count() const
{
    return m_haversines ? static_cast<std::int32_t>(m_haversines->size()) : 0;
}

std::optional<double> DistanceProfileView::distanceAt(std::int32_t line) const
{
    if (!m_haversines || !m_post || line < 1 || line > count())
        return std::nullopt;
    const auto i = static_cast<std::size_t>(line - 1);
    return GreatCircleDistance(
        m_track->places->latitudes[i], m_track->places->longitudes[i], m_post->latitude, m_post->longitude);
}

// The margins hold the texts: 64 pixels at the left for the axis figures, 22 above for the
// heading, 22 below for the line numbers. A widget of 500 by 110 leaves a plot of 422 by 66.
QRectF DistanceProfileView::plotArea() const
{
    return QRectF(rect()).adjusted(64, 22, -14, -22);
}

double DistanceProfileView::xOfLine(std::int32_t line) const
{
    const QRectF plot = plotArea();
    return plot.left() + profileX(line, m_track ? m_track->count() : 0, plot.width());
}

// Pixels count downwards, so the height is taken off the bottom edge. With the bottom at 88, a
// height of 66 and an axis top of 200, 50 m lands at 88 - 16.5 = 71.5.
double DistanceProfileView::yOf(double metres) const
{
    const QRectF plot = plotArea();
    return plot.bottom() - metres / m_axisTop * plot.height();
}

// The order of the tests counts: a missing track is reported before a missing post. An empty
// answer means that track, post and haversines are all there, and drawLayer dereferences them on
// the strength of it.
QString DistanceProfileView::notice() const
{
    if (!m_track || m_track->count() == 0)
        return m_waiting ? tr("Measuring the distances ...") : tr("No track loaded.");
    if (!m_post)
        return tr("No sign post chosen. Choose one in the Select Sign Post list to see its distance along "
                  "the drive.");
    if (!m_haversines)
        return tr("Measuring the distances ...");
    return {};
}

// Needs no update(): Qt sends a paint event after a resize.
void DistanceProfileView::resizeEvent(QResizeEvent*)
{
    m_layerValid = false;
}

void DistanceProfileView::drawLayer()
{
    // The pixmap is sized in device pixels, 800 across for a widget of 400 at a ratio of 2.
    // Setting the ratio on it lets the drawing below go on in widget coordinates.
    const qreal ratio = devicePixelRatioF();
    if (m_layer.size() != size() * ratio)
        m_layer = QPixmap(size() * ratio);
    m_layer.setDevicePixelRatio(ratio);
    m_layer.fill(kBackground);
    // Set before the drawing so that the early return after a notice also leaves a valid layer.
    m_layerValid = true;

    QPainter painter(&m_layer);
    const QString text = notice();
    if (!text.isEmpty()) {
        painter.setPen(kTextColour);
        painter.drawText(QRectF(rect()).adjusted(12, 8, -12, -8), Qt::AlignCenter | Qt::TextWordWrap, text);
        return;
    }

    const QRectF plot = plotArea();
    const std::int32_t count = this->count();
    // Axes and their figures.
    painter.setPen(kAxisColour);
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    painter.drawLine(plot.bottomLeft(), plot.topLeft());
    painter.setPen(QPen(kAxisColour, 1.0, Qt::DotLine));
    painter.drawLine(plot.topLeft(), plot.topRight());
    painter.drawLine(QPointF(plot.left(), yOf(m_axisTop / 2)), QPointF(plot.right(), yOf(m_axisTop / 2)));
    painter.setPen(kTextColour);
    // Whole metres for zero and from 1 m up, two decimals between: 250 gives "250 m", 0.25 gives
    // "0.25 m". The box is centred on the height of its value.
    const auto label = [&](double metres) {
        const QRectF box(0, yOf(metres) - 8, plot.left() - 6, 16);
        painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter,
            QStringLiteral("%1 m").arg(metres, 0, 'f', metres >= 1.0 || metres == 0.0 ? 0 : 2));
    };
    label(0);
    label(m_axisTop / 2);
    label(m_axisTop);
    painter.drawText(
        QRectF(plot.left(), plot.bottom() + 2, 120, 18), Qt::AlignLeft | Qt::AlignTop, tr("line %1").arg(1));
    painter.drawText(QRectF(plot.right() - 160, plot.bottom() + 2, 160, 18), Qt::AlignRight | Qt::AlignTop,
        tr("line %1").arg(count));
    painter.drawText(QRectF(plot.left(), 2, plot.width(), 18), Qt::AlignLeft | Qt::AlignVCenter,
        tr("Distance to %1").arg(m_post->label));

    // The curve: through every record when there is room, else each pixel column's extremes.
    const BigVector<double>& h = *m_haversines;
    const auto yOfHaversine = [&](double haversine) { return yOf(metresOfHaversine(haversine)); };
    // Records get a point of their own while there is at least a pixel for each: on a plot 422
    // wide, 422 records are drawn singly and 423 by columns.
    if (count <= plot.width()) {
        std::vector<QPointF> points;
        points.reserve(h.size());
        for (std::int32_t line = 1; line <= count; ++line)
            points.emplace_back(xOfLine(line), yOfHaversine(h[static_cast<std::size_t>(line - 1)]));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(curveColour(), 1.5));
        painter.drawPolyline(points.data(), static_cast<int>(points.size()));
        // A polyline through one point has no length, so a lone record is drawn as a small circle.
        if (count == 1)
            painter.drawEllipse(points.front(), 2.0, 2.0);
    } else {
        // The haversines grow with the distance: each column's extremes are those of its metres.
        const std::vector<ProfileColumn> columns = profileColumns(h, static_cast<int>(plot.width()));
        std::vector<QLineF> lines;
        lines.reserve(columns.size() * 2);
        const ProfileColumn* before = nullptr;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const ProfileColumn& column = columns[c];
            if (column.records == 0)
                continue;
            const double x = plot.left() + static_cast<double>(c) + 0.5;
            // An upright stroke spans the column's extremes; a second one joins the last record of
            // the column before to the first of this one, so that a steep change leaves no gap.
            // Hence the room for two lines a column.
            lines.emplace_back(QPointF(x, yOfHaversine(column.min)), QPointF(x, yOfHaversine(column.max)));
            if (before)
                lines.emplace_back(
                    QPointF(x - 1.0, yOfHaversine(before->last)), QPointF(x, yOfHaversine(column.first)));
            before = &column;
        }
        painter.setPen(QPen(curveColour(), 1.0));
        painter.drawLines(lines.data(), static_cast<int>(lines.size()));
    }

    // Where the car passes closest.
    painter.setRenderHint(QPainter::Antialiasing);
    // The tip of the triangle sits on the closest pass and its body hangs below, as y grows
    // downwards.
    const QPointF lowest(xOfLine(m_minimum.line), yOf(m_minimum.metres));
    const QPointF mark[] = { lowest, lowest + QPointF(-5, 9), lowest + QPointF(5, 9) };
    painter.setPen(Qt::NoPen);
    painter.setBrush(kMinimumColour);
    painter.drawPolygon(mark, 3);
    const QString closest
        = tr("closest %1 at line %2").arg(distanceText(m_minimum.metres, locale())).arg(m_minimum.line);
    painter.setPen(kMinimumColour);
    // The text goes to the side with more room. On the right half its box starts 308 pixels to the
    // left and is 300 wide, so it ends 8 short of the mark.
    const bool leftHalf = lowest.x() < plot.center().x();
    painter.drawText(QRectF(leftHalf ? lowest.x() + 8 : lowest.x() - 308, lowest.y() - 2, 300, 18),
        (leftHalf ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignTop, closest);
}

// A move of the shown line costs a copy of the pixmap, one stroke and one text, however long the
// track is.
void DistanceProfileView::paintEvent(QPaintEvent*)
{
    if (!m_layerValid)
        drawLayer();
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_layer);
    const std::optional<double> metres = distanceAt(m_shownLine);
    if (!metres)
        return;

    // The cursor at the shown record, with its distance.
    const QRectF plot = plotArea();
    const double x = xOfLine(m_shownLine);
    painter.setPen(QPen(cursorColour(), 1.5));
    painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    painter.drawText(QRectF(plot.right() - 300, 2, 300, 18), Qt::AlignRight | Qt::AlignVCenter,
        tr("line %1: %2").arg(m_shownLine).arg(distanceText(*metres, locale())));
}

// Emits the line but does not move the cursor; that takes a call of setShownLine. For a click in
// the side margins the x passed on is negative or greater than the plot's width.
void DistanceProfileView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_haversines)
        return;
    const QRectF plot = plotArea();
    emit lineClicked(profileLineAt(event->position().x() - plot.left(), count(), plot.width()));
}

} // namespace rira
