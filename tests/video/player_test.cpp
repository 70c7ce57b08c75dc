// The player through a real VideoView: after every command the picture drawn, the position
// reported and the frame asked for are one and the same.
#include "waiting.h"
#include "video/ffmpegplayer.h"
#include "video/videoview.h"
#include "videofixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using namespace rira;
using namespace rira::test;

namespace {

constexpr int kFrames = 400;

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_view.resize(320, 240);
        m_view.show();
        m_player.ConfigurePlayer();
    }

    // The window's order of calls for choosing a video.
    OpenResult choose(const QString& path, const OpenProgress& progress = {})
    {
        m_player.CloseVideo();
        m_player.SetVideoFile(path);
        const OpenResult r = m_player.OpenVideo(progress);
        m_player.AttachDisplay(&m_view);
        m_player.FitDisplay();
        m_player.UseFrameUnits();
        return r;
    }

    std::int64_t drawnNumber() { return readFrameNumber(m_view.grab().toImage()); }

    // Waits until the player stands still on `frame`, then checks it from the pixels drawn.
    void expectStandingOn(std::int32_t frame)
    {
        const bool reached = waitFor([&] {
            return !m_player.isPlaying() && m_player.GetVideoPosition() == frame
                && m_view.shownFrame() == frame;
        });
        EXPECT_TRUE(reached) << "expected frame " << frame << ", position " << m_player.GetVideoPosition()
                             << ", drawn " << m_view.shownFrame();
        EXPECT_EQ(drawnNumber(), frame);
        settle(150); // it stays there
        EXPECT_EQ(m_player.GetVideoPosition(), frame);
        EXPECT_EQ(drawnNumber(), frame);
    }

    VideoView m_view;
    FfmpegPlayer m_player;
};

class PlayerKinds : public PlayerTest, public ::testing::WithParamInterface<VideoKind> { };

TEST_P(PlayerKinds, everyCommandEndsOnTheFrameAsked)
{
    const QString path = makeNumberedVideo(GetParam(), fixtureDir().path(), kFrames);
    ASSERT_FALSE(path.isEmpty());
    const OpenResult opened = choose(path);
    ASSERT_TRUE(opened.ok) << opened.error.toStdString();
    EXPECT_EQ(m_player.QueryLength(), QString::number(kFrames));
    expectStandingOn(0);

    const QString length = m_player.QueryLength();
    auto show = [&](int n) { m_player.PlayFrames(path, QString::number(n), QString::number(n)); };

    show(123);
    expectStandingOn(123);
    m_player.StepVideo();
    expectStandingOn(124);
    m_player.StepVideo(); // steps pressed faster than pictures arrive still count one each
    m_player.StepVideo();
    m_player.StepVideo();
    expectStandingOn(127);

    for (int n = 29; n >= 12; --n) { // a run of back steps across a group boundary
        show(n);
        expectStandingOn(n);
    }

    m_player.PlayFrames(path, "50", "60"); // a short range plays to its end frame and stays
    expectStandingOn(60);

    m_player.PlayFrames(path, "390", length); // the length plays to the last frame
    expectStandingOn(kFrames - 1);
    m_player.StepVideo(); // nothing after the last frame
    expectStandingOn(kFrames - 1);

    m_player.PlayFrames(path, "100", length);
    ASSERT_TRUE(
        waitFor([&] { return m_player.GetVideoPosition() > 105 && m_player.GetVideoPosition() < 300; }));
    m_player.PauseVideo();
    const std::int32_t paused = m_player.GetVideoPosition();
    EXPECT_FALSE(m_player.isPlaying());
    expectStandingOn(paused);
    m_player.StepVideo();
    expectStandingOn(paused + 1);

    // Continue from the frame shown, then a new range replaces the playback in progress.
    m_player.PlayFrames(path, QString::number(paused + 1), length);
    m_player.PlayFrames(path, "7", "7");
    expectStandingOn(7);
}

INSTANTIATE_TEST_SUITE_P(AllKinds, PlayerKinds,
    ::testing::Values(VideoKind::Mpeg1Program, VideoKind::Mpeg2Program, VideoKind::Mpeg2Transport,
        VideoKind::H264Mp4, VideoKind::Mpeg2LateStart, VideoKind::Mpeg2FieldsTransport,
        VideoKind::H264FieldsTransport),
    [](const auto& info) { return kindName(info.param).toStdString(); });

