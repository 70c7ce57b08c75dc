// Waiting in tests while the event loop runs (the player answers through it).
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace rira::test {

inline constexpr int kPatience = 20000; // ms; generous, for sanitizer builds on a busy machine

// Runs the event loop until `condition` holds; false when it did not within `timeoutMs`.
inline bool waitFor(const std::function<bool()>& condition, int timeoutMs = kPatience)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Runs the event loop for `ms`.
inline void settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace rira::test
