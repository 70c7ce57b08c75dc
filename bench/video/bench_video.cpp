// Speed of frame-exact video access on two-minute videos: open with the exact count, exact seeks,
// forward and back steps, 1x playback and decoding throughput, beside the ffmpeg tools' figures
// and, when mpv is installed, beside mpv's exact seeks and back steps on the same frames.
// Prints "name: value unit" lines. The videos are made once and kept in the cache folder
// (first argument, or the build folder's bench-video-cache).
#include "gaze/gazeatframe.h"
#include "mpvpeer.h"
#include "windowplay.h"
#include "shell/gazepainter.h"
#include "video/backgrounddecoder.h"
#include "video/ffmpegplayer.h"
#include "video/framecache.h"
#include "video/framesource.h"
#include "video/proxybuilder.h"
#include "video/videoview.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <utility>
#include <vector>

using namespace rira;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kFrames = 3600; // two minutes at 29.97 frames per second
constexpr int kDisplayWidth = 640;
constexpr int kDisplayHeight = 360;

struct VideoSpec {
    const char* name;
    int width;
    int height;
    const char* noise;
    QStringList codec;
    const char* file;
};

// The parts of the benchmark to run, from RIRA_BENCH_PARTS (a comma-separated list of open, hour
// (a one-hour copy of the file opened), seek, steps, mpv, proxy, play, fastplay (2x and 4x only),
// decode); all of them when it is not set.
bool wanted(const char* part)
{
    const QByteArray parts = qgetenv("RIRA_BENCH_PARTS");
    return parts.isEmpty() || parts.split(',').contains(QByteArray(part));
}

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

void print(const QString& video, const char* what, double value, const char* unit)
{
    std::printf("video_%s_%s: %.3f %s\n", qPrintable(video), what, value, unit);
    std::fflush(stdout);
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * (v.size() - 1) + 0.5))];
}

