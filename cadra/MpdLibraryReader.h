#pragma once

#include "cadra/MediaLibrary.h"
#include "cadra/MpdConnection.h"

#include <QByteArrayView>
#include <QHash>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

namespace cadra::mpd {

// Tag values as MPD hands them over, turned into the item's numbers. Tags come from the
// user's files: anything may be in them, and nothing here may fail on it.
// "3/12" -> 3, "7" -> 7, "A1" -> 0, "" -> 0; numbers beyond 32 bits give 0.
[[nodiscard]] std::uint32_t numberBeforeSlash(QByteArrayView value);
// The first run of exactly four digits: "2011-05-03" -> 2011, "May 1999" -> 1999, else 0.
[[nodiscard]] std::int32_t yearFromDate(QByteArrayView value);
// The first 8 bytes of the MD5 digest of the URI, big-endian: stable across launches, and
// the number the player side shows as 16 hexadecimal digits.
[[nodiscard]] std::uint64_t persistentIDForUri(QByteArrayView uri);
// 16 upper-case hexadecimal digits.
[[nodiscard]] QString persistentIDString(std::uint64_t persistentID);
// The file name without its folders and extension, for an item without a title.
[[nodiscard]] QString titleFromUri(QByteArrayView uri);

// The tags the library reads; MPD is told to send only these.
[[nodiscard]] QList<QByteArray> libraryTagTypes();
// The command of one window of the whole database's songs.
[[nodiscard]] QByteArray songPageCommand(qsizetype start, qsizetype count);
// The commands for the songs in a folder and its subfolders, all or a window of them;
// the empty folder is the whole database.
[[nodiscard]] QByteArray folderSongsCommand(QByteArrayView folder);
[[nodiscard]] QByteArray folderPageCommand(QByteArrayView folder, qsizetype start, qsizetype count);
// The folders named in a listing ("lsinfo"), in its order.
[[nodiscard]] QList<QByteArray> foldersInListing(QByteArrayView listing);

struct ReadOptions {
    // Songs per request when set: the whole database is then read in windows of one search
    // of that many songs (MPD walks it from the start for each; slow with a large library,
    // the plain way to read it). 0 reads it folder by folder, sizing each reply by bytes
    // (pageBytes).
    qsizetype pageSize = 0;
    // The reply size a page aims at. MPD keeps a reply it cannot send at once in an output
    // buffer (8 MiB by default, and a client cannot ask how large) and drops the client
    // when it overflows, so pages stay well inside the default; a page MPD closes the
    // connection for is asked for again in smaller pieces.
    qsizetype pageBytes = qsizetype(4) << 20;
    // Songs in the first page, before the bytes a song takes are known.
    qsizetype firstPageSize = 2000;
    // Reconnections one read may make after MPD closed the connection for a page.
    int maxReconnects = 24;
};

// How many songs the next page asks for: as many as fit `budgetBytes` at the largest bytes
// per song seen on a page so far, at least one, never more than `remaining` (when known,
// i.e. >= 0).
[[nodiscard]] qsizetype songsForBudget(qsizetype budgetBytes, double bytesPerSong,
                                       qsizetype remaining);
// Whether `folders` sibling folders holding `songs` songs (-1: unknown) cost MPD less read
// one by one than the songs read in windows of `pageBytes`. MPD finds a folder by going
// through its siblings one by one, so naming each of F folders costs about F * F / 2 steps;
// a window makes MPD walk the whole database (or folder) again, so windows cost a walk for
// every page. A library of a few thousand artist folders reads folder by folder, one of
// tens of thousands of album folders side by side in windows.
[[nodiscard]] bool foldersCheaperThanWindows(qsizetype folders, qint64 songs, qsizetype pageBytes);
// Songs in a page of MPD's reply: the lines that start with "file: ".
[[nodiscard]] qsizetype countSongsInPage(QByteArrayView page);

// Reads every song of MPD's database into library items, page by page. While MPD makes the
// next page, the page just received is parsed, so parsing costs little beyond the wait.
class LibraryReader final {
public:
    LibraryReader(Connection &connection, ReadOptions options = {});

    // Limits the tags MPD sends and learns the music directory (only answered over a
    // local socket). False only when the connection fails.
    bool prepare();
    [[nodiscard]] const QString &musicDirectory() const { return m_musicDirectory; }

    // The number of songs in the database (MPD's "stats"); -1 when MPD does not say.
    // nullopt on failure, or when the number is not one a database can hold.
    [[nodiscard]] std::optional<qint64> songCount();
    // MPD's "db_update" (seconds since the epoch; 0 when MPD does not say), read by the same
    // request as songCount(); valid after it.
    [[nodiscard]] qint64 databaseUpdate() const { return m_databaseUpdate; }

    // Play counts from MPD's sticker database; empty when it is off.
    bool readPlayCounts();

    // All songs, in database order unless `pageParsed` ordered them otherwise after the last
    // page. nullopt on any failure: a library read part-way is never passed off as the
    // library. `pageParsed` is told of every page once it is parsed.
    std::optional<ITLibMediaItemList> readItems(ITLibraryTimings *timings = nullptr,
                                                const ITLibPageParsed &pageParsed = {});

    // The benchmark's floor: the same pages, sized the same way, received and dropped
    // without parsing.
    bool receivePagesRaw(ITLibraryTimings *timings = nullptr);

    [[nodiscard]] QString errorString() const;

private:
    struct Song;
    class Parser;
    // `last`: no page follows.
    using PageSink = std::function<void(QByteArray &page, bool last)>;

    bool limitTags();
    // Asks for the database reply by reply and hands each one with songs to `sink` (and the
    // last one, even without songs); the sink takes the page and leaves a spare buffer in its
    // place.
    bool sweep(const PageSink &sink, ITLibraryTimings *timings);
    bool failRead(const QString &message);

    Connection &m_connection;
    ReadOptions m_options;
    QString m_musicDirectory;
    QString m_error; // the read's own error; empty when the connection's explains it
    qint64 m_databaseUpdate = 0;
    // The song count MPD gave for the read under way; -1 when unknown.
    std::atomic<qint64> m_claimedSongs { -1 };
    QHash<QByteArray, std::uint32_t> m_playCounts;
};

} // namespace cadra::mpd
