// Keeps recently decoded frames at display size around a FrameSource, so that a run of back steps
// costs one decode of the group before them and a copy per step after that. A jump keeps the second
// of frames before its target as well, so the first back steps after it cost nothing: they are
// held as decoded and converted to display size after the target is delivered (by settle, or when
// asked for), so that they do not delay it. getFrame and settle run on one thread at a time; offer,
// contains, size and misses may be called from any thread (the background decoder fills the cache
// from its own).
#pragma once

#include "framesource.h"

#include <atomic>
#include <functional>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>

namespace rira {

class FrameCache {
public:
    static constexpr std::size_t kDefaultBudget = std::size_t(256) << 20; // bytes of pictures kept

    explicit FrameCache(std::unique_ptr<FrameSource> source, std::size_t budgetBytes = kDefaultBudget);

    FrameSource& source() { return *m_source; }
    const FrameSource& source() const { return *m_source; }

    // Pictures come at this size; a change forgets what was kept.
    void setOutputSize(int width, int height);
    // A still frame is one the analyst stands on and steps from: a jump to it keeps the frames just
    // before it. A sought frame is a still frame shown meanwhile from elsewhere (a proxy): the jump
    // to it does no more decoding than the frame itself needs, and keeps of the frames before it
    // those it decoded on the way (the background decoder fills in the rest). Playback only wants
    // each frame once, and keeps no more than it shows.
    enum class Access { Still, Sought, Playing };
    FrameResult getFrame(std::int32_t n, Access access = Access::Still);
    // Converts the frames a jump holds, nearest to its target first, while `goOn` says so.
    void settle(const std::function<bool()>& goOn = {});
    // Frames held as decoded, still to be converted.
    std::size_t heldCount() const;
    // A frame decoded elsewhere (by the background decoder): kept when it has the output size.
    void offer(std::shared_ptr<const Frame> frame);
    bool contains(std::int32_t n) const; // kept, converted or held
    std::size_t size() const; // frames kept, converted or held
    std::size_t budgetBytes() const { return m_budget; }
    std::size_t frameBytes() const;
    std::pair<int, int> outputSize() const;
    // How many getFrame calls had to decode (the rest were served from what was kept).
    std::uint64_t misses() const { return m_misses.load(); }

private:
    struct Entry {
        std::shared_ptr<const Frame> frame;
        std::uint64_t used = 0;
    };
    // Decodes from..n (from may be n), keeps them all and gives n; the frames before n are
    // converted, held as decoded, or held only when n needs them decoded (the rest skipped).
    enum class Before { Convert, Hold, HoldNeeded };
    FrameResult decodeKeeping(std::int32_t from, std::int32_t n, Before before = Before::Convert);
    void store(std::shared_ptr<const Frame> frame); // with m_lock held
    void evict();

    std::unique_ptr<FrameSource> m_source;
    std::size_t m_budget;
    std::size_t m_bytes = 0;
    std::map<std::int32_t, Entry> m_frames;
    // Frames the last jump passed, as decoded: converted by settle or when asked for. They are a
    // second at most, and forgotten at the next jump.
    std::map<std::int32_t, std::shared_ptr<const DecodedPicture>> m_held;
    std::uint64_t m_clock = 0;
    std::int32_t m_last = -1; // the frame asked for last
    int m_width = 0; // output size, readable from any thread
    int m_height = 0;
    std::atomic<std::uint64_t> m_misses { 0 };
    mutable std::mutex m_lock; // guards m_frames, m_held, m_bytes, m_clock, m_width, m_height
};

} // namespace rira
