// The lyrics sources' rules on their own: page addresses, cutting words out of a page,
// character sets, timed lines, LRCLIB's answers, web addresses, the words cache, and the
// words stored in audio files and beside them.

#include "cadra/LyricsCache.h"
#include "cadra/LyricsLocalSources.h"
#include "cadra/LyricsText.h"
#include "tools/FixtureLibrary.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace cadra::lyrics;

namespace {

// Returns true only when the file opened and every byte went in, so a short write fails the
// caller's ASSERT instead of leaving a partial sidecar or cache entry behind.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// The expected paths show the rule: a leading "The" is dropped, letters are lower-cased, and
// spaces and punctuation go. So "K.D. & Sons" gives "kdsons" and "Don't Stop (Live)" gives
// "dontstoplive". Input with no letters left still yields a path with empty segments rather than a
// failure.
TEST(LyricsText, PageAddressFromArtistAndTitle)
{
    struct Case {
        const char *artist, *title, *path;
    };
    const Case cases[] = {
        { "The Night Owls", "Blue Hour", "/lyrics/nightowls/bluehour.html" },
        { "K.D. & Sons", "Don't Stop (Live)", "/lyrics/kdsons/dontstoplive.html" },
        // The letters go even when they are not the article.
        { "Theodore", "Blue Hour", "/lyrics/odore/bluehour.html" },
        { "", "", "/lyrics//.html" },
        { "?!", "...", "/lyrics//.html" },
        // Letters outside ASCII are kept, lower-cased, and carried as UTF-8 percent escapes.
        { "Bj\xc3\xb6rk", "J\xc3\xb3ga", "/lyrics/bj%C3%B6rk/j%C3%B3ga.html" },
        { "THE \xc3\x89LAN", "\xc5\x8csaka 2000", "/lyrics/%C3%A9lan/%C5%8Dsaka2000.html" },
    };
    // Streaming the artist and title names the failing case in the gtest output, since one loop
    // covers the whole table.
    for (const Case &c : cases)
        EXPECT_EQ(lyricsPagePath(QString::fromUtf8(c.artist), QString::fromUtf8(c.title)),
                  QByteArray(c.path))
            << c.artist << " / " << c.title;
}

// The page is built around licensingComment(domain), so the test holds whatever that comment's
// text is. The words run from just after the comment to the next closing div, so "header" before
// it and "after" beyond it are both left out.
TEST(LyricsText, WordsAreCutAfterTheCommentAndCleaned)
{
    const QString domain = QStringLiteral("lyrics.example");
    const QString page = QStringLiteral("<html><div class=\"x\">header</div><div>")
        + licensingComment(domain)
        + QStringLiteral("\r\nHe said &quot;hi&quot;<br>\n<i>soft</i> <b>loud</b> <em>kept</em> "
                         "&amp; <BR>\n</div><div>after</div>");
    const PageLyrics found = extractPageLyrics(page, domain);
    // ASSERT, not EXPECT: the text checks below mean nothing if the scan did not find the words.
    ASSERT_EQ(found.scan, PageScan::Found);
    // Only the five tags exactly as written go, and only &quot; is decoded.
    EXPECT_EQ(found.lyrics,
              QStringLiteral("\r\nHe said \"hi\"\nsoft loud <em>kept</em> &amp; <BR>\n"));

    // The comment and the closing tag are found whatever their case.
    const QString shouting = QStringLiteral("<DIV>") + licensingComment(domain).toUpper()
        + QStringLiteral("Words</DIV>");
    // Both the upper-cased comment and "</DIV>" still match, and only "Words" between them comes
    // back.
    EXPECT_EQ(extractPageLyrics(shouting, domain).lyrics, QStringLiteral("Words"));

    // A page without the comment, and a page with the comment but no closing div after it, both
    // give NoLyrics.
    EXPECT_EQ(extractPageLyrics(QStringLiteral("<div>no comment</div>"), domain).scan,
              PageScan::NoLyrics);
    EXPECT_EQ(extractPageLyrics(licensingComment(domain) + QStringLiteral("no end"), domain).scan,
              PageScan::NoLyrics);
    // Another site's comment is not this one's.
    EXPECT_EQ(extractPageLyrics(licensingComment(QStringLiteral("other.example"))
                                    + QStringLiteral("Words</div>"),
                                domain)
                  .scan,
              PageScan::NoLyrics);
    // An empty page is reported as Empty, a state of its own apart from NoLyrics.
    EXPECT_EQ(extractPageLyrics(QString(), domain).scan, PageScan::Empty);
}

TEST(LyricsText, ResponsesAreDecodedInTheirCharacterSet)
{
    // The charset name is taken after "charset=", which matches whatever its case, needs no space
    // after the semicolon, and loses surrounding quotes. A type with no charset gives an empty
    // name.
    EXPECT_EQ(charsetOfContentType("text/html; charset=ISO-8859-1"), QByteArray("ISO-8859-1"));
    EXPECT_EQ(charsetOfContentType("text/html;CHARSET=\"windows-1252\""),
              QByteArray("windows-1252"));
    EXPECT_EQ(charsetOfContentType("text/html"), QByteArray());

    // Each single byte here stands for one accented letter of the named set, so three bytes become
    // three letters.
    EXPECT_EQ(decodeText("Caf\xe9 d\xe9j\xe0", "ISO-8859-1"), QStringLiteral("Café déjà"));
    // No name, or one nobody knows: UTF-8.
    EXPECT_EQ(decodeText("Caf\xc3\xa9", {}), QStringLiteral("Café"));
    // An unknown set name does not fail; the bytes are read as UTF-8, as with no name at all.
    EXPECT_EQ(decodeText("Caf\xc3\xa9", "x-no-such-charset"), QStringLiteral("Café"));
}

TEST(LyricsText, TimedLinesLoseTheirStampsAndKeepTheirTimes)
{
    // The "[ar:...]" line carries no time and is dropped. Stamps may have one, two or three
    // fraction digits: ".5" is 500 ms, ".50" is 500 ms and ".250" is 250 ms, so "[00:10.5]" gives
    // 10500. Padding around "Third" is trimmed, and "\r\n" ends a line like "\n".
    const LyricsLines timed = parseLyricsLines(QStringLiteral(
        "[ar:Someone]\r\n[00:01.50]First\n[00:10.5]  Third  \n[00:05.250][01:02]Second again\n"));
    EXPECT_TRUE(timed.synced());
    // A line with two stamps appears once per stamp. The lines are ordered by time, not by where
    // they stood, so "Third" at 10.5 s comes before the second "Second again" at 62 s.
    EXPECT_EQ(timed.lines,
              (QStringList { QStringLiteral("First"), QStringLiteral("Second again"),
                             QStringLiteral("Third"), QStringLiteral("Second again") }));
    // timesMs runs parallel to lines: entry i is the start of line i, ascending. "[01:02]" is 62
    // seconds, 62000 ms.
    EXPECT_EQ(timed.timesMs, (QList<qint64> { 1500, 5250, 10500, 62000 }));

    // Without stamps synced() is false. Leading and trailing blank lines go, the two blank lines
    // between "One" and "Two" become one empty line, and "[live]" stays because it is not a time.
    const LyricsLines plain = parseLyricsLines(QStringLiteral("\n\nOne\n\nTwo [live]\n\n"));
    EXPECT_FALSE(plain.synced());
    EXPECT_EQ(plain.lines,
              (QStringList { QStringLiteral("One"), QString(), QStringLiteral("Two [live]") }));
}

TEST(LyricsText, TheSungLineAtATime)
{
    const QList<qint64> times { 1000, 5000, 9000 };
    const struct {
        qint64 at;
        int line;
    } cases[] = { { 0, -1 },   { 999, -1 }, { 1000, 0 }, { 4999, 0 },
                  { 5000, 1 }, { 8999, 1 }, { 9000, 2 }, { 600000, 2 } };
    for (const auto &c : cases)
        EXPECT_EQ(currentLineAt(times, c.at), c.line) << c.at;
    // With no times there is no line to be on.
    EXPECT_EQ(currentLineAt({}, 5000), -1);
}

TEST(LyricsText, LrclibAnswers)
{
    using Kind = LrclibAnswer::Kind;
    const struct {
        const char *json;
        bool search;
        Kind kind;
        const char *words;
    } cases[] = {
        { R"({"plainLyrics":"One\ntwo","syncedLyrics":null,"instrumental":false})", false,
          Kind::Words, "One\ntwo" },
        // Timed words are preferred when both are there.
        { R"({"plainLyrics":"One","syncedLyrics":"[00:01.00]One"})", false, Kind::Words,
          "[00:01.00]One" },
        { R"({"instrumental":true,"plainLyrics":null,"syncedLyrics":null})", false,
          Kind::Instrumental, "" },
        { R"({"plainLyrics":"  ","syncedLyrics":""})", false, Kind::Nothing, "" },
        { R"({"plainLyrics":)", false, Kind::Malformed, "" },
        { R"([1,2])", false, Kind::Malformed, "" },
        // The search's first entry with words wins.
        { R"([{"plainLyrics":null},{"plainLyrics":"Found"},{"plainLyrics":"Later"}])", true,
          Kind::Words, "Found" },
        { R"([])", true, Kind::Nothing, "" },
        { R"({"plainLyrics":"x"})", true, Kind::Malformed, "" },
    };
    for (const auto &c : cases) {
        // The search flag picks the parser, so one table covers both answer shapes.
        const LrclibAnswer a = c.search ? parseLrclibSearch(c.json) : parseLrclibRecord(c.json);
        EXPECT_EQ(a.kind, c.kind) << c.json;
        EXPECT_EQ(a.words, QString::fromUtf8(c.words)) << c.json;
    }
}

TEST(LyricsText, WebAddressesAreHttpsExceptOnLoopback)
{
    const struct {
        const char *text;
        const char *url; // empty: refused
    } cases[] = {
        { "lyrics.example", "https://lyrics.example" },
        { "https://lrclib.net/", "https://lrclib.net" },
        { "www.lyrics.example:8443", "https://www.lyrics.example:8443" },
        { "http://127.0.0.1:8080", "http://127.0.0.1:8080" },
        { "http://[::1]:8080/base/", "http://[::1]:8080/base" },
        { "http://lyrics.example", "" },
        { "http://localhost.example", "" },
        { "ftp://127.0.0.1", "" },
        { "https://user:pw@lyrics.example", "" },
        { "https://lyrics.example/?q=1", "" },
        { "", "" },
    };
    for (const auto &c : cases) {
        QString error;
        const QUrl url = webSourceBase(QString::fromUtf8(c.text), &error);
        // An empty expected address means refusal, which must give an invalid QUrl together with a
        // non-empty error message.
        if (*c.url) {
            EXPECT_EQ(url.toString(), QString::fromUtf8(c.url)) << c.text;
        } else {
            EXPECT_FALSE(url.isValid()) << c.text;
            EXPECT_FALSE(error.isEmpty()) << c.text;
        }
    }
}

TEST(LyricsCache, WordsStayAndNotFoundLastsADay)
{
    QTemporaryDir dir;
    const LyricsCache cache(dir.filePath(QStringLiteral("lyrics")));
    // Every call takes the time explicitly, so expiry is tested by adding seconds to this fixed
    // instant rather than by waiting.
    const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

    // A lookup in a cache that has stored nothing is a plain Miss.
    EXPECT_EQ(cache.lookup(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), t0).kind,
              CachedLyrics::Kind::Miss);
    ASSERT_TRUE(cache.storeWords(QStringLiteral("Aurora"), QStringLiteral("First"),
                                 QStringLiteral("Song"), QStringLiteral("lrclib"),
                                 QStringLiteral("la la"), t0));
    // Case makes no other song; another album does.
    const CachedLyrics words = cache.lookup(QStringLiteral("AURORA"), QStringLiteral("first"),
                                            QStringLiteral("song"), t0.addYears(1));
    EXPECT_EQ(words.kind, CachedLyrics::Kind::Words);
    EXPECT_EQ(words.source, QStringLiteral("lrclib"));
    EXPECT_EQ(words.words, QStringLiteral("la la"));
    // The album is part of the key: the same artist and title on "Second" finds nothing.
    EXPECT_EQ(
        cache.lookup(QStringLiteral("Aurora"), QStringLiteral("Second"), QStringLiteral("Song"), t0)
            .kind,
        CachedLyrics::Kind::Miss);

