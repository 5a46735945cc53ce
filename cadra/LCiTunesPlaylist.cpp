#include "LCiTunesPlaylist.h"

#include "cadra/ArtistOrder.h"
#include "cadra/FieldLock.h"
#include "cadra/LibraryIndex.h"
#include "cadra/MpdLibraryReader.h"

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
#include <thread>
#include <utility>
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
    if (!indexDirectory().isEmpty() && buildFromIndex(completion)) {
        refreshFromMpdIfChanged();
        return true;
    }
    return readFromMpd(std::move(completion));
}

bool LCiTunesPlaylist::buildFromIndex(Completion completion)
{
    QElapsedTimer total;
    total.start();
    const QString host = m_settings.address();
    const QString path = cadra::LibraryIndex::filePath(indexDirectory(), host);
    QString error;
    auto contents = cadra::LibraryIndex::read(path, host, &error);
    if (!contents) {
        if (!error.isEmpty())
            qWarning("library index ignored: %s", qUtf8Printable(error));
        return false;
    }
    auto library = std::make_shared<ITLibrary>(m_settings, std::move(contents->items),
                                               contents->key.musicDirectory);
    library->setDatabaseUpdate(contents->key.databaseUpdate);
    const auto music = library->allPlaylists().value(0);
    {
        std::lock_guard lock(fieldLock(this));
        m_loadError.clear();
        m_library = library;
        m_musicPlaylist = music;
        m_loadQueue
            = std::make_shared<platform::OperationQueue>(8, QStringLiteral("artist artwork"));
        m_loadedFromIndex = true;
        m_indexMusicDirectory = contents->key.musicDirectory;
        m_indexDatabaseUpdate = contents->key.databaseUpdate;
    }
    double sortSeconds = 0, groupSeconds = 0;
    groupItems(music->items(), &sortSeconds, &groupSeconds);
    const double seconds = secondsSince(total);
    qCDebug(lcLibrary, "%s time %s proxy: %f", "index load", "without", seconds);
    {
        std::lock_guard lock(fieldLock(this));
        m_timings = {};
        m_timings.sort = sortSeconds;
        m_timings.group = groupSeconds;
        m_timings.total = seconds;
        m_timings.fromIndex = seconds;
    }
    if (completion)
        platform::runOnMainThread(std::move(completion));
    return true;
}

void LCiTunesPlaylist::refreshFromMpdIfChanged()
{
    if (!waitForPlayerDatabase()) {
        qWarning("library index kept: MPD at %s stopped answering while it read the music "
                 "folder",
                 qUtf8Printable(m_settings.address()));
        return;
    }
    // The key as MPD has it now: the same two requests a load starts with.
    cadra::mpd::Connection connection(m_settings);
    cadra::mpd::LibraryReader reader(connection);
    if (!connection.open() || !reader.prepare() || !reader.songCount()) {
        // The library shown stays; the player side reports an MPD that cannot be reached.
        qWarning("library index kept: MPD at %s cannot be asked whether it changed: %s",
                 qUtf8Printable(m_settings.address()), qUtf8Printable(reader.errorString()));
        return;
    }
    connection.close();
    {
        std::lock_guard lock(fieldLock(this));
        if (reader.musicDirectory() == m_indexMusicDirectory
            && reader.databaseUpdate() == m_indexDatabaseUpdate)
            return;
    }
    qInfo("library index out of date (MPD's database changed); reading the library again");
    // Read into a library of its own, so the lists shown stay whole until the new ones are.
    auto fresh = std::make_shared<LCiTunesPlaylist>(nullptr, m_settings);
    fresh->setArtistClass(artistClass());
    fresh->setIndexDirectory(indexDirectory());
    if (!fresh->readFromMpd({})) {
        qWarning("library kept from the index: %s", qUtf8Printable(fresh->loadError()));
        return;
    }
    // The player's list goes with the library it points into: read against the new one, it
    // also has the songs the database gained.
    fresh->prepareScriptingLookup();
    // Taken on the main thread, behind the completion that showed the index's library: the
    // views never see the lists change under them, and always show the index's library
    // before the new one replaces it.
    platform::runOnMainThread([self = shared_from_this(), fresh] {
        self->adoptLibraryOf(*fresh);
        Reloaded reloaded;
        {
            std::lock_guard lock(fieldLock(self.get()));
            reloaded = self->m_reloaded;
        }
        if (reloaded)
            reloaded();
    });
}

