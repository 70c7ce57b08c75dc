// The whole scoring pass in the real window with the real player on numbered videos: the frame in
// Current Frame is always the frame drawn in the picture area, and the track follows it.
#include "video/ffmpegplayer.h"
#include "videofixtures.h"
#include "windowfixture.h"

#include "log/logdocument.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace rira::test {
namespace {

    // Numbered videos are played by the real player in the real window, and the frame reported in
    // txtCurrentFrame is compared with the number read from the drawn picture. The helpers make
    // and open a video, write a matching track and wait until report and picture agree. Frames
    // count from 0, so the last of the 240 is 239. Playback runs in real time, so the tests wait
    // for a state before they read it. The last test joins video, track, distance and log in one
    // pass.
    constexpr int kFrames = 240;

    // Videos are made once for the whole run.
    QString fixtureDir()
    {
        // The folder is made at the first call and removed when the program ends, so paths stay
        // valid from one test to the next.
        static QTemporaryDir dir;
        return dir.path();
    }

    class EndToEnd : public WindowFixture<FfmpegPlayer> {
    protected:
        // Reads the number from the pixels of the grabbed picture, not from the player, so a wrong
        // report cannot confirm itself.
        std::int64_t pictureFrame() const
        {
            return readFrameNumber(window->findChild<QWidget*>(QStringLiteral("Picture1"))->grab().toImage());
        }
        std::int32_t currentFrame() const { return text("txtCurrentFrame").toInt(); }

        // Waits until the player stands still on `frame`, reported and drawn.
        void expectStill(std::int32_t frame)
        {
            // Both must match at the same moment; a right report over an old picture is not
            // enough. The wait keeps the event loop running so the player can go on.
            QTRY_VERIFY_WITH_TIMEOUT(
                text("txtCurrentFrame") == QString::number(frame) && pictureFrame() == frame, 20000);
            QTest::qWait(250); // two more reports: it stays there
            EXPECT_EQ(currentFrame(), frame);
            EXPECT_EQ(pictureFrame(), frame);
        }
        QString openVideo(VideoKind kind)
        {
            const QString path = makeNumberedVideo(kind, fixtureDir(), kFrames);
            // EXPECT is used because ASSERT cannot stand in a function that returns a value.
            EXPECT_FALSE(path.isEmpty());
            // The answer must be queued before the click that opens the dialog.
            dialogs.openAnswers.push_back(path);
            click("cmdVideo");
            return path;
        }
        QString writeTrack(const QString& name, int records)
        {
            // Each record has its own number, time and latitude: k = 10 gives "12:00:0010" and
            // 4447.72892.
            return writeFile(name, trackOf(records, [](int k) {
                return QByteArray::number(k) + ",\"12:00:" + QByteArray::number(k).rightJustified(4, '0')
                    + "\",3," + QByteArray::number(4447.72882 + k / 100000.0, 'f', 5)
                    + ",9255.15447,0,0,0,0,0,0,0,0";
            }));
        }
    };

    class EveryKind : public EndToEnd, public ::testing::WithParamInterface<VideoKind> { };

    TEST_P(EveryKind, ButtonsLandOnTheFrameTheyAskFor)
    {
        openVideo(GetParam());
        ASSERT_EQ(text("txtNFrames"), QString::number(kFrames));
        expectStill(0);

        // Play a range from a start frame to the end: it stops on the last frame.
        type("txtFrameStart", QString::number(kFrames - 20));
        click("cmdPlay");
        expectStill(kFrames - 1);

        // Back steps, one per report.
        for (int k = 2; k <= 4; ++k) {
            click("cmdFrameBack");
            expectStill(kFrames - k);
        }
        // Forward steps.
        click("cmdFrameForward");
        // One step forward from 236 gives 237, which is 240 - 3.
        expectStill(kFrames - 3);

        // Update Start takes the frame shown as the next start.
        type("txtFrameStart", QStringLiteral("101"));
        click("cmdPlay");
        expectStill(kFrames - 1);
        click("cmdUpdateStart");
        // The start was 101 but playback ended on 239, so the field must change to 239.
        EXPECT_EQ(text("txtFrameStart"), QString::number(kFrames - 1));
    }

