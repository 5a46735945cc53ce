#include "LCiTunesPlaylist.h"

#include "cadra/ArtistOrder.h"
#include "cadra/FieldLock.h"

#include "platform/MainThread.h"
#include "platform/OperationQueue.h"
#include "platform/UserDefaults.h"

#include <QElapsedTimer>
#include <QThreadPool>
#include <QtDebug>

#include <QLoggingCategory>
#include <algorithm>
#include <mutex>
#include <numeric>
#include <vector>

// Step-by-step lines for following a run; off unless QT_LOGGING_RULES turns
// "quiven.library.debug" on (warnings always show).
namespace {
Q_LOGGING_CATEGORY(lcLibrary, "quiven.library", QtInfoMsg)
} // namespace

using cadra::detail::fieldLock;

namespace {

std::mutex s_sharedMutex;
std::shared_ptr<LCiTunesPlaylist> s_shared;

double secondsSince(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e9;
}

} // namespace

std::shared_ptr<LCiTunesPlaylist> LCiTunesPlaylist::sharediTunes()
{
    {
        std::lock_guard lock(s_sharedMutex);
        if (s_shared)
            return s_shared;
    }
    // The player first (launching it when needed), then its Music playlist; the library
    // reads the media library from the same MPD.
    const auto player = _iTunes();
    return initWithITunesPlaylist(applescriptITunesPlaylist(), player->settings());
}

std::shared_ptr<LCiTunesPlaylist> LCiTunesPlaylist::sharediTunesIfMade()
{
    std::lock_guard lock(s_sharedMutex);
    return s_shared;
}

std::shared_ptr<LCiTunesPlaylist>
LCiTunesPlaylist::initWithITunesPlaylist(std::shared_ptr<cadra::mpd::PlayerPlaylist> playlist,
                                         cadra::mpd::ConnectionSettings settings)
{
    auto library = std::make_shared<LCiTunesPlaylist>(std::move(playlist), std::move(settings));
    std::lock_guard lock(s_sharedMutex);
    s_shared = library;
    return library;
}

LCiTunesPlaylist::LCiTunesPlaylist(std::shared_ptr<cadra::mpd::PlayerPlaylist> playlist,
                                   cadra::mpd::ConnectionSettings settings)
    : m_iTunesPlaylist(std::move(playlist))
    , m_settings(std::move(settings))
    , m_artistClass([] { return std::make_shared<LCiTunesArtist>(); })
{
}

LCiTunesPlaylist::~LCiTunesPlaylist()
{
    // Queued artwork work refers to this object; it ends before anything else goes.
    stopArtworkLoading();
}

void LCiTunesPlaylist::loadArtists(Completion completion, Failure failure)
{
    auto self = shared_from_this();
    // Settings live on the main thread, where this is called.
    useArtworkSettings(platform::UserDefaults::standardUserDefaults());
    QThreadPool::globalInstance()->start([self, completion = std::move(completion),
                                          failure = std::move(failure)] {
        if (!self->loadFromITunes(completion)) {
            if (failure) {
                platform::runOnMainThread([failure, error = self->loadError()] { failure(error); });
            }
            return;
        }
        self->prepareScriptingLookup();
        platform::runOnMainThread([self] { self->observeOnScreenNotifications(); });
        self->loadImagesForArtists();
    });
}

bool LCiTunesPlaylist::loadFromITunes(Completion completion)
{
    waitForPlayerDatabase();
    QElapsedTimer total;
    total.start();
    {
        std::lock_guard lock(fieldLock(this));
        m_loadError.clear();
    }

    QString error;
    auto library = ITLibrary::libraryWithAPIVersion(QStringLiteral("1.0"), &error, m_settings);
    if (!library)
        qWarning("error: %s", qUtf8Printable(error));
    {
        std::lock_guard lock(fieldLock(this));
        m_library = library;
    }

    std::shared_ptr<const ITLibPlaylist> music;
    if (library) {
        for (const auto &playlist : library->allPlaylists()) {
            if (playlist->distinguishedKind() == ITLibDistinguishedPlaylistKindMusic) {
                music = playlist;
                break;
            }
        }
    }
    if (!music) {
        qWarning("no _musicPlaylist?");
        std::lock_guard lock(fieldLock(this));
        m_loadError
            = error.isEmpty() ? QStringLiteral("the media library has no Music playlist") : error;
        return false;
    }

    {
        std::lock_guard lock(fieldLock(this));
        m_musicPlaylist = music;
        m_loadQueue
            = std::make_shared<platform::OperationQueue>(8, QStringLiteral("artist artwork"));
    }
    setTracks(music->items());

    QElapsedTimer step;
    step.start();
    sortTracksByArtist();
    const double sortSeconds = secondsSince(step);
    qCDebug(lcLibrary, "%s time %s proxy: %f", "sort", "without", sortSeconds);

    step.start();
    setArtists({});
    setAlbums({});
    sortTracksIntoArtistsAndAlbums();
    const double groupSeconds = secondsSince(step);

    const double totalSeconds = secondsSince(total);
    qCDebug(lcLibrary, "%s time %s proxy: %f", "total load", "without", totalSeconds);
    {
        std::lock_guard lock(fieldLock(this));
        m_timings.read = library->timings();
        m_timings.sort = sortSeconds;
        m_timings.group = groupSeconds;
        m_timings.total = totalSeconds;
    }

    if (completion)
        platform::runOnMainThread(std::move(completion));
    return true;
}

