#pragma once

#include "cadra/ArtworkOptions.h"
#include "cadra/HugeMemory.h"
#include "cadra/LCiTunesAlbum.h"
#include "cadra/LCiTunesArtist.h"
#include "cadra/LCiTunesTrack.h"
#include "cadra/MediaLibrary.h"
#include "cadra/MpdConnection.h"
#include "cadra/MpdPlayer.h"

#include "platform/NotificationCenter.h"

#include <QHash>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace platform {
class Operation;
class OperationQueue;
class UserDefaults;
} // namespace platform
namespace cadra {
class ArtworkLoader;
enum class ArtworkStoreKind;
} // namespace cadra
namespace cadra::mpd {
// The player's own music playlist, reached through the player connection.
class PlayerPlaylist;
} // namespace cadra::mpd

// What the library's owner is; the library itself never sends it anything.
class LCiTunesDelegate {
public:
    virtual ~LCiTunesDelegate() = default;
};

// The map from persistent identifier to track: a sorted array shared by every copy (a copy
// costs a reference count, like Qt's containers), not a hash with a node per track. The
// library fills it in batches as artists are grouped; a later entry for an identifier
// replaces an earlier one. Entries hold a plain pointer each: the map keeps the tracks
// alive through their owners (one per block of tracks, not one per track), and a track it
// hands out keeps the map's owners alive in turn.
class LCTrackMap final {
public:
    [[nodiscard]] std::shared_ptr<LCiTunesTrack> value(std::uint64_t persistentID) const;
    [[nodiscard]] bool contains(std::uint64_t persistentID) const;
    [[nodiscard]] qsizetype size() const { return m_data ? qsizetype(m_data->entries.size()) : 0; }
    [[nodiscard]] bool isEmpty() const { return size() == 0; }
    // In ascending order.
    [[nodiscard]] QList<std::uint64_t> keys() const;
    // Adds or replaces one entry; for a batch, merged() is linear where this is not.
    void insert(std::uint64_t persistentID, std::shared_ptr<LCiTunesTrack> track);
    // This map with `tracks` entered in their order: later entries replace earlier ones,
    // and any of them replaces this map's entry for the same identifier.
    [[nodiscard]] LCTrackMap merged(const LCiTunesTrackList &tracks) const;

    struct Entry {
        std::uint64_t persistentID;
        LCiTunesTrack *track;
    };
    // Tracks made together and what keeps them alive: entered without a reference count
    // changing hands per track.
    struct Batch {
        std::shared_ptr<const void> owner;
        std::vector<Entry> entries;
    };
    // The same for batches, entered in their order. `room`, when it holds as many entries as
    // the batches, is used for the sorted entries rather than fresh memory: a load prepares
    // it while its pages come.
    [[nodiscard]] LCTrackMap merged(const std::vector<Batch> &batches,
                                    cadra::BulkArray<Entry> room = {}) const;
    // The tracks as batches, one for each run of tracks with the same owner.
    [[nodiscard]] static std::vector<Batch> batchesOf(const LCiTunesTrackList &tracks);

private:
    struct Data {
        cadra::BulkArray<Entry> entries;
        // What keeps the entries' tracks alive; tracks made together share one owner.
        std::vector<std::shared_ptr<const void>> owners;
    };
    const Entry *find(std::uint64_t persistentID) const;
    // Every entry of the batches, ordered by identifier; equal identifiers keep the
    // batches' order.
    static cadra::BulkArray<Entry> sortedEntries(const std::vector<Batch> &batches,
                                                 cadra::BulkArray<Entry> room);
    std::shared_ptr<const Data> m_data;
};

