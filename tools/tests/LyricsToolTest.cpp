// `quiven-library lyrics` against a private MPD on a library whose tracks carry words in
// their tags and beside them, with the web sources pointed at a server of the test's own;
// and MPD's position in the playing song, which timed words follow.

#include "cadra/LyricsText.h"
#include "cadra/MpdLibraryReader.h"
#include "cadra/MpdPlaybackPosition.h"
#include "cadra/MpdPlayer.h"
#include "testsupport/MpdFixture.h"
#include "testsupport/TestHttpServer.h"
#include "tools/FixtureLibrary.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Polls the condition while letting this thread's event loop run for up to 20 ms per pass, so
// objects living on this thread, such as the test server, get serviced. After the timeout it
// checks once more, so a condition that came true at the deadline still passes.
bool waitFor(const std::function<bool()> &condition, int timeoutMs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // The short sleep after each event pass keeps the loop from spinning flat out.
        QThread::msleep(5);
    }
    return true;
}

class LyricsTool : public ::testing::Test {
protected:
    // The library and MPD are built once for the whole suite, so every test shares them, and a
    // later test sees whatever playback state an earlier one left behind.
    static void SetUpTestSuite()
    {
        s_music = std::make_unique<QTemporaryDir>();
        fixtures::FixtureOptions options;
        // Awkward cases off and lyrics on give the plan whose album and track indexes the tests
        // rely on; for example, album 0 track 1 carries timed words in its tags.
        options.awkwardCases = false;
        options.lyrics = true;
        s_plan = fixtures::planFixtureLibrary(options);
        QString error;
        ASSERT_TRUE(fixtures::writeFixtureLibrary(s_music->path(), s_plan, &error))
            << qPrintable(error);
        testsupport::MpdFixture::Options mpd;
        mpd.musicDirectory = s_music->path();
        mpd.stickers = false;
        s_mpd = std::make_unique<testsupport::MpdFixture>(mpd);
        ASSERT_TRUE(s_mpd->start(&error)) << qPrintable(error);
    }
    static void TearDownTestSuite()
    {
        // MPD is stopped before its music folder is deleted.
        s_mpd.reset();
        s_music.reset();
    }

    // The persistent identifier and the title of track `track` (from 0) of album `album`.
    static QString idOf(int album, int track)
    {
        // The id is computed from the URI as MPD names it, folder + '/' + file name relative to
        // the music root, so it matches what the tool looks up without asking MPD.
        const fixtures::FixtureAlbum &a = s_plan.at(album);
        const QByteArray uri = (a.folder + u'/' + a.tracks.at(track).fileName).toUtf8();
        return cadra::mpd::persistentIDString(cadra::mpd::persistentIDForUri(uri));
    }
    static QString titleOf(int album, int track)
    {
        return QString::fromUtf8(*s_plan.at(album).tracks.at(track).title);
    }

    struct Run {
        int exitCode = -1;
        QByteArray out, err;
    };
    // Runs the tool while this thread's event loop serves the test's server.
    Run run(const QStringList &args)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MPD_HOST"), s_mpd->socketPath());
        env.remove(QStringLiteral("MPD_PORT"));
        // Settings and the words cache of this test's own.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral("cache")));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(QUIVEN_LIBRARY_TOOL),
                      QStringList { QStringLiteral("lyrics") } + args);
        // A blocking waitForFinished would stall this thread's event loop, and with it the test
        // server, so the tool would get no answer; polling through waitFor keeps the server
        // serving.
        EXPECT_TRUE(waitFor([&] { return process.state() == QProcess::NotRunning; }));
        return { process.exitCode(), process.readAllStandardOutput(),
                 process.readAllStandardError() };
    }

    // Each test gets a fresh home, so settings and the words cache start empty, and a cached
    // answer from one test cannot change another test's source line.
    QTemporaryDir m_home;
    // The server belongs to the fixture instance, so its routes and recorded requests start empty
    // in each test.
    TestHttpServer m_server;
    static std::unique_ptr<QTemporaryDir> s_music;
    static QList<fixtures::FixtureAlbum> s_plan;
    static std::unique_ptr<testsupport::MpdFixture> s_mpd;
};
// The static members declared in the class need these definitions outside it.
std::unique_ptr<QTemporaryDir> LyricsTool::s_music;
QList<fixtures::FixtureAlbum> LyricsTool::s_plan;
std::unique_ptr<testsupport::MpdFixture> LyricsTool::s_mpd;

} // namespace

TEST_F(LyricsTool, WordsFromTheFileAndFromBesideIt)
{
    // Aurora Vale's first album, second track: timed words in its LYRICS comment.
    const Run tagged = run({ idOf(0, 1), QStringLiteral("--no-lrclib") });
    ASSERT_EQ(tagged.exitCode, 0) << tagged.err.constData();
    // The tool prints a "source: " line first and the words after it.
    EXPECT_TRUE(tagged.out.startsWith("source: file\n")) << tagged.out.constData();
    EXPECT_TRUE(tagged.out.contains("[00:01.00]Lanterns on the water")) << tagged.out.constData();

    // Copper Lane's second track: plain words in a .txt file beside it.
    const Run beside = run({ idOf(3, 1), QStringLiteral("--no-lrclib") });
    ASSERT_EQ(beside.exitCode, 0) << beside.err.constData();
    EXPECT_TRUE(beside.out.startsWith("source: sidecar\n")) << beside.out.constData();
    EXPECT_TRUE(beside.out.contains("Hold the rope a little longer"));
    // Both answers came from local files, so the test server saw no request.
    EXPECT_EQ(m_server.requests().size(), 0);
}

