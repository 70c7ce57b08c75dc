// The player's use of proxies: made in the background for each video opened, read on a thread of
// their own, and shown for a sought frame only until its exact picture is decoded. The number
// drawn and reported is always the source's: a proxy's frame n is the source's frame n (checked
// when the proxy is made and again for each picture read from it).
#include "decodeworker.h"
#include "ffmpegplayer.h"
#include "framecache.h"
#include "proxyfile.h"

#include <QSocketNotifier>

namespace rira {

// The proxy the proxy worker reads; touched only on that worker's thread once handed to it.
struct ProxyShown {
    QString path;
    QString source;
    std::int32_t frameCount = 0;
    std::unique_ptr<ProxyReader> reader;
    bool broken = false;
};

void FfmpegPlayer::setProxyOptions(ProxyOptions options)
{
    m_proxyOptions = std::move(options);
}

void FfmpegPlayer::setDecodeGate(std::function<void()> gate)
{
    m_worker->setGate(std::move(gate));
}

bool FfmpegPlayer::proxyReady()
{
    if (!m_proxyShownState && m_proxyBuilder) {
        const QString path = m_proxyBuilder->readyPath();
        if (!path.isEmpty()) {
            auto state = std::make_shared<ProxyShown>();
            state->path = path;
            state->source = m_openPath;
            state->frameCount = m_length;
            m_proxyShownState = std::move(state);
        }
    }
    return m_proxyShownState != nullptr;
}

QString FfmpegPlayer::proxyProblem() const
{
    return m_proxyBuilder && m_proxyBuilder->finished() ? m_proxyBuilder->why() : QString();
}

void FfmpegPlayer::startProxy(std::shared_ptr<const FrameIndex> index)
{
    if (m_proxyOptions.folder.isEmpty())
        return;
    if (!m_proxyWorker) {
        m_proxyWorker = std::make_unique<DecodeWorker>();
        m_proxyResults = new QSocketNotifier(m_proxyWorker->wakeDescriptor(), QSocketNotifier::Read, this);
        connect(m_proxyResults, &QSocketNotifier::activated, this, &FfmpegPlayer::onProxyResults);
    }
    m_proxyBuilder = std::make_unique<ProxyBuilder>(m_openPath, m_length, m_proxyOptions, std::move(index));
}

void FfmpegPlayer::stopProxy()
{
    m_proxyBuilder.reset();
    if (m_proxyWorker)
        m_proxyWorker->supersede(++m_requestId);
    m_proxyShownState.reset(); // a job still running keeps its own reference until it ends
    m_showingProxy = false;
    m_preparing = -1;
    m_preparingId = 0;
    m_prepared.reset();
}

void FfmpegPlayer::requestFromProxy(std::int32_t n, int width, int height)
{
    if (!m_proxyWorker || !proxyReady())
        return;
    m_proxyWorker->supersede(m_requestId);
    m_proxyWorker->perform(m_requestId, [state = m_proxyShownState, n, width, height]() -> FrameResult {
        if (state->broken)
            return { nullptr, { FrameErrorKind::CannotDecode, QStringLiteral("the proxy is damaged") } };
        if (!state->reader) {
            QString why;
            state->reader
                = ProxyReader::open(state->path, SourceIdentity::of(state->source), state->frameCount, &why);
            if (!state->reader) {
                state->broken = true;
                return { nullptr, { FrameErrorKind::CannotDecode, why } };
            }
        }
        FrameResult r = state->reader->getFrame(n, width, height);
        state->broken = state->reader->damaged();
        return r;
    });
}

void FfmpegPlayer::PrepareFrame(std::int32_t n)
{
    if (!m_open || n < 0 || n >= m_length || n == m_requested || !m_proxyWorker || !proxyReady())
        return;
    if (preparedPicture(n) || (m_cache && m_cache->contains(n)))
        return;
    const auto [w, h] = outputSize();
    m_preparing = n;
    m_preparingId = m_requestId;
    m_prepared.reset();
    requestFromProxy(n, w, h); // after the request of the frame shown: it does not delay that
}

std::shared_ptr<const Frame> FfmpegPlayer::preparedPicture(std::int32_t n) const
{
    const auto [w, h] = outputSize();
    if (m_prepared && m_prepared->number == n && m_prepared->width == w && m_prepared->height == h)
        return m_prepared;
    return nullptr;
}

void FfmpegPlayer::onProxyResults()
{
    for (DecodeWorker::Result& r : m_proxyWorker->takeResults()) {
        if (!r.frame) {
            // Unreadable, stale or damaged: never shown again; it is removed and made anew.
            if (m_proxyShownState && m_proxyBuilder && !r.error.isEmpty()) {
                qWarning("video: %s; it is made again", qPrintable(r.error));
                m_proxyShownState.reset();
                m_proxyBuilder->remake();
            }
            continue;
        }
        // Shown only while the exact picture of the frame asked for is still decoding: the picture
        // of the newest request, or the one prepared ahead when its frame was asked for before it
        // came. A picture prepared ahead is kept for when its frame is asked for. Ids tie each
        // picture to the video open now: a job of one closed before is never taken.
        const auto [w, h] = outputSize();
        if (r.frame->width != w || r.frame->height != h)
            continue;
        const bool prepared = m_preparingId != 0 && r.id == m_preparingId && r.frame->number == m_preparing;
        const bool asked = r.id == m_requestId || prepared;
        const bool shownAlready = m_showingProxy && m_shown == r.frame->number;
        if (asked && r.frame->number == m_requested && m_inFlight && m_open && m_mode == Mode::Still
            && !shownAlready) {
            ++m_proxyShown;
            show(r.frame, true);
        } else if (prepared && m_open) {
            m_prepared = r.frame;
        }
    }
}

} // namespace rira
