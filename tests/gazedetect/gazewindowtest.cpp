// The gaze in the real window with the real player: the marker found in the grabbed picture where
// the frame's sample is, over the exact frame and over a frame shown from the proxy; the rest of
// the picture as it is without gaze; the status line, the offset, Show Gaze's key and memory, the
// detection dialog and a recording that cannot be read.
#include "shell/fixationdetectiondialog.h"
#include "shell/gazecontroller.h"
#include "shell/startfiles.h"
#include "video/ffmpegplayer.h"
#include "videofixtures.h"
#include "windowfixture.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>

namespace rira::test {
namespace {

    constexpr int kFrames = 300;
    constexpr double kGazeY = 0.62; // between the rows the frame number is read on

    // Frame k's gaze: on a border between two of the number's bars (never on a bar's middle, where
    // the number is read), moving one bar to the right each frame.
    double gazeX(int frame)
    {
        return ((frame % 15) + 1) / 16.0;
    }

    bool waitFor(const std::function<bool()>& done, int ms = 20000)
    {
        return QTest::qWaitFor(done, ms);
    }

    class GazeWindow : public WindowFixture<FfmpegPlayer> {
    protected:
        QString m_video;

        GazeController* gaze() const
        {
            return window->findChild<GazeController*>(QStringLiteral("gazeController"));
        }
        QWidget* picture() const { return control("Picture1"); }
        QImage grabbed() const { return picture()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
        std::int64_t pictureFrame() const { return readFrameNumber(grabbed()); }
        QString gazeStatus() const { return control<QLabel>("lblGaze")->text(); }
        QAction* action(const char* name) const { return control<QAction>(name); }

        void openVideo()
        {
            m_video = makeNumberedVideo(VideoKind::H264Mp4, fixtureDir().path(), kFrames);
            ASSERT_FALSE(m_video.isEmpty());
            dialogs.openAnswers.push_back(m_video);
            click("cmdVideo");
            ASSERT_EQ(text("txtNFrames"), QString::number(kFrames));
            ASSERT_TRUE(waitFor([&] { return pictureFrame() == 0; }, 20000));
        }
        // One sample at each frame's own time, on the video's clock; fixation 3 from 1.0 s to 1.75 s.
        GazeRecording recording() const
        {
            GazeRecording r;
            r.kind = "test export";
            r.path = dir.filePath(QStringLiteral("export")).toStdString();
            for (int k = 0; k < kFrames; ++k)
                r.samples.push_back({ *player.FrameTime(k), gazeX(k), kGazeY, 0.9, true });
            GazeFixation f;
            f.id = 3;
            f.start = 1.0;
            f.end = 1.75;
            r.fixations = { f };
            r.hasExportFixations = true;
            return r;
        }
        void goTo(int frame)
        {
            player.PlayFrames(m_video, QString::number(frame), QString::number(frame));
            ASSERT_TRUE(waitFor(
                [&] { return pictureFrame() == frame && text("txtCurrentFrame") == QString::number(frame); },
                20000));
        }
        QPoint where(int frame) const
        {
            return QPoint(static_cast<int>(gazeX(frame) * picture()->width()),
                static_cast<int>(kGazeY * picture()->height()));
        }
        static bool isMarker(QRgb c) { return qRed(c) > 200 && qGreen(c) < 90 && qBlue(c) > 140; }
        bool markerAt(const QImage& image, QPoint p) const { return isMarker(image.pixel(p)); }
        // A key pressed with the focus on `focus`, the window active, as a user presses it.
        void press(QWidget* focus, Qt::Key key)
        {
            window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
            focus->setFocus();
            QTest::keyClick(focus, key);
        }
    };

    TEST_F(GazeWindow, TheMarkerIsOnTheFramesGazeAndNothingElseChanges)
    {
        openVideo();
        gaze()->setRecording(recording());
        goTo(37);
        ASSERT_TRUE(waitFor([&] { return markerAt(grabbed(), where(37)); }, 5000));
        const QImage with = grabbed();
        EXPECT_FALSE(markerAt(with, where(30))) << "frame 30 is older than the 200 ms trail";
        EXPECT_FALSE(markerAt(with, where(38))) << "the next frame's gaze is not drawn";
        // The status line: the gaze in the video's pixels (352 × 240), fixation 3 and the offset.
        const QString expected = QStringLiteral("Gaze 176, 149 px · fixation 3 (750 ms) · offset +0 ms");
        EXPECT_TRUE(waitFor([&] { return gazeStatus() == expected; }, 5000)) << gazeStatus().toStdString();

        // G hides it: the same picture without the marker, and identical away from the gaze's row
        // (the marker and the trail lie on it).
        press(picture(), Qt::Key_G);
        EXPECT_FALSE(action("mnuShowGaze")->isChecked());
        ASSERT_TRUE(waitFor([&] { return !markerAt(grabbed(), where(37)); }, 5000));
        const QImage without = grabbed();
        ASSERT_EQ(with.size(), without.size());
        const int row = where(37).y();
        int changed = 0;
        for (int y = 0; y < with.height(); ++y) {
            if (std::abs(y - row) <= 14)
                continue;
            for (int x = 0; x < with.width(); ++x)
                changed += with.pixel(x, y) != without.pixel(x, y) ? 1 : 0;
        }
        EXPECT_EQ(changed, 0);
        EXPECT_TRUE(gazeStatus().isEmpty() || !control<QLabel>("lblGaze")->isVisible());
    }

