#include "LCiTunesArtist.h"

#include "cadra/Extensions.h"
#include "cadra/FieldLock.h"
#include "cadra/LCiTunesPlaylist.h"

#include "platform/OperationQueue.h"

#include <algorithm>
#include <new>
#include <numeric>
#include <span>
#include <vector>

using cadra::detail::fieldLock;

namespace {

// Track records made together. Records of one artist are made together and live as long
// as its albums; a record handed out keeps the whole block. The memory comes from the load's
// store when there is one, else from an allocation of the block's own.
class TrackBlock final {
public:
    TrackBlock(std::size_t capacity, std::shared_ptr<LCTrackStore> store)
        : m_store(store && capacity > 0 ? std::move(store) : nullptr)
        , m_tracks(m_store ? static_cast<LCiTunesTrack *>(
                       m_store->take(capacity * sizeof(LCiTunesTrack), alignof(LCiTunesTrack)))
                           : nullptr)
        , m_capacity(capacity)
    {
        if (!m_tracks) {
            m_store.reset();
            m_tracks = static_cast<LCiTunesTrack *>(
                ::operator new(std::max<std::size_t>(capacity, 1) * sizeof(LCiTunesTrack)));
        }
    }
    ~TrackBlock()
    {
        for (std::size_t i = 0; i < m_size; ++i)
            m_tracks[i].~LCiTunesTrack();
        if (!m_store)
            ::operator delete(m_tracks);
    }
    TrackBlock(const TrackBlock &) = delete;
    TrackBlock &operator=(const TrackBlock &) = delete;

    // The next record, right after the one made before it: an album's records, made one
    // after another, stand in one run.
    LCiTunesTrack *make(const std::shared_ptr<const ITLibMediaItem> &item,
                        const std::shared_ptr<LCiTunesAlbum> &album)
    {
        // Never more records than the artist has items.
        Q_ASSERT(m_size < m_capacity);
        auto *track = new (&m_tracks[m_size]) LCiTunesTrack(item, album);
        ++m_size;
        return track;
    }

private:
    std::shared_ptr<LCTrackStore> m_store;
    LCiTunesTrack *m_tracks;
    std::size_t m_capacity;
    std::size_t m_size = 0;
};

} // namespace

