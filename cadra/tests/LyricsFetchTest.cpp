// The lyrics fetcher against a server of the test's own on the loopback address: the page
// source, LRCLIB, the order of the sources, the cache, and every way a source can fail.

#include "cadra/LBLyricsFetch.h"
#include "cadra/LyricsCache.h"
#include "cadra/LyricsText.h"
#include "testsupport/TestHttpServer.h"
#include "tools/FixtureLibrary.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QUrlQuery>

#include <gtest/gtest.h>

using cadra::lyrics::LyricsSource;

namespace {

// Pumps the event loop in short slices until the condition holds, returning true at once, or until
// timeoutMs has passed, returning the condition's last value.
bool waitFor(const std::function<bool()> &condition, int timeoutMs = 15000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        // Past the deadline the condition is looked at once more, so one met during the final
        // processEvents still passes instead of failing by a few milliseconds.
        if (timer.elapsed() > timeoutMs)
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // A short sleep between passes keeps the loop from busy-spinning while the server answers.
        QThread::msleep(2);
    }
    return true;
}

// Runs the event loop for a fixed time with no condition to end it early; the tests use it where
// they must show that something did not happen, such as a late reply landing or a cache write, so
// there is nothing to wait for.
void spinFor(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
}

// Builds a page whose words follow a licensing comment naming domain, inside a div that sits
// between an ad div and a footer div; the tests expect only the text after that comment, so
// lyricsPage("First words") comes back as "\nFirst words", keeping the newline that ends the
// comment.
QByteArray lyricsPage(const QByteArray &words, const QByteArray &domain = "127.0.0.1")
{
    return "<html><body><div class=\"ringtone\">ad</div><div>\n<!-- Usage of " + domain
        + " content by any third-party lyrics provider is prohibited by our licensing "
          "agreement. Sorry about that. -->\n"
        + words + "</div><div>footer</div></body></html>";
}

// A fetcher of the test's: it counts what the target is told, and whether the lookup ended.
struct Lookup {
    // Both web sources point at the test server, and LRCLIB is off unless a case turns it on, so
    // by default only the page source is asked; the cache lives in a temporary directory, so each
    // Lookup starts with an empty cache.
    explicit Lookup(const TestHttpServer &server)
    {
        options.lrclib = false;
        options.lrclibBase = cadra::lyrics::webSourceBase(server.baseUrl());
        options.pageBase = cadra::lyrics::webSourceBase(server.baseUrl());
        options.cacheDirectory = cache.filePath(QStringLiteral("lyrics"));
        fetch.setTarget(&target);
        fetch.setDidLoad_action([this](QObject *) { ++didLoad; });
        fetch.setLoadProgress_action([this](QObject *) { ++progress; });
        // fetchEnded fires whether the lookup found words, found none or failed, unlike the
        // didLoad action, so ended is what run waits on and didLoad is what the tests check for
        // success.
        QObject::connect(&fetch, &LBLyricsFetch::fetchEnded, &target, [this] { ++ended; });
    }
    // Starts the lookup and waits until it has ended.
    bool run(const QString &artist, const QString &title, const QString &album = {})
    {
        fetch.setArtist(artist);
        fetch.setTrack(title);
        fetch.setAlbum(album);
        fetch.setOptions(options);
        // The count is taken before starting, so an end signal from an earlier lookup cannot
        // satisfy this wait; run returns false if no end comes within waitFor's default 15 s.
        const int before = ended;
        fetch.fetch_load();
        return waitFor([&] { return ended > before; });
    }

    // Removed with the Lookup; options.cacheDirectory is its "lyrics" subdirectory.
    QTemporaryDir cache;
    cadra::lyrics::FetchOptions options;
    QObject target;
    // Declared after target, so it is destroyed first and never outlives the object it reports to.
    LBLyricsFetch fetch;
    int didLoad = 0;
    int progress = 0;
    int ended = 0;
};

} // namespace

