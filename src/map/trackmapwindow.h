// The "Track Map" window: the map above, the distance profile below, a Fit button. It stays open
// beside the viewer, remembers its place, and asks the viewer to show a line when the analyst
// clicks on the map or on the profile.
#pragma once

#include "map/trackgeometry.h"
#include "map/workrunner.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;

namespace rira {

class DistanceProfileView;
class Settings;
class TrackMapView;
struct SignPostTable;
struct TrackTable;

class TrackMapWindow : public QWidget {
    Q_OBJECT
public:
    // The posts are those of `posts` that have coordinates; `settings` keeps the window's place.
    TrackMapWindow(Settings& settings, const SignPostTable& posts, QWidget* parent = nullptr);
    ~TrackMapWindow() override;

    // A newly loaded track (copied: the window may measure it on another thread); it is fitted.
    // Its longitudes count westwards when the analyst said so for this file before, else when the
    // track passes within a few kilometres of the built-in sign posts, which lie west of
    // Greenwich (the file writes no hemisphere).
    void setTrack(const TrackTable& table, const QString& file = {});
    void setShownLine(std::int32_t line);
    // The chosen sign post by its slot in the table, or none.
    void setChosenPost(std::optional<int> slot);
    // Tracks with at least this many records are measured off the user-interface thread.
    void setBackgroundFrom(std::int32_t records);

    TrackMapView* map() const { return m_map; }
    DistanceProfileView* profile() const { return m_profile; }
    // The track on show (null while none is, or while a long one is being measured).
    std::shared_ptr<const TrackGeometry> track() const { return m_track; }
    // The track on show is drawn with western longitudes.
    bool westLongitudes() const;

signals:
    // The analyst clicked the map or the profile: show this line.
    void lineChosen(std::int32_t line);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void rebuild();
    void showTrack(std::shared_ptr<const TrackGeometry> track);
    void rememberPlace();
    void westClicked(bool west);

    Settings& m_settings;
    TrackMapView* m_map;
    DistanceProfileView* m_profile;
    QPushButton* m_fit;
    QCheckBox* m_west;
    QLabel* m_summary;

    struct Post {
        int slot;
        QString label;
        double latitude; // decimal degrees
        double longitude;
    };
    std::vector<Post> m_posts;
    std::optional<int> m_chosenSlot;
    std::int32_t m_shownLine = 0;

    // The loaded track's DDMM.MMMMM columns until its places are made from them, which a change
    // of the longitude convention then reuses.
    std::shared_ptr<const BigVector<double>> m_ddmmLatitudes;
    std::shared_ptr<const BigVector<double>> m_ddmmLongitudes;
    std::shared_ptr<const TrackPlaces> m_places;
    QString m_trackFile;
    std::optional<bool> m_westChoice; // the analyst's, for this track file; else the data decide
    std::shared_ptr<const TrackGeometry> m_track;
    std::uint64_t m_generation = 0;
    std::int32_t m_backgroundFrom = 100'000;

    WorkRunner m_runner; // last: its jobs end before the rest goes
};

} // namespace rira