// Room for the track records and albums of one load, in one mapping: while the library is
// grouped, artists take their records and albums from here rather than from an allocation
// each. The store lives as long as anything made in it.
class LCTrackStore final {
public:
    explicit LCTrackStore(std::size_t bytes);
    ~LCTrackStore();
    LCTrackStore(const LCTrackStore &) = delete;
    LCTrackStore &operator=(const LCTrackStore &) = delete;
    // `bytes` of room aligned to `align`, nothing made in it yet; null when the store has
    // no more. Thread-safe.
    [[nodiscard]] void *take(std::size_t bytes, std::size_t align);
    [[nodiscard]] bool contains(const void *memory) const;
    // Gives back the room never taken; nothing may be taken afterwards.
    void shrinkToFit();

private:
    std::byte *const m_memory;
    // Shrinks once, when the load is over; read by any thread that lets an album go.
    std::atomic<std::size_t> m_capacity;
    std::atomic<std::size_t> m_used { 0 };
};

// Makes objects in a store (allocate_shared), or on the heap once it is full. What the store
// gave is given back with the store.
template<typename T> class LCStoreAllocator {
public:
    using value_type = T;
    explicit LCStoreAllocator(std::shared_ptr<LCTrackStore> store)
        : m_store(std::move(store))
    {
    }
    template<typename U>
    LCStoreAllocator(const LCStoreAllocator<U> &other) // NOLINT: allocators convert implicitly
        : m_store(other.store())
    {
    }
    T *allocate(std::size_t n)
    {
        if (m_store) {
            if (void *memory = m_store->take(n * sizeof(T), alignof(T)))
                return static_cast<T *>(memory);
        }
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T *memory, std::size_t n)
    {
        if (!m_store || !m_store->contains(memory))
            std::allocator<T>().deallocate(memory, n);
    }
    [[nodiscard]] const std::shared_ptr<LCTrackStore> &store() const { return m_store; }
    template<typename U> bool operator==(const LCStoreAllocator<U> &other) const
    {
        return m_store == other.store();
    }

private:
    std::shared_ptr<LCTrackStore> m_store;
};

// How long each step of the last load took, in seconds.
struct LCLibraryLoadTimings {
    ITLibraryTimings read; // connecting, receiving and parsing
    double sort = 0;
    double group = 0;
    double total = 0;
    // A warm start: from the start of the load to the library built from the index, ready
    // to be shown (0 when the library came from MPD).
    double fromIndex = 0;
};

// The music library of the process: every item of the Music playlist sorted by artist,
// grouped into artists (at least 6 items each) and their albums, and the map from
// persistent identifier to track. Made once, loaded once on a background thread, never
// reloaded.
class LCiTunesPlaylist final : public std::enable_shared_from_this<LCiTunesPlaylist> {
public:
    using Completion = std::function<void()>;
    using Failure = std::function<void(const QString &error)>;
    using ArtistFactory = std::function<std::shared_ptr<LCiTunesArtist>()>;

    // The process-wide library; made on first use.
    [[nodiscard]] static std::shared_ptr<LCiTunesPlaylist> sharediTunes();
    // The process-wide library when one was made; never makes one.
    [[nodiscard]] static std::shared_ptr<LCiTunesPlaylist> sharediTunesIfMade();
    // Makes a library with that player playlist (may be null) reading the media library
    // through `settings`, and registers it as the process-wide one.
    static std::shared_ptr<LCiTunesPlaylist>
    initWithITunesPlaylist(std::shared_ptr<cadra::mpd::PlayerPlaylist> playlist,
                           cadra::mpd::ConnectionSettings settings
                           = cadra::mpd::ConnectionSettings::fromEnvironment());

    LCiTunesPlaylist(std::shared_ptr<cadra::mpd::PlayerPlaylist> playlist,
                     cadra::mpd::ConnectionSettings settings);
    ~LCiTunesPlaylist();
    LCiTunesPlaylist(const LCiTunesPlaylist &) = delete;
    LCiTunesPlaylist &operator=(const LCiTunesPlaylist &) = delete;