// "The Night Owls" and "Blue Hour" map to /lyrics/nightowls/bluehour.html: the leading "The" and
// the spaces are dropped and the rest lowercased. The words come back with &quot; decoded, a <br>
// and the newline after it collapsed into one newline, and the <i> tags stripped.
TEST(LyricsFetchPage, WordsFromTheArtistsAndTitlesPage)
{
    TestHttpServer server;
    server.route("/lyrics/nightowls/bluehour.html",
                 { .body = lyricsPage("Blue &quot;hour&quot;<br>\n<i>falls</i>\n") });
    Lookup lookup(server);
    ASSERT_TRUE(lookup.run(QStringLiteral("The Night Owls"), QStringLiteral("Blue Hour")));
    EXPECT_EQ(lookup.fetch.lyricsPage_URL().path(),
              QStringLiteral("/lyrics/nightowls/bluehour.html"));
    ASSERT_TRUE(lookup.fetch.lyrics().has_value());
    EXPECT_EQ(*lookup.fetch.lyrics(), QStringLiteral("\nBlue \"hour\"\nfalls\n"));
    EXPECT_EQ(lookup.fetch.lyricsSource(), LyricsSource::Page);
    EXPECT_EQ(lookup.didLoad, 1);
    EXPECT_GE(lookup.progress, 1);
    EXPECT_EQ(lookup.fetch.loadProgress(), 1.0);
    ASSERT_EQ(server.requests().size(), 1);
    // Exactly one request was made, and it carried the fetcher's own user agent.
    EXPECT_TRUE(server.requests()[0].headers.value("user-agent").startsWith("Quiven/"));
}

// The first page declares ISO-8859-1 in its header and its bytes are Latin-1; the second declares
// no charset and carries UTF-8 bytes for "Ü", which must still decode correctly.
TEST(LyricsFetchPage, APageInItsOwnCharacterSet)
{
    TestHttpServer server;
    server.route("/lyrics/aurora/cafe.html",
                 { .contentType = "text/html; charset=ISO-8859-1",
                   .body = lyricsPage("Caf\xe9 d\xe9j\xe0 vu") });
    server.route("/lyrics/aurora/unnamed.html",
                 { .contentType = "text/html",
                   .body = lyricsPage("\xc3\x9c"
                                      "ber") });
    Lookup lookup(server);
    ASSERT_TRUE(lookup.run(QStringLiteral("Aurora"), QStringLiteral("Cafe")));
    // The encoding reported is the name taken from the Content-Type header.
    EXPECT_EQ(lookup.fetch.content_stringEncoding(), QByteArray("ISO-8859-1"));
    EXPECT_EQ(lookup.fetch.lyrics().value_or(QString()), QStringLiteral("\nCafé déjà vu"));
    ASSERT_TRUE(lookup.run(QStringLiteral("Aurora"), QStringLiteral("Unnamed")));
    EXPECT_EQ(lookup.fetch.lyrics().value_or(QString()), QStringLiteral("\nÜber"));
}

// A page without the licence comment holds no words, yet that is not a failure: the target is
// still told (didLoad), lyrics stay empty and the source is None.
TEST(LyricsFetchPage, APageWithoutWordsTellsTheTargetAndIsRemembered)
{
    TestHttpServer server;
    server.route("/lyrics/someone/nothing.html", { .body = "<html><div>Not here</div></html>" });
    Lookup lookup(server);
    ASSERT_TRUE(lookup.run(QStringLiteral("Someone"), QStringLiteral("Nothing")));
    EXPECT_EQ(lookup.didLoad, 1);
    EXPECT_FALSE(lookup.fetch.lyrics().has_value());
    EXPECT_FALSE(lookup.fetch.failed());
    EXPECT_EQ(lookup.fetch.lyricsSource(), LyricsSource::None);

    // A missing page says the same.
    ASSERT_TRUE(lookup.run(QStringLiteral("Someone"), QStringLiteral("Missing")));
    EXPECT_EQ(lookup.didLoad, 2);
    EXPECT_FALSE(lookup.fetch.lyrics().has_value());

    // "Not found" is kept: the next lookup of the song asks nobody.
    const cadra::lyrics::LyricsCache cache(lookup.options.cacheDirectory);
    // The cache write can land after the end signal, so the test waits for it. The cache is keyed
    // by artist, album and title in that order, here with no album.
    ASSERT_TRUE(waitFor([&] {
        return cache.lookup(QStringLiteral("Someone"), {}, QStringLiteral("Nothing")).kind
            == cadra::lyrics::CachedLyrics::Kind::NotFound;
    }));
    ASSERT_TRUE(lookup.run(QStringLiteral("Someone"), QStringLiteral("Nothing")));
    // Still one request: the third lookup is answered from the cached "not found", and the target
    // is told all the same.
    EXPECT_EQ(server.requestCount("/lyrics/someone/nothing.html"), 1);
    EXPECT_EQ(lookup.didLoad, 3);
}

