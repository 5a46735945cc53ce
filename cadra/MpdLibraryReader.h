#pragma once

#include "cadra/MediaLibrary.h"
#include "cadra/MpdConnection.h"

#include <QByteArrayView>
#include <QHash>

#include <cstdint>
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
// The command of one page of songs, the same for the load and for the benchmark's floor.
[[nodiscard]] QByteArray songPageCommand(qsizetype start, qsizetype count);

struct ReadOptions {
    // Songs per request. MPD keeps a whole reply in an output buffer (8 MiB by default) and
    // drops the client when it overflows, so the library is never asked for in one piece.
    qsizetype pageSize = 10000;
};

// Reads every song of MPD's database into library items, page by page. While MPD makes the
// next page, the page just received is parsed, so parsing costs little beyond the wait.
class LibraryReader final {
public:
    LibraryReader(Connection &connection, ReadOptions options = {});

    // Limits the tags MPD sends and learns the music directory (only answered over a
    // local socket). False only when the connection fails.
    bool prepare();
    [[nodiscard]] const QString &musicDirectory() const { return m_musicDirectory; }

    // The number of songs in the database (MPD's "stats").
    [[nodiscard]] std::optional<qsizetype> songCount();

    // Play counts from MPD's sticker database; empty when it is off.
    bool readPlayCounts();

    // All songs, in database order. nullopt on any failure: a library read part-way is
    // never passed off as the library.
    std::optional<ITLibMediaItemList> readItems(ITLibraryTimings *timings = nullptr);

    // The benchmark's floor: the same pages received and dropped without parsing.
    bool receivePagesRaw(qsizetype songCount, ITLibraryTimings *timings = nullptr);

    [[nodiscard]] QString errorString() const { return m_connection.errorString(); }

private:
    struct Song;
    class Parser;

    Connection &m_connection;
    ReadOptions m_options;
    QString m_musicDirectory;
    QHash<QByteArray, std::uint32_t> m_playCounts;
};

} // namespace cadra::mpd
