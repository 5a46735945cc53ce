// Reading the library in pages that fit: a scripted server that drops the client when a
// reply passes a byte budget or that lies about its size, and a real MPD with long tags and
// a small output buffer.

#include "cadra/LCiTunesPlaylist.h"
#include "cadra/MpdConnection.h"
#include "cadra/MpdLibraryReader.h"

#include "testsupport/MpdFixture.h"
#include "testsupport/ScriptedServer.h"
#include "tools/SyntheticDatabase.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>

using cadra::mpd::ConnectionSettings;
using cadra::mpd::LibraryReader;
using cadra::mpd::ReadOptions;

namespace {

// A server speaking just enough of MPD's protocol for a library read, one client at a
// time. `songsLine` is what "stats" says; `songAt` gives the song at a position or an empty
// array past the end, in database order, each in the folder its path names; a reply larger
// than `budget` bytes makes it close the connection, as MPD does when its output buffer
// overflows. `gone` names a folder that is listed but no longer there when it is read.
class ScriptedServer {
public:
    struct Script {
        QByteArray songsLine;
        std::function<QByteArray(qint64 position)> songAt;
        qsizetype budget = 0; // 0: no limit
        QByteArray gone = {};
    };

    explicit ScriptedServer(Script script)
        : m_script(std::move(script))
        , m_server([this](const QByteArray &line, int index) { return reply(line, index); })
    {
    }

    [[nodiscard]] bool listening() const { return m_server.ok(); }
    [[nodiscard]] ConnectionSettings settings() const { return m_server.settings(5000); }
    [[nodiscard]] int connections() const { return m_server.connections(); }
    [[nodiscard]] int pageRequests() const { return m_pageRequests; }
    // The folders searches named (the whole database not counted).
    [[nodiscard]] qsizetype foldersSearched() const
    {
        std::lock_guard lock(m_mutex);
        return m_foldersSearched.size();
    }
    [[nodiscard]] int droppedReplies() const { return m_dropped; }

private:
    static QByteArray fileOf(const QByteArray &song) { return song.mid(6, song.indexOf('\n') - 6); }
    // Whether the file is in `folder` or below it; everything is in the top folder ("").
    static bool inFolder(const QByteArray &file, const QByteArray &folder)
    {
        return folder.isEmpty()
            || (file.startsWith(folder) && file.size() > folder.size()
                && file[folder.size()] == '/');
    }
    // The reply without its closing "OK"; nullopt for an error, with `ack` set.
    std::optional<QByteArray> answer(const QByteArray &line, QByteArray &ack)
    {
        if (line == "stats")
            return m_script.songsLine + "db_update: 1700000000\n";
        if (line.startsWith("lsinfo \"")) {
            // lsinfo "FOLDER": its own songs, then its subfolders; no escapes needed here.
            const QByteArray folder = line.mid(8, line.size() - 9);
            const qsizetype prefix = folder.isEmpty() ? 0 : folder.size() + 1;
            QByteArray listing;
            QList<QByteArray> folders;
            for (qint64 i = 0;; ++i) {
                const QByteArray song = m_script.songAt(i);
                if (song.isEmpty())
                    break;
                const QByteArray file = fileOf(song);
                if (!inFolder(file, folder))
                    continue;
                const qsizetype slash = file.indexOf('/', prefix);
                if (slash < 0)
                    listing += song;
                else if (!folders.contains(file.left(slash)))
                    folders.append(file.left(slash));
            }
            for (const QByteArray &sub : folders)
                listing += "directory: " + sub + "\nLast-Modified: 2024-01-01T00:00:00Z\n";
            if (!m_script.gone.isEmpty() && folder.isEmpty())
                listing += "directory: " + m_script.gone + '\n';
            return listing;
        }
        if (line.startsWith("search ")) {
            ++m_pageRequests;
            // search "(base 'FOLDER')" [window A:B]; these folders need no escapes.
            const qsizetype open = line.indexOf("(base '") + 7;
            const QByteArray folder = line.mid(open, line.indexOf("')", open) - open);
            if (!folder.isEmpty()) {
                std::lock_guard lock(m_mutex);
                m_foldersSearched.insert(folder);
            }
            if (!m_script.gone.isEmpty() && folder == m_script.gone) {
                ack = "ACK [50@0] {search} No such directory\n";
                return std::nullopt;
            }
            qint64 from = 0;
            qint64 to = std::numeric_limits<qint64>::max();
            if (const qsizetype w = line.indexOf(" window "); w >= 0) {
                const QByteArray window = line.mid(w + 8);
                from = window.left(window.indexOf(':')).toLongLong();
                to = window.mid(window.indexOf(':') + 1).toLongLong();
            }
            QByteArray page;
            qint64 position = 0;
            for (qint64 i = 0; position < to; ++i) {
                const QByteArray song = m_script.songAt(i);
                if (song.isEmpty())
                    break;
                if (!inFolder(fileOf(song), folder))
                    continue;
                if (position++ >= from)
                    page += song;
            }
            return page;
        }
        if (line.startsWith("sticker") || line == "config") {
            ack = "ACK [5@0] {" + line.left(line.indexOf(' ')) + "} unknown command\n";
            return std::nullopt;
        }
        return QByteArray();
    }