// Wall time of a command, in ms; -1 when it fails.
double runTimed(const QString& program, const QStringList& args, QByteArray* output = nullptr)
{
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return -1;
    if (output)
        *output = p.readAllStandardOutput();
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

QString makeVideo(const VideoSpec& spec, const QString& dir)
{
    const QString path = QDir(dir).filePath(spec.file);
    if (QFileInfo(path).size() > 0)
        return path;
    // The numbered bars are drawn small and scaled up: the same pattern, made quickly.
    const QString pattern = QStringLiteral("color=c=black:size=16x2:rate=30000/1001,"
                                           "geq=lum='if(bitand(N\\,pow(2\\,X)),235,16)':cb=128:cr=128,"
                                           "scale=%1:%2:flags=neighbor,noise=%3")
                                .arg(spec.width)
                                .arg(spec.height)
                                .arg(spec.noise);
    std::fprintf(stderr, "making %s (takes minutes)...\n", qPrintable(path));
    QStringList args { "-hide_banner", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", pattern,
        "-frames:v", QString::number(kFrames) };
    args += spec.codec;
    args += path + ".part";
    if (runTimed("ffmpeg", args) < 0)
        return {};
    QFile::remove(path);
    QFile::rename(path + ".part", path);
    return path;
}

std::int64_t shownNumber(const Frame& f)
{
    std::int64_t n = 0;
    for (int bar = 0; bar < 16; ++bar) {
        const int x = static_cast<int>((bar + 0.5) * f.width / 16);
        const std::uint8_t* px = f.data.data() + static_cast<std::size_t>(f.height / 2) * f.pitch + x * 4;
        const int gray = (px[0] + px[1] + px[2]) / 3;
        if (gray > 128)
            n |= std::int64_t(1) << bar;
    }
    return n;
}

// The proxy of a video: made from the exact sequential decode (timed, per minute of source), then
// the frames of `seekTargets` shown from it at display size. Returns the seek times (empty when the
// video gets no proxy).
std::vector<double> benchProxy(
    const QString& name, const QString& path, const std::vector<int>& seekTargets, double exactSeekMedian)
{
    QTemporaryDir folder;
    ProxyOptions options;
    options.folder = folder.path();
    const auto t0 = Clock::now();
    const ProxyBuild made = findOrMakeProxy(path, options);
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    if (!made.ok) {
        std::fprintf(stderr, "%s: no proxy: %s\n", qPrintable(name), qPrintable(made.why));
        return {};
    }
    FrameSource s;
    s.open(path);
    const double period = s.frameTime(1) - s.frameTime(0);
    const double sourceMinutes = (s.frameTime(s.frameCount() - 1) - s.frameTime(0) + period) / 60.0;
    print(name, "proxy_build_per_source_minute", seconds / sourceMinutes, "s");
    print(name, "proxy_size_per_source_minute", static_cast<double>(made.bytes) / (1 << 20) / sourceMinutes,
        "MiB");

    auto reader = ProxyReader::open(made.path, SourceIdentity::of(path), s.frameCount());
    std::vector<double> t;
    int wrong = 0;
    for (int n : seekTargets) {
        const auto t1 = Clock::now();
        const FrameResult r = reader->getFrame(n, kDisplayWidth, kDisplayHeight);
        t.push_back(ms(Clock::now() - t1));
        if (!r.frame || r.frame->number != n || shownNumber(*r.frame) != n)
            ++wrong;
    }
    print(name, "proxy_seek_median", percentile(t, 0.5), "ms");
    print(name, "proxy_seek_p95", percentile(t, 0.95), "ms");
    print(name, "proxy_frames_not_exact", wrong, "frames");
    std::vector<double> steps; // forward steps within the proxy, for its cost per picture
    for (int n = 1000; n < 1100; ++n) {
        const auto t1 = Clock::now();
        reader->getFrame(n, kDisplayWidth, kDisplayHeight);
        steps.push_back(ms(Clock::now() - t1));
    }
    print(name, "proxy_decode_per_frame", percentile(steps, 0.5), "ms");
    reader.reset();

    // The player itself, drawing into a view at display size: the time from the command until
    // the frame asked for is drawn (from the proxy), and until its exact picture replaces it; and
    // the same seeks in a player without a proxy, until the exact picture is drawn.
    struct PlayerSeeks {
        bool ok = false;
        std::vector<double> shown;
        std::vector<double> exact;
        int wrongShown = 0;
        double fromProxy = 0;
    };
    auto playerSeeks = [&](bool withProxy) {
        PlayerSeeks r;
        VideoView view;
        view.resize(kDisplayWidth, kDisplayHeight);
        FfmpegPlayer player;
        if (withProxy)
            player.setProxyOptions(options);
        player.SetVideoFile(path);
        if (!player.OpenVideo().ok)
            return r;
        player.AttachDisplay(&view);
        auto until = [](const std::function<bool()>& done) {
            const auto give = Clock::now() + std::chrono::seconds(20);
            while (!done() && Clock::now() < give) {
                QCoreApplication::processEvents(QEventLoop::AllEvents);
                std::this_thread::sleep_for(
                    std::chrono::microseconds(200)); // leaves the processors to the work
            }
            return done();
        };
        if (withProxy && !until([&] { return player.proxyReady(); })) {
            std::fprintf(stderr, "%s: the player found no proxy: %s\n", qPrintable(name),
                qPrintable(player.proxyProblem()));
            return r;
        }
        for (int n : seekTargets) {
            const auto t1 = Clock::now();
            player.PlayFrames(path, QString::number(n), QString::number(n));
            until([&] { return view.shownFrame() == n; });
            r.shown.push_back(ms(Clock::now() - t1));
            if (player.GetVideoPosition() != n)
                ++r.wrongShown;
            until([&] { return view.shownFrame() == n && !player.showingProxy(); });
            r.exact.push_back(ms(Clock::now() - t1));
            if (player.GetVideoPosition() != n)
                ++r.wrongShown;
        }
        r.fromProxy = static_cast<double>(player.proxyFramesShown());
        r.ok = true;
        return r;
    };
    const PlayerSeeks without = playerSeeks(false);
    const PlayerSeeks with = playerSeeks(true);
    if (!without.ok || !with.ok)
        return {};
    const double exact = percentile(with.exact, 0.5);
    print(name, "player_seek_shown_median", percentile(with.shown, 0.5), "ms");
    print(name, "player_seek_shown_p95", percentile(with.shown, 0.95), "ms");
    print(name, "player_seek_exact_picture_median", exact, "ms");
    print(name, "player_seek_without_proxy_median", percentile(without.exact, 0.5), "ms");
    // The exact picture after a seek shown from the proxy, against the same seeks in the player
    // without a proxy and against them decoded by the frame source alone (exact_seek_median).
    print(name, "player_seek_exact_picture_vs_without_proxy", exact / percentile(without.exact, 0.5), "x");
    print(name, "player_seek_exact_picture_vs_exact_seek", exact / exactSeekMedian, "x");
    print(name, "player_seek_frames_from_proxy", with.fromProxy, "frames");
    print(name, "player_seek_reported_not_exact", without.wrongShown + with.wrongShown, "frames");
    return with.shown;
}

// Median wall time of opening `path` with the exact count and of ffprobe's packet count, three
// times each in turn (both with the file cached); false when either fails.
bool openBesideProbe(const QString& name, const QString& path, int frames, double& ours, double& probe)
{
    const QStringList probeArgs { "-v", "error", "-count_packets", "-select_streams", "v:0", "-show_entries",
        "stream=nb_read_packets", "-of", "csv=p=0", path };
    runTimed("ffprobe", probeArgs); // brings the file into the cache
    std::vector<double> probeTimes;
    std::vector<double> openTimes;
    QByteArray probeOut;
    for (int i = 0; i < 3; ++i) {
        probeTimes.push_back(runTimed("ffprobe", probeArgs, &probeOut));
        FrameSource s;
        const auto t0 = Clock::now();
        if (FrameError e = s.open(path)) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(name), qPrintable(e.message));
            return false;
        }
        openTimes.push_back(ms(Clock::now() - t0));
        if (s.frameCount() != frames)
            std::fprintf(
                stderr, "%s: counted %d frames, made %d\n", qPrintable(name), s.frameCount(), frames);
    }
    std::fprintf(stderr, "%s: ffprobe counts %s", qPrintable(name), probeOut.constData());
    ours = percentile(openTimes, 0.5);
    probe = percentile(probeTimes, 0.5);
    return probe > 0;
}

