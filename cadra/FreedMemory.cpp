#include "FreedMemory.h"

#include "platform/OperationQueue.h"

#include <QCoreApplication>

#include <mutex>

#include <pthread.h>
#include <sched.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace cadra {

namespace {

// One operation at a time, in the order asked: the allocator is asked to give back pages
// once the releases before it have freed them. Made with the first release and drained
// while the application object, and all it owns, still is.
platform::OperationQueue &releases()
{
    static platform::OperationQueue queue(1, QStringLiteral("release"));
    static std::once_flag drainAtExit;
    std::call_once(drainAtExit,
                   [] { qAddPostRoutine([] { queue.waitUntilAllOperationsAreFinished(); }); });
    return queue;
}

} // namespace

namespace detail {

void releaseLater(std::function<void()> release)
{
    // Without an application, or with one closing, nothing would drain the queue before
    // the program's end: the release runs here and now.
    if (!QCoreApplication::instance() || QCoreApplication::closingDown()) {
        release();
        return;
    }
    releases().addOperation([release = std::move(release)] {
        // Idle priority: freeing never takes a processor from the work that let go, nor
        // from anything else that wants one.
        static thread_local const bool idle = [] {
            sched_param none {};
            return pthread_setschedparam(pthread_self(), SCHED_IDLE, &none) == 0;
        }();
        (void)idle;
        release();
    });
}

} // namespace detail

void waitForReleases()
{
    releases().waitUntilAllOperationsAreFinished();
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
