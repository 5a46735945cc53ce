/*
 * Schedules delayed calls per receiver through platform::performAfterDelay. timeoutToBlock also
 * keeps the closure in a mutex-guarded process-wide map keyed by the receiver pointer, and the
 * scheduled call looks it up there when it fires. clearBlockTimeout cancels the pending call and
 * removes the entry.
 */
#include "HVDebounce.h"

#include "platform/MainThread.h"

#include <QHash>

#include <mutex>

namespace {

const QString kBlockTimeout = QStringLiteral("blockTimeout");

// One closure per receiver; inserting again replaces the earlier one.
struct KeptBlocks
{
    std::mutex mutex;
    QHash<const void *, std::function<void()>> blocks;
};

KeptBlocks &keptBlocks()
{
    // A function-local static, created on first use, so callers in any thread share one map.
    static KeptBlocks kept;
    return kept;
}

} // namespace

void timeoutToSelector(const void *receiver, const QString &message, double delay,
                       std::function<void()> call)
{
    platform::performAfterDelay(receiver, message, delay, std::move(call));
}

void timeoutToBlock(const void *receiver, std::function<void()> block, double delay)
{
    {
        auto &kept = keptBlocks();
        std::lock_guard lock(kept.mutex);
        // The block is stored before scheduling, so the call cannot fire before its block is
        // present.
        kept.blocks.insert(receiver, std::move(block));
    }
    platform::performAfterDelay(receiver, kBlockTimeout, delay,
                                [receiver] { blockTimeout(receiver); });
}

void blockTimeout(const void *receiver)
{
    std::function<void()> block;
    {
        auto &kept = keptBlocks();
        std::lock_guard lock(kept.mutex);
        // The block is copied out and run after the lock is released, so it can call
        // timeoutToBlock or clearBlockTimeout without deadlocking on the same mutex.
        block = kept.blocks.value(receiver);
    }
    // The block is not removed after it runs; it stays until it is replaced or cleared.
    if (block)
        block();
}

void clearBlockTimeout(const void *receiver)
{
    platform::cancelPreviousPerform(receiver, kBlockTimeout);
    auto &kept = keptBlocks();
    std::lock_guard lock(kept.mutex);
    kept.blocks.remove(receiver);
}
