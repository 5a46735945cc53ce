#include "FreedMemory.h"

#include <QThreadPool>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace cadra {

void giveBackFreedMemory()
{
#if defined(__GLIBC__)
    // It walks every heap under its lock: milliseconds for a large library, not for the
    // window's thread.
    QThreadPool::globalInstance()->start([] { malloc_trim(0); });
#endif
}

} // namespace cadra