LCiTunesAlbumList LCiTunesArtist::albums()
{
    std::lock_guard build(m_buildMutex);
    {
        std::lock_guard lock(fieldLock(this));
        if (m_albumsLoaded)
            return m_albums;
    }

    // The items where they are: a copy of the artist's part of the shared list would count
    // every item once more and once less.
    qsizetype first = 0;
    qsizetype count = 0;
    const ITLibMediaItemList list = trackPart(&first, &count);
    const std::span<const std::shared_ptr<const ITLibMediaItem>> items(list.constData() + first,
                                                                       size_t(count));
    // A sorted copy: album title descending (a missing title counts as empty), then disc,
    // then track number; equal items keep their order. Items of one album share its title,
    // so the titles are ranked once, among the artist's few albums, and the items are
    // sorted on numbers alone.
    std::vector<const QString *> titles;
    titles.reserve(size_t(items.size()));
    for (const auto &item : items) {
        const QString *title = &item->albumTitle();
        if (titles.empty() || titles.back() != title)
            titles.push_back(title);
    }
    std::sort(titles.begin(), titles.end());
    titles.erase(std::unique(titles.begin(), titles.end()), titles.end());
    std::vector<const QString *> byTitle = titles;
    std::stable_sort(byTitle.begin(), byTitle.end(), [](const QString *a, const QString *b) {
        return QString::compare(*a, *b, Qt::CaseSensitive) > 0;
    });
    // Equal titles of different albums (another folder, another disc) share a rank: albums
    // are formed by exact title, 'Live' and 'live' being two.
    std::vector<unsigned> rankOfTitle(titles.size());
    {
        unsigned rank = 0;
        for (std::size_t j = 0; j < byTitle.size(); ++j) {
            if (j > 0 && *byTitle[j] != *byTitle[j - 1])
                ++rank;
            const auto at = std::lower_bound(titles.begin(), titles.end(), byTitle[j]);
            rankOfTitle[size_t(at - titles.begin())] = rank;
        }
    }
    struct Key {
        unsigned album;
        unsigned disc;
        unsigned track;
        unsigned index;
    };
    std::vector<Key> keys;
    keys.reserve(size_t(items.size()));
    {
        const QString *lastTitle = nullptr;
        unsigned lastRank = 0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const auto &item = items[i];
            const QString *title = &item->albumTitle();
            if (title != lastTitle) {
                lastTitle = title;
                lastRank = rankOfTitle[size_t(std::lower_bound(titles.begin(), titles.end(), title)
                                              - titles.begin())];
            }
            keys.push_back({ lastRank, item->discNumber(), item->trackNumber(), unsigned(i) });
        }
    }
    // The index last: the order of equal items is their order in the list.
    std::sort(keys.begin(), keys.end(), [](const Key &a, const Key &b) {
        if (a.album != b.album)
            return a.album < b.album;
        if (a.disc != b.disc)
            return a.disc < b.disc;
        if (a.track != b.track)
            return a.track < b.track;
        return a.index < b.index;
    });

    const auto self = shared_from_this();
    std::shared_ptr<LCiTunesPlaylist> owner = library();
    if (!owner)
        owner = LCiTunesPlaylist::sharediTunes();
    // Every track record of the artist in one block, sharing one reference count: a track
    // record per item is the model's largest count of objects after the items themselves.
    const auto store = owner->trackStore();
    const auto block = std::make_shared<TrackBlock>(std::size_t(items.size()), store);
    const auto makeAlbum = [&] {
        return store ? std::allocate_shared<LCiTunesAlbum>(LCStoreAllocator<LCiTunesAlbum>(store))
                     : std::make_shared<LCiTunesAlbum>();
    };
    // The records enter the library's map as one batch: the block keeps them all.
    LCTrackMap::Batch registered { block, {} };
    registered.entries.reserve(size_t(items.size()));
    auto make = [&](const std::shared_ptr<const ITLibMediaItem> &item,
                    const std::shared_ptr<LCiTunesAlbum> &album) {
        LCiTunesTrack *track = block->make(item, album);
        registered.entries.push_back({ item->persistentID(), track });
        return track;
    };
    LCiTunesAlbumList built;
    ITLibMediaItemList loose;
    std::shared_ptr<LCiTunesAlbum> current;
    unsigned currentAlbum = 0;
    // The current album's records: a run in the block, from its first on.
    LCiTunesTrack *runFirst = nullptr;
    qsizetype runCount = 0;
    auto closeAlbum = [&] {
        if (!current || runCount == 0)
            return;
        current->setItAlbum(runFirst->itTrack()->album());
        current->setTracks(block, runFirst, runCount);
        built.append(current);
        runFirst = nullptr;
        runCount = 0;
    };
    auto add = [&](const std::shared_ptr<const ITLibMediaItem> &item) {
        LCiTunesTrack *track = make(item, current);
        if (runCount++ == 0)
            runFirst = track;
    };
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const Key &key = keys[k];
        const auto &item = items[key.index];
        if (current && key.album == currentAlbum) {
            add(item);
        } else if (item->albumTitle().isEmpty()) {
            loose.append(item); // still one of the artist's tracks, but on no album
        } else {
            closeAlbum();
            current = makeAlbum();
            current->setTitle(item->albumTitle());
            current->setArtist(self);
            currentAlbum = key.album;
            add(item);
        }
    }
    closeAlbum();
    // An artist whose tracks have no album title at all would open an empty albums pane:
    // its tracks become one record titled with its name, in disc and track order.
    if (built.isEmpty() && !loose.isEmpty()) {
        current = makeAlbum();
        current->setTitle(name());
        current->setArtist(self);
        current->setLooseTracks(true);
        for (const auto &item : std::as_const(loose))
            add(item);
        closeAlbum();
    }
    // One visit to the library's map for the whole artist, not one per album.
    if (!registered.entries.empty())
        owner->registerTracks(std::move(registered));

    {
        std::lock_guard lock(fieldLock(this));
        m_albums = built;
    }
    _sortAlbums();
    std::lock_guard lock(fieldLock(this));
    m_albumsLoaded = true;
    return m_albums;
}

void sortAlbumsIntoAlbumOrder(LCiTunesAlbumList &albums)
{
    struct Key {
        double score;
        bool hasArt;
        qsizetype trackCount;
        qsizetype index;
    };
    std::vector<Key> keys;
    keys.reserve(size_t(albums.size()));
    for (qsizetype i = 0; i < albums.size(); ++i) {
        const auto &album = albums[i];
        keys.push_back({ album->averagePlayCount(), album->hasArt(), album->trackCount(), i });
    }
    std::stable_sort(keys.begin(), keys.end(), [](const Key &a, const Key &b) {
        if (a.score != b.score)
            return a.score > b.score;
        if (a.hasArt != b.hasArt)
            return a.hasArt;
        return a.trackCount > b.trackCount;
    });
    LCiTunesAlbumList sorted;
    sorted.reserve(albums.size());
    for (const Key &key : keys)
        sorted.append(albums[key.index]);
    albums = std::move(sorted);
}

