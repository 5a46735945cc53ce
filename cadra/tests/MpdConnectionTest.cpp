/*
 * Tests the MPD client side: connection settings taken from the environment, argument quoting, and
 * counting reply lines however the bytes arrive. It also covers timing out on a server that never
 * answers, waiting through a full listen queue, and paged reading of a generated database served
 * by a real MPD. ScopedEnv changes environment variables for one case and restores them
 * afterwards. The socket tests build Unix sockets by hand so the kernel's behaviour can be
 * controlled.
 */
#include "cadra/MpdConnection.h"
#include "cadra/LCiTunesPlaylist.h"
#include "cadra/MpdLibraryReader.h"

#include "testsupport/MpdFixture.h"
#include "testsupport/ScriptedServer.h"
#include "tools/SyntheticDatabase.h"

#include <QElapsedTimer>
#include <QSet>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using cadra::mpd::ConnectionSettings;

namespace {

// Sets environment variables for one scope and puts the old values back.
class ScopedEnv {
public:
    // The old value is saved only on the first set of a name, so several sets in one scope still
    // restore the value from before the first. A null value unsets the variable.
    void set(const char *name, const char *value)
    {
        if (!m_saved.contains(name))
            m_saved.insert(name,
                           qEnvironmentVariableIsSet(name)
                               ? std::optional<QByteArray>(qgetenv(name))
                               : std::nullopt);
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    // Each saved name gets its old value back, or is unset again if it was unset before.
    ~ScopedEnv()
    {
        for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it) {
            if (it.value())
                qputenv(it.key().constData(), *it.value());
            else
                qunsetenv(it.key().constData());
        }
    }

private:
    QHash<QByteArray, std::optional<QByteArray>> m_saved;
};

TEST(ConnectionSettings, FollowTheMpdClientConventions)
{
    struct Case {
        const char *host, *port, *timeout;
        QString expectHost;
        unsigned expectPort;
        QString expectPassword;
        int expectTimeoutMs;
        bool unixSocket;
    };
    // A host starting with "/" or "@" is a Unix socket with port 0. Text before "@" is the
    // password, but a leading "@" is not read as an empty password. MPD_TIMEOUT is in seconds, so
    // "3" gives 3000 ms, and the default is 30000. A TCP host without MPD_PORT gets 6600.
    const Case cases[] = {
        { "/tmp/x.sock", nullptr, nullptr, "/tmp/x.sock", 0, "", 30000, true },
        { "secret@/tmp/x.sock", nullptr, "3", "/tmp/x.sock", 0, "secret", 3000, true },
        { "pw@music.example", "7000", nullptr, "music.example", 7000, "pw", 30000, false },
        { "music.example", nullptr, nullptr, "music.example", 6600, "", 30000, false },
        { "@abstract", nullptr, nullptr, "@abstract", 0, "", 30000, true },
    };
    for (const Case &c : cases) {
        // A fresh ScopedEnv per case: null entries in the table really unset the variable, and
        // each case is undone before the next.
        ScopedEnv env;
        env.set("MPD_HOST", c.host);
        env.set("MPD_PORT", c.port);
        env.set("MPD_TIMEOUT", c.timeout);
        const auto s = ConnectionSettings::fromEnvironment();
        EXPECT_EQ(s.host, c.expectHost) << c.host;
        EXPECT_EQ(s.port, c.expectPort) << c.host;
        EXPECT_EQ(s.password, c.expectPassword) << c.host;
        EXPECT_EQ(s.timeoutMs, c.expectTimeoutMs) << c.host;
        EXPECT_EQ(s.isUnixSocket(), c.unixSocket) << c.host;
        // Once MPD_HOST is set there is no fallback to localhost, and address() never shows the
        // password.
        EXPECT_FALSE(s.fallbackToLocalhost) << c.host;
        EXPECT_FALSE(s.address().contains(QStringLiteral("secret"))) << c.host;
    }
    ScopedEnv env;
    env.set("MPD_HOST", nullptr);
    env.set("MPD_PORT", nullptr);
    // With neither variable set, the default is a Unix socket with fallback to localhost allowed.
    const auto defaults = ConnectionSettings::fromEnvironment();
    EXPECT_TRUE(defaults.isUnixSocket());
    EXPECT_TRUE(defaults.fallbackToLocalhost);
}

TEST(Connection, QuotesArguments)
{
    // Quote and backslash each get a backslash and the whole value is wrapped in quotes: a"b\c
    // becomes "a\"b\\c".
    EXPECT_EQ(cadra::mpd::Connection::quote("a\"b\\c"), QByteArray("\"a\\\"b\\\\c\""));
    bool ok = true;
    EXPECT_EQ(cadra::mpd::Connection::commandLine({ "find", "x y" }, &ok),
              QByteArray("find \"x y\""));
    EXPECT_TRUE(ok);
    (void)cadra::mpd::Connection::commandLine({ "find", "x\ny" }, &ok);
    EXPECT_FALSE(ok);
}

TEST(Connection, RawReplyCountsItsLinesHoweverTheBytesArrive)
{
    // Songs' first lines cut at every place by the pieces the reply comes in, a line that
    // only starts like the key, an empty value, and a reply with no lines at all.
    const QByteArray songs = "file: a/1.flac\nTitle: file: no\nfiles: no\nfile:no\n"
                             "file: a/2.flac\nArtist: x\n\nfile: \nfile: b/3.flac\n";
    // In songs, exactly four lines begin with "file: ": both a/ entries, the one with an empty
    // value and b/3. "Title: file: no" has the key mid-line, and "files: no" and "file:no" do not
    // match the key exactly.
    struct Case {
        QByteArray body;
        qsizetype lines;
    };
    // Each piece size reruns every body, so the key and the line ends fall across piece boundaries
    // at many offsets.
    for (const int piece : { 0, 1, 2, 3, 5, 6, 7, 13 }) {
        for (const Case &c : { Case { songs, 4 }, Case { "directory: d\n" + songs, 4 },
                               Case { {}, 0 }, Case { "file: only\n", 1 } }) {
            testsupport::ScriptedServer server(
                [&](const QByteArray &, int) { return std::optional(c.body + "OK\n"); });
            server.setPieceBytes(piece);
            ASSERT_TRUE(server.ok());
            cadra::mpd::Connection connection(server.settings(5000));
            ASSERT_TRUE(connection.open()) << qPrintable(connection.errorString());
            ASSERT_TRUE(connection.sendCommandLine("lsinfo \"a\""));
            QByteArray reply;
            qsizetype lines = -1;
            ASSERT_TRUE(connection.receiveRawReply(reply, "file: ", &lines))
                << qPrintable(connection.errorString());
            EXPECT_EQ(reply, c.body) << "pieces of " << piece;
            EXPECT_EQ(lines, c.lines) << "pieces of " << piece << ": " << c.body.toStdString();
            // The count kept while receiving must equal counting the whole body at once.
            EXPECT_EQ(cadra::mpd::countLinesStartingWith(c.body, "file: "), c.lines);
        }
    }
}

TEST(Connection, SilentServerTimesOut)
{
    // A socket that accepts connections (the kernel's backlog does) but never says a word.
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("silent")));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    // addr is zero-filled, so the copied path stays NUL-terminated as long as it is shorter than
    // sun_path.
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(fd, 4), 0);

    auto settings = ConnectionSettings::unixSocket(dir.filePath(QStringLiteral("silent")));
    settings.timeoutMs = 300;
    cadra::mpd::Connection connection(settings);
    QElapsedTimer clock;
    clock.start();
    // With no greeting arriving, open fails as a Timeout. The 300 ms limit must end it well within
    // 5 seconds, and leave the connection closed.
    EXPECT_FALSE(connection.open());
    EXPECT_EQ(connection.errorKind(), cadra::mpd::ErrorKind::Timeout);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_FALSE(connection.isOpen());
    ::close(fd);
}

