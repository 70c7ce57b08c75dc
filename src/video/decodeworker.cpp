/*
 * Runs queued jobs one at a time on a single thread and passes their results back through a list
 * paired with an eventfd. Public calls only queue closures, so the cache and the gate are touched
 * on the worker thread alone and need no lock. A request is checked against the newest id when its
 * job starts, not when it is queued, so outdated ones fall through cheaply.
 */
#include "decodeworker.h"

#include <sys/eventfd.h>
#include <unistd.h>

namespace rira {

DecodeWorker::DecodeWorker()
    : m_wakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    m_thread = std::thread([this] { run(); });
}

DecodeWorker::~DecodeWorker()
{
    {
        const std::lock_guard lock(m_lock);
        m_stop = true;
    }
    // Jobs still queued are dropped unrun, because run tests m_stop first. The descriptor is
    // closed only after the join, as a last job may still write to it.
    m_newest.store(UINT64_MAX); // nothing queued is worth decoding any more
    m_wake.notify_all();
    m_thread.join();
    if (m_wakeFd >= 0)
        close(m_wakeFd);
}

void DecodeWorker::post(std::function<void()> job)
{
    {
        const std::lock_guard lock(m_lock);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void DecodeWorker::setCache(std::shared_ptr<FrameCache> cache)
{
    post([this, cache = std::move(cache)]() mutable { m_cache = std::move(cache); });
}

void DecodeWorker::decode(std::uint64_t id, std::int32_t frame, int width, int height, FrameCache::Access access)
{
    post([=, this] {
        if (id != m_newest.load() || !m_cache)
            return; // a newer request replaced this one
        if (m_gate)
            m_gate();
        m_cache->setOutputSize(width, height);
        FrameResult result = m_cache->getFrame(frame, access);
        QString error = result.frame ? QString() : result.error.message;
        deliver({ id, std::move(result.frame), std::move(error) });
        // The frames the jump held on its way, now that its frame is out; a new request stops it.
        m_cache->settle([&] {
            if (id != m_newest.load())
                return false;
            // Any queued job ends the settling, including a setCache or setGate, which leaves the
            // newest id as it was.
            const std::lock_guard lock(m_lock);
            return m_jobs.empty();
        });
    });
}

void DecodeWorker::perform(std::uint64_t id, std::function<FrameResult()> job)
{
    post([id, job = std::move(job), this] {
        if (id != m_newest.load())
            return;
        if (m_gate)
            m_gate();
        FrameResult result = job();
        QString error = result.frame ? QString() : result.error.message;
        deliver({ id, std::move(result.frame), std::move(error) });
    });
}

void DecodeWorker::setGate(std::function<void()> gate)
{
    post([this, gate = std::move(gate)]() mutable { m_gate = std::move(gate); });
}

void DecodeWorker::deliver(Result result)
{
    {
        const std::lock_guard lock(m_lock);
        m_results.push_back(std::move(result));
    }
    // Written after the result is stored, so a reader woken by it finds the result.
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = write(m_wakeFd, &one, sizeof one);
}

std::vector<DecodeWorker::Result> DecodeWorker::takeResults()
{
    std::uint64_t count = 0;
    // One read resets the counter, however many results were added. It comes before the list is
    // taken: a result arriving in between causes at most an empty wake-up, whereas the opposite
    // order could clear the signal of a result still waiting.
    [[maybe_unused]] const auto read = ::read(m_wakeFd, &count, sizeof count);
    const std::lock_guard lock(m_lock);
    return std::exchange(m_results, {});
}

void DecodeWorker::run()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_lock);
            m_wake.wait(lock, [&] { return m_stop || !m_jobs.empty(); });
            if (m_stop)
                break;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // Runs with the lock released, since deliver and the settle check take it themselves.
        job();
    }
    m_cache.reset(); // the open video closes on this thread, where it was used
}

} // namespace rira