void LCiTunesArtist::_sortAlbums()
{
    LCiTunesAlbumList list;
    {
        std::lock_guard lock(fieldLock(this));
        list = m_albums;
    }
    sortAlbumsIntoAlbumOrder(list);
    std::lock_guard lock(fieldLock(this));
    m_albums = list;
}

bool LCiTunesArtist::albumsLoaded() const
{
    std::lock_guard lock(fieldLock(this));
    return m_albumsLoaded;
}

std::shared_ptr<const ITLibArtist> LCiTunesArtist::itArtist() const
{
    std::lock_guard lock(fieldLock(this));
    return m_itArtist;
}

void LCiTunesArtist::setItArtist(const std::shared_ptr<const ITLibArtist> &itArtist)
{
    std::lock_guard lock(fieldLock(this));
    m_itArtist = itArtist;
}

QString LCiTunesArtist::name() const
{
    std::lock_guard lock(fieldLock(this));
    return m_name;
}

void LCiTunesArtist::setName(const QString &name)
{
    std::lock_guard lock(fieldLock(this));
    m_name = name;
}

QList<QImage> LCiTunesArtist::images() const
{
    std::lock_guard lock(fieldLock(this));
    return m_images;
}

void LCiTunesArtist::setImages(const QList<QImage> &images)
{
    std::lock_guard lock(fieldLock(this));
    m_images = images;
}

qsizetype LCiTunesArtist::appendImage(const QImage &image)
{
    std::lock_guard lock(fieldLock(this));
    cadra::detail::changeOnCopy(m_images, [&](QList<QImage> &images) { images.append(image); });
    return m_images.size() - 1;
}

ITLibMediaItemList LCiTunesArtist::trackPart(qsizetype *first, qsizetype *count) const
{
    std::lock_guard lock(fieldLock(this));
    *first = m_tracksCount < 0 ? 0 : m_tracksFirst;
    *count = m_tracksCount < 0 ? m_tracks.size() : m_tracksCount;
    return m_tracks;
}

ITLibMediaItemList LCiTunesArtist::tracks() const
{
    qsizetype first = 0;
    qsizetype count = 0;
    const ITLibMediaItemList list = trackPart(&first, &count);
    if (first == 0 && count == list.size())
        return list;
    return list.mid(first, count);
}

void LCiTunesArtist::setTracks(const ITLibMediaItemList &tracks)
{
    std::lock_guard lock(fieldLock(this));
    m_tracks = tracks;
    m_tracksFirst = 0;
    m_tracksCount = -1;
}

void LCiTunesArtist::setTracks(const ITLibMediaItemList &list, qsizetype first, qsizetype count)
{
    first = std::clamp<qsizetype>(first, 0, list.size());
    count = std::clamp<qsizetype>(count, 0, list.size() - first);
    std::lock_guard lock(fieldLock(this));
    m_tracks = list;
    m_tracksFirst = first;
    m_tracksCount = count;
}

qsizetype LCiTunesArtist::trackCount() const
{
    std::lock_guard lock(fieldLock(this));
    return m_tracksCount < 0 ? m_tracks.size() : m_tracksCount;
}

QList<std::shared_ptr<platform::Operation>> LCiTunesArtist::loadOperations() const
{
    std::lock_guard lock(fieldLock(this));
    return m_loadOperations;
}

void LCiTunesArtist::setLoadOperations(const QList<std::shared_ptr<platform::Operation>> &ops)
{
    std::lock_guard lock(fieldLock(this));
    m_loadOperations = ops;
}

void LCiTunesArtist::addLoadOperation(const std::shared_ptr<platform::Operation> &operation)
{
    std::lock_guard lock(fieldLock(this));
    cadra::detail::changeOnCopy(m_loadOperations, [&](auto &ops) { ops.append(operation); });
}

void LCiTunesArtist::removeLoadOperation(const std::shared_ptr<platform::Operation> &operation)
{
    std::lock_guard lock(fieldLock(this));
    cadra::detail::changeOnCopy(m_loadOperations, [&](auto &ops) { ops.removeOne(operation); });
}

std::shared_ptr<LCiTunesPlaylist> LCiTunesArtist::library() const
{
    std::lock_guard lock(fieldLock(this));
    return m_library.lock();
}

void LCiTunesArtist::setLibrary(const std::shared_ptr<LCiTunesPlaylist> &library)
{
    std::lock_guard lock(fieldLock(this));
    m_library = library;
}

std::shared_ptr<LCiTunesAlbum> LCiTunesArtist::albumWithTitle(const QString &title)
{
    for (const auto albumList = albums(); const auto &album : albumList) {
        if (likeMatch(album->title(), title))
            return album;
    }
    return nullptr;
}
