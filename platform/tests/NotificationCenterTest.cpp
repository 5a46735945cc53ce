/*
 * Tests the notification center, which delivers posted names to observer callbacks. An observer
 * can filter by name, and optionally by sender. It can be removed by token, or removed
 * automatically when a context QObject is destroyed. The tests show that post delivers
 * synchronously on the thread that posts, while postOnMainThread waits for the main event loop.
 * Removal during a delivery takes effect at once for observers not yet called in that delivery,
 * and concurrent posting and removal leave no observer behind.
 */
#include "platform/NotificationCenter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using platform::Notification;
using platform::NotificationCenter;

namespace {

// Pumps the event loop until done() is true or timeoutMs passes, so a failing test ends after the
// timeout instead of hanging.
void spinUntil(const std::function<bool()> &done, int timeoutMs = 2000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

TEST(NotificationCenter, DeliversByNameAndSenderFilter)
{
    NotificationCenter center;
    int a = 0, b = 0;
    const QVariantMap info{{QStringLiteral("k"), 7}};
    QStringList seen;
    // A null sender filter means this observer receives N from any sender. The second observer
    // receives N only when the sender is &a, which is why posting from &b reaches just the first.
    center.addObserver(QStringLiteral("N"), nullptr, [&](const Notification &n) {
        seen << n.name;
        EXPECT_EQ(n.userInfo.value(QStringLiteral("k")).toInt(), 7);
    });
    center.addObserver(QStringLiteral("N"), &a, [&](const Notification &n) {
        EXPECT_EQ(n.object, &a);
        seen << QStringLiteral("fromA");
    });
    center.addObserver(QStringLiteral("Other"), nullptr,
                       [&](const Notification &) { seen << QStringLiteral("other"); });

    center.post(QStringLiteral("N"), &b, info);
    EXPECT_EQ(seen, QStringList{QStringLiteral("N")});
    seen.clear();
    center.post(QStringLiteral("N"), &a, info);
    // Both matching observers run, in the order they were added.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("N"), QStringLiteral("fromA")}));
}

TEST(NotificationCenter, RemovedTokenIsNeverCalledAgain)
{
    NotificationCenter center;
    int calls = 0;
    const auto token =
        center.addObserver(QStringLiteral("N"), nullptr, [&](const Notification &) { ++calls; });
    center.post(QStringLiteral("N"));
    center.removeObserver(token);
    center.removeObserver(token); // twice is harmless
    center.post(QStringLiteral("N"));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(center.observerCount(), 0u);
}

TEST(NotificationCenter, ObserverMayRemoveItselfAndOthersDuringDelivery)
{
    NotificationCenter center;
    QStringList order;
    platform::ObserverToken first = 0, third = 0;
    first = center.addObserver(QStringLiteral("N"), nullptr, [&](const Notification &) {
        order << QStringLiteral("first");
        center.removeObserver(first);
        // third was added after first and has not run yet in this delivery, so removing it now
        // keeps it from running at all. The observer added below does not run in this delivery
        // either; it runs from the next post on.
        center.removeObserver(third); // not yet called in this delivery: must be skipped
        center.addObserver(QStringLiteral("N"), nullptr,
                           [&](const Notification &) { order << QStringLiteral("late"); });
    });
    center.addObserver(QStringLiteral("N"), nullptr,
                                [&](const Notification &) { order << QStringLiteral("second"); });
    third = center.addObserver(QStringLiteral("N"), nullptr,
                               [&](const Notification &) { order << QStringLiteral("third"); });
    center.post(QStringLiteral("N"));
    EXPECT_EQ(order, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    order.clear();
    center.post(QStringLiteral("N"));
    EXPECT_EQ(order, (QStringList{QStringLiteral("second"), QStringLiteral("late")}));
}

TEST(NotificationCenter, ContextDestructionRemovesObserver)
{
    NotificationCenter center;
    int calls = 0;
    auto *context = new QObject;
    // Here the context decides the observer's lifetime: deleting it removes the observer without a
    // call to removeObserver.
    center.addObserver(QStringLiteral("N"), nullptr, context,
                       [&](const Notification &) { ++calls; });
    center.post(QStringLiteral("N"));
    delete context;
    center.post(QStringLiteral("N"));
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, DeliversOnPostingThreadAndPostOnMainThreadHops)
{
    NotificationCenter center;
    std::atomic<QThread *> deliveredOn{nullptr};
    std::atomic<int> calls{0};
    center.addObserver(QStringLiteral("N"), nullptr, [&](const Notification &) {
        deliveredOn = QThread::currentThread();
        ++calls;
    });

    QThread *worker = nullptr;
    std::thread t([&] {
        worker = QThread::currentThread();
        center.post(QStringLiteral("N"));
    });
    t.join();
    // post calls observers on the posting thread before it returns, so the worker thread is the
    // one recorded.
    EXPECT_EQ(deliveredOn.load(), worker);

    std::thread t2([&] { center.postOnMainThread(QStringLiteral("N")); });
    t2.join();
    // postOnMainThread returns at once. Delivery waits for the main loop, which spinUntil drives.
    EXPECT_EQ(calls.load(), 1); // not delivered until the main loop runs
    spinUntil([&] { return calls.load() == 2; });
    EXPECT_EQ(calls.load(), 2);
    EXPECT_EQ(deliveredOn.load(), QCoreApplication::instance()->thread());
}

TEST(NotificationCenter, ConcurrentPostsAndRemovalsAreSafe)
{
    NotificationCenter center;
    std::atomic<int> calls{0};
    std::vector<platform::ObserverToken> tokens;
    for (int i = 0; i < 50; ++i)
        tokens.push_back(center.addObserver(QStringLiteral("N"), nullptr,
                                            [&](const Notification &) { ++calls; }));
    // Posts race the removals on the main thread. Any call already in progress may still count,
    // but once every token is removed, a new post must reach nobody.
    std::thread poster([&] {
        for (int i = 0; i < 2000; ++i)
            center.post(QStringLiteral("N"));
    });
    for (auto token : tokens)
        center.removeObserver(token);
    poster.join();
    EXPECT_EQ(center.observerCount(), 0u);
    const int before = calls.load();
    center.post(QStringLiteral("N"));
    EXPECT_EQ(calls.load(), before);
}
