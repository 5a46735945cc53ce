#pragma once

#include <QString>

#include <functional>

class QObject;

namespace platform {

[[nodiscard]] bool isMainThread();

// Queues fn to the main thread's event loop and returns at once (also when called on the
// main thread: fn never runs inside the caller).
void runOnMainThread(std::function<void()> fn);

// Runs fn on the default-priority global thread pool (QThreadPool::globalInstance()).
void runInBackground(std::function<void()> fn);

// Runs fn on the main thread once, seconds from now. Nothing cancels it.
void runOnMainThreadAfter(double seconds, std::function<void()> fn);

// Runs fn on the main thread and waits for it (runs it at once on the main thread).
void runOnMainThreadAndWait(const std::function<void()> &fn);

// Per-receiver cancellable delayed calls: the debounce. One pending call per
// (receiver, key); scheduling again replaces the pending one, so only the last fires.
// Calls run on the event loop of the thread that scheduled them.
void performAfterDelay(const void *receiver, const QString &key, double seconds,
                       std::function<void()> fn);
void cancelPreviousPerform(const void *receiver, const QString &key);
// Cancels every pending call of that receiver; owners call it when they go away.
void cancelAllPerforms(const void *receiver);
[[nodiscard]] bool hasPendingPerform(const void *receiver, const QString &key);

// A stand-in clock for tests of time-based rules (the 1.4-second type-to-select, the
// 0.24-second report after a mode switch): while one exists, delayed calls made on the main
// thread (performAfterDelay, runOnMainThreadAfter) wait for advance() instead of real time,
// with the same replace and cancel rules. Calls made on other threads keep real timers.
// One at a time, made and used on the main thread.
class ManualDelayClock
{
public:
    ManualDelayClock();
    ~ManualDelayClock();
    ManualDelayClock(const ManualDelayClock &) = delete;
    ManualDelayClock &operator=(const ManualDelayClock &) = delete;

    // Seconds advanced since the clock was made.
    [[nodiscard]] double now() const { return m_now; }
    // Moves time on, running every call that falls due on the way in due order (calls made
    // meanwhile that fall due within the step run too).
    void advance(double seconds);
    // The delayed calls waiting for this clock.
    [[nodiscard]] int pendingCount() const;

private:
    double m_now = 0;
};

} // namespace platform
