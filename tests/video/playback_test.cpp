// The player beyond frame-exact access: speeds, sound through a recording output, and the
// background decoding that keeps back steps quick across the start of a group.
#include "recordingsound.h"
#include "videofixtures.h"
#include "waiting.h"
#include "video/backgrounddecoder.h"
#include "video/ffmpegplayer.h"
#include "video/qtsoundoutput.h"
#include "video/framecache.h"
#include "video/videoview.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <mutex>

using namespace rira;
using namespace rira::test;

namespace {

constexpr int kSampleRate = 8000;
// The sound of the fixture: each sample tells its own time, as 0.1 × seconds of full scale.
constexpr double kSoundSlope = 0.1;

// Numbered frames (H.264, groups of 30, no B pictures) with a sound whose samples tell their time;
// `sound` codes it (and may damage it), `name` tells such files apart.
QString videoWithSound(int frames, const QStringList& sound = { "-c:a", "pcm_s16le" }, const QString& name = "sound")
{
    const QString path = QDir(fixtureDir().path()).filePath(QStringLiteral("%1_%2.mkv").arg(name).arg(frames));
    if (QFileInfo::exists(path))
        return path;
    const QString pattern = QStringLiteral("color=c=black:size=352x240:rate=30000/1001,"
                                           "geq=lum='if(bitand(N\\,pow(2\\,floor(X/22))),235,16)':cb=128:cr=128");
    const QString source
        = QStringLiteral("aevalsrc=%1*t:s=%2:d=%3").arg(kSoundSlope).arg(kSampleRate).arg(frames / 29.97 + 1);
    const bool made = runFfmpeg(QStringList { "-f", "lavfi", "-i", pattern, "-f", "lavfi", "-i", source, "-frames:v",
                                    QString::number(frames), "-c:v", "libx264", "-preset", "ultrafast", "-g", "30",
                                    "-bf", "0", "-pix_fmt", "yuv420p" }
        + sound + QStringList { "-shortest", "-f", "matroska", path });
    return made ? path : QString();
}

double secondsOf(std::int16_t sample) { return sample / 32768.0 / kSoundSlope; }

class PlaybackTest : public ::testing::Test {
protected:
    PlaybackTest()
    {
        auto sound = std::make_unique<RecordingSound>();
        m_sound = sound.get();
        m_player = std::make_unique<FfmpegPlayer>(nullptr, std::move(sound));
        m_view.resize(320, 240);
        m_view.show();
        m_player->ConfigurePlayer();
    }

    void open(const QString& path)
    {
        ASSERT_FALSE(path.isEmpty());
        m_path = path;
        m_player->SetVideoFile(path);
        const OpenResult r = m_player->OpenVideo();
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        m_player->AttachDisplay(&m_view);
    }
    void show(int n) { m_player->PlayFrames(m_path, QString::number(n), QString::number(n)); }
    void play(int from) { m_player->PlayFrames(m_path, QString::number(from), m_player->QueryLength()); }
    std::int64_t drawn() { return readFrameNumber(m_view.grab().toImage()); }
    void expectStandingOn(std::int32_t frame)
    {
        EXPECT_TRUE(waitFor([&] {
            return !m_player->isPlaying() && m_player->GetVideoPosition() == frame && m_view.shownFrame() == frame;
        })) << "expected " << frame << ", at " << m_player->GetVideoPosition();
        EXPECT_EQ(drawn(), frame);
    }

