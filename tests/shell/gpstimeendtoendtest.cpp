// Following by the GPS clock in the real window with the real player: a numbered video at 29.97 frames
// a second against a track of 5 records a second, whose records the 3-frame rule would run through
// almost twice as fast.
#include "video/ffmpegplayer.h"
#include "videofixtures.h"
#include "windowfixture.h"

#include <QAction>
#include <QTemporaryDir>

namespace rira::test {
namespace {

    constexpr int kFrames = 240;

    // Record k logged at (k - 1) / 5 s after noon: "12:00:ss.f".
    QByteArray fiveHzRecord(int k, int tenths)
    {
        return QByteArray::number(k) + ",\"12:00:" + QByteArray::number(tenths / 10).rightJustified(2, '0')
            + '.' + QByteArray::number(tenths % 10) + "\",3,"
            + QByteArray::number(4447.0 + k / 1000.0, 'f', 5) + ",9255.00000,0,0,0,0,7,11,12,13.5";
    }

    // The record a frame shows by the GPS clock, from the frame's own time at 30000/1001 a second.
    QString recordAtFrame(int frame)
    {
        return QString::number(1 + frame * 1001 / 6000);
    }

    class GpsTimeEndToEnd : public WindowFixture<FfmpegPlayer> {
    protected:
        void SetUp() override
        {
            WindowFixture<FfmpegPlayer>::SetUp();
            static QTemporaryDir videos; // made once for the whole run
            const QString video = makeNumberedVideo(VideoKind::Mpeg1Program, videos.path(), kFrames);
            ASSERT_FALSE(video.isEmpty());
            dialogs.openAnswers.push_back(video);
            click("cmdVideo");
            expectStill(0);
        }
        std::int32_t currentFrame() const { return text("txtCurrentFrame").toInt(); }
        std::int64_t pictureFrame() const
        {
            return readFrameNumber(window->findChild<QWidget*>(QStringLiteral("Picture1"))->grab().toImage());
        }
        void expectStill(std::int32_t frame)
        {
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return currentFrame() == frame && pictureFrame() == frame; }, 20000))
                << "frame " << frame << " was not reached; " << currentFrame() << " is shown";
        }
        // Waits for the record the position reports show.
        void expectRecord(const QString& line)
        {
            (void)QTest::qWaitFor([&] { return text("txtDataLine") == line; }, 2000);
            EXPECT_EQ(text("txtDataLine"), line);
        }
        void switchFollowGpsTime() { chooseMenuItem("mnuSync", Qt::Key_G); }
        bool following() const
        {
            return window->findChild<QAction*>(QStringLiteral("mnuFollowGpsTime"))->isChecked();
        }
        void loadTrack(int records, const std::function<int(int)>& tenthsOf)
        {
            WindowFixture<FfmpegPlayer>::loadTrack(writeFile(QStringLiteral("drive%1.DAT").arg(records),
                trackOf(records, [&](int k) { return fiveHzRecord(k, tenthsOf(k)); })));
        }
        // Plays from the start frame typed and pauses once the video has passed `frame`.
        std::int32_t playPast(std::int32_t frame)
        {
            click("cmdPlay");
            EXPECT_TRUE(QTest::qWaitFor([&] { return currentFrame() >= frame; }, 20000));
            click("cmdPause");
            EXPECT_TRUE(QTest::qWaitFor([&] { return !player.isPlaying(); }, 5000));
            QTest::qWait(250); // two reports: the shown frame is the reported one
            const std::int32_t shown = currentFrame();
            EXPECT_EQ(pictureFrame(), shown);
            return shown;
        }
    };

    TEST_F(GpsTimeEndToEnd, ShowsTheRecordOfTheFrameAfterAPlayAndAJumpWithTheModeOnAndOff)
    {
        loadTrack(100, [](int k) { return (k - 1) * 2; });
        type("txtDataLine", QStringLiteral("1"));
        click("cmdSyncData");
        switchFollowGpsTime();
        ASSERT_TRUE(following());

        const std::int32_t paused = playPast(45);
        EXPECT_EQ(text("txtDataLine"), recordAtFrame(paused));

        // Far from the anchor: a play from frame 230 stops on the last frame.
        type("txtFrameStart", QStringLiteral("230"));
        click("cmdPlay");
        expectStill(kFrames - 1);
        expectRecord(recordAtFrame(kFrames - 1)); // 40
        // Off: the 3-frame rule at the same frame; on again: the GPS clock, the video standing still.
        switchFollowGpsTime();
        expectRecord(QString::number(1 + (kFrames - 1) / 3)); // 80
        switchFollowGpsTime();
        expectRecord(recordAtFrame(kFrames - 1));
        EXPECT_EQ(currentFrame(), kFrames - 1);
        EXPECT_EQ(pictureFrame(), kFrames - 1);

        // Off, a play: one record per 3 frames.
        switchFollowGpsTime();
        type("txtFrameStart", QStringLiteral("0"));
        const std::int32_t played = playPast(45);
        EXPECT_EQ(text("txtDataLine"), QString::number(1 + played / 3));
    }

    TEST_F(GpsTimeEndToEnd, ATrackGoingBackwardsIsRefusedAndTheRecordFollowsAtThreeFrames)
    {
        switchFollowGpsTime();
        ASSERT_TRUE(following());
        // Record 40 is logged before record 39.
        loadTrack(100, [](int k) { return k == 40 ? 70 : (k - 1) * 2; });
        EXPECT_FALSE(following());
        ASSERT_NE(dialogs.last(QStringLiteral("message")), nullptr);
        EXPECT_TRUE(dialogs.last(QStringLiteral("message"))
                        ->text.contains(QStringLiteral("record 40: the GPS time goes backwards: "
                                                       "\"12:00:07.0\" after \"12:00:07.6\" in record 39")));
        type("txtDataLine", QStringLiteral("1"));
        click("cmdSyncData");
        const std::int32_t paused = playPast(45);
        EXPECT_EQ(text("txtDataLine"), QString::number(1 + paused / 3));
    }

} // namespace
} // namespace rira::test