    std::optional<QByteArray> reply(const QByteArray &line, int index)
    {
        if (index == 0) {
            m_list.reset();
            m_skipping = false;
        }
        if (m_skipping) {
            // MPD leaves the rest of a list that failed unanswered.
            m_skipping = line != "command_list_end";
            return QByteArray();
        }
        if (line == "command_list_begin") {
            m_list = QByteArray();
            return QByteArray();
        }
        const bool ending = m_list && line == "command_list_end";
        QByteArray ack;
        std::optional<QByteArray> out;
        if (ending) {
            out = std::exchange(m_list, std::nullopt);
        } else {
            out = answer(line, ack);
            if (m_list) {
                // Inside a list nothing is sent before its end; an error ends the list.
                if (!out) {
                    m_list.reset();
                    m_skipping = true;
                    return ack;
                }
                *m_list += *out;
                return QByteArray();
            }
            if (!out)
                return ack;
        }
        if (m_script.budget > 0 && out->size() > m_script.budget) {
            ++m_dropped;
            return std::nullopt; // "Output buffer is full": MPD drops the client
        }
        return *out + "OK\n";
    }

    Script m_script;
    std::optional<QByteArray> m_list; // the command list being answered
    bool m_skipping = false; // in a command list that failed
    std::atomic<int> m_pageRequests { 0 };
    mutable std::mutex m_mutex;
    QSet<QByteArray> m_foldersSearched;
    std::atomic<int> m_dropped { 0 };
    // Last: its thread calls reply(), so it goes first.
    testsupport::ScriptedServer m_server;
};

// Song i of a library whose songs take about `bytes` bytes each (long titles).
QByteArray longSong(qint64 i, qsizetype bytes)
{
    const QByteArray n = QByteArray::number(i).rightJustified(5, '0');
    QByteArray title = "Work " + n + " in D minor";
    while (title.size() < bytes - 80)
        title += " - Allegro ma non troppo";
    return "file: Composer " + QByteArray::number(i / 40) + "/Album/" + n + ".flac\nTitle: " + title
        + "\nArtist: Composer " + QByteArray::number(i / 40) + "\nAlbum: Album "
        + QByteArray::number(i / 10) + "\nTrack: " + QByteArray::number(i % 10 + 1) + '\n';
}

std::optional<ITLibMediaItemList> readAll(const ConnectionSettings &settings, ReadOptions options,
                                          QString *error, ITLibraryTimings *timings = nullptr)
{
    cadra::mpd::Connection connection(settings);
    if (!connection.open()) {
        *error = connection.errorString();
        return std::nullopt;
    }
    LibraryReader reader(connection, options);
    if (!reader.prepare()) {
        *error = reader.errorString();
        return std::nullopt;
    }
    auto items = reader.readItems(timings);
    if (!items)
        *error = reader.errorString();
    return items;
}

void expectSameItems(const ITLibMediaItemList &a, const ITLibMediaItemList &b)
{
    ASSERT_EQ(a.size(), b.size());
    for (qsizetype i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i]->uriUtf8(), b[i]->uriUtf8()) << i;
        EXPECT_EQ(a[i]->title(), b[i]->title()) << i;
        EXPECT_EQ(a[i]->artistName(), b[i]->artistName()) << i;
        EXPECT_EQ(a[i]->albumTitle(), b[i]->albumTitle()) << i;
        EXPECT_EQ(a[i]->trackNumber(), b[i]->trackNumber()) << i;
    }
}

