#include "MainThread.h"

#include <QCoreApplication>
#include <QHash>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <vector>
#include <deque>

#include <chrono>
#include <cmath>
#include <mutex>

namespace platform {

bool isMainThread()
{
    const auto *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

namespace {

// Hands callables from one thread to another through a std::mutex-guarded queue. Qt's own
// event queue would carry them just as well, but it synchronises with futexes that
// ThreadSanitizer cannot see, so every hand-off through it looks like a data race. The
// mutex here gives the sanitizer (and the reader) the happens-before edge explicitly.
class HandOff
{
public:
    void push(std::function<void()> fn)
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(fn));
    }
    std::function<void()> pop()
    {
        std::lock_guard lock(m_mutex);
        if (m_queue.empty())
            return {};
        std::function<void()> fn = std::move(m_queue.front());
        m_queue.pop_front();
        return fn;
    }

private:
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_queue;
};

// Both queues live until the process ends and are never destroyed: a worker still running
// while static objects are destroyed at exit (a load's or an artwork thread's last post)
// would otherwise push into a queue already torn down.
HandOff &mainHandOff()
{
    static HandOff *const handOff = new HandOff;
    return *handOff;
}

HandOff &poolHandOff()
{
    static HandOff *const handOff = new HandOff;
    return *handOff;
}

} // namespace

namespace {

// The delayed calls waiting for a ManualDelayClock. Main thread only, like the clock.
struct ManualCall
{
    const void *receiver = nullptr; // null: runOnMainThreadAfter, which nothing cancels
    QString key;
    double due = 0;
    quint64 order = 0;
    std::function<void()> fn;
};

std::atomic<ManualDelayClock *> g_manualClock{nullptr};
std::vector<ManualCall> g_manualCalls;
quint64 g_manualOrder = 0;

ManualDelayClock *manualClockHere()
{
    ManualDelayClock *clock = g_manualClock.load();
    return clock && isMainThread() ? clock : nullptr;
}

void eraseManual(const void *receiver, const QString *key)
{
    std::erase_if(g_manualCalls, [&](const ManualCall &c) {
        return c.receiver && c.receiver == receiver && (!key || c.key == *key);
    });
}

void addManual(ManualDelayClock &clock, const void *receiver, const QString &key, double seconds,
               std::function<void()> fn)
{
    g_manualCalls.push_back(ManualCall{receiver, key, clock.now() + std::max(0.0, seconds),
                                       g_manualOrder++, std::move(fn)});
}

} // namespace

ManualDelayClock::ManualDelayClock()
{
    g_manualCalls.clear();
    g_manualClock.store(this);
}

ManualDelayClock::~ManualDelayClock()
{
    // Calls still waiting would never run on a clock that is gone; they are dropped.
    g_manualClock.store(nullptr);
    g_manualCalls.clear();
}

void ManualDelayClock::advance(double seconds)
{
    const double target = m_now + std::max(0.0, seconds);
    for (;;) {
        const auto next = std::min_element(
            g_manualCalls.begin(), g_manualCalls.end(), [](const ManualCall &a, const ManualCall &b) {
                return a.due < b.due || (a.due == b.due && a.order < b.order);
            });
        if (next == g_manualCalls.end() || next->due > target)
            break;
        m_now = std::max(m_now, next->due);
        std::function<void()> fn = std::move(next->fn);
        g_manualCalls.erase(next);
        if (fn)
            fn();
    }
    m_now = target;
}

int ManualDelayClock::pendingCount() const
{
    return int(g_manualCalls.size());
}

void runOnMainThread(std::function<void()> fn)
{
    auto *app = QCoreApplication::instance();
    if (!app || !fn)
        return;
    mainHandOff().push(std::move(fn));
    // One queued wake-up per call; each runs exactly one callable, so order is kept.
    QMetaObject::invokeMethod(
        app,
        [] {
            if (auto next = mainHandOff().pop())
                next();
        },
        Qt::QueuedConnection);
}

void runInBackground(std::function<void()> fn)
{
    if (!fn)
        return;
    poolHandOff().push(std::move(fn));
    QThreadPool::globalInstance()->start([] {
        if (auto next = poolHandOff().pop())
            next();
    });
}

static std::chrono::milliseconds toTimerInterval(double seconds)
{
    if (!(seconds > 0))
        return std::chrono::milliseconds(0);
    // Timers count whole milliseconds; round up so a call never fires early.
    return std::chrono::milliseconds(static_cast<qint64>(std::ceil(seconds * 1000.0)));
}

