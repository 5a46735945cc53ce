#include "HugeMemory.h"

#include <atomic>
#include <cstdint>
#include <new>

#include <sys/mman.h>

namespace cadra {

namespace {

constexpr std::size_t kHugePageBytes = std::size_t(2) << 20;
std::atomic<std::size_t> s_mappedBytes { 0 };

} // namespace

void *mapHugeMemory(std::size_t bytes)
{
    const std::size_t size = wholePages(bytes);
    // Map one huge page more than needed and give back the unaligned head and tail.
    const std::size_t mapped = size + kHugePageBytes;
    void *raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
    if (aligned > start)
        munmap(raw, aligned - start);
    const std::uintptr_t end = start + mapped;
    if (end > aligned + size)
        munmap(reinterpret_cast<void *>(aligned + size), end - (aligned + size));
    void *memory = reinterpret_cast<void *>(aligned);
    // Only the whole huge pages inside become huge; a partial one at the end stays in small
    // pages, so the memory resident is never more than what is used.
    madvise(memory, size, MADV_HUGEPAGE);
    s_mappedBytes += size;
    return memory;
}

void unmapHugeMemory(void *memory, std::size_t bytes)
{
    if (!memory || bytes == 0)
        return;
    const std::size_t size = wholePages(bytes);
    munmap(memory, size);
    s_mappedBytes -= size;
}

void adviseHugePages(void *memory, std::size_t bytes)
{
    const auto start = reinterpret_cast<std::uintptr_t>(memory);
    const std::uintptr_t first = (start + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
    const std::uintptr_t end = (start + bytes) & ~(kHugePageBytes - 1);
    if (end > first)
        madvise(reinterpret_cast<void *>(first), end - first, MADV_HUGEPAGE);
}

void populatePages(void *memory, std::size_t bytes)
{
#ifdef MADV_POPULATE_WRITE
    constexpr std::uintptr_t kPageBytes = 4096;
    const auto start = reinterpret_cast<std::uintptr_t>(memory);
    const std::uintptr_t first = (start + kPageBytes - 1) & ~(kPageBytes - 1);
    const std::uintptr_t end = (start + bytes) & ~(kPageBytes - 1);
    // Before Linux 5.14 the advice is refused, and the pages come at their first write.
    if (end > first)
        madvise(reinterpret_cast<void *>(first), end - first, MADV_POPULATE_WRITE);
#else
    (void)memory;
    (void)bytes;
#endif
}

std::size_t hugeMemoryBytes()
{
    return s_mappedBytes.load();
}

} // namespace cadra
