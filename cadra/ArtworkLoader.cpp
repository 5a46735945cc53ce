#include "ArtworkLoader.h"

#include "cadra/CoverImage.h"

#include "platform/MainThread.h"

#include <QThread>
#include <QtDebug>

#include <mutex>
#include <unordered_set>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace cadra {

namespace {

// MPD hands pictures over in chunks of 8 KiB unless told otherwise; one request per cover
// is many times faster than forty.
constexpr int kBinaryChunkBytes = 1 << 20;
// Idle connections kept for the next load: enough for both queues running at once.
constexpr std::size_t kMaxIdleConnections = 24;

} // namespace

namespace {

// Covers are the process's big allocations (a 512-pixel cover is 1 MiB), made and dropped
// by many threads. glibc hands blocks that big out as their own mappings, but raises that
// threshold after the first one is freed, from then on keeping dropped covers in per-thread
// heaps: resident memory then stays well above what the budget holds. A fixed threshold
// keeps every cover a mapping of its own, returned to the system the moment it is dropped.
void returnDroppedCoversToTheSystem()
{
#ifdef __GLIBC__
    static std::once_flag once;
    std::call_once(once, [] { mallopt(M_MMAP_THRESHOLD, 256 * 1024); });
#endif
}

} // namespace

ArtworkLoader::ArtworkLoader(mpd::ConnectionSettings settings)
    : m_settings(std::move(settings))
    , m_memory(m_options.memoryBudgetBytes)
    , m_background(2, QStringLiteral("artwork requests"))
{
    returnDroppedCoversToTheSystem();
}

ArtworkLoader::~ArtworkLoader()
{
    stopBackgroundWork();
}

void ArtworkLoader::stopBackgroundWork()
{
    m_background.cancelAllOperations();
    m_background.waitUntilAllOperationsAreFinished();
}

void ArtworkLoader::runInBackground(std::function<void()> work)
{
    m_background.addOperation(std::move(work));
}

template<typename Fn> auto ArtworkLoader::offMainThread(Fn fn) -> decltype(fn())
{
    if (!platform::isMainThread())
        return fn();
    // The loader's own threads rather than the global pool: their hand-overs are plain
    // mutexes, which the thread sanitizer follows.
    decltype(fn()) result {};
    const auto operation = m_background.addOperation([&] { result = fn(); });
    operation->waitUntilFinished();
    return result;
}

ArtworkOptions ArtworkLoader::options() const
{
    std::lock_guard lock(m_optionsMutex);
    return m_options;
}

void ArtworkLoader::setOptions(const ArtworkOptions &options)
{
    {
        std::lock_guard lock(m_optionsMutex);
        m_options = options;
        m_optionsSet = true;
    }
    // A smaller budget takes effect with the next cover that arrives.
    std::lock_guard lock(m_stateMutex);
    m_memory.setBudget(options.memoryBudgetBytes);
}

bool ArtworkLoader::optionsWereSet() const
{
    std::lock_guard lock(m_optionsMutex);
    return m_optionsSet;
}

std::optional<FoundArtwork> ArtworkLoader::find(const LCiTunesAlbum &album)
{
    // A cover still in memory is the same picture: no reason to read or decode it again.
    // An album without one is not given an empty holder for the asking: most albums of a
    // large library are asked once and may have no cover at all.
    const auto dataImage = album.existingDataImage();
    if (dataImage) {
        const QImage image = dataImage->image();
        if (!image.isNull())
            return FoundArtwork { image, dataImage->dataFormat(), dataImage->dataLength(),
                                  dataImage->averagePixel() };
    }
    return offMainThread([&] { return findHere(album); });
}