    // Loads on a background thread and returns at once. `completion` runs on the main
    // thread once artists and albums are ready; when the load fails it never runs, and
    // `failure` (when given) runs on the main thread with the error instead.
    void loadArtists(Completion completion, Failure failure = {});
    // The load itself, on the calling thread; queues `completion` to the main thread and
    // answers true when the library was read and grouped.
    bool loadFromITunes(Completion completion);
    // Where the library is kept between launches (cadra::LibraryIndex); empty, the
    // default, keeps none. With an index for this MPD, loadFromITunes() builds the library
    // from it and queues the completion before asking MPD anything, then compares the
    // index's key with MPD's and reads the library afresh only when it changed.
    void setIndexDirectory(const QString &directory);
    [[nodiscard]] QString indexDirectory() const;
    // A warm start's head start: builds the library of the MPD that `settings` reach from its
    // index in `directory` now, on a background thread (or on the calling one), while the
    // window is made and the player reached. The first load of a library of that MPD with
    // that index directory and the standard artist class takes the result instead of reading
    // the index itself (waiting for it when it is still being built); a later one reads the
    // index again. No MPD is asked anything.
    static void preloadFromIndex(const cadra::mpd::ConnectionSettings &settings,
                                 const QString &directory, bool inBackground = true);
    // Runs on the main thread after a library shown from the index was replaced by a
    // fresh read (MPD's database had changed); the lists then hold the new library.
    using Reloaded = std::function<void()>;
    void setReloadedHandler(Reloaded handler);
    // Whether the library now shown came from the index and MPD has not replaced it.
    [[nodiscard]] bool loadedFromIndex() const;

    // Why the last load failed; empty after a successful one.
    [[nodiscard]] QString loadError() const;
    [[nodiscard]] LCLibraryLoadTimings loadTimings() const;

    // The two loading steps.
    void sortTracksByArtist();
    void sortTracksIntoArtistsAndAlbums();
    // Both steps as a load from MPD takes them, while its pages arrive: `items` handed over
    // in pages, each ending before the position given in `pageEnds` (ascending, the last
    // being items.size()), artists made as soon as their page is past.
    void groupInPages(const ITLibMediaItemList &items, const std::vector<qsizetype> &pageEnds);

    // The first album whose platform album has exactly that title (the title only, so
    // albums of different artists resolve to whichever stands first).
    [[nodiscard]] std::shared_ptr<LCiTunesAlbum>
    find_album_withITLibAlbum(const ITLibAlbum &album) const;
    // Whether another album of the same artist has artwork judged a duplicate of this
    // album's. Duplicates are never judged, so the answer is always false.
    [[nodiscard]] bool checkForDuplicates(const std::shared_ptr<LCiTunesAlbum> &album) const;

    // The library is not reloaded while the program runs: these do nothing.
    void trackItunes() { }
    void iTunesLibraryFileChanged() { }
    void checkLibraryFileForNewAlbums() { }

    // Adds tracks to the persistent-identifier map (later entries replace earlier ones).
    void registerTracks(const LCiTunesTrackList &tracks);
    void registerTracks(LCTrackMap::Batch batch);
    // Where the artists of the load under way take their track records; null outside one.
    [[nodiscard]] std::shared_ptr<LCTrackStore> trackStore() const;

    [[nodiscard]] std::shared_ptr<cadra::mpd::PlayerPlaylist> iTunesPlaylist() const;
    [[nodiscard]] std::shared_ptr<const ITLibPlaylist> musicPlaylist() const;
    [[nodiscard]] std::shared_ptr<platform::OperationQueue> loadQueue() const;
    [[nodiscard]] std::shared_ptr<ITLibrary> library() const;
    [[nodiscard]] LCiTunesArtistList artists() const;
    void setArtists(const LCiTunesArtistList &artists);
    [[nodiscard]] LCiTunesAlbumList albums() const;
    void setAlbums(const LCiTunesAlbumList &albums);
    [[nodiscard]] ITLibMediaItemList tracks() const;
    void setTracks(const ITLibMediaItemList &tracks);
    [[nodiscard]] LCTrackMap ourTracksForPersistentIDs() const;
    void setOurTracksForPersistentIDs(const LCTrackMap &map);
    [[nodiscard]] LCiTunesDelegate *delegate() const;
    void setDelegate(LCiTunesDelegate *delegate);
    [[nodiscard]] ArtistFactory artistClass() const;
    void setArtistClass(ArtistFactory factory);
    [[nodiscard]] QSizeF recordImageSize() const;
    void setRecordImageSize(const QSizeF &size);
    [[nodiscard]] const cadra::mpd::ConnectionSettings &settings() const { return m_settings; }