// Each route fails in its own way: silent never answers, broken sends 503 with a real page that
// must not be read, huge announces 50 MiB, endless streams 3 MiB with no length, and empty sends
// nothing. Every one must end as failed, with no words and the target untold.
TEST(LyricsFetchPage, FailuresLeaveTheTargetUntold)
{
    TestHttpServer server;
    server.route("/lyrics/x/silent.html", { .silent = true });
    server.route("/lyrics/x/broken.html", { .status = 503, .body = lyricsPage("Hidden") });
    server.route("/lyrics/x/huge.html", { .body = lyricsPage("Big"), .streamBytes = 50ll << 20 });
    server.route("/lyrics/x/endless.html",
                 { .body = lyricsPage("Big"), .streamBytes = 3 << 20, .announceLength = false });
    server.route("/lyrics/x/empty.html", { .body = "" });
    Lookup lookup(server);
    // 300 ms keeps the silent route's case short while leaving the other routes time to answer.
    lookup.options.timeoutMs = 300;
    for (const char *title : { "Silent", "Broken", "Huge", "Endless", "Empty" }) {
        ASSERT_TRUE(lookup.run(QStringLiteral("X"), QString::fromLatin1(title))) << title;
        EXPECT_TRUE(lookup.fetch.failed()) << title;
        EXPECT_FALSE(lookup.fetch.lyrics().has_value()) << title;
        EXPECT_EQ(lookup.didLoad, 0) << title;
    }
    // No "not found" is kept after a failure: the next play asks again.
    const cadra::lyrics::LyricsCache cache(lookup.options.cacheDirectory);
    // spinFor rather than waitFor, because the expected state is the absence of a write; 200 ms
    // gives any wrongly queued write time to land.
    spinFor(200);
    EXPECT_EQ(cache.lookup(QStringLiteral("X"), {}, QStringLiteral("Broken")).kind,
              cadra::lyrics::CachedLyrics::Kind::Miss);
}

// The first route is held: the server takes the request but withholds the reply until release.
TEST(LyricsFetchPage, ANewLookupSupersedesTheOneUnderWay)
{
    TestHttpServer server;
    server.route("/lyrics/a/first.html", { .body = lyricsPage("First words"), .held = true });
    server.route("/lyrics/a/second.html", { .body = lyricsPage("Second words") });
    Lookup lookup(server);
    lookup.fetch.setArtist(QStringLiteral("A"));
    lookup.fetch.setTrack(QStringLiteral("First"));
    lookup.fetch.setOptions(lookup.options);
    // Started by hand rather than through run, which would block until this lookup ended.
    lookup.fetch.fetch_load();
    // Waiting until the server has seen the request makes sure the second lookup supersedes one
    // actually in flight.
    ASSERT_TRUE(waitFor([&] { return server.requestCount("/lyrics/a/first.html") == 1; }));
    ASSERT_TRUE(lookup.run(QStringLiteral("A"), QStringLiteral("Second")));
    server.release("/lyrics/a/first.html");
    // After release the stale reply has 300 ms to arrive; it must neither tell the target a second
    // time nor replace the second song's words.
    spinFor(300);
    EXPECT_EQ(lookup.didLoad, 1);
    EXPECT_EQ(lookup.fetch.lyrics().value_or(QString()), QStringLiteral("\nSecond words"));
}