TEST(Connection, FullListenQueueIsWaitedFor)
{
    // A server whose listen queue is full: the kernel refuses a non-blocking connect with
    // EAGAIN until the server accepts again. MPD under load is like this for a moment.
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("busy")));
    const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(server, 0);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    // A backlog of 0 and non-blocking clients let the queue fill after a few connects. The loop
    // stops at the first EAGAIN, and the ASSERT below fails if none came in 64 tries.
    ASSERT_EQ(::listen(server, 0), 0);
    std::vector<int> fillers;
    for (int i = 0; i < 64; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ASSERT_GE(fd, 0);
        const int rc = ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        const int err = errno;
        fillers.push_back(fd);
        if (rc < 0 && err == EAGAIN)
            break;
    }
    ASSERT_LT(fillers.size(), 64u) << "the listen queue never filled";

    // The server comes back after a moment and greets everyone.
    std::atomic<bool> done { false };
    std::vector<int> accepted;
    // The server stays away for 150 ms so that open meets EAGAIN first. Its socket is
    // non-blocking, so accept4 returns at once and the loop can see done; every queued client,
    // fillers included, gets a greeting.
    std::thread serving([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        while (!done) {
            const int fd = ::accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            const char greeting[] = "OK MPD 0.23.5\n";
            (void)!::write(fd, greeting, sizeof greeting - 1);
            accepted.push_back(fd);
        }
    });

    auto settings = ConnectionSettings::unixSocket(dir.filePath(QStringLiteral("busy")));
    settings.timeoutMs = 5000;
    cadra::mpd::Connection connection(settings);
    // open must keep retrying through EAGAIN within its 5000 ms limit. The thread is joined before
    // anything else touches accepted.
    const bool opened = connection.open();
    done = true;
    serving.join();
    EXPECT_TRUE(opened) << qPrintable(connection.errorString());
    connection.close();
    for (int fd : fillers)
        ::close(fd);
    for (int fd : accepted)
        ::close(fd);
    ::close(server);
}

