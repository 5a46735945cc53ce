#include "MediaLibrary.h"

#include "cadra/MpdLibraryReader.h"

#include <QBuffer>
#include <QImageReader>

#include "cadra/CoverImage.h"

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
    : m_artist(artist ? std::move(artist) : std::make_shared<const ITLibArtist>())
    , m_album(album ? std::move(album) : std::make_shared<const ITLibAlbum>(QString(), 0))
    , m_persistentID(persistentID)
    , m_lastModified(lastModified)
    , m_uriLength(std::uint32_t(uri.size()))
    , m_trackNumber(trackNumber)
    , m_playCount(playCount)
    , m_year(year)
{
    m_strings.reserve(uri.size() + title.size());
    m_strings.append(uri).append(title);
}

ITLibMediaItem::ITLibMediaItem(InArena, QByteArray strings, std::uint32_t uriLength,
                               std::shared_ptr<const ITLibArtist> artist,
                               std::shared_ptr<const ITLibAlbum> album, std::uint64_t persistentID,
                               std::uint32_t trackNumber, std::uint32_t playCount,
                               std::int32_t year, std::int64_t lastModified)
    : m_strings(std::move(strings))
    , m_artist(artist ? std::move(artist) : std::make_shared<const ITLibArtist>())
    , m_album(album ? std::move(album) : std::make_shared<const ITLibAlbum>(QString(), 0))
    , m_persistentID(persistentID)
    , m_lastModified(lastModified)
    , m_uriLength(uriLength)
    , m_trackNumber(trackNumber)
    , m_playCount(playCount)
    , m_year(year)
{
}

QString ITLibMediaItem::title() const
{
    if (m_strings.size() > qsizetype(m_uriLength))
        return QString::fromUtf8(QByteArrayView(m_strings).sliced(m_uriLength));
    return cadra::mpd::titleFromUri(uriUtf8());
}

QVariant ITLibMediaItem::valueForProperty(const QString &key) const
{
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
    if (!dir || m_uriLength == 0 || uriUtf8().contains("://"))
        return {};
    // MPD's URIs are relative to its music directory; one that climbs out of it is not a
    // file of the library.
    const QString relative = uri();
    if (relative.startsWith(u'/') || relative.split(u'/').contains(QStringLiteral("..")))
        return {};
    return QUrl::fromLocalFile(*dir + u'/' + relative);
}

ITLibrary::ITLibrary(cadra::mpd::ConnectionSettings settings, ITLibMediaItemList items,
                     QString musicDirectory)
    : m_settings(std::move(settings))
    , m_musicDirectory(std::move(musicDirectory))
{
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
    if (data.startsWith("\xFF\xD8\xFF"))
        return ITLibArtworkFormatJPEG;
    if (data.startsWith("\x89PNG\r\n\x1A\n"))
        return ITLibArtworkFormatPNG;
    if (data.startsWith("GIF87a") || data.startsWith("GIF89a"))
        return ITLibArtworkFormatGIF;
    if (data.startsWith("BM"))
        return ITLibArtworkFormatBMP;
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
            if (error)
                *error = connection.errorString();
            return std::nullopt;
        }
        if (!data->isEmpty())
            return ITLibArtwork(std::move(*data), std::move(mime));
    }
    return std::nullopt;
}
