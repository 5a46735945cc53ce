/*
 * Implements the media library's item, artwork and library types. An item keeps its artist, album
 * and strings in one of two ways. Stand-alone, one allocation holds the shared references and then
 * the URI and title bytes. In an arena, the bytes follow the object and the arena keeps the artist
 * and album alive. Artwork is fetched from MPD's readpicture and then its albumart, and its format
 * is judged from the bytes. The library wraps all items in a single Music playlist.
 */
#include "MediaLibrary.h"

#include "cadra/MpdLibraryReader.h"

#include <QBuffer>
#include <QImageReader>

#include <cstring>
#include <new>

#include "cadra/CoverImage.h"

// The views point into `f`'s byte arrays, which live until this constructor ends; makeOwned copies
// them before then.
ITLibMediaItem::ITLibMediaItem(Fields f)
    : ITLibMediaItem(f.uri, f.title, std::move(f.artist), std::move(f.album), f.persistentID,
                     f.trackNumber, f.playCount, f.year, f.lastModified)
{
}

ITLibMediaItem::ITLibMediaItem(QByteArrayView uri, QByteArrayView title,
                               std::shared_ptr<const ITLibArtist> artist,
                               std::shared_ptr<const ITLibAlbum> album, std::uint64_t persistentID,
                               std::uint32_t trackNumber, std::uint32_t playCount,
                               std::int32_t year, std::int64_t lastModified)
    : m_persistentID(persistentID)
    , m_lastModified(lastModified)
    , m_trackNumber(trackNumber)
    , m_playCount(playCount)
    , m_year(year)
{
    // Copies the URI and title into the item's own allocation, so the caller's buffers may go away
    // afterwards.
    makeOwned(uri, title, std::move(artist), std::move(album));
}

// Nothing is copied or allocated: m_standAlone stays false, so chars() reads the bytes placed
// right after this object.
ITLibMediaItem::ITLibMediaItem(InArena, std::uint32_t uriLength, std::uint32_t titleLength,
                               const ITLibArtist &artist, const ITLibAlbum &album,
                               std::uint64_t persistentID, std::uint32_t trackNumber,
                               std::uint32_t playCount, std::int32_t year,
                               std::int64_t lastModified)
    : m_artist(&artist)
    , m_album(&album)
    , m_persistentID(persistentID)
    , m_lastModified(lastModified)
    , m_uriLength(uriLength)
    , m_titleLength(titleLength)
    , m_trackNumber(trackNumber)
    , m_playCount(playCount)
    , m_year(year)
{
}

// A copy is always stand-alone, even of an arena item, since the bytes after `other` are not after
// the copy; artist() and album() supply the shared references it will hold.
ITLibMediaItem::ITLibMediaItem(const ITLibMediaItem &other)
    : m_persistentID(other.m_persistentID)
    , m_lastModified(other.m_lastModified)
    , m_trackNumber(other.m_trackNumber)
    , m_playCount(other.m_playCount)
    , m_year(other.m_year)
{
    makeOwned(other.uriUtf8(), other.titleUtf8(), other.artist(), other.album());
}

// Arena items own nothing. A stand-alone item's block was built with placement new over raw
// ::operator new memory, so it is destroyed and freed the same way.
ITLibMediaItem::~ITLibMediaItem()
{
    if (!m_standAlone)
        return;
    Owned *refs = m_owned;
    refs->~Owned();
    ::operator delete(static_cast<void *>(refs));
}

void ITLibMediaItem::makeOwned(QByteArrayView uri, QByteArrayView title,
                               std::shared_ptr<const ITLibArtist> artist,
                               std::shared_ptr<const ITLibAlbum> album)
{
    // Empty substitutes keep album() and artist() from ever returning null.
    if (!artist)
        artist = std::make_shared<const ITLibArtist>();
    if (!album)
        album = std::make_shared<const ITLibAlbum>(QString(), 0);
    // An artist or album not owned by a shared pointer of its own (one aliasing another
    // object, say) cannot hand out pointers to itself: the item keeps a copy instead.
    if (artist->weak_from_this().expired())
        artist = std::make_shared<const ITLibArtist>(*artist);
    if (album->weak_from_this().expired())
        album = std::make_shared<const ITLibAlbum>(*album);
    // For example, a URI of 8 bytes and a title of 1 byte give sizeof(Owned) + 9 bytes: the URI at
    // offset sizeof(Owned), the title 8 bytes later, with no terminator, since the views carry
    // their lengths.
    const std::size_t chars = std::size_t(uri.size() + title.size());
    void *memory = ::operator new(sizeof(Owned) + chars);
    auto *refs = new (memory) Owned { std::move(artist), std::move(album) };
    char *text = static_cast<char *>(memory) + sizeof(Owned);
    // An empty view may have a null data pointer, so nothing is copied from it.
    if (!uri.isEmpty())
        std::memcpy(text, uri.data(), std::size_t(uri.size()));
    if (!title.isEmpty())
        std::memcpy(text + uri.size(), title.data(), std::size_t(title.size()));
    m_owned = refs;
    // Only the album gets a direct pointer; the artist is reached through m_owned, which shares
    // storage with m_artist.
    m_album = refs->album.get();
    m_uriLength = std::uint32_t(uri.size());
    m_titleLength = std::uint32_t(title.size());
    m_standAlone = true;
}