std::optional<FoundArtwork> ArtworkLoader::findHere(const LCiTunesAlbum &album)
{
    const auto first = album.firstTrack();
    if (!first || !first->itTrack())
        return std::nullopt;
    const ITLibMediaItem &item = *first->itTrack();
    const ArtworkOptions opts = options();
    const ArtworkDiskCache cache(opts.cacheDirectory);
    const QByteArray uri = item.uriUtf8().toByteArray();
    // One short listing of the folder tells whether a cover file there was replaced; it
    // costs far less than asking for the picture again.
    const ArtworkCacheKey key { item.persistentID(), item.lastModified(), opts.displayLongEdge,
                                cache.isEnabled() ? folderStamp(uri) : 0 };

    if (auto entry = cache.read(key, ITLibArtwork::kMaxDecodedMegabytes)) {
        ++m_diskHits;
        if (entry->noCover)
            return std::nullopt;
        return FoundArtwork { std::move(entry->image), entry->dataFormat, entry->dataLength,
                              entry->averagePixel };
    }

    bool none = false;
    const auto artwork = fetch(uri, &none);
    ArtworkCacheEntry noCover;
    noCover.noCover = true;
    if (!artwork) {
        if (none)
            cache.write(key, noCover);
        return std::nullopt;
    }
    ++m_mpdReads;
    DecodedCover decoded = decodeCover(artwork->imageData(), opts.displayLongEdge,
                                       ITLibArtwork::kMaxDecodedMegabytes);
    if (decoded.image.isNull()) {
        ++m_failures;
        qWarning("artwork: no cover for \"%s\" from %s: %s", qUtf8Printable(album.title()),
                 uri.constData(), qUtf8Printable(decoded.error));
        // A picture that cannot be decoded now will not decode on the next launch either.
        cache.write(key, noCover);
        return std::nullopt;
    }
    FoundArtwork found { std::move(decoded.image), artwork->imageDataFormat(),
                         artwork->imageData().size(), 0 };
    found.averagePixel = averagePixel(found.image);
    cache.write(
        key,
        ArtworkCacheEntry { found.image, found.averagePixel, found.dataFormat, found.dataLength });
    return found;
}

QImage ArtworkLoader::fullSizeImage(const LCiTunesAlbum &album)
{
    return offMainThread([&]() -> QImage {
        const auto first = album.firstTrack();
        if (!first || !first->itTrack())
            return {};
        const QByteArray uri = first->itTrack()->uriUtf8().toByteArray();
        const auto artwork = fetch(uri);
        if (!artwork)
            return {};
        DecodedCover decoded
            = decodeCover(artwork->imageData(), 0, ITLibArtwork::kMaxDecodedMegabytes);
        if (decoded.image.isNull()) {
            ++m_failures;
            qWarning("artwork: no full-size cover for \"%s\" from %s: %s",
                     qUtf8Printable(album.title()), uri.constData(), qUtf8Printable(decoded.error));
        }
        return decoded.image;
    });
}

std::uint64_t ArtworkLoader::folderStamp(const QByteArray &uri)
{
    const qsizetype slash = uri.lastIndexOf('/');
    const QByteArray folder = slash > 0 ? uri.left(slash) : QByteArray();
    auto connection = takeConnection();
    std::uint64_t stamp = 0;
    if (connection->isOpen() || openConnectionPatiently(*connection)) {
        if (auto listing = connection->command({ "listfiles", folder })) {
            // FNV-1a over the pictures' names, times and sizes: only they can be covers.
            stamp = 0xcbf29ce484222325ull;
            auto fold = [&stamp](QByteArrayView bytes) {
                for (const char c : bytes) {
                    stamp ^= std::uint8_t(c);
                    stamp *= 0x100000001b3ull;
                }
                stamp ^= 0xff;
                stamp *= 0x100000001b3ull;
            };
            bool picture = false;
            for (const auto &p : *listing) {
                if (p.name == "file") {
                    const QByteArray lower = p.value.toLower();
                    picture = lower.endsWith(".jpg") || lower.endsWith(".jpeg")
                        || lower.endsWith(".png") || lower.endsWith(".webp")
                        || lower.endsWith(".gif") || lower.endsWith(".bmp")
                        || lower.endsWith(".tif") || lower.endsWith(".tiff");
                    if (picture)
                        fold(p.value);
                } else if (picture && (p.name == "size" || p.name == "Last-Modified")) {
                    fold(p.value);
                } else if (p.name == "directory") {
                    picture = false;
                }
            }
            stamp = stamp ? stamp : 1;
        }
    } else {
        qWarning("artwork: cannot reach MPD at %s: %s", qUtf8Printable(m_settings.address()),
                 qUtf8Printable(connection->errorString()));
    }
    giveBack(std::move(connection));
    return stamp;
}

