#pragma once

// Library items made in large blocks. A library holds a hundred thousand items or more,
// all made in one go and dropped in one go: one allocation per item (and another for its
// strings, and a third for its reference count) is most of the load's time in the
// allocator and a good part of the model's memory. Items made here share one reference
// count, the arena's: the blocks live until the last item of the arena is let go.

#include "cadra/MediaLibrary.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace cadra {

class ItemArena final : public std::enable_shared_from_this<ItemArena> {
public:
    // Made through create(): the items it hands out keep it alive.
    [[nodiscard]] static std::shared_ptr<ItemArena> create();
    ~ItemArena();
    ItemArena(const ItemArena &) = delete;
    ItemArena &operator=(const ItemArena &) = delete;

    // An item whose URI and title are copied into the arena next to it. Not thread-safe:
    // one thread makes the items of an arena (any thread may read and release them). The
    // arena keeps the artist and the album for as long as it lives; null stands for an
    // empty one.
    [[nodiscard]] std::shared_ptr<const ITLibMediaItem>
    make(QByteArrayView uri, QByteArrayView title, std::shared_ptr<const ITLibArtist> artist,
         std::shared_ptr<const ITLibAlbum> album, std::uint64_t persistentID,
         std::uint32_t trackNumber, std::uint32_t playCount, std::int32_t year,
         std::int64_t lastModified);
    // The same for an artist and an album the arena keeps already (keep()): no reference
    // count changes hands, which is what makes a library of many items quick to build.
    [[nodiscard]] std::shared_ptr<const ITLibMediaItem>
    make(QByteArrayView uri, QByteArrayView title, const ITLibArtist &artist,
         const ITLibAlbum &album, std::uint64_t persistentID, std::uint32_t trackNumber,
         std::uint32_t playCount, std::int32_t year, std::int64_t lastModified);
    // Keeps an artist or album alive as long as the arena, for make(). Answers the object
    // to hand to make(): the same one, or a copy when it cannot give out pointers to
    // itself (not owned by a shared pointer of its own).
    const ITLibArtist &keep(std::shared_ptr<const ITLibArtist> artist);
    const ITLibAlbum &keep(std::shared_ptr<const ITLibAlbum> album);

    // Gives back the unused end of the last block once every item is made: up to a block
    // of memory otherwise held for as long as the library.
    void shrinkToFit();

    // Bytes taken for this arena's blocks.
    [[nodiscard]] std::size_t reservedBytes() const { return m_reserved; }
    // Bytes of blocks mapped outside the heap, in all arenas now alive: malloc's statistics
    // leave them out, a measure of the model's memory must not.
    [[nodiscard]] static std::size_t mappedBytes();

private:
    ItemArena() = default;
    struct Free {
        Free() noexcept
            : size(0)
        {
        }
        std::size_t size;
        bool mapped = false; // mapped on its own, else from the heap
        void operator()(std::byte *bytes) const;
    };
    struct Block {
        std::unique_ptr<std::byte, Free> bytes;
        std::size_t size = 0;
        std::size_t used = 0;
    };
    void *allocate(std::size_t bytes);

    std::vector<Block> m_blocks;
    std::size_t m_reserved = 0;
    // Artists and albums of the items; few next to the items.
    std::vector<std::shared_ptr<const void>> m_kept;
    const void *m_lastArtist = nullptr;
    const void *m_lastAlbum = nullptr;
};

} // namespace cadra
