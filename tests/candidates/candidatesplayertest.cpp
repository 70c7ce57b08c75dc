// The candidates pass with the real player, on a video whose frames show their numbers: going to a
// candidate draws its start frame, with its gaze in the status line.
#include "gaze/gazedata.h"
#include "shell/candidatescontroller.h"
#include "shell/gazecontroller.h"
#include "video/ffmpegplayer.h"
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
    };

    TEST_F(CandidatesPlayer, GoingToACandidateDrawsItsStartFrameWithItsGaze)
    {
        const QString video = makeNumberedVideo(VideoKind::H264Mp4, fixtureDir().path(), kFrames);
        ASSERT_FALSE(video.isEmpty());
        dialogs.openAnswers.push_back(video);
        click("cmdVideo");
        ASSERT_TRUE(QTest::qWaitFor([&] { return pictureFrame() == 0; }, 20000));

        GazeRecording r;
        r.kind = "test export";
        r.path = dir.filePath(QStringLiteral("export")).toStdString();
        for (int k = 0; k < kFrames; ++k)
            r.samples.push_back({ *player.FrameTime(k), 0.5, 0.5, 0.9, true });
        const int starts[] = { 37, 181 };
        for (int i = 0; i < 2; ++i) {
            GazeFixation f;
            f.id = 11 + i;
            f.start = *player.FrameTime(starts[i]);
            f.end = *player.FrameTime(starts[i] + 9);
            r.fixations.push_back(f);
        }
        r.hasExportFixations = true;
        window->findChild<GazeController*>(QStringLiteral("gazeController"))->setRecording(r);
        // No track: every candidate is listed under All, without a suggestion, and says why.
        control<QAction>("mnuCandidates")->trigger();
        auto* filter = control<QComboBox>("cboCandidateFilter");
        filter->setCurrentIndex(filter->findText(QStringLiteral("All")));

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

} // namespace
} // namespace rira::test
