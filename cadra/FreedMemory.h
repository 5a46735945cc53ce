#pragma once

// Memory the program has freed but the allocator still holds. glibc gives back the free end
// of a heap by itself, but not free pages between allocations still in use: after a large
// batch of small objects goes (the waiting cover loads of a hidden grid), those pages stay
// resident until the allocator is asked to let them go.

namespace cadra {

// Asks the allocator, on a background thread, to give every wholly free page of its heaps
// back to the system. Returns at once; does nothing where the allocator has no such call.
void giveBackFreedMemory();

} // namespace cadra
