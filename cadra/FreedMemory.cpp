#include "FreedMemory.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace cadra {

namespace {

// One thread, so releases and the giving back run in the order asked: the allocator is
// asked to give back pages once the releases before it have freed them.
QThreadPool &releasePool()
{
    static QThreadPool pool;
    static std::once_flag made;
    std::call_once(made, [] {
        pool.setObjectName(QStringLiteral("release"));
        pool.setMaxThreadCount(1);
        // What waits is released while the application object, and all it owns, still is.
        qAddPostRoutine([] { pool.waitForDone(); });
    });
    return pool;
}

} // namespace

namespace detail {

void releaseLater(std::function<void()> release)
{
    if (!QCoreApplication::instance() || QCoreApplication::closingDown()) {
        // No application, or one going, to outlive the thread: here and now.
        release();
        return;
    }
    releasePool().start(std::move(release));
}

} // namespace detail

void waitForReleases()
{
    releasePool().waitForDone();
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
