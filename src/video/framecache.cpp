#include "framecache.h"

#include <algorithm>

namespace rira {

namespace {
    // A miss this close behind the last frame asked for is taken as the start of a run of back
    // steps: the frames before it are decoded with it and kept.
    constexpr std::int32_t kBackStepReach = 600;
    // Frames before the target of a jump that are kept from its decode: about a second of video.
    constexpr std::int32_t kKeptBeforeJump = 30;
}

FrameCache::FrameCache(std::unique_ptr<FrameSource> source, std::size_t budgetBytes)
    : m_source(std::move(source))
    , m_budget(budgetBytes)
{
}

void FrameCache::setOutputSize(int width, int height)
{
    if (width == m_source->outputWidth() && height == m_source->outputHeight())
        return;
    m_source->setOutputSize(width, height);
    const std::lock_guard lock(m_lock);
    m_width = width > 0 ? width : m_source->sourceWidth();
    m_height = height > 0 ? height : m_source->sourceHeight();
    m_frames.clear();
    m_held.clear();
    m_bytes = 0;
}

std::pair<int, int> FrameCache::outputSize() const
{
    const std::lock_guard lock(m_lock);
    if (m_width > 0 && m_height > 0)
        return { m_width, m_height };
    return { m_source->sourceWidth(), m_source->sourceHeight() };
}

std::size_t FrameCache::frameBytes() const
{
    const auto [w, h] = outputSize();
    return std::max<std::size_t>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 1);
}

bool FrameCache::contains(std::int32_t n) const
{
    const std::lock_guard lock(m_lock);
    return m_frames.count(n) != 0 || m_held.count(n) != 0;
}

std::size_t FrameCache::size() const
{
    const std::lock_guard lock(m_lock);
    return m_frames.size() + m_held.size();
}

std::size_t FrameCache::heldCount() const
{
    const std::lock_guard lock(m_lock);
    return m_held.size();
}

void FrameCache::offer(std::shared_ptr<const Frame> frame)
{
    const std::lock_guard lock(m_lock);
    const int w = m_width > 0 ? m_width : m_source->sourceWidth();
    const int h = m_height > 0 ? m_height : m_source->sourceHeight();
    if (frame->width != w || frame->height != h || m_frames.count(static_cast<std::int32_t>(frame->number)))
        return;
    m_held.erase(static_cast<std::int32_t>(frame->number));
    store(std::move(frame));
}

FrameResult FrameCache::getFrame(std::int32_t n, Access access)
{
    const std::int32_t last = m_last;
    m_last = n;
    std::shared_ptr<const DecodedPicture> held;
    {
        const std::lock_guard lock(m_lock);
        if (auto it = m_frames.find(n); it != m_frames.end()) {
            it->second.used = ++m_clock;
            return { it->second.frame, {} };
        }
        if (auto it = m_held.find(n); it != m_held.end()) {
            held = std::move(it->second);
            m_held.erase(it);
        }
    }
    if (held) {
        if (auto frame = m_source->convertHeld(*held, n)) {
            const std::lock_guard lock(m_lock);
            store(frame);
            return { std::move(frame), {} };
        }
    }
    ++m_misses;
    if (access == Access::Playing)
        return decodeKeeping(n, n);
    if (access == Access::Still && last >= 0 && n < last && last - n <= kBackStepReach) {
        // Keep at most half the budget from one decode, so the frames after n stay as well.
        const auto keep = static_cast<std::int32_t>(std::max<std::size_t>(m_budget / 2 / frameBytes(), 1));
        return decodeKeeping(std::max(m_source->groupStart(n), n - keep + 1), n);
    }
    // A jump decodes the frames just before n on its way (from the group's start, or from where
    // decoding stands): keeping the last of them makes the first back steps from n instant. They
    // are held as decoded, so that n is not kept waiting for their conversion.
    std::int32_t from = std::max(m_source->groupStart(n), n - kKeptBeforeJump);
    if (m_source->continuesTo(n)) {
        while (from < n && !m_source->continuesTo(from))
            ++from; // already decoded, and no reason to go back for them
    }
    return decodeKeeping(from, n, access == Access::Sought ? Before::HoldNeeded : Before::Hold);
}

FrameResult FrameCache::decodeKeeping(std::int32_t from, std::int32_t n, Before before)
{
    FrameResult result;
    const auto keep = [&](std::shared_ptr<const Frame> f) {
        if (f->number == n)
            result.frame = f;
        const std::lock_guard lock(m_lock);
        m_held.erase(static_cast<std::int32_t>(f->number));
        store(std::move(f));
    };
    HeldSink hold;
    if (before != Before::Convert) {
        const std::lock_guard lock(m_lock);
        m_held.clear(); // the last jump's, not needed any more
        hold = [this](std::int32_t frame, std::shared_ptr<const DecodedPicture> picture) {
            const std::lock_guard lock(m_lock);
            if (!m_frames.count(frame))
                m_held[frame] = std::move(picture);
        };
    }
    result.error = m_source->decodeRange(from, n, keep, hold, before == Before::HoldNeeded);
    if (!result.error && !result.frame)
        result.error
            = { FrameErrorKind::CannotDecode, QStringLiteral("frame %1 could not be decoded").arg(n) };
    return result;
}

void FrameCache::settle(const std::function<bool()>& goOn)
{
    while (!goOn || goOn()) {
        std::int32_t n = 0;
        std::shared_ptr<const DecodedPicture> held;
        {
            const std::lock_guard lock(m_lock);
            if (m_held.empty())
                return;
            const auto nearest = std::prev(m_held.end());
            n = nearest->first;
            held = nearest->second; // still held (and so contained) while it is converted
        }
        auto frame = m_source->convertHeld(*held, n);
        const std::lock_guard lock(m_lock);
        if (auto it = m_held.find(n); it != m_held.end() && it->second == held)
            m_held.erase(it);
        if (frame && !m_frames.count(n))
            store(std::move(frame));
    }
}

void FrameCache::store(std::shared_ptr<const Frame> frame)
{
    const std::size_t bytes = frame->data.size();
    auto& slot = m_frames[static_cast<std::int32_t>(frame->number)];
    if (slot.frame)
        m_bytes -= slot.frame->data.size();
    slot.frame = std::move(frame);
    slot.used = ++m_clock;
    m_bytes += bytes;
    evict();
}

void FrameCache::evict()
{
    while (m_bytes > m_budget && m_frames.size() > 1) {
        auto oldest = std::min_element(m_frames.begin(), m_frames.end(),
            [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
        m_bytes -= oldest->second.frame->data.size();
        m_frames.erase(oldest);
    }
}

} // namespace rira
