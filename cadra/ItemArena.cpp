#include "ItemArena.h"

#include "cadra/HugeMemory.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace cadra {

namespace {

// Blocks start small (a test library of ten songs takes one small block) and double up to
// a size the allocator hands straight back to the system when the library goes.
constexpr std::size_t kFirstBlockBytes = std::size_t(16) << 10;
constexpr std::size_t kMaxBlockBytes = std::size_t(2) << 20;
// Full-size blocks are mapped on their own, in huge pages: a fresh page is a fault, and at
// 4 KiB a page the faults of a large library cost more than copying its strings.
constexpr std::size_t kHugePageBytes = std::size_t(2) << 20;

constexpr std::size_t alignUp(std::size_t n)
{
    constexpr std::size_t a = alignof(ITLibMediaItem);
    return (n + a - 1) & ~(a - 1);
}

// An item and its strings, as laid out in a block: the item, then its bytes.
std::size_t entryBytes(std::size_t stringBytes)
{
    return alignUp(sizeof(ITLibMediaItem) + stringBytes);
}

// Memory for a block. A full-size block is mapped on its own; smaller ones come from the
// heap.
void *blockMemory(std::size_t size)
{
    if (size % kHugePageBytes == 0)
        return mapHugeMemory(size);
    void *memory = std::malloc(size);
    if (!memory)
        throw std::bad_alloc();
    return memory;
}

} // namespace

void ItemArena::Free::operator()(std::byte *bytes) const
{
    if (mapped) {
        unmapHugeMemory(bytes, size);
    } else {
        std::free(bytes);
    }
}

std::size_t ItemArena::mappedBytes()
{
    return hugeMemoryBytes();
}

std::shared_ptr<ItemArena> ItemArena::create()
{
    return std::shared_ptr<ItemArena>(new ItemArena());
}

ItemArena::~ItemArena()
{
    // Walk every block's entries: each item says how many bytes of strings follow it.
    for (Block &block : m_blocks) {
        std::size_t at = 0;
        while (at < block.used) {
            auto *item = std::launder(reinterpret_cast<ITLibMediaItem *>(block.bytes.get() + at));
            const std::size_t strings
                = std::size_t(item->uriUtf8().size() + item->titleUtf8().size());
            item->~ITLibMediaItem();
            at += entryBytes(strings);
        }
    }
}

void ItemArena::shrinkToFit()
{
    if (m_blocks.empty())
        return;
    Block &block = m_blocks.back();
    auto &free = block.bytes.get_deleter();
    if (!free.mapped)
        return;
    constexpr std::size_t kPageBytes = 4096;
    const std::size_t keep = std::max<std::size_t>(
        kPageBytes, (block.used + kPageBytes - 1) / kPageBytes * kPageBytes);
    if (keep >= block.size)
        return;
    unmapHugeMemory(block.bytes.get() + keep, block.size - keep);
    m_reserved -= block.size - keep;
    block.size = keep;
    free.size = keep;
}

void *ItemArena::allocate(std::size_t bytes)
{
    if (m_blocks.empty() || m_blocks.back().size - m_blocks.back().used < bytes) {
        const std::size_t grown = m_blocks.empty()
            ? kFirstBlockBytes
            : std::min(m_blocks.back().size * 2, kMaxBlockBytes);
        Block block;
        block.size = std::max(grown, bytes);
        block.bytes.reset(static_cast<std::byte *>(blockMemory(block.size)));
        block.bytes.get_deleter().size = block.size;
        block.bytes.get_deleter().mapped = block.size % kHugePageBytes == 0;
        m_reserved += block.size;
        m_blocks.push_back(std::move(block));
    }
    Block &block = m_blocks.back();
    void *at = block.bytes.get() + block.used;
    block.used += bytes;
    return at;
}

const ITLibArtist &ItemArena::keep(std::shared_ptr<const ITLibArtist> artist)
{
    if (!artist || artist->weak_from_this().expired())
        artist = std::make_shared<const ITLibArtist>(artist ? *artist : ITLibArtist());
    const ITLibArtist &kept = *artist;
    m_kept.push_back(std::move(artist));
    return kept;
}

const ITLibAlbum &ItemArena::keep(std::shared_ptr<const ITLibAlbum> album)
{
    if (!album || album->weak_from_this().expired())
        album = std::make_shared<const ITLibAlbum>(album ? *album : ITLibAlbum(QString(), 0));
    const ITLibAlbum &kept = *album;
    m_kept.push_back(std::move(album));
    return kept;
}

std::shared_ptr<const ITLibMediaItem>
ItemArena::make(QByteArrayView uri, QByteArrayView title, std::shared_ptr<const ITLibArtist> artist,
                std::shared_ptr<const ITLibAlbum> album, std::uint64_t persistentID,
                std::uint32_t trackNumber, std::uint32_t playCount, std::int32_t year,
                std::int64_t lastModified)
{
    // Items of one album arrive together: the last artist and album are kept once only.
    const ITLibArtist *keptArtist = static_cast<const ITLibArtist *>(m_lastArtist);
    if (!artist || artist.get() != keptArtist) {
        keptArtist = &keep(std::move(artist));
        m_lastArtist = keptArtist;
    }
    const ITLibAlbum *keptAlbum = static_cast<const ITLibAlbum *>(m_lastAlbum);
    if (!album || album.get() != keptAlbum) {
        keptAlbum = &keep(std::move(album));
        m_lastAlbum = keptAlbum;
    }
    return make(uri, title, *keptArtist, *keptAlbum, persistentID, trackNumber, playCount, year,
                lastModified);
}

std::shared_ptr<const ITLibMediaItem>
ItemArena::make(QByteArrayView uri, QByteArrayView title, const ITLibArtist &artist,
                const ITLibAlbum &album, std::uint64_t persistentID, std::uint32_t trackNumber,
                std::uint32_t playCount, std::int32_t year, std::int64_t lastModified)
{
    const std::size_t strings = std::size_t(uri.size() + title.size());
    void *at = allocate(entryBytes(strings));
    char *chars = static_cast<char *>(at) + sizeof(ITLibMediaItem);
    if (!uri.isEmpty())
        std::memcpy(chars, uri.data(), std::size_t(uri.size()));
    if (!title.isEmpty())
        std::memcpy(chars + uri.size(), title.data(), std::size_t(title.size()));
    const auto *item = new (at) ITLibMediaItem(
        ITLibMediaItem::InArena {}, std::uint32_t(uri.size()), std::uint32_t(title.size()), artist,
        album, persistentID, trackNumber, playCount, year, lastModified);
    // Shares the arena's count: no control block of its own.
    return std::shared_ptr<const ITLibMediaItem>(shared_from_this(), item);
}

} // namespace cadra
