#include "MpdLibraryReader.h"

#include "cadra/FreedMemory.h"
#include "cadra/HugeMemory.h"
#include "cadra/ItemArena.h"
#include "cadra/Md5Lanes.h"
#include "cadra/MpdTimestamp.h"

#include <QElapsedTimer>
#include <QScopeGuard>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace cadra::mpd {

namespace {
// More songs than any music library holds; a larger count is a server that lies.
constexpr qint64 kMaxSongs = qint64(1) << 32;
// Bounds of one command list of folder reads: MPD refuses a list of more than
// max_command_list_size (2 MiB by default) and answers it all in one reply.
constexpr qsizetype kMostFoldersPerRequest = 4096;
constexpr qsizetype kMostCommandListBytes = qsizetype(256) << 10;
// The line that starts a song in a listing.
constexpr QByteArrayView kSongKey("file: ");

// A buffer for a reply of about `bytes`, in huge pages where the kernel allows: a reply is
// written into memory fresh to the process, and a fault for every 4 KiB of it costs more
// than the copying.
QByteArray replyBuffer(qsizetype bytes)
{
    QByteArray buffer;
    buffer.reserve(bytes);
    cadra::adviseHugePages(buffer.data(), std::size_t(buffer.capacity()));
    return buffer;
}
} // namespace

std::uint32_t numberBeforeSlash(QByteArrayView value)
{
    std::uint64_t n = 0;
    qsizetype i = 0;
    while (i < value.size() && value[i] == ' ')
        ++i;
    const qsizetype start = i;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
        n = n * 10 + std::uint64_t(value[i] - '0');
        if (n > 0xffffffffu)
            return 0;
    }
    if (i == start)
        return 0;
    // Whatever follows must be the end or the "/total" part; "1A" is not track 1.
    while (i < value.size() && value[i] == ' ')
        ++i;
    if (i < value.size() && value[i] != '/')
        return 0;
    return std::uint32_t(n);
}

std::int32_t yearFromDate(QByteArrayView value)
{
    qsizetype i = 0;
    while (i < value.size()) {
        if (value[i] < '0' || value[i] > '9') {
            ++i;
            continue;
        }
        const qsizetype start = i;
        std::int32_t n = 0;
        while (i < value.size() && value[i] >= '0' && value[i] <= '9') {
            if (i - start < 4)
                n = n * 10 + (value[i] - '0');
            ++i;
        }
        if (i - start == 4)
            return n;
    }
    return 0;
}

std::uint64_t persistentIDForUri(QByteArrayView uri)
{
    return cadra::md5Prefix(uri);
}

QString persistentIDString(std::uint64_t persistentID)
{
    return QStringLiteral("%1").arg(persistentID, 16, 16, QChar(u'0')).toUpper();
}

QString titleFromUri(QByteArrayView uri)
{
    QByteArrayView name = uri;
    if (const qsizetype slash = name.lastIndexOf('/'); slash >= 0)
        name = name.sliced(slash + 1);
    if (const qsizetype dot = name.lastIndexOf('.'); dot > 0)
        name = name.first(dot);
    return QString::fromUtf8(name);
}

QList<QByteArray> libraryTagTypes()
{
    return { "Artist", "Album", "Title", "Track", "Disc", "Date" };
}

QByteArray folderSongsCommand(QByteArrayView folder)
{
    // The folder is a value inside the filter, which has its own quoting, and the filter is
    // then one quoted argument of the command.
    QByteArray filter = "(base '";
    filter.reserve(folder.size() + 16);
    for (const char c : folder) {
        if (c == '\'' || c == '\\')
            filter += '\\';
        filter += c;
    }
    filter += "')";
    return "search " + Connection::quote(filter);
}

QByteArray folderPageCommand(QByteArrayView folder, qsizetype start, qsizetype count)
{
    return folderSongsCommand(folder) + " window " + QByteArray::number(start) + ':'
        + QByteArray::number(start + count);
}

QByteArray songPageCommand(qsizetype start, qsizetype count)
{
    return folderPageCommand({}, start, count);
}

