#include "MediaLibrary.h"

#include <QBuffer>
#include <QImageReader>

#include "cadra/CoverImage.h"

ITLibMediaItem::ITLibMediaItem(Fields f)
    : m_title(std::move(f.title))
    , m_uri(std::move(f.uri))
    , m_artist(f.artist ? std::move(f.artist) : std::make_shared<const ITLibArtist>())
    , m_album(f.album ? std::move(f.album) : std::make_shared<const ITLibAlbum>(QString(), 0))
    , m_persistentID(f.persistentID)
    , m_lastModified(f.lastModified)
    , m_trackNumber(f.trackNumber)
    , m_playCount(f.playCount)
    , m_year(f.year)
{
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
    if (!dir || m_uri.isEmpty() || m_uri.contains("://"))
        return {};
    // MPD's URIs are relative to its music directory; one that climbs out of it is not a
    // file of the library.
    const QString relative = QString::fromUtf8(m_uri);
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
    for (const char *command : {"readpicture", "albumart"}) {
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

