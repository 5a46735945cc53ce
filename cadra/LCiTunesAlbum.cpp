/*
 * Holds an album's data behind a per-object lock from fieldLock and works out its play statistics
 * lazily. Tracks are kept in one of two forms: a plain list of shared pointers, or a run of count
 * tracks starting at a raw pointer whose lifetime rests on a shared owner. trackRun snapshots
 * whichever form is set under the lock so callers can walk it without holding the lock. Play
 * count, average and release year are cached in atomics read and written with relaxed ordering.
 */
#include "LCiTunesAlbum.h"

#include "cadra/Extensions.h"
#include "cadra/FieldLock.h"
#include "cadra/LCiTunesArtist.h"
#include "cadra/LCiTunesPlaylist.h"
#include "cadra/TextArt.h"

#include "platform/OperationQueue.h"

using cadra::detail::fieldLock;

LCiTunesAlbum::LCiTunesAlbum()
{
    // The shared no-image attributes are made when the album type is first used.
    (void)LCAlbumNoImageTextAttributes();
}

std::uint64_t LCiTunesAlbum::playCount()
{
    // The sum below is built from a trackRun snapshot without holding the field lock.
    std::uint64_t cached = m_playCount.load(std::memory_order_relaxed);
    if (cached != kPlayCountUnset)
        return cached;
    std::uint64_t sum = 0;
    const TrackRun run = trackRun();
    // Tracks without an underlying library item add nothing.
    for (qsizetype i = 0; i < run.size(); ++i) {
        if (const LCiTunesTrack *track = run.at(i); track && track->itTrack())
            sum += track->itTrack()->playCount();
    }
    m_playCount.store(sum, std::memory_order_relaxed);
    return sum;
}

double LCiTunesAlbum::averagePlayCount()
{
    const double cached = m_averagePlayCount.load(std::memory_order_relaxed);
    // -1.0 marks the average as not yet computed.
    if (cached != -1.0)
        return cached;
    // Example: 10 tracks with one played 50 times score (50 / 10) * 50 = 250; all ten played 50
    // times each give p = 500 and score (500 / 10) * 500 = 25000.
    const auto n = trackCount();
    const double p = double(playCount());
    // P squared over N: an album played through often outranks one with a single hit.
    // An album without tracks (never built by the loader) scores 0 rather than 0/0.
    const double score = n > 0 ? (p / double(n)) * p : 0.0;
    m_averagePlayCount.store(score, std::memory_order_relaxed);
    return score;
}

std::int64_t LCiTunesAlbum::releaseYear()
{
    const std::int64_t cached = m_releaseYear.load(std::memory_order_relaxed);
    // 0 marks the year as unknown, so an album whose first track reports year 0 reads it again on
    // every call.
    if (cached != 0)
        return cached;
    const auto first = firstTrack();
    // No first track, or one without a library item, gives 0 without caching it.
    if (!first || !first->itTrack())
        return 0;
    const std::int64_t year = first->itTrack()->year();
    m_releaseYear.store(year, std::memory_order_relaxed);
    return year;
}

void LCiTunesAlbum::setReleaseYear(std::int64_t year)
{
    // Overrides the year from the first track; setting 0 makes the next releaseYear read it again.
    m_releaseYear.store(year, std::memory_order_relaxed);
}

std::shared_ptr<const ITLibAlbum> LCiTunesAlbum::itAlbum() const
{
    std::lock_guard lock(fieldLock(this));
    return m_itAlbum;
}

void LCiTunesAlbum::setItAlbum(const std::shared_ptr<const ITLibAlbum> &itAlbum)
{
    std::lock_guard lock(fieldLock(this));
    m_itAlbum = itAlbum;
}

std::shared_ptr<LCiTunesArtist> LCiTunesAlbum::artist() const
{
    std::lock_guard lock(fieldLock(this));
    // The artist is held weakly; this returns null once the artist is gone.
    return m_artist.lock();
}

void LCiTunesAlbum::setArtist(const std::shared_ptr<LCiTunesArtist> &artist)
{
    std::lock_guard lock(fieldLock(this));
    m_artist = artist;
}

QString LCiTunesAlbum::subtitle() const
{
    // Loose tracks show "Tracks" in place of an artist name.
    if (looseTracks())
        return QStringLiteral("Tracks");
    const auto owner = artist();
    return owner ? owner->name() : QString();
}

QString LCiTunesAlbum::title() const
{
    std::lock_guard lock(fieldLock(this));
    return m_title;
}

void LCiTunesAlbum::setTitle(const QString &title)
{
    std::lock_guard lock(fieldLock(this));
    m_title = title;
}

QUuid LCiTunesAlbum::UUID() const
{
    std::lock_guard lock(fieldLock(this));
    // Made on the first request, under the lock, so every later call returns the same identifier.
    if (m_uuid.isNull())
        m_uuid = QUuid::createUuid();
    return m_uuid;
}

std::shared_ptr<PFDataImage> LCiTunesAlbum::dataImage() const
{
    std::lock_guard lock(fieldLock(this));
    // A flag rather than the pointer records that the image was made, so a null set through
    // setDataImage is not replaced with a new empty image.
    if (!m_dataImageMade) {
        m_dataImage = std::make_shared<PFDataImage>();
        m_dataImageMade = true;
    }
    return m_dataImage;
}