TEST_F(LyricsTool, TheWebSourcesGoWhereTheOptionsSay)
{
    // /api/get answers 404, so the tool falls back to /api/search, whose first result's
    // plainLyrics are what it prints.
    m_server.route("/api/get",
                   { .status = 404, .contentType = "application/json", .body = R"({"code":404})" });
    m_server.route(
        "/api/search",
        { .contentType = "application/json", .body = R"([{"plainLyrics":"Searched words"}])" });
    const Run lrclib = run({ idOf(0, 0), QStringLiteral("--lrclib-url"), m_server.baseUrl() });
    ASSERT_EQ(lrclib.exitCode, 0) << lrclib.err.constData();
    EXPECT_EQ(lrclib.out, QByteArray("source: lrclib\nSearched words\n"));
    // The file's length went with the first question.
    ASSERT_GE(m_server.requests().size(), 2);
    EXPECT_TRUE(m_server.requests()[0].target.contains("duration="))
        << m_server.requests()[0].target.constData();

    const QByteArray page
        = cadra::lyrics::lyricsPagePath(QStringLiteral("Bright Season"), titleOf(2, 0));
    // The expected output keeps only the text after the HTML comment inside the div.
    m_server.route(page,
                   { .body = "<div><!-- Usage of 127.0.0.1 content by any third-party "
                             "lyrics provider is prohibited by our licensing agreement. "
                             "Sorry about that. -->Page words</div>" });
    const Run fromPage = run({ idOf(2, 0), QStringLiteral("--no-lrclib"),
                               QStringLiteral("--page-host"), m_server.baseUrl() });
    ASSERT_EQ(fromPage.exitCode, 0) << fromPage.err.constData();
    EXPECT_EQ(fromPage.out, QByteArray("source: page\nPage words\n"));

    // Album 2 track 1 has words nowhere and lrclib is off, so the tool still exits 0 but prints
    // only "source: none".
    const Run none = run({ idOf(2, 1), QStringLiteral("--no-lrclib") });
    EXPECT_EQ(none.exitCode, 0) << none.err.constData();
    EXPECT_EQ(none.out, QByteArray("source: none\n"));

    // Words must not travel in the clear except on this machine.
    const Run clear = run(
        { idOf(2, 1), QStringLiteral("--page-host"), QStringLiteral("http://lyrics.example") });
    // A plain-http page host that is not this machine is a usage error, exit code 2.
    EXPECT_EQ(clear.exitCode, 2);
    const Run unknown = run({ QStringLiteral("FFFFFFFFFFFFFFFF"), QStringLiteral("--no-lrclib") });
    // An id that names no library item is a failure, exit code 1, rather than misuse.
    EXPECT_EQ(unknown.exitCode, 1);
}

TEST_F(LyricsTool, ThePlayingSongsPositionIsReadOffTheMainThread)
{
    // A direct connection makes the shared MPD play album 0 track 1, a track of about 40 seconds.
    cadra::mpd::Connection connection(s_mpd->settings());
    ASSERT_TRUE(connection.open());
    const fixtures::FixtureAlbum &album = s_plan.at(0);
    const QByteArray uri = (album.folder + u'/' + album.tracks.at(1).fileName).toUtf8();
    ASSERT_TRUE(connection.command({ "clear" }));
    ASSERT_TRUE(connection.command({ "add", uri }));
    ASSERT_TRUE(connection.command({ "play", "0" }));

    cadra::mpd::PlaybackPositionReader reader(s_mpd->settings());
    std::optional<cadra::mpd::PlaybackPosition> read;
    // The lambda writes `read` through a captured reference when the signal is delivered, which
    // waitFor's event processing lets happen.
    QObject::connect(&reader, &cadra::mpd::PlaybackPositionReader::positionRead, &reader,
                     [&](const cadra::mpd::PlaybackPosition &p) { read = p; });
    // Asked twice at once: the second is dropped while the first is under way.
    reader.request();
    reader.request();
    ASSERT_TRUE(waitFor([&] { return read.has_value(); }, 10000));
    EXPECT_EQ(read->state, cadra::mpd::kPlayerStatePlaying);
    // The duration must be 40 seconds give or take 0.5, and elapsed must lie in [0, 40).
    EXPECT_NEAR(read->duration, 40.0, 0.5);
    EXPECT_GE(read->elapsed, 0.0);
    EXPECT_LT(read->elapsed, 40.0);
    // Playback is stopped so the shared MPD is not left playing for later tests.
    connection.command({ "stop" });
}

TEST(PlaybackPosition, FromMpdsStatus)
{
    using cadra::mpd::Pair;
    // Unrelated keys such as volume are ignored; "pause" maps to paused, elapsed and duration are
    // read as doubles, and songid is kept as bytes.
    const auto position = cadra::mpd::playbackPositionFrom(
        { Pair { "volume", "100" }, Pair { "state", "pause" }, Pair { "songid", "7" },
          Pair { "elapsed", "12.345" }, Pair { "duration", "200.5" } });
    ASSERT_TRUE(position.has_value());
    EXPECT_EQ(position->state, cadra::mpd::kPlayerStatePaused);
    EXPECT_DOUBLE_EQ(position->elapsed, 12.345);
    EXPECT_DOUBLE_EQ(position->duration, 200.5);
    EXPECT_EQ(position->songId, QByteArray("7"));
    // A reply holding only a state is enough for a position; one without a state gives none.
    EXPECT_EQ(cadra::mpd::playbackPositionFrom({ Pair { "state", "stop" } })->state,
              cadra::mpd::kPlayerStateStopped);
    EXPECT_FALSE(cadra::mpd::playbackPositionFrom({ Pair { "volume", "1" } }).has_value());
}