void LCiTunesPlaylist::adoptLibraryOf(LCiTunesPlaylist &fresh)
{
    const auto self = shared_from_this();
    const LCiTunesArtistList artists = fresh.artists();
    for (const auto &artist : artists)
        artist->setLibrary(self);
    const auto library = fresh.library();
    const auto music = fresh.musicPlaylist();
    const auto tracks = fresh.tracks();
    const auto albums = fresh.albums();
    const auto map = fresh.ourTracksForPersistentIDs();
    const auto timings = fresh.loadTimings();
    const auto slowTracks = fresh.slowTracks();
    std::lock_guard lock(fieldLock(this));
    // Without a list of its own (the read failed) the old one stays: it keeps the items it
    // points into alive, and still finds every song both databases have.
    if (slowTracks)
        m_slowTracks = slowTracks;
    m_library = library;
    m_musicPlaylist = music;
    m_tracks = tracks;
    m_artists = artists;
    m_albums = albums;
    m_ourTracksForPersistentIDs = map;
    m_tracksToRegister = {};
    m_timings = timings;
    m_loadedFromIndex = false;
}

void LCiTunesPlaylist::groupItems(const ITLibMediaItemList &items, double *sortSeconds,
                                  double *groupSeconds)
{
    setTracks(items);
    QElapsedTimer step;
    step.start();
    sortTracksByArtist();
    *sortSeconds = secondsSince(step);
    qCDebug(lcLibrary, "%s time %s proxy: %f", "sort", "without", *sortSeconds);

    // The Music playlist keeps the sorted list too: one list of the items, not one per order.
    // Nothing reads the playlist in the database's order.
    {
        std::lock_guard lock(fieldLock(this));
        if (m_library && m_musicPlaylist) {
            auto library
                = std::make_shared<ITLibrary>(m_settings, m_tracks, m_library->musicDirectory());
            library->setTimings(m_library->timings());
            library->setDatabaseUpdate(m_library->databaseUpdate());
            m_library = library;
            m_musicPlaylist = library->allPlaylists().value(0);
        }
    }

    step.start();
    setArtists({});
    setAlbums({});
    sortTracksIntoArtistsAndAlbums();
    *groupSeconds = secondsSince(step);
}

void LCiTunesPlaylist::writeIndex()
{
    const QString directory = indexDirectory();
    const auto library = this->library();
    if (directory.isEmpty() || !library)
        return;
    const cadra::LibraryIndexKey key { m_settings.address(), library->musicDirectory(),
                                       library->databaseUpdate() };
    QString error;
    // The sorted list: the next launch's sort then finds it in order already.
    if (!cadra::LibraryIndex::write(cadra::LibraryIndex::filePath(directory, key.host), key,
                                    tracks(), &error))
        qWarning("library index not written: %s", qUtf8Printable(error));
}

bool LCiTunesPlaylist::readFromMpd(Completion completion)
{
    // Our MPD dying while it builds its database leaves the new one to build it afresh: a
    // read now would find a part of the library, or none, and take it for the whole.
    if (!waitForPlayerDatabase()) {
        std::lock_guard lock(fieldLock(this));
        m_loadError = QStringLiteral("MPD at %1 stopped answering while it read the music folder")
                          .arg(m_settings.address());
        return false;
    }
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
    double sortSeconds = 0, groupSeconds = 0;
    groupItems(music->items(), &sortSeconds, &groupSeconds);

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
    // After the completion: the window need not wait for the file.
    writeIndex();
    return true;
}

