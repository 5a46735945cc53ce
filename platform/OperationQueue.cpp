/*
 * Runs shared Operation objects on worker threads owned by an OperationQueue, through a shared
 * QueueLink. The link holds a priority-ordered set of waiting operations, the list of running
 * ones, the limits and the flags, all under one mutex. addOperation files an operation under its
 * priority and a fresh sequence number and starts workers lazily. Each worker takes the first
 * waiting entry, runs it without holding the lock, then wakes others. Operations reach the link
 * only through a weak pointer, so a cancel or priority change can move or remove their own entry.
 */
#include "OperationQueue.h"

#include <QThread>

#include <algorithm>

namespace platform {

// The queue's shared state. Operations reach it through a weak pointer so that cancelling
// a waiting operation can take it out of the queue at once.
struct Operation::QueueLink {
    // Waiting operations ordered for the pick: highest priority first, then the earliest
    // added. A pick takes the first, so ten thousand waiting covers cost no more per pick
    // than a hundred; a priority change moves the one operation.
    struct Waiting {
        int priority;
        std::uint64_t sequence;
        std::shared_ptr<Operation> operation;
        bool operator<(const Waiting &o) const
        {
            // For example, (4, seq 7) sorts before (0, seq 2), and (0, seq 2) sorts before (0, seq
            // 5). Sequences are unique, so (priority, sequence) alone identifies an entry, and a
            // key with a null operation finds it.
            return priority != o.priority ? priority > o.priority : sequence < o.sequence;
        }
    };

    std::mutex mutex;
    std::condition_variable wake; // workers wait here for work
    std::condition_variable drained; // waitUntilAllOperationsAreFinished waits here
    std::set<Waiting> waiting;
    std::vector<std::shared_ptr<Operation>> running;
    // Kept at least 1 by every setter.
    int maxConcurrent = 1;
    bool suspended = false;
    bool stopping = false;
    std::uint64_t nextSequence = 0;
};

Operation::Operation(std::function<void()> work, QString name)
    : m_work(std::move(work))
    , m_name(std::move(name))
{
}

QString Operation::name() const
{
    std::lock_guard lock(m_mutex);
    return m_name;
}

void Operation::setName(const QString &name)
{
    std::lock_guard lock(m_mutex);
    m_name = name;
}

void Operation::setCompletion(std::function<void()> completion)
{
    std::lock_guard lock(m_mutex);
    m_completion = std::move(completion);
}

std::shared_ptr<Operation::QueueLink> Operation::queueLink() const
{
    std::lock_guard lock(m_mutex);
    return m_queue.lock();
}

void Operation::setQueuePriority(int priority)
{
    const auto link = queueLink();
    // Not queued yet: only the value is stored. addOperation reads it when it files the operation.
    if (!link) {
        m_priority.store(priority);
        return;
    }
    // Holding the queue's mutex makes the change and the move happen together with respect to a
    // worker's pick.
    std::lock_guard lock(link->mutex);
    m_priority.store(priority);
    if (m_waiting && m_filedPriority != priority) {
        // extract moves the same node out, keeping its shared_ptr. Its priority is rewritten and
        // it is reinserted at its new place, at the cost of one operation.
        auto node = link->waiting.extract({ m_filedPriority, m_sequence, nullptr });
        // An empty node leaves the filed priority as it was.
        if (!node.empty()) {
            node.value().priority = priority;
            link->waiting.insert(std::move(node));
            m_filedPriority = priority;
        }
    }
}

void Operation::cancel()
{
    // exchange makes the cancel happen once: the second and later calls return here.
    if (m_cancelled.exchange(true))
        return;
    bool removed = false;
    if (auto link = queueLink()) {
        std::lock_guard lock(link->mutex);
        // The erase succeeds only while the operation still waits. A running or finished one falls
        // through with just the cancelled flag set.
        if (m_waiting && link->waiting.erase({ m_filedPriority, m_sequence, nullptr }) > 0) {
            m_waiting = false;
            removed = true;
            // This may have been the last piece of work, so waitUntilAllOperationsAreFinished is
            // woken.
            if (link->waiting.empty() && link->running.empty())
                link->drained.notify_all();
        }
    }
    if (removed) {
        // Here the completion runs on the thread that called cancel. It is moved out under m_mutex
        // and called without the lock, so it may call setName or setCompletion.
        std::function<void()> completion;
        {
            std::lock_guard lock(m_mutex);
            completion = std::move(m_completion);
        }
        if (completion)
            completion();
        markFinished();
    }
}

void Operation::run()
{
    m_executing = true;
    std::function<void()> work;
    std::function<void()> completion;
    {
        std::lock_guard lock(m_mutex);
        // Moving work and completion out makes each run at most once and releases what they
        // capture afterwards.
        work = std::move(m_work);
        completion = std::move(m_completion);
    }
    // A cancel that lands after the pick but before this check skips the work; the completion
    // still runs.
    if (work && !m_cancelled)
        work();
    if (completion)
        completion();
    m_executing = false;
    markFinished();
}

void Operation::markFinished()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under m_mutex so a waiter cannot check the predicate and then miss this notify
        // before it sleeps.
        m_finished = true;
    }
    m_finishedCv.notify_all();
}