// A one-hour file: the two-minute one thirty times over, its packets copied (no encoding).
void benchHourOpen(const QString& name, const QString& path)
{
    const QFileInfo source(path);
    const QString hour = source.dir().filePath(source.completeBaseName() + QStringLiteral("_hour.mp4"));
    if (QFileInfo(hour).size() == 0) {
        QTemporaryFile list;
        if (!list.open())
            return;
        for (int i = 0; i < 30; ++i)
            list.write(
                QStringLiteral("file '%1'\n")
                    .arg(source.absoluteFilePath().replace(QStringLiteral("'"), QStringLiteral("'\\''")))
                    .toUtf8());
        list.flush();
        std::fprintf(stderr, "making %s...\n", qPrintable(hour));
        if (runTimed("ffmpeg",
                { "-hide_banner", "-nostdin", "-v", "error", "-y", "-f", "concat", "-safe", "0", "-i",
                    list.fileName(), "-c", "copy", "-f", "mp4", hour + ".part" })
            < 0)
            return;
        QFile::remove(hour);
        QFile::rename(hour + ".part", hour);
    }
    double ours = 0;
    double probe = 0;
    if (!openBesideProbe(name + QStringLiteral("_hour"), hour, 30 * kFrames, ours, probe))
        return;
    print(name, "hour_open_with_exact_count", ours, "ms");
    print(name, "hour_ffprobe_count_packets", probe, "ms");
    print(name, "hour_open_vs_ffprobe", ours / probe, "x");
}

