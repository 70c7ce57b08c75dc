/*
 * Holds one process-wide callback in an atomic; each step loads it once, so the pointer tested is
 * the one called.
 */
#include "log/savesteps.h"

#include <atomic>

namespace rira {

namespace {
    std::atomic<SaveStepObserver> g_observer { nullptr };
}

void SetSaveStepObserver(SaveStepObserver observer)
{
    g_observer.store(observer);
}

void PassSaveStep(SaveStep step)
{
    if (const SaveStepObserver observer = g_observer.load())
        observer(step);
}

} // namespace rira
