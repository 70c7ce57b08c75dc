// Runs a FrameCache on a thread of its own: serves the newest request only and hands each picture
// back through a mailbox that the user-interface thread empties when the worker's wake-up file
// descriptor becomes readable. Requests and results pass through standard mutexes and an eventfd
// only (no Qt events across threads), so ThreadSanitizer sees every hand-over.
#pragma once

#include "framecache.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace rira {

class DecodeWorker {
public:
    struct Result {
        std::uint64_t id = 0;
        std::shared_ptr<const Frame> frame; // null when it failed
        QString error;
    };

    DecodeWorker();
    ~DecodeWorker(); // waits for the frame being decoded, then ends the thread
    DecodeWorker(const DecodeWorker&) = delete;
    DecodeWorker& operator=(const DecodeWorker&) = delete;

    // Both are carried out on the worker's thread in the order given.
    void setCache(std::shared_ptr<FrameCache> cache);
    // Decodes `frame` unless a newer request (see newest) has come by the time it is reached; then,
    // until another request comes, converts the frames its decode held (FrameCache::settle).
    void decode(std::uint64_t id, std::int32_t frame, int width, int height, FrameCache::Access access);
    // Runs `job` on the worker's thread unless a newer request has come by then; its result is
    // handed back like a decoded frame's.
    void perform(std::uint64_t id, std::function<FrameResult()> job);
    // Runs `gate` on the worker's thread before each decode (tests hold decoding back with it).
    void setGate(std::function<void()> gate);
    // The id of the one request still worth serving; the user-interface thread raises it.
    void supersede(std::uint64_t newest) { m_newest.store(newest); }

    // Readable while results wait; takeResults empties it.
    int wakeDescriptor() const { return m_wakeFd; }
    std::vector<Result> takeResults();

private:
    void run();
    void post(std::function<void()> job);
    void deliver(Result result);

    std::shared_ptr<FrameCache> m_cache; // worker thread only
    std::function<void()> m_gate; // worker thread only
    std::atomic<std::uint64_t> m_newest { 0 };

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    std::vector<Result> m_results;
    bool m_stop = false;
    int m_wakeFd = -1;
    std::thread m_thread;
};

} // namespace rira