    // Each kind becomes a test of its own, named by kindName. Those names must be unique and made
    // only of letters, digits and underscores.
    INSTANTIATE_TEST_SUITE_P(Videos, EveryKind,
        ::testing::Values(VideoKind::Mpeg1Program, VideoKind::Mpeg2Program, VideoKind::Mpeg2Transport,
            VideoKind::H264Mp4, VideoKind::Mpeg2LateStart, VideoKind::Mpeg4Avi, VideoKind::Mpeg4AviPacked,
            VideoKind::Mpeg4AviNoB, VideoKind::H264FieldsTransport),
        [](const ::testing::TestParamInfo<VideoKind>& info) { return kindName(info.param).toStdString(); });

    TEST_F(EndToEnd, PauseAndContinueKeepTheShownFrameReported)
    {
        openVideo(VideoKind::Mpeg2Program);
        expectStill(0);
        click("cmdPlay");
        QTRY_VERIFY_WITH_TIMEOUT(currentFrame() >= 30, 20000);
        click("cmdPause");
        EXPECT_EQ(
            window->findChild<QPushButton*>(QStringLiteral("cmdPause"))->text(), QStringLiteral("Continue"));
        // The player may need a moment to stop after the click, and the short wait after this lets
        // the last report arrive. Reading earlier could catch a frame that is already passed.
        QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), 5000);
        QTest::qWait(300);
        const std::int32_t paused = currentFrame();
        EXPECT_EQ(pictureFrame(), paused);
        QTest::qWait(300);
        EXPECT_EQ(currentFrame(), paused);

        click("cmdFrameForward");
        expectStill(paused + 1);
        click("cmdPause"); // Continue
        // The single step already reached paused + 1, so only renewed playback can get beyond
        // paused + 5.
        QTRY_VERIFY_WITH_TIMEOUT(currentFrame() > paused + 5, 20000);
    }

    TEST_F(EndToEnd, SpeedKeysChangeHowFastButNeverWhichFrameIsReported)
    {
        openVideo(VideoKind::Mpeg2Program);
        expectStill(0);
        button("cmdPlay")->setFocus(); // the keys act outside text boxes
        // Each press doubles the speed, so two take it from 1 to 4.
        QTest::keyClick(button("cmdPlay"), Qt::Key_BracketRight);
        QTest::keyClick(button("cmdPlay"), Qt::Key_BracketRight);
        EXPECT_EQ(player.Speed(), 4.0);
        EXPECT_TRUE(control<QLabel>("lblPlayback")->text().startsWith(QStringLiteral("Speed 4×")));
        click("cmdPlay");
        QTRY_VERIFY_WITH_TIMEOUT(currentFrame() >= 100, 20000);
        click("cmdPause");
        QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), 5000);
        const std::int32_t paused = currentFrame();
        expectStill(paused);

        // Three presses halve it from 4 to 2, 1 and 0.5. The video is paused meanwhile, and
        // Continue must use the new speed.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(button("cmdPlay"), Qt::Key_BracketLeft);
        EXPECT_EQ(player.Speed(), 0.5);
        click("cmdPause"); // Continue, at half speed
        QTRY_VERIFY_WITH_TIMEOUT(currentFrame() > paused + 2, 20000);
        click("cmdPause");
        QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), 5000);
        const std::int32_t halfSpeedStop = currentFrame();
        expectStill(halfSpeedStop);
        click("cmdFrameBack"); // a step is one frame at any speed
        expectStill(halfSpeedStop - 1);
    }

    TEST_F(EndToEnd, HeldArrowKeysStepFrameByFrameExactly)
    {
        openVideo(VideoKind::Mpeg2Program);
        expectStill(0);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QWidget* picture = window->findChild<QWidget*>(QStringLiteral("Picture1"));
        picture->setFocus();
        type("txtFrameStart", QStringLiteral("100"));
        // The focus is set again because typing in the start box can take it, and Space must reach
        // the picture.
        picture->setFocus();
        QTest::keyClick(picture, Qt::Key_Space); // Play from the start frame to the end
        expectStill(kFrames - 1);

        // Twelve presses as fast as a held key repeats, all before the next report: each counts on
        // from the frame the one before asked for.
        for (int i = 0; i < 12; ++i)
            QTest::keyClick(picture, Qt::Key_Left);
        // 239 - 12 = 227. If presses made before the next report all counted from the same
        // reported frame, some would be lost.
        expectStill(kFrames - 13);
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(picture, Qt::Key_Right);
        // The five steps right lead to 232, and Shift makes this press go back ten, to 222.
        QTest::keyClick(picture, Qt::Key_Left, Qt::ShiftModifier);
        expectStill(kFrames - 18);
    }

    TEST_F(EndToEnd, RefusedVideoKeepsTheOneShown)
    {
        const QString good = openVideo(VideoKind::Mpeg1Program);
        expectStill(0);
        const QString bad = dir.filePath(QStringLiteral("notes.MPG"));
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("these are notes, not a video\n");
        f.close();
        dialogs.openAnswers.push_back(bad);
        click("cmdVideo");
        ASSERT_NE(dialogs.last(QStringLiteral("message")), nullptr);
        EXPECT_TRUE(dialogs.last(QStringLiteral("message"))->text.contains(bad));
        EXPECT_EQ(window->state().strVideoFile, good);
        EXPECT_EQ(text("txtNFrames"), QString::number(kFrames));
        // Playing the old video to its last frame shows that it is still open and usable, not just
        // still named in the state.
        type("txtFrameStart", QStringLiteral("50"));
        click("cmdPlay");
        expectStill(kFrames - 1);
    }

    TEST_F(EndToEnd, ScoringPassFollowsPlaybackAndLogsEveryLine)
    {
        const QString video = openVideo(VideoKind::Mpeg1Program);
        expectStill(0);
        const QString track = writeTrack(QStringLiteral("drive.DAT"), 100);
        dialogs.openAnswers.push_back(track);
        click("cmdLoadData");
        type("txtDataLine", QStringLiteral("10"));
        // Ties record 10 to the frame shown now, frame 0. The record checked after playback is
        // counted from this pair.
        click("cmdSyncData");

        // Play; while it plays, every report moves the record with the frame.
        click("cmdPlay");
        QTRY_VERIFY_WITH_TIMEOUT(currentFrame() >= 45, 20000);
        click("cmdPause");
        QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), 5000);
        QTest::qWait(300);
        const std::int32_t frame = currentFrame();
        EXPECT_EQ(pictureFrame(), frame);
        // The track moves on one record for every three frames, rounded down: frame 47 gives 10 +
        // 15 = 25, and frame 48 gives 26.
        EXPECT_EQ(text("txtDataLine"), QString::number(10 + frame / 3));

        // Sign post, distance, three fixations.
        auto* list = window->findChild<QComboBox*>(QStringLiteral("lstSignPost"));
        list->setFocus();
        // Home picks the first entry, sign post 01, which is why the expected lines start with 01.
        QTest::keyClick(list, Qt::Key_Home);
        click("cmdDistance");
        ASSERT_TRUE(text("txtDistance").endsWith(QStringLiteral(" m")));
        const QString logPath = dir.filePath(QStringLiteral("log.txt"));
        // One answer serves all three lines, since only the first has to ask where to save.
        dialogs.saveAnswers.push_back({ logPath, QStringLiteral("Plain text (*.txt)") });
        QStringList expected;
        for (int fixation = 1; fixation <= 3; ++fixation) {
            type("txtMemo", QStringLiteral("look %1").arg(fixation));
            click("cmdRecordData");
            // The fields are read before the next clicks change them. left(7) drops the unit, so
            // 0243.61 m becomes 0243.61, and frame 47 is padded to five places.
            expected << QStringLiteral("01  %1  %2  %3  %4  look %5")
                            .arg(QString::number(fixation).rightJustified(2), text("txtDistance").left(7),
                                text("txtCurrentFrame").rightJustified(5),
                                text("txtDataLine").rightJustified(5))
                            .arg(fixation);
            click("cmdFixationNext");
            click("cmdFrameForward");
            // The next line must be logged on a settled frame, so each step is awaited in both
            // report and picture.
            QTRY_VERIFY_WITH_TIMEOUT(
                currentFrame() == frame + fixation && pictureFrame() == frame + fixation, 20000);
        }

        // The next track closes the log: every logged line is in the file, under the header.
        dialogs.openAnswers.push_back(writeTrack(QStringLiteral("next.DAT"), 50));
        click("cmdLoadData");
        QFile saved(logPath);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(saved.readAll()).split(QLatin1Char('\n'));
        // Six header lines, three logged lines and the empty piece after the final newline.
        ASSERT_EQ(lines.size(), 6 + 3 + 1);
        EXPECT_EQ(lines[1], QStringLiteral("Video File: ") + video);
        EXPECT_EQ(lines[2], QStringLiteral("Data File:  ") + track);
        EXPECT_EQ(lines.mid(6, 3), expected);
        EXPECT_TRUE(lines[9].isEmpty());
    }

} // namespace
} // namespace rira::test
