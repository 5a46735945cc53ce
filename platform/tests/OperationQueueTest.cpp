/*
 * Tests the operation queue, which runs submitted work on a limited number of worker threads.
 * Waiting operations start in order of priority, and those of equal priority start in the order
 * they were added. A priority can change while the operation waits. A cancelled waiting operation
 * is finished at once without running. Most tests first occupy the only worker with a Gate, so
 * everything added afterwards is still waiting and its start order can be checked exactly. Other
 * tests cover the concurrency limit, suspension, destruction of the queue and the order in which
 * completions run.
 */
#include "platform/OperationQueue.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using platform::Operation;
using platform::OperationQueue;
namespace QP = platform::QueuePriority;

namespace {

// Holds a queue's only worker busy until released, so the order of what waits behind it can
// be arranged.
struct Gate {
    // entered tells the test that the work has started. release holds the work until the test lets
    // it go. Both start at 0, so each acquire blocks until the matching release.
    std::binary_semaphore entered { 0 };
    std::binary_semaphore release { 0 };
    std::function<void()> work()
    {
        return [this] {
            entered.release();
            release.acquire();
        };
    }
};

} // namespace

TEST(OperationQueue, PriorityDecidesStartOrderAndCanChangeWhileWaiting)
{
    OperationQueue queue(1, QStringLiteral("test"));
    Gate gate;
    queue.addOperation(gate.work());
    // Blocks until the gate is running, so the operations added next are certain to wait rather
    // than start.
    gate.entered.acquire();

    std::mutex m;
    QStringList order;
    auto record = [&](const char *name) {
        return [&, name] {
            std::lock_guard lock(m);
            order << QString::fromLatin1(name);
        };
    };
    auto low = queue.addOperation(record("low"), QP::VeryLow, QStringLiteral("low"));
    auto normal1 = queue.addOperation(record("normal1"), QP::Normal);
    auto normal2 = queue.addOperation(record("normal2"), QP::Normal);
    auto raised = queue.addOperation(record("raised"), QP::VeryLow);
    raised->setQueuePriority(QP::VeryHigh); // changed while it waits
    EXPECT_EQ(low->name(), QStringLiteral("low"));
    // The count includes the running gate as well as the four waiting operations.
    EXPECT_EQ(queue.operationCount(), 5u);

    gate.release.release();
    queue.waitUntilAllOperationsAreFinished();
    // raised starts first, because its priority changed to VeryHigh while it waited. normal1 and
    // normal2 keep the order they were added in, and low comes last.
    EXPECT_EQ(order,
              (QStringList { QStringLiteral("raised"), QStringLiteral("normal1"),
                             QStringLiteral("normal2"), QStringLiteral("low") }));
    EXPECT_TRUE(low->isFinished());
    EXPECT_EQ(queue.operationCount(), 0u);
}

TEST(OperationQueue, ManyWaitingOperationsStartInPriorityOrderAfterChangesAndCancels)
{
    // The order a pick must follow, checked against thousands of waiting operations whose
    // priorities change (some several times, some back to where they were) and some of
    // which are cancelled while they wait.
    OperationQueue queue(1);
    Gate gate;
    queue.addOperation(gate.work());
    gate.entered.acquire();

    constexpr int kCount = 3000;
    std::mutex m;
    std::vector<int> ran;
    std::vector<std::shared_ptr<Operation>> ops;
    std::vector<int> priority(kCount);
    std::vector<bool> cancelled(kCount, false);
    std::uint32_t seed = 12345;
    // A linear congruential generator with a fixed seed, so every run uses the same sequence. It
    // yields priorities from -8 to 8, because (seed >> 16) % 17 lies in 0..16.
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % 17) - 8;
    };
    for (int i = 0; i < kCount; ++i) {
        priority[size_t(i)] = next();
        ops.push_back(queue.addOperation(
            [&, i] {
                std::lock_guard lock(m);
                ran.push_back(i);
            },
            priority[size_t(i)]));
    }
    // Round 0 changes indices 0, 3, 6 and so on, round 1 changes 1, 5, 9, and round 2 changes 2,
    // 7, 12. Some indices, such as 6 and 12, change more than once.
    for (int round = 0; round < 3; ++round) {
        for (int i = round; i < kCount; i += 3 + round) {
            priority[size_t(i)] = next();
            ops[size_t(i)]->setQueuePriority(priority[size_t(i)]);
        }
    }
    for (int i = 5; i < kCount; i += 97) {
        ops[size_t(i)]->cancel();
        cancelled[size_t(i)] = true;
    }

    std::vector<int> expected;
    for (int i = 0; i < kCount; ++i) {
        if (!cancelled[size_t(i)])
            expected.push_back(i);
    }
    // stable_sort by descending priority keeps the order of addition among equal priorities. That
    // is the tie rule the queue has to follow.
    std::stable_sort(expected.begin(), expected.end(),
                     [&](int a, int b) { return priority[size_t(a)] > priority[size_t(b)]; });

    gate.release.release();
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(ran, expected);
    for (int i = 5; i < kCount; i += 97)
        EXPECT_TRUE(ops[size_t(i)]->isFinished() && ops[size_t(i)]->isCancelled());
}

