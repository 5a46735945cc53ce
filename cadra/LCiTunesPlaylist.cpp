#include "LCiTunesPlaylist.h"

#include "cadra/ArtistOrder.h"
#include "cadra/FieldLock.h"
#include "cadra/FreedMemory.h"
#include "cadra/LibraryIndex.h"
#include "cadra/MpdLibraryReader.h"

#include "platform/MainThread.h"
#include "platform/OperationQueue.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThreadPool>
#include <QtDebug>

#include <QLoggingCategory>
#include <algorithm>
#include <array>
#include <bit>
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

// A library this large has its sorted list prepared while its pages come.
constexpr qsizetype kPreparedSortedItems = 16384;
// An album in a track store: the album with its count and allocator, and room to spare for
// alignment.
constexpr std::size_t kStoredAlbumBytes = sizeof(LCiTunesAlbum) + 64;

// One library built from an index ahead of its load. Whoever comes first builds it: the
// background task, or the load that takes it before that task has begun (so a busy thread
// pool never leaves the load waiting for a task that cannot start).
struct IndexPreload {
    QString host;
    QString directory;
    cadra::mpd::ConnectionSettings settings;
    std::once_flag once;
    // Null when the index was missing or unusable.
    std::shared_ptr<LCiTunesPlaylist> library;
};

std::mutex s_preloadMutex;
std::shared_ptr<IndexPreload> s_preload;

// The library's loads run on a pool of their own rather than on Qt's global one: Qt's raster
// engine splits large fills (a window's first paint) across the global pool and waits for
// them on the window's thread, so a load holding those threads for a tenth of a second or
// more held the window's paint back as long.
QThreadPool *libraryThreadPool()
{
    static QThreadPool pool;
    static std::once_flag made;
    std::call_once(made, [] {
        pool.setObjectName(QStringLiteral("library load"));
        // Its loads end with the application object, which still takes their queued calls.
        qAddPostRoutine([] { pool.waitForDone(); });
    });
    return &pool;
}

double secondsSince(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e9;
}

// An artist of `count` items of `list` from `first` on (a part of the list, shared with it),
// named as the first of them.
std::shared_ptr<LCiTunesArtist> makeArtist(const LCiTunesPlaylist::ArtistFactory &factory,
                                           const std::shared_ptr<LCiTunesPlaylist> &library,
                                           const ITLibMediaItemList &list, qsizetype first,
                                           qsizetype count)
{
    const auto &named = list[first];
    auto artist = factory();
    artist->setItArtist(named->artist());
    artist->setName(named->artistRef().name());
    artist->setImages({});
    artist->setLoadOperations({});
    artist->setTracks(list, first, count);
    artist->setLibrary(library);
    return artist;
}

} // namespace

// While a load's pages arrive, the parsing thread gathers the items by artist: names equal
// in lower case in one group (they compare alike in the artist order and form one artist),
// the group's items in library order. A group the newest page did not reach is likely
// whole, and its artist is made there and then, albums and all, while MPD makes the next
// page. A group that a later page reaches again is let go and made at the end with the
// rest. So the outcome is that of sorting and grouping the whole list once it is in: the
// same order, the same artists, albums and records; only less is left to do after the last
// page.
class LCiTunesPlaylist::LoadGrouping {
public:
    explicit LoadGrouping(LCiTunesPlaylist &library)
        : m_library(library)
        , m_factory(library.artistClass())
    {
    }
    // A load that failed, or was grouped the usual way, leaves nothing of what was made ahead.
    ~LoadGrouping()
    {
        if (!m_used)
            letGoAll();
    }
    LoadGrouping(const LoadGrouping &) = delete;
    LoadGrouping &operator=(const LoadGrouping &) = delete;

    // On the parsing thread, after each page. After the last, when the grouping stands for
    // the whole list, the list is put in artist order where it is.
    void pageParsed(ITLibMediaItemList &items, qsizetype from, bool last);
    // Whether the grouping stands for `items`: it saw every one of them, and its groups
    // agree with the artist order. Otherwise the list is sorted and grouped as usual.
    [[nodiscard]] bool covers(const ITLibMediaItemList &items) const
    {
        return m_agrees && m_seen == items.size();
    }
    // `items` in artist order: the groups in order, each group's items in library order.
    // The list the last page ordered where it was is that order already.
    [[nodiscard]] ITLibMediaItemList sorted(const ITLibMediaItemList &items);
    // The artists, in that order: those made ahead, and the rest made now; each artist's
    // items are its part of `sorted`, the list sorted() gave.
    void makeArtists(const ITLibMediaItemList &sorted);
    // Lets go of all that was made ahead, before the list is grouped the usual way.
    void letGoAll()
    {
        for (Group &group : m_groups) {
            if (group.artist)
                letGo(group);
        }
    }

private:
    struct Group {
        QString grouping; // the name in lower case
        cadra::ArtistSortKey key;
        std::vector<qsizetype> items;
        qsizetype sortedFirst = 0; // where its items start in the sorted list
        std::shared_ptr<LCiTunesArtist> artist; // made ahead
        bool reachedAgain = false; // a page brought it items after it was made
        bool waiting = false; // in m_waiting
        qsizetype albumsFirst = 0; // its albums in m_aheadAlbums, when made ahead
        qsizetype albumCount = 0;
        bool madeAhead = false; // its artist, at the end, is the one made ahead
    };
    [[nodiscard]] bool makesAnArtist(const Group &group) const
    {
        // An artist counts when it has at least 6 items: the library is made of full albums.
        return !group.grouping.isEmpty() && group.items.size() >= 6;
    }
    // Its tracks leave the map's queue: the artist made ahead is not the one kept.
    void letGo(Group &group);
    // Where each group starts in artist order; then the items put in that order in place.
    void placeGroups();
    void orderInPlace(ITLibMediaItemList &items);

