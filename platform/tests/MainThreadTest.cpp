/*
 * Tests the main-thread helpers: queued calls, delayed calls, debounced calls keyed by receiver
 * and string, work started in the background, and a manual clock that replaces real time for
 * delays. Queued and timed work runs only while the main event loop is pumped, so each test calls
 * spinFor or its own processEvents loop before checking the results. The manual-clock test checks
 * that delays follow the clock's virtual time only while a clock object exists, and that real
 * timers apply again once it is gone.
 */
#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Pumps the event loop for about ms milliseconds. Each processEvents call is capped at 5 ms, so
// the loop checks the timer often.
void spinFor(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

TEST(MainThread, RunOnMainThreadIsQueuedEvenFromMain)
{
    bool ran = false;
    platform::runOnMainThread([&] { ran = true; });
    // Even a call made on the main thread is queued, not run inline, so it has not run yet at this
    // point.
    EXPECT_FALSE(ran);
    spinFor(20);
    EXPECT_TRUE(ran);
}

TEST(MainThread, WorkerHopsToMain)
{
    std::atomic<bool> onMain{false};
    std::thread t([&] {
        EXPECT_FALSE(platform::isMainThread());
        platform::runOnMainThread([&] { onMain = platform::isMainThread(); });
    });
    t.join();
    spinFor(20);
    EXPECT_TRUE(onMain.load());
}

TEST(MainThread, DelayedCallWaitsItsDelay)
{
    QElapsedTimer clock;
    clock.start();
    qint64 firedAt = -1;
    // The delay is in seconds. At 0.08 s the call must not have fired by the 40 ms check, and it
    // must report at least 80 ms by the time the later spin has run about 160 ms in total.
    platform::runOnMainThreadAfter(0.08, [&] { firedAt = clock.elapsed(); });
    spinFor(40);
    EXPECT_EQ(firedAt, -1);
    spinFor(120);
    EXPECT_GE(firedAt, 80);
}

TEST(MainThread, DebounceRunsOnlyTheLastCallAfterItsDelay)
{
    int receiver = 0;
    QElapsedTimer clock;
    clock.start();
    QStringList fired;
    qint64 firedAt = -1;
    // The second call, made about 50 ms later under the same receiver and key, replaces the first.
    // Its own 150 ms delay starts from that second call, not from the first.
    platform::performAfterDelay(&receiver, QStringLiteral("blockTimeout"), 0.15,
                                [&] { fired << QStringLiteral("first"); });
    spinFor(50);
    const qint64 secondCall = clock.elapsed();
    platform::performAfterDelay(&receiver, QStringLiteral("blockTimeout"), 0.15, [&] {
        fired << QStringLiteral("second");
        firedAt = clock.elapsed();
    });
    EXPECT_TRUE(platform::hasPendingPerform(&receiver, QStringLiteral("blockTimeout")));
    spinFor(300);
    EXPECT_EQ(fired, QStringList{QStringLiteral("second")});
    EXPECT_GE(firedAt - secondCall, 150);
    EXPECT_FALSE(platform::hasPendingPerform(&receiver, QStringLiteral("blockTimeout")));
}

TEST(MainThread, DebounceIsPerReceiverAndKeyAndCancellable)
{
    int a = 0, b = 0;
    QStringList fired;
    platform::performAfterDelay(&a, QStringLiteral("k"), 0.02, [&] { fired << QStringLiteral("a.k"); });
    platform::performAfterDelay(&a, QStringLiteral("other"), 0.02,
                                [&] { fired << QStringLiteral("a.other"); });
    platform::performAfterDelay(&b, QStringLiteral("k"), 0.02, [&] { fired << QStringLiteral("b.k"); });
    platform::cancelPreviousPerform(&a, QStringLiteral("other"));
    spinFor(80);
    fired.sort();
    EXPECT_EQ(fired, (QStringList{QStringLiteral("a.k"), QStringLiteral("b.k")}));

    fired.clear();
    platform::performAfterDelay(&a, QStringLiteral("k"), 0.02, [&] { fired << QStringLiteral("x"); });
    platform::performAfterDelay(&a, QStringLiteral("j"), 0.02, [&] { fired << QStringLiteral("y"); });
    platform::cancelAllPerforms(&a);
    spinFor(60);
    EXPECT_TRUE(fired.isEmpty());
}

TEST(MainThread, BackgroundWorkAndWaitingForMain)
{
    std::atomic<bool> ranOffMain{false};
    std::atomic<bool> done{false};
    int valueFromMain = 0;
    // The background block waits on the main thread, so this thread must keep pumping events.
    // Without that, the wait would never return and done would stay false until the 3 s limit.
    platform::runInBackground([&] {
        ranOffMain = !platform::isMainThread();
        platform::runOnMainThreadAndWait([&] { valueFromMain = 42; });
        // The wait returned only after the main thread ran the call.
        EXPECT_EQ(valueFromMain, 42);
        done = true;
    });
    QElapsedTimer t;
    t.start();
    while (!done && t.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(done.load());
    EXPECT_TRUE(ranOffMain.load());
}

TEST(MainThread, ManualClockRunsDelayedCallsOnlyAsItAdvances)
{
    int receiver = 0;
    QStringList ran;
    {
        // While clock exists, both performAfterDelay and runOnMainThreadAfter are timed by its
        // virtual seconds instead of real time.
        platform::ManualDelayClock clock;
        platform::performAfterDelay(&receiver, QStringLiteral("a"), 1.4, [&] { ran << "a1"; });
        platform::runOnMainThreadAfter(0.1, [&] { ran << "later"; });
        platform::performAfterDelay(&receiver, QStringLiteral("b"), 0, [&] {
            ran << "b";
            // Made while the clock advances and due within the step: it runs in this step.
            platform::performAfterDelay(&receiver, QStringLiteral("c"), 0.2, [&] { ran << "c"; });
        });
        spinFor(30); // real time does nothing
        EXPECT_TRUE(ran.isEmpty());
        EXPECT_TRUE(platform::hasPendingPerform(&receiver, QStringLiteral("a")));

        // Calls run in order of when they are due: b at 0, later at 0.1, then c at 0 + 0.2, which
        // b scheduled during this step. a, due at 1.4, is still waiting.
        clock.advance(1.0);
        EXPECT_EQ(ran, QStringList({"b", "later", "c"}));
        // Scheduling again replaces the pending call and starts its delay afresh.
        clock.advance(0.3);
        // The clock is at 1.3, so the replacement a2 is due at 2.7. The 1.3-second step reaches
        // 2.6, which is not enough. The next 0.2 reaches 2.8 and runs a2.
        platform::performAfterDelay(&receiver, QStringLiteral("a"), 1.4, [&] { ran << "a2"; });
        clock.advance(1.3);
        EXPECT_EQ(ran.size(), 3);
        clock.advance(0.2);
        EXPECT_EQ(ran.last(), "a2");
        EXPECT_NEAR(clock.now(), 2.8, 1e-9);

        // Cancelled calls never run; one pending at the clock's end is dropped.
        platform::performAfterDelay(&receiver, QStringLiteral("d"), 0.5, [&] { ran << "d"; });
        platform::cancelPreviousPerform(&receiver, QStringLiteral("d"));
        platform::performAfterDelay(&receiver, QStringLiteral("e"), 0.5, [&] { ran << "e"; });
        platform::cancelAllPerforms(&receiver);
        platform::performAfterDelay(&receiver, QStringLiteral("f"), 0.5, [&] { ran << "f"; });
        EXPECT_EQ(clock.pendingCount(), 1);
        // The clock reaches 3.2, short of f's due time of 3.3. f is then dropped when the clock is
        // destroyed and never runs, even after 600 ms of real time.
        clock.advance(0.4);
    }
    spinFor(600);
    EXPECT_EQ(ran, QStringList({"b", "later", "c", "a2"}));
    // Without the clock, real timers again.
    platform::performAfterDelay(&receiver, QStringLiteral("g"), 0, [&] { ran << "g"; });
    spinFor(30);
    EXPECT_EQ(ran.last(), "g");
}