QString LCiTunesPlaylist::loadError() const
{
    std::lock_guard lock(fieldLock(this));
    return m_loadError;
}

LCLibraryLoadTimings LCiTunesPlaylist::loadTimings() const
{
    std::lock_guard lock(fieldLock(this));
    return m_timings;
}

void LCiTunesPlaylist::sortTracksByArtist()
{
    const ITLibMediaItemList items = tracks();
    const auto n = size_t(items.size());

    // One key per distinct artist: a library has far fewer artists than items, and the
    // folding behind a key is the expensive part of the comparison.
    std::vector<cadra::ArtistSortKey> keys;
    QHash<const ITLibArtist *, int> keyOfArtist;
    std::vector<int> keyOfItem(n);
    const ITLibArtist *last = nullptr;
    int lastKey = -1;
    for (size_t i = 0; i < n; ++i) {
        const ITLibArtist *artist = items[qsizetype(i)]->artist().get();
        if (artist != last || lastKey < 0) {
            auto found = keyOfArtist.constFind(artist);
            if (found == keyOfArtist.cend()) {
                lastKey = int(keys.size());
                keys.push_back(cadra::ArtistSortKey::forName(artist->name()));
                keyOfArtist.insert(artist, lastKey);
            } else {
                lastKey = *found;
            }
            last = artist;
        }
        keyOfItem[i] = lastKey;
    }

    // Rank the keys; keys that compare equal share a rank, so their items keep playlist
    // order among themselves (the sort is stable).
    std::vector<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return cadra::ArtistSortKey::compare(keys[size_t(a)], keys[size_t(b)]) < 0;
    });
    std::vector<int> rank(keys.size());
    for (size_t j = 0; j < order.size(); ++j) {
        const bool tie = j > 0
            && cadra::ArtistSortKey::compare(keys[size_t(order[j - 1])], keys[size_t(order[j])])
                == 0;
        rank[size_t(order[j])] = tie ? rank[size_t(order[j - 1])] : int(j);
    }

    // A counting sort on the ranks: stable and linear in the number of items.
    std::vector<size_t> start(keys.size() + 1, 0);
    for (size_t i = 0; i < n; ++i)
        ++start[size_t(rank[size_t(keyOfItem[i])]) + 1];
    std::partial_sum(start.begin(), start.end(), start.begin());
    std::vector<qsizetype> sortedIndex(n);
    for (size_t i = 0; i < n; ++i)
        sortedIndex[start[size_t(rank[size_t(keyOfItem[i])])]++] = qsizetype(i);

    ITLibMediaItemList sorted;
    sorted.reserve(items.size());
    for (const qsizetype i : sortedIndex)
        sorted.append(items[i]);
    setTracks(sorted);
}

void LCiTunesPlaylist::sortTracksIntoArtistsAndAlbums()
{
    const ITLibMediaItemList items = tracks();
    const ArtistFactory factory = artistClass();
    const auto self = shared_from_this();

    LCiTunesArtistList kept = artists();
    std::shared_ptr<LCiTunesArtist> current;
    QString currentLower;
    ITLibMediaItemList currentTracks;
    // Items of one artist arrive together; the lower-case form is computed again only when
    // the artist object changes.
    const ITLibArtist *lastArtist = nullptr;
    bool lastMatched = false;

    // An artist counts when it has at least 6 items: the library is made of full albums.
    auto closeArtist = [&] {
        if (current && currentTracks.size() >= 6) {
            current->setTracks(currentTracks);
            kept.append(current);
        }
    };
    for (const auto &item : items) {
        const ITLibArtist *artist = item->artist().get();
        const QString &name = artist->name();
        bool sameArtist = false;
        if (current) {
            if (artist != lastArtist) {
                lastArtist = artist;
                lastMatched = name.toLower() == currentLower;
            }
            sameArtist = lastMatched;
        }
        if (sameArtist) {
            currentTracks.append(item);
        } else if (name.isEmpty()) {
            continue; // in `tracks`, but on no artist; the current artist goes on
        } else {
            closeArtist();
            current = factory();
            current->setItArtist(item->artist());
            current->setName(name);
            current->setImages({});
            current->setLoadOperations({});
            current->setTracks({});
            current->setLibrary(self);
            currentLower = name.toLower();
            currentTracks = {};
            currentTracks.append(item);
            lastArtist = artist;
            lastMatched = true;
        }
    }
    closeArtist();
    setArtists(kept);

    qsizetype keptItems = 0;
    for (const auto &artist : kept)
        keptItems += artist->tracks().size();
    {
        // Sized once: growing the map a hundred thousand entries at a time rehashes it
        // again and again.
        std::lock_guard lock(fieldLock(this));
        m_ourTracksForPersistentIDs.reserve(m_ourTracksForPersistentIDs.size() + keptItems);
    }

    LCiTunesAlbumList allAlbums = albums();
    for (const auto &artist : kept)
        allAlbums.append(artist->albums());
    setAlbums(allAlbums);
}