QString ITLibMediaItem::title() const
{
    if (m_titleLength > 0)
        return QString::fromUtf8(titleUtf8());
    return cadra::mpd::titleFromUri(uriUtf8());
}

QVariant ITLibMediaItem::valueForProperty(const QString &key) const
{
    // An empty album title answers an invalid QVariant, the same as an unknown key.
    if (key == ITLibMediaItemPropertyAlbumTitle) {
        if (albumTitle().isEmpty())
            return {};
        return albumTitle();
    }
    return {};
}

QUrl ITLibMediaItem::location() const
{
    const auto &dir = m_album->musicDirectory();
    // No local music directory, no URI, or a URI with a scheme (a stream) means no file on this
    // machine.
    if (!dir || m_uriLength == 0 || uriUtf8().contains("://"))
        return {};
    // MPD's URIs are relative to its music directory; one that climbs out of it is not a
    // file of the library.
    const QString relative = uri();
    // A path such as "x/../y" is refused even though it stays inside, since any ".." component is
    // rejected.
    if (relative.startsWith(u'/') || relative.split(u'/').contains(QStringLiteral("..")))
        return {};
    return QUrl::fromLocalFile(*dir + u'/' + relative);
}

ITLibrary::ITLibrary(cadra::mpd::ConnectionSettings settings, ITLibMediaItemList items,
                     QString musicDirectory)
    : m_settings(std::move(settings))
    , m_musicDirectory(std::move(musicDirectory))
{
    // The library's only playlist; allPlaylists() always returns this one entry.
    m_playlists.append(std::make_shared<const ITLibPlaylist>(
        QStringLiteral("Music"), ITLibDistinguishedPlaylistKindMusic, std::move(items)));
}

ITLibArtwork::ITLibArtwork(QByteArray imageData, QByteArray mimeType)
    : m_data(std::move(imageData))
    , m_mimeType(std::move(mimeType))
    , m_format(formatOfData(m_data))
{
}

qint64 ITLibArtwork::formatOfData(const QByteArray &data)
{
    // Only the leading signature bytes decide the format; the MIME type MPD sent is not consulted.
    if (data.startsWith("\xFF\xD8\xFF"))
        return ITLibArtworkFormatJPEG;
    if (data.startsWith("\x89PNG\r\n\x1A\n"))
        return ITLibArtworkFormatPNG;
    if (data.startsWith("GIF87a") || data.startsWith("GIF89a"))
        return ITLibArtworkFormatGIF;
    if (data.startsWith("BM"))
        return ITLibArtworkFormatBMP;
    // The size check lets mid(8, 4) always see four bytes.
    if (data.size() >= 12 && data.startsWith("RIFF") && data.mid(8, 4) == "WEBP")
        return ITLibArtworkFormatWebP;
    return ITLibArtworkFormatNone;
}

QImage ITLibArtwork::image() const
{
    return cadra::decodeCover(m_data, 0, kMaxDecodedMegabytes).image;
}

std::optional<ITLibArtwork> ITLibArtwork::fetch(cadra::mpd::Connection &connection,
                                                const QByteArray &uri, QString *error)
{
    // Cleared first, so an empty error after nullopt means MPD simply had no picture.
    if (error)
        error->clear();
    // The picture inside the file first, then the cover file of its folder.
    for (const char *command : { "readpicture", "albumart" }) {
        QByteArray mime;
        auto data = connection.readBinary(command, uri, kMaxBytes, &mime);
        if (!data) {
            // An MPD too old for readpicture answers "unknown command"; try the next way.
            if (connection.isOpen() && connection.errorKind() == cadra::mpd::ErrorKind::Server)
                continue;
            // Any other failure has closed the connection; trying the next command would fail too.
            if (error)
                *error = connection.errorString();
            return std::nullopt;
        }
        // An empty result means this command found no picture, so the loop moves on to albumart.
        if (!data->isEmpty())
            return ITLibArtwork(std::move(*data), std::move(mime));
    }
    return std::nullopt;
}