void LCiTunesPlaylist::setIndexDirectory(const QString &directory)
{
    std::lock_guard lock(fieldLock(this));
    m_indexDirectory = directory;
}

QString LCiTunesPlaylist::indexDirectory() const
{
    std::lock_guard lock(fieldLock(this));
    return m_indexDirectory;
}

void LCiTunesPlaylist::setReloadedHandler(Reloaded handler)
{
    std::lock_guard lock(fieldLock(this));
    m_reloaded = std::move(handler);
}

bool LCiTunesPlaylist::loadedFromIndex() const
{
    std::lock_guard lock(fieldLock(this));
    return m_loadedFromIndex;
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
        const ITLibArtist *artist = &items[qsizetype(i)]->artistRef();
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

    // A list in order already (a library from the index) is kept, not copied.
    bool inOrder = true;
    for (size_t i = 0; i < n && inOrder; ++i)
        inOrder = sortedIndex[i] == qsizetype(i);
    if (inOrder)
        return;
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
            currentTracks.squeeze(); // kept as long as the artist: no room to grow
            current->setTracks(currentTracks);
            kept.append(current);
        }
    };
    for (const auto &item : items) {
        const ITLibArtist *artist = &item->artistRef();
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

    // Every artist's albums are made now, for the Albums view. Artists do not share
    // albums, so two threads make them, each taking the next artist not yet taken; the
    // lists are then joined in artist order.
    // Only const access to the list: it is shared with the library now, and a non-const
    // access from two threads would copy it on both at once.
    const auto &artists = std::as_const(kept);
    std::atomic<qsizetype> next { 0 };
    auto buildAlbums = [&] {
        for (qsizetype i = next++; i < artists.size(); i = next++)
            (void)artists.at(i)->albums();
    };
    {
        std::thread helper;
        if (kept.size() > 1)
            helper = std::thread(buildAlbums);
        buildAlbums();
        if (helper.joinable())
            helper.join();
    }
    LCiTunesAlbumList allAlbums = albums();
    for (const auto &artist : kept)
        allAlbums.append(artist->albums());
    setAlbums(allAlbums);
    // The registered tracks enter the map here, on the loading thread, rather than at the
    // first lookup, which may be the window's.
    (void)ourTracksForPersistentIDs();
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

void LCiTunesPlaylist::registerTracks(LCiTunesTrackList tracks)
{
    std::lock_guard lock(fieldLock(this));
    // Moved, not copied: a copy of a track costs two changes of its reference count, and a
    // load registers every track of the library.
    if (m_tracksToRegister.isEmpty())
        m_tracksToRegister = std::move(tracks);
    else
        m_tracksToRegister.append(std::move(tracks));
}

void LCTrackMap::sortEntriesStably(std::vector<Entry> &entries)
{
    if (entries.size() < 1024) {
        std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
            return a.persistentID < b.persistentID;
        });
        return;
    }
    // A load enters every track of the library at once: a radix sort on the identifier,
    // 11 bits a pass, is stable and linear, where a comparison sort is neither.
    constexpr int kBits = 11;
    constexpr std::size_t kBuckets = std::size_t(1) << kBits;
    std::vector<Entry> other(entries.size());
    std::vector<std::size_t> start(kBuckets);
    for (int shift = 0; shift < 64; shift += kBits) {
        std::fill(start.begin(), start.end(), 0);
        for (const Entry &entry : entries)
            ++start[(entry.persistentID >> shift) & (kBuckets - 1)];
        if (std::count(start.begin(), start.end(), entries.size()) == 1)
            continue; // every entry in one bucket: this pass changes nothing
        std::exclusive_scan(start.begin(), start.end(), start.begin(), std::size_t(0));
        for (const Entry &entry : entries)
            other[start[(entry.persistentID >> shift) & (kBuckets - 1)]++] = entry;
        entries.swap(other);
    }
}

std::shared_ptr<LCiTunesTrack> LCTrackMap::value(std::uint64_t persistentID) const
{
    const Entry *entry = find(persistentID);
    // Shares the map's count: the map keeps the track's owner.
    return entry ? std::shared_ptr<LCiTunesTrack>(m_data, entry->track) : nullptr;
}