TEST(LibraryPaging, PageSizeFollowsTheBytesASongTakes)
{
    // 4 MiB at 1,000 bytes a song is about 4,194 songs; never fewer than one, never more
    // than the database has left.
    EXPECT_EQ(cadra::mpd::songsForBudget(4 << 20, 1000.0, -1), 4194);
    EXPECT_EQ(cadra::mpd::songsForBudget(4 << 20, 1000.0, 100), 100);
    EXPECT_EQ(cadra::mpd::songsForBudget(1024, 1e9, -1), 1);
    EXPECT_EQ(cadra::mpd::songsForBudget(1 << 20, 100.0, 0), 0);

    // Folders are named one by one while that costs MPD less than walking the database for
    // every page: a few thousand artist folders, not tens of thousands side by side.
    struct Choice {
        qsizetype folders;
        qint64 songs;
        bool byFolder;
    };
    for (const Choice &c :
         { Choice { 1, 1000000, true }, Choice { 250, 25000, true }, Choice { 1000, 100000, true },
           Choice { 2000, 200000, true }, Choice { 20000, 200000, false },
           Choice { 300, 300, false }, Choice { 500, -1, true }, Choice { 5000, -1, false } }) {
        EXPECT_EQ(cadra::mpd::foldersCheaperThanWindows(c.folders, c.songs, 4 << 20), c.byFolder)
            << c.folders << " folders, " << c.songs << " songs";
    }

    EXPECT_EQ(cadra::mpd::countSongsInPage(""), 0);
    EXPECT_EQ(cadra::mpd::countSongsInPage("file: a\nTitle: file: x\n"), 1);
    EXPECT_EQ(cadra::mpd::countSongsInPage("directory: d\nfile: a\nfile: b\n"), 2);

    // The count looks at the page in blocks: songs at every place relative to a block, a
    // key cut short by the page's end, and lines that only start like the key.
    const auto slowCount = [](const QByteArray &page) {
        qsizetype n = page.startsWith("file: ") ? 1 : 0;
        for (qsizetype at = page.indexOf("\nfile: "); at >= 0;
             at = page.indexOf("\nfile: ", at + 1))
            ++n;
        return n;
    };
    for (int shift = 0; shift < 40; ++shift) {
        QByteArray page(shift, 'x');
        page += "\nfile: a\nfiles: b\nfile:c\n\nfile: \nf\nfile: d\nTitle: t\n";
        for (int i = 0; i < shift; ++i)
            page += "file: " + QByteArray(i % 7, 'y') + '\n';
        for (const QByteArray &ending : { QByteArray(), QByteArray("\n"), QByteArray("\nf"),
                                          QByteArray("\nfile:"), QByteArray("\nfile: ") }) {
            const QByteArray whole = page + ending;
            EXPECT_EQ(cadra::mpd::countSongsInPage(whole), slowCount(whole))
                << "shift " << shift << ", ending \"" << ending.toStdString() << '"';
            EXPECT_EQ(cadra::mpd::countSongsInPage(whole.sliced(shift)),
                      slowCount(whole.sliced(shift)))
                << "from the first line break, shift " << shift;
        }
    }
}

TEST(LibraryPaging, ServerThatDropsLargeRepliesStillGivesTheWholeLibrary)
{
    constexpr qint64 kSongs = 300;
    ScriptedServer server({ "songs: " + QByteArray::number(kSongs) + '\n',
                            [](qint64 i) { return i < kSongs ? longSong(i, 1000) : QByteArray(); },
                            64 * 1024 });
    ASSERT_TRUE(server.listening());
    QString error;
    ITLibraryTimings timings;
    const auto items = readAll(server.settings(), {}, &error, &timings);
    ASSERT_TRUE(items) << qPrintable(error);
    EXPECT_GT(server.droppedReplies(), 0); // the first, too large page was dropped
    EXPECT_GT(server.connections(), 1);

    // Every song once, in order, the same as a read in pages far inside the budget.
    ScriptedServer small({ "songs: " + QByteArray::number(kSongs) + '\n',
                           [](qint64 i) { return i < kSongs ? longSong(i, 1000) : QByteArray(); },
                           0 });
    const auto expected = readAll(small.settings(), { 10 }, &error);
    ASSERT_TRUE(expected) << qPrintable(error);
    ASSERT_EQ(expected->size(), kSongs);
    expectSameItems(*items, *expected);
    EXPECT_EQ(timings.bytes, [&] {
        qsizetype n = 0;
        for (qint64 i = 0; i < kSongs; ++i)
            n += longSong(i, 1000).size();
        return n;
    }());

    // Later pages start inside the learned size: far fewer drops than pages.
    EXPECT_LT(server.droppedReplies(), timings.pages);
}

