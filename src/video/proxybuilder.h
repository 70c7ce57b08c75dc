// Finds or makes the proxy of a video in the background: on a thread of its own at the lowest
// priority (making takes only time the player and the window leave idle), it decodes the source in
// order through a FrameSource of its own, checks that the frames come numbered 0..count-1 as the
// index says, scales them to display size and encodes them with short groups into the proxy
// store. A proxy that does not match (another version of the source, another count, cut short or
// damaged) is removed and made again; only a finished, checked proxy is ever offered.
#pragma once

#include "proxystore.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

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
// is dropped). Runs on the calling thread.
ProxyBuild findOrMakeProxy(
    const QString& source, const ProxyOptions& options, const std::function<bool()>& cancelled = {});

class ProxyBuilder {
public:
    // `frameCount`: the video's, from its index (a proxy already there is found without indexing).
    ProxyBuilder(QString source, std::int32_t frameCount, ProxyOptions options);
    ~ProxyBuilder(); // stops the work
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
    void run();

    const QString m_source;
    const std::int32_t m_frameCount;
    const ProxyOptions m_options;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    ProxyBuild m_result;
    bool m_finished = false;
    bool m_remake = false;
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};

} // namespace rira
