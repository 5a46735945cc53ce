#pragma once

// Large blocks of the model mapped on their own, in huge pages where the kernel allows. A
// fresh 4 KiB page costs a fault when it is first written, and a library of a hundred
// thousand tracks writes tens of megabytes in one go: at one fault per 2 MiB, building the
// model costs a fraction of that.

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

namespace cadra {

// Zero-filled memory of at least `bytes`, aligned to a huge page, each whole huge page of it
// offered to the kernel as one. Throws std::bad_alloc when none can be mapped.
[[nodiscard]] void *mapHugeMemory(std::size_t bytes);
// Gives back memory from mapHugeMemory, whole or its end: `bytes` from `memory`, which must
// be the start of a mapping or a page boundary inside one.
void unmapHugeMemory(void *memory, std::size_t bytes);
// Offers the whole huge pages inside `bytes` from `memory` to the kernel as huge pages: for a
// large buffer from the heap, written through once it is fresh.
void adviseHugePages(void *memory, std::size_t bytes);
// Has the kernel give the whole 4 KiB pages inside `bytes` from `memory` their memory now,
// in one call rather than a fault for each page at its first write: for a large buffer that
// is about to be filled, prepared while there is time.
void populatePages(void *memory, std::size_t bytes);
// Bytes of such memory mapped now, in the whole program: malloc's statistics leave them out,
// a measure of the model's memory must not.
[[nodiscard]] std::size_t hugeMemoryBytes();
// `bytes` rounded up to whole 4 KiB pages: the sizes mapHugeMemory works in.
[[nodiscard]] constexpr std::size_t wholePages(std::size_t bytes)
{
    constexpr std::size_t kPageBytes = 4096;
    return (bytes + kPageBytes - 1) / kPageBytes * kPageBytes;
}

// A fixed array of plain values, in huge memory when it is large: for the model's big tables.
// Its elements start undefined; its length can only shrink.
template<typename T> class BulkArray final {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    BulkArray() = default;
    explicit BulkArray(std::size_t size)
        : m_size(size)
        , m_bytes(size * sizeof(T))
        , m_mapped(m_bytes >= kMapFromBytes)
    {
        if (size == 0)
            return;
        m_data = static_cast<T *>(m_mapped ? mapHugeMemory(m_bytes) : std::malloc(m_bytes));
        if (!m_data)
            throw std::bad_alloc();
    }
    // Room for `size` elements in whole huge pages, however small: for a table written all
    // over at once, where a small page's miss in the processor's address cache would cost
    // more than the write. shrinkToFit() gives back what is not used afterwards.
    [[nodiscard]] static BulkArray inHugePages(std::size_t size)
    {
        constexpr std::size_t kHugePageBytes = std::size_t(2) << 20;
        const std::size_t bytes = (std::max<std::size_t>(size, 1) * sizeof(T) + kHugePageBytes - 1)
            / kHugePageBytes * kHugePageBytes;
        BulkArray array;
        array.m_data = static_cast<T *>(mapHugeMemory(bytes));
        array.m_size = size;
        array.m_bytes = bytes;
        array.m_mapped = true;
        return array;
    }
    ~BulkArray() { release(); }
    BulkArray(BulkArray &&other) noexcept { *this = std::move(other); }
    BulkArray &operator=(BulkArray &&other) noexcept
    {
        if (this != &other) {
            release();
            m_data = std::exchange(other.m_data, nullptr);
            m_size = std::exchange(other.m_size, 0);
            m_bytes = std::exchange(other.m_bytes, 0);
            m_mapped = std::exchange(other.m_mapped, false);
        }
        return *this;
    }
    BulkArray(const BulkArray &) = delete;
    BulkArray &operator=(const BulkArray &) = delete;

    [[nodiscard]] std::size_t size() const { return m_size; }
    [[nodiscard]] bool empty() const { return m_size == 0; }
    [[nodiscard]] T *begin() { return m_data; }
    [[nodiscard]] T *end() { return m_data + m_size; }
    [[nodiscard]] const T *begin() const { return m_data; }
    [[nodiscard]] const T *end() const { return m_data + m_size; }
    [[nodiscard]] T &operator[](std::size_t i) { return m_data[i]; }
    [[nodiscard]] const T &operator[](std::size_t i) const { return m_data[i]; }
    // Keeps the first `size` elements; the memory stays as it is.
    void truncate(std::size_t size)
    {
        if (size < m_size)
            m_size = size;
    }
    // Gives back the whole pages of mapped memory past the elements kept: a huge page is
    // then mapped in small ones.
    void shrinkToFit()
    {
        if (!m_mapped)
            return;
        const std::size_t keep = wholePages(m_size * sizeof(T));
        const std::size_t mapped = wholePages(m_bytes);
        if (keep >= mapped)
            return;
        unmapHugeMemory(reinterpret_cast<std::byte *>(m_data) + keep, mapped - keep);
        m_bytes = keep;
        if (keep == 0)
            m_data = nullptr;
    }

private:
    // Below this, the heap: a huge page is only worth its mapping for large tables.
    static constexpr std::size_t kMapFromBytes = std::size_t(1) << 20;
    void release()
    {
        if (m_mapped)
            unmapHugeMemory(m_data, m_bytes);
        else
            std::free(m_data);
        m_data = nullptr;
    }

    T *m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_bytes = 0;
    bool m_mapped = false;
};

} // namespace cadra
