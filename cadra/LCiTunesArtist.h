#pragma once

#include "cadra/LCiTunesAlbum.h"
#include "cadra/MediaLibrary.h"

#include <QImage>
#include <QList>
#include <QString>

#include <memory>
#include <mutex>

namespace platform {
class Operation;
}
class LCiTunesPlaylist;

// An artist: every library item under one name (in library order) and the albums built
// from them on first request.
class LCiTunesArtist : public std::enable_shared_from_this<LCiTunesArtist> {
public:
    LCiTunesArtist() = default;
    virtual ~LCiTunesArtist() = default;
    LCiTunesArtist(const LCiTunesArtist &) = delete;
    LCiTunesArtist &operator=(const LCiTunesArtist &) = delete;

    // The albums, built from `tracks` on the first call and kept.
    LCiTunesAlbumList albums();
    [[nodiscard]] bool albumsLoaded() const;

    [[nodiscard]] std::shared_ptr<const ITLibArtist> itArtist() const;
    void setItArtist(const std::shared_ptr<const ITLibArtist> &itArtist);
    [[nodiscard]] QString name() const;
    void setName(const QString &name);
    [[nodiscard]] QList<QImage> images() const;
    void setImages(const QList<QImage> &images);
    // Appends under the field's lock and answers the new image's position.
    qsizetype appendImage(const QImage &image);
    // Made on each call when the artist's tracks are a part of a longer list (below).
    [[nodiscard]] ITLibMediaItemList tracks() const;
    void setTracks(const ITLibMediaItemList &tracks);
    // The tracks as the `count` items of `list` from `first` on: the library's sorted list,
    // whose runs are the artists, is shared rather than copied into a list per artist.
    void setTracks(const ITLibMediaItemList &list, qsizetype first, qsizetype count);
    [[nodiscard]] qsizetype trackCount() const;
    [[nodiscard]] QList<std::shared_ptr<platform::Operation>> loadOperations() const;
    void setLoadOperations(const QList<std::shared_ptr<platform::Operation>> &operations);
    void addLoadOperation(const std::shared_ptr<platform::Operation> &operation);
    void removeLoadOperation(const std::shared_ptr<platform::Operation> &operation);

    // The library the artist belongs to (not owned), where its albums register their tracks.
    [[nodiscard]] std::shared_ptr<LCiTunesPlaylist> library() const;
    void setLibrary(const std::shared_ptr<LCiTunesPlaylist> &library);

    // The first album, in album order, whose title matches under the case-insensitive LIKE
    // match (`*` any run, `?` one character); null when none does.
    [[nodiscard]] std::shared_ptr<LCiTunesAlbum> albumWithTitle(const QString &title);

    // Album order: play-count score, then albums with artwork, then more tracks; each
    // descending, equal albums keeping their order.
    void _sortAlbums();

private:
    // The list the tracks are a part of, and where in it they are.
    [[nodiscard]] ITLibMediaItemList trackPart(qsizetype *first, qsizetype *count) const;
    std::mutex m_buildMutex; // two first requests of albums() build once
    LCiTunesAlbumList m_albums;
    bool m_albumsLoaded = false;
    std::shared_ptr<const ITLibArtist> m_itArtist;
    QString m_name;
    QList<QImage> m_images;
    ITLibMediaItemList m_tracks;
    // A part of m_tracks when m_tracksCount is not negative.
    qsizetype m_tracksFirst = 0;
    qsizetype m_tracksCount = -1;
    QList<std::shared_ptr<platform::Operation>> m_loadOperations;
    std::weak_ptr<LCiTunesPlaylist> m_library;
};

using LCiTunesArtistList = QList<std::shared_ptr<LCiTunesArtist>>;

// The album order as a pure step, for the artist and for tests: a stable sort on the three
// keys, each read once per album.
void sortAlbumsIntoAlbumOrder(LCiTunesAlbumList &albums);