std::shared_ptr<PFDataImage> LCiTunesAlbum::existingDataImage() const
{
    std::lock_guard lock(fieldLock(this));
    return m_dataImage;
}

void LCiTunesAlbum::setDataImage(const std::shared_ptr<PFDataImage> &dataImage)
{
    std::lock_guard lock(fieldLock(this));
    m_dataImage = dataImage;
    m_dataImageMade = true;
}

LCiTunesAlbum::TrackRun LCiTunesAlbum::trackRun() const
{
    std::lock_guard lock(fieldLock(this));
    // The list, owner and run bounds are copied together under one lock so a snapshot never mixes
    // two settings.
    return { m_tracks, m_runOwner, m_runFirst, qsizetype(m_runCount) };
}

LCiTunesTrackList LCiTunesAlbum::tracks() const
{
    const TrackRun run = trackRun();
    // List form is returned as it is; run form is turned into a list through run.shared for each
    // track.
    if (!run.owner)
        return run.list;
    LCiTunesTrackList list;
    list.reserve(run.count);
    for (qsizetype i = 0; i < run.count; ++i)
        list.append(run.shared(i));
    return list;
}

void LCiTunesAlbum::setTracks(const LCiTunesTrackList &tracks)
{
    std::lock_guard lock(fieldLock(this));
    // The two forms exclude each other: setting a list clears the run, and setting a run clears
    // the list.
    m_tracks = tracks;
    m_runOwner.reset();
    m_runFirst = nullptr;
    m_runCount = 0;
}

void LCiTunesAlbum::setTracks(std::shared_ptr<const void> owner, LCiTunesTrack *first,
                              qsizetype count)
{
    std::lock_guard lock(fieldLock(this));
    m_tracks = {};
    // A missing owner or first track, or a count of zero or less, leaves the album with no tracks
    // at all.
    if (!owner || !first || count <= 0) {
        m_runOwner.reset();
        m_runFirst = nullptr;
        m_runCount = 0;
        return;
    }
    m_runOwner = std::move(owner);
    m_runFirst = first;
    m_runCount = std::uint32_t(count);
}

qsizetype LCiTunesAlbum::trackCount() const
{
    std::lock_guard lock(fieldLock(this));
    return m_runOwner ? qsizetype(m_runCount) : m_tracks.size();
}

std::shared_ptr<platform::Operation> LCiTunesAlbum::loadOperation() const
{
    std::lock_guard lock(fieldLock(this));
    return m_loadOperation;
}

void LCiTunesAlbum::setLoadOperation(const std::shared_ptr<platform::Operation> &operation)
{
    std::lock_guard lock(fieldLock(this));
    m_loadOperation = operation;
}

QImage LCiTunesAlbum::textArtImage() const
{
    std::lock_guard lock(fieldLock(this));
    return m_textArtImage;
}

void LCiTunesAlbum::setTextArtImage(const QImage &image)
{
    std::lock_guard lock(fieldLock(this));
    m_textArtImage = image;
}

std::shared_ptr<LCiTunesTrack> LCiTunesAlbum::firstTrack() const
{
    std::lock_guard lock(fieldLock(this));
    if (m_runOwner)
        return std::shared_ptr<LCiTunesTrack>(m_runOwner, m_runFirst);
    return m_tracks.isEmpty() ? nullptr : m_tracks.first();
}

bool LCiTunesAlbum::hasArt() const
{
    // Read without making the empty image: an album never given one has no art.
    const auto image = existingDataImage();
    return image && !image->image().isNull();
}

bool LCiTunesAlbum::hasArt_AVAILABLE() const
{
    const auto first = firstTrack();
    return first && first->itTrack() && first->itTrack()->hasArtworkAvailable();
}

bool LCiTunesAlbum::hasTextArtAsAlbumImage() const
{
    return !textArtImage().isNull();
}

void LCiTunesAlbum::registerTrackPersistentIDs()
{
    // The artist's library is used when there is one, otherwise the shared library.
    std::shared_ptr<LCiTunesPlaylist> library;
    if (const auto owner = artist())
        library = owner->library();
    if (!library)
        library = LCiTunesPlaylist::sharediTunes();
    registerTrackPersistentIDs(*library);
}

void LCiTunesAlbum::registerTrackPersistentIDs(LCiTunesPlaylist &library)
{
    const TrackRun run = trackRun();
    if (!run.owner) {
        library.registerTracks(run.list);
        return;
    }
    // Run form: the tracks are registered as one batch tied to the run's owner, each keyed by its
    // item's persistent ID; tracks without an item are skipped.
    LCTrackMap::Batch batch { run.owner, {} };
    batch.entries.reserve(std::size_t(run.count));
    for (qsizetype i = 0; i < run.count; ++i) {
        LCiTunesTrack *track = run.at(i);
        if (track->itTrack())
            batch.entries.push_back({ track->itTrack()->persistentID(), track });
    }
    library.registerTracks(std::move(batch));
}

std::shared_ptr<LCiTunesTrack> LCiTunesAlbum::trackWithTitle(const QString &title) const
{
    const TrackRun run = trackRun();
    for (qsizetype i = 0; i < run.size(); ++i) {
        // Returns the first track in album order whose title matches by likeMatch; null when none
        // does.
        if (const LCiTunesTrack *track = run.at(i); track && likeMatch(track->title(), title))
            return run.shared(i);
    }
    return nullptr;
}