    TEST_F(GazeWindow, TheMarkerIsOnTheGazeOfAFrameShownFromTheProxy)
    {
        ProxyOptions o;
        o.folder = dir.filePath(QStringLiteral("proxies"));
        o.minSourceGroup = 1;
        o.idleOnly = false;
        o.maxWidth = 176;
        o.maxHeight = 120;
        player.setProxyOptions(o);
        openVideo();
        gaze()->setRecording(recording());
        ASSERT_TRUE(waitFor([&] { return player.proxyReady(); }, 60000));
        // The exact decoding held back, so that the seek shows the proxy's picture first. The
        // gate outlives this test's body with the player: it shares the flag, and a failed
        // assertion still lets it go.
        auto hold = std::make_shared<std::atomic<bool>>(true);
        player.setDecodeGate([hold] {
            while (hold->load())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        });
        struct Release {
            std::shared_ptr<std::atomic<bool>> flag;
            ~Release() { flag->store(false); }
        } release { hold };
        player.PlayFrames(m_video, QStringLiteral("220"), QStringLiteral("220"));
        ASSERT_TRUE(waitFor([&] { return player.showingProxy() && pictureFrame() == 220; }, 20000));
        ASSERT_TRUE(waitFor([&] { return markerAt(grabbed(), where(220)); }, 5000));
        EXPECT_TRUE(player.showingProxy());
        EXPECT_FALSE(markerAt(grabbed(), where(221)));
        hold->store(false);
        // The exact picture that replaces it has its marker in the same place.
        ASSERT_TRUE(waitFor([&] { return !player.showingProxy() && pictureFrame() == 220; }, 20000));
        EXPECT_TRUE(markerAt(grabbed(), where(220)));
    }

    TEST_F(GazeWindow, TheOffsetTypedOrMarkedMovesTheGazeAndIsKeptForTheVideoAndRecording)
    {
        openVideo();
        gaze()->setRecording(recording());
        goTo(37);
        // One frame period (1001/30 ms) typed: frame 37 shows the gaze of frame 36.
        dialogs.textAnswers.push_back(QStringLiteral("33.3667"));
        action("mnuGazeOffset")->trigger();
        ASSERT_TRUE(
            waitFor([&] { return markerAt(grabbed(), where(36)) && !markerAt(grabbed(), where(37)); }, 5000));
        EXPECT_TRUE(gazeStatus().endsWith(QStringLiteral("offset +33 ms"))) << gazeStatus().toStdString();

        // Marked: the frame shown now is the data's time of frame 35: two frames back.
        dialogs.textAnswers.push_back(QString::number(*player.FrameTime(35), 'f', 6));
        action("mnuMarkGazeOffset")->trigger();
        ASSERT_TRUE(waitFor([&] { return markerAt(grabbed(), where(35)); }, 5000));
        EXPECT_TRUE(gazeStatus().endsWith(QStringLiteral("offset +67 ms"))) << gazeStatus().toStdString();

        // Not a number: said, and the offset stays.
        dialogs.textAnswers.push_back(QStringLiteral("soon"));
        action("mnuGazeOffset")->trigger();
        ASSERT_NE(dialogs.last(QStringLiteral("message")), nullptr);
        EXPECT_TRUE(dialogs.last(QStringLiteral("message"))->text.contains(QStringLiteral("\"soon\"")));
        EXPECT_NEAR(gaze()->offsetMs(), 66.733, 0.01);

        // The next run, the same video and recording: the same offset.
        openWindow();
        openVideo();
        gaze()->setRecording(recording());
        EXPECT_NEAR(gaze()->offsetMs(), 66.733, 0.01);
    }

