#pragma once

#include "cadra/ArtworkDiskCache.h"
#include "cadra/ArtworkOptions.h"
#include "cadra/CoverMemory.h"
#include "cadra/LCiTunesAlbum.h"
#include "cadra/LCiTunesArtist.h"
#include "cadra/MediaLibrary.h"
#include "cadra/MpdConnection.h"

#include "platform/OperationQueue.h"

#include <QImage>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace cadra {

// A cover found for an album, at display size, ready to be stored in its records.
struct FoundArtwork {
    QImage image;
    qint64 dataFormat = 0;
    qint64 dataLength = 0;
    QRgb averagePixel = 0;
};

enum class ArtworkStoreKind {
    Append, // a load as the library has always done it: appended to the artist's images
    Restore, // a cover dropped for the budget coming back: into the places it left
};

// The machinery behind the library's artwork operations: finding a cover (memory, the disk
// cache, then MPD over connections of its own), decoding it at display size, and keeping
// all decoded covers within the memory budget. Every member is safe on any thread; MPD is
// asked over pooled connections, one per caller at a time, so the queue workers never share
// a connection.
class ArtworkLoader final {
public:
    explicit ArtworkLoader(mpd::ConnectionSettings settings);
    ~ArtworkLoader();
    ArtworkLoader(const ArtworkLoader &) = delete;
    ArtworkLoader &operator=(const ArtworkLoader &) = delete;

    [[nodiscard]] ArtworkOptions options() const;
    void setOptions(const ArtworkOptions &options);
    [[nodiscard]] bool optionsWereSet() const;

    // The album's cover at display size: the one in memory, else the disk cache's, else
    // MPD's (the reference song's embedded picture, then its folder's cover file), which is
    // then written to the disk cache. nullopt when there is none or it cannot be read (with a
    // log line). Decoding never happens on the main thread: called there, the work is
    // handed to a background thread while the caller waits.
    [[nodiscard]] std::optional<FoundArtwork> find(const LCiTunesAlbum &album);
    // The album's cover at full size, read from MPD afresh and not kept. Null when there is
    // none. Blocks like find().
    [[nodiscard]] QImage fullSizeImage(const LCiTunesAlbum &album);

    // Puts a found cover into the album's image record and the artist's images, dropping
    // covers that are not on screen when the budget is exceeded. Answers the artist images
    // position to announce, or -1 for "the artist's last image".
    qsizetype store(const std::shared_ptr<LCiTunesAlbum> &album, const FoundArtwork &found,
                    ArtworkStoreKind kind);

    // What the views show now; those covers are kept and count as just used.
    void setAlbumsOnScreen(const LCiTunesAlbumList &albums);
    void setArtistsOnScreen(const LCiTunesArtistList &artists);
    [[nodiscard]] LCiTunesAlbumList albumsOnScreen() const;
    // The album's cover was dropped for the budget and has not come back.
    [[nodiscard]] bool wasDropped(const LCiTunesAlbum &album) const;

    // Serialises the bookkeeping of pending load operations (the album's `loadOperation`
    // and the artist's `loadOperations`), so a finishing operation clears only itself.
    [[nodiscard]] std::mutex &operationsMutex() { return m_operationsMutex; }

    [[nodiscard]] ArtworkStatistics statistics() const;

    // Runs work on the loader's own background threads (two), for requests made on the
    // main thread that must not block it.
    void runInBackground(std::function<void()> work);
    // Cancels what waits there and waits for what runs.
    void stopBackgroundWork();

private:
    struct AlbumState {
        std::weak_ptr<LCiTunesAlbum> album;
        QList<qsizetype> vacated; // artist image positions emptied when the cover was dropped
        bool dropped = false;
    };

    template<typename Fn> auto offMainThread(Fn fn) -> decltype(fn());
    std::optional<FoundArtwork> findHere(const LCiTunesAlbum &album);
    // `none` (when given) tells that MPD answered and has no picture for the song.
    std::optional<ITLibArtwork> fetch(const QByteArray &uri, bool *none = nullptr);
    // The pictures of the song's folder as MPD lists them, folded into one number; 0 when
    // MPD cannot be asked.
    std::uint64_t folderStamp(const QByteArray &uri);
    std::unique_ptr<mpd::Connection> takeConnection();
    void giveBack(std::unique_ptr<mpd::Connection> connection);
    bool openConnection(mpd::Connection &connection);
    bool openConnectionPatiently(mpd::Connection &connection);
    void dropLocked(CoverMemory::Id id);
    void updatePinsLocked();

    const mpd::ConnectionSettings m_settings;

    mutable std::mutex m_optionsMutex;
    ArtworkOptions m_options;
    bool m_optionsSet = false;

    std::mutex m_poolMutex;
    std::vector<std::unique_ptr<mpd::Connection>> m_idle;

    mutable std::mutex m_stateMutex;
    CoverMemory m_memory;
    std::unordered_map<CoverMemory::Id, AlbumState> m_states;
    LCiTunesAlbumList m_albumsOnScreen;
    LCiTunesArtistList m_artistsOnScreen;

    std::mutex m_operationsMutex;

    std::atomic<qint64> m_dropped { 0 };
    std::atomic<qint64> m_diskHits { 0 };
    std::atomic<qint64> m_mpdReads { 0 };
    std::atomic<qint64> m_failures { 0 };

    // Last: it goes first, while everything its work uses is still there.
    platform::OperationQueue m_background;
};

} // namespace cadra