TEST(OperationQueue, NeverRunsMoreThanTheLimit)
{
    OperationQueue queue(3);
    std::atomic<int> running { 0 }, peak { 0 }, done { 0 };
    for (int i = 0; i < 40; ++i) {
        queue.addOperation([&] {
            // A compare-and-swap loop raises peak to now unless another thread has already stored
            // a higher value.
            const int now = ++running;
            int p = peak.load();
            while (now > p && !peak.compare_exchange_weak(p, now)) { }
            std::this_thread::sleep_for(1ms);
            --running;
            ++done;
        });
    }
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(done.load(), 40);
    // At most 3 may run together, and at least 2 must overlap at some point, which shows the work
    // really ran in parallel.
    EXPECT_LE(peak.load(), 3);
    EXPECT_GE(peak.load(), 2);
}

TEST(OperationQueue, SuspendedQueueStartsNothingAndKeepsWhatWaits)
{
    OperationQueue queue(2);
    queue.setSuspended(true);
    std::atomic<int> ran { 0 };
    for (int i = 0; i < 5; ++i)
        queue.addOperation([&] { ++ran; });
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(ran.load(), 0);
    // Operations waiting in a suspended queue stay listed and are not dropped.
    EXPECT_EQ(queue.operations().size(), 5u);
    queue.waitUntilAllOperationsAreFinished(); // returns: suspended work cannot drain
    queue.setSuspended(false);
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(ran.load(), 5);
}

TEST(OperationQueue, CancellingAWaitingOperationRemovesItAndSkipsItsWork)
{
    OperationQueue queue(1);
    Gate gate;
    auto blocker = queue.addOperation(gate.work());
    gate.entered.acquire();
    std::atomic<bool> ran { false }, completed { false };
    auto victim = std::make_shared<Operation>([&] { ran = true; }, QStringLiteral("victim"));
    victim->setCompletion([&] { completed = true; });
    queue.addOperation(victim);
    auto keeper = queue.addOperation([] {});

    // operations() lists the running operation and the waiting ones in the order they were added,
    // not in priority order.
    const auto before = queue.operations();
    ASSERT_EQ(before.size(), 3u);
    EXPECT_EQ(before[0], blocker); // in the order they were added
    EXPECT_EQ(before[1], victim);

    // Cancelling a waiting operation finishes it, runs its completion, and removes it from the
    // queue before cancel returns.
    victim->cancel();
    EXPECT_TRUE(victim->isCancelled());
    EXPECT_TRUE(victim->isFinished());
    EXPECT_TRUE(completed.load());
    EXPECT_EQ(queue.operations().size(), 2u);

    gate.release.release();
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_FALSE(ran.load());
    EXPECT_TRUE(keeper->isFinished());
}

TEST(OperationQueue, DestructionWaitsForRunningAndDropsWaiting)
{
    std::atomic<bool> finishedRunning { false };
    std::shared_ptr<Operation> waiting;
    std::atomic<bool> waitingRan { false };
    {
        OperationQueue queue(1);
        std::binary_semaphore entered { 0 };
        queue.addOperation([&] {
            entered.release();
            std::this_thread::sleep_for(50ms);
            finishedRunning = true;
        });
        entered.acquire();
        // This operation is added while the only worker is busy, so it is still waiting when the
        // queue is destroyed.
        waiting = queue.addOperation([&] { waitingRan = true; });
    }
    // Destruction waited for the running work, about 50 ms, and cancelled the waiting operation
    // without running it.
    EXPECT_TRUE(finishedRunning.load());
    EXPECT_FALSE(waitingRan.load());
    EXPECT_TRUE(waiting->isFinished());
    EXPECT_TRUE(waiting->isCancelled());
}

TEST(OperationQueue, WaitUntilFinishedAndCompletionOrder)
{
    OperationQueue queue(2);
    std::vector<int> steps;
    std::mutex m;
    auto op = std::make_shared<Operation>([&] {
        std::lock_guard lock(m);
        steps.push_back(1);
    });
    op->setCompletion([&] {
        std::lock_guard lock(m);
        steps.push_back(2);
    });
    queue.addOperation(op);
    op->waitUntilFinished();
    EXPECT_TRUE(op->isFinished());
    EXPECT_FALSE(op->isExecuting());
    // The completion has run after the work and before waitUntilFinished returned.
    EXPECT_EQ(steps, (std::vector<int> { 1, 2 }));
}
