#include "FreedMemory.h"

#include <QCoreApplication>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace cadra {

namespace {

// One thread, so releases and the giving back run in the order asked: the allocator is
// asked to give back pages once the releases before it have freed them. The hand-off is a
// std::mutex and condition variable rather than a Qt thread pool, whose futexes the thread
// sanitizer cannot see: every release would look like a race with the code that made it.
class Releaser {
public:
    // Takes the release, unless the application is closing: the caller then keeps it and
    // releases at once itself.
    bool post(std::function<void()> &release)
    {
        std::lock_guard lock(m_mutex);
        if (m_stopped)
            return false;
        if (!m_thread.joinable()) {
            m_thread = std::thread([this] { run(); });
            // What waits is released while the application object, and all it owns, still is.
            qAddPostRoutine([] { releaser().stop(); });
        }
        // Moved, not copied: a copy left with the caller could be the last reference.
        m_waiting.push_back(std::move(release));
        m_changed.notify_all();
        return true;
    }

    void waitUntilIdle()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_waiting.empty() && !m_busy; });
    }

    static Releaser &releaser()
    {
        // Never destroyed: a process that ends without its application object ending never
        // joins the thread, and a destroyed thread object still joinable would end it.
        static Releaser *const instance = new Releaser;
        return *instance;
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return m_stopped || !m_waiting.empty(); });
            if (m_waiting.empty())
                return; // stopped, with nothing left
            std::function<void()> release = std::move(m_waiting.front());
            m_waiting.pop_front();
            m_busy = true;
            lock.unlock();
            release();
            release = nullptr;
            lock.lock();
            m_busy = false;
            m_changed.notify_all();
        }
    }

    void stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopped = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_waiting;
    std::thread m_thread;
    bool m_busy = false;
    bool m_stopped = false;
};

} // namespace

namespace detail {

void releaseLater(std::function<void()> release)
{
    // Without an application, or with one closing, no thread outlives the caller's wait:
    // the release runs here and now.
    if (!QCoreApplication::instance() || QCoreApplication::closingDown()
        || !Releaser::releaser().post(release))
        release();
}

} // namespace detail

void waitForReleases()
{
    Releaser::releaser().waitUntilIdle();
}

void giveBackFreedMemory()
{
#if defined(__GLIBC__)
    // It walks every heap under its lock: milliseconds for a large library, not for the
    // window's thread.
    detail::releaseLater([] { malloc_trim(0); });
#endif
}

} // namespace cadra