QList<QByteArray> foldersInListing(QByteArrayView listing)
{
    QList<QByteArray> folders;
    constexpr QByteArrayView key("directory: ");
    qsizetype pos = 0;
    while (pos < listing.size()) {
        qsizetype end = listing.indexOf('\n', pos);
        if (end < 0)
            end = listing.size();
        const QByteArrayView line = listing.sliced(pos, end - pos);
        if (line.startsWith(key) && line.size() > key.size())
            folders.append(line.sliced(key.size()).toByteArray());
        pos = end + 1;
    }
    return folders;
}

qsizetype songsForBudget(qsizetype budgetBytes, double bytesPerSong, qsizetype remaining)
{
    qsizetype n = budgetBytes;
    if (bytesPerSong >= 1.0)
        n = qsizetype(std::min(double(budgetBytes) / bytesPerSong, double(budgetBytes)));
    n = std::max<qsizetype>(n, 1);
    if (remaining >= 0)
        n = std::min(n, remaining);
    return n;
}

bool foldersCheaperThanWindows(qsizetype folders, qint64 songs, qsizetype pageBytes)
{
    if (folders <= 1)
        return true;
    if (songs < 0)
        return folders <= 1000;
    // The fewest pages a read can take: short tags.
    constexpr double kBytesPerSong = 256;
    const double pages
        = std::max(1.0, double(songs) * kBytesPerSong / double(std::max<qsizetype>(pageBytes, 1)));
    // Measured against MPD 0.23 with 20,000 folders side by side: a step to a sibling folder
    // took about twice a song's step in a walk (130 and 64 ns). Fewer folders stay in the
    // processor's cache and cost less a step, hence the margin.
    return double(folders) * double(folders) <= 4.0 * pages * double(songs);
}

qsizetype countSongsInPage(QByteArrayView page)
{
    return countLinesStartingWith(page, kSongKey);
}

LibraryReader::LibraryReader(Connection &connection, ReadOptions options)
    : m_connection(connection)
    , m_options(options)
{
    m_options.pageSize = std::max<qsizetype>(m_options.pageSize, 0);
    m_options.pageBytes = std::max<qsizetype>(m_options.pageBytes, 1024);
    m_options.firstPageSize = std::max<qsizetype>(m_options.firstPageSize, 1);
    m_options.maxReconnects = std::max(m_options.maxReconnects, 0);
}

QString LibraryReader::errorString() const
{
    return m_error.isEmpty() ? m_connection.errorString() : m_error;
}

bool LibraryReader::failRead(const QString &message)
{
    m_error = message;
    return false;
}

bool LibraryReader::limitTags()
{
    // Fewer tags make every page smaller. MPD before 0.21 knows no "tagtypes clear"; then
    // it simply sends them all.
    QList<QByteArray> enable { "tagtypes", "enable" };
    enable += libraryTagTypes();
    if (!m_connection.command({ "tagtypes", "clear" }) || !m_connection.command(enable))
        return m_connection.isOpen();
    return true;
}

bool LibraryReader::prepare()
{
    m_error.clear();
    if (!limitTags())
        return false;
    // "config" is only answered to local clients; a remote MPD's files are not ours to open.
    if (auto config = m_connection.command({ "config" })) {
        for (const Pair &p : *config) {
            if (p.name == "music_directory" && p.value.startsWith('/'))
                m_musicDirectory = QString::fromUtf8(p.value);
        }
    } else if (!m_connection.isOpen()) {
        return false;
    }
    return true;
}

std::optional<qint64> LibraryReader::songCount()
{
    m_error.clear();
    auto stats = m_connection.command({ "stats" });
    if (!stats)
        return std::nullopt;
    qint64 songs = -1;
    m_databaseUpdate = 0;
    for (const Pair &p : *stats) {
        bool ok = false;
        if (p.name == "songs") {
            songs = p.value.toLongLong(&ok);
            // The number comes from outside: it only sizes and checks the read, and one no
            // database could hold is a server error, not a reason to page for ever.
            if (!ok || songs < 0 || songs > kMaxSongs) {
                m_error = QStringLiteral("MPD reported an impossible number of songs (%1)")
                              .arg(QString::fromUtf8(p.value.left(40)));
                return std::nullopt;
            }
        } else if (p.name == "db_update") {
            const qint64 t = p.value.toLongLong(&ok);
            m_databaseUpdate = ok && t > 0 ? t : 0;
        }
    }
    return songs;
}