    [[nodiscard]] bool createTextArt() const { return m_createTextArt.load(); }
    void setCreateTextArt(bool on) { m_createTextArt.store(on); }
    [[nodiscard]] bool stoppedToPlayNewTrack() const { return m_stoppedToPlayNewTrack.load(); }
    void setStoppedToPlayNewTrack(bool on) { m_stoppedToPlayNewTrack.store(on); }
    [[nodiscard]] bool loadAlbumsMode_() const { return m_loadAlbumsMode.load(); }
    void setLoadAlbumsMode_(bool on) { m_loadAlbumsMode.store(on); }
    [[nodiscard]] bool albumImagesOperationsMade() const
    {
        return m_albumImagesOperationsMade.load();
    }
    void setAlbumImagesOperationsMade(bool on) { m_albumImagesOperationsMade.store(on); }
    // Artwork (LCiTunesPlaylist+Artwork.cpp). Covers load in the background after the load:
    // the artist queue (at most 8 at a time) and the album queue (at most 16, running only
    // in Albums mode); what the views report on screen loads first. Each finished load is
    // announced on the main thread with LCNewImageForArtistNotificationName.

    // Queues the leading album of every artist (run on the loading thread after the load).
    void loadImagesForArtists();
    // Queues the artist's first album when numberOfImages is 1 (and, when it has no cover,
    // the next one, and so on until one has), every album otherwise; each call queues anew,
    // loaded or not.
    void loadImagesFor_artist(const std::shared_ptr<LCiTunesArtist> &artist,
                              qsizetype numberOfImages);
    // Loads one album's cover on the calling thread and announces it; with no cover and
    // `createTextArt` on, makes and announces a text-art cover; else changes nothing.
    void loadArtForAlbum(const std::shared_ptr<LCiTunesAlbum> &album);
    // Makes the album queue, suspended, and an operation for every album that has neither a
    // cover nor a pending load. Only for a library with albums.
    void make_albumImagesLoadOperations();
    // Makes the album queue's operations once, then runs the queue in Albums mode
    // (`loadAlbumsMode_`) and suspends it otherwise.
    void set_LoadAlbumsMode_albumImages();
    // The handler of the two on-screen notifications (main thread): what is on screen loads
    // at very high priority, the rest of that queue at normal priority; an artists report
    // with nothing left to load answers LCArtistImagesAllLoadedNotificationName.
    void onScreenChanged(const platform::Notification &notification);
    // Announces a finished load on the main thread: the album's image version changes, then
    // LCNewImageForArtistNotificationName is posted with the artist's last image position.
    void _newImageForArtist(const std::shared_ptr<LCiTunesArtist> &artist,
                            const std::shared_ptr<LCiTunesAlbum> &album);
    [[nodiscard]] std::shared_ptr<platform::OperationQueue>
    albumsTab_albumImages_loadOperationQueue() const;
    // Observes the two on-screen notifications with onScreenChanged (main thread; once).
    void observeOnScreenNotifications();

