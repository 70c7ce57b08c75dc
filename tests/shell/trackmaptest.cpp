// The Track Map window driven through the viewer: opening it, the marker following the shown
// record, clicks on the map and the profile, the chosen sign post, and what its pixels show.
#include "windowfixture.h"

#include "geo/geodesy.h"
#include "map/distancetext.h"
#include "map/profileview.h"
#include "map/trackmapview.h"
#include "map/trackmapwindow.h"
#include "sync/follow.h"

#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QWheelEvent>

#include <cmath>
#include <utility>

namespace rira::test {
namespace {

    int colourGap(QColor a, QColor b)
    {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    }

    // Whether some pixel within `radius` of `at` has about the colour `c`.
    bool colourNear(const QImage& image, QPointF at, QColor c, int radius = 2)
    {
        const QPoint centre = at.toPoint();
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx) {
                const QPoint p = centre + QPoint(dx, dy);
                if (image.rect().contains(p) && colourGap(image.pixelColor(p), c) < 60)
                    return true;
            }
        return false;
    }

    class TrackMap : public WindowTest {
    protected:
        // An L of ten records south of the sign posts: five northwards 0.05' apart (92.6 m), then five
        // eastwards 0.05' apart (65.7 m at this latitude).
        static QByteArray tenRecords(double originLat = 4446.0, double originLon = 9256.0)
        {
            return trackOf(10, [=](int k) {
                const double lat = originLat + (k <= 5 ? (k - 1) : 4) * 0.05;
                const double lon = originLon + (k <= 5 ? 0 : k - 5) * 0.05;
                return QByteArray::number(k) + ",\"10:00:" + QByteArray::number(k).rightJustified(2, '0')
                    + ".0\",0," + QByteArray::number(lat, 'f', 5) + "," + QByteArray::number(lon, 'f', 5)
                    + ",0,0,0,0,0,0,0,0";
            });
        }
        TrackMapWindow* openMap()
        {
            // The key acts in the viewer's window, as the analyst presses it there.
            backToViewer();
            QTest::keyClick(window.get(), Qt::Key_M, Qt::ControlModifier);
            TrackMapWindow* map = mapWindow();
            if (map) {
                EXPECT_TRUE(QTest::qWaitForWindowExposed(map));
            }
            return map;
        }
        // The analyst goes back to the viewer's window to use its controls.
        void backToViewer()
        {
            // The map's window is a transient of the viewer's, so the viewer's QWindow counts
            // as active already: the widgets' active window is set as a click would set it.
            QApplication::setActiveWindow(window.get());
            ASSERT_EQ(QApplication::activeWindow(), window.get());
        }
        void choosePost(const QString& entry)
        {
            backToViewer();
            chooseSignPost(entry);
        }
        TrackMapWindow* mapWindow() const { return window->findChild<TrackMapWindow*>(); }
        TrackMapView* map() const { return mapWindow()->map(); }
        DistanceProfileView* profile() const { return mapWindow()->profile(); }
        // The map's pixels once its track is drawn.
        QImage mapPixels()
        {
            QImage image;
            [&] { QTRY_VERIFY((image = map()->grab().toImage(), map()->trackDrawn())); }();
            return image;
        }
        // Whether the profile's pixel column at x shows `c` somewhere in the plot.
        bool profileColumnHas(double x, QColor c)
        {
            const QImage curve = profile()->grab().toImage();
            const QRectF plot = profile()->plotArea();
            for (double y = plot.top() + 1; y < plot.bottom(); y += 1.0)
                if (colourNear(curve, { x, y }, c, 1))
                    return true;
            return false;
        }
        void wheel(QWidget* w, QPointF at, int notches)
        {
            QWheelEvent event(at, w->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(w, &event);
        }
    };