std::optional<ITLibArtwork> ArtworkLoader::fetch(const QByteArray &uri, bool *none)
{
    if (none)
        *none = false;
    auto connection = takeConnection();
    std::optional<ITLibArtwork> artwork;
    // A pooled connection MPD has closed meanwhile (it drops idle clients, or was restarted)
    // fails at once; it is opened again and the request made once more.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!connection->isOpen() && !openConnectionPatiently(*connection)) {
            ++m_failures;
            qWarning("artwork: cannot reach MPD at %s: %s", qUtf8Printable(m_settings.address()),
                     qUtf8Printable(connection->errorString()));
            break;
        }
        QString error;
        artwork = ITLibArtwork::fetch(*connection, uri, &error);
        if (!artwork && error.isEmpty() && none)
            *none = true;
        if (artwork || error.isEmpty())
            break; // a cover, or MPD has none
        const bool lost
            = !connection->isOpen() && connection->errorKind() != mpd::ErrorKind::TooLarge;
        if (!lost || attempt == 1) {
            ++m_failures;
            qWarning("artwork: cannot read the cover of %s: %s", uri.constData(),
                     qUtf8Printable(error));
            break;
        }
    }
    giveBack(std::move(connection));
    return artwork;
}

std::unique_ptr<mpd::Connection> ArtworkLoader::takeConnection()
{
    {
        std::lock_guard lock(m_poolMutex);
        if (!m_idle.empty()) {
            auto connection = std::move(m_idle.back());
            m_idle.pop_back();
            return connection;
        }
    }
    return std::make_unique<mpd::Connection>(m_settings);
}

void ArtworkLoader::giveBack(std::unique_ptr<mpd::Connection> connection)
{
    if (!connection->isOpen())
        return;
    // Idle connections are many (one per cover loading at once): each would keep a
    // receive buffer of a quarter megabyte.
    connection->releaseInputBuffer();
    std::lock_guard lock(m_poolMutex);
    if (m_idle.size() < kMaxIdleConnections)
        m_idle.push_back(std::move(connection));
}

bool ArtworkLoader::openConnectionPatiently(mpd::Connection &connection)
{
    // MPD takes new clients from a short backlog; when both queues start at once some of
    // their connections are turned away for a moment ("Resource temporarily unavailable").
    // A refused password or an unknown host will not change, and is not tried again.
    for (int attempt = 0;; ++attempt) {
        if (openConnection(connection))
            return true;
        if (attempt == 3 || connection.errorKind() != mpd::ErrorKind::Connect)
            return false;
        QThread::msleep(50u << attempt);
    }
}

bool ArtworkLoader::openConnection(mpd::Connection &connection)
{
    if (!connection.open())
        return false;
    // MPD before 0.22.4 does not know the command; it then sends its default chunks.
    if (!connection.command({ "binarylimit", QByteArray::number(kBinaryChunkBytes) }))
        return connection.isOpen();
    return true;
}

qsizetype ArtworkLoader::store(const std::shared_ptr<LCiTunesAlbum> &album,
                               const FoundArtwork &found, ArtworkStoreKind kind)
{
    std::lock_guard lock(m_stateMutex);
    const auto dataImage = album->dataImage();
    const auto artist = album->artist();
    const QImage previous = dataImage->image();
    dataImage->setImage(found.image);
    dataImage->setDataFormat(found.dataFormat);
    dataImage->setDataLength(found.dataLength);
    dataImage->setAveragePixel(found.averagePixel);

    AlbumState &state = m_states[album.get()];
    state.album = album;
    qsizetype index = -1;
    if (artist
        && (!state.vacated.isEmpty()
            || (!previous.isNull() && previous.cacheKey() != found.image.cacheKey()))) {
        // Back into the places the dropped cover left; and where two loads of one album
        // crossed, every place holds the one image the budget counts.
        QList<QImage> images = artist->images();
        for (const qsizetype slot : std::as_const(state.vacated)) {
            if (slot < images.size() && images[slot].isNull())
                images[slot] = found.image;
        }
        if (!previous.isNull()) {
            for (QImage &image : images) {
                if (!image.isNull() && image.cacheKey() == previous.cacheKey())
                    image = found.image;
            }
        }
        artist->setImages(images);
        if (!state.vacated.isEmpty())
            index = state.vacated.first();
    }
    state.vacated.clear();
    state.dropped = false;
    if (kind == ArtworkStoreKind::Append && artist) {
        // Appended to a copy, never in place: Qt grows an unshared list where it lies after
        // a relaxed check, unordered with a view thread that has just let its copy go.
        QList<QImage> images = artist->images();
        images.append(found.image);
        artist->setImages(images);
        index = -1;
    }

    for (const CoverMemory::Id victim : m_memory.admit(album.get(), found.image.sizeInBytes()))
        dropLocked(victim);
    return index;
}