std::shared_ptr<LCiTunesAlbum>
LCiTunesPlaylist::find_album_withITLibAlbum(const ITLibAlbum &album) const
{
    for (const auto &candidate : albums()) {
        const auto itAlbum = candidate->itAlbum();
        if (itAlbum && itAlbum->title() == album.title())
            return candidate;
    }
    return nullptr;
}

bool LCiTunesPlaylist::checkForDuplicates(const std::shared_ptr<LCiTunesAlbum> &album) const
{
    if (!album)
        return false;
    const auto artist = album->artist();
    if (!artist)
        return false;
    const auto mine = album->dataImage();
    for (const auto &other : artist->albums()) {
        if (other == album || !other->hasArt())
            continue;
        if (mine && mine->duplicate(*other->dataImage()))
            return true;
    }
    return false;
}

void LCiTunesPlaylist::registerTracks(const LCiTunesTrackList &tracks)
{
    std::lock_guard lock(fieldLock(this));
    for (const auto &track : tracks) {
        if (track && track->itTrack())
            m_ourTracksForPersistentIDs.insert(track->itTrack()->persistentID(), track);
    }
}

std::shared_ptr<cadra::mpd::PlayerPlaylist> LCiTunesPlaylist::iTunesPlaylist() const
{
    return m_iTunesPlaylist;
}

std::shared_ptr<const ITLibPlaylist> LCiTunesPlaylist::musicPlaylist() const
{
    std::lock_guard lock(fieldLock(this));
    return m_musicPlaylist;
}

std::shared_ptr<platform::OperationQueue> LCiTunesPlaylist::loadQueue() const
{
    std::lock_guard lock(fieldLock(this));
    return m_loadQueue;
}

std::shared_ptr<ITLibrary> LCiTunesPlaylist::library() const
{
    std::lock_guard lock(fieldLock(this));
    return m_library;
}

LCiTunesArtistList LCiTunesPlaylist::artists() const
{
    std::lock_guard lock(fieldLock(this));
    return m_artists;
}

void LCiTunesPlaylist::setArtists(const LCiTunesArtistList &artists)
{
    std::lock_guard lock(fieldLock(this));
    m_artists = artists;
}

LCiTunesAlbumList LCiTunesPlaylist::albums() const
{
    std::lock_guard lock(fieldLock(this));
    return m_albums;
}

void LCiTunesPlaylist::setAlbums(const LCiTunesAlbumList &albums)
{
    std::lock_guard lock(fieldLock(this));
    m_albums = albums;
}

ITLibMediaItemList LCiTunesPlaylist::tracks() const
{
    std::lock_guard lock(fieldLock(this));
    return m_tracks;
}

void LCiTunesPlaylist::setTracks(const ITLibMediaItemList &tracks)
{
    std::lock_guard lock(fieldLock(this));
    m_tracks = tracks;
}

LCTrackMap LCiTunesPlaylist::ourTracksForPersistentIDs() const
{
    std::lock_guard lock(fieldLock(this));
    return m_ourTracksForPersistentIDs;
}

void LCiTunesPlaylist::setOurTracksForPersistentIDs(const LCTrackMap &map)
{
    std::lock_guard lock(fieldLock(this));
    m_ourTracksForPersistentIDs = map;
}

LCiTunesDelegate *LCiTunesPlaylist::delegate() const
{
    std::lock_guard lock(fieldLock(this));
    return m_delegate;
}

void LCiTunesPlaylist::setDelegate(LCiTunesDelegate *delegate)
{
    std::lock_guard lock(fieldLock(this));
    m_delegate = delegate;
}

LCiTunesPlaylist::ArtistFactory LCiTunesPlaylist::artistClass() const
{
    std::lock_guard lock(fieldLock(this));
    return m_artistClass;
}

void LCiTunesPlaylist::setArtistClass(ArtistFactory factory)
{
    std::lock_guard lock(fieldLock(this));
    m_artistClass = factory ? std::move(factory)
                            : ArtistFactory([] { return std::make_shared<LCiTunesArtist>(); });
}

QSizeF LCiTunesPlaylist::recordImageSize() const
{
    std::lock_guard lock(fieldLock(this));
    return m_recordImageSize;
}

void LCiTunesPlaylist::setRecordImageSize(const QSizeF &size)
{
    std::lock_guard lock(fieldLock(this));
    m_recordImageSize = size;
}