TEST(LibraryPaging, SongLargerThanTheServersBufferEndsInAClearError)
{
    ScriptedServer server(
        { "songs: 20\n",
          [](qint64 i) { return i < 20 ? longSong(i, i == 12 ? 40000 : 300) : QByteArray(); },
          16 * 1024 });
    ASSERT_TRUE(server.listening());
    QString error;
    EXPECT_FALSE(readAll(server.settings(), {}, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("song 13"))) << qPrintable(error);
    EXPECT_TRUE(error.contains(QStringLiteral("output buffer"))) << qPrintable(error);
}

TEST(LibraryPaging, ServerThatLiesAboutItsSizeEndsInAnErrorAtOnce)
{
    struct Case {
        const char *name;
        QByteArray songsLine;
        qint64 songsServed;
        const char *error;
        int maxPageRequests;
    };
    const Case cases[] = {
        { "2^62 songs", "songs: 4611686018427387904\n", 0, "impossible number", 0 },
        { "INT64_MAX", "songs: 9223372036854775807\n", 5, "impossible number", 0 },
        { "beyond 64 bits", "songs: 99999999999999999999999\n", 5, "impossible number", 0 },
        { "negative", "songs: -3\n", 5, "impossible number", 0 },
        // A count the pages never reach: the first short or empty page ends the read.
        { "a million, none sent", "songs: 1000000\n", 0, "reported 1000000 songs but sent 0", 1 },
        { "fifty, 45 sent", "songs: 50\n", 45, "reported 50 songs but sent 45", 2 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 served = c.songsServed;
        ScriptedServer server(
            { c.songsLine,
              [served](qint64 i) { return i < served ? longSong(i, 200) : QByteArray(); }, 0 });
        ASSERT_TRUE(server.listening());
        QString error;
        EXPECT_FALSE(readAll(server.settings(), {}, &error));
        EXPECT_TRUE(error.contains(QLatin1StringView(c.error))) << qPrintable(error);
        EXPECT_LE(server.pageRequests(), c.maxPageRequests);

        // The whole load reports the same error and keeps nothing.
        auto library = std::make_shared<LCiTunesPlaylist>(nullptr, server.settings());
        EXPECT_FALSE(library->loadFromITunes({}));
        EXPECT_TRUE(library->loadError().contains(QLatin1StringView(c.error)))
            << qPrintable(library->loadError());
        EXPECT_TRUE(library->tracks().isEmpty());
    }
}

// A library of folders of any size: songs directly in the top folder, one folder far
// larger than a reply may be, and small ones.
QByteArray mixedSong(qint64 i)
{
    const QByteArray n = QByteArray::number(i).rightJustified(4, '0');
    QByteArray folder;
    if (i < 3)
        folder = {};
    else if (i < 250)
        folder = "Big/CD" + QByteArray::number(i / 100) + '/';
    else
        folder = "Small " + QByteArray::number(i / 7) + "/";
    return "file: " + folder + n + ".flac\nTitle: " + QByteArray(900, 'a' + char(i % 26))
        + "\nArtist: Artist " + QByteArray::number(i / 20) + "\nAlbum: Album "
        + QByteArray::number(i / 10) + '\n';
}

TEST(LibraryPaging, FoldersOfEverySizeArriveWholeAndInDatabaseOrder)
{
    constexpr qint64 kSongs = 400;
    const auto songAt = [](qint64 i) { return i < kSongs ? mixedSong(i) : QByteArray(); };
    ScriptedServer server({ "songs: 400\n", songAt, 48 * 1024 });
    ASSERT_TRUE(server.listening());

    cadra::mpd::Connection connection(server.settings());
    ASSERT_TRUE(connection.open());
    LibraryReader reader(connection);
    ASSERT_TRUE(reader.prepare());
    // Every page is told once, in order, and only the final one as the last.
    qsizetype told = 0;
    int lasts = 0;
    bool lastWasFinal = true;
    const auto items
        = reader.readItems(nullptr, [&](const ITLibMediaItemList &list, qsizetype from, bool last) {
              EXPECT_EQ(from, told);
              told = list.size();
              lastWasFinal = lasts == 0;
              lasts += last ? 1 : 0;
          });
    ASSERT_TRUE(items) << qPrintable(reader.errorString());
    EXPECT_EQ(told, kSongs);
    EXPECT_EQ(lasts, 1);
    EXPECT_TRUE(lastWasFinal);
    EXPECT_GT(server.droppedReplies(), 0); // "Big" does not fit in one reply

    // The same songs in the same order as windows of one search of the whole database.
    ScriptedServer plain({ "songs: 400\n", songAt, 0 });
    QString error;
    const auto expected = readAll(plain.settings(), { 9 }, &error);
    ASSERT_TRUE(expected) << qPrintable(error);
    ASSERT_EQ(expected->size(), kSongs);
    expectSameItems(*items, *expected);
    EXPECT_EQ(items->front()->uriUtf8(), "0000.flac");
}

TEST(LibraryPaging, ManyFoldersSideBySideAreReadInWindows)
{
    // A folder per song, at the top or inside one folder too large for a reply: naming them
    // one by one would cost MPD more than windows, and the read is whole either way.
    struct Case {
        const char *name;
        QByteArray prefix;
        qsizetype foldersSearched;
    };
    for (const Case &c : { Case { "at the top", "", 0 }, Case { "inside one", "Music/", 1 } }) {
        SCOPED_TRACE(c.name);
        const QByteArray prefix = c.prefix;
        const auto songAt = [prefix](qint64 i) {
            if (i >= 300)
                return QByteArray();
            QByteArray song = longSong(i, 1000);
            const QByteArray file = "file: " + prefix + "F" + QByteArray::number(i) + '/';
            return song.replace("file: ", file);
        };
        ScriptedServer server({ "songs: 300\n", songAt, 64 * 1024 });
        ASSERT_TRUE(server.listening());
        QString error;
        const auto items = readAll(server.settings(), {}, &error);
        ASSERT_TRUE(items) << qPrintable(error);
        EXPECT_EQ(server.foldersSearched(), c.foldersSearched);
        ScriptedServer plain({ "songs: 300\n", songAt, 0 });
        const auto expected = readAll(plain.settings(), { 11 }, &error);
        ASSERT_TRUE(expected) << qPrintable(error);
        ASSERT_EQ(expected->size(), 300);
        expectSameItems(*items, *expected);
    }
}

TEST(LibraryPaging, DatabaseThatIsEmptyOrChangesUnderTheRead)
{
    {
        SCOPED_TRACE("empty");
        ScriptedServer server({ "songs: 0\n", [](qint64) { return QByteArray(); }, 0 });
        ASSERT_TRUE(server.listening());
        QString error;
        const auto items = readAll(server.settings(), {}, &error);
        ASSERT_TRUE(items) << qPrintable(error);
        EXPECT_TRUE(items->isEmpty());
        EXPECT_EQ(server.pageRequests(), 0);
    }
    {
        // A folder listed and then removed before it is read: the read fails, with
        // nothing of it passed off as the library, whether it comes alone or in a list.
        SCOPED_TRACE("folder gone");
        ScriptedServer server({ "songs: 400\n",
                                [](qint64 i) { return i < 400 ? mixedSong(i) : QByteArray(); }, 0,
                                "Zz Removed" });
        ASSERT_TRUE(server.listening());
        QString error;
        EXPECT_FALSE(readAll(server.settings(), {}, &error));
        EXPECT_TRUE(error.contains(QStringLiteral("changed during the load"))) << qPrintable(error);
        auto library = std::make_shared<LCiTunesPlaylist>(nullptr, server.settings());
        EXPECT_FALSE(library->loadFromITunes({}));
        EXPECT_TRUE(library->tracks().isEmpty());
    }
    {
        // More songs than MPD said: stopped as soon as it is plain.
        SCOPED_TRACE("more than said");
        ScriptedServer server(
            { "songs: 390\n", [](qint64 i) { return i < 400 ? mixedSong(i) : QByteArray(); }, 0 });
        ASSERT_TRUE(server.listening());
        QString error;
        EXPECT_FALSE(readAll(server.settings(), {}, &error));
        EXPECT_TRUE(error.contains(QStringLiteral("reported 390 songs but sent")))
            << qPrintable(error);
    }
}

// An MPD database file with songs directly in the top folder (written after its folders,
// as nothing says they come first), folders with quotes, backslashes and non-ASCII in their
// names, nesting, an empty folder, a playlist, a folder with more songs of its own than
// MPD's output buffer holds, and one whose subfolders together are more than it holds.
QByteArray awkwardDatabase()
{
    QByteArray db = "info_begin\nformat: 2\nmpd_version: 0.23.12\nfs_charset: UTF-8\n";
    for (const QByteArray &tag : fixtures::syntheticTagNames())
        db += "tag: " + tag + '\n';
    db += "info_end\n";
    int n = 0;
    const auto song = [&n](const QByteArray &name, int titleBytes) -> QByteArray {
        ++n;
        return "song_begin: " + name + "\nTime: 200.000000\nTitle: Song " + QByteArray::number(n)
            + ' ' + QByteArray(titleBytes, 'x') + "\nArtist: Artist " + QByteArray::number(n % 7)
            + "\nAlbum: Album " + QByteArray::number(n / 9)
            + "\nTrack: " + QByteArray::number(n % 12 + 1) + "\nmtime: 1700000000\nsong_end\n";
    };
    const auto folder
        = [](const QByteArray &name, const QByteArray &path, const QByteArray &content) {
              QByteArray out = "directory: ";
              out.append(name).append("\nmtime: 1700000000\nbegin: ").append(path).append('\n');
              out.append(content).append("end: ").append(path).append('\n');
              return out;
          };
    QByteArray big;
    for (int i = 0; i < 80; ++i)
        big += song("big " + QByteArray::number(i) + ".flac", 2000);
    QByteArray disc2;
    for (int i = 0; i < 50; ++i)
        disc2 += song("b2 " + QByteArray::number(i) + ".flac", 2000);
    big = folder("Disc 2", "A Big One/Disc 2", disc2) + big;
    db += folder("A Big One", "A Big One", big);
    db += folder("Empty", "Empty", {});
    QByteArray wrapper;
    for (int f = 1; f <= 3; ++f) {
        const QByteArray name = "X" + QByteArray::number(f);
        QByteArray songs;
        for (int i = 0; i < 30; ++i)
            songs += song(QByteArray::number(i) + ".flac", 2000);
        wrapper += folder(name, "Wrapper/" + name, songs);
    }
    db += folder("Wrapper", "Wrapper", wrapper);
    const QByteArray odd[] = { "It's \"Quoted\" \\ Back", QStringLiteral("Ünïcöde").toUtf8() };
    for (const QByteArray &name : odd) {
        const QByteArray inner = folder("Inner 'One'", name + "/Inner 'One'",
                                        song("i1.flac", 50) + song("i2.flac", 50));
        db += folder(name, name, inner + song("o1.flac", 50) + song("o2.flac", 50));
    }
    for (int f = 0; f < 40; ++f) {
        const QByteArray name = "Small " + QByteArray::number(f).rightJustified(2, '0');
        db += folder(name, name, song("1.flac", 100) + song("2.flac", 100) + song("3.flac", 100));
    }
    db += song("root b.flac", 30) + song("root a.flac", 30);
    db += "playlist_begin: list.m3u\nmtime: 1700000000\nplaylist_end\n";
    return db;
}

TEST(LibraryPaging, FoldersOfARealMpdReadAsOneSearchWould)
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("db"));
    {
        QFile file(db);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_GT(file.write(awkwardDatabase()), 0);
    }
    testsupport::MpdFixture::Options mpdOptions;
    mpdOptions.databaseFile = db;
    mpdOptions.metadataToUse = QString::fromLatin1(fixtures::metadataToUseSetting());
    mpdOptions.stickers = false;
    // "A Big One" has about 170 KB of its own songs, "Wrapper" 190 KB in three subfolders.
    mpdOptions.maxOutputBufferKiB = 128;
    testsupport::MpdFixture mpd(mpdOptions);
    QString error;
    ASSERT_TRUE(mpd.start(&error)) << qPrintable(error);

    ITLibraryTimings timings, rawTimings;
    cadra::mpd::Connection connection(mpd.settings());
    ASSERT_TRUE(connection.open());
    LibraryReader reader(connection);
    ASSERT_TRUE(reader.prepare());
    const auto items = reader.readItems(&timings);
    ASSERT_TRUE(items) << qPrintable(reader.errorString()) << qPrintable(mpd.log());
    constexpr qsizetype kSongs = 80 + 50 + 3 * 30 + 2 * 4 + 40 * 3 + 2;
    ASSERT_EQ(items->size(), kSongs);

    const auto expected = readAll(mpd.settings(), { 7 }, &error);
    ASSERT_TRUE(expected) << qPrintable(error);
    ASSERT_EQ(expected->size(), kSongs);
    expectSameItems(*items, *expected);
    // The songs directly in the top folder lead, the playlist is no song, and the names
    // that need quoting were found.
    EXPECT_TRUE(items->front()->uriUtf8().startsWith("root "));
    qsizetype quoted = 0;
    for (const auto &item : *items)
        quoted += item->uriUtf8().startsWith("It's \"Quoted\" \\ Back/") ? 1 : 0;
    EXPECT_EQ(quoted, 4);
    for (const auto &item : *items)
        EXPECT_FALSE(item->uriUtf8().endsWith(".m3u"));

    // The benchmark's floor makes the same requests and receives the same bytes.
    ASSERT_TRUE(reader.receivePagesRaw(&rawTimings)) << qPrintable(reader.errorString());
    EXPECT_EQ(rawTimings.bytes, timings.bytes);
    EXPECT_EQ(rawTimings.pages, timings.pages);
}