void runOnMainThreadAfter(double seconds, std::function<void()> fn)
{
    if (ManualDelayClock *clock = manualClockHere()) {
        addManual(*clock, nullptr, QString(), seconds, std::move(fn));
        return;
    }
    auto *app = QCoreApplication::instance();
    if (!app)
        return;
    const auto interval = toTimerInterval(seconds);
    // The timer must be created on the main thread to fire there.
    runOnMainThread([app, interval, fn = std::move(fn)]() mutable {
        QTimer::singleShot(interval, Qt::PreciseTimer, app, std::move(fn));
    });
}

void runOnMainThreadAndWait(const std::function<void()> &fn)
{
    auto *app = QCoreApplication::instance();
    if (!app)
        return;
    if (isMainThread()) {
        fn();
        return;
    }
    std::mutex mutex;
    std::condition_variable doneCv;
    bool done = false;
    runOnMainThread([&] {
        fn();
        std::lock_guard lock(mutex);
        done = true;
        doneCv.notify_all();
    });
    std::unique_lock lock(mutex);
    doneCv.wait(lock, [&] { return done; });
}

namespace {

struct PendingKey
{
    const void *receiver;
    QString key;
    bool operator==(const PendingKey &o) const { return receiver == o.receiver && key == o.key; }
};

size_t qHash(const PendingKey &k, size_t seed = 0)
{
    return qHashMulti(seed, k.receiver, k.key);
}

struct PendingCalls
{
    std::mutex mutex;
    QHash<PendingKey, QTimer *> timers;
};

PendingCalls &pendingCalls()
{
    static PendingCalls calls;
    return calls;
}

// Stops and disposes of a timer on its own thread.
void disposeTimer(QTimer *timer)
{
    QMetaObject::invokeMethod(
        timer,
        [timer] {
            timer->stop();
            timer->deleteLater();
        },
        Qt::AutoConnection);
}

} // namespace

void performAfterDelay(const void *receiver, const QString &key, double seconds,
                       std::function<void()> fn)
{
    if (ManualDelayClock *clock = manualClockHere()) {
        cancelPreviousPerform(receiver, key);
        addManual(*clock, receiver, key, seconds, std::move(fn));
        return;
    }
    auto *timer = new QTimer;
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(toTimerInterval(seconds));
    const PendingKey pk{receiver, key};
    QObject::connect(timer, &QTimer::timeout, timer, [timer, pk, fn = std::move(fn)] {
        {
            auto &calls = pendingCalls();
            std::lock_guard lock(calls.mutex);
            const auto it = calls.timers.constFind(pk);
            if (it == calls.timers.cend() || it.value() != timer)
                return; // replaced or cancelled meanwhile
            calls.timers.erase(it);
        }
        timer->deleteLater();
        fn();
    });
    {
        auto &calls = pendingCalls();
        std::lock_guard lock(calls.mutex);
        if (QTimer *old = calls.timers.take(pk))
            disposeTimer(old);
        calls.timers.insert(pk, timer);
    }
    timer->start();
}

void cancelPreviousPerform(const void *receiver, const QString &key)
{
    if (manualClockHere())
        eraseManual(receiver, &key);
    auto &calls = pendingCalls();
    std::lock_guard lock(calls.mutex);
    if (QTimer *old = calls.timers.take(PendingKey{receiver, key}))
        disposeTimer(old);
}

void cancelAllPerforms(const void *receiver)
{
    if (manualClockHere())
        eraseManual(receiver, nullptr);
    auto &calls = pendingCalls();
    std::lock_guard lock(calls.mutex);
    for (auto it = calls.timers.begin(); it != calls.timers.end();) {
        if (it.key().receiver == receiver) {
            disposeTimer(it.value());
            it = calls.timers.erase(it);
        } else {
            ++it;
        }
    }
}

bool hasPendingPerform(const void *receiver, const QString &key)
{
    if (manualClockHere()
        && std::any_of(g_manualCalls.begin(), g_manualCalls.end(), [&](const ManualCall &c) {
               return c.receiver && c.receiver == receiver && c.key == key;
           }))
        return true;
    auto &calls = pendingCalls();
    std::lock_guard lock(calls.mutex);
    return calls.timers.contains(PendingKey{receiver, key});
}

} // namespace platform