// getStatus and getBody answer /api/get; a searchStatus of 0 leaves /api/search without a route.
// Synced words win over plain ones, an instrumental record becomes the text "Instrumental", a 404
// falls back to the search whose first entry without words is skipped, an empty search result
// means no words without failing, and a 500 or broken JSON fails.
TEST(LyricsFetchLrclib, Answers)
{
    const struct Case {
        const char *name;
        int getStatus;
        QByteArray getBody;
        int searchStatus;
        QByteArray searchBody;
        bool failed;
        const char *words; // nullptr: none
    } cases[] = {
        { "plain",
          200,
          R"({"plainLyrics":"Plain one\nPlain two","syncedLyrics":null})",
          0,
          {},
          false,
          "Plain one\nPlain two" },
        { "synced",
          200,
          R"({"plainLyrics":"One","syncedLyrics":"[00:01.00]One"})",
          0,
          {},
          false,
          "[00:01.00]One" },
        { "instrumental", 200, R"({"instrumental":true})", 0, {}, false, "Instrumental" },
        { "search after 404", 404, R"({"code":404})", 200,
          R"([{"plainLyrics":null},{"plainLyrics":"Searched"}])", false, "Searched" },
        { "nowhere", 404, R"({"code":404})", 200, "[]", false, nullptr },
        { "server error", 500, "oops", 0, {}, true, nullptr },
        { "malformed", 200, R"({"plainLyrics":)", 0, {}, true, nullptr },
    };
    for (const Case &c : cases) {
        TestHttpServer server;
        server.route(
            "/api/get",
            { .status = c.getStatus, .contentType = "application/json", .body = c.getBody });
        if (c.searchStatus)
            server.route("/api/search",
                         { .status = c.searchStatus,
                           .contentType = "application/json",
                           .body = c.searchBody });
        Lookup lookup(server);
        lookup.options.lrclib = true;
        // The page base is cleared, so only LRCLIB's answer decides each case.
        lookup.options.pageBase = QUrl();
        // 201.6 s goes out as duration=202, rounded to whole seconds.
        lookup.fetch.setDuration(201.6);
        ASSERT_TRUE(lookup.run(QStringLiteral("Aurora Vale"), QStringLiteral("Blue & Gold+"),
                               QStringLiteral("First")))
            << c.name;
        EXPECT_EQ(lookup.fetch.failed(), c.failed) << c.name;
        EXPECT_EQ(lookup.didLoad, c.failed ? 0 : 1) << c.name;
        if (c.words) {
            EXPECT_EQ(lookup.fetch.lyrics().value_or(QString()), QString::fromUtf8(c.words))
                << c.name;
            EXPECT_EQ(lookup.fetch.lyricsSource(), LyricsSource::Lrclib) << c.name;
        } else {
            EXPECT_FALSE(lookup.fetch.lyrics().has_value()) << c.name;
        }
        // The record's lookup names the track, artist, album and whole seconds.
        ASSERT_FALSE(server.requests().isEmpty()) << c.name;
        // The query is parsed from the raw target. Fully decoded values prove the encoding held:
        // "Blue & Gold+" would otherwise split at "&" or turn "+" into a space.
        const QUrlQuery query(QString::fromUtf8(
            server.requests()[0].target.mid(server.requests()[0].target.indexOf('?') + 1)));
        EXPECT_EQ(server.requests()[0].path, QByteArray("/api/get")) << c.name;
        EXPECT_EQ(query.queryItemValue(QStringLiteral("track_name"), QUrl::FullyDecoded),
                  QStringLiteral("Blue & Gold+"));
        EXPECT_EQ(query.queryItemValue(QStringLiteral("artist_name"), QUrl::FullyDecoded),
                  QStringLiteral("Aurora Vale"));
        EXPECT_EQ(query.queryItemValue(QStringLiteral("album_name")), QStringLiteral("First"));
        EXPECT_EQ(query.queryItemValue(QStringLiteral("duration")), QStringLiteral("202"));
        EXPECT_TRUE(server.requests()[0].headers.value("user-agent").startsWith("Quiven/"));
    }
}

// With no duration set, /api/get is never asked and the search alone answers.
TEST(LyricsFetchLrclib, WithoutALengthOnlyTheSearchIsAsked)
{
    TestHttpServer server;
    server.route(
        "/api/search",
        { .contentType = "application/json", .body = R"([{"plainLyrics":"Found by search"}])" });
    Lookup lookup(server);
    lookup.options.lrclib = true;
    ASSERT_TRUE(lookup.run(QStringLiteral("A"), QStringLiteral("B")));
    EXPECT_EQ(lookup.fetch.lyrics().value_or(QString()), QStringLiteral("Found by search"));
    EXPECT_EQ(server.requestCount("/api/get"), 0);
}

