#pragma once

#include "cadra/LCiTunesTrack.h"
#include "cadra/MediaLibrary.h"
#include "cadra/PFDataImage.h"

#include <QImage>
#include <QList>
#include <QSizeF>
#include <QUuid>

#include <atomic>
#include <cstdint>
#include <memory>

namespace platform {
class Operation;
}
class LCiTunesArtist;
class LCiTunesPlaylist;

// An album of one artist: the tracks that share one album title, in disc and track order.
class LCiTunesAlbum final : public std::enable_shared_from_this<LCiTunesAlbum> {
public:
    // A fresh UUID, an empty image record, and the caches unset.
    LCiTunesAlbum();
    LCiTunesAlbum(const LCiTunesAlbum &) = delete;
    LCiTunesAlbum &operator=(const LCiTunesAlbum &) = delete;

    static constexpr std::uint64_t kPlayCountUnset = ~std::uint64_t(0);

    // P * P / N with P the summed play count and N the number of tracks; computed on the
    // first call and kept.
    [[nodiscard]] double averagePlayCount();
    // The summed play count of the tracks; computed on the first call and kept.
    [[nodiscard]] std::uint64_t playCount();
    // Made on first use: most albums of a large library are never asked.
    [[nodiscard]] QUuid UUID() const;
    // The year of the first track, kept once it is known (0 is asked again next time).
    [[nodiscard]] std::int64_t releaseYear();
    void setReleaseYear(std::int64_t year);

    // The record of an artist whose tracks carry no album title: titled with the artist's
    // name, so that those tracks can be opened and played like an album.
    [[nodiscard]] bool looseTracks() const { return m_looseTracks.load(); }
    void setLooseTracks(bool loose) { m_looseTracks.store(loose); }
    // The artwork load ran and found no cover: views draw a text cover rather than nothing.
    [[nodiscard]] bool artworkMissing() const { return m_artworkMissing.load(); }
    void setArtworkMissing(bool missing) { m_artworkMissing.store(missing); }
    // What a cover shows under the title: "Tracks" for loose tracks, else the artist's name.
    [[nodiscard]] QString subtitle() const;

    [[nodiscard]] std::shared_ptr<const ITLibAlbum> itAlbum() const;
    void setItAlbum(const std::shared_ptr<const ITLibAlbum> &itAlbum);
    [[nodiscard]] std::shared_ptr<LCiTunesArtist> artist() const;
    void setArtist(const std::shared_ptr<LCiTunesArtist> &artist);
    [[nodiscard]] QString title() const;
    void setTitle(const QString &title);
    [[nodiscard]] std::shared_ptr<PFDataImage> dataImage() const;
    // The cover holder when one was made or set, else null: for readers that only look for
    // a cover, so that asking about an album without one does not make it a holder.
    [[nodiscard]] std::shared_ptr<PFDataImage> existingDataImage() const;
    void setDataImage(const std::shared_ptr<PFDataImage> &dataImage);
    // Made on each call when the album refers to a run of records (below).
    [[nodiscard]] LCiTunesTrackList tracks() const;
    void setTracks(const LCiTunesTrackList &tracks);
    // The tracks as `count` records standing one after another from `first`, kept alive by
    // `owner`: what a load makes. The album keeps no list of them, only the run: a list is
    // a pointer and a reference count per track, for every album of the library.
    void setTracks(std::shared_ptr<const void> owner, LCiTunesTrack *first, qsizetype count);
    [[nodiscard]] qsizetype trackCount() const;
    [[nodiscard]] std::shared_ptr<platform::Operation> loadOperation() const;
    void setLoadOperation(const std::shared_ptr<platform::Operation> &operation);
    [[nodiscard]] QImage textArtImage() const;
    void setTextArtImage(const QImage &image);

    [[nodiscard]] std::shared_ptr<LCiTunesTrack> firstTrack() const;
    // The artwork has been loaded and decoded.
    [[nodiscard]] bool hasArt() const;
    // The first track's item says artwork can be asked for.
    [[nodiscard]] bool hasArt_AVAILABLE() const;
    [[nodiscard]] bool hasTextArtAsAlbumImage() const;
    // Makes `textArtImage` when there is none: the title on black, of the library's
    // `recordImageSize` (TextArt.cpp).
    void createTextArtImage();
    // The same with the size given, for callers that must not reach the library.
    void createTextArtImage(const QSizeF &size);

    // Changes whenever the cover changes (arrives, or is dropped to save memory), so a view
    // that drew version v knows to draw again. 0 until the first change.
    [[nodiscard]] std::uint64_t imageVersion() const { return m_imageVersion.load(); }
    void markImageVersionChanged() { m_imageVersion.fetch_add(1); }

    // Enters every track into the library's map from persistent identifier to track (a
    // later entry replaces an earlier one). The library is the artist's, else the shared one.
    void registerTrackPersistentIDs();
    void registerTrackPersistentIDs(LCiTunesPlaylist &library);

    // The first track, in album order, whose title matches under the case-insensitive LIKE
    // match (`*` any run, `?` one character); null when none does.
    [[nodiscard]] std::shared_ptr<LCiTunesTrack> trackWithTitle(const QString &title) const;

private:
    // The tracks, in either form, read once under the field's lock.
    struct TrackRun {
        LCiTunesTrackList list;
        std::shared_ptr<const void> owner; // set: the records from `first` on
        LCiTunesTrack *first = nullptr;
        qsizetype count = 0;
        [[nodiscard]] qsizetype size() const { return owner ? count : list.size(); }
        [[nodiscard]] LCiTunesTrack *at(qsizetype i) const
        {
            return owner ? first + i : list.at(i).get();
        }
        [[nodiscard]] std::shared_ptr<LCiTunesTrack> shared(qsizetype i) const
        {
            return owner ? std::shared_ptr<LCiTunesTrack>(owner, first + i) : list.at(i);
        }
    };
    [[nodiscard]] TrackRun trackRun() const;

    std::atomic<double> m_averagePlayCount { -1.0 };
    std::atomic<std::uint64_t> m_playCount { kPlayCountUnset };
    mutable QUuid m_uuid;
    std::atomic<std::int64_t> m_releaseYear { 0 };
    std::shared_ptr<const ITLibAlbum> m_itAlbum;
    std::weak_ptr<LCiTunesArtist> m_artist;
    QString m_title;
    // An empty image is made at the first reading unless one was set before.
    mutable std::shared_ptr<PFDataImage> m_dataImage;
    mutable bool m_dataImageMade = false;
    LCiTunesTrackList m_tracks;
    std::shared_ptr<const void> m_runOwner;
    LCiTunesTrack *m_runFirst = nullptr;
    std::shared_ptr<platform::Operation> m_loadOperation;
    QImage m_textArtImage;
    std::atomic<std::uint64_t> m_imageVersion { 0 };
    std::uint32_t m_runCount = 0;
    std::atomic<bool> m_looseTracks { false };
    std::atomic<bool> m_artworkMissing { false };
};

using LCiTunesAlbumList = QList<std::shared_ptr<LCiTunesAlbum>>;