    LCiTunesPlaylist &m_library;
    const ArtistFactory m_factory;
    std::vector<Group> m_groups;
    std::vector<int> m_order; // the groups in artist order
    // Room for the track map's entries, and for the items while they are put in artist
    // order, their memory given while the pages come.
    cadra::BulkArray<LCTrackMap::Entry> m_mapRoom;
    cadra::BulkArray<std::byte> m_orderRoom;
    // The last page put the list in artist order where it was.
    bool m_orderedInPlace = false;
    // One store for the track records and albums of every artist the load makes, in huge
    // pages: a page's artists alone are too few for one, and made on the heap their records
    // cost a page fault every 4 KiB.
    std::shared_ptr<LCTrackStore> m_store;
    // The lists the artists made ahead share until the sorted list is made; they are let go
    // of in the background once no artist uses them.
    std::vector<ITLibMediaItemList> m_rounds;
    // The albums of the artists made ahead, taken while they are fresh in the processor's
    // cache: the library's list of albums moves them out at the end rather than count each
    // once more, an album at a time from all over memory.
    LCiTunesAlbumList m_aheadAlbums;
    // The groups given items since they were last looked at: a page looks at these, not at
    // every group, so that many small pages cost no more than a few large ones.
    std::vector<int> m_waiting;
    QHash<QString, int> m_groupOfName;
    QHash<const ITLibArtist *, int> m_groupOfArtist;
    const ITLibArtist *m_lastArtist = nullptr;
    int m_lastGroup = -1;
    qsizetype m_seen = 0;
    bool m_agrees = true;
    bool m_used = false; // its artists are the library's
};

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
    libraryThreadPool()->start([self, completion = std::move(completion),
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
    if (!indexDirectory().isEmpty()) {
        const std::optional<bool> preloaded = adoptPreloadedIndex(completion);
        if (preloaded ? *preloaded : buildFromIndex(completion)) {
            refreshFromMpdIfChanged();
            return true;
        }
    }
    return readFromMpd(std::move(completion));
}

void LCiTunesPlaylist::preloadFromIndex(const cadra::mpd::ConnectionSettings &settings,
                                        const QString &directory, bool inBackground)
{
    if (directory.isEmpty())
        return;
    auto preload = std::make_shared<IndexPreload>();
    preload->host = settings.address();
    preload->directory = directory;
    preload->settings = settings;
    {
        std::lock_guard lock(s_preloadMutex);
        s_preload = preload;
    }
    const auto build = [preload] {
        std::call_once(preload->once, [&preload] {
            preload->library = libraryFromIndex(preload->settings, preload->directory);
        });
    };
    if (inBackground)
        libraryThreadPool()->start(build);
    else
        build();
}

std::shared_ptr<LCiTunesPlaylist>
LCiTunesPlaylist::libraryFromIndex(const cadra::mpd::ConnectionSettings &settings,
                                   const QString &directory)
{
    auto library = std::make_shared<LCiTunesPlaylist>(nullptr, settings);
    library->setIndexDirectory(directory);
    return library->buildFromIndex({}) ? library : nullptr;
}

std::optional<bool> LCiTunesPlaylist::adoptPreloadedIndex(Completion &completion)
{
    {
        std::lock_guard lock(fieldLock(this));
        if (m_customArtistClass)
            return std::nullopt;
    }
    const QString directory = indexDirectory();
    std::shared_ptr<IndexPreload> preload;
    {
        std::lock_guard lock(s_preloadMutex);
        if (!s_preload || s_preload->host != m_settings.address()
            || s_preload->directory != directory)
            return std::nullopt;
        preload = std::exchange(s_preload, nullptr);
    }
    // Waits while the background task builds it; builds it here when that has not begun.
    std::call_once(preload->once, [&preload] {
        preload->library = libraryFromIndex(preload->settings, preload->directory);
    });
    if (!preload->library)
        return false;
    LCiTunesPlaylist &built = *preload->library;
    QString musicDirectory;
    qint64 databaseUpdate = 0;
    {
        std::lock_guard lock(fieldLock(&built));
        musicDirectory = built.m_indexMusicDirectory;
        databaseUpdate = built.m_indexDatabaseUpdate;
    }
    adoptLibraryOf(built);
    {
        std::lock_guard lock(fieldLock(this));
        m_loadError.clear();
        m_loadQueue
            = std::make_shared<platform::OperationQueue>(8, QStringLiteral("artist artwork"));
        m_loadedFromIndex = true;
        m_indexMusicDirectory = musicDirectory;
        m_indexDatabaseUpdate = databaseUpdate;
    }
    if (completion)
        platform::runOnMainThread(std::move(completion));
    return true;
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
                                  double *groupSeconds, LoadGrouping *grouping)
{
    if (grouping && !grouping->covers(items)) {
        grouping->letGoAll();
        grouping = nullptr;
    }
    QElapsedTimer step;
    step.start();
    bool orderedAlready = false;
    if (grouping) {
        const ITLibMediaItemList sorted = grouping->sorted(items);
        orderedAlready = sorted.constData() == items.constData();
        setTracks(sorted);
    } else {
        setTracks(items);
        sortTracksByArtist();
    }
    *sortSeconds = secondsSince(step);
    qCDebug(lcLibrary, "%s time %s proxy: %f", "sort", "without", *sortSeconds);

    // The Music playlist keeps the sorted list too: one list of the items, not one per order.
    // Nothing reads the playlist in the database's order. A list ordered where it was is
    // the playlist's already.
    if (!orderedAlready) {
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
    if (grouping)
        grouping->makeArtists(tracks());
    else
        sortTracksIntoArtistsAndAlbums();
    *groupSeconds = secondsSince(step);
}

void LCiTunesPlaylist::groupInPages(const ITLibMediaItemList &items,
                                    const std::vector<qsizetype> &pageEnds)
{
    LoadGrouping grouping(*this);
    // One list growing page by page, made for the library's size, as a load's is.
    ITLibMediaItemList growing;
    growing.reserve(items.capacity());
    qsizetype from = 0;
    for (std::size_t page = 0; page < pageEnds.size(); ++page) {
        const qsizetype end = std::clamp(pageEnds[page], from, items.size());
        growing.append(items.sliced(from, end - from));
        grouping.pageParsed(growing, from, page + 1 == pageEnds.size());
        from = end;
    }
    double sortSeconds = 0, groupSeconds = 0;
    // The list the last page ordered, as a load's library keeps it.
    groupItems(growing.size() == items.size() ? growing : items, &sortSeconds, &groupSeconds,
               &grouping);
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
    auto grouping = std::make_unique<LoadGrouping>(*this);
    auto library = ITLibrary::libraryWithAPIVersion(
        QStringLiteral("1.0"), &error, m_settings,
        [&grouping](ITLibMediaItemList &items, qsizetype from, bool last) {
            grouping->pageParsed(items, from, last);
        });
    if (!library)
        qWarning("error: %s", qUtf8Printable(error));
    {
        std::lock_guard lock(fieldLock(this));
        m_library = library;
    }

    std::shared_ptr<const ITLibPlaylist> music;
    if (library) {
        for (const auto playlistList = library->allPlaylists();
             const auto &playlist : playlistList) {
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
    groupItems(music->items(), &sortSeconds, &groupSeconds, grouping.get());
    // Its groups, the lists its artists shared and the albums it took: a thousand
    // allocations and more, let go of in the background once nothing here refers to them.
    cadra::releaseInBackground(std::move(grouping));
    // The list in the database's order: the library now keeps the sorted one.
    const ITLibraryTimings readTimings = library->timings();
    cadra::releaseInBackground(std::make_pair(std::move(library), std::move(music)));

    const double totalSeconds = secondsSince(total);
    qCDebug(lcLibrary, "%s time %s proxy: %f", "total load", "without", totalSeconds);
    {
        std::lock_guard lock(fieldLock(this));
        m_timings.read = readTimings;
        m_timings.sort = sortSeconds;
        m_timings.group = groupSeconds;
        m_timings.total = totalSeconds;
    }

    if (completion)
        platform::runOnMainThread(std::move(completion));
    // After the completion: the window need not wait for the file.
    writeIndex();
    // The load's passing lists (the pages' groups, the lists of the artists made ahead, the
    // index's buffer) lie between what stays; their pages go back to the system.
    cadra::giveBackFreedMemory();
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

    // A list in order already (a library from the index) is kept, not copied.
    bool inOrder = true;
    for (size_t i = 1; i < n && inOrder; ++i)
        inOrder = rank[size_t(keyOfItem[i - 1])] <= rank[size_t(keyOfItem[i])];
    if (inOrder)
        return;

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

    // Items of one artist arrive together; the lower-case form is computed again only when
    // the artist object changes. The runs are found first, so that each artist's list is
    // made once at its size.
    struct Run {
        qsizetype first = 0;
        qsizetype count = 0;
    };
    std::vector<Run> runs;
    {
        QString currentLower;
        const ITLibArtist *lastArtist = nullptr;
        bool lastMatched = false;
        for (qsizetype i = 0; i < items.size(); ++i) {
            const ITLibArtist *artist = &items[i]->artistRef();
            const QString &name = artist->name();
            bool sameArtist = false;
            if (!runs.empty()) {
                if (artist != lastArtist) {
                    lastArtist = artist;
                    lastMatched = name.toLower() == currentLower;
                }
                sameArtist = lastMatched;
            }
            if (sameArtist) {
                ++runs.back().count;
            } else if (!name.isEmpty()) {
                runs.push_back({ i, 1 });
                currentLower = name.toLower();
                lastArtist = artist;
                lastMatched = true;
            }
            // An item without an artist name is in `tracks`, but on no artist; the current
            // artist goes on after it.
        }
    }

    LCiTunesArtistList kept = artists();
    kept.reserve(kept.size() + qsizetype(runs.size()));
    for (const Run &run : runs) {
        // An artist counts when it has at least 6 items: the library is made of full albums.
        if (run.count < 6)
            continue;
        // An artist's items are a part of the sorted list, shared rather than copied, unless
        // items without an artist stand among them.
        qsizetype end = run.first;
        for (qsizetype named = 0; named < run.count; ++end)
            named += items[end]->artistRef().name().isEmpty() ? 0 : 1;
        if (end - run.first == run.count) {
            kept.append(makeArtist(factory, self, items, run.first, run.count));
        } else {
            ITLibMediaItemList runTracks;
            runTracks.reserve(run.count);
            for (qsizetype i = run.first; i < end; ++i) {
                if (!items[i]->artistRef().name().isEmpty())
                    runTracks.append(items[i]);
            }
            kept.append(makeArtist(factory, self, runTracks, 0, runTracks.size()));
        }
    }
    setArtists(kept);
    // Every artist's albums are made now, for the Albums view.
    makeAlbumsOf(kept, true);
    LCiTunesAlbumList allAlbums = albums();
    for (const auto &artist : kept)
        allAlbums.append(artist->albums());
    setAlbums(allAlbums);
    // The registered tracks enter the map here, on the loading thread, rather than at the
    // first lookup, which may be the window's.
    (void)ourTracksForPersistentIDs();
}

void LCiTunesPlaylist::makeAlbumsOf(const LCiTunesArtistList &artists, bool twoThreads,
                                    std::shared_ptr<LCTrackStore> store)
{
    // The records of every artist's tracks and the albums in one mapping: an allocation
    // each would be as many calls to the allocator, and a page fault for every 4 KiB of
    // them. An album per change of album along the items is more than are made; what is
    // not used is given back once all are made.
    const bool ownStore = !store;
    if (ownStore) {
        std::size_t records = 0;
        std::size_t albumsAtMost = 0;
        for (const auto &artist : artists) {
            if (artist->albumsLoaded())
                continue;
            const ITLibMediaItemList tracks = artist->tracks();
            records += std::size_t(tracks.size());
            albumsAtMost += 1; // the album of tracks without one
            const ITLibAlbum *last = nullptr;
            for (const auto &item : tracks) {
                const ITLibAlbum *album = &item->albumRef();
                albumsAtMost += album != last ? 1 : 0;
                last = album;
            }
        }
        const std::size_t storeBytes
            = records * sizeof(LCiTunesTrack) + albumsAtMost * kStoredAlbumBytes;
        if (storeBytes >= std::size_t(1) << 20)
            store = std::make_shared<LCTrackStore>(storeBytes);
    }
    if (store) {
        std::lock_guard lock(fieldLock(this));
        m_trackStore = store;
    }
    // Artists do not share albums, so two threads make them, each taking the next artist
    // not yet taken.
    std::atomic<qsizetype> next { 0 };
    auto buildAlbums = [&] {
        for (qsizetype i = next++; i < artists.size(); i = next++)
            (void)artists.at(i)->albums();
    };
    {
        std::thread helper;
        if (twoThreads && artists.size() > 1)
            helper = std::thread(buildAlbums);
        buildAlbums();
        if (helper.joinable())
            helper.join();
    }
    // Albums made later make their records apart; what was made stays in the store. A store
    // given by the caller is its to close.
    std::lock_guard lock(fieldLock(this));
    if (ownStore && store)
        store->shrinkToFit();
    m_trackStore.reset();
}

void LCiTunesPlaylist::LoadGrouping::letGo(Group &group)
{
    std::shared_ptr<LCiTunesTrack> track;
    for (const auto albumList = group.artist->albums(); const auto &album : albumList) {
        if (const auto tracks = album->tracks(); !tracks.isEmpty()) {
            track = tracks.first();
            break;
        }
    }
    group.artist.reset();
    group.reachedAgain = true;
    if (!track)
        return;
    // The artist's records are one block, entered as one batch under the block's count.
    std::lock_guard lock(fieldLock(&m_library));
    auto &queue = m_library.m_tracksToRegister;
    std::erase_if(queue, [&](const LCTrackMap::Batch &batch) {
        return !batch.owner.owner_before(track) && !track.owner_before(batch.owner);
    });
}

void LCiTunesPlaylist::LoadGrouping::pageParsed(ITLibMediaItemList &items, qsizetype from,
                                                bool last)
{
    if (from != m_seen) {
        m_agrees = false; // a page went by unseen
        return;
    }
    if (from == 0 && items.capacity() >= kPreparedSortedItems) {
        // The list is made for the library's size: so is the map's room, now, while MPD
        // makes the next page, rather than a page fault at a time after the last.
        // In huge pages: the map's entries are written all over it at once, and a miss in
        // the address cache for each small page written took most of that step's time.
        m_mapRoom = cadra::BulkArray<LCTrackMap::Entry>::inHugePages(std::size_t(items.capacity()));
        cadra::populatePages(m_mapRoom.begin(), m_mapRoom.size() * sizeof(LCTrackMap::Entry));
        m_orderRoom = cadra::BulkArray<std::byte>::inHugePages(
            std::size_t(items.capacity()) * sizeof(ITLibMediaItemList::value_type));
        cadra::populatePages(m_orderRoom.begin(), m_orderRoom.size());
        // Albums as many, for the library's size, as twice the first page's, and never more
        // than songs: what is not used is given back at the end, and a store that fills up
        // leaves the rest to the heap.
        qsizetype albums = 0;
        const ITLibAlbum *lastAlbum = nullptr;
        for (const auto &item : items) {
            albums += &item->albumRef() != lastAlbum ? 1 : 0;
            lastAlbum = &item->albumRef();
        }
        const double share
            = double(items.capacity()) / double(std::max<qsizetype>(items.size(), 1));
        const auto albumsAtMost = std::min(std::size_t(2.0 * double(albums + 64) * share),
                                           std::size_t(items.capacity()) + 1);
        m_store
            = std::make_shared<LCTrackStore>(std::size_t(items.capacity()) * sizeof(LCiTunesTrack)
                                             + albumsAtMost * kStoredAlbumBytes);
    }
    for (qsizetype i = from; i < items.size(); ++i) {
        const ITLibArtist *artist = &items[i]->artistRef();
        if (artist != m_lastArtist || m_lastGroup < 0) {
            auto found = m_groupOfArtist.constFind(artist);
            if (found != m_groupOfArtist.cend()) {
                m_lastGroup = *found;
            } else {
                const QString &name = artist->name();
                auto key = cadra::ArtistSortKey::forName(name);
                const QString grouping = name.toLower();
                auto named = m_groupOfName.constFind(grouping);
                if (named != m_groupOfName.cend()) {
                    m_lastGroup = *named;
                    // Names of one group must compare alike, or the order would part them.
                    if (cadra::ArtistSortKey::compare(key, m_groups[size_t(*named)].key) != 0)
                        m_agrees = false;
                } else {
                    m_lastGroup = int(m_groups.size());
                    m_groups.push_back({ grouping, std::move(key), {}, 0, nullptr });
                    m_groupOfName.insert(grouping, m_lastGroup);
                    // In artist order as it comes, after those that compare alike: the order
                    // a stable sort of the groups would give, with nothing left to sort after
                    // the last page.
                    const auto at = std::upper_bound(
                        m_order.begin(), m_order.end(), m_lastGroup, [&](int a, int b) {
                            return cadra::ArtistSortKey::compare(m_groups[size_t(a)].key,
                                                                 m_groups[size_t(b)].key)
                                < 0;
                        });
                    m_order.insert(at, m_lastGroup);
                }
                m_groupOfArtist.insert(artist, m_lastGroup);
            }
            m_lastArtist = artist;
        }
        Group &group = m_groups[size_t(m_lastGroup)];
        if (group.artist)
            letGo(group);
        group.items.push_back(i);
        if (!group.waiting) {
            group.waiting = true;
            m_waiting.push_back(m_lastGroup);
        }
    }
    m_seen = items.size();
    // After the last page the rest is made on two threads.
    if (last) {
        if (covers(items)) {
            placeGroups();
            orderInPlace(items);
            m_orderedInPlace = true;
        }
        return;
    }

    // Made ahead: every group but the one the page ended in, which the next page likely
    // goes on with. A group once let go waits for the end.
    std::vector<int> chosen;
    std::vector<int> stillWaiting;
    qsizetype count = 0;
    for (const int g : m_waiting) {
        Group &group = m_groups[size_t(g)];
        if (g == m_lastGroup) {
            stillWaiting.push_back(g);
            continue;
        }
        group.waiting = false;
        if (group.artist || group.reachedAgain || !makesAnArtist(group))
            continue;
        chosen.push_back(g);
        count += qsizetype(group.items.size());
    }
    m_waiting = std::move(stillWaiting);
    // Until the sorted list is made, the artists made now share one list, each its part:
    // a list of its own for each would leave the pages between the artists' lasting
    // records full of holes once the lists go.
    ITLibMediaItemList round;
    round.reserve(count);
    for (const int g : chosen) {
        for (const qsizetype i : m_groups[size_t(g)].items)
            round.append(items[i]);
    }
    const auto self = m_library.shared_from_this();
    LCiTunesArtistList ahead;
    ahead.reserve(qsizetype(chosen.size()));
    qsizetype first = 0;
    for (const int g : chosen) {
        Group &group = m_groups[size_t(g)];
        const auto n = qsizetype(group.items.size());
        group.artist = ::makeArtist(m_factory, self, round, first, n);
        ahead.append(group.artist);
        first += n;
    }
    // One thread: the other core is MPD's, making the next page.
    if (!ahead.isEmpty())
        m_library.makeAlbumsOf(ahead, false, m_store);
    m_rounds.push_back(std::move(round));
    for (const int g : chosen) {
        Group &group = m_groups[size_t(g)];
        const LCiTunesAlbumList albums = group.artist->albums();
        group.albumsFirst = m_aheadAlbums.size();
        group.albumCount = albums.size();
        m_aheadAlbums.append(albums);
    }
}

void LCiTunesPlaylist::LoadGrouping::placeGroups()
{
    qsizetype at = 0;
    for (const int g : m_order) {
        Group &group = m_groups[size_t(g)];
        group.sortedFirst = at;
        at += qsizetype(group.items.size());
    }
}

void LCiTunesPlaylist::LoadGrouping::orderInPlace(ITLibMediaItemList &items)
{
    // Every item is in a group; each goes to its group's place, the group's items in
    // library order. Items are moved, not copied: no count changes hands.
    using Item = ITLibMediaItemList::value_type;
    const auto n = std::size_t(items.size());
    auto *const data = items.data();
    if (m_orderRoom.size() >= n * sizeof(Item)) {
        // Out to the room in artist order, then back: two passes in order through memory,
        // the room's in huge pages.
        auto *const room = reinterpret_cast<Item *>(m_orderRoom.begin());
        std::size_t at = 0;
        for (const int g : m_order) {
            for (const qsizetype i : m_groups[size_t(g)].items)
                new (room + at++) Item(std::move(data[i]));
        }
        for (std::size_t i = 0; i < n; ++i) {
            data[i] = std::move(room[i]);
            room[i].~Item();
        }
        return;
    }
    // A small list: along the cycles of the permutation, in place.
    std::vector<std::uint32_t> to(n);
    for (const Group &group : m_groups) {
        auto at = std::uint32_t(group.sortedFirst);
        for (const qsizetype i : group.items)
            to[std::size_t(i)] = at++;
    }
    for (std::size_t i = 0; i < n; ++i) {
        while (to[i] != i) {
            const std::uint32_t j = to[i];
            data[i].swap(data[j]);
            std::swap(to[i], to[j]);
        }
    }
}

ITLibMediaItemList LCiTunesPlaylist::LoadGrouping::sorted(const ITLibMediaItemList &items)
{
    if (m_orderedInPlace)
        return items;
    ITLibMediaItemList list;
    list.reserve(items.size());
    for (const int g : m_order) {
        Group &group = m_groups[size_t(g)];
        group.sortedFirst = list.size();
        for (const qsizetype i : group.items)
            list.append(items[i]);
    }
    return list;
}

void LCiTunesPlaylist::LoadGrouping::makeArtists(const ITLibMediaItemList &sorted)
{
    m_used = true;
    const auto self = m_library.shared_from_this();
    LCiTunesArtistList kept = m_library.artists();
    LCiTunesArtistList rest;
    kept.reserve(kept.size() + qsizetype(m_groups.size()));
    for (const int g : m_order) {
        Group &group = m_groups[size_t(g)];
        if (!makesAnArtist(group))
            continue;
        const auto count = qsizetype(group.items.size());
        group.madeAhead = group.artist != nullptr;
        if (group.artist) {
            // Its items are now a part of the sorted list rather than a list of their own.
            group.artist->setTracks(sorted, group.sortedFirst, count);
        } else {
            group.artist = ::makeArtist(m_factory, self, sorted, group.sortedFirst, count);
            rest.append(group.artist);
        }
        kept.append(group.artist);
    }
    m_library.setArtists(kept);
    m_library.makeAlbumsOf(rest, true, m_store);
    if (m_store) {
        m_store->shrinkToFit();
        m_store.reset();
    }
    // The albums in artist order: those of the artists made ahead moved out of the list
    // that took them then, the others' asked for now.
    LCiTunesAlbumList allAlbums = m_library.albums();
    std::vector<LCiTunesAlbumList> lists; // the rest's, in artist order as they were made
    lists.reserve(std::size_t(rest.size()));
    qsizetype count = allAlbums.size() + m_aheadAlbums.size();
    for (const auto &artist : rest) {
        lists.push_back(artist->albums());
        count += lists.back().size();
    }
    // Room for all at once (and for those of any artist let go): each growth would copy
    // every album's pointer and count.
    allAlbums.reserve(count);
    auto *const ahead = m_aheadAlbums.data();
    auto list = lists.begin();
    for (const int g : m_order) {
        const Group &group = m_groups[size_t(g)];
        if (!makesAnArtist(group))
            continue;
        if (group.madeAhead) {
            for (qsizetype i = 0; i < group.albumCount; ++i)
                allAlbums.append(std::move(ahead[group.albumsFirst + i]));
        } else {
            allAlbums.append(*list++);
        }
    }
    m_library.setAlbums(allAlbums);
    // The map now, into the room prepared for it, rather than at the first lookup, which
    // may be the window's.
    std::lock_guard lock(fieldLock(&m_library));
    if (!m_library.m_tracksToRegister.empty()) {
        m_library.m_ourTracksForPersistentIDs = m_library.m_ourTracksForPersistentIDs.merged(
            m_library.m_tracksToRegister, std::move(m_mapRoom));
        m_library.m_tracksToRegister = {};
    }
}

std::shared_ptr<LCiTunesAlbum>
LCiTunesPlaylist::find_album_withITLibAlbum(const ITLibAlbum &album) const
{
    for (const auto candidateList = albums(); const auto &candidate : candidateList) {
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
    for (const auto otherList = artist->albums(); const auto &other : otherList) {
        if (other == album || !other->hasArt())
            continue;
        if (mine && mine->duplicate(*other->dataImage()))
            return true;
    }
    return false;
}

void LCiTunesPlaylist::registerTracks(const LCiTunesTrackList &tracks)
{
    auto batches = LCTrackMap::batchesOf(tracks);
    std::lock_guard lock(fieldLock(this));
    for (auto &batch : batches)
        m_tracksToRegister.push_back(std::move(batch));
}

std::shared_ptr<LCTrackStore> LCiTunesPlaylist::trackStore() const
{
    std::lock_guard lock(fieldLock(this));
    return m_trackStore;
}

LCTrackStore::LCTrackStore(std::size_t bytes)
    : m_memory(static_cast<std::byte *>(cadra::mapHugeMemory(std::max<std::size_t>(bytes, 1))))
    , m_capacity(cadra::wholePages(std::max<std::size_t>(bytes, 1)))
{
}

LCTrackStore::~LCTrackStore()
{
    // What was made here was ended by its owners: the blocks and the albums' counts.
    cadra::unmapHugeMemory(m_memory, m_capacity);
}

void *LCTrackStore::take(std::size_t bytes, std::size_t align)
{
    const std::size_t capacity = m_capacity;
    std::size_t used = m_used.load(std::memory_order_relaxed);
    for (;;) {
        const std::size_t at = (used + align - 1) / align * align;
        if (at > capacity || bytes > capacity - at)
            return nullptr;
        if (m_used.compare_exchange_weak(used, at + bytes, std::memory_order_relaxed))
            return m_memory + at;
    }
}

bool LCTrackStore::contains(const void *memory) const
{
    const auto *byte = static_cast<const std::byte *>(memory);
    return byte >= m_memory && byte < m_memory + m_capacity;
}

void LCTrackStore::shrinkToFit()
{
    const std::size_t capacity = m_capacity;
    const std::size_t keep = std::min(
        capacity, cadra::wholePages(std::max<std::size_t>(m_used.exchange(capacity), 1)));
    if (keep == capacity)
        return; // full now all the same: nothing more is taken
    // The capacity before the unmapping: the room given back may be mapped again by anyone,
    // and must not be taken for the store's own.
    m_capacity = keep;
    m_used = keep;
    cadra::unmapHugeMemory(m_memory + keep, capacity - keep);
}

void LCiTunesPlaylist::registerTracks(LCTrackMap::Batch batch)
{
    if (batch.entries.empty())
        return;
    std::lock_guard lock(fieldLock(this));
    m_tracksToRegister.push_back(std::move(batch));
}

cadra::BulkArray<LCTrackMap::Entry> LCTrackMap::sortedEntries(const std::vector<Batch> &batches,
                                                              cadra::BulkArray<Entry> room)
{
    std::size_t n = 0;
    for (const Batch &batch : batches)
        n += batch.entries.size();
    cadra::BulkArray<Entry> sorted
        = room.size() >= n ? std::move(room) : cadra::BulkArray<Entry>(n);
    sorted.truncate(n);
    const auto byIdentifier
        = [](const Entry &a, const Entry &b) { return a.persistentID < b.persistentID; };
    if (n < 1024) {
        Entry *at = sorted.begin();
        for (const Batch &batch : batches)
            at = std::copy(batch.entries.begin(), batch.entries.end(), at);
        std::stable_sort(sorted.begin(), sorted.end(), byIdentifier);
        return sorted;
    }
    // A load enters every track of the library at once. Identifiers are hashes, spread
    // evenly, and are put in order by two counting passes, each stable: on their top byte
    // straight from the batches into place, a few hundred entries a bucket; then each
    // bucket, small enough to stay in the processor's cache, on the bits that follow, and
    // the few entries left alike in order by moving them. The first pass writes to 256
    // places at a time rather than to one at random for each entry.
    constexpr int kTopBits = 8;
    constexpr int kTopShift = 64 - kTopBits;
    std::array<std::size_t, (std::size_t(1) << kTopBits) + 1> start {};
    for (const Batch &batch : batches) {
        for (const Entry &entry : batch.entries)
            ++start[(entry.persistentID >> kTopShift) + 1];
    }
    std::partial_sum(start.begin(), start.end(), start.begin());
    {
        std::array<std::size_t, std::size_t(1) << kTopBits> next;
        std::copy(start.begin(), start.end() - 1, next.begin());
        for (const Batch &batch : batches) {
            for (const Entry &entry : batch.entries)
                sorted[next[entry.persistentID >> kTopShift]++] = entry;
        }
    }
    std::vector<Entry> scratch;
    std::vector<std::uint32_t> sub;
    for (std::size_t bucket = 0; bucket + 1 < start.size(); ++bucket) {
        Entry *const first = sorted.begin() + start[bucket];
        const std::size_t size = start[bucket + 1] - start[bucket];
        if (size < 2)
            continue;
        // About four entries to a second-level bucket.
        const int bits = std::clamp(int(std::bit_width(size)) - 2, 1, 16);
        const int shift = kTopShift - bits;
        const std::uint64_t mask = (std::uint64_t(1) << bits) - 1;
        sub.assign((std::size_t(1) << bits) + 1, 0);
        for (std::size_t i = 0; i < size; ++i)
            ++sub[((first[i].persistentID >> shift) & mask) + 1];
        std::partial_sum(sub.begin(), sub.end(), sub.begin());
        scratch.resize(size);
        {
            std::vector<std::uint32_t> next(sub.begin(), sub.end() - 1);
            for (std::size_t i = 0; i < size; ++i)
                scratch[next[(first[i].persistentID >> shift) & mask]++] = first[i];
        }
        std::copy(scratch.begin(), scratch.end(), first);
        for (std::size_t part = 0; part + 1 < sub.size(); ++part) {
            Entry *const from = first + sub[part];
            Entry *const to = first + sub[part + 1];
            if (to - from > 32) {
                std::stable_sort(from, to, byIdentifier); // identifiers not spread evenly
                continue;
            }
            for (Entry *i = from + 1; i < to; ++i) { // stable: moves past larger ones only
                const Entry entry = *i;
                Entry *j = i;
                for (; j > from && (j - 1)->persistentID > entry.persistentID; --j)
                    *j = *(j - 1);
                *j = entry;
            }
        }
    }
    return sorted;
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
    const Entry *old = m_data ? m_data->entries.begin() : nullptr;
    const Entry *oldEnd = m_data ? m_data->entries.end() : nullptr;
    const Entry *at
        = std::lower_bound(old, oldEnd, persistentID, [](const Entry &entry, std::uint64_t id) {
              return entry.persistentID < id;
          });
    const bool replaces = at != oldEnd && at->persistentID == persistentID;
    auto data = std::make_shared<Data>();
    if (m_data)
        data->owners = m_data->owners;
    data->entries = cadra::BulkArray<Entry>(std::size_t(oldEnd - old) + (replaces ? 0 : 1));
    Entry *out = std::copy(old, at, data->entries.begin());
    *out++ = Entry { persistentID, track.get() };
    std::copy(replaces ? at + 1 : at, oldEnd, out);
    if (track)
        data->owners.push_back(std::move(track));
    m_data = std::move(data);
}

std::vector<LCTrackMap::Batch> LCTrackMap::batchesOf(const LCiTunesTrackList &tracks)
{
    std::vector<Batch> batches;
    for (const auto &track : tracks) {
        if (!track || !track->itTrack())
            continue;
        // Tracks made in one block share its count: one owner for all of them.
        const bool sameOwner = !batches.empty() && !batches.back().owner.owner_before(track)
            && !track.owner_before(batches.back().owner);
        if (!sameOwner)
            batches.push_back(Batch { track, {} });
        batches.back().entries.push_back(Entry { track->itTrack()->persistentID(), track.get() });
    }
    return batches;
}

LCTrackMap LCTrackMap::merged(const LCiTunesTrackList &tracks) const
{
    return merged(batchesOf(tracks));
}

LCTrackMap LCTrackMap::merged(const std::vector<Batch> &batches, cadra::BulkArray<Entry> room) const
{
    cadra::BulkArray<Entry> added = sortedEntries(batches, std::move(room));
    if (added.empty())
        return *this;
    auto data = std::make_shared<Data>();
    if (m_data)
        data->owners = m_data->owners;
    data->owners.reserve(data->owners.size() + batches.size());
    for (const Batch &batch : batches) {
        if (!batch.entries.empty() && batch.owner)
            data->owners.push_back(batch.owner);
    }
    // Of equal identifiers the last entered stays, as with one insertion each.
    const auto isReplaced = [&](std::size_t i) {
        return i + 1 < added.size() && added[i + 1].persistentID == added[i].persistentID;
    };
    if (!m_data || m_data->entries.empty()) {
        // The first batches of a load: the sorted entries become the map itself.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < added.size(); ++i) {
            if (!isReplaced(i))
                added[kept++] = added[i];
        }
        added.truncate(kept);
        data->entries = std::move(added);
        // Room made larger than the entries gives back the rest.
        data->entries.shrinkToFit();
    } else {
        const auto &old = m_data->entries;
        data->entries = cadra::BulkArray<Entry>(old.size() + added.size());
        Entry *out = data->entries.begin();
        const Entry *o = old.begin();
        for (std::size_t i = 0; i < added.size(); ++i) {
            if (isReplaced(i))
                continue; // a later entry for the same identifier follows
            const std::uint64_t id = added[i].persistentID;
            while (o != old.end() && o->persistentID < id)
                *out++ = *o++;
            if (o != old.end() && o->persistentID == id)
                ++o; // replaced
            *out++ = added[i];
        }
        out = std::copy(o, old.end(), out);
        data->entries.truncate(std::size_t(out - data->entries.begin()));
    }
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
    if (!m_tracksToRegister.empty()) {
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
    m_customArtistClass = bool(factory);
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