void ArtworkLoader::dropLocked(CoverMemory::Id id)
{
    const auto found = m_states.find(id);
    if (found == m_states.end())
        return;
    AlbumState &state = found->second;
    const auto album = state.album.lock();
    if (!album) {
        // A short-lived album record (the tracks view makes them) is gone with its cover.
        m_states.erase(found);
        return;
    }
    const auto dataImage = album->dataImage();
    const QImage image = dataImage->image();
    if (image.isNull())
        return;
    dataImage->setImage(QImage());
    // The artist's images share the cover's pixels; they let go of them too, leaving empty
    // places the cover returns to.
    if (const auto artist = album->artist()) {
        QList<QImage> images = artist->images();
        bool changed = false;
        for (qsizetype i = 0; i < images.size(); ++i) {
            if (!images[i].isNull() && images[i].cacheKey() == image.cacheKey()) {
                images[i] = QImage();
                state.vacated.append(i);
                changed = true;
            }
        }
        if (changed)
            artist->setImages(images);
    }
    state.dropped = true;
    album->markImageVersionChanged();
    ++m_dropped;
}

void ArtworkLoader::setAlbumsOnScreen(const LCiTunesAlbumList &albums)
{
    std::lock_guard lock(m_stateMutex);
    m_albumsOnScreen = albums;
    updatePinsLocked();
    for (const auto &album : albums)
        m_memory.touch(album.get());
}

void ArtworkLoader::setArtistsOnScreen(const LCiTunesArtistList &artists)
{
    std::lock_guard lock(m_stateMutex);
    m_artistsOnScreen = artists;
    updatePinsLocked();
    for (const auto &artist : artists) {
        for (const auto albumList = artist->albums(); const auto &album : albumList)
            m_memory.touch(album.get());
    }
}

void ArtworkLoader::updatePinsLocked()
{
    std::unordered_set<CoverMemory::Id> pinned;
    for (const auto &album : std::as_const(m_albumsOnScreen))
        pinned.insert(album.get());
    // An artist row shows the artist's covers, so all of its albums count as on screen.
    for (const auto &artist : std::as_const(m_artistsOnScreen)) {
        for (const auto albumList = artist->albums(); const auto &album : albumList)
            pinned.insert(album.get());
    }
    m_memory.setPinned(std::move(pinned));
}

LCiTunesAlbumList ArtworkLoader::albumsOnScreen() const
{
    std::lock_guard lock(m_stateMutex);
    return m_albumsOnScreen;
}

bool ArtworkLoader::wasDropped(const LCiTunesAlbum &album) const
{
    std::lock_guard lock(m_stateMutex);
    const auto found = m_states.find(&album);
    return found != m_states.end() && found->second.dropped;
}

ArtworkStatistics ArtworkLoader::statistics() const
{
    ArtworkStatistics s;
    {
        std::lock_guard lock(m_stateMutex);
        s.residentBytes = m_memory.totalBytes();
        s.residentCovers = qint64(m_memory.count());
    }
    s.droppedCovers = m_dropped.load();
    s.diskCacheHits = m_diskHits.load();
    s.mpdReads = m_mpdReads.load();
    s.failures = m_failures.load();
    return s;
}

} // namespace cadra