    VideoView m_view;
    RecordingSound* m_sound = nullptr;
    std::unique_ptr<FfmpegPlayer> m_player;
    QString m_path;
};

TEST_F(PlaybackTest, aBackStepAcrossAGroupStartAfterAPauseComesFromTheCache)
{
    const QString path = makeNumberedVideo(VideoKind::H264Mp4, fixtureDir().path(), 300); // long groups
    FrameSource index;
    ASSERT_FALSE(index.open(path));
    const std::int32_t group = index.groupStart(299); // the start of the last group
    ASSERT_GT(group, 20);
    ASSERT_LT(group, 290);

    open(path);
    play(group + 2);
    ASSERT_TRUE(waitFor([&] { return m_player->GetVideoPosition() >= group + 6; }));
    m_player->PauseVideo();
    const std::int32_t paused = m_player->GetVideoPosition();
    expectStandingOn(paused);
    ASSERT_TRUE(waitFor([&] { return m_player->backgroundIdle(); }));

    const std::uint64_t misses = m_player->cacheMisses();
    for (std::int32_t n = paused - 1; n >= group - 10; --n) {
        show(n);
        expectStandingOn(n);
    }
    EXPECT_EQ(m_player->cacheMisses(), misses) << "a back step had to decode";
    m_player->StepVideo(); // forward steps still work from here
    expectStandingOn(group - 9);
}

TEST(BackgroundDecoder, aNewAimOrACancelStopsTheWorkAfterTheFrameInHand)
{
    const QString path = makeNumberedVideo(VideoKind::H264Mp4, fixtureDir().path(), 300);
    ASSERT_FALSE(path.isEmpty());
    for (const bool cancel : { false, true }) {
        auto cache = std::make_shared<FrameCache>(std::make_unique<FrameSource>());
        ASSERT_FALSE(cache->source().open(path));
        cache->setOutputSize(176, 120);
        BackgroundDecoder background(cache, path);
        std::mutex lock;
        std::vector<std::int32_t> kept;
        background.setFrameHook([&](std::int32_t n) {
            const std::lock_guard guard(lock);
            kept.push_back(n);
            if (kept.size() == 1) { // the first frame for 299: the request for another comes now
                if (cancel)
                    background.cancel();
                else
                    background.standOn(40);
            }
        });
        background.standOn(299);
        ASSERT_TRUE(waitFor([&] { return background.idle(); }));
        const std::lock_guard guard(lock);
        ASSERT_FALSE(kept.empty());
        const std::int32_t group = cache->source().groupStart(298);
        ASSERT_GT(group, 40);
        EXPECT_EQ(kept.front(), group); // the group of the frame before 299, from its start
        for (std::size_t i = 1; i < kept.size(); ++i)
            EXPECT_LT(kept[i], 40) << "kept frame " << kept[i] << " for the old aim";
        if (cancel)
            EXPECT_EQ(kept.size(), 1u);
        else
            EXPECT_EQ(kept.size(), 41u); // 0..39, and the first of the old aim's
        EXPECT_FALSE(cache->contains(group + 1));
    }
}

TEST_F(PlaybackTest, reportedFramesAdvanceAtTheSpeedChosenAndStayExactWhenPaused)
{
    open(makeNumberedVideo(VideoKind::Mpeg2Program, fixtureDir().path(), 400));
    const double fps = 30000.0 / 1001;
    for (const double speed : { 2.0, 0.5 }) {
        m_player->SetSpeed(speed);
        show(10);
        expectStandingOn(10);
        play(10);
        ASSERT_TRUE(waitFor([&] { return m_player->GetVideoPosition() > 12; }));
        // Measured from report to report: the frames due move at speed × the frame rate.
        std::vector<std::pair<qint64, std::int32_t>> seen;
        QElapsedTimer clock;
        clock.start();
        const auto connection = QObject::connect(m_player.get(), &MediaPlayer::PositionReport, [&] {
            seen.emplace_back(clock.elapsed(), m_player->GetVideoPosition());
            EXPECT_EQ(drawn(), m_player->GetVideoPosition()); // drawn == reported at every speed
        });
        settle(1500);
        QObject::disconnect(connection);
        ASSERT_GE(seen.size(), 10u);
        const double seconds = (seen.back().first - seen.front().first) / 1000.0;
        const double frames = seen.back().second - seen.front().second;
        // Within a report interval (0.1 s) at each end, and a frame.
        EXPECT_NEAR(frames, seconds * fps * speed, 2 * 0.1 * fps * speed + 1) << "at speed " << speed;
        m_player->PauseVideo();
        const std::int32_t paused = m_player->GetVideoPosition();
        expectStandingOn(paused);
        m_player->StepVideo(); // a step is one frame at any speed
        expectStandingOn(paused + 1);
    }
    EXPECT_TRUE(m_sound->streams.empty()) << "sound played at a speed other than 1";
}

TEST_F(PlaybackTest, soundAtOneTimesIsTheFilesSoundFromTheFrameReported)
{
    open(videoWithSound(150));
    show(45);
    expectStandingOn(45);
    play(45);
    ASSERT_TRUE(waitFor([&] { return m_player->isSounding(); }));
    std::vector<std::pair<std::int32_t, double>> reports; // frame reported, sound clock then
    const auto connection = QObject::connect(m_player.get(), &MediaPlayer::PositionReport,
        [&] { reports.emplace_back(m_player->GetVideoPosition(), m_sound->playedSeconds()); });
    settle(1200);
    QObject::disconnect(connection);
    m_player->PauseVideo();
    EXPECT_FALSE(m_sound->playing);

    ASSERT_EQ(m_sound->streams.size(), 1u);
    const RecordingSound::Stream& s = m_sound->streams.front();
    EXPECT_EQ(s.rate, kSampleRate);
    EXPECT_EQ(s.channels, 1);
    ASSERT_GT(s.samples.size(), static_cast<std::size_t>(kSampleRate / 2));
    const double start = *m_player->FrameTime(45);
    // Every sample is the file's own at the time of frame 45 plus its place in the stream.
    for (std::size_t i = 0; i < s.samples.size(); i += 97)
        ASSERT_NEAR(secondsOf(s.samples[i]), start + double(i) / kSampleRate, 0.001) << "sample " << i;
    // The pictures follow the sound: the frame reported is the one due at the sound's clock.
    ASSERT_GE(reports.size(), 5u);
    for (const auto& [frame, played] : reports)
        EXPECT_NEAR(*m_player->FrameTime(frame), start + played, 0.1) << "frame " << frame;
}

TEST_F(PlaybackTest, muteAndOtherSpeedsPlayNoSoundAndTheFramesStayExact)
{
    open(videoWithSound(150));
    QSignalSpy notes(m_player.get(), &MediaPlayer::SoundNote);
    m_player->SetMuted(true);
    play(0);
    ASSERT_TRUE(waitFor([&] { return m_player->GetVideoPosition() > 20; }));
    EXPECT_TRUE(m_sound->streams.empty());
    m_player->SetMuted(false); // sound comes in where the pictures stand
    ASSERT_TRUE(waitFor([&] { return m_player->isSounding(); }));
    ASSERT_EQ(m_sound->streams.size(), 1u);
    const double at = secondsOf(m_sound->streams.back().samples.front());
    EXPECT_GT(at, *m_player->FrameTime(20));
    m_player->SetSpeed(2.0); // and goes at once at another speed
    EXPECT_FALSE(m_sound->playing);
    EXPECT_FALSE(m_player->isSounding());
    m_player->PauseVideo();
    expectStandingOn(m_player->GetVideoPosition());
    EXPECT_EQ(notes.count(), 0);
}

TEST_F(PlaybackTest, noSoundInTheFileOrNoDeviceIsSilentWithOneNote)
{
    const QString silent = makeNumberedVideo(VideoKind::Mpeg2Program, fixtureDir().path(), 400);
    const QString withSound = videoWithSound(150);
    struct Case {
        const char* name;
        QString path;
        QString refuse; // the output's answer to start
        const char* note;
    } cases[] = {
        { "no sound in the file", silent, {}, "Playing without sound: the video has no sound." },
        { "no sound device", withSound, QStringLiteral("no sound device"), "Playing without sound: no sound device." },
    };
    for (const Case& c : cases) {
        m_sound->refuse = c.refuse;
        open(c.path);
        QSignalSpy notes(m_player.get(), &MediaPlayer::SoundNote);
        for (int round = 0; round < 2; ++round) { // a second play gives no second note
            play(10);
            ASSERT_TRUE(waitFor([&] { return m_player->GetVideoPosition() > 15; })) << c.name;
            m_player->PauseVideo();
            expectStandingOn(m_player->GetVideoPosition());
        }
        ASSERT_EQ(notes.count(), 1) << c.name;
        EXPECT_EQ(notes.front().front().toString(), QString::fromUtf8(c.note)) << c.name;
        EXPECT_TRUE(m_sound->streams.empty()) << c.name;
    }
}

TEST_F(PlaybackTest, damagedSoundNeverStopsThePictures)
{
    const struct {
        const char* name;
        QStringList sound;
        bool exact; // samples that come are the file's own (missing ones are silence)
    } cases[] = {
        { "every third packet lost", { "-c:a", "pcm_s16le", "-bsf:a", "noise=dropamount=3" }, true },
        { "bytes damaged", { "-c:a", "mp2", "-b:a", "64k", "-bsf:a", "noise=amount=8" }, false },
    };
    for (const auto& c : cases) {
        open(videoWithSound(90, c.sound, QString::fromLatin1(c.name).replace(u' ', u'_')));
        m_sound->streams.clear();
        m_player->PlayFrames(m_path, "5", "60");
        expectStandingOn(60);
        ASSERT_EQ(m_sound->streams.size(), 1u) << c.name;
        const auto& samples = m_sound->streams.front().samples;
        EXPECT_GT(samples.size(), static_cast<std::size_t>(kSampleRate)) << c.name;
        if (!c.exact)
            continue;
        const double start = *m_player->FrameTime(5);
        int silent = 0;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            if (samples[i] == 0) {
                ++silent;
                continue;
            }
            ASSERT_NEAR(secondsOf(samples[i]), start + double(i) / kSampleRate, 0.001) << c.name << " sample " << i;
        }
        EXPECT_GT(silent, kSampleRate / 10) << c.name << ": the lost packets are silence";
    }
}