void Operation::waitUntilFinished()
{
    std::unique_lock lock(m_mutex);
    // The predicate returns at once if the operation has already finished and guards against
    // spurious wakeups.
    m_finishedCv.wait(lock, [this] { return m_finished.load(); });
}

OperationQueue::OperationQueue(int maxConcurrentOperationCount, QString name)
    : m_link(std::make_shared<Link>())
    , m_name(std::move(name))
{
    // For example, 0 or -3 become 1.
    m_link->maxConcurrent = std::max(1, maxConcurrentOperationCount);
}

OperationQueue::~OperationQueue()
{
    std::vector<std::shared_ptr<Operation>> dropped;
    {
        std::lock_guard lock(m_link->mutex);
        // stopping makes every worker return once its current operation ends. Waiting operations
        // are dropped: they get no work and no completion, only the cancelled and finished flags.
        m_link->stopping = true;
        for (const auto &w : m_link->waiting) {
            // Cleared under the queue mutex, so a later cancel does not try to erase the entry.
            w.operation->m_waiting = false;
            dropped.push_back(w.operation);
        }
        m_link->waiting.clear();
    }
    m_link->wake.notify_all();
    for (auto &op : dropped) {
        op->m_cancelled = true;
        // Marked finished after the queue lock is released, so waiters on each operation wake.
        op->markFinished();
    }
    // Joining blocks the destructor until every running operation returns.
    for (auto &t : m_workers)
        t.join();
}

void OperationQueue::addOperation(const std::shared_ptr<Operation> &operation)
{
    // A null or already finished operation is ignored.
    if (!operation || operation->isFinished())
        return;
    {
        std::lock_guard opLock(operation->m_mutex);
        if (operation->m_queue.lock())
            return; // an operation runs in one queue, once
        operation->m_queue = m_link;
    }
    {
        std::lock_guard lock(m_link->mutex);
        if (m_link->stopping)
            return;
        // The increasing sequence gives addition order among equal priorities and keeps every key
        // unique.
        operation->m_sequence = m_link->nextSequence++;
        operation->m_filedPriority = operation->queuePriority();
        operation->m_waiting = true;
        m_link->waiting.insert({ operation->m_filedPriority, operation->m_sequence, operation });
        // Called under the lock and before the notify, so a thread exists to take the new entry.
        ensureWorkers();
    }
    m_link->wake.notify_one();
}

std::shared_ptr<Operation> OperationQueue::addOperation(std::function<void()> work, int priority,
                                                        const QString &name)
{
    auto op = std::make_shared<Operation>(std::move(work), name);
    // Set before adding, so it takes the no-queue branch and the operation is filed under this
    // priority.
    op->setQueuePriority(priority);
    addOperation(op);
    return op;
}

int OperationQueue::maxConcurrentOperationCount() const
{
    std::lock_guard lock(m_link->mutex);
    return m_link->maxConcurrent;
}