    TEST_F(GazeWindow, ShowGazeIsKeyGOutsideTextBoxesAndIsRemembered)
    {
        EXPECT_TRUE(action("mnuShowGaze")->isChecked());
        EXPECT_EQ(action("mnuShowGaze")->shortcut(), QKeySequence(Qt::Key_G));
        press(box("txtMemo"), Qt::Key_G);
        EXPECT_EQ(text("txtMemo"), QStringLiteral("g"));
        EXPECT_TRUE(action("mnuShowGaze")->isChecked());
        press(picture(), Qt::Key_G);
        EXPECT_FALSE(action("mnuShowGaze")->isChecked());
        openWindow();
        EXPECT_FALSE(action("mnuShowGaze")->isChecked());
    }

    TEST_F(GazeWindow, AnExportThatCannotBeReadIsNamedAndWhatWasOpenStays)
    {
        openVideo();
        gaze()->setRecording(recording());
        gaze()->setLoader([](const QString& path, const GazeReadOptions&) {
            return GazeLoadResult { {},
                path + QStringLiteral(", line 7, column 3: a timestamp goes backwards") };
        });
        dialogs.openAnswers.push_back(QStringLiteral("/data/other/gaze.csv"));
        action("mnuOpenGaze")->trigger();
        const auto* shown = dialogs.last(QStringLiteral("message"));
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->text.contains(QStringLiteral("line 7, column 3: a timestamp goes backwards")))
            << shown->text.toStdString();
        ASSERT_TRUE(gaze()->hasRecording());
        EXPECT_EQ(gaze()->fixations().size(), 1u); // the recording opened before, with its fixation
        EXPECT_EQ(gaze()->fixations().front().id, 3);
    }

    // The program started with a video and --gaze: the export opens with the video, read from disk.
    TEST_F(GazeWindow, TheGazeNamedAtStartOpensWithItsVideo)
    {
        const QString video = makeNumberedVideo(VideoKind::H264Mp4, fixtureDir().path(), kFrames);
        ASSERT_FALSE(video.isEmpty());
        QDir(dir.path()).mkpath(QStringLiteral("exports/000"));
        const QString folder = dir.filePath(QStringLiteral("exports/000"));
        QByteArray frames = "# timestamps [seconds],pts\r\n";
        QByteArray gazeRows = "gaze_timestamp,world_index,confidence,norm_pos_x,norm_pos_y\n";
        for (int k = 0; k < kFrames; ++k) {
            const QByteArray t = QByteArray::number(100.0 + k / 30.0, 'f', 6);
            frames += t + ',' + QByteArray::number(k) + "\r\n";
            gazeRows += t + ',' + QByteArray::number(k) + ",0.95,0.5,0.25\n";
        }
        ASSERT_TRUE(writeFile(QStringLiteral("exports/000/world_timestamps.csv"), frames).size() > 0);
        ASSERT_TRUE(writeFile(QStringLiteral("exports/000/gaze_positions.csv"), gazeRows).size() > 0);

        OpenStartFiles(*window, { video, {}, folder });
        ASSERT_EQ(text("txtNFrames"), QString::number(kFrames));
        ASSERT_TRUE(gaze()->hasRecording()) << status().toStdString();
        // The sample of frame 0, its height turned over (the export counts it from the bottom).
        ASSERT_TRUE(waitFor([&] { return !gaze()->gazeShown().current.empty(); }, 20000));
        EXPECT_DOUBLE_EQ(gaze()->gazeShown().current.front().x, 0.5);
        EXPECT_DOUBLE_EQ(gaze()->gazeShown().current.front().y, 0.75);
        EXPECT_EQ(dialogs.last(QStringLiteral("message")), nullptr);

        // Without the video, the gaze is not opened at all (the command line refuses it before).
        openWindow();
        OpenStartFiles(*window, { {}, {}, folder });
        EXPECT_FALSE(gaze()->hasRecording());
    }

    TEST_F(GazeWindow, SamplesOutsideTheVideoAreKeptCountedAndSaid)
    {
        openVideo();
        GazeRecording r = recording();
        const double last = *player.FrameTime(kFrames - 1);
        r.samples.insert(r.samples.begin(), GazeSample { -1.0, 0.5, 0.5, 0.9, true });
        r.samples.push_back({ last + 5.0, 0.5, 0.5, 0.9, true });
        r.samples.push_back({ last + 6.0, 0.5, 0.5, 0.9, true });
        gaze()->setRecording(r);
        EXPECT_TRUE(status().contains(QStringLiteral("1 sample lie before the video's first frame"))
            || status().contains(QStringLiteral("1 sample(s) lie before the video's first frame")))
            << status().toStdString();
        EXPECT_TRUE(status().contains(QStringLiteral("2 samples lie after the video's last frame"))
            || status().contains(QStringLiteral("2 sample(s) lie after the video's last frame")))
            << status().toStdString();
        // Kept, not put on the first or the last frame.
        EXPECT_EQ(gaze()->gazeShown().current.size(), 1u);
    }