bool LibraryReader::readPlayCounts()
{
    m_playCounts.clear();
    auto found = m_connection.command({ "sticker", "find", "song", "", "playCount" });
    if (!found) {
        // The sticker database being off is the normal case: every play count is 0.
        return m_connection.isOpen();
    }
    QByteArray file;
    for (const Pair &p : *found) {
        if (p.name == "file") {
            file = p.value;
        } else if (p.name == "sticker" && p.value.startsWith("playCount=") && !file.isEmpty()) {
            m_playCounts.insert(file, numberBeforeSlash(QByteArrayView(p.value).sliced(10)));
        }
    }
    return true;
}

struct LibraryReader::Song {
    QByteArrayView file, title, artist, album, track, disc, date, lastModified;
    bool hasArtist = false, hasAlbum = false, hasTitle = false, hasTrack = false, hasDisc = false,
         hasDate = false, hasLastModified = false;
};

// Turns page bytes into items. Artists and albums are shared by all their items; songs of
// one album arrive together, so the last artist and album are checked before the tables.
class LibraryReader::Parser {
public:
    Parser(const QHash<QByteArray, std::uint32_t> &playCounts, QString musicDirectory)
        : m_playCounts(playCounts)
    {
        if (!musicDirectory.isEmpty())
            m_musicDirectory = std::make_shared<const QString>(std::move(musicDirectory));
    }

    void parsePage(const QByteArray &page, ITLibMediaItemList &out);
    // After the last page.
    void finishAll() { m_arena->shrinkToFit(); }

private:
    // Songs wait in a batch of kMd5Lanes whose paths are hashed side by side; the batch is
    // made into items in order, at the latest before the page ends.
    void finish(const Song &song, ITLibMediaItemList &out);
    void finishBatch(ITLibMediaItemList &out);
    void makeItem(const Song &song, std::uint64_t persistentID, ITLibMediaItemList &out);
    // Kept by the arena, which lives as long as any of its items.
    const ITLibArtist &artistFor(QByteArrayView name);
    const ITLibAlbum &albumFor(QByteArrayView directory, QByteArrayView title, std::uint32_t disc);

    const QHash<QByteArray, std::uint32_t> &m_playCounts;
    std::shared_ptr<const QString> m_musicDirectory;
    const std::shared_ptr<cadra::ItemArena> m_arena = cadra::ItemArena::create();
    Song m_batch[cadra::kMd5Lanes];
    std::size_t m_batched = 0;
    QHash<QByteArray, const ITLibArtist *> m_artists;
    QByteArray m_lastArtistName;
    const ITLibArtist *m_lastArtist = nullptr;
    QHash<QByteArray, const ITLibAlbum *> m_albums;
    QByteArray m_lastDirectory;
    QByteArray m_lastAlbumTitle;
    std::uint32_t m_lastDisc = 0;
    const ITLibAlbum *m_lastAlbum = nullptr;
};

const ITLibArtist &LibraryReader::Parser::artistFor(QByteArrayView name)
{
    if (m_lastArtist && QByteArrayView(m_lastArtistName) == name)
        return *m_lastArtist;
    m_lastArtistName = name.toByteArray();
    auto &slot = m_artists[m_lastArtistName];
    if (!slot)
        slot = &m_arena->keep(std::make_shared<const ITLibArtist>(QString::fromUtf8(name)));
    m_lastArtist = slot;
    return *slot;
}

const ITLibAlbum &LibraryReader::Parser::albumFor(QByteArrayView directory, QByteArrayView title,
                                                  std::uint32_t disc)
{
    if (m_lastAlbum && disc == m_lastDisc && QByteArrayView(m_lastDirectory) == directory
        && QByteArrayView(m_lastAlbumTitle) == title)
        return *m_lastAlbum;
    m_lastDirectory = directory.toByteArray();
    m_lastAlbumTitle = title.toByteArray();
    m_lastDisc = disc;
    // Folder, title and disc, separated by a byte that cannot occur in MPD's values.
    QByteArray key;
    key.reserve(directory.size() + title.size() + 16);
    key.append(directory).append('\n').append(title).append('\n').append(QByteArray::number(disc));
    auto &slot = m_albums[key];
    if (!slot)
        slot = &m_arena->keep(std::make_shared<const ITLibAlbum>(
            QString::fromUtf8(title), disc, directory.toByteArray(), m_musicDirectory));
    m_lastAlbum = slot;
    return *slot;
}

