#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace platform {

// Queue priorities: waiting operations start highest first, in order of addition among
// equals.
namespace QueuePriority {
constexpr int VeryLow = -8;
constexpr int Low = -4;
constexpr int Normal = 0;
constexpr int High = 4;
constexpr int VeryHigh = 8;
} // namespace QueuePriority

class OperationQueue;

// One unit of work for an OperationQueue. Its priority may change while it waits; the
// queue reads it each time it picks the next operation to start.
class Operation final : public std::enable_shared_from_this<Operation> {
public:
    explicit Operation(std::function<void()> work, QString name = {});
    Operation(const Operation &) = delete;
    Operation &operator=(const Operation &) = delete;

    [[nodiscard]] QString name() const;
    void setName(const QString &name);

    [[nodiscard]] int queuePriority() const { return m_priority.load(); }
    // While the operation waits, it moves to its new place in the queue at once.
    void setQueuePriority(int priority);

    [[nodiscard]] bool isExecuting() const { return m_executing.load(); }
    [[nodiscard]] bool isFinished() const { return m_finished.load(); }
    [[nodiscard]] bool isCancelled() const { return m_cancelled.load(); }

    // A waiting operation leaves its queue and finishes without running its work. A running
    // one only sees isCancelled() turn true.
    void cancel();

    // Runs on the worker thread right after the work (or after a cancel, in its place).
    void setCompletion(std::function<void()> completion);

    // Blocks until the operation has finished. Never call it from the operation itself.
    void waitUntilFinished();

private:
    friend class OperationQueue;
    struct QueueLink;

    void run();
    void markFinished();
    [[nodiscard]] std::shared_ptr<QueueLink> queueLink() const;

    mutable std::mutex m_mutex;
    std::condition_variable m_finishedCv;
    std::function<void()> m_work;
    std::function<void()> m_completion;
    QString m_name;
    std::atomic<int> m_priority { QueuePriority::Normal };
    std::atomic<bool> m_executing { false };
    std::atomic<bool> m_finished { false };
    std::atomic<bool> m_cancelled { false };
    std::weak_ptr<QueueLink> m_queue; // set once, under m_mutex, when it is queued
    // Under the queue's mutex: the priority it is filed under while it waits.
    std::uint64_t m_sequence = 0;
    int m_filedPriority = 0;
    bool m_waiting = false;
};

// A queue of operations run on worker threads the queue owns, at most
// maxConcurrentOperationCount at a time. A suspended queue starts nothing and keeps what
// waits. Destruction cancels what waits and waits for what runs.
class OperationQueue final {
public:
    explicit OperationQueue(int maxConcurrentOperationCount = 1, QString name = {});
    ~OperationQueue();
    OperationQueue(const OperationQueue &) = delete;
    OperationQueue &operator=(const OperationQueue &) = delete;

    void addOperation(const std::shared_ptr<Operation> &operation);
    std::shared_ptr<Operation> addOperation(std::function<void()> work,
                                            int priority = QueuePriority::Normal,
                                            const QString &name = {});

    [[nodiscard]] int maxConcurrentOperationCount() const;
    void setMaxConcurrentOperationCount(int count);

    [[nodiscard]] bool isSuspended() const;
    void setSuspended(bool suspended);

    // Operations still in the queue: the running ones and the waiting ones, in the order
    // they were added.
    [[nodiscard]] std::vector<std::shared_ptr<Operation>> operations() const;
    [[nodiscard]] std::size_t operationCount() const;

    void cancelAllOperations();
    // Blocks until nothing waits or runs. A suspended queue with waiting work would block
    // forever, so that case returns at once.
    void waitUntilAllOperationsAreFinished();

    [[nodiscard]] QString name() const;

private:
    friend class Operation;
    using Link = Operation::QueueLink;

    void workerLoop();
    void ensureWorkers();

    std::shared_ptr<Link> m_link;
    std::vector<std::thread> m_workers;
    QString m_name;
};

} // namespace platform