void benchVideo(const QString& name, const QString& path)
{
    // Open with the exact count, beside ffprobe's packet count (both with the file cached).
    if (wanted("open")) {
        double ours = 0;
        double probe = 0;
        if (!openBesideProbe(name, path, kFrames, ours, probe))
            return;
        print(name, "open_with_exact_count", ours, "ms");
        print(name, "ffprobe_count_packets", probe, "ms");
        print(name, "open_vs_ffprobe", ours / probe, "x");
    }
    if (wanted("hour") && path.endsWith(QStringLiteral(".mp4")))
        benchHourOpen(name, path);

    std::mt19937 random(11);
    std::uniform_int_distribution<int> anyFrame(0, kFrames - 1);
    int mismatches = 0;
    auto mismatch = [&](int n, const FrameResult& r) {
        ++mismatches;
        std::fprintf(stderr, "%s: asked for frame %d, got %lld %s\n", qPrintable(name), n,
            r.frame ? static_cast<long long>(shownNumber(*r.frame)) : -1LL, qPrintable(r.error.message));
    };

    std::vector<int> seekTargets; // the same frames are asked of mpv afterwards
    std::vector<int> backRunStarts;
    std::vector<double> ourSeeks;
    std::vector<double> ourBackSteps;
    if (wanted("seek") || wanted("proxy") || wanted("steps")) { // Exact random seeks.
        FrameSource s;
        s.open(path);
        s.setOutputSize(kDisplayWidth, kDisplayHeight);
        std::vector<double> t;
        for (int i = 0; i < 40; ++i) {
            const int n = anyFrame(random);
            seekTargets.push_back(n);
            const auto t0 = Clock::now();
            const FrameResult r = s.getFrame(n);
            t.push_back(ms(Clock::now() - t0));
            if (!r.frame || shownNumber(*r.frame) != n)
                mismatch(n, r);
        }
        print(name, "exact_seek_median", percentile(t, 0.5), "ms");
        print(name, "exact_seek_p95", percentile(t, 0.95), "ms");
        ourSeeks = t;
    }

    const auto shared = std::make_shared<FrameCache>(std::make_unique<FrameSource>());
    FrameCache& cache = *shared;
    cache.source().open(path);
    cache.setOutputSize(kDisplayWidth, kDisplayHeight);
    // One step to frame n through the cache: its time goes into `times`, a wrong frame is counted.
    auto step = [&](int n, std::vector<double>& times) {
        const auto t0 = Clock::now();
        const FrameResult r = cache.getFrame(n);
        times.push_back(ms(Clock::now() - t0));
        if (!r.frame || shownNumber(*r.frame) != n)
            mismatch(n, r);
    };
    // Runs of 50 forward steps, one at a time, each from a random place.
    auto forwardRuns = [&](int runs, std::vector<double>& times) {
        for (int run = 0; run < runs; ++run) {
            const int start = anyFrame(random) % (kFrames - 60);
            cache.getFrame(start);
            for (int n = start + 1; n <= start + 50; ++n)
                step(n, times);
        }
    };
    if (wanted("steps")) {
        { // Forward steps.
            std::vector<double> t;
            forwardRuns(6, t);
            print(name, "forward_step_median", percentile(t, 0.5), "ms");
            print(name, "forward_step_p95", percentile(t, 0.95), "ms");
        }
        { // The same, while a proxy is being made in the background (on idle time only).
            QTemporaryDir folder;
            ProxyOptions options;
            options.folder = folder.path();
            ProxyBuilder building(path, kFrames, options);
            std::vector<double> t;
            forwardRuns(3, t);
            print(name, "forward_step_while_proxy_made_median", percentile(t, 0.5), "ms");
            print(name, "forward_step_while_proxy_made_p95", percentile(t, 0.95), "ms");
        }
        { // Runs of 30 back steps from a random place reached by a seek, as the player makes them:
            // while it stands on a frame, the background decoder fills the frames before it (the
            // analyst looks at the frame first: the run starts once that work is done, and the time
            // it took is printed); every step cancels that work and sets it on the new frame.
            BackgroundDecoder background(shared, path);
            std::vector<double> t;
            std::vector<double> seek;
            std::vector<double> fill;
            for (int run = 0; run < 8; ++run) {
                const int start = 31 + anyFrame(random) % (kFrames - 31);
                backRunStarts.push_back(start);
                background.cancel();
                step(start, seek);
                const auto f0 = Clock::now();
                background.standOn(start);
                while (!background.idle())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                fill.push_back(ms(Clock::now() - f0));
                for (int n = start - 1; n >= start - 30; --n) {
                    background.cancel();
                    step(n, t);
                    background.standOn(n);
                }
            }
            print(name, "back_step_median", percentile(t, 0.5), "ms");
            print(name, "back_step_p95", percentile(t, 0.95), "ms");
            print(name, "back_step_max", percentile(t, 1.0), "ms");
            // The seek that starts each run also keeps the second of frames before its target.
            print(name, "seek_keeping_frames_before_median", percentile(seek, 0.5), "ms");
            print(name, "background_fill_before_run_median", percentile(fill, 0.5), "ms");
            print(name, "background_fill_before_run_max", percentile(fill, 1.0), "ms");
            ourBackSteps = t;
        }
        { // Runs of 30 back steps right after three seconds of playing, as when the analyst pauses on
            // a fixation and steps back to where it began.
            std::vector<double> t;
            for (int run = 0; run < 8; ++run) {
                const int start = anyFrame(random) % (kFrames - 90);
                for (int n = start; n < start + 90; ++n)
                    cache.getFrame(n, FrameCache::Access::Playing);
                for (int n = start + 88; n >= start + 59; --n)
                    step(n, t);
            }
            print(name, "back_step_after_play_median", percentile(t, 0.5), "ms");
            print(name, "back_step_after_play_max", percentile(t, 1.0), "ms");
        }
    }

    { // mpv on the same frames, through its JSON IPC: exact seeks, and the same runs of back steps.
        const MpvFigures mpv
            = wanted("mpv") ? measureMpv(path, seekTargets, backRunStarts, 30) : MpvFigures {};
        if (mpv.ok) {
            auto mean = [](const std::vector<double>& v) {
                double sum = 0;
                for (double x : v)
                    sum += x;
                return v.empty() ? 0.0 : sum / v.size();
            };
            print(name, "mpv_exact_seek_median", percentile(mpv.seeks, 0.5), "ms");
            print(name, "mpv_exact_seek_p95", percentile(mpv.seeks, 0.95), "ms");
            print(name, "mpv_back_step_median", percentile(mpv.backSteps, 0.5), "ms");
            print(name, "mpv_back_step_max", percentile(mpv.backSteps, 1.0), "ms");
            print(name, "seek_vs_mpv", percentile(ourSeeks, 0.5) / percentile(mpv.seeks, 0.5), "x");
            // Back steps: the mean over the same runs (the medians of ours are 0).
            print(name, "back_step_vs_mpv", mean(ourBackSteps) / mean(mpv.backSteps), "x");
        } else {
            std::fprintf(stderr, "%s: mpv not measured: %s\n", qPrintable(name), qPrintable(mpv.why));
        }
        // The same seeks in the player with the proxy ready: the frame is drawn from the proxy, its
        // exact picture follows.
        const std::vector<double> proxySeeks = wanted("proxy")
            ? benchProxy(name, path, seekTargets, percentile(ourSeeks, 0.5))
            : std::vector<double> {};
        if (mpv.ok && !proxySeeks.empty())
            print(name, "seek_with_proxy_vs_mpv", percentile(proxySeeks, 0.5) / percentile(mpv.seeks, 0.5),
                "x");
    }

    if (wanted("steps")) { // Steps through the last frames, where reading meets the end of the file.
        FrameCache tail(std::make_unique<FrameSource>());
        tail.source().open(path);
        tail.setOutputSize(kDisplayWidth, kDisplayHeight);
        const int count = tail.source().frameCount();
        std::vector<double> t;
        tail.getFrame(count - 40);
        for (int n = count - 39; n < count; ++n) {
            const auto t0 = Clock::now();
            const FrameResult r = tail.getFrame(n);
            t.push_back(ms(Clock::now() - t0));
            if (!r.frame || shownNumber(*r.frame) != n)
                mismatch(n, r);
        }
        print(name, "last_frames_step_median", percentile(t, 0.5), "ms");
        print(name, "last_frames_step_max", percentile(t, 1.0), "ms");
    }
    print(name, "frames_not_exact", mismatches, "frames");

    // Playback driven by a steady clock run at `speed`: the frame due is decoded, later frames wait
    // for their time, frames whose time passed while decoding are skipped (and counted). Returns
    // the frames skipped as a percentage of those due, and per minute played.
    // With `gaze`, each frame shown also has its gaze looked up and painted as the window's overlay
    // paints it (200 Hz samples over the whole video), on a thread of its own as the window paints
    // on its own thread while the player decodes: the newest frame shown is painted, once.
    struct Skipped {
        double percent;
        double perMinute;
    };
    auto playAt = [&](double speed, double seconds, bool gaze = false) {
        FrameCache play(std::make_unique<FrameSource>());
        play.source().open(path);
        play.setOutputSize(kDisplayWidth, kDisplayHeight);
        const FrameSource& s = play.source();
        GazeRecording recording;
        std::optional<GazeFrameMapping> mapping;
        std::mutex paintLock;
        std::condition_variable paintWake;
        std::int32_t toPaint = -1; // -2: stop
        std::thread painter;
        if (gaze) {
            const double length = s.frameTime(s.frameCount() - 1);
            for (std::int64_t k = 0; k <= static_cast<std::int64_t>(length * 200); ++k) {
                const double t = static_cast<double>(k) / 200;
                recording.samples.push_back(
                    { t, 0.5 + 0.4 * std::sin(t), 0.5 + 0.3 * std::cos(t / 3), 0.9, true });
            }
            GazeMappingSettings settings;
            for (std::int32_t f = 0; f < s.frameCount(); ++f)
                settings.videoFrameTimes.push_back(s.frameTime(f));
            mapping.emplace(recording, settings);
            painter = std::thread([&] {
                QImage overlay(kDisplayWidth, kDisplayHeight, QImage::Format_ARGB32_Premultiplied);
                overlay.fill(Qt::black);
                for (;;) {
                    std::int32_t frame = -1;
                    {
                        std::unique_lock lock(paintLock);
                        paintWake.wait(lock, [&] { return toPaint != -1; });
                        frame = std::exchange(toPaint, -1);
                    }
                    if (frame == -2)
                        return;
                    QPainter p(&overlay);
                    PaintGaze(p, GazeForFrame(recording, {}, *mapping, frame, {}), overlay.size());
                }
            });
        }
        const int first = 100;
        play.getFrame(first);
        std::int32_t shown = first;
        std::int64_t skipped = 0;
        const auto start = Clock::now();
        const double base = s.frameTime(first);
        for (;;) {
            const double now = base + speed * std::chrono::duration<double>(Clock::now() - start).count();
            if (now - base >= seconds * speed)
                break;
            const std::int32_t due = s.frameAtTime(now);
            const std::int32_t next = std::max(shown + 1, due);
            if (next >= s.frameCount())
                break;
            play.getFrame(next, FrameCache::Access::Playing);
            if (gaze) {
                {
                    const std::lock_guard lock(paintLock);
                    toPaint = next;
                }
                paintWake.notify_one();
            }
            const auto dueAt = start
                + std::chrono::duration_cast<Clock::duration>(
                    std::chrono::duration<double>((s.frameTime(next) - base) / speed));
            std::this_thread::sleep_until(dueAt);
            skipped += next - shown - 1;
            shown = next;
        }
        const double played = std::chrono::duration<double>(Clock::now() - start).count();
        if (painter.joinable()) {
            {
                const std::lock_guard lock(paintLock);
                toPaint = -2;
            }
            paintWake.notify_one();
            painter.join();
        }
        const double framesDue = speed * played * (s.frameCount() - 1) / s.frameTime(s.frameCount() - 1);
        return Skipped { 100.0 * skipped / framesDue, skipped * 60.0 / played };
    };
    if (wanted("play"))
        print(name, "playback_1x_skipped_per_minute", playAt(1.0, 60).perMinute, "frames");
    if (wanted("play") || wanted("fastplay")) {
        print(name, "playback_2x_skipped", playAt(2.0, 15).percent, "%");
        // 4x without and with the gaze shown take turns, five of each, and their medians are
        // printed: no more frames may be skipped with the gaze than without it.
        std::vector<double> plain;
        std::vector<double> withGaze;
        for (int round = 0; round < 5; ++round) {
            plain.push_back(playAt(4.0, 10).percent);
            withGaze.push_back(playAt(4.0, 10, true).percent);
            std::fprintf(stderr, "%s: 4x, round %d: %.3f %% skipped, %.3f %% with gaze\n", qPrintable(name),
                round + 1, plain.back(), withGaze.back());
        }
        print(name, "playback_4x_skipped", percentile(plain, 0.5), "%");
        print(name, "playback_4x_with_gaze_skipped", percentile(withGaze, 0.5), "%");
        // The same through the whole viewer: the real player, its picture, and the window's gaze
        // overlay drawn on the window's thread while the player decodes on its own. Runs without
        // and with the gaze take turns, five of each, and their medians are printed: a slower
        // stretch of the machine then falls on both rather than on whichever ran during it.
        std::vector<double> without;
        std::vector<double> with;
        for (int round = 0; round < 5; ++round) {
            for (const bool gaze : { false, true }) {
                const auto skipped = bench::WindowPlaybackSkippedPercent(path, 4.0, 10, gaze);
                if (!skipped) {
                    std::fprintf(stderr, "%s: the viewer could not play the video\n", qPrintable(name));
                    continue;
                }
                std::fprintf(stderr, "%s: window 4x%s, round %d: %.3f %% skipped\n", qPrintable(name),
                    gaze ? " with gaze" : "", round + 1, *skipped);
                (gaze ? with : without).push_back(*skipped);
            }
        }
        if (!without.empty() && !with.empty()) {
            print(name, "window_playback_4x_skipped", percentile(without, 0.5), "%");
            print(name, "window_playback_4x_with_gaze_skipped", percentile(with, 0.5), "%");
        }
    }
    if (wanted("play") || wanted("fastplay") || wanted("gaze")) {
        // What the gaze adds to each frame drawn: its samples and trail looked up among the
        // video's 200 Hz gaze, and painted over a picture of the window's size.
        if (const auto us = bench::GazePaintMicrosecondsPerFrame(path))
            print(name, "gaze_lookup_and_paint_per_frame", *us, "us");
    }

    if (wanted("decode")) { // Throughput of decoding every picture, beside the ffmpeg command.
        // Ours and ffmpeg's take turns, three times each, and the medians are compared: a slower
        // stretch of the machine then falls on both rather than on whichever ran during it.
        // ffmpeg decodes with the same number of threads as ours (the command's own default
        // depends on the machine, and so may differ).
        const int threads = FrameSource::decodeThreads();
        FrameSource s;
        s.open(path);
        std::vector<double> ours;
        std::vector<double> theirs;
        for (int round = 0; round < 5; ++round) {
            const auto t0 = Clock::now();
            const int n = s.countByDecoding();
            ours.push_back(n / std::chrono::duration<double>(Clock::now() - t0).count());
            const double ff = runTimed("ffmpeg",
                { "-hide_banner", "-nostdin", "-v", "error", "-threads", QString::number(threads), "-i", path,
                    "-map", "0:v:0", "-f", "null", "-" });
            theirs.push_back(ff > 0 ? kFrames * 1000.0 / ff : 0);
        }
        const double oursMedian = percentile(ours, 0.5);
        const double theirsMedian = percentile(theirs, 0.5);
        print(name, "decode_threads_both", threads, "threads");
        print(name, "decode_all", oursMedian, "fps");
        print(name, "ffmpeg_decode_all", theirsMedian, "fps");
        print(name, "decode_all_vs_ffmpeg", theirsMedian > 0 ? oursMedian / theirsMedian : 0, "x");
        FrameSource t;
        t.open(path);
        t.setOutputSize(kDisplayWidth, kDisplayHeight);
        const auto t1 = Clock::now();
        for (int i = 0; i < 600; ++i)
            t.getFrame(i);
        print(name, "sequential_frames_at_display_size",
            600 / std::chrono::duration<double>(Clock::now() - t1).count(), "fps");
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The player's view is a widget: drawn off screen. Qt's own notes go to the error output, never
    // among the figures.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    QApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(RIRA_BENCH_CACHE);
    QDir().mkpath(dir);
    const VideoSpec specs[] = {
        { "1080p_h264", 1920, 1080, "alls=20:allf=t",
            { "-c:v", "libx264", "-preset", "veryfast", "-b:v", "8500k", "-maxrate", "9M", "-bufsize", "18M",
                "-bf", "3", "-g", "250", "-keyint_min", "250", "-sc_threshold", "0", "-pix_fmt", "yuv420p",
                "-f", "mp4" },
            "h264_1080p_3600.mp4" },
        { "sd_mpeg2_ps", 720, 480, "alls=10:allf=t",
            { "-c:v", "mpeg2video", "-b:v", "6M", "-maxrate", "9M", "-bufsize", "1835k", "-bf", "2", "-g",
                "15", "-f", "vob" },
            "mpeg2_sd_3600.mpg" },
    };
    const QByteArray only = qgetenv("RIRA_BENCH_ONLY"); // one video's name, to run it alone
    for (const VideoSpec& spec : specs) {
        if (!only.isEmpty() && only != spec.name)
            continue;
        const QString path = makeVideo(spec, dir);
        if (path.isEmpty()) {
            std::fprintf(stderr, "could not make the %s video\n", spec.name);
            return 1;
        }
        benchVideo(spec.name, path);
    }
    return 0;
}