void LibraryReader::Parser::finish(const Song &song, ITLibMediaItemList &out)
{
    if (song.file.isEmpty())
        return;
    m_batch[m_batched++] = song;
    if (m_batched == cadra::kMd5Lanes)
        finishBatch(out);
}

void LibraryReader::Parser::finishBatch(ITLibMediaItemList &out)
{
    QByteArrayView files[cadra::kMd5Lanes];
    for (std::size_t i = 0; i < m_batched; ++i)
        files[i] = m_batch[i].file;
    std::uint64_t persistentIDs[cadra::kMd5Lanes];
    cadra::md5Prefixes(files, m_batched, persistentIDs);
    for (std::size_t i = 0; i < m_batched; ++i)
        makeItem(m_batch[i], persistentIDs[i], out);
    m_batched = 0;
}

void LibraryReader::Parser::makeItem(const Song &song, std::uint64_t id, ITLibMediaItemList &out)
{
    const auto *slash
        = static_cast<const char *>(memrchr(song.file.data(), '/', size_t(song.file.size())));
    const QByteArrayView directory
        = slash ? song.file.first(slash - song.file.data()) : QByteArrayView();
    const ITLibAlbum &album = albumFor(directory, song.hasAlbum ? song.album : QByteArrayView(),
                                       song.hasDisc ? numberBeforeSlash(song.disc) : 0);
    const ITLibArtist &artist = artistFor(song.hasArtist ? song.artist : QByteArrayView());
    const std::uint32_t playCount
        = m_playCounts.isEmpty() ? 0 : m_playCounts.value(song.file.toByteArray(), 0);
    out.append(m_arena->make(song.file, song.hasTitle ? song.title : QByteArrayView(), artist,
                             album, id, song.hasTrack ? numberBeforeSlash(song.track) : 0,
                             playCount, song.hasDate ? yearFromDate(song.date) : 0,
                             mpdTimestampSeconds(song.lastModified)));
}

namespace {

// Whether the line starts with `key` followed by ": "; the value then starts after it.
template<std::size_t N> bool startsWithKey(const char *line, const char *end, const char (&key)[N])
{
    constexpr std::size_t n = N - 1;
    return std::size_t(end - line) >= n + 2 && std::memcmp(line, key, n) == 0 && line[n] == ':'
        && line[n + 1] == ' ';
}

} // namespace

void LibraryReader::Parser::parsePage(const QByteArray &page, ITLibMediaItemList &out)
{
    const char *p = page.constData();
    const char *const end = p + page.size();
    Song song;
    // Keys are told apart by their first letter before anything is compared: most lines of
    // a page are songs' tags, and this loop runs for every one of them.
    auto take = [](const char *line, const char *lineEnd, std::size_t keyLength,
                   QByteArrayView &value, bool &seen) {
        // Multi-valued tags arrive as repeated lines; the first value is the one used.
        if (!seen) {
            value = QByteArrayView(line + keyLength + 2, lineEnd - line - qsizetype(keyLength) - 2);
            seen = true;
        }
    };
    while (p < end) {
        const auto *nl = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        const char *lineEnd = nl ? nl : end;
        switch (*p) {
        case 'f':
            if (startsWithKey(p, lineEnd, "file")) {
                finish(song, out);
                song = Song {};
                song.file = QByteArrayView(p + 6, lineEnd - p - 6);
            }
            break;
        case 'T':
            if (startsWithKey(p, lineEnd, "Title"))
                take(p, lineEnd, 5, song.title, song.hasTitle);
            else if (startsWithKey(p, lineEnd, "Track"))
                take(p, lineEnd, 5, song.track, song.hasTrack);
            break;
        case 'A':
            if (startsWithKey(p, lineEnd, "Artist"))
                take(p, lineEnd, 6, song.artist, song.hasArtist);
            else if (startsWithKey(p, lineEnd, "Album"))
                take(p, lineEnd, 5, song.album, song.hasAlbum);
            break;
        case 'L':
            if (startsWithKey(p, lineEnd, "Last-Modified"))
                take(p, lineEnd, 13, song.lastModified, song.hasLastModified);
            break;
        case 'D':
            if (startsWithKey(p, lineEnd, "Date"))
                take(p, lineEnd, 4, song.date, song.hasDate);
            else if (startsWithKey(p, lineEnd, "Disc"))
                take(p, lineEnd, 4, song.disc, song.hasDisc);
            break;
        case 'd':
        case 'p':
            // "directory:" and "playlist:" entries end a song; they are not songs.
            if (startsWithKey(p, lineEnd, "directory") || startsWithKey(p, lineEnd, "playlist")) {
                finish(song, out);
                song = Song {};
            }
            break;
        default:
            break;
        }
        p = lineEnd + 1;
    }
    finish(song, out);
    // The batch's songs are views of this page.
    finishBatch(out);
}

