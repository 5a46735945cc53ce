#include "LCiTunesArtist.h"

#include "cadra/Extensions.h"
#include "cadra/FieldLock.h"
#include "cadra/LCiTunesPlaylist.h"

#include "platform/OperationQueue.h"

#include <algorithm>
#include <new>
#include <numeric>
#include <vector>

using cadra::detail::fieldLock;

namespace {

// Track records made in one allocation. Records of one artist are made together and live
// as long as its albums; a record handed out keeps the whole block.
class TrackBlock final {
public:
    explicit TrackBlock(std::size_t capacity)
        : m_tracks(static_cast<LCiTunesTrack *>(
            ::operator new(std::max<std::size_t>(capacity, 1) * sizeof(LCiTunesTrack))))
        , m_capacity(capacity)
    {
    }
    ~TrackBlock()
    {
        for (std::size_t i = 0; i < m_size; ++i)
            m_tracks[i].~LCiTunesTrack();
        ::operator delete(m_tracks);
    }
    TrackBlock(const TrackBlock &) = delete;
    TrackBlock &operator=(const TrackBlock &) = delete;

    std::shared_ptr<LCiTunesTrack> make(const std::shared_ptr<TrackBlock> &self,
                                        const std::shared_ptr<const ITLibMediaItem> &item,
                                        const std::shared_ptr<LCiTunesAlbum> &album)
    {
        // Never more records than the artist has items.
        Q_ASSERT(m_size < m_capacity);
        auto *track = new (&m_tracks[m_size]) LCiTunesTrack(item, album);
        ++m_size;
        return std::shared_ptr<LCiTunesTrack>(self, track);
    }

private:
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

    // A sorted copy: album title descending (a missing title counts as empty), then disc,
    // then track number. The keys are read once per item; equal items keep their order.
    const ITLibMediaItemList items = tracks();
    struct Key {
        const QString *albumTitle;
        unsigned disc;
        unsigned track;
        qsizetype index;
    };
    std::vector<Key> keys;
    keys.reserve(size_t(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i) {
        const auto &item = items[i];
        keys.push_back({ &item->albumTitle(), item->discNumber(), item->trackNumber(), i });
    }
    std::stable_sort(keys.begin(), keys.end(), [](const Key &a, const Key &b) {
        if (a.albumTitle != b.albumTitle) {
            const int c = QString::compare(*a.albumTitle, *b.albumTitle, Qt::CaseSensitive);
            if (c != 0)
                return c > 0;
        }
        if (a.disc != b.disc)
            return a.disc < b.disc;
        return a.track < b.track;
    });

    const auto self = shared_from_this();
    // Every track record of the artist in one block, sharing one reference count: a track
    // record per item is the model's largest count of objects after the items themselves.
    const auto block = std::make_shared<TrackBlock>(std::size_t(items.size()));
    LCiTunesAlbumList built;
    LCiTunesTrackList registered;
    registered.reserve(items.size());
    ITLibMediaItemList loose;
    std::shared_ptr<LCiTunesAlbum> current;
    QString currentTitle;
    LCiTunesTrackList currentTracks;
    auto closeAlbum = [&] {
        if (!current || currentTracks.isEmpty())
            return;
        current->setItAlbum(currentTracks.first()->itTrack()->album());
        registered.append(currentTracks);
        current->setTracks(std::move(currentTracks));
        built.append(current);
        currentTracks = {};
    };
    // The keys are in album order: an album's tracks are one run, counted before the album
    // is made so that its list is made at its size once.
    auto runLength = [&](std::size_t from) {
        std::size_t to = from + 1;
        while (to < keys.size() && *keys[to].albumTitle == *keys[from].albumTitle)
            ++to;
        return qsizetype(to - from);
    };
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const Key &key = keys[k];
        const auto &item = items[key.index];
        const QString &albumTitle = *key.albumTitle;
        // Albums are formed by exact title: 'Live' and 'live' are two albums.
        if (current && albumTitle == currentTitle) {
            currentTracks.append(block->make(block, item, current));
        } else if (albumTitle.isEmpty()) {
            loose.append(item); // still one of the artist's tracks, but on no album
        } else {
            closeAlbum();
            current = std::make_shared<LCiTunesAlbum>();
            current->setTitle(albumTitle);
            current->setArtist(self);
            currentTitle = albumTitle;
            currentTracks.reserve(runLength(k));
            currentTracks.append(block->make(block, item, current));
        }
    }
    closeAlbum();
    // An artist whose tracks have no album title at all would open an empty albums pane:
    // its tracks become one record titled with its name, in disc and track order.
    if (built.isEmpty() && !loose.isEmpty()) {
        current = std::make_shared<LCiTunesAlbum>();
        current->setTitle(name());
        current->setArtist(self);
        current->setLooseTracks(true);
        currentTracks.reserve(loose.size());
        for (const auto &item : std::as_const(loose))
            currentTracks.append(block->make(block, item, current));
        closeAlbum();
    }
    // One visit to the library's map for the whole artist, not one per album.
    if (!registered.isEmpty()) {
        std::shared_ptr<LCiTunesPlaylist> owner = library();
        if (!owner)
            owner = LCiTunesPlaylist::sharediTunes();
        owner->registerTracks(std::move(registered));
    }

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
        keys.push_back({ album->averagePlayCount(), album->hasArt(), album->tracks().size(), i });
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

ITLibMediaItemList LCiTunesArtist::tracks() const
{
    std::lock_guard lock(fieldLock(this));
    return m_tracks;
}

void LCiTunesArtist::setTracks(const ITLibMediaItemList &tracks)
{
    std::lock_guard lock(fieldLock(this));
    m_tracks = tracks;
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
    for (const auto &album : albums()) {
        if (likeMatch(album->title(), title))
            return album;
    }
    return nullptr;
}