TEST(PlayerWithoutSoundOutput, playsSilentlyWithOneNote)
{
    VideoView view;
    view.resize(320, 240);
    FfmpegPlayer player; // as on a machine without a sound device
    QSignalSpy notes(&player, &MediaPlayer::SoundNote);
    player.SetVideoFile(videoWithSound(150));
    ASSERT_TRUE(player.OpenVideo().ok);
    player.AttachDisplay(&view);
    player.PlayFrames(player.GetVideoFile(), "0", "40");
    ASSERT_TRUE(waitFor([&] { return !player.isPlaying() && player.GetVideoPosition() == 40; }));
    ASSERT_EQ(notes.count(), 1);
    EXPECT_EQ(notes.front().front().toString(), QStringLiteral("Playing without sound: no sound device."));
}

TEST(QtSoundOutput, playsOrSaysWhyItCannotWithoutStopping)
{
    // CI has no sound device: start says so. Where there is one, a short stream plays and stops.
    QtSoundOutput out;
    out.setVolume(0.0);
    const QString refused = out.start(kSampleRate, 1);
    if (!refused.isEmpty()) {
        EXPECT_EQ(out.room(), 0);
        EXPECT_EQ(out.playedSeconds(), 0.0);
        return;
    }
    const std::vector<std::int16_t> silence(kSampleRate / 10, 0);
    EXPECT_GE(out.write(silence.data(), static_cast<std::int64_t>(silence.size())), 0);
    EXPECT_GE(out.playedSeconds(), 0.0);
    out.stop();
}

} // namespace
