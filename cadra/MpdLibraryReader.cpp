#include "MpdLibraryReader.h"

#include "cadra/MpdTimestamp.h"

#include <QCryptographicHash>
#include <QElapsedTimer>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace cadra::mpd {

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
    QCryptographicHash md5(QCryptographicHash::Md5);
    md5.addData(uri);
    const QByteArrayView digest = md5.resultView();
    std::uint64_t id = 0;
    for (int i = 0; i < 8; ++i)
        id = (id << 8) | std::uint8_t(digest[i]);
    return id;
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

QByteArray songPageCommand(qsizetype start, qsizetype count)
{
    return "search \"(base '')\" window " + QByteArray::number(start) + ':'
        + QByteArray::number(start + count);
}

LibraryReader::LibraryReader(Connection &connection, ReadOptions options)
    : m_connection(connection)
    , m_options(options)
{
    if (m_options.pageSize < 1)
        m_options.pageSize = 1;
}

bool LibraryReader::prepare()
{
    // Fewer tags make every page smaller. MPD before 0.21 knows no "tagtypes clear"; then
    // it simply sends them all.
    QList<QByteArray> enable { "tagtypes", "enable" };
    enable += libraryTagTypes();
    if (!m_connection.command({ "tagtypes", "clear" }) || !m_connection.command(enable)) {
        if (!m_connection.isOpen())
            return false;
    }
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

std::optional<qsizetype> LibraryReader::songCount()
{
    auto stats = m_connection.command({ "stats" });
    if (!stats)
        return std::nullopt;
    for (const Pair &p : *stats) {
        if (p.name == "songs")
            return qsizetype(p.value.toLongLong());
    }
    return qsizetype(0);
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

private:
    void finish(const Song &song, ITLibMediaItemList &out);
    std::shared_ptr<const ITLibArtist> artistFor(QByteArrayView name);
    std::shared_ptr<const ITLibAlbum> albumFor(QByteArrayView directory, QByteArrayView title,
                                               std::uint32_t disc);

    const QHash<QByteArray, std::uint32_t> &m_playCounts;
    std::shared_ptr<const QString> m_musicDirectory;
    QCryptographicHash m_md5 { QCryptographicHash::Md5 };
    QHash<QByteArray, std::shared_ptr<const ITLibArtist>> m_artists;
    QByteArray m_lastArtistName;
    std::shared_ptr<const ITLibArtist> m_lastArtist;
    QHash<QByteArray, std::shared_ptr<const ITLibAlbum>> m_albums;
    QByteArray m_lastDirectory;
    QByteArray m_lastAlbumTitle;
    std::uint32_t m_lastDisc = 0;
    std::shared_ptr<const ITLibAlbum> m_lastAlbum;
};

std::shared_ptr<const ITLibArtist> LibraryReader::Parser::artistFor(QByteArrayView name)
{
    if (m_lastArtist && QByteArrayView(m_lastArtistName) == name)
        return m_lastArtist;
    m_lastArtistName = name.toByteArray();
    auto &slot = m_artists[m_lastArtistName];
    if (!slot)
        slot = std::make_shared<const ITLibArtist>(QString::fromUtf8(name));
    m_lastArtist = slot;
    return slot;
}

std::shared_ptr<const ITLibAlbum>
LibraryReader::Parser::albumFor(QByteArrayView directory, QByteArrayView title, std::uint32_t disc)
{
    if (m_lastAlbum && disc == m_lastDisc && QByteArrayView(m_lastDirectory) == directory
        && QByteArrayView(m_lastAlbumTitle) == title)
        return m_lastAlbum;
    m_lastDirectory = directory.toByteArray();
    m_lastAlbumTitle = title.toByteArray();
    m_lastDisc = disc;
    // Folder, title and disc, separated by a byte that cannot occur in MPD's values.
    QByteArray key;
    key.reserve(directory.size() + title.size() + 16);
    key.append(directory).append('\n').append(title).append('\n').append(QByteArray::number(disc));
    auto &slot = m_albums[key];
    if (!slot)
        slot = std::make_shared<const ITLibAlbum>(QString::fromUtf8(title), disc,
                                                  directory.toByteArray(), m_musicDirectory);
    m_lastAlbum = slot;
    return slot;
}

void LibraryReader::Parser::finish(const Song &song, ITLibMediaItemList &out)
{
    if (song.file.isEmpty())
        return;
    const auto *slash
        = static_cast<const char *>(memrchr(song.file.data(), '/', size_t(song.file.size())));
    const QByteArrayView directory
        = slash ? song.file.first(slash - song.file.data()) : QByteArrayView();
    auto album = albumFor(directory, song.hasAlbum ? song.album : QByteArrayView(),
                          song.hasDisc ? numberBeforeSlash(song.disc) : 0);
    auto artist = artistFor(song.hasArtist ? song.artist : QByteArrayView());
    m_md5.reset();
    m_md5.addData(song.file);
    const QByteArrayView digest = m_md5.resultView();
    std::uint64_t id = 0;
    for (int i = 0; i < 8; ++i)
        id = (id << 8) | std::uint8_t(digest[i]);
    const std::uint32_t playCount
        = m_playCounts.isEmpty() ? 0 : m_playCounts.value(song.file.toByteArray(), 0);
    out.append(std::make_shared<const ITLibMediaItem>(
        song.file, song.hasTitle ? song.title : QByteArrayView(), std::move(artist),
        std::move(album), id, song.hasTrack ? numberBeforeSlash(song.track) : 0, playCount,
        song.hasDate ? yearFromDate(song.date) : 0, mpdTimestampSeconds(song.lastModified)));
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
}

std::optional<ITLibMediaItemList> LibraryReader::readItems(ITLibraryTimings *timings)
{
    const auto total = songCount();
    if (!total)
        return std::nullopt;
    const qsizetype pageSize = m_options.pageSize;
    const qsizetype pages = (*total + pageSize - 1) / pageSize;

    // Receiving and parsing overlap: this thread takes page k+1 from the socket while a
    // second thread parses page k, so the load costs little more than MPD's own time to
    // hand the pages over. Page buffers go back and forth, keeping their memory.
    struct Hand {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<QByteArray> full;
        std::vector<QByteArray> spare;
        bool finished = false; // no more pages will come
        bool abandoned = false; // the read failed: stop at once
    } hand;

    ITLibMediaItemList items;
    items.reserve(*total);
    qint64 parseNs = 0;
    std::thread parserThread([&] {
        Parser parser(m_playCounts, m_musicDirectory);
        QElapsedTimer clock;
        for (;;) {
            QByteArray page;
            {
                std::unique_lock lock(hand.mutex);
                hand.changed.wait(
                    lock, [&] { return hand.abandoned || hand.finished || !hand.full.empty(); });
                if (hand.abandoned || hand.full.empty())
                    return;
                page = std::move(hand.full.front());
                hand.full.pop_front();
            }
            clock.start();
            parser.parsePage(page, items);
            parseNs += clock.nsecsElapsed();
            page.truncate(0);
            std::lock_guard lock(hand.mutex);
            hand.spare.push_back(std::move(page));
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

    QElapsedTimer clock;
    qint64 receiveNs = 0;
    qsizetype bytes = 0;
    if (pages > 0 && !m_connection.sendCommandLine(songPageCommand(0, pageSize))) {
        stopParser(true);
        return std::nullopt;
    }
    for (qsizetype k = 0; k < pages; ++k) {
        QByteArray page;
        {
            std::lock_guard lock(hand.mutex);
            if (!hand.spare.empty()) {
                page = std::move(hand.spare.back());
                hand.spare.pop_back();
            }
        }
        clock.start();
        if (!m_connection.receiveRawReply(page)) {
            stopParser(true);
            return std::nullopt;
        }
        receiveNs += clock.nsecsElapsed();
        bytes += page.size();
        // Ask for the next page at once: MPD makes it while this one is parsed.
        if (k + 1 < pages
            && !m_connection.sendCommandLine(songPageCommand((k + 1) * pageSize, pageSize))) {
            stopParser(true);
            return std::nullopt;
        }
        {
            std::lock_guard lock(hand.mutex);
            hand.full.push_back(std::move(page));
        }
        hand.changed.notify_all();
    }
    stopParser(false);

    if (timings) {
        timings->receive = double(receiveNs) / 1e9;
        timings->parse = double(parseNs) / 1e9;
        timings->pages = int(pages);
        timings->bytes = bytes;
    }
    return items;
}

bool LibraryReader::receivePagesRaw(qsizetype songCount, ITLibraryTimings *timings)
{
    const qsizetype pageSize = m_options.pageSize;
    const qsizetype pages = (songCount + pageSize - 1) / pageSize;
    QByteArray page;
    qsizetype bytes = 0;
    QElapsedTimer clock;
    clock.start();
    for (qsizetype k = 0; k < pages; ++k) {
        if (!m_connection.sendCommandLine(songPageCommand(k * pageSize, pageSize))
            || !m_connection.receiveRawReply(page))
            return false;
        bytes += page.size();
    }
    if (timings) {
        timings->receive = double(clock.nsecsElapsed()) / 1e9;
        timings->pages = int(pages);
        timings->bytes = bytes;
    }
    return true;
}

} // namespace cadra::mpd

std::shared_ptr<ITLibrary>
ITLibrary::libraryWithAPIVersion(const QString &apiVersion, QString *error,
                                 const cadra::mpd::ConnectionSettings &settings)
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
                     .arg(settings.address(), QLatin1StringView(step), connection.errorString()));
        return nullptr;
    };
    if (!reader.prepare())
        return failed("setup");
    if (!reader.readPlayCounts())
        return failed("play counts");
    auto items = reader.readItems(&timings);
    if (!items)
        return failed("songs");
    connection.close();
    auto library
        = std::make_shared<ITLibrary>(settings, std::move(*items), reader.musicDirectory());
    timings.total = double(clock.nsecsElapsed()) / 1e9;
    library->setTimings(timings);
    return library;
}