bool LibraryReader::sweep(const PageSink &sink, ITLibraryTimings *timings)
{
    m_error.clear();
    const auto claimed = songCount();
    if (!claimed)
        return false;
    m_claimedSongs = *claimed;

    QElapsedTimer clock;
    qint64 receiveNs = 0;
    qsizetype bytes = 0;
    int pages = 0;
    int reconnects = 0;
    qint64 received = 0;
    qsizetype budget = m_options.pageBytes;
    double bytesPerSong = 0; // the largest seen on a page so far
    qsizetype ceiling = 0; // songs in a dropped reply, before bytes per song were known
    const auto remaining
        = [&]() -> qsizetype { return *claimed >= 0 ? qsizetype(*claimed - received) : -1; };
    // The songs the next request aims at; `retry` (when > 0) after a dropped reply.
    const auto nextCount = [&](qsizetype retry) -> qsizetype {
        if (retry > 0)
            return retry;
        if (m_options.pageSize > 0)
            return remaining() >= 0 ? std::min(m_options.pageSize, remaining())
                                    : m_options.pageSize;
        if (bytesPerSong <= 0)
            return remaining() >= 0 ? std::min(m_options.firstPageSize, remaining())
                                    : m_options.firstPageSize;
        const qsizetype full = songsForBudget(budget, bytesPerSong, -1);
        if (remaining() < 0)
            return full;
        // The last requests ask for half of what is left each, down to a sixteenth of a
        // full reply: each reply is parsed while the next, smaller one comes, and the last
        // leaves little to do once it is in.
        return std::min(remaining(), std::min(full, std::max(remaining() / 2, full / 16)));
    };
    const auto finishTimings = [&] {
        if (timings) {
            timings->receive = double(receiveNs) / 1e9;
            timings->pages = pages;
            timings->bytes = bytes;
        }
    };
    const auto sentMore = [&] {
        return failRead(QStringLiteral("MPD reported %1 songs but sent %2 or more; its database "
                                       "may have changed during the load")
                            .arg(*claimed)
                            .arg(received));
    };
    // MPD drops a client whose reply outgrows its output buffer. Connect again, and aim
    // this and every later request at `smaller` songs (0: leave the aim as it was).
    const auto reconnect = [&](qsizetype smaller) -> bool {
        if (reconnects++ >= m_options.maxReconnects)
            return failRead(QStringLiteral("MPD kept closing the connection while sending "
                                           "the library: %1")
                                .arg(m_connection.errorString()));
        if (!m_connection.open() || !limitTags())
            return false;
        if (smaller > 0) {
            if (bytesPerSong > 0)
                budget = std::max<qsizetype>(
                    1024, std::min(budget, qsizetype(bytesPerSong * double(smaller))));
            else
                ceiling = smaller; // turned into bytes once a page has told its size
            if (m_options.pageSize > 0)
                m_options.pageSize = smaller;
        }
        return true;
    };

    if (*claimed == 0) {
        finishTimings();
        return true;
    }

    // Asking for the database in windows of one search makes MPD walk it from the start
    // for every window, so its work would grow with the square of the library. The top
    // folder is listed instead, and its folders are read whole, a run of them to a request
    // (each search walks only its own folder); a folder too large for one reply is read in
    // windows of its own. Songs arrive in the same order as in one search of the whole
    // database: the top folder's own songs first, then each folder's, in MPD's order.
    QList<QByteArray> folders;
    qsizetype nextFolder = 0;
    // Reading in windows: one folder's songs (folders[nextFolder]) or, with
    // `wholeDatabase`, the whole database's; `windowStart` songs of it are in.
    bool wholeDatabase = m_options.pageSize > 0;
    bool windowing = wholeDatabase;
    qsizetype windowStart = 0;
    qsizetype asked = 0; // songs the request under way asks for (a run of folders: expects)
    qsizetype runFolders = 0; // folders in the request under way; 0 when windowing
    bool listing = false; // the request under way lists folders[nextFolder]
    bool listed = false; // the reply in hand was a listing, its subfolders taken in
    // The buffer the next reply goes into; a buffer handed on is replaced by one as large.
    QByteArray page;
    const qsizetype replyBytes = m_options.pageBytes + m_options.pageBytes / 2;
    const auto makeRoom = [&] {
        if (page.capacity() < replyBytes)
            page = replyBuffer(replyBytes);
    };
    qsizetype rootSongs = 0; // songs directly in the top folder, in `page`

    if (!wholeDatabase) {
        makeRoom();
        clock.start();
        if (!m_connection.sendCommandLine("lsinfo \"\"")) {
            return false;
        } else if (!m_connection.receiveRawReply(page)) {
            if (m_connection.errorKind() != ErrorKind::Closed)
                return false;
            // So many songs directly in the top folder that their listing overflows MPD's
            // buffer: only windows of the whole database can read them.
            if (!reconnect(0))
                return false;
            wholeDatabase = windowing = true;
        } else {
            receiveNs += clock.nsecsElapsed();
            folders = foldersInListing(page);
            if (!foldersCheaperThanWindows(folders.size(), *claimed, m_options.pageBytes)) {
                folders.clear();
                wholeDatabase = windowing = true;
            } else {
                rootSongs = countSongsInPage(page);
            }
            if (rootSongs > 0) {
                received += rootSongs;
                bytes += page.size();
                ++pages;
                if (remaining() < 0 && *claimed >= 0)
                    return sentMore();
            }
        }
    }

    // Sends the request after the one just answered; `retry` as for nextCount().
    const auto sendNext = [&](qsizetype retry) -> bool {
        if (windowing) {
            runFolders = 0;
            asked = std::max<qsizetype>(1, nextCount(retry));
            return m_connection.sendCommandLine(folderPageCommand(
                wholeDatabase ? QByteArrayView() : QByteArrayView(folders[nextFolder]), windowStart,
                asked));
        }
        // Folders are taken to hold the songs still to come evenly, and as many as are
        // expected to fill a page go in one command list.
        const qsizetype left = folders.size() - nextFolder;
        constexpr double kGuessedSongsPerFolder = 100;
        const double perFolder = remaining() >= 0
            ? std::max(1.0, double(remaining()) / double(left))
            : kGuessedSongsPerFolder;
        qsizetype n = qsizetype(double(std::max<qsizetype>(1, nextCount(retry))) / perFolder);
        if (retry > 0)
            n = std::min(n, runFolders / 2);
        n = std::clamp<qsizetype>(n, 1, std::min(left, kMostFoldersPerRequest));
        QList<QByteArray> lines;
        lines.reserve(n);
        qsizetype listBytes = 0;
        for (qsizetype i = 0; i < n; ++i) {
            QByteArray line = folderSongsCommand(folders[nextFolder + i]);
            listBytes += line.size() + 1;
            // MPD refuses a command list beyond its own bound (2 MiB by default).
            if (i > 0 && listBytes > kMostCommandListBytes)
                break;
            lines.append(std::move(line));
        }
        runFolders = lines.size();
        asked = std::max<qsizetype>(1, qsizetype(perFolder * double(runFolders)));
        return m_connection.sendCommandList(lines);
    };

    bool done = !windowing && folders.isEmpty();
    if (!done && !sendNext(0))
        return false;
    if (rootSongs > 0)
        sink(page, done);
    while (!done) {
        makeRoom();
        clock.start();
        qsizetype songs = 0;
        if (!m_connection.receiveRawReply(page, kSongKey, &songs)) {
            if (m_connection.errorKind() == ErrorKind::Server && m_connection.ackCode() == 50) {
                // A folder listed a moment ago is gone: what was read is not the library.
                return failRead(QStringLiteral("MPD's database changed during the load (%1)")
                                    .arg(m_connection.errorString()));
            }
            if (m_connection.errorKind() != ErrorKind::Closed)
                return false;
            // Ask again for fewer songs: a run of folders splits in halves down to a single
            // folder, which is then listed: its own songs come with the listing, and its
            // subfolders take its place. A folder whose listing is too large (too many
            // songs of its own) is read in windows.
            if (windowing && asked <= 1)
                return failRead(
                    QStringLiteral("MPD closed the connection while sending song %1: its tags "
                                   "are larger than MPD's output buffer (max_output_buffer_size)")
                        .arg(received + 1));
            const qsizetype smaller = std::max<qsizetype>(1, asked / 2);
            if (!reconnect(smaller))
                return false;
            if (!windowing && !listing && runFolders <= 1) {
                listing = true;
                if (!m_connection.sendCommandLine("lsinfo "
                                                  + Connection::quote(folders[nextFolder])))
                    return false;
                continue;
            }
            if (listing) {
                listing = false;
                windowing = true;
                windowStart = 0;
            }
            if (!sendNext(smaller))
                return false;
            continue;
        }
        receiveNs += clock.nsecsElapsed();
        if (listing) {
            listing = false;
            QList<QByteArray> subfolders = foldersInListing(page);
            if (foldersCheaperThanWindows(subfolders.size(), remaining(), budget)) {
                folders = folders.first(nextFolder) + subfolders + folders.sliced(nextFolder + 1);
                listed = true;
            } else {
                // Too many subfolders to name one by one: the folder is read in windows, its
                // own songs too, and the listing goes unused.
                windowing = true;
                windowStart = 0;
                if (!sendNext(0))
                    return false;
                continue;
            }
        }
        if (windowing && songs > asked)
            return failRead(
                QStringLiteral("MPD sent %1 songs for a page of %2").arg(songs).arg(asked));
        received += songs;
        if (*claimed >= 0 && remaining() < 0)
            return sentMore();
        if (songs > 0) {
            bytes += page.size();
            ++pages;
        }
        // A listing's folder lines would make songs look larger than they are.
        if (songs > 0 && !listed) {
            bytesPerSong = std::max(bytesPerSong, double(page.size()) / double(songs));
            if (ceiling > 0) {
                budget = std::max<qsizetype>(
                    1024, std::min(budget, qsizetype(bytesPerSong * double(ceiling))));
                ceiling = 0;
            }
        }
        if (listed) {
            listed = false;
        } else if (windowing) {
            // A short or empty window is the end of what it reads, whatever MPD claimed.
            const bool end = songs < asked || remaining() == 0;
            if (!end) {
                windowStart += songs;
            } else if (wholeDatabase) {
                done = true;
            } else {
                windowing = false;
                windowStart = 0;
                ++nextFolder;
            }
        } else {
            nextFolder += runFolders;
        }
        if (!wholeDatabase && !windowing && nextFolder >= folders.size())
            done = true;
        // Ask for the next reply at once: MPD makes it while this one is parsed.
        if (!done && !sendNext(0))
            return false;
        if (songs > 0 || (done && pages > 0))
            sink(page, done);
    }
    finishTimings();
    if (*claimed >= 0 && received != *claimed) {
        return failRead(QStringLiteral("MPD reported %1 songs but sent %2; its database may "
                                       "have changed during the load")
                            .arg(*claimed)
                            .arg(received));
    }
    return true;
}

