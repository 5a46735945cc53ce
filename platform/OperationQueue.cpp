#include "OperationQueue.h"

#include <QThread>

#include <algorithm>

namespace platform {

// The queue's shared state. Operations reach it through a weak pointer so that cancelling
// a waiting operation can take it out of the queue at once.
struct Operation::QueueLink
{
    std::mutex mutex;
    std::condition_variable wake;     // workers wait here for work
    std::condition_variable drained;  // waitUntilAllOperationsAreFinished waits here
    std::vector<std::shared_ptr<Operation>> waiting;
    std::vector<std::shared_ptr<Operation>> running;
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

void Operation::cancel()
{
    if (m_cancelled.exchange(true))
        return;
    bool removed = false;
    if (auto link = m_queue.lock()) {
        std::lock_guard lock(link->mutex);
        auto &w = link->waiting;
        const auto it = std::find(w.begin(), w.end(), shared_from_this());
        if (it != w.end()) {
            w.erase(it);
            removed = true;
            if (w.empty() && link->running.empty())
                link->drained.notify_all();
        }
    }
    if (removed) {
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
        work = std::move(m_work);
        completion = std::move(m_completion);
    }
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
        m_finished = true;
    }
    m_finishedCv.notify_all();
}

void Operation::waitUntilFinished()
{
    std::unique_lock lock(m_mutex);
    m_finishedCv.wait(lock, [this] { return m_finished.load(); });
}

OperationQueue::OperationQueue(int maxConcurrentOperationCount, QString name)
    : m_link(std::make_shared<Link>())
    , m_name(std::move(name))
{
    m_link->maxConcurrent = std::max(1, maxConcurrentOperationCount);
}

OperationQueue::~OperationQueue()
{
    std::vector<std::shared_ptr<Operation>> dropped;
    {
        std::lock_guard lock(m_link->mutex);
        m_link->stopping = true;
        dropped.swap(m_link->waiting);
    }
    m_link->wake.notify_all();
    for (auto &op : dropped) {
        op->m_cancelled = true;
        op->markFinished();
    }
    for (auto &t : m_workers)
        t.join();
}

void OperationQueue::addOperation(const std::shared_ptr<Operation> &operation)
{
    if (!operation || operation->isFinished())
        return;
    {
        std::lock_guard lock(m_link->mutex);
        if (m_link->stopping)
            return;
        operation->m_queue = m_link;
        operation->m_sequence = m_link->nextSequence++;
        m_link->waiting.push_back(operation);
        ensureWorkers();
    }
    m_link->wake.notify_one();
}

std::shared_ptr<Operation> OperationQueue::addOperation(std::function<void()> work, int priority,
                                                        const QString &name)
{
    auto op = std::make_shared<Operation>(std::move(work), name);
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
    m_link->wake.notify_all();
}

std::vector<std::shared_ptr<Operation>> OperationQueue::operations() const
{
    std::lock_guard lock(m_link->mutex);
    std::vector<std::shared_ptr<Operation>> all = m_link->running;
    all.insert(all.end(), m_link->waiting.begin(), m_link->waiting.end());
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
    std::vector<std::shared_ptr<Operation>> all = operations();
    for (auto &op : all)
        op->cancel();
}

void OperationQueue::waitUntilAllOperationsAreFinished()
{
    std::unique_lock lock(m_link->mutex);
    m_link->drained.wait(lock, [this] {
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
    while (m_workers.size() < wanted && m_workers.size() < m_link->waiting.size() + m_link->running.size())
        m_workers.emplace_back([this] { workerLoop(); });
}

void OperationQueue::workerLoop()
{
    if (!m_name.isEmpty())
        QThread::currentThread()->setObjectName(m_name);
    const auto link = m_link;
    std::unique_lock lock(link->mutex);
    for (;;) {
        link->wake.wait(lock, [&] {
            return link->stopping
                || (!link->suspended && !link->waiting.empty()
                    && static_cast<int>(link->running.size()) < link->maxConcurrent);
        });
        if (link->stopping)
            return;
        // Highest priority first; among equals the earliest added. Priorities can change
        // while operations wait, so they are read afresh at every pick.
        auto best = link->waiting.begin();
        int bestPriority = (*best)->queuePriority();
        for (auto it = std::next(best); it != link->waiting.end(); ++it) {
            const int p = (*it)->queuePriority();
            if (p > bestPriority) {
                best = it;
                bestPriority = p;
            }
        }
        std::shared_ptr<Operation> op = *best;
        link->waiting.erase(best);
        link->running.push_back(op);
        lock.unlock();
        op->run();
        lock.lock();
        link->running.erase(std::find(link->running.begin(), link->running.end(), op));
        if (link->running.empty() && (link->waiting.empty() || link->suspended))
            link->drained.notify_all();
        // Another worker may now be allowed to start.
        link->wake.notify_one();
    }
}

} // namespace platform
