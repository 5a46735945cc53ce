/*
 * Carries a display order from a library over to a newly read one. Albums are matched through a
 * track that is still in the library, or else by artist and title. Artists are matched by name.
 * Matched items keep their old order, items with no match drop out, and each new item appears
 * once. The library's remaining items follow in library order. An empty order gives an empty list,
 * not the library's order.
 */
#include "records/LibraryCarryOver.h"

#include "cadra/LCiTunesTrack.h"
#include "cadra/MediaLibrary.h"

#include <QHash>
#include <QSet>

namespace quiven {

namespace {

// Gives an empty string when the album or its artist is null.
QString artistName(const std::shared_ptr<LCiTunesAlbum> &album)
{
    const auto artist = album ? album->artist() : nullptr;
    return artist ? artist->name() : QString();
}

// Artist and title: what an album is called when none of its tracks is left to find it by.
QString albumName(const std::shared_ptr<LCiTunesAlbum> &album)
{
    // The QChar(0) keeps the parts apart: artist "AB" with title "C" and artist "A" with title
    // "BC" would both read "ABC" without it.
    return artistName(album) + QChar(0) + (album ? album->title() : QString());
}

// One finder serves a whole carry-over, so the name index is built at most once.
class AlbumFinder {
public:
    explicit AlbumFinder(const LCiTunesPlaylist &library)
        : m_map(library.ourTracksForPersistentIDs())
        , m_albums(library.albums())
    {
    }

    std::shared_ptr<LCiTunesAlbum> find(const std::shared_ptr<LCiTunesAlbum> &album)
    {
        if (!album)
            return nullptr;
        // A track that stayed names its album, whatever else was added to it or removed.
        for (const auto trackList = album->tracks(); const auto &track : trackList) {
            if (!track || !track->itTrack())
                continue;
            // The first track whose current track has an album decides the match.
            if (const auto now = m_map.value(track->itTrack()->persistentID()))
                if (auto found = now->album())
                    return found;
        }
        // The name index is built only on the first fallback. For duplicate names, the later album
        // in library order wins.
        if (m_byName.isEmpty())
            for (const auto &candidate : m_albums)
                m_byName.insert(albumName(candidate), candidate);
        return m_byName.value(albumName(album));
    }

private:
    LCTrackMap m_map;
    LCiTunesAlbumList m_albums;
    QHash<QString, std::shared_ptr<LCiTunesAlbum>> m_byName;
};

} // namespace

std::shared_ptr<LCiTunesAlbum> albumInLibrary(const std::shared_ptr<LCiTunesAlbum> &album,
                                              const LCiTunesPlaylist &library)
{
    // Each call makes a new finder, so calling this in a loop rebuilds it every time.
    AlbumFinder finder(library);
    return finder.find(album);
}

std::shared_ptr<LCiTunesArtist> artistInLibrary(const std::shared_ptr<LCiTunesArtist> &artist,
                                                const LCiTunesPlaylist &library)
{
    if (!artist)
        return nullptr;
    // Returns the first artist in library order with exactly the same name.
    for (const auto candidateList = library.artists(); const auto &candidate : candidateList)
        if (candidate && candidate->name() == artist->name())
            return candidate;
    return nullptr;
}

LCiTunesAlbumList albumsCarriedOver(const LCiTunesAlbumList &order, const LCiTunesPlaylist &library)
{
    if (order.isEmpty())
        return {};
    AlbumFinder finder(library);
    LCiTunesAlbumList carried;
    carried.reserve(order.size());
    QSet<const LCiTunesAlbum *> placed;
    // Example: order [X, Y, Z] where Y is gone and the library adds W gives [X', Z', W].
    for (const auto &album : order) {
        const auto now = finder.find(album);
        // Two old albums merged into one new one: it keeps the first one's place.
        if (now && !placed.contains(now.get())) {
            placed.insert(now.get());
            carried.append(now);
        }
    }
    for (const auto albumList = library.albums(); const auto &album : albumList)
        if (album && !placed.contains(album.get()))
            carried.append(album);
    return carried;
}

LCiTunesArtistList artistsCarriedOver(const LCiTunesArtistList &order,
                                      const LCiTunesPlaylist &library)
{
    if (order.isEmpty())
        return {};
    const LCiTunesArtistList artists = library.artists();
    QHash<QString, std::shared_ptr<LCiTunesArtist>> byName;
    for (const auto &artist : artists)
        if (artist)
            byName.insert(artist->name(), artist);
    LCiTunesArtistList carried;
    // The result holds each library artist at most once.
    carried.reserve(artists.size());
    QSet<const LCiTunesArtist *> placed;
    for (const auto &artist : order) {
        const auto now = artist ? byName.value(artist->name()) : nullptr;
        if (now && !placed.contains(now.get())) {
            placed.insert(now.get());
            carried.append(now);
        }
    }
    for (const auto &artist : artists)
        if (artist && !placed.contains(artist.get()))
            carried.append(artist);
    return carried;
}

} // namespace quiven
