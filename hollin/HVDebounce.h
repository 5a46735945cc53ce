#pragma once

#include <QString>

#include <functional>

// The debounce: each call pushes back the pending one, so only the last call fires, once,
// its delay after it was made. Calls run on the event loop of the calling thread.

// Cancels any pending call of message on receiver, then schedules call after delay.
void timeoutToSelector(const void *receiver, const QString &message, double delay,
                       std::function<void()> call);

// Keeps block on receiver under "blockTimeout" (replacing any earlier one), cancels the
// pending "blockTimeout" and schedules it after delay.
void timeoutToBlock(const void *receiver, std::function<void()> block, double delay);

// Runs the block kept on receiver, if any.
void blockTimeout(const void *receiver);

// Drops the kept block and any pending call; owners call it when they go away.
void clearBlockTimeout(const void *receiver);
