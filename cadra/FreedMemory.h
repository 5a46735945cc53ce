#pragma once

#include <functional>
#include <memory>
#include <utility>

// Memory the program has freed but the allocator still holds. glibc gives back the free end
// of a heap by itself, but not free pages between allocations still in use: after a large
// batch of small objects goes (the waiting cover loads of a hidden grid), those pages stay
// resident until the allocator is asked to let them go.

namespace cadra {

// Asks the allocator, on a background thread, to give every wholly free page of its heaps
// back to the system. Returns at once; does nothing where the allocator has no such call.
// It runs after every release asked for before it.
void giveBackFreedMemory();

// Waits until every release asked for so far is done: for a measurement of the heap.
void waitForReleases();

namespace detail {
void releaseLater(std::function<void()> release);
}

// Lets go of `value` on a background thread, one release after another in the order asked.
// The last reference to a large structure costs its frees and unmappings, milliseconds a
// load need not wait for once the structure is no longer used.
template<class T> void releaseInBackground(T value)
{
    auto held = std::make_shared<T>(std::move(value));
    detail::releaseLater([held = std::move(held)]() mutable { held.reset(); });
}

} // namespace cadra
