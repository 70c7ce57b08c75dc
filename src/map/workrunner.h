// Long map work (a million records) off the user-interface thread: the result comes back on that
// thread, and a result that a newer request has replaced is dropped by the caller's generation.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <utility>

namespace rira {

class WorkRunner : public QObject {
    Q_OBJECT
public:
    WorkRunner()
    {
        // One at a time: the jobs replace each other, and the machine has few cores.
        m_pool.setMaxThreadCount(1);
    }
    // Waits for the job under way; results not yet handed back are dropped with this object.
    ~WorkRunner() override
    {
        m_pool.clear();
        m_pool.waitForDone();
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
        m_pool.start([this, work = std::move(work), done = std::move(done)] {
            auto result = std::make_shared<Result>(work());
            QMetaObject::invokeMethod(
                this, [done, result] { done(std::move(*result)); }, Qt::QueuedConnection);
        });
    }

    // True while a job is queued or running.
    bool busy() const { return m_pool.activeThreadCount() > 0; }

private:
    QThreadPool m_pool;
};

} // namespace rira
