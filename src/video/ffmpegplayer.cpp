#include "ffmpegplayer.h"

#include "audiostream.h"
#include "backgrounddecoder.h"
#include "decodeworker.h"
#include "videoview.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <algorithm>
#include <cmath>
#include <thread>

namespace rira {

namespace {
    constexpr int kReportIntervalMs = 100;
    constexpr int kPlayTickMs = 4;
    // Sound queued ahead of the device: enough to ride over a slow tick of the event loop.
    constexpr double kSoundAheadSeconds = 0.25;
    // A sound output whose clock stands this long while it should play has stopped: the pictures
    // go on by the steady clock.
    constexpr double kSoundStallSeconds = 0.5;

    QImage imageOf(const std::shared_ptr<const Frame>& frame)
    {
        // The image borrows the frame's pixels and keeps the frame alive while it is used.
        auto* keep = new std::shared_ptr<const Frame>(frame);
        return QImage(
            frame->data.data(), frame->width, frame->height, frame->pitch, QImage::Format_RGB32,
            [](void* p) { delete static_cast<std::shared_ptr<const Frame>*>(p); }, keep);
    }
}

FfmpegPlayer::FfmpegPlayer(QObject* parent, std::unique_ptr<SoundOutput> sound)
    : MediaPlayer(parent)
    , m_worker(std::make_unique<DecodeWorker>())
    , m_sound(std::move(sound))
{
    m_results = new QSocketNotifier(m_worker->wakeDescriptor(), QSocketNotifier::Read, this);
    connect(m_results, &QSocketNotifier::activated, this, &FfmpegPlayer::onResults);

    m_reportTimer.setInterval(kReportIntervalMs);
    connect(&m_reportTimer, &QTimer::timeout, this, &MediaPlayer::PositionReport);
    m_playTimer.setTimerType(Qt::PreciseTimer);
    m_playTimer.setInterval(kPlayTickMs);
    connect(&m_playTimer, &QTimer::timeout, this, &FfmpegPlayer::onPlayTick);
}

FfmpegPlayer::~FfmpegPlayer()
{
    m_reportTimer.stop();
    m_playTimer.stop();
    stopSound();
    m_background.reset();
    stopProxy();
    m_worker->supersede(++m_requestId);
    m_worker.reset(); // its thread ends; the open video closes with it
}

void FfmpegPlayer::ConfigurePlayer()
{
    m_reportTimer.setInterval(kReportIntervalMs);
}

void FfmpegPlayer::SetVideoFile(const QString& path)
{
    m_fileSetting = path;
}

QString FfmpegPlayer::GetVideoFile() const
{
    return m_fileSetting;
}

void FfmpegPlayer::AttachDisplay(VideoView* view)
{
    if (m_view && m_view != view)
        m_view->clearFrame();
    m_view = view;
    if (!m_view || !m_open)
        return;
    // The frame reported is drawn at once (a video opened before its display was attached has it
    // at the source's size): the view scales it, until the picture at the display's size comes.
    if (m_picture)
        m_view->showFrame(imageOf(m_picture), m_picture->number);
    if (m_target >= 0)
        request(m_target);
}

void FfmpegPlayer::FitDisplay() { } // the view always scales the picture to its whole area

void FfmpegPlayer::UseFrameUnits() { } // positions are frames throughout

std::optional<double> FfmpegPlayer::FrameTime(std::int32_t frame) const
{
    if (!m_open || frame < 0 || frame >= static_cast<std::int32_t>(m_times.size()))
        return std::nullopt;
    return m_times[static_cast<std::size_t>(frame)];
}

QString FfmpegPlayer::QueryLength()
{
    return m_open ? QString::number(m_length) : QString();
}

std::int32_t FfmpegPlayer::GetVideoPosition()
{
    return m_open ? std::max(m_shown, 0) : 0;
}

std::uint64_t FfmpegPlayer::cacheMisses() const { return m_cache ? m_cache->misses() : 0; }

bool FfmpegPlayer::backgroundIdle() const { return !m_background || m_background->idle(); }

void FfmpegPlayer::closeCurrent()
{
    stopPlaying();
    m_reportTimer.stop();
    m_background.reset();
    stopProxy();
    m_worker->supersede(++m_requestId);
    m_inFlight = false;
    m_worker->setCache(nullptr);
    m_cache.reset();
    m_audio.reset();
    m_soundProblem.clear();
    m_soundNoted = false;
    if (m_view)
        m_view->clearFrame();
    m_picture.reset();
    m_open = false;
    m_openPath.clear();
    m_length = 0;
    m_shown = -1;
    m_target = 0;
    m_times.clear();
}

void FfmpegPlayer::CloseVideo()
{
    if (m_open)
        closeCurrent();
}

std::pair<int, int> FfmpegPlayer::outputSize() const
{
    // Pictures are decoded at the size they are drawn, never larger than the source.
    if (!m_view || m_view->width() <= 0 || m_view->height() <= 0)
        return { m_sourceWidth, m_sourceHeight };
    return { std::min(m_view->width(), m_sourceWidth), std::min(m_view->height(), m_sourceHeight) };
}

OpenResult FfmpegPlayer::OpenVideo(const OpenProgress& progress)
{
    OpenResult result;
    if (m_opening) {
        result.error = QStringLiteral("another video is being opened");
        return result;
    }
    const QString path = m_fileSetting;
    if (path.isEmpty()) {
        result.error = QStringLiteral("no video file was chosen");
        return result;
    }
    m_opening = true;
    auto source = std::make_unique<FrameSource>();
    FrameSource* raw = source.get();
    auto cache = std::make_shared<FrameCache>(std::move(source));
    std::atomic<int> percent { -1 };
    std::atomic<bool> cancel { false };
    std::atomic<bool> done { false };
    FrameError error;
    FrameResult first;
    std::unique_ptr<AudioStream> audio;
    std::shared_ptr<const FrameIndex> index; // for the background decoder and the proxy maker
    QString noSound;
    // Plain names, not a structured binding: the lambda below captures them (clang 14 cannot).
    const int viewWidth = m_view ? m_view->width() : 0;
    const int viewHeight = m_view ? m_view->height() : 0;

    // Indexing reads the whole file: it runs beside the event loop, which keeps serving the window.
    std::thread opener([&] {
        error = raw->open(path, [&](int p) {
            percent.store(p);
            return !cancel.load();
        });
        if (!error) {
            const int w = viewWidth > 0 ? std::min(viewWidth, raw->sourceWidth()) : raw->sourceWidth();
            const int h = viewHeight > 0 ? std::min(viewHeight, raw->sourceHeight()) : raw->sourceHeight();
            cache->setOutputSize(w, h);
            first = cache->getFrame(0);
            if (!first.error) {
                audio = AudioStream::open(path, &noSound);
                index = raw->shareIndex();
            }
        }
        done.store(true);
    });
    int reported = -1;
    while (!done.load()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const int p = percent.load();
        if (progress && p != reported && p >= 0) {
            reported = p;
            if (!progress(p))
                cancel.store(true);
        }
    }
    opener.join();
    m_opening = false;

    if (!error && first.error)
        error = first.error;
    // A cancel that comes as the work ends is honoured all the same: nothing has changed yet.
    if (!error && progress && (cancel.load() || (reported != 100 && !progress(100))))
        error = { FrameErrorKind::Cancelled, QStringLiteral("opening was cancelled") };
    if (error) {
        m_fileSetting = m_lastGoodFile;
        result.cancelled = error.kind == FrameErrorKind::Cancelled;
        if (!result.cancelled)
            result.error = error.message;
        return result;
    }
    if (m_open)
        closeCurrent();
    m_open = true;
    m_openPath = path;
    m_lastGoodFile = path;
    m_length = raw->frameCount();
    m_sourceWidth = raw->sourceWidth();
    m_sourceHeight = raw->sourceHeight();
    m_times.resize(m_length);
    for (std::int32_t n = 0; n < m_length; ++n)
        m_times[n] = raw->frameTime(n);
    m_skipped = 0;
    m_mode = Mode::Still;
    m_target = 0;
    m_cache = cache;
    m_worker->setCache(cache);
    m_background = std::make_unique<BackgroundDecoder>(cache, path, index);
    startProxy(std::move(index));
    m_audio = std::move(audio);
    m_soundProblem = m_audio ? QString() : noSound;
    m_soundNoted = false;
    show(first.frame);
    m_reportTimer.start();
    result.ok = true;
    return result;
}

bool FfmpegPlayer::parseFrame(const QString& text, std::int32_t& value) const
{
    const QString t = text.trimmed();
    if (t.isEmpty() || !std::all_of(t.begin(), t.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return false;
    bool ok = false;
    value = t.toInt(&ok);
    return ok;
}

void FfmpegPlayer::PlayFrames(const QString& path, const QString& start, const QString& end)
{
    std::int32_t from = 0;
    std::int32_t to = 0;
    if (!m_open || path != m_openPath || !parseFrame(start, from) || !parseFrame(end, to))
        return;
    if (to > m_length || from > to || from >= m_length)
        return;
    to = std::min(to, m_length - 1); // a range ending at the length plays to the last frame
    stopPlaying();
    m_target = from;
    if (from == to) {
        request(from);
        return;
    }
    m_mode = Mode::Playing;
    m_playEnd = to;
    m_clockRunning = false; // starts when the first frame is drawn
    request(from);
    m_playTimer.start();
}

void FfmpegPlayer::stopPlaying()
{
    m_playTimer.stop();
    stopSound();
    m_ready.reset();
    m_clockRunning = false;
    m_mode = Mode::Still;
}

void FfmpegPlayer::PauseVideo()
{
    if (!m_open || m_mode != Mode::Playing)
        return;
    stopPlaying();
    if (m_shown >= 0) {
        // Any frame still decoding is dropped: the video stays on the one drawn.
        m_worker->supersede(++m_requestId);
        m_inFlight = false;
        m_target = m_shown;
        if (m_background)
            m_background->standOn(m_shown);
    }
}

void FfmpegPlayer::StepVideo()
{
    if (!m_open)
        return;
    if (m_mode == Mode::Playing) {
        PauseVideo();
    }
    const std::int32_t next = std::min(m_target + 1, m_length - 1);
    m_target = next;
    request(next);
}

void FfmpegPlayer::request(std::int32_t n)
{
    const auto [w, h] = outputSize();
    const quint64 id = ++m_requestId;
    m_worker->supersede(id);
    m_inFlight = true;
    m_requested = n;
    if (m_background)
        m_background->cancel(); // the request comes first; the background starts again from its frame
    // A sought frame (not the next one, which carries on cheaply, nor one kept) is shown from the
    // proxy while its exact picture decodes: that decode then does no more than the frame needs,
    // and the background decoder fills in the frames before it once it is shown.
    const bool fromProxy
        = m_mode == Mode::Still && n != m_shown + 1 && m_cache && !m_cache->contains(n) && proxyReady();
    const auto access = m_mode == Mode::Playing ? FrameCache::Access::Playing
        : fromProxy                             ? FrameCache::Access::Sought
                                                : FrameCache::Access::Still;
    m_worker->decode(id, n, w, h, access);
    if (!fromProxy)
        return;
    if (auto prepared = preparedPicture(n)) {
        ++m_proxyShown;
        show(prepared, true);
    } else {
        requestFromProxy(n, w, h);
    }
}

void FfmpegPlayer::onResults()
{
    for (DecodeWorker::Result& r : m_worker->takeResults()) {
        if (r.frame)
            onDecoded(r.id, std::move(r.frame));
        else
            onFailed(r.id, r.error);
    }
}

void FfmpegPlayer::show(const std::shared_ptr<const Frame>& frame, bool fromProxy)
{
    m_shown = static_cast<std::int32_t>(frame->number);
    m_showingProxy = fromProxy;
    m_picture = frame;
    if (m_view)
        m_view->showFrame(imageOf(frame), frame->number);
}

void FfmpegPlayer::onDecoded(quint64 id, std::shared_ptr<const Frame> frame)
{
    if (id != m_requestId || !m_open)
        return; // stale: a newer command replaced it
    m_inFlight = false;
    if (m_mode == Mode::Still) {
        show(frame);
        if (m_background)
            m_background->standOn(m_shown);
        return;
    }
    if (!m_clockRunning) {
        show(frame);
        startClock(m_times[frame->number]);
        onPlayTick();
        return;
    }
    m_ready = std::move(frame);
    onPlayTick();
}

void FfmpegPlayer::onFailed(quint64 id, const QString& message)
{
    if (id != m_requestId)
        return;
    m_inFlight = false;
    qWarning("video: %s", qPrintable(message));
    if (m_mode == Mode::Playing)
        stopPlaying(); // stays on the last frame drawn
    m_target = std::max(m_shown, 0);
    // The picture stays as it is; the analyst is told, since a sought frame from the proxy looks
    // like the real one and an unchanged picture looks like a step not taken.
    // One arg() call: a % in the message is not taken for a place to fill.
    if (m_showingProxy && m_shown == m_requested)
        emit VideoNote(QStringLiteral("Frame %1 is shown from its preview only: %2.")
                           .arg(QString::number(m_shown), message));
    else
        emit VideoNote(QStringLiteral("Frame %1 cannot be shown: %2. Frame %3 stays.")
                           .arg(QString::number(m_requested), message, QString::number(m_target)));
}

void FfmpegPlayer::onPlayTick()
{
    if (m_mode != Mode::Playing || !m_clockRunning)
        return;
    feedSound();
    const double now = clockNow();
    const auto it = std::upper_bound(m_times.begin(), m_times.end(), now + 1e-9);
    const std::int32_t due = std::min<std::int32_t>(
        std::max<std::int32_t>(static_cast<std::int32_t>(it - m_times.begin()) - 1, 0), m_playEnd);

    if (m_ready && m_ready->number <= due) {
        const std::int32_t previous = m_shown;
        show(m_ready);
        m_ready.reset();
        if (m_shown > previous + 1)
            m_skipped += m_shown - previous - 1;
        m_target = m_shown;
    }
    if (m_shown >= m_playEnd) {
        stopPlaying(); // the end frame stays
        m_target = m_shown;
        return;
    }
    if (!m_inFlight && !m_ready) {
        // Decode the next frame ahead of its time; when behind, go straight to the frame due.
        const std::int32_t next = std::min(std::max(m_shown + 1, due), m_playEnd);
        request(next);
    }
}

void FfmpegPlayer::startClock(double mediaTime)
{
    m_clockRunning = true;
    m_clockStart = Clock::now();
    m_clockBase = mediaTime;
    if (soundWanted())
        startSound(mediaTime);
}

double FfmpegPlayer::clockNow()
{
    const auto wall = Clock::now();
    if (m_soundPlaying) {
        const double played = m_sound->playedSeconds();
        const double queued = static_cast<double>(m_soundWritten) / m_audio->sampleRate();
        if (played != m_soundLastPlayed) {
            m_soundLastPlayed = played;
            m_soundLastAdvance = wall;
        }
        const bool drained = m_audio->atEnd() && played >= queued - 1e-3;
        const bool stalled = std::chrono::duration<double>(wall - m_soundLastAdvance).count() > kSoundStallSeconds;
        if (!drained && !stalled)
            return m_soundBase + played;
        // The sound has ended before the pictures, or the device stopped taking it: the pictures
        // go on by the steady clock from where the sound stood.
        if (stalled && !drained)
            noteSound(QStringLiteral("the sound device stopped playing"));
        const double at = m_soundBase + played;
        stopSound();
        m_clockBase = at;
        m_clockStart = wall;
        return at;
    }
    return m_clockBase + std::chrono::duration<double>(wall - m_clockStart).count() * m_speed;
}

bool FfmpegPlayer::soundWanted() const
{
    return m_speed == 1.0 && !m_muted && m_mode == Mode::Playing;
}

void FfmpegPlayer::noteSound(const QString& text)
{
    if (m_soundNoted)
        return;
    m_soundNoted = true;
    emit SoundNote(QStringLiteral("Playing without sound: %1.").arg(text));
}

void FfmpegPlayer::startSound(double mediaTime)
{
    stopSound();
    if (!m_audio) {
        noteSound(m_soundProblem.isEmpty() ? QStringLiteral("the video has no sound") : m_soundProblem);
        return;
    }
    if (!m_sound) {
        noteSound(QStringLiteral("no sound device"));
        return;
    }
    if (!m_audio->seek(mediaTime)) {
        noteSound(QStringLiteral("its sound cannot be positioned"));
        return;
    }
    const QString refused = m_sound->start(m_audio->sampleRate(), m_audio->channels());
    if (!refused.isEmpty()) {
        noteSound(refused);
        return;
    }
    m_sound->setVolume(m_volume);
    m_soundPlaying = true;
    m_soundBase = mediaTime;
    m_soundWritten = 0;
    m_soundLastPlayed = -1;
    m_soundLastAdvance = Clock::now();
    feedSound();
}

void FfmpegPlayer::feedSound()
{
    if (!m_soundPlaying)
        return;
    const auto rate = m_audio->sampleRate();
    const double queued = static_cast<double>(m_soundWritten) / rate - m_sound->playedSeconds();
    std::int64_t wanted = std::min<std::int64_t>(
        m_sound->room(), static_cast<std::int64_t>((kSoundAheadSeconds - queued) * rate));
    if (wanted <= 0)
        return;
    m_soundChunk.clear();
    m_audio->read(wanted, m_soundChunk);
    const auto frames = static_cast<std::int64_t>(m_soundChunk.size()) / m_audio->channels();
    if (frames > 0)
        m_soundWritten += m_sound->write(m_soundChunk.data(), frames);
}

void FfmpegPlayer::stopSound()
{
    if (!m_soundPlaying)
        return;
    m_soundPlaying = false;
    m_sound->stop();
}

void FfmpegPlayer::SetSpeed(double factor)
{
    if (std::find(kPlaybackSpeeds.begin(), kPlaybackSpeeds.end(), factor) == kPlaybackSpeeds.end() || factor == m_speed)
        return;
    if (m_mode == Mode::Playing && m_clockRunning) {
        // The clock goes on from where it stands, at the new rate.
        const double now = clockNow();
        stopSound();
        m_speed = factor;
        startClock(now);
        return;
    }
    m_speed = factor;
}

void FfmpegPlayer::SetMuted(bool muted)
{
    if (muted == m_muted)
        return;
    if (m_mode == Mode::Playing && m_clockRunning) {
        const double now = clockNow();
        stopSound();
        m_muted = muted;
        startClock(now);
        return;
    }
    m_muted = muted;
}

void FfmpegPlayer::SetVolume(double volume)
{
    m_volume = std::clamp(volume, 0.0, 1.0);
    if (m_sound)
        m_sound->setVolume(m_volume);
}

} // namespace rira