std::optional<ITLibMediaItemList> LibraryReader::readItems(ITLibraryTimings *timings,
                                                           const ITLibPageParsed &pageParsed)
{
    // Receiving and parsing overlap: this thread takes page k+1 from the socket while a
    // second thread parses page k, so the load costs little more than MPD's own time to
    // hand the pages over. Page buffers go back and forth, keeping their memory.
    struct Hand {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<QByteArray> full;
        std::vector<QByteArray> spare;
        bool finished = false; // no more pages will come
        bool lastQueued = false; // the last page is among the full ones
        bool abandoned = false; // the read failed: stop at once
    } hand;

    ITLibMediaItemList items;
    qint64 parseNs = 0;
    std::thread parserThread([&] {
        // Its tables go on a background thread at the end, not in the time to the library.
        auto parser = std::make_unique<Parser>(m_playCounts, m_musicDirectory);
        const auto release
            = qScopeGuard([&parser] { cadra::releaseInBackground(std::move(parser)); });
        QElapsedTimer clock;
        for (;;) {
            QByteArray page;
            bool last = false;
            {
                std::unique_lock lock(hand.mutex);
                hand.changed.wait(
                    lock, [&] { return hand.abandoned || hand.finished || !hand.full.empty(); });
                if (hand.abandoned)
                    return;
                if (hand.full.empty()) {
                    parser->finishAll();
                    return;
                }
                page = std::move(hand.full.front());
                hand.full.pop_front();
                last = hand.full.empty() && hand.lastQueued;
            }
            if (items.isEmpty()) {
                // The list at its final size from the start: growing it by doubling and
                // trimming it at the end would write it three times over. A count no
                // library reaches is not taken on trust.
                constexpr qint64 kMostReserved = qint64(1) << 22;
                const qint64 claimed = m_claimedSongs;
                if (claimed > 0)
                    items.reserve(qsizetype(std::min(claimed, kMostReserved)));
            }
            clock.start();
            const qsizetype from = items.size();
            parser->parsePage(page, items);
            parseNs += clock.nsecsElapsed();
            page.truncate(0);
            {
                std::lock_guard lock(hand.mutex);
                hand.spare.push_back(std::move(page));
            }
            // After the buffer is handed back: the next page may arrive meanwhile. The last
            // reply may hold no songs, and is still told as the last.
            if (pageParsed && (items.size() > from || last))
                pageParsed(items, from, last);
        }
    });
    auto stopParser = [&](bool abandon) {
        {
            std::lock_guard lock(hand.mutex);
            (abandon ? hand.abandoned : hand.finished) = true;
        }
        hand.changed.notify_all();
        parserThread.join();
    };

    const bool ok = sweep(
        [&](QByteArray &page, bool last) {
            std::lock_guard lock(hand.mutex);
            hand.full.push_back(std::move(page));
            hand.lastQueued = last;
            page = QByteArray();
            if (!hand.spare.empty()) {
                page = std::move(hand.spare.back());
                hand.spare.pop_back();
            }
            hand.changed.notify_all();
        },
        timings);
    stopParser(!ok);
    // The reply buffers, some megabytes each.
    cadra::releaseInBackground(std::move(hand.spare));
    if (!ok)
        return std::nullopt;
    if (timings)
        timings->parse = double(parseNs) / 1e9;
    // The list is kept for the program's life: without slack, should it have grown past
    // the count MPD gave.
    if (items.capacity() - items.size() > items.size() / 16)
        items.squeeze();
    return items;
}