TEST(SyntheticDatabase, ServedWithoutAnUpdateAndReadInPages)
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("db"));
    fixtures::SyntheticOptions options;
    // With pages of 50, 503 songs read as ten full pages and a last page of three.
    options.songs = 503;
    options.artists = 7;
    options.albums = 40;
    QString error;
    ASSERT_TRUE(fixtures::writeSyntheticDatabase(db, options, &error)) << qPrintable(error);

    testsupport::MpdFixture mpd(
        { {}, db, QString::fromLatin1(fixtures::metadataToUseSetting()), {}, false, 0 });
    ASSERT_TRUE(mpd.start(&error)) << qPrintable(error);

    cadra::mpd::Connection connection(mpd.settings());
    ASSERT_TRUE(connection.open());
    cadra::mpd::LibraryReader reader(connection, { 50 });
    ASSERT_TRUE(reader.prepare());
    // releaseInputBuffer drops the receive buffer between requests, and the next reads must still
    // get whole pages and whole replies.
    ASSERT_EQ(reader.songCount(), 503);
    // A connection that let its receive buffer go between requests (as a pooled one does)
    // reads whole pages after it.
    connection.releaseInputBuffer();
    const auto items = reader.readItems();
    ASSERT_TRUE(items) << qPrintable(reader.errorString());
    ASSERT_EQ(items->size(), 503);
    connection.releaseInputBuffer();
    const auto stats = connection.command({ "stats" });
    ASSERT_TRUE(stats) << qPrintable(connection.errorString());
    // 503 distinct IDs from 503 items shows no page repeated or lost an item, provided each song's
    // ID differs.
    QSet<std::uint64_t> ids;
    for (const auto &item : *items)
        ids.insert(item->persistentID());
    EXPECT_EQ(ids.size(), 503); // no page overlaps another, none is skipped

    // A full library load from the same server must give the counts the generator was asked for.
    auto library = std::make_shared<LCiTunesPlaylist>(nullptr, mpd.settings());
    ASSERT_TRUE(library->loadFromITunes({})) << qPrintable(library->loadError());
    EXPECT_EQ(library->tracks().size(), 503);
    EXPECT_EQ(library->artists().size(), 7);
    EXPECT_EQ(library->albums().size(), 40);
    EXPECT_EQ(library->ourTracksForPersistentIDs().size(), 503);
}

} // namespace
