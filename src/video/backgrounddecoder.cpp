#include "backgrounddecoder.h"

#include <algorithm>

#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace rira {

namespace {
    // Low priority: the window and the player's own decoding come first. Threads the decoder
    // starts later inherit it.
    void lowerPriority()
    {
#ifdef __linux__
        setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
#endif
    }
}

BackgroundDecoder::BackgroundDecoder(
    std::shared_ptr<FrameCache> cache, const QString& path, std::shared_ptr<const FrameIndex> index)
    : m_cache(std::move(cache))
    , m_source(std::make_unique<FrameSource>())
{
    m_thread = std::thread([this, path, index = std::move(index)] { run(path, index); });
}

BackgroundDecoder::~BackgroundDecoder()
{
    {
        const std::lock_guard lock(m_lock);
        m_stop = true;
        ++m_aim;
    }
    m_wake.notify_all();
    m_thread.join();
}

void BackgroundDecoder::standOn(std::int32_t frame)
{
    {
        const std::lock_guard lock(m_lock);
        m_target = frame;
        ++m_aim;
    }
    m_wake.notify_all();
}

void BackgroundDecoder::cancel()
{
    const std::lock_guard lock(m_lock);
    m_target = -1;
    ++m_aim;
}

bool BackgroundDecoder::idle() const
{
    const std::lock_guard lock(m_lock);
    return m_ready && (m_target < 0 || m_done == m_aim.load() || !m_source);
}

void BackgroundDecoder::setFrameHook(std::function<void(std::int32_t)> hook)
{
    const std::lock_guard lock(m_lock);
    m_hook = std::move(hook);
}

bool BackgroundDecoder::stillWanted(std::uint64_t aim) const { return !m_stop.load() && m_aim.load() == aim; }

void BackgroundDecoder::run(QString path, std::shared_ptr<const FrameIndex> index)
{
    lowerPriority();
    const FrameError opened = m_source->openIndexed(path, index, [this](int) { return !m_stop.load(); });
    index.reset();
    {
        const std::lock_guard lock(m_lock);
        if (opened)
            m_source.reset(); // nothing to do but wait for the end; steps decode as before
        m_ready = true;
    }
    for (;;) {
        std::int32_t target = -1;
        std::uint64_t aim = 0;
        {
            std::unique_lock lock(m_lock);
            m_wake.wait(lock, [&] {
                return m_stop.load() || (m_source && m_target >= 0 && m_done != m_aim.load());
            });
            if (m_stop.load())
                return;
            target = m_target;
            aim = m_aim.load();
        }
        fillBefore(target, aim);
        const std::lock_guard lock(m_lock);
        if (m_aim.load() == aim)
            m_done = aim;
    }
}

void BackgroundDecoder::fillBefore(std::int32_t frame, std::uint64_t aim)
{
    FrameSource& source = *m_source;
    const auto [width, height] = m_cache->outputSize();
    if (width != source.outputWidth() || height != source.outputHeight()) {
        source.setOutputSize(width, height);
        m_position = -1; // frames still coming from the decoder have the old size
    }
    const auto reach = static_cast<std::int32_t>(
        std::max<double>(static_cast<double>(m_cache->budgetBytes()) * kBudgetShare / m_cache->frameBytes(), 1));
    const std::int32_t low = std::max(frame - reach, 0);
    std::function<void(std::int32_t)> hook;
    {
        const std::lock_guard lock(m_lock);
        hook = m_hook;
    }

    // Group by group, from the one that holds the frame before `frame` back to `low`.
    for (std::int32_t last = std::min(frame - 1, source.frameCount() - 1); last >= low;) {
        const std::int32_t groupStart = source.groupStart(last);
        const std::int32_t first = std::max(groupStart, low);
        std::int32_t missing = first;
        while (missing <= last && m_cache->contains(missing))
            ++missing;
        if (missing <= last) {
            // Decode the group one frame at a time, so that a new aim is seen after each; carry on
            // from where this decoder stands when it is inside the group already.
            std::int32_t next = groupStart;
            if (m_position >= groupStart && m_position < last && source.continuesTo(m_position + 1))
                next = m_position + 1;
            for (; next <= last; ++next) {
                if (!stillWanted(aim))
                    return;
                std::shared_ptr<const Frame> got;
                const FrameError e = source.decodeRange(next, next, [&](std::shared_ptr<const Frame> f) { got = std::move(f); });
                if (e || !got) {
                    m_position = -1;
                    return; // the player's own decoding will report what is wrong, if anything
                }
                m_position = next;
                if (next >= first && !m_cache->contains(next)) {
                    m_cache->offer(std::move(got));
                    if (hook)
                        hook(next);
                }
            }
        }
        last = groupStart - 1;
    }
}

} // namespace rira