TEST_F(PlayerTest, playbackFramesRiseWhileReportsComeEvery100ms)
{
    const QString path = makeNumberedVideo(VideoKind::Mpeg2Program, fixtureDir().path(), kFrames);
    ASSERT_TRUE(choose(path).ok);
    QSignalSpy reports(&m_player, &MediaPlayer::PositionReport);
    std::vector<std::int32_t> seen;
    QObject::connect(&m_player, &MediaPlayer::PositionReport, &m_view, [&] {
        seen.push_back(m_player.GetVideoPosition());
        EXPECT_EQ(drawnNumber(), m_player.GetVideoPosition()); // drawn == reported, mid-play too
    });
    m_player.PlayFrames(path, "0", "90");
    EXPECT_TRUE(waitFor([&] { return reports.count() >= 5; }));
    expectStandingOn(90);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_GT(seen.back(), seen.front());
}

TEST_F(PlayerTest, theOpenedFrameIsDrawnAtOnceInTheDisplayAttachedAfterTheOpen)
{
    // The window opens a video before it attaches its display. The frame reported from then on must
    // be drawn at once, not only when it has been decoded again at the display's size: decoding is
    // held back here, as on a busy machine, while reports come.
    const QString path = makeNumberedVideo(VideoKind::Mpeg2Program, fixtureDir().path(), kFrames);
    std::atomic<bool> hold { true };
    m_player.setDecodeGate([&hold] {
        while (hold.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
    m_player.SetVideoFile(path);
    ASSERT_TRUE(m_player.OpenVideo().ok);
    QSignalSpy reports(&m_player, &MediaPlayer::PositionReport);
    VideoView other;
    other.resize(200, 150);
    other.show();
    for (VideoView* view : { &m_view, &other }) {
        SCOPED_TRACE(view == &m_view ? "first display" : "another display");
        m_player.AttachDisplay(view);
        const int before = reports.count();
        ASSERT_TRUE(waitFor([&] { return reports.count() > before; }));
        EXPECT_EQ(m_player.GetVideoPosition(), 0);
        EXPECT_EQ(view->shownFrame(), 0);
        EXPECT_EQ(readFrameNumber(view->grab().toImage()), 0);
    }
    EXPECT_FALSE(m_view.hasFrame()); // the display left is cleared

    // Playback started before the decoding goes on draws the frames it reports.
    m_player.AttachDisplay(&m_view);
    m_player.PlayFrames(path, "0", "30");
    settle(150);
    EXPECT_EQ(drawnNumber(), m_player.GetVideoPosition());
    hold.store(false);
    expectStandingOn(30);
}

TEST_F(PlayerTest, textsThatAreNotAFrameRangePlayNothing)
{
    const QString path = makeNumberedVideo(VideoKind::Mpeg2Program, fixtureDir().path(), kFrames);
    ASSERT_TRUE(choose(path).ok);
    m_player.PlayFrames(path, "20", "20");
    expectStandingOn(20);
    const struct {
        QString path, start, end;
    } bad[] = {
        { path, "abc", "30" },
        { path, "7.6", "30" },
        { path, "", "30" },
        { path, "-1", "30" },
        { path, "30", "x" },
        { path, "30", QString::number(kFrames + 1) }, // past the length
        { path, "40", "30" }, // backwards
        { path, QString::number(kFrames), QString::number(kFrames) },
        { path + ".other", "30", "30" }, // not the open video
        { "", "30", "30" },
    };
    for (const auto& b : bad) {
        m_player.PlayFrames(b.path, b.start, b.end);
        settle(100);
        EXPECT_FALSE(m_player.isPlaying()) << b.start.toStdString() << ".." << b.end.toStdString();
        EXPECT_EQ(m_player.GetVideoPosition(), 20) << b.start.toStdString() << ".." << b.end.toStdString();
    }
    m_player.PlayFrames(path, " 30 ", "30"); // blanks around a number are allowed
    expectStandingOn(30);
}

TEST_F(PlayerTest, failedOrCancelledOpenKeepsThePreviousVideo)
{
    const QString dir = fixtureDir().path();
    const QString good = makeNumberedVideo(VideoKind::Mpeg2Program, dir, kFrames);
    ASSERT_TRUE(choose(good).ok);
    m_player.PlayFrames(good, "42", "42");
    expectStandingOn(42);

    QFile text(dir + "/notes.mpg");
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a video at all\n");
    text.close();
    QFile(dir + "/empty.mpg").open(QIODevice::WriteOnly);
    const QString audio = dir + "/sound.mpg";
    ASSERT_TRUE(runFfmpeg({ "-f", "lavfi", "-i", "sine=duration=1", "-c:a", "mp2", "-f", "mpeg", audio }));

    for (const QString& bad : { text.fileName(), dir + "/empty.mpg", audio, dir + "/missing.mpg" }) {
        m_player.SetVideoFile(bad);
        const OpenResult r = m_player.OpenVideo();
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.cancelled);
        EXPECT_TRUE(r.error.contains(bad)) << r.error.toStdString();
        EXPECT_EQ(m_player.GetVideoFile(), good);
        EXPECT_EQ(m_player.QueryLength(), QString::number(kFrames));
        expectStandingOn(42);
    }

    const QString other = makeNumberedVideo(VideoKind::H264Mp4, dir, 300);
    m_player.SetVideoFile(other);
    std::vector<int> percents;
    const OpenResult cancelled = m_player.OpenVideo([&](int p) {
        percents.push_back(p);
        return false;
    });
    EXPECT_FALSE(cancelled.ok);
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_FALSE(percents.empty());
    EXPECT_EQ(m_player.GetVideoFile(), good);
    expectStandingOn(42);
    m_player.PlayFrames(good, "43", "43"); // the old video still plays
    expectStandingOn(43);

    // A cancel pressed just as the work ends counts as well.
    m_player.SetVideoFile(other);
    const OpenResult cancelledAtTheEnd = m_player.OpenVideo([](int p) { return p < 100; });
    EXPECT_FALSE(cancelledAtTheEnd.ok);
    EXPECT_TRUE(cancelledAtTheEnd.cancelled);
    EXPECT_EQ(m_player.GetVideoFile(), good);
    expectStandingOn(43);

    // A good open replaces it and starts at frame 0, reporting progress up to 100.
    percents.clear();
    m_player.SetVideoFile(other);
    const OpenResult replaced = m_player.OpenVideo([&](int p) {
        percents.push_back(p);
        return true;
    });
    ASSERT_TRUE(replaced.ok) << replaced.error.toStdString();
    EXPECT_EQ(percents.back(), 100);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(m_player.GetVideoFile(), other);
    EXPECT_EQ(m_player.QueryLength(), "300");
    expectStandingOn(0);
    m_player.PlayFrames(good, "43", "43"); // the old path is no longer the open video
    settle(150);
    EXPECT_EQ(m_player.GetVideoPosition(), 0);
}

TEST_F(PlayerTest, aPictureThatCannotBeDecodedLeavesTheFrameShownAndSaysWhich)
{
    // A copy of its own: it is cut short while open, as a file on a failing disk or a share
    // that goes away.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cut.mpg"));
    ASSERT_TRUE(QFile::copy(makeNumberedVideo(VideoKind::Mpeg2Program, fixtureDir().path(), kFrames), path));
    ASSERT_TRUE(choose(path).ok);
    expectStandingOn(0);
    QSignalSpy notes(&m_player, &MediaPlayer::VideoNote);
    ASSERT_TRUE(QFile(path).resize(QFile(path).size() / 3));

    for (const bool playing : { false, true }) {
        SCOPED_TRACE(playing ? "playing" : "seeking");
        notes.clear();
        const QString last = QString::number(kFrames - 10);
        m_player.PlayFrames(path, playing ? QStringLiteral("1") : last, last);
        ASSERT_TRUE(waitFor([&] { return notes.count() == 1; }));
        const QString note = notes.front().front().toString();
        const std::int32_t stays = m_player.GetVideoPosition();
        EXPECT_TRUE(note.startsWith(QStringLiteral("Frame "))) << note.toStdString();
        EXPECT_TRUE(note.contains(QStringLiteral(" cannot be shown: "))) << note.toStdString();
        EXPECT_TRUE(note.endsWith(QStringLiteral(". Frame %1 stays.").arg(stays))) << note.toStdString();
        EXPECT_FALSE(m_player.isPlaying());
        expectStandingOn(stays); // the picture and the report agree
        EXPECT_LT(stays, kFrames / 2);
        settle(300);
        EXPECT_EQ(notes.count(), 1); // said once
    }
}

TEST_F(PlayerTest, closeClearsTheViewAndStopsReports)
{
    m_player.CloseVideo(); // nothing open: nothing happens
    m_player.PlayFrames("", "0", "0");
    m_player.StepVideo();
    m_player.PauseVideo();
    EXPECT_EQ(m_player.QueryLength(), "");
    EXPECT_EQ(m_player.GetVideoFile(), "");

    const QString path = makeNumberedVideo(VideoKind::Mpeg1Program, fixtureDir().path(), kFrames);
    ASSERT_TRUE(choose(path).ok);
    QSignalSpy reports(&m_player, &MediaPlayer::PositionReport);
    EXPECT_TRUE(waitFor([&] { return reports.count() >= 3; }));
    m_player.PlayFrames(path, "0", QString::number(kFrames));
    m_player.CloseVideo();
    EXPECT_FALSE(m_view.hasFrame());
    EXPECT_EQ(m_player.QueryLength(), "");
    const int before = reports.count();
    settle(400);
    EXPECT_EQ(reports.count(), before);
    EXPECT_FALSE(m_view.hasFrame()); // no late picture from the closed video
    const QImage blank = m_view.grab().toImage();
    EXPECT_EQ(qGray(blank.pixel(blank.width() / 2, blank.height() / 2)), 255);
}

} // namespace
