#pragma once

// The media library as the rest of the program sees it: artists, albums and items of the
// one Music playlist, read from MPD's database. Items are immutable once the library has
// been read, so any thread may read them without locks.

#include "cadra/MpdConnection.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>

// Artists and albums are shared by their items, which point at them without a reference
// count of their own (a library has many items and few artists and albums): they hand out
// shared pointers to themselves when asked.
class ITLibArtist final : public std::enable_shared_from_this<ITLibArtist> {
public:
    explicit ITLibArtist(QString name = {})
        : m_name(std::move(name))
    {
    }
    // Empty when the item has no artist.
    [[nodiscard]] const QString &name() const { return m_name; }

private:
    QString m_name;
};

// The album as the media library knows it: one per folder, album title and disc, so two
// folders holding albums of the same title stay two platform albums.
class ITLibAlbum final : public std::enable_shared_from_this<ITLibAlbum> {
public:
    ITLibAlbum(QString title, unsigned discNumber, QByteArray directory = {},
               std::shared_ptr<const QString> musicDirectory = {})
        : m_title(std::move(title))
        , m_directory(std::move(directory))
        , m_musicDirectory(std::move(musicDirectory))
        , m_discNumber(discNumber)
    {
    }
    // Empty when the items have no album title.
    [[nodiscard]] const QString &title() const { return m_title; }
    [[nodiscard]] unsigned discNumber() const { return m_discNumber; }
    // The folder of its items, relative to the music directory (UTF-8, as MPD names it).
    [[nodiscard]] const QByteArray &directory() const { return m_directory; }
    // MPD's music directory when it is on this machine, else null. Kept here rather than in
    // every item: items are many, albums few.
    [[nodiscard]] const std::shared_ptr<const QString> &musicDirectory() const
    {
        return m_musicDirectory;
    }

private:
    QString m_title;
    QByteArray m_directory;
    std::shared_ptr<const QString> m_musicDirectory;
    unsigned m_discNumber = 0;
};

// The key under which valueForProperty() answers the album title.
inline const QString ITLibMediaItemPropertyAlbumTitle = QStringLiteral("albumTitle");

class ITLibMediaItem final {
public:
    struct Fields {
        QByteArray title; // UTF-8; empty: the file name stands in
        QByteArray uri; // MPD's URI of the song, UTF-8
        std::shared_ptr<const ITLibArtist> artist;
        std::shared_ptr<const ITLibAlbum> album;
        std::uint64_t persistentID = 0;
        std::uint32_t trackNumber = 0;
        std::uint32_t playCount = 0;
        std::int32_t year = 0;
        // MPD's Last-Modified of the file, seconds since the epoch; 0 when unknown.
        std::int64_t lastModified = 0;
    };

    explicit ITLibMediaItem(Fields fields);
    // The reader's form: the strings are copied once, straight from MPD's reply.
    ITLibMediaItem(QByteArrayView uri, QByteArrayView title,
                   std::shared_ptr<const ITLibArtist> artist,
                   std::shared_ptr<const ITLibAlbum> album, std::uint64_t persistentID,
                   std::uint32_t trackNumber, std::uint32_t playCount, std::int32_t year,
                   std::int64_t lastModified = 0);
    // The arena's form (cadra::ItemArena): the URI then the title follow the item directly
    // in the arena (uriLength + titleLength bytes, already there, not copied again). The
    // arena keeps the artist and the album alive for as long as the item.
    struct InArena { };
    ITLibMediaItem(InArena, std::uint32_t uriLength, std::uint32_t titleLength,
                   const ITLibArtist &artist, const ITLibAlbum &album, std::uint64_t persistentID,
                   std::uint32_t trackNumber, std::uint32_t playCount, std::int32_t year,
                   std::int64_t lastModified);
    ITLibMediaItem(const ITLibMediaItem &other);
    ITLibMediaItem &operator=(const ITLibMediaItem &) = delete;
    ~ITLibMediaItem();