bool LCTrackMap::contains(std::uint64_t persistentID) const
{
    return find(persistentID) != nullptr;
}

const LCTrackMap::Entry *LCTrackMap::find(std::uint64_t persistentID) const
{
    if (!m_data)
        return nullptr;
    const auto &entries = m_data->entries;
    const auto at = std::lower_bound(
        entries.begin(), entries.end(), persistentID,
        [](const Entry &entry, std::uint64_t id) { return entry.persistentID < id; });
    return at != entries.end() && at->persistentID == persistentID ? &*at : nullptr;
}

QList<std::uint64_t> LCTrackMap::keys() const
{
    QList<std::uint64_t> keys;
    if (!m_data)
        return keys;
    keys.reserve(qsizetype(m_data->entries.size()));
    for (const Entry &entry : m_data->entries)
        keys.append(entry.persistentID);
    return keys;
}

void LCTrackMap::insert(std::uint64_t persistentID, std::shared_ptr<LCiTunesTrack> track)
{
    auto data = m_data ? std::make_shared<Data>(*m_data) : std::make_shared<Data>();
    auto &entries = data->entries;
    const auto at = std::lower_bound(
        entries.begin(), entries.end(), persistentID,
        [](const Entry &entry, std::uint64_t id) { return entry.persistentID < id; });
    if (at != entries.end() && at->persistentID == persistentID)
        at->track = track.get();
    else
        entries.insert(at, Entry { persistentID, track.get() });
    if (track)
        data->owners.push_back(std::move(track));
    m_data = std::move(data);
}

LCTrackMap LCTrackMap::merged(const LCiTunesTrackList &tracks) const
{
    std::vector<Entry> added;
    added.reserve(size_t(tracks.size()));
    auto data = std::make_shared<Data>();
    if (m_data)
        data->owners = m_data->owners;
    const std::size_t oldOwners = data->owners.size();
    for (const auto &track : tracks) {
        if (!track || !track->itTrack())
            continue;
        added.push_back(Entry { track->itTrack()->persistentID(), track.get() });
        // Tracks made in one block share its count: one owner for all of them.
        const bool sameOwner = data->owners.size() > oldOwners
            && !data->owners.back().owner_before(track) && !track.owner_before(data->owners.back());
        if (!sameOwner)
            data->owners.push_back(track);
    }
    if (added.empty())
        return *this;
    // Stable: of equal identifiers the last entered stays, as with one insertion each.
    sortEntriesStably(added);
    auto &entries = data->entries;
    entries.reserve(size_t(size()) + added.size());
    const std::vector<Entry> none;
    const std::vector<Entry> &old = m_data ? m_data->entries : none;
    auto o = old.begin();
    for (size_t i = 0; i < added.size(); ++i) {
        if (i + 1 < added.size() && added[i + 1].persistentID == added[i].persistentID)
            continue; // a later entry for the same identifier follows
        const std::uint64_t id = added[i].persistentID;
        while (o != old.end() && o->persistentID < id)
            entries.push_back(*o++);
        if (o != old.end() && o->persistentID == id)
            ++o; // replaced
        entries.push_back(added[i]);
    }
    entries.insert(entries.end(), o, old.end());
    data->owners.shrink_to_fit();
    LCTrackMap map;
    map.m_data = std::move(data);
    return map;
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
    if (!m_tracksToRegister.isEmpty()) {
        m_ourTracksForPersistentIDs = m_ourTracksForPersistentIDs.merged(m_tracksToRegister);
        m_tracksToRegister = {};
    }
    return m_ourTracksForPersistentIDs;
}

void LCiTunesPlaylist::setOurTracksForPersistentIDs(const LCTrackMap &map)
{
    std::lock_guard lock(fieldLock(this));
    m_ourTracksForPersistentIDs = map;
    m_tracksToRegister = {};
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