void OperationQueue::setMaxConcurrentOperationCount(int count)
{
    {
        std::lock_guard lock(m_link->mutex);
        m_link->maxConcurrent = std::max(1, count);
        // Raising the limit may start threads; notify_all makes idle workers re-check the new
        // limit.
        ensureWorkers();
    }
    m_link->wake.notify_all();
}

bool OperationQueue::isSuspended() const
{
    std::lock_guard lock(m_link->mutex);
    return m_link->suspended;
}

void OperationQueue::setSuspended(bool suspended)
{
    {
        std::lock_guard lock(m_link->mutex);
        m_link->suspended = suspended;
    }
    // Resuming wakes every worker, so several waiting operations can start at once.
    m_link->wake.notify_all();
}

std::vector<std::shared_ptr<Operation>> OperationQueue::operations() const
{
    std::lock_guard lock(m_link->mutex);
    std::vector<std::shared_ptr<Operation>> all = m_link->running;
    for (const auto &w : m_link->waiting)
        all.push_back(w.operation);
    // Sorting by sequence merges the running and waiting entries back into the order they were
    // added.
    std::sort(all.begin(), all.end(),
              [](const auto &a, const auto &b) { return a->m_sequence < b->m_sequence; });
    return all;
}

std::size_t OperationQueue::operationCount() const
{
    std::lock_guard lock(m_link->mutex);
    return m_link->running.size() + m_link->waiting.size();
}

void OperationQueue::cancelAllOperations()
{
    // Takes a snapshot first, because cancel itself locks the link mutex. Running operations only
    // get the flag.
    std::vector<std::shared_ptr<Operation>> all = operations();
    for (auto &op : all)
        op->cancel();
}

void OperationQueue::waitUntilAllOperationsAreFinished()
{
    std::unique_lock lock(m_link->mutex);
    m_link->drained.wait(lock, [this] {
        // The same condition the workers use when they notify drained.
        return m_link->running.empty() && (m_link->waiting.empty() || m_link->suspended);
    });
}

QString OperationQueue::name() const
{
    return m_name;
}

// Called with the link's mutex held. Workers are started lazily, up to the concurrency
// limit, and live until the queue goes away.
void OperationQueue::ensureWorkers()
{
    const auto wanted = static_cast<std::size_t>(m_link->maxConcurrent);
    // For example, with a limit of 4, one waiting operation and no workers, one thread starts;
    // later adds grow the count towards 4. Threads are never removed; a lower limit is kept by the
    // worker predicate instead.
    while (m_workers.size() < wanted
           && m_workers.size() < m_link->waiting.size() + m_link->running.size())
        m_workers.emplace_back([this] { workerLoop(); });
}

void OperationQueue::workerLoop()
{
    // Names the worker as Qt sees the current thread.
    if (!m_name.isEmpty())
        QThread::currentThread()->setObjectName(m_name);
    // The local copy keeps the link alive for as long as the loop runs.
    const auto link = m_link;
    std::unique_lock lock(link->mutex);
    for (;;) {
        link->wake.wait(lock, [&] {
            return link->stopping
                || (!link->suspended && !link->waiting.empty()
                    && static_cast<int>(link->running.size()) < link->maxConcurrent);
        });
        // stopping wins even when work waits, though the destructor has already emptied waiting.
        if (link->stopping)
            return;
        // Highest priority first; among equals the earliest added. A priority changed while
        // the operation waits has already moved it (setQueuePriority).
        std::shared_ptr<Operation> op = link->waiting.begin()->operation;
        link->waiting.erase(link->waiting.begin());
        op->m_waiting = false;
        link->running.push_back(op);
        // Unlocked while the work runs, so other workers, adds and cancels proceed.
        lock.unlock();
        op->run();
        lock.lock();
        // Still present, because only the worker that picked an entry removes it.
        link->running.erase(std::find(link->running.begin(), link->running.end(), op));
        if (link->running.empty() && (link->waiting.empty() || link->suspended))
            link->drained.notify_all();
        // Another worker may now be allowed to start.
        link->wake.notify_one();
    }
}

} // namespace platform
