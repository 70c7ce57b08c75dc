// Finds or makes the proxy of a video in the background: on a thread of its own at the lowest
// priority (making takes only time the player and the window leave idle), it decodes the source in
// order through a FrameSource of its own, checks that the frames come numbered 0..count-1 as the
// index says, scales them to display size and encodes them with short groups into the proxy
// store. A proxy that does not match (another version of the source, another count, cut short or
// damaged) is removed and made again; only a finished, checked proxy is ever offered.
#pragma once

#include "framesource.h"
#include "proxystore.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace rira {

struct ProxyOptions {
    QString folder; // where proxies are kept; empty: no proxies
    std::int64_t capBytes = ProxyStore::kDefaultCapBytes;
    // The proxy fits in this box, in the source's proportions: at least the size the window's video
    // area draws (about 665 x 521), so that on screen it differs from the exact picture only by
    // its compression, and only until the exact picture replaces it.
    int maxWidth = 960;
    int maxHeight = 540;
    int groupFrames = 8; // a keyframe every this many frames: a seek decodes at most this many
    // Only videos with groups at least this long get a proxy: shorter ones seek quickly already.
    int minSourceGroup = 60;
    // Proxies are made only with time nothing else wants (Linux's idle scheduling class); off,
    // they are made at a lowered priority like the background decoder's.
    bool idleOnly = true;
    // Called before each packet or frame of work on the maker's thread (tests make it block, to
    // stand for a thread that gets no processor time); empty: nothing.
    std::function<void()> gate;
};

struct ProxyBuild {
    bool ok = false;
    QString path; // the checked proxy, when ok
    QString why; // when not ok: why there is none
    std::int64_t bytes = 0;
    bool made = false; // made now (false: found ready)
};

// Finds the checked proxy of `source` with `frameCount` frames, without reading the video through;
// not ok when there is none (or it does not match).
ProxyBuild findProxy(const QString& source, const ProxyOptions& options, std::int32_t frameCount);

// Finds the checked proxy of `source`, or makes it; `cancel` stops the work (the half-made file
// is dropped). `index`: the source's, when it was opened already (else it is indexed anew). Runs
// on the calling thread.
ProxyBuild findOrMakeProxy(const QString& source, const ProxyOptions& options,
    const std::function<bool()>& cancelled = {}, const std::shared_ptr<const FrameIndex>& index = nullptr);

class ProxyBuilder {
public:
    // `frameCount`: the video's, from its index (a proxy already there is found without indexing);
    // `index`: that index, so that making a proxy does not read the video through again (null:
    // indexed anew).
    ProxyBuilder(QString source, std::int32_t frameCount, ProxyOptions options,
        std::shared_ptr<const FrameIndex> index = nullptr);
    // Tells the work to stop and returns at once, never waiting for the thread: at the idle
    // priority it may get no processor time while the cores are busy. The thread ends on its own
    // at its next packet or frame (the half-made file dropped); it owns all it still touches.
    ~ProxyBuilder();
    ProxyBuilder(const ProxyBuilder&) = delete;
    ProxyBuilder& operator=(const ProxyBuilder&) = delete;

    // The checked proxy's path once there is one; "" before, and when none can be made.
    QString readyPath() const;
    // Whether the work has ended (with a proxy or without one).
    bool finished() const;
    // Why there is no proxy, once finished without one.
    QString why() const;
    // The proxy offered turned out damaged when read: it is removed and made again.
    void remake();

private:
    // Shared by the builder and its thread, which outlives the builder when stopped while busy.
    struct State {
        QString source;
        std::int32_t frameCount = 0;
        ProxyOptions options;
        std::shared_ptr<const FrameIndex> index; // dropped once used
        mutable std::mutex lock;
        std::condition_variable wake;
        ProxyBuild result;
        bool finished = false;
        bool remake = false;
        std::atomic<bool> stop { false };
    };
    static void run(const std::shared_ptr<State>& state);

    std::shared_ptr<State> m_state;
};

} // namespace rira