    // The album's cover at full size, for the opened record's large cover: read afresh,
    // decoded off the main thread, not kept. Null when there is none.
    [[nodiscard]] QImage fullSizeImageForAlbum(const std::shared_ptr<LCiTunesAlbum> &album);
    // The same in the background; `done` runs on the main thread.
    void loadFullSizeImageForAlbum(const std::shared_ptr<LCiTunesAlbum> &album,
                                   std::function<void(const QImage &)> done);

    // Display size, memory budget and disk cache. Unless set, the defaults, with the
    // settings read by loadArtists() on the main thread.
    void setArtworkOptions(const cadra::ArtworkOptions &options);
    [[nodiscard]] cadra::ArtworkOptions artworkOptions() const;
    [[nodiscard]] cadra::ArtworkStatistics artworkStatistics() const;

    [[nodiscard]] double playbackInitiated_webPlayStreaming___start_time() const
    {
        return m_playbackStartTime.load();
    }
    void setPlaybackInitiated_webPlayStreaming___start_time(double t)
    {
        m_playbackStartTime.store(t);
    }

    // Playback through the player application (LCiTunesPlaylist+Player.cpp).
    // The process-wide player; launched (`run`) whenever it is found not running.
    // Blocks while it connects: not on the main thread.
    [[nodiscard]] static std::shared_ptr<cadra::mpd::Player> _iTunes();
    // The process-wide player, made (not launched, not asked anything) when there is none:
    // for the main thread, which hands it requests to run on its own thread.
    [[nodiscard]] static std::shared_ptr<cadra::mpd::Player> sharedPlayer();
    [[nodiscard]] static bool iTunesRunning();
    // The player's Music playlist, found once and kept; null until found.
    [[nodiscard]] static std::shared_ptr<cadra::mpd::PlayerPlaylist> applescriptITunesPlaylist();
    // The player's track for a library item, by its identifier in `sbIDs`; none when the
    // player does not have it (or the lists are not filled yet).
    [[nodiscard]] std::optional<cadra::mpd::PlayerTrack>
    scriptingBridgeTrackForITLibMediaItem(const ITLibMediaItem &item, bool debug = false) const;
    // More than 12 seconds since the last play request (true before any).
    [[nodiscard]] bool hasElapsedTime_forStream__allowPlayback() const;
    // Fills `slowTracks` and `sbIDs` from the player's playlist, in one sweep; false when
    // there is no player playlist or the sweep fails (the lists then stay as they were).
    bool prepareScriptingLookup();
    [[nodiscard]] std::shared_ptr<const cadra::mpd::PlayerTrackList> slowTracks() const;
    // The identifiers of `slowTracks` as 16 hexadecimal digits (made on each call).
    [[nodiscard]] QStringList sbIDs() const;
    // Sets both lists: the tracks and their identifiers.
    void setSlowTracks(std::shared_ptr<const cadra::mpd::PlayerTrackList> tracks);
    // Waits for the private player's database update, when one runs (the load's first step).
    // False when MPD stopped answering meanwhile: what it serves then may be half a database.
    [[nodiscard]] bool waitForPlayerDatabase() const;
    // Seconds since 2001-01-01 UTC, the reference date of the start time; tests set a clock.
    using Clock = std::function<double()>;
    void setClock(Clock clock);
    [[nodiscard]] double now() const;

private:
    // The cold load: the whole library read from MPD, sorted and grouped; then the index.
    bool readFromMpd(Completion completion);
    // The warm start's first half: the library built from this MPD's index. False when
    // there is no usable index (the reason, if any, logged once).
    bool buildFromIndex(Completion completion);
    // The library of preloadFromIndex when it was made for this one: true when it was taken
    // (the completion then queued), false when the index it read was unusable, nothing when
    // there is no such preload.
    std::optional<bool> adoptPreloadedIndex(Completion &completion);
    // A library of its own built from the index; null when there is no usable one.
    static std::shared_ptr<LCiTunesPlaylist>
    libraryFromIndex(const cadra::mpd::ConnectionSettings &settings, const QString &directory);
    // The warm start's second half: MPD's key compared with the index's; a changed
    // database is read afresh and replaces the lists.
    void refreshFromMpdIfChanged();
    // Sorts and groups a load's items while its pages arrive.
    class LoadGrouping;
    // The two loading steps over `items`; with a grouping that saw every page, the work
    // it did ahead is used and only the rest is done.
    void groupItems(const ITLibMediaItemList &items, double *sortSeconds, double *groupSeconds,
                    LoadGrouping *grouping = nullptr);
    // Makes the albums of `artists`, their track records sharing one store, on two threads
    // or this one.
    // A store given is used as it is and left open; without one, a store is made for these
    // artists if they are many.
    void makeAlbumsOf(const LCiTunesArtistList &artists, bool twoThreads,
                      std::shared_ptr<LCTrackStore> store = nullptr);
    void writeIndex();
    void adoptLibraryOf(LCiTunesPlaylist &fresh);

