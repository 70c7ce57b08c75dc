// Long map work (a million records) off the user-interface thread: the result comes back on that
// thread, and a result that a newer request has replaced is dropped by the caller's generation.
#pragma once

#include <QMetaObject>
#include <QObject>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace rira {

// One thread of its own, one job at a time: the jobs replace each other, and the machine has few
// cores. Jobs and results pass under the runner's own lock, so that every hand-over between the
// threads is one that a race checker sees; the queued call only wakes this object's thread.
class WorkRunner : public QObject {
    Q_OBJECT
public:
    WorkRunner()
        : m_thread([this] { serve(); })
    {
    }
    // Drops the jobs not started and waits for the one under way; results not yet handed back
    // are dropped with this object.
    ~WorkRunner() override
    {
        {
            const std::lock_guard lock(m_lock);
            m_stop = true;
            m_jobs.clear();
        }
        m_wake.notify_all();
        m_thread.join();
    }

    // Runs `work` now when !inBackground, else on the runner's thread; `done` gets the result on
    // this object's thread. `work` must own what it reads (it may outlive its caller's state).
    template <typename Result>
    void run(bool inBackground, std::function<Result()> work, std::function<void(Result&&)> done)
    {
        if (!inBackground) {
            done(work());
            return;
        }
        {
            const std::lock_guard lock(m_lock);
            m_jobs.push_back([this, work = std::move(work), done = std::move(done)] {
                auto result = std::make_shared<Result>(work());
                {
                    const std::lock_guard lock(m_lock);
                    m_ready.push_back([done, result] { done(std::move(*result)); });
                }
                QMetaObject::invokeMethod(this, "deliver", Qt::QueuedConnection);
            });
        }
        m_wake.notify_one();
    }

    // True while a job is queued or running.
    bool busy() const
    {
        const std::lock_guard lock(m_lock);
        return m_running || !m_jobs.empty();
    }

private:
    void serve()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(m_lock);
                m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
                if (m_stop)
                    return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
                m_running = true;
            }
            job();
            job = nullptr;
            const std::lock_guard lock(m_lock);
            m_running = false;
        }
    }

    Q_INVOKABLE void deliver()
    {
        std::vector<std::function<void()>> ready;
        {
            const std::lock_guard lock(m_lock);
            ready.swap(m_ready);
        }
        for (auto& result : ready)
            result();
    }

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    std::vector<std::function<void()>> m_ready;
    bool m_running = false;
    bool m_stop = false;
    std::thread m_thread; // last: it starts once the rest is ready
};

} // namespace rira