TEST(LibraryPaging, LongTagsLoadFromARealMpdWithASmallOutputBuffer)
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("db"));
    fixtures::SyntheticOptions options;
    options.songs = 400;
    options.artists = 8;
    options.albums = 40;
    options.songBytes = 4000;
    QString error;
    ASSERT_TRUE(fixtures::writeSyntheticDatabase(db, options, &error)) << qPrintable(error);
    testsupport::MpdFixture::Options mpdOptions;
    mpdOptions.databaseFile = db;
    mpdOptions.metadataToUse = QString::fromLatin1(fixtures::metadataToUseSetting());
    mpdOptions.stickers = false;
    mpdOptions.maxOutputBufferKiB = 256; // 400 songs of 4 KB are 1.6 MB
    testsupport::MpdFixture mpd(mpdOptions);
    ASSERT_TRUE(mpd.start(&error)) << qPrintable(error);

    // The fixture does what it is for: a page of this library is more than MPD will hold,
    // and a read that may not shrink its pages fails.
    ReadOptions noRetry;
    noRetry.maxReconnects = 0;
    EXPECT_FALSE(readAll(mpd.settings(), noRetry, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("kept closing"))) << qPrintable(error);

    ITLibraryTimings timings;
    const auto items = readAll(mpd.settings(), {}, &error, &timings);
    ASSERT_TRUE(items) << qPrintable(error) << qPrintable(mpd.log());
    EXPECT_GT(timings.bytes, 400 * 3900);
    const auto expected = readAll(mpd.settings(), { 5 }, &error);
    ASSERT_TRUE(expected) << qPrintable(error);
    ASSERT_EQ(expected->size(), 400);
    expectSameItems(*items, *expected);
    EXPECT_GE(items->front()->title().size(), 3700);

    auto library = std::make_shared<LCiTunesPlaylist>(nullptr, mpd.settings());
    ASSERT_TRUE(library->loadFromITunes({})) << qPrintable(library->loadError());
    EXPECT_EQ(library->tracks().size(), 400);
    EXPECT_EQ(library->albums().size(), 40);
}

} // namespace