    cadra::ArtworkLoader &artwork() const;
    void loadArtForAlbum(const std::shared_ptr<LCiTunesAlbum> &album, cadra::ArtworkStoreKind kind);
    // With followOnMiss, a load that finds no cover is followed by one of the owner's next
    // album, queued the same way, until an album has a cover or none is left.
    std::shared_ptr<platform::Operation>
    queueArtLoad(platform::OperationQueue &queue, const std::shared_ptr<LCiTunesAlbum> &album,
                 const std::shared_ptr<LCiTunesArtist> &owner, cadra::ArtworkStoreKind kind,
                 int priority, const QString &name, bool followOnMiss = false);
    void announceImage(const std::shared_ptr<LCiTunesArtist> &artist,
                       const std::shared_ptr<LCiTunesAlbum> &album, qsizetype index);
    void useArtworkSettings(const platform::UserDefaults &defaults);
    void stopArtworkLoading();

    const std::shared_ptr<cadra::mpd::PlayerPlaylist> m_iTunesPlaylist;
    const cadra::mpd::ConnectionSettings m_settings;
    std::shared_ptr<const ITLibPlaylist> m_musicPlaylist;
    std::shared_ptr<platform::OperationQueue> m_loadQueue;
    std::atomic<bool> m_createTextArt { false };
    std::atomic<bool> m_stoppedToPlayNewTrack { false };
    std::atomic<bool> m_loadAlbumsMode { false };
    std::atomic<bool> m_albumImagesOperationsMade { false };
    std::shared_ptr<ITLibrary> m_library;
    LCiTunesArtistList m_artists;
    LCiTunesAlbumList m_albums;
    // Registered tracks wait here and enter the map at its next reading: one merge for a
    // whole load rather than an insertion per track.
    mutable LCTrackMap m_ourTracksForPersistentIDs;
    mutable std::vector<LCTrackMap::Batch> m_tracksToRegister;
    std::shared_ptr<LCTrackStore> m_trackStore;
    LCiTunesDelegate *m_delegate = nullptr;
    ArtistFactory m_artistClass;
    ITLibMediaItemList m_tracks;
    std::atomic<double> m_playbackStartTime { 0 };
    QSizeF m_recordImageSize;
    QString m_loadError;
    LCLibraryLoadTimings m_timings;
    QString m_indexDirectory;
    Reloaded m_reloaded;
    bool m_loadedFromIndex = false;
    // A library whose artists are of another class cannot take a preloaded index's.
    bool m_customArtistClass = false;
    QString m_indexMusicDirectory;
    qint64 m_indexDatabaseUpdate = 0;
    std::shared_ptr<const cadra::mpd::PlayerTrackList> m_slowTracks;
    Clock m_clock;
    std::shared_ptr<platform::OperationQueue> m_albumQueue;
    mutable std::once_flag m_artworkOnce;
    mutable std::shared_ptr<cadra::ArtworkLoader> m_artwork;
    std::vector<platform::ObserverToken> m_onScreenObservers;
};
