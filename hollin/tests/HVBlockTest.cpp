/*
 * Tests the block classes: which kinds run in the background by default, and that a foreground run
 * is synchronous and prefers the block-taking code. It also checks that a background run works off
 * the main thread and completes on it, and that returning to main is queued.
 */
#include "hollin/HVBlock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Pumps the main event loop for at most 5 ms a round until the condition holds or the timeout
// passes. It never fails by itself, so callers check afterwards.
void spinUntil(const std::function<bool()> &done, int timeoutMs = 3000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

TEST(HVBlock, DefaultsOfTheThreeKinds)
{
    EXPECT_TRUE(HVBlock::create()->runInBackgroundCode());
    EXPECT_TRUE(HVBackgroundBlock::create()->runInBackgroundCode());
    EXPECT_FALSE(HVFunctionBlock::create()->runInBackgroundCode());
    EXPECT_TRUE(HVBlock::create()->parameters().isEmpty());
}

TEST(HVBlock, ForegroundRunsCodeWithBlockInsteadOfCodeThenCompletionBeforeReturning)
{
    auto block = HVFunctionBlock::create();
    QStringList steps;
    block->setParameter(QStringLiteral("n"), 3);
    block->setCode([&] { steps << QStringLiteral("code"); });
    block->setCode_([&](HVBlock &b) {
        steps << QStringLiteral("code_ %1").arg(b.parameters().value(QStringLiteral("n")).toInt());
    });
    block->setCompletion([&] { steps << QStringLiteral("completion"); });
    block->execute();
    // Checked right after execute, so code_ and completion both ran before it returned. The plain
    // code never ran, although it was set.
    EXPECT_EQ(steps, (QStringList { QStringLiteral("code_ 3"), QStringLiteral("completion") }));

    auto plain = HVFunctionBlock::create();
    steps.clear();
    plain->setCode([&] { steps << QStringLiteral("code"); });
    plain->execute();
    EXPECT_EQ(steps, QStringList { QStringLiteral("code") });
}

TEST(HVBlock, BackgroundRunsWorkOffMainAndCompletionOnMain)
{
    std::atomic<bool> workOnMain { true };
    std::atomic<bool> completionOnMain { false };
    std::atomic<int> order { 0 };
    int workStep = 0, completionStep = 0;
    // Watches the block's lifetime: it must stay valid through the queued work and expire once
    // that has finished.
    std::weak_ptr<HVBlock> weak;
    {
        auto block = HVBackgroundBlock::create();
        weak = block;
        block->setCode([&] {
            workOnMain = QThread::currentThread() == QCoreApplication::instance()->thread();
            workStep = ++order;
        });
        block->setCompletion([&] {
            completionOnMain = QThread::currentThread() == QCoreApplication::instance()->thread();
            completionStep = ++order;
        });
        block->execute();
    } // the queued tasks keep the item alive
    spinUntil([&] { return completionStep != 0; });
    EXPECT_FALSE(workOnMain.load());
    EXPECT_TRUE(completionOnMain.load());
    EXPECT_EQ(workStep, 1);
    // The work is numbered 1 and the completion 2, so the completion waited for the work to
    // finish.
    EXPECT_EQ(completionStep, 2);
    spinUntil([&] { return weak.expired(); });
    EXPECT_TRUE(weak.expired());
}

TEST(HVBlock, ReturnToMainIsAsynchronous)
{
    bool ran = false;
    HVBlock::returnToMain([&] { ran = true; });
    // Even when called on the main thread, the function is not run in place; it waits for the
    // event loop.
    EXPECT_FALSE(ran);
    spinUntil([&] { return ran; });
    EXPECT_TRUE(ran);
}
