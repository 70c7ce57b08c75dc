// Fills the frame cache with the frames before the one the analyst stands on, so that a run of back
// steps never waits for a group to be decoded, not even across the start of a group. It works on a
// thread of its own at low priority with its own decoder (the player's stays where it is, so
// forward steps still carry on without a seek), one frame at a time: a new aim or a cancel takes
// effect after the frame being decoded.
#pragma once

#include "framecache.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace rira {

class BackgroundDecoder {
public:
    // Share of the cache's budget filled with frames before the one stood on.
    static constexpr double kBudgetShare = 0.6;

    // Opens `path` again for its own decoder, on its own thread, with `index` (the player's, so
    // that the file is not read through again; null: indexed anew).
    BackgroundDecoder(std::shared_ptr<FrameCache> cache, const QString& path,
        std::shared_ptr<const FrameIndex> index = nullptr);
    ~BackgroundDecoder();
    BackgroundDecoder(const BackgroundDecoder&) = delete;
    BackgroundDecoder& operator=(const BackgroundDecoder&) = delete;

    // The analyst stands on `frame`: decode the frames before it that the cache lacks. Work done
    // for an earlier aim that is still wanted is kept.
    void standOn(std::int32_t frame);
    // Stops the work after the frame being decoded (a new request for a frame has come).
    void cancel();
    // Nothing left to do for the last aim (or no aim, or the video could not be opened again).
    bool idle() const;
    // Called on the background thread after each frame it has put in the cache (tests use it).
    void setFrameHook(std::function<void(std::int32_t)> hook);

private:
    void run(QString path, std::shared_ptr<const FrameIndex> index);
    // False when the aim changed or the decoder is ending.
    bool stillWanted(std::uint64_t aim) const;
    void fillBefore(std::int32_t frame, std::uint64_t aim);

    std::shared_ptr<FrameCache> m_cache;
    std::unique_ptr<FrameSource> m_source; // used on the background thread only
    std::int32_t m_position = -1;          // last frame m_source delivered
    std::function<void(std::int32_t)> m_hook;

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::int32_t m_target = -1;           // frame stood on; -1 = none
    std::atomic<std::uint64_t> m_aim { 0 }; // changes with every standOn / cancel
    std::uint64_t m_done = 0;             // the aim whose work is finished
    bool m_ready = false;                 // the thread has opened the video (or failed to)
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};

} // namespace rira
