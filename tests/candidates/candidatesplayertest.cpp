// The candidates pass with the real player, on a video whose frames show their numbers: going to a
// candidate draws its start frame, with its gaze in the status line.
#include "gaze/gazedata.h"
#include "shell/candidatescontroller.h"
#include "shell/gazecontroller.h"
#include "video/ffmpegplayer.h"
#include "video/proxybuilder.h"
#include "videofixtures.h"
#include "windowfixture.h"

#include <QAction>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace rira::test {
namespace {

    constexpr int kFrames = 300;

    class CandidatesPlayer : public WindowFixture<FfmpegPlayer> {
    protected:
        std::int64_t pictureFrame() const
        {
            return readFrameNumber(
                control("Picture1")->grab().toImage().convertToFormat(QImage::Format_RGB32));
        }
        void press(QKeyCombination key)
        {
            window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
            QWidget* picture = control("Picture1");
            picture->setFocus();
            QTest::keyClick(picture, key.key(), key.keyboardModifiers());
        }
        // A recording whose fixations start at `starts` (ten frames each), opened for the video.
        void openRecording(std::initializer_list<int> starts)
        {
            GazeRecording r;
            r.kind = "test export";
            r.path = dir.filePath(QStringLiteral("export")).toStdString();
            for (int k = 0; k < kFrames; ++k)
                r.samples.push_back({ *player.FrameTime(k), 0.5, 0.5, 0.9, true });
            int id = 11;
            for (const int start : starts) {
                GazeFixation f;
                f.id = id++;
                f.start = *player.FrameTime(start);
                f.end = *player.FrameTime(start + 9);
                r.fixations.push_back(f);
            }
            r.hasExportFixations = true;
            window->findChild<GazeController*>(QStringLiteral("gazeController"))->setRecording(r);
            // No track: every candidate is listed under All, without a suggestion, and says why.
            control<QAction>("mnuCandidates")->trigger();
            auto* filter = control<QComboBox>("cboCandidateFilter");
            filter->setCurrentIndex(filter->findText(QStringLiteral("All")));
        }
    };

    TEST_F(CandidatesPlayer, GoingToACandidateDrawsItsStartFrameWithItsGaze)
    {
        const QString video = makeNumberedVideo(VideoKind::H264Mp4, fixtureDir().path(), kFrames);
        ASSERT_FALSE(video.isEmpty());
        dialogs.openAnswers.push_back(video);
        click("cmdVideo");
        ASSERT_TRUE(QTest::qWaitFor([&] { return pictureFrame() == 0; }, 20000));

        openRecording({ 37, 181 });

        press(Qt::Key_N);
        ASSERT_TRUE(QTest::qWaitFor([&] { return pictureFrame() == 37; }, 20000)) << pictureFrame();
        // The frame box follows at the player's next report.
        EXPECT_TRUE(QTest::qWaitFor([&] { return text("txtCurrentFrame") == QStringLiteral("37"); }, 5000));
        EXPECT_TRUE(control<QAction>("mnuShowGaze")->isChecked());
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return control<QLabel>("lblGaze")->text().contains(QStringLiteral("fixation 11")); }, 5000))
            << control<QLabel>("lblGaze")->text().toStdString();
        EXPECT_TRUE(status().contains(QStringLiteral("no track is loaded"))) << status().toStdString();

        press(Qt::Key_N);
        ASSERT_TRUE(QTest::qWaitFor([&] { return pictureFrame() == 181; }, 20000)) << pictureFrame();
        press(QKeyCombination(Qt::SHIFT, Qt::Key_N));
        ASSERT_TRUE(QTest::qWaitFor([&] { return pictureFrame() == 37; }, 20000)) << pictureFrame();
    }

    TEST_F(CandidatesPlayer, TheNextCandidatesPictureIsReadyBeforeItsKey)
    {
        ProxyOptions proxies;
        proxies.folder = dir.filePath(QStringLiteral("proxies"));
        proxies.minSourceGroup = 1;
        proxies.idleOnly = false;
        player.setProxyOptions(proxies);
        const QString video = makeNumberedVideo(VideoKind::H264Mp4, fixtureDir().path(), kFrames);
        ASSERT_FALSE(video.isEmpty());
        dialogs.openAnswers.push_back(video);
        click("cmdVideo");
        ASSERT_TRUE(QTest::qWaitFor([&] { return player.proxyReady(); }, 60000))
            << player.proxyProblem().toStdString();
        openRecording({ 37, 181, 262 });

        press(Qt::Key_N);
        ASSERT_TRUE(QTest::qWaitFor([&] { return pictureFrame() == 37; }, 20000)) << pictureFrame();
        // While 37 is looked at, 181's picture is made ready; N then shows it before any event is
        // handled, and its exact picture follows.
        ASSERT_TRUE(QTest::qWaitFor([&] { return player.preparedFrame() == 181; }, 20000));
        press(Qt::Key_N);
        EXPECT_EQ(player.GetVideoPosition(), 181);
        EXPECT_EQ(pictureFrame(), 181);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !player.showingProxy(); }, 20000));
        EXPECT_EQ(pictureFrame(), 181);
        EXPECT_TRUE(QTest::qWaitFor([&] { return player.preparedFrame() == 262; }, 20000));
    }

} // namespace
} // namespace rira::test
