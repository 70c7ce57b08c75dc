// How fast the Track Map shows a drive of 1,000,000 records: from handing the loaded track to the
// window to the map and the profile drawn (map_first_draw_1M), and moving the shown record while
// the video plays (map_marker_update_1M: the marker, the line to the chosen post and the
// profile's cursor redrawn). Medians of several passes, the machine being shared.
#include "geo/signposts.h"
#include "map/profileview.h"
#include "map/trackmapview.h"
#include "map/trackmapwindow.h"
#include "seams/settings.h"
#include "track/tracktable.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

namespace {

constexpr int kRecords = 1'000'000;

// DDMM.MMMMM of decimal degrees, to the five decimals a GPS logger writes.
double ddmm(double degrees)
{
    const double whole = std::floor(degrees);
    return whole * 100.0 + std::round((degrees - whole) * 60.0 * 1e5) / 1e5;
}

// Laps of a 3 km oval among the sign posts at 20 m/s, a fix every 0.1 s, each lap a little off
// the one before as a driver and the GPS make it: some 660 laps.
rira::TrackTable drive()
{
    rira::TrackTable table;
    table.reserve(kRecords);
    const double lat0 = 44.0 + 47.82 / 60.0;
    const double lon0 = 92.0 + 55.19 / 60.0;
    const double metresPerDegree = 6367000.0 / 57.29577951;
    const double a = 600.0, b = 330.0; // half axes, metres
    const double lap = std::numbers::pi * (3 * (a + b) - std::sqrt((3 * a + b) * (a + 3 * b)));
    rira::TrackRecord r;
    for (int i = 0; i < kRecords; ++i) {
        const double along = i * 2.0;
        const double angle = 2 * std::numbers::pi * along / lap;
        const double wobble = 1.5 * std::sin(along / lap * 0.37) + 0.4 * std::sin(i * 0.731);
        const double north = (b + wobble) * std::sin(angle);
        const double east = (a + wobble) * std::cos(angle);
        r.intRealLine = i + 1;
        r.dblLatitude = ddmm(lat0 + north / metresPerDegree);
        r.dblLongitude = ddmm(lon0 + east / (metresPerDegree * std::cos(lat0 * std::numbers::pi / 180.0)));
        table.append(r);
    }
    return table;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const rira::TrackTable table = drive();
    rira::SignPostTable posts;
    posts.fill();
    rira::MemorySettings settings;
    rira::TrackMapWindow window(settings, posts);
    window.resize(1000, 800);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "bench_map: the window was not shown\n");
        return 1;
    }
    window.setChosenPost(2); // "02 - E3"
    rira::TrackMapView& map = *window.map();
    rira::DistanceProfileView& profile = *window.profile();

    // First draw: the track handed over, measured, outlined and painted with its profile.
    std::vector<double> firstDraw;
    for (int pass = 0; pass < 5; ++pass) {
        QElapsedTimer clock;
        clock.start();
        window.setTrack(table);
        window.setShownLine(1);
        // Woken by each piece of work handed back (the measured track, its outline, the profile).
        for (;;) {
            if (window.track() && profile.profileReady()) {
                map.repaint();
                profile.repaint();
                if (map.trackDrawn())
                    break;
            }
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        firstDraw.push_back(clock.nsecsElapsed() / 1e6);
    }

    // Following the video: a new shown record, redrawn at once.
    std::vector<double> update;
    for (int i = 0; i < 300; ++i) {
        QElapsedTimer clock;
        clock.start();
        window.setShownLine(1 + (i * 3331) % kRecords);
        map.repaint();
        profile.repaint();
        update.push_back(clock.nsecsElapsed() / 1e6);
    }

    std::printf("map_first_draw_1M: %.1f ms\n", median(firstDraw));
    std::printf("map_marker_update_1M: %.2f ms\n", median(update));
    return 0;
}