    // The Title tag, else the file name without folders and extension.
    [[nodiscard]] QString title() const;
    [[nodiscard]] unsigned trackNumber() const { return m_trackNumber; }
    [[nodiscard]] unsigned playCount() const { return m_playCount; }
    [[nodiscard]] int year() const { return m_year; }
    [[nodiscard]] std::uint64_t persistentID() const { return m_persistentID; }
    // Seconds since the epoch; 0 when MPD did not say. Keys the cover cache with the
    // persistent identifier, so a changed file gets its cover read again.
    [[nodiscard]] std::int64_t lastModified() const { return m_lastModified; }
    // MPD finds the artwork when it is asked for it; there is no cheaper way to know.
    [[nodiscard]] bool hasArtworkAvailable() const { return true; }
    // Never null: an item without album or artist has one with an empty title or name.
    [[nodiscard]] std::shared_ptr<const ITLibAlbum> album() const
    {
        return m_album->shared_from_this();
    }
    [[nodiscard]] std::shared_ptr<const ITLibArtist> artist() const
    {
        return artistRef().shared_from_this();
    }
    // The same without a reference count: valid as long as the item.
    [[nodiscard]] const ITLibAlbum &albumRef() const { return *m_album; }
    [[nodiscard]] const ITLibArtist &artistRef() const
    {
        return m_standAlone ? *m_owned->artist : *m_artist;
    }
    [[nodiscard]] const QString &albumTitle() const { return m_album->title(); }
    [[nodiscard]] const QString &artistName() const { return artistRef().name(); }
    [[nodiscard]] unsigned discNumber() const { return m_album->discNumber(); }
    [[nodiscard]] QVariant valueForProperty(const QString &key) const;

    [[nodiscard]] QByteArrayView uriUtf8() const { return QByteArrayView(chars(), m_uriLength); }
    [[nodiscard]] QString uri() const { return QString::fromUtf8(uriUtf8()); }
    // The Title tag as MPD sent it; empty when the item has none.
    [[nodiscard]] QByteArrayView titleUtf8() const
    {
        return QByteArrayView(chars() + m_uriLength, m_titleLength);
    }
    // The audio file, when MPD's music directory is on this machine; empty otherwise.
    [[nodiscard]] QUrl location() const;

    // Same library item: the same persistent identifier.
    [[nodiscard]] bool isEqual(const ITLibMediaItem &other) const
    {
        return m_persistentID == other.m_persistentID;
    }

private:
    // A stand-alone item (not in an arena) owns its artist and album and its strings: one
    // allocation, these references first, then the characters.
    struct Owned {
        std::shared_ptr<const ITLibArtist> artist;
        std::shared_ptr<const ITLibAlbum> album;
    };
    void makeOwned(QByteArrayView uri, QByteArrayView title,
                   std::shared_ptr<const ITLibArtist> artist,
                   std::shared_ptr<const ITLibAlbum> album);
    // The URI, then the title: after the item in the arena, after the references when
    // stand-alone.
    [[nodiscard]] const char *chars() const
    {
        return m_standAlone ? reinterpret_cast<const char *>(m_owned + 1)
                            : reinterpret_cast<const char *>(this + 1);
    }

    // A library has many items, each kept for as long as the program runs: no reference
    // counts and no string objects here, only pointers and numbers.
    union {
        const ITLibArtist *m_artist = nullptr; // in an arena
        Owned *m_owned; // stand-alone: the artist is found there
    };
    const ITLibAlbum *m_album = nullptr;
    std::uint64_t m_persistentID = 0;
    std::int64_t m_lastModified = 0;
    std::uint32_t m_uriLength = 0;
    std::uint32_t m_titleLength = 0;
    std::uint32_t m_trackNumber = 0;
    std::uint32_t m_playCount = 0;
    std::int32_t m_year = 0;
    bool m_standAlone = false;
};

using ITLibMediaItemList = QList<std::shared_ptr<const ITLibMediaItem>>;
// Told on the thread that parses a library read, after each page: the items so far, those
// from `from` on being the page's, and whether it was the last. The list grows only on that
// thread. After the last page the callee may put the items in another order: the read then
// hands them on in that order.
using ITLibPageParsed = std::function<void(ITLibMediaItemList &items, qsizetype from, bool last)>;

// Media library codes for a distinguished playlist; 3 is the library's Music playlist.
enum ITLibDistinguishedPlaylistKind : int {
    ITLibDistinguishedPlaylistKindNone = 0,
    ITLibDistinguishedPlaylistKindMusic = 3,
};