bool LibraryReader::receivePagesRaw(ITLibraryTimings *timings)
{
    QElapsedTimer clock;
    clock.start();
    if (!sweep([](QByteArray &, bool) {}, timings))
        return false;
    if (timings)
        timings->receive = double(clock.nsecsElapsed()) / 1e9;
    return true;
}

} // namespace cadra::mpd

std::shared_ptr<ITLibrary>
ITLibrary::libraryWithAPIVersion(const QString &apiVersion, QString *error,
                                 const cadra::mpd::ConnectionSettings &settings,
                                 const ITLibPageParsed &pageParsed)
{
    auto setError = [error](const QString &text) {
        if (error)
            *error = text;
    };
    if (apiVersion != u"1.0") {
        setError(QStringLiteral("unsupported media library API version %1").arg(apiVersion));
        return nullptr;
    }
    QElapsedTimer clock;
    clock.start();
    ITLibraryTimings timings;
    cadra::mpd::Connection connection(settings);
    if (!connection.open()) {
        setError(connection.errorString());
        return nullptr;
    }
    timings.connect = double(clock.nsecsElapsed()) / 1e9;
    cadra::mpd::LibraryReader reader(connection);
    auto failed = [&](const char *step) {
        setError(QStringLiteral("reading the library from MPD at %1 failed (%2): %3")
                     .arg(settings.address(), QLatin1StringView(step), reader.errorString()));
        return nullptr;
    };
    if (!reader.prepare())
        return failed("setup");
    if (!reader.readPlayCounts())
        return failed("play counts");
    auto items = reader.readItems(&timings, pageParsed);
    if (!items)
        return failed("songs");
    // The connection's input buffer, as large as a reply, goes with it in the background.
    connection.close(true);
    auto library
        = std::make_shared<ITLibrary>(settings, std::move(*items), reader.musicDirectory());
    timings.total = double(clock.nsecsElapsed()) / 1e9;
    library->setTimings(timings);
    library->setDatabaseUpdate(reader.databaseUpdate());
    return library;
}