    TEST_F(TrackMap, OpensFromTheViewMenuAndFromCtrlM)
    {
        EXPECT_EQ(mapWindow(), nullptr);
        // The menu, with real clicks.
        QMenuBar* bar = window->menuBar();
        QMenu* view = window->findChild<QMenu*>(QStringLiteral("mnuView"));
        QAction* item = window->findChild<QAction*>(QStringLiteral("mnuTrackMap"));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(), QStringLiteral("&Track Map"));
        EXPECT_EQ(item->shortcut(), QKeySequence(QStringLiteral("Ctrl+M")));
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(view->menuAction()).center());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
        QTest::mouseClick(view, Qt::LeftButton, {}, view->actionGeometry(item).center());
        ASSERT_NE(mapWindow(), nullptr);
        EXPECT_TRUE(mapWindow()->isVisible());
        EXPECT_EQ(mapWindow()->windowTitle(), QStringLiteral("Track Map"));
        EXPECT_TRUE(mapWindow()->isWindow());
        EXPECT_LT(mapWindow()->minimumWidth(), mapWindow()->maximumWidth()); // resizable
        // Closed, and opened again by the key: the same window.
        TrackMapWindow* first = mapWindow();
        first->close();
        EXPECT_FALSE(first->isVisible());
        EXPECT_EQ(openMap(), first);
        EXPECT_TRUE(first->isVisible());
        // Without a track it says so, in both views.
        EXPECT_EQ(profile()->notice(), QStringLiteral("No track loaded."));
    }

    TEST_F(TrackMap, RemembersItsPlaceForTheNextRun)
    {
        openMap();
        mapWindow()->setGeometry(150, 160, 530, 470);
        mapWindow()->close();
        openWindow(); // the next run, with the same settings
        EXPECT_EQ(mapWindow(), nullptr);
        openMap();
        EXPECT_EQ(mapWindow()->geometry().size(), QSize(530, 470));
        EXPECT_EQ(mapWindow()->geometry().topLeft(), QPoint(150, 160));
    }

    TEST_F(TrackMap, DrawsTheTrackNorthUpWithShapesTrueAndTheMarkerOnTheShownRecord)
    {
        loadTrack(writeFile(QStringLiteral("ten.DAT"), tenRecords()));
        openMap();
        const QImage pixels = mapPixels();
        TrackMapView* m = map();
        // Fitted: every record inside the map, away from its edges.
        for (int line = 1; line <= 10; ++line) {
            const QPointF p = m->pixelOfLine(line);
            SCOPED_TRACE(line);
            EXPECT_GE(p.x(), 20.0);
            EXPECT_LE(p.x(), m->width() - 20.0);
            EXPECT_GE(p.y(), 20.0);
            EXPECT_LE(p.y(), m->height() - 20.0);
        }
        // North up, and four steps north (370 m) to five of growing longitude (329 m). By the lab's
        // sign posts the longitudes count westwards: the second leg goes to the left.
        const QPointF south = m->pixelOfLine(1), corner = m->pixelOfLine(5), west = m->pixelOfLine(10);
        EXPECT_NEAR(corner.x(), south.x(), 0.5);
        EXPECT_LT(corner.y(), south.y());
        EXPECT_NEAR(west.y(), corner.y(), 0.5);
        EXPECT_LT(west.x(), corner.x());
        const double northLeg = south.y() - corner.y();
        const double eastLeg = corner.x() - west.x();
        EXPECT_NEAR(
            northLeg / eastLeg, 4.0 / (5.0 * std::cos(DdmmToDegrees(4446.1) / kDegreesPerRadian)), 0.005);
        // The line through the records, the marker on record 1, nothing elsewhere.
        EXPECT_TRUE(colourNear(pixels, m->pixelOfLine(3), TrackMapView::trackColour()));
        EXPECT_TRUE(
            colourNear(pixels, (m->pixelOfLine(7) + m->pixelOfLine(8)) / 2, TrackMapView::trackColour()));
        EXPECT_TRUE(colourNear(pixels, m->pixelOfLine(1), TrackMapView::markerColour(), 1));
        EXPECT_FALSE(colourNear(pixels, m->pixelOfLine(3), TrackMapView::markerColour(), 3));
        const QPointF empty = (south + west) / 2; // inside the L, off the track
        EXPECT_FALSE(colourNear(pixels, empty, TrackMapView::trackColour(), 4));
        EXPECT_FALSE(colourNear(pixels, empty, TrackMapView::markerColour(), 4));
    }

    TEST_F(TrackMap, TheMarkerFollowsNextAndASearch)
    {
        loadTrack(writeFile(QStringLiteral("ten.DAT"), tenRecords()));
        openMap();
        type("txtDataLine", QStringLiteral("4"));
        click("cmdNextData");
        ASSERT_EQ(text("txtDataLine"), QStringLiteral("5"));
        QImage pixels = mapPixels();
        EXPECT_TRUE(colourNear(pixels, map()->pixelOfLine(5), TrackMapView::markerColour(), 1));
        EXPECT_FALSE(colourNear(pixels, map()->pixelOfLine(1), TrackMapView::markerColour(), 3));
        // A time search shows record 8.
        type("txtGPSTime", QStringLiteral("10:00:08.0"));
        click("cmdTimeSearch");
        ASSERT_EQ(text("txtDataLine"), QStringLiteral("8"));
        pixels = mapPixels();
        EXPECT_TRUE(colourNear(pixels, map()->pixelOfLine(8), TrackMapView::markerColour(), 1));
        EXPECT_FALSE(colourNear(pixels, map()->pixelOfLine(5), TrackMapView::markerColour(), 3));
    }

    TEST_F(TrackMap, TheMarkerAndTheProfileCursorFollowASyncedPlay)
    {
        loadTrack(writeFile(QStringLiteral("ten.DAT"), tenRecords()));
        openTestVideo();
        openMap();
        choosePost(QStringLiteral("08 - X8"));
        anchor(QStringLiteral("1"), 0);
        for (const auto& [frame, line] : { std::pair { 12, 5 }, std::pair { 21, 8 }, std::pair { 29, 10 } }) {
            SCOPED_TRACE(frame);
            player.report(frame);
            ASSERT_EQ(text("txtDataLine"), QString::number(line));
            const QImage pixels = mapPixels();
            EXPECT_TRUE(colourNear(pixels, map()->pixelOfLine(line), TrackMapView::markerColour(), 1));
            // The profile's cursor stands on the line's band, and on no other.
            QTRY_VERIFY(profile()->profileReady());
            EXPECT_TRUE(profileColumnHas(profile()->xOfLine(line), DistanceProfileView::cursorColour()));
            EXPECT_FALSE(
                profileColumnHas(profile()->xOfLine(line == 5 ? 8 : 5), DistanceProfileView::cursorColour()));
        }
    }

    TEST_F(TrackMap, AClickOnTheMapShowsTheNearestRecordAsAJumpWould)
    {
        loadTrack(writeFile(QStringLiteral("ten.DAT"), tenRecords()));
        openMap();
        choosePost(QStringLiteral("08 - X8"));
        click("cmdDistance");
        ASSERT_FALSE(text("txtDistance").isEmpty());
        mapPixels();
        const QPoint near8 = (map()->pixelOfLine(8) + QPointF(4, 3)).toPoint();
        QTest::mouseClick(map(), Qt::LeftButton, {}, near8);
        EXPECT_EQ(text("txtDataLine"), QStringLiteral("8"));
        EXPECT_EQ(text("txtRealLine"), QStringLiteral("8"));
        EXPECT_EQ(text("txtLatitude"), QStringLiteral("4446.20000"));
        EXPECT_EQ(text("txtLongitude"), QStringLiteral("9256.15000"));
        EXPECT_EQ(text("txtDistance"), QString()); // mode Full
        const QImage pixels = mapPixels();
        EXPECT_TRUE(colourNear(pixels, map()->pixelOfLine(8), TrackMapView::markerColour(), 1));
        // A drag is not a click: it moves the map and shows nothing new.
        const QPointF before = map()->pixelOfLine(3);
        const QPoint from = (map()->pixelOfLine(2) + QPointF(-30, 0)).toPoint();
        QTest::mousePress(map(), Qt::LeftButton, {}, from);
        QTest::mouseMove(map(), from + QPoint(20, 10));
        QTest::mouseMove(map(), from + QPoint(40, 25));
        QTest::mouseRelease(map(), Qt::LeftButton, {}, from + QPoint(40, 25));
        EXPECT_EQ(text("txtDataLine"), QStringLiteral("8"));
        EXPECT_NEAR(map()->pixelOfLine(3).x(), before.x() + 40, 0.5);
        EXPECT_NEAR(map()->pixelOfLine(3).y(), before.y() + 25, 0.5);
    }

    TEST_F(TrackMap, WithSyncOnAClickTakesTheVideoToTheRecordsFirstFrame)
    {
        loadTrack(writeFile(QStringLiteral("ten.DAT"), tenRecords()));
        openTestVideo();
        openMap();
        anchor(QStringLiteral("2"), 300); // line 2 at frame 300: line 8 begins at frame 318
        mapPixels();
        player.calls.clear();
        QTest::mouseClick(map(), Qt::LeftButton, {}, map()->pixelOfLine(8).toPoint());
        EXPECT_EQ(text("txtDataLine"), QStringLiteral("8"));
        const QString video = window->state().strVideoFile;
        EXPECT_EQ(player.calls, QStringList { QStringLiteral("PlayFrames %1 318 318").arg(video) });
        // The report of that frame keeps the record.
        player.report(318);
        EXPECT_EQ(text("txtDataLine"), QStringLiteral("8"));
        EXPECT_EQ(FollowLine(2, 300, 318, 10), 8);
        // A line the video does not reach as synchronized: the record shows, the video stays.
        click("cmdSyncData"); // off
        anchor(QStringLiteral("9"), 0); // line 1 would be before frame 0
        player.calls.clear();
        QTest::mouseClick(map(), Qt::LeftButton, {}, map()->pixelOfLine(1).toPoint());
        EXPECT_EQ(text("txtDataLine"), QStringLiteral("1"));
        EXPECT_TRUE(player.calls.isEmpty()) << player.calls.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(status().contains(QStringLiteral("outside the video")));
    }

    TEST_F(TrackMap, FollowingTheGpsClockAClickTakesTheVideoToTheFirstFrameThatClockGivesTheRecord)
    {
        loadTrack(writeFile(QStringLiteral("ten.DAT"), tenRecords())); // a record a second
        openTestVideo(); // 29.97 frames a second
        openMap();
        backToViewer();
        chooseMenuItem("mnuSync", Qt::Key_G);
        ASSERT_TRUE(window->findChild<QAction*>(QStringLiteral("mnuFollowGpsTime"))->isChecked());
        anchor(QStringLiteral("2"), 300);
        mapPixels();
        player.calls.clear();
        QTest::mouseClick(map(), Qt::LeftButton, {}, map()->pixelOfLine(8).toPoint());
        EXPECT_EQ(text("txtDataLine"), QStringLiteral("8"));
        // Six seconds after the anchor frame is frame 300 + 179.82: frame 480 (one record per 3
        // frames would have given 318).
        const QString video = window->state().strVideoFile;
        EXPECT_EQ(player.calls, QStringList { QStringLiteral("PlayFrames %1 480 480").arg(video) });
        player.report(480);
        EXPECT_EQ(text("txtDataLine"), QStringLiteral("8"));
        player.report(479);
        EXPECT_EQ(text("txtDataLine"), QStringLiteral("7"));
    }

    TEST_F(TrackMap, TheProfileShowsTheDistanceCommandsFiguresAndAClickShowsItsLine)
    {
        loadTrack(writeFile(QStringLiteral("ten.DAT"), tenRecords()));
        openMap();
        EXPECT_TRUE(profile()->notice().startsWith(QStringLiteral("No sign post chosen")));
        choosePost(QStringLiteral("08 - X8"));
        QTRY_VERIFY(profile()->profileReady());
        EXPECT_EQ(profile()->notice(), QString());
        // Each record's distance is the Distance command's, to the last shown decimal.
        for (const int line : { 1, 5, 9 }) {
            type("txtDataLine", QString::number(line));
            click("cmdDistance");
            EXPECT_EQ(text("txtDistance"), distanceText(*profile()->distanceAt(line), window->locale()));
        }
        // The post lies north-west of the L: the car comes closest at its corner.
        EXPECT_EQ(profile()->minimum().line, 5);
        EXPECT_TRUE(profileColumnHas(profile()->xOfLine(6), DistanceProfileView::curveColour()));
        const QPoint at7(qRound(profile()->xOfLine(7)), qRound(profile()->plotArea().center().y()));
        QTest::mouseClick(profile(), Qt::LeftButton, {}, at7);
        EXPECT_EQ(text("txtDataLine"), QStringLiteral("7"));
        EXPECT_EQ(text("txtDistance"), QString());
        // A new track load takes the choice away again, and the profile says so.
        loadTrack(writeFile(QStringLiteral("again.DAT"), tenRecords()));
        EXPECT_TRUE(profile()->notice().startsWith(QStringLiteral("No sign post chosen")));
    }

    TEST_F(TrackMap, TheChosenPostIsRingedAndJoinedToTheShownRecord)
    {
        // Ten records just south of sign post 08 - X8, so that it is in view.
        loadTrack(writeFile(QStringLiteral("near.DAT"), tenRecords(4447.40, 9255.00)));
        openMap();
        const auto post = [&] {
            const TrackGeometry& g = *mapWindow()->track();
            return map()->pixelOf(
                g.projection.project(DdmmToDegrees(4447.595896), DdmmToDegrees(9255.017192)));
        };
        // Zoomed out with the keyboard until the post is in view.
        map()->setFocus();
        while (!QRectF(map()->rect()).adjusted(30, 30, -30, -30).contains(post()))
            QTest::keyClick(map(), Qt::Key_Minus);
        const QPointF ring = post() + QPointF(-10, 0);
        EXPECT_FALSE(colourNear(mapPixels(), ring, TrackMapView::chosenColour(), 1));
        choosePost(QStringLiteral("08 - X8"));
        const QImage pixels = mapPixels();
        EXPECT_TRUE(colourNear(pixels, ring, TrackMapView::chosenColour(), 1));
        // The dashed line to the record shown (line 1): most places along it are drawn.
        const QPointF car = map()->pixelOfLine(1);
        int drawn = 0;
        for (int k = 1; k < 10; ++k)
            drawn
                += colourNear(pixels, post() + (car - post()) * (k / 10.0), TrackMapView::chosenColour(), 2);
        EXPECT_GE(drawn, 8);
        // Another choice moves the ring.
        choosePost(QStringLiteral("01 - S7"));
        EXPECT_FALSE(colourNear(mapPixels(), ring, TrackMapView::chosenColour(), 1));
    }

    TEST_F(TrackMap, LongitudesCountWestwardsByTheSignPostsElseEastwardsAndATickIsKeptPerFile)
    {
        // Records 6 to 10 have larger longitude numbers than record 5: west of it in the
        // western hemisphere, east of it in the eastern.
        const auto secondLegGoesLeft = [&] {
            mapPixels();
            return map()->pixelOfLine(10).x() < map()->pixelOfLine(5).x();
        };
        const QString lab = writeFile(QStringLiteral("lab.DAT"), tenRecords());
        const QString greenwich = writeFile(QStringLiteral("greenwich.DAT"), tenRecords(5128.0, 0.0));
        const QString other = writeFile(QStringLiteral("other.DAT"), tenRecords(5128.0, 0.0));
        // Some 7 km from the nearest post: no longer by the lab's test track.
        const QString beyond = writeFile(QStringLiteral("beyond.DAT"), tenRecords(4451.5, 9255.0));
        openMap();
        auto* box = mapWindow()->findChild<QCheckBox*>(QStringLiteral("chkWestLongitudes"));
        ASSERT_NE(box, nullptr);
        const struct {
            QString file;
            bool west;
        } defaults[] = { { lab, true }, { greenwich, false }, { beyond, false }, { lab, true } };
        for (const auto& [file, west] : defaults) {
            SCOPED_TRACE(file.toStdString());
            loadTrack(file);
            EXPECT_EQ(secondLegGoesLeft(), west);
            EXPECT_EQ(box->isChecked(), west);
            EXPECT_EQ(mapWindow()->westLongitudes(), west);
        }

        // The analyst's tick overrides the data for that file, now and in the next run; other
        // files keep following their data.
        loadTrack(greenwich);
        QTest::mouseClick(box, Qt::LeftButton);
        EXPECT_TRUE(secondLegGoesLeft());
        loadTrack(lab);
        QTest::mouseClick(box, Qt::LeftButton);
        EXPECT_FALSE(secondLegGoesLeft());
        loadTrack(other);
        EXPECT_FALSE(secondLegGoesLeft());
        EXPECT_FALSE(box->isChecked());

        openWindow(); // the next run, with the same settings
        openMap();
        box = mapWindow()->findChild<QCheckBox*>(QStringLiteral("chkWestLongitudes"));
        for (const auto& [file, west] : { std::pair { greenwich, true }, { lab, false }, { other, false } }) {
            SCOPED_TRACE(file.toStdString());
            loadTrack(file);
            EXPECT_EQ(secondLegGoesLeft(), west);
            EXPECT_EQ(box->isChecked(), west);
        }
    }

    TEST_F(TrackMap, WheelZoomsAboutThePointerAndFitAndHomeShowTheWholeTrack)
    {
        loadTrack(writeFile(QStringLiteral("ten.DAT"), tenRecords()));
        openMap();
        mapPixels();
        const double fitted = map()->metresPerPixel();
        const QPointF pointer = map()->pixelOfLine(4) + QPointF(7, -5);
        const MapPoint under = map()->placeAt(pointer);
        wheel(map(), pointer, 2);
        EXPECT_NEAR(map()->metresPerPixel(), fitted / 2, 1e-9);
        EXPECT_NEAR(map()->placeAt(pointer).x, under.x, 1e-6);
        EXPECT_NEAR(map()->placeAt(pointer).y, under.y, 1e-6);
        // Home in the map's window, and the Fit button.
        QTest::keyClick(map(), Qt::Key_Home);
        EXPECT_NEAR(map()->metresPerPixel(), fitted, 1e-9);
        wheel(map(), pointer, -3);
        EXPECT_GT(map()->metresPerPixel(), fitted * 2.8);
        QTest::mouseClick(mapWindow()->findChild<QPushButton*>(QStringLiteral("cmdFit")), Qt::LeftButton);
        EXPECT_NEAR(map()->metresPerPixel(), fitted, 1e-9);
    }

    TEST_F(TrackMap, ATrackLoadRedrawsAndFitsARefusedFileChangesNothing)
    {
        loadTrack(writeFile(QStringLiteral("ten.DAT"), tenRecords()));
        openMap();
        mapPixels();
        wheel(map(), { 50, 50 }, 6);
        // Another drive elsewhere, fitted anew with its first record marked.
        loadTrack(writeFile(QStringLiteral("other.DAT"), tenRecords(4449.0, 9250.0)));
        QImage pixels = mapPixels();
        for (const int line : { 1, 5, 10 }) {
            const QPointF p = map()->pixelOfLine(line);
            EXPECT_TRUE(QRectF(map()->rect()).contains(p)) << line;
        }
        EXPECT_TRUE(colourNear(pixels, map()->pixelOfLine(1), TrackMapView::markerColour(), 1));
        EXPECT_NEAR(mapWindow()->track()->places->latitudes[0], DdmmToDegrees(4449.0), 1e-12);
        // A file that is not a track: refused; the map is as it was.
        const std::shared_ptr<const TrackGeometry> shown = mapWindow()->track();
        loadTrack(writeFile(QStringLiteral("bad.DAT"), "1,\"t\",0,north,east,0,0,0,0,0,0,0,0\r\n"));
        ASSERT_NE(dialogs.last(QStringLiteral("message")), nullptr);
        EXPECT_EQ(mapWindow()->track(), shown);
        EXPECT_EQ(mapPixels(), pixels);
    }

    TEST_F(TrackMap, ALongTrackIsMeasuredOffTheWindowsThreadAndTheNewestLoadWins)
    {
        openMap();
        mapWindow()->setBackgroundFrom(1);
        choosePost(QStringLiteral("08 - X8"));
        loadTrack(writeFile(QStringLiteral("a.DAT"), trackOf(500)));
        loadTrack(writeFile(QStringLiteral("b.DAT"), tenRecords()));
        QTRY_VERIFY(mapWindow()->track() != nullptr);
        EXPECT_EQ(mapWindow()->track()->count(), 10);
        mapPixels();
        EXPECT_TRUE(map()->trackDrawn());
        choosePost(QStringLiteral("08 - X8"));
        QTRY_VERIFY(profile()->profileReady());
        EXPECT_TRUE(profile()->distanceAt(10).has_value());
        EXPECT_FALSE(profile()->distanceAt(11).has_value());
    }

} // namespace
} // namespace rira::test