    ASSERT_TRUE(cache.storeNotFound(QStringLiteral("X"), QString(), QStringLiteral("Y"),
                                    QStringLiteral("https://lrclib.net"), t0));
    const CachedLyrics soon
        = cache.lookup(QStringLiteral("X"), QString(), QStringLiteral("Y"), t0.addSecs(23 * 3600));
    EXPECT_EQ(soon.kind, CachedLyrics::Kind::NotFound);
    EXPECT_EQ(soon.source, QStringLiteral("https://lrclib.net"));
    EXPECT_EQ(
        cache.lookup(QStringLiteral("X"), QString(), QStringLiteral("Y"), t0.addSecs(24 * 3600))
            .kind,
        CachedLyrics::Kind::Miss);

    // A damaged entry is a miss, not a failure.
    const QString path = cache.directory() + u'/'
        + LyricsCache::keyFor(QStringLiteral("Aurora"), QStringLiteral("First"),
                              QStringLiteral("Song"))
        + QStringLiteral(".json");
    ASSERT_TRUE(writeFile(path, "{\"found\": tru"));
    EXPECT_EQ(
        cache.lookup(QStringLiteral("Aurora"), QStringLiteral("First"), QStringLiteral("Song"), t0)
            .kind,
        CachedLyrics::Kind::Miss);