// Three FLAC files: one with a lyrics tag and an .lrc beside it, to show the tag wins over the
// sidecar; one with only a .txt beside it; and one with neither, which falls through to the web.
TEST(LyricsFetchOrder, TheFirstSourceWithWordsWins)
{
    QTemporaryDir music;
    fixtures::FixtureTrack tagged;
    tagged.title = "Song";
    tagged.lyrics = "From the tags\n";
    const QString taggedPath = music.filePath(QStringLiteral("tagged.flac"));
    ASSERT_TRUE(fixtures::writeFlacFile(taggedPath, tagged, {}, {}, 0, 1));
    {
        QFile sidecar(music.filePath(QStringLiteral("tagged.lrc")));
        ASSERT_TRUE(sidecar.open(QIODevice::WriteOnly));
        sidecar.write("From the sidecar\n");
    }
    fixtures::FixtureTrack bare;
    bare.title = "Song";
    const QString sidecarPath = music.filePath(QStringLiteral("sided.flac"));
    ASSERT_TRUE(fixtures::writeFlacFile(sidecarPath, bare, {}, {}, 0, 2));
    {
        QFile sidecar(music.filePath(QStringLiteral("sided.txt")));
        ASSERT_TRUE(sidecar.open(QIODevice::WriteOnly));
        sidecar.write("From the text beside\n");
    }
    const QString barePath = music.filePath(QStringLiteral("bare.flac"));
    ASSERT_TRUE(fixtures::writeFlacFile(barePath, bare, {}, {}, 0, 3));

    TestHttpServer server;
    server.route("/api/get",
                 { .contentType = "application/json", .body = R"({"plainLyrics":"From LRCLIB"})" });
    server.route("/lyrics/a/song.html", { .body = lyricsPage("From the page") });

    const struct {
        const char *name;
        QString path;
        bool lrclibWorks;
        LyricsSource source;
        const char *words;
    } cases[] = {
        { "tags first", taggedPath, true, LyricsSource::File, "From the tags\n" },
        { "then the sidecar", sidecarPath, true, LyricsSource::Sidecar, "From the text beside\n" },
        { "then LRCLIB", barePath, true, LyricsSource::Lrclib, "From LRCLIB" },
        { "then the page", barePath, false, LyricsSource::Page, "\nFrom the page" },
    };
    for (const auto &c : cases) {
        // Re-routed each case so LRCLIB either answers or fails with 500; in the last case the
        // failure passes on to the page, and the lookup as a whole is not failed.
        server.route("/api/get",
                     { .status = c.lrclibWorks ? 200 : 500,
                       .contentType = "application/json",
                       .body = R"({"plainLyrics":"From LRCLIB"})" });
        // The count is taken before the lookup, so each case checks only the requests it caused
        // itself.
        const qsizetype asked = server.requests().size();
        Lookup lookup(server);
        lookup.options.lrclib = true;
        lookup.fetch.setFileLocation(c.path);
        ASSERT_TRUE(lookup.run(QStringLiteral("A"), QStringLiteral("Song"))) << c.name;
        EXPECT_EQ(lookup.fetch.lyricsSource(), c.source) << c.name;
        EXPECT_EQ(lookup.fetch.lyrics().value_or(QString()), QString::fromUtf8(c.words)) << c.name;
        EXPECT_FALSE(lookup.fetch.failed()) << c.name;
        // Words on this machine ask no web source.
        if (c.source == LyricsSource::File || c.source == LyricsSource::Sidecar) {
            EXPECT_EQ(server.requests().size(), asked) << c.name;
        }
        // The file's own length went to LRCLIB.
        if (c.source == LyricsSource::Lrclib) {
            EXPECT_TRUE(server.requests().last().target.contains("duration=1")) << c.name;
        }
    }
}

// Synced words found by the search are cached under artist, album and title; the search is then
// made to fail, and the second lookup must still return them from the cache, still credited to
// LRCLIB, with the search asked only once.
TEST(LyricsFetchOrder, WordsFromTheWebAreCachedForTheNextLookup)
{
    TestHttpServer server;
    server.route(
        "/api/search",
        { .contentType = "application/json", .body = R"([{"syncedLyrics":"[00:02.00]Kept"}])" });
    Lookup lookup(server);
    lookup.options.lrclib = true;
    ASSERT_TRUE(lookup.run(QStringLiteral("Cached"), QStringLiteral("Song"), QStringLiteral("LP")));
    const cadra::lyrics::LyricsCache cache(lookup.options.cacheDirectory);
    ASSERT_TRUE(waitFor([&] {
        return cache.lookup(QStringLiteral("Cached"), QStringLiteral("LP"), QStringLiteral("Song"))
                   .kind
            == cadra::lyrics::CachedLyrics::Kind::Words;
    }));
    server.route("/api/search", { .status = 500 });
    ASSERT_TRUE(lookup.run(QStringLiteral("Cached"), QStringLiteral("Song"), QStringLiteral("LP")));
    EXPECT_EQ(lookup.fetch.lyricsSource(), LyricsSource::Lrclib);
    EXPECT_EQ(lookup.fetch.lyrics().value_or(QString()), QStringLiteral("[00:02.00]Kept"));
    EXPECT_EQ(server.requestCount("/api/search"), 1);
}
