/*
 * Turns a loaded track's coordinate columns into one shared geometry and hands it to the map and
 * the profile, so that both draw the same data. A new track and a click on the west box both go
 * through rebuild(), which measures at once or on the runner's thread and ends in showTrack(). A
 * generation counter, raised by each rebuild, decides whether a finished result still counts.
 * Clicks in either view only leave as lineChosen; the marker moves when the owner calls
 * setShownLine().
 */
#include "map/trackmapwindow.h"

#include "geo/geodesy.h"
#include "geo/signposts.h"
#include "map/profileview.h"
#include "map/trackmapview.h"
#include "seams/settings.h"
#include "track/tracktable.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace rira {

namespace {
    const QString kPlaceKey = QStringLiteral("trackMap/geometry");
    // Track file name -> whether its longitudes count westwards, as the analyst ticked it.
    const QString kWestKey = QStringLiteral("trackMap/westLongitudesByFile");
    // A track that comes this close to a built-in sign post is a drive on the lab's test track.
    constexpr double kNearPostsMetres = 5000.0;
} // namespace

// The sign posts must be collected before the closing rebuild(), which copies them for its
// distance test. With no track loaded yet, that call just puts both views in their empty state.
TrackMapWindow::TrackMapWindow(Settings& settings, const SignPostTable& posts, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_settings(settings)
    , m_map(new TrackMapView(this))
    , m_profile(new DistanceProfileView(this))
    , m_fit(new QPushButton(tr("&Fit"), this))
    , m_west(new QCheckBox(tr("&West longitudes"), this))
    , m_summary(new QLabel(this))
{
    setObjectName(QStringLiteral("TrackMapWindow"));
    setWindowTitle(QStringLiteral("Track Map"));

    // The built-in sign posts that have a place (every listed one; the empty slots have none).
    std::vector<MapPost> mapPosts;
    for (const std::string_view text : SignPostTable::listTexts()) {
        const auto slot = SignPostTable::slotOf(text);
        const double lat = posts.dblSignPostLat[static_cast<std::size_t>(*slot)];
        const double lon = posts.dblSignPostLong[static_cast<std::size_t>(*slot)];
        // Only a pair of zeros means an empty slot; a post with a single zero coordinate is kept.
        // Skipped posts enter neither list, so an index into m_posts is also the map's index.
        if (lat == 0.0 && lon == 0.0)
            continue;
        const QString label = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
        m_posts.push_back({ *slot, label, DdmmToDegrees(lat), DdmmToDegrees(lon) });
        mapPosts.push_back({ label, m_posts.back().latitude, m_posts.back().longitude });
    }
    m_map->setPosts(std::move(mapPosts));

    m_fit->setObjectName(QStringLiteral("cmdFit"));
    m_fit->setAutoDefault(false);
    m_fit->setToolTip(tr("Show the whole track (Home)"));
    m_west->setObjectName(QStringLiteral("chkWestLongitudes"));
    m_west->setToolTip(tr("The track file writes western longitudes as positive numbers: draw them west "
                          "of smaller ones, as on a map of the Americas."));
    m_summary->setObjectName(QStringLiteral("lblMapSummary"));

    auto* row = new QHBoxLayout;
    row->addWidget(m_fit);
    row->addWidget(m_west);
    row->addStretch(1);
    row->addWidget(m_summary);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(m_map, 3);
    layout->addWidget(m_profile, 1);
    layout->addLayout(row);

    auto* fitKey = new QAction(tr("Fit"), this);
    fitKey->setShortcut(Qt::Key_Home);
    // Home works while the focus is anywhere in this window, without taking the key from the
    // parent viewer.
    fitKey->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(fitKey);

    connect(m_fit, &QPushButton::clicked, m_map, &TrackMapView::fit);
    connect(fitKey, &QAction::triggered, m_map, &TrackMapView::fit);
    // clicked, not toggled: rebuild() sets the box by code, and toggled would then store an
    // automatic decision as the analyst's choice and start another rebuild.
    connect(m_west, &QCheckBox::clicked, this, &TrackMapWindow::westClicked);
    connect(m_map, &TrackMapView::lineClicked, this, &TrackMapWindow::lineChosen);
    connect(m_profile, &DistanceProfileView::lineClicked, this, &TrackMapWindow::lineChosen);

    const QByteArray place = m_settings.value(kPlaceKey).toByteArray();
    // With nothing stored, or data that Qt rejects, the window opens at 720 by 640, 8 pixels right
    // of its parent.
    if (place.isEmpty() || !restoreGeometry(place)) {
        resize(720, 640);
        if (parent)
            move(parent->frameGeometry().topRight() + QPoint(8, 0));
    }
    rebuild();
}

TrackMapWindow::~TrackMapWindow()
{
    // A window still visible here must save its place now, since the hide event from the base
    // destructor no longer reaches this class's override. A hidden one saved it when it was
    // hidden.
    if (isVisible())
        rememberPlace();
}

void TrackMapWindow::setBackgroundFrom(std::int32_t records)
{
    m_backgroundFrom = records;
    m_map->setBackgroundFrom(records);
    m_profile->setBackgroundFrom(records);
}

void TrackMapWindow::setTrack(const TrackTable& table, const QString& file)
{
    // Fresh buffers rather than refilled ones: a job still running may be reading the old columns
    // through its own pointers.
    m_ddmmLatitudes
        = std::make_shared<const BigVector<double>>(table.dblLatitude.begin(), table.dblLatitude.end());
    m_ddmmLongitudes
        = std::make_shared<const BigVector<double>>(table.dblLongitude.begin(), table.dblLongitude.end());
    // Left in place, the old track's positions would be reused by rebuild() instead of the new
    // columns.
    m_places.reset();
    m_trackFile = file;
    m_westChoice.reset();
    if (!file.isEmpty()) {
        const QVariant remembered = m_settings.value(kWestKey).toMap().value(file);
        // A stored false is a real choice and stays apart from no entry, which leaves the decision
        // to the data.
        if (remembered.isValid())
            m_westChoice = remembered.toBool();
    }
    rebuild();
}

void TrackMapWindow::westClicked(bool west)
{
    m_westChoice = west;
    if (!m_trackFile.isEmpty()) {
        // The whole map is read and written back so that the choices for other files survive. A
        // track without a file name keeps its choice only until the next setTrack().
        QVariantMap byFile = m_settings.value(kWestKey).toMap();
        byFile.insert(m_trackFile, west);
        m_settings.setValue(kWestKey, byFile);
    }
    rebuild();
}

bool TrackMapWindow::westLongitudes() const
{
    return m_track && m_track->projection.westLongitudes();
}

void TrackMapWindow::rebuild()
{
    // Raised before the empty check, so that clearing the track also discards a measurement still
    // under way.
    const std::uint64_t generation = ++m_generation;
    if (!m_ddmmLatitudes || m_ddmmLatitudes->empty()) {
        showTrack(nullptr);
        return;
    }
    // The job gets its own copies of the pointers and the choice, as the members may change on the
    // user-interface thread while it runs.
    const auto latitudes = m_ddmmLatitudes;
    const auto longitudes = m_ddmmLongitudes;
    const auto places = m_places;
    const std::optional<bool> choice = m_westChoice;
    std::vector<GeoPlace> posts;
    for (const Post& post : m_posts)
        posts.push_back({ post.latitude, post.longitude });
    const bool long_ = static_cast<std::int64_t>(latitudes->size()) >= m_backgroundFrom;
    if (long_) {
        // The track shown before goes at once: its lines are not the new track's.
        showTrack(nullptr);
        // This must follow showTrack(), which switches waiting off and clears the summary.
        m_map->setWaiting(true);
        m_profile->setWaiting(true);
        m_summary->setText(
            tr("Reading %1 positions ...").arg(locale().toString(static_cast<qint64>(latitudes->size()))));
    }
    m_runner.run<std::shared_ptr<const TrackGeometry>>(
        long_,
        [latitudes, longitudes, places, choice, posts = std::move(posts)] {
            // After a click on the west box the places are already known, so only the geometry is
            // built again.
            const auto onGlobe = places ? places : trackPlaces(*latitudes, *longitudes);
            // An explicit choice wins, even false, and skips the distance test. Otherwise one pass
            // within 5000 m of a post makes the longitudes western; that result is not stored as a
            // choice.
            const bool west = choice ? *choice : passesWithin(*onGlobe, posts, kNearPostsMetres);
            return std::make_shared<const TrackGeometry>(buildTrackGeometry(onGlobe, west));
        },
        [this, generation](std::shared_ptr<const TrackGeometry>&& track) {
            if (generation != m_generation)
                return;
            // The places and the box are taken from the track before it is moved away below.
            m_places = track->places;
            m_west->setChecked(track->projection.westLongitudes());
            showTrack(std::move(track));
        });
}

void TrackMapWindow::showTrack(std::shared_ptr<const TrackGeometry> track)
{
    m_track = std::move(track);
    m_map->setWaiting(false);
    m_profile->setWaiting(false);
    m_map->setTrack(m_track);
    m_profile->setTrack(m_track);
    if (m_track) {
        const QLocale here = locale();
        m_summary->setText(tr("%1 records; %2 m east to west, %3 m south to north")
                               .arg(here.toString(static_cast<qint64>(m_track->count())))
                               .arg(here.toString(m_track->bounds.width(), 'f', 0))
                               .arg(here.toString(m_track->bounds.height(), 'f', 0)));
    } else {
        m_summary->clear();
    }
}

void TrackMapWindow::setShownLine(std::int32_t line)
{
    m_shownLine = line;
    m_map->setShownLine(line);
    m_profile->setShownLine(line);
}

void TrackMapWindow::setChosenPost(std::optional<int> slot)
{
    // Two empty values also compare equal, so clearing twice does nothing.
    if (slot == m_chosenSlot)
        return;
    m_chosenSlot = slot;
    int index = -1;
    // Slots are table positions, not list positions: if slots 1, 2 and 4 have coordinates, slot 4
    // gives index 2. A slot without coordinates leaves -1 and clears the choice in both views.
    for (std::size_t i = 0; i < m_posts.size(); ++i)
        if (slot && m_posts[i].slot == *slot)
            index = static_cast<int>(i);
    m_map->setChosenPost(index);
    if (index < 0) {
        m_profile->setPost(std::nullopt);
        return;
    }
    const Post& post = m_posts[static_cast<std::size_t>(index)];
    m_profile->setPost(DistanceProfileView::Post { post.label, post.latitude, post.longitude });
}

void TrackMapWindow::hideEvent(QHideEvent* event)
{
    rememberPlace();
    QWidget::hideEvent(event);
}

void TrackMapWindow::rememberPlace()
{
    m_settings.setValue(kPlaceKey, saveGeometry());
}

} // namespace rira