    // No folder: nothing kept, nothing found.
    const LyricsCache none { QString() };
    EXPECT_FALSE(none.storeWords(QStringLiteral("A"), {}, QStringLiteral("C"),
                                 QStringLiteral("page"), QStringLiteral("w"), t0));
}

TEST(LyricsLocalSources, WordsInTheFilesTagsAndItsLength)
{
    QTemporaryDir dir;
    // The fixture FLAC carries timed lyrics in its tags and three seconds of audio, so both halves
    // of the result can be checked.
    fixtures::FixtureTrack track;
    track.title = "Timed";
    track.lyrics = "[00:01.00]Line one\n[00:02.50]Line two\n";
    track.seconds = 3.0;
    const QString timed = dir.filePath(QStringLiteral("timed.flac"));
    ASSERT_TRUE(fixtures::writeFlacFile(timed, track, {}, {}, 0, 1));
    const AudioFileLyrics found = lyricsFromAudioFile(timed);
    ASSERT_TRUE(found.words.has_value());
    EXPECT_EQ(parseLyricsLines(*found.words).lines,
              (QStringList { QStringLiteral("Line one"), QStringLiteral("Line two") }));
    // The length is read from the file, allowed 50 ms either way.
    EXPECT_NEAR(found.durationSeconds, 3.0, 0.05);

    // The same track is written again without a lyrics tag. The result has no words, but the
    // length is still reported.
    track.lyrics.reset();
    const QString bare = dir.filePath(QStringLiteral("bare.flac"));
    ASSERT_TRUE(fixtures::writeFlacFile(bare, track, {}, {}, 0, 2));
    EXPECT_FALSE(lyricsFromAudioFile(bare).words.has_value());
    EXPECT_NEAR(lyricsFromAudioFile(bare).durationSeconds, 3.0, 0.05);

    // A file whose tags cannot be read, and one that is not there: no words, no crash.
    const QString broken = dir.filePath(QStringLiteral("broken.flac"));
    // Only the four-byte FLAC marker followed by filler bytes. Reading it, reading a missing file
    // and reading an empty path must all give no words rather than failing.
    ASSERT_TRUE(writeFile(broken, QByteArray("fLaC") + QByteArray(300, '\xff')));
    EXPECT_FALSE(lyricsFromAudioFile(broken).words.has_value());
    EXPECT_FALSE(lyricsFromAudioFile(dir.filePath(QStringLiteral("gone.flac"))).words.has_value());
    EXPECT_FALSE(lyricsFromAudioFile(QString()).words.has_value());
}