class ITLibPlaylist final {
public:
    ITLibPlaylist(QString name, int distinguishedKind, ITLibMediaItemList items)
        : m_name(std::move(name))
        , m_items(std::move(items))
        , m_distinguishedKind(distinguishedKind)
    {
    }
    [[nodiscard]] const QString &name() const { return m_name; }
    [[nodiscard]] int distinguishedKind() const { return m_distinguishedKind; }
    [[nodiscard]] const ITLibMediaItemList &items() const { return m_items; }

private:
    QString m_name;
    ITLibMediaItemList m_items;
    int m_distinguishedKind = ITLibDistinguishedPlaylistKindNone;
};

// Format codes of artwork bytes, found from the bytes themselves.
enum ITLibArtworkFormat : qint64 {
    ITLibArtworkFormatNone = 0,
    ITLibArtworkFormatJPEG = 1,
    ITLibArtworkFormatPNG = 2,
    ITLibArtworkFormatGIF = 3,
    ITLibArtworkFormatBMP = 4,
    ITLibArtworkFormatWebP = 5,
};

// An item's cover: the bytes MPD delivered and their format; decoding is done on demand by
// the caller's thread.
class ITLibArtwork final {
public:
    ITLibArtwork(QByteArray imageData, QByteArray mimeType = {});
    [[nodiscard]] const QByteArray &imageData() const { return m_data; }
    [[nodiscard]] qint64 imageDataFormat() const { return m_format; }
    [[nodiscard]] const QByteArray &mimeType() const { return m_mimeType; }
    // Decodes with a bound on the pixels, so a hostile file cannot exhaust memory. Null
    // when the bytes are not a readable image.
    [[nodiscard]] QImage image() const;

    static constexpr qsizetype kMaxBytes = qsizetype(32) << 20;
    static constexpr int kMaxDecodedMegabytes = 256;

    [[nodiscard]] static qint64 formatOfData(const QByteArray &data);

    // The cover of the item with that URI: its embedded picture, else the cover file in its
    // folder (readpicture, then albumart). nullopt with no cover or on failure; `error`
    // tells the two apart (empty when MPD simply has no picture).
    [[nodiscard]] static std::optional<ITLibArtwork>
    fetch(cadra::mpd::Connection &connection, const QByteArray &uri, QString *error = nullptr);

private:
    QByteArray m_data;
    QByteArray m_mimeType;
    qint64 m_format = ITLibArtworkFormatNone;
};

// How long each step of reading the library took, in seconds.
struct ITLibraryTimings {
    double connect = 0;
    double receive = 0; // waiting for and reading MPD's replies
    double parse = 0; // turning the replies into items
    double total = 0;
    int pages = 0;
    qsizetype bytes = 0;
};

// The media library: MPD's database read once, in pages.
class ITLibrary final {
public:
    // Opens the library; only API version "1.0" exists. Null with `error` set when MPD
    // cannot be reached, refuses us, or the read fails part-way (nothing partial is kept).
    [[nodiscard]] static std::shared_ptr<ITLibrary>
    libraryWithAPIVersion(const QString &apiVersion, QString *error,
                          const cadra::mpd::ConnectionSettings &settings
                          = cadra::mpd::ConnectionSettings::fromEnvironment(),
                          const ITLibPageParsed &pageParsed = {});

    ITLibrary(cadra::mpd::ConnectionSettings settings, ITLibMediaItemList items,
              QString musicDirectory = {});

    [[nodiscard]] QList<std::shared_ptr<const ITLibPlaylist>> allPlaylists() const
    {
        return m_playlists;
    }
    [[nodiscard]] const cadra::mpd::ConnectionSettings &settings() const { return m_settings; }
    [[nodiscard]] const QString &musicDirectory() const { return m_musicDirectory; }
    [[nodiscard]] const ITLibraryTimings &timings() const { return m_timings; }
    void setTimings(const ITLibraryTimings &timings) { m_timings = timings; }
    // MPD's "db_update" when the library was read (seconds since the epoch; 0 unknown).
    [[nodiscard]] qint64 databaseUpdate() const { return m_databaseUpdate; }
    void setDatabaseUpdate(qint64 seconds) { m_databaseUpdate = seconds; }

private:
    cadra::mpd::ConnectionSettings m_settings;
    QList<std::shared_ptr<const ITLibPlaylist>> m_playlists;
    QString m_musicDirectory;
    ITLibraryTimings m_timings;
    qint64 m_databaseUpdate = 0;
};