    TEST_F(GazeWindow, APlainGazeTableIsReadByTheColumnsNamedOnceAndRemembered)
    {
        openVideo();
        const auto writeTable = [&](const QString& name) {
            const QString path = dir.filePath(name);
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("t_ms,gx,gy\n0,0.25,0.5\n40,0.5,0.5\n80,0.75,0.5\n");
            return path;
        };
        // The first table: no tracker's export, so its columns are asked for.
        dialogs.openAnswers.push_back(writeTable(QStringLiteral("first.csv")));
        dialogs.textAnswers.push_back(QStringLiteral("t_ms, gx, gy"));
        action("mnuOpenGaze")->trigger();
        ASSERT_EQ(dialogs.count(QStringLiteral("text")), 1);
        EXPECT_TRUE(dialogs.last(QStringLiteral("text"))->text.contains(QStringLiteral("first.csv")));
        ASSERT_TRUE(gaze()->hasRecording());
        const GazeAtFrame at0 = gaze()->gazeShown();
        ASSERT_EQ(at0.current.size(), 1u);
        EXPECT_DOUBLE_EQ(at0.current.front().x, 0.25);

        // The next table is read by the columns named before, without asking.
        dialogs.openAnswers.push_back(writeTable(QStringLiteral("second.csv")));
        action("mnuOpenGaze")->trigger();
        EXPECT_EQ(dialogs.count(QStringLiteral("text")), 1);
        EXPECT_EQ(dialogs.count(QStringLiteral("message")), 0);

        // Columns that are not there: asked again, and the reader names what is missing.
        const QString other = dir.filePath(QStringLiteral("other.csv"));
        {
            QFile f(other);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("time,px,py\n0,10,20\n");
        }
        dialogs.openAnswers.push_back(other);
        dialogs.textAnswers.push_back(QStringLiteral("time,x"));
        action("mnuOpenGaze")->trigger();
        EXPECT_EQ(dialogs.count(QStringLiteral("text")), 2);
        const auto* said = dialogs.last(QStringLiteral("message"));
        ASSERT_NE(said, nullptr);
        EXPECT_TRUE(said->text.contains(QStringLiteral("names no columns"))) << said->text.toStdString();
        // Cancelled: nothing said, and the table read before stays.
        dialogs.openAnswers.push_back(other);
        action("mnuOpenGaze")->trigger();
        EXPECT_EQ(dialogs.count(QStringLiteral("message")), 1);
        EXPECT_TRUE(gaze()->hasRecording());
    }

    TEST_F(GazeWindow, TheDetectionDialogChangesTheDetectorAndIsRemembered)
    {
        openVideo();
        GazeRecording r = recording();
        r.fixations.clear();
        r.hasExportFixations = false; // the export has none: they are detected
        for (GazeSample& s : r.samples)
            s.x = 0.5; // a gaze held still: one fixation, whichever the detector
        gaze()->setRecording(r);
        ASSERT_EQ(gaze()->fixations().size(), 1u);
        EXPECT_EQ(gaze()->fixations().front().source, FixationSource::IVT);

        action("mnuFixationDetection")->trigger();
        auto* dialog = window->findChild<FixationDetectionDialog*>(QStringLiteral("dlgFixationDetection"));
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QComboBox*>(QStringLiteral("cmbDetectionMethod"))->setCurrentIndex(1);
        auto* longest = dialog->findChild<QDoubleSpinBox*>(QStringLiteral("spnIdtMaxDuration"));
        longest->setValue(50); // under the 80 ms shortest: refused, and said why
        auto* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(dialog->findChild<QLabel*>(QStringLiteral("lblDetectionProblem"))
                        ->text()
                        .contains(QStringLiteral("maximum")));
        longest->setValue(0);
        QTest::mouseClick(ok, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] {
            return !window->findChild<FixationDetectionDialog*>(QStringLiteral("dlgFixationDetection"));
        }));

        EXPECT_EQ(gaze()->detectionSettings().method, FixationDetectionSettings::Method::IDT);
        ASSERT_EQ(gaze()->fixations().size(), 1u);
        EXPECT_EQ(gaze()->fixations().front().source, FixationSource::IDT);
        EXPECT_EQ(LoadDetectionSettings(settings).method, FixationDetectionSettings::Method::IDT);
        openWindow();
        EXPECT_EQ(gaze()->detectionSettings().method, FixationDetectionSettings::Method::IDT);
    }

} // namespace
} // namespace rira::test