TEST(LyricsLocalSources, SidecarLrcBeforeTxt)
{
    QTemporaryDir dir;
    // Only the last extension is replaced, so "01 Song.v2.flac" looks for "01 Song.v2.lrc" and "01
    // Song.v2.txt". The inner ".v2" stays part of the name.
    const QString audio = dir.filePath(QStringLiteral("01 Song.v2.flac"));
    EXPECT_FALSE(lyricsFromSidecar(audio).has_value());

    // The text is not valid UTF-8, so its one high byte is read as a Latin-1 letter.
    ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("01 Song.v2.txt")), "Caf\xe9 words\n"));
    // Not UTF-8: read as Latin-1.
    EXPECT_EQ(lyricsFromSidecar(audio), QStringLiteral("Café words\n"));

    // An empty .lrc is no answer; one with words comes first.
    ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("01 Song.v2.lrc")), "  \n"));
    // An .lrc holding only whitespace is passed over, and the .txt answers.
    EXPECT_EQ(lyricsFromSidecar(audio), QStringLiteral("Café words\n"));
    ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("01 Song.v2.lrc")),
                          "\xef\xbb\xbf[00:01.00]Timed \xc3\xa9\n"));
    // The three bytes before the stamp do not reach the result, and the rest is read as UTF-8.
    EXPECT_EQ(lyricsFromSidecar(audio), QStringLiteral("[00:01.00]Timed é\n"));

    // A sidecar too large to be words is passed over.
    ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("01 Song.v2.lrc")),
                          QByteArray(kMaxLocalLyricsBytes + 1, 'a')));
    EXPECT_EQ(lyricsFromSidecar(audio), QStringLiteral("Café words\n"));
}
