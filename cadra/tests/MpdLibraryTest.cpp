// The library read from a real MPD serving the fixture library.

#include "cadra/LCiTunesPlaylist.h"
#include "cadra/MpdConnection.h"
#include "cadra/MpdLibraryReader.h"

#include "platform/MainThread.h"
#include "testsupport/MpdFixture.h"
#include "tools/FixtureLibrary.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

using testsupport::MpdFixture;

namespace {

// Polls done, handling Qt events for up to 10 ms each turn. Completions the background load queues
// to the main thread are delivered here. Returns false once ms (default 20 s) has passed.
bool spinUntil(const std::function<bool()> &done, int ms = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// The number of track files the fixture library plans over all albums, the expected size of a full
// load.
qsizetype plannedFileCount()
{
    qsizetype n = 0;
    for (const auto &album : fixtures::planFixtureLibrary({}))
        n += album.tracks.size();
    return n;
}

// Linear search by exact name; returns null when no artist matches.
std::shared_ptr<LCiTunesArtist> artistNamed(const LCiTunesPlaylist &library, const QString &name)
{
    for (const auto &artist : library.artists()) {
        if (artist->name() == name)
            return artist;
    }
    return nullptr;
}

// Exact title match over the album's tracks; returns null when none matches.
std::shared_ptr<LCiTunesTrack> trackTitled(const LCiTunesAlbum &album, const QString &title)
{
    for (const auto &track : album.tracks()) {
        if (track->title() == title)
            return track;
    }
    return nullptr;
}

// One MPD, started once for the suite and stopped after it, serves the shared fixture library to
// every test here. Tests that need other server state (stickers, a password, a small output
// buffer) start their own MpdFixture.
class MpdLibrary : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_mpd = std::make_unique<MpdFixture>(
            MpdFixture::Options { MpdFixture::sharedFixtureLibrary(), {}, {}, {}, true, 0 });
        QString error;
        ASSERT_TRUE(s_mpd->start(&error)) << qPrintable(error);
    }
    static void TearDownTestSuite() { s_mpd.reset(); }

    static std::unique_ptr<MpdFixture> s_mpd;
};
std::unique_ptr<MpdFixture> MpdLibrary::s_mpd;

TEST_F(MpdLibrary, LoadsInTheBackgroundAndCompletesOnTheMainThread)
{
    // Creating the library this way also makes it the shared instance.
    auto library = LCiTunesPlaylist::initWithITunesPlaylist(nullptr, s_mpd->settings());
    EXPECT_EQ(LCiTunesPlaylist::sharediTunes(), library);
    int completions = 0;
    bool onMainThread = false;
    bool failed = false;
    // loadArtists takes a completion and an error callback. The test needs exactly one completion,
    // delivered on the main thread, and no error.
    library->loadArtists(
        [&] {
            ++completions;
            onMainThread = platform::isMainThread();
        },
        [&](const QString &) { failed = true; });
    ASSERT_TRUE(spinUntil([&] { return completions > 0; }));
    // One more round of events lets any second, duplicate completion arrive before the count is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(onMainThread);
    EXPECT_FALSE(failed);
    EXPECT_TRUE(library->loadError().isEmpty());

    // Every item of the Music playlist, sorted by artist, including those on no artist.
    ASSERT_TRUE(library->musicPlaylist());
    EXPECT_EQ(library->musicPlaylist()->distinguishedKind(), ITLibDistinguishedPlaylistKindMusic);
    EXPECT_EQ(library->tracks().size(), plannedFileCount());
    // The playlist holds the same list, in the same order: there is one list of the items.
    EXPECT_EQ(library->musicPlaylist()->items(), library->tracks());

    QStringList names;
    for (const auto &artist : library->artists())
        names << artist->name();
    // "The Lanterns" sorts as "Lanterns", "Élan" sorts among the Es, and the names starting with
    // "(" and a digit come last.
    EXPECT_EQ(names,
              QStringList({ "Aurora Vale", "Bright Season", "Copper Lane", "\u00c9lan", "Lanterns",
                            "The Lanterns", "Live Cases", "Multi Disc", "Odd Tags", "Same Title",
                            "Six Untitled", "(Parenthesis)", "10 Years" }));

    // 'Lanterns' and 'lanterns' stood together and joined; 'Élan' kept, 'Elan' (5) not.
    EXPECT_EQ(artistNamed(*library, QStringLiteral("Lanterns"))->albums().size(), 2);
    // Tracks without an album title make one record of the artist's own, so they can be
    // opened and played.
    const auto loose = artistNamed(*library, QStringLiteral("Six Untitled"))->albums();
    ASSERT_EQ(loose.size(), 1);
    EXPECT_TRUE(loose.first()->looseTracks());
    EXPECT_EQ(loose.first()->title(), QStringLiteral("Six Untitled"));
    EXPECT_EQ(loose.first()->tracks().size(), 6);
    EXPECT_EQ(artistNamed(*library, QStringLiteral("Six Untitled"))->tracks().size(), 6);
    EXPECT_EQ(artistNamed(*library, QStringLiteral("Live Cases"))->albums().size(), 2);

    // One album over two folders, its platform album the one holding disc 1.
    const auto same = artistNamed(*library, QStringLiteral("Same Title"))->albums();
    ASSERT_EQ(same.size(), 1);
    EXPECT_EQ(same[0]->tracks().size(), 6);
    EXPECT_EQ(same[0]->itAlbum()->directory(), QByteArray("51 Same Title/Hits B"));

    // Discs in order, whatever order the files are stored in.
    const auto twoDiscs = artistNamed(*library, QStringLiteral("Multi Disc"))->albums().value(0);
    ASSERT_TRUE(twoDiscs);
    QStringList order;
    for (const auto &t : twoDiscs->tracks())
        order << t->title();
    EXPECT_EQ(order,
              QStringList({ "Disc 1 Song 1", "Disc 1 Song 2", "Disc 1 Song 3", "Disc 2 Song 1",
                            "Disc 2 Song 2", "Disc 2 Song 3" }));

    // The map holds every track of every album, keyed by the URI's digest.
    qsizetype albumTracks = 0;
    // Each persistentID is the first eight bytes of the MD5 of the track's URI, read as a
    // big-endian hex number. Each ID must map back to its own track, and the map's size equals the
    // album track count, so no two tracks share an ID.
    const auto map = library->ourTracksForPersistentIDs();
    for (const auto &album : library->albums()) {
        for (const auto &track : album->tracks()) {
            ++albumTracks;
            const QByteArray digest
                = QCryptographicHash::hash(track->itTrack()->uriUtf8(), QCryptographicHash::Md5);
            EXPECT_EQ(track->itTrack()->persistentID(),
                      digest.left(8).toHex().toULongLong(nullptr, 16));
            EXPECT_EQ(map.value(track->itTrack()->persistentID()), track);
        }
    }
    EXPECT_EQ(map.size(), albumTracks);

    // Over a local socket MPD tells its music directory: items have their files.
    const QUrl location = twoDiscs->firstTrack()->itTrack()->location();
    EXPECT_TRUE(location.isLocalFile());
    EXPECT_TRUE(QFileInfo::exists(location.toLocalFile())) << qPrintable(location.toString());

    const auto timings = library->loadTimings();
    EXPECT_GT(timings.total, 0.0);
    // This load read the whole library in a single page.
    EXPECT_EQ(timings.read.pages, 1);
}

TEST_F(MpdLibrary, TagsFromTheWildAreReadWithoutLoss)
{
    auto library = std::make_shared<LCiTunesPlaylist>(nullptr, s_mpd->settings());
    ASSERT_TRUE(library->loadFromITunes({}));
    const auto odd = artistNamed(*library, QStringLiteral("Odd Tags"));
    ASSERT_TRUE(odd);
    ASSERT_EQ(odd->albums().size(), 1);
    const auto album = odd->albums()[0];
    EXPECT_EQ(album->tracks().size(), 11);

    struct Expect {
        QString title;
        unsigned trackNumber;
        int year;
    };
    // Each title must be found exactly, with the track number and year shown in its comment.
    const Expect expected[] = {
        { QStringLiteral("Letter Track"), 0, 2011 }, // Track "A1", Date "2011-05-03"
        { QStringLiteral("Slash Track"), 3, 0 }, // Track "3/12", Date ""
        { QStringLiteral("What? Where*"), 4, 1999 }, // Date "May 1999"
        { QString::fromUtf8("\xe5\xa4\x9c\xe3\x81\xae\xe6\xad\x8c"), 5, 0 },
        { QString::fromUtf8("Clef \xf0\x9d\x84\x9e Song"), 6, 0 }, // outside the BMP
        { QStringLiteral("11 No Title Here"), 12, 0 }, // no title: the file name
    };
    for (const Expect &e : expected) {
        const auto track = trackTitled(*album, e.title);
        ASSERT_TRUE(track) << qPrintable(e.title);
        EXPECT_EQ(track->trackNumber(), e.trackNumber) << qPrintable(e.title);
        EXPECT_EQ(track->itTrack()->year(), e.year) << qPrintable(e.title);
    }
    // Album order: the letter track has number 0, so it leads and gives the album's year.
    EXPECT_EQ(album->firstTrack()->title(), QStringLiteral("Letter Track"));
    EXPECT_EQ(album->releaseYear(), 2011);
    // trackWithTitle is given patterns with "*" here. The title it finds is five characters plus
    // 64 KiB, so "*" matched the long remainder.
    EXPECT_TRUE(album->trackWithTitle(QStringLiteral("Huge *")));
    EXPECT_EQ(album->trackWithTitle(QStringLiteral("Huge *"))->title().size(), 5 + 64 * 1024);
    // The broken bytes become replacement characters, the rest of the title stays.
    const auto broken = album->trackWithTitle(QStringLiteral("Broken*Half"));
    ASSERT_TRUE(broken);
    EXPECT_TRUE(broken->title().contains(QChar(0xFFFD)));
    EXPECT_TRUE(album->trackWithTitle(QStringLiteral("Bell*End")));
}

TEST_F(MpdLibrary, ArtworkComesEmbeddedOrFromTheFolder)
{
    cadra::mpd::Connection connection(s_mpd->settings());
    ASSERT_TRUE(connection.open()) << qPrintable(connection.errorString());
    struct Case {
        const char *uri;
        qint64 format; // ITLibArtworkFormatNone: no cover at all
    };
    // Files with embedded JPEG or PNG, a folder with a cover file, a file with no cover, and a
    // path that does not exist.
    const Case cases[] = {
        { "01 Aurora Vale/First/01 Track.flac", ITLibArtworkFormatJPEG }, // embedded JPEG
        { "02 Bright Season/Only/01 Track.flac", ITLibArtworkFormatPNG }, // embedded PNG
        { "01 Aurora Vale/Second/01 Track.flac", ITLibArtworkFormatJPEG }, // cover.jpg
        { "03 Copper Lane/Only/01 Track.flac", ITLibArtworkFormatNone },
        { "no/such/file.flac", ITLibArtworkFormatNone },
    };
    for (const Case &c : cases) {
        QString error;
        const auto artwork = ITLibArtwork::fetch(connection, c.uri, &error);
        // A missing cover, even on a missing file, must leave the error empty: no cover is an
        // answer, not a failure.
        EXPECT_TRUE(error.isEmpty()) << c.uri << ": " << qPrintable(error);
        if (c.format == ITLibArtworkFormatNone) {
            EXPECT_FALSE(artwork) << c.uri;
            continue;
        }
        ASSERT_TRUE(artwork) << c.uri;
        EXPECT_EQ(artwork->imageDataFormat(), c.format) << c.uri;
        const QImage image = artwork->image();
        EXPECT_EQ(image.size(), QSize(64, 64)) << c.uri;
    }
    // The connection is still good for the next request.
    EXPECT_TRUE(connection.command({ "ping" }));
}

TEST_F(MpdLibrary, PagedReadIsTheSameAsOneRead)
{
    cadra::mpd::Connection one(s_mpd->settings());
    cadra::mpd::Connection paged(s_mpd->settings());
    ASSERT_TRUE(one.open() && paged.open());
    cadra::mpd::LibraryReader whole(one);
    // The same reader in pages of 7 must give the same URIs in the same order as one read.
    cadra::mpd::LibraryReader inPages(paged, { 7 });
    ASSERT_TRUE(whole.prepare() && inPages.prepare());
    ITLibraryTimings wholeTimings, pagedTimings, rawTimings;
    const auto a = whole.readItems(&wholeTimings);
    const auto b = inPages.readItems(&pagedTimings);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->size(), b->size());
    for (qsizetype i = 0; i < a->size(); ++i)
        EXPECT_EQ((*a)[i]->uriUtf8(), (*b)[i]->uriUtf8());
    // (n + 6) / 7 rounds up: 50 items would need 8 pages.
    EXPECT_EQ(pagedTimings.pages, int((a->size() + 6) / 7));
    // The benchmark's floor reads the very same bytes.
    ASSERT_TRUE(inPages.receivePagesRaw(&rawTimings));
    EXPECT_EQ(rawTimings.bytes, pagedTimings.bytes);
    EXPECT_EQ(rawTimings.pages, pagedTimings.pages);
}

TEST_F(MpdLibrary, ArgumentsThatCannotBeSentAreRefusedAndTheConnectionStays)
{
    cadra::mpd::Connection connection(s_mpd->settings());
    ASSERT_TRUE(connection.open());
    // The newline would start a second command, so the call is refused with an Argument error and
    // the connection stays open.
    EXPECT_FALSE(connection.command({ "find", "(Title == \"x\")\nclear" }));
    EXPECT_EQ(connection.errorKind(), cadra::mpd::ErrorKind::Argument);
    EXPECT_TRUE(connection.isOpen());
    // Quotes and backslashes travel inside the argument.
    const auto found = connection.command({ "find", "(Title == \"What? Where*\")" });
    ASSERT_TRUE(found) << qPrintable(connection.errorString());
    ASSERT_FALSE(found->empty());
    // The quotes inside the filter reach MPD intact and find the wildcard-titled song.
    EXPECT_EQ(found->front().value, QByteArray("60 Odd Tags/03 Wildcards.flac"));
    // A command list with such a line is not sent at all, not even its first lines: no
    // stray reply is left to be taken for the next one.
    EXPECT_FALSE(connection.sendCommandList({ "ping", "find \"(Title == \\\"x\\\")\nclear\"" }));
    EXPECT_EQ(connection.errorKind(), cadra::mpd::ErrorKind::Argument);
    // The reply is checked for the stats fields to show it belongs to this list and not to the
    // refused one.
    ASSERT_TRUE(connection.sendCommandList({ "stats", "ping" }));
    QByteArray reply;
    ASSERT_TRUE(connection.receiveRawReply(reply)) << qPrintable(connection.errorString());
    EXPECT_TRUE(reply.startsWith("artists: ") || reply.contains("\nsongs: ")) << reply.constData();
    EXPECT_TRUE(connection.command({ "ping" })) << qPrintable(connection.errorString());
    // An error answer leaves the connection usable.
    EXPECT_FALSE(connection.command({ "nosuchcommand" }));
    EXPECT_EQ(connection.errorKind(), cadra::mpd::ErrorKind::Server);
    EXPECT_TRUE(connection.command({ "ping" })) << qPrintable(connection.errorString());
}

TEST(MpdPlayCounts, StickersScoreTheAlbums)
{
    MpdFixture mpd({ MpdFixture::sharedFixtureLibrary(), {}, {}, {}, true, 0 });
    QString error;
    ASSERT_TRUE(mpd.start(&error)) << qPrintable(error);
    cadra::mpd::Connection connection(mpd.settings());
    ASSERT_TRUE(connection.open());
    // "Second" (3 tracks) stands after "First" (4 tracks) until it is played.
    for (const char *uri :
         { "01 Aurora Vale/Second/01 Track.flac", "01 Aurora Vale/Second/02 Track.flac" })
        ASSERT_TRUE(connection.command({ "sticker", "set", "song", uri, "playCount", "5" }))
            << qPrintable(connection.errorString());

    auto library = std::make_shared<LCiTunesPlaylist>(nullptr, mpd.settings());
    ASSERT_TRUE(library->loadFromITunes({}));
    const auto aurora = artistNamed(*library, QStringLiteral("Aurora Vale"));
    ASSERT_TRUE(aurora);
    const auto albums = aurora->albums();
    ASSERT_EQ(albums.size(), 2);
    EXPECT_EQ(albums[0]->playCount(), 10u);
    // The expected average is 10 × 10 / 3, about 33.3. Second now leads the artist's albums, and
    // First, which was never played, follows with 0.
    EXPECT_DOUBLE_EQ(albums[0]->averagePlayCount(), 10.0 * 10.0 / 3.0);
    EXPECT_EQ(albums[0]->firstTrack()->itTrack()->uriUtf8(),
              QByteArrayView("01 Aurora Vale/Second/01 Track.flac"));
    EXPECT_EQ(albums[1]->playCount(), 0u);
}

TEST(MpdFailures, UnreachableMpdEndsTheLoadWithAnError)
{
    QTemporaryDir dir;
    auto settings
        = cadra::mpd::ConnectionSettings::unixSocket(dir.filePath(QStringLiteral("none")));
    settings.timeoutMs = 2000;
    QString error;
    // Without a server there is no library, and the error says MPD could not be reached.
    EXPECT_FALSE(ITLibrary::libraryWithAPIVersion(QStringLiteral("1.0"), &error, settings));
    EXPECT_TRUE(error.contains(QStringLiteral("cannot connect to MPD"))) << qPrintable(error);

    auto library = std::make_shared<LCiTunesPlaylist>(nullptr, settings);
    bool completed = false;
    QString reported;
    // The background load must end through the error callback, never the completion. The error
    // must name the socket path and match loadError().
    library->loadArtists([&] { completed = true; }, [&](const QString &e) { reported = e; });
    ASSERT_TRUE(spinUntil([&] { return !reported.isEmpty(); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(completed);
    EXPECT_EQ(reported, library->loadError());
    EXPECT_TRUE(reported.contains(dir.filePath(QStringLiteral("none")))) << qPrintable(reported);
    // A failed load leaves no library, no playlist and empty lists.
    EXPECT_FALSE(library->library());
    EXPECT_FALSE(library->musicPlaylist());
    EXPECT_TRUE(library->tracks().isEmpty());
    EXPECT_TRUE(library->artists().isEmpty());
    EXPECT_TRUE(library->albums().isEmpty());
}

TEST(MpdFailures, OnlyTheRightPasswordReadsTheLibrary)
{
    MpdFixture mpd(
        { MpdFixture::sharedFixtureLibrary(), {}, {}, QStringLiteral("right"), false, 0 });
    QString error;
    ASSERT_TRUE(mpd.start(&error)) << qPrintable(error);

    auto wrong = mpd.settings();
    wrong.password = QStringLiteral("wrong");
    auto library = std::make_shared<LCiTunesPlaylist>(nullptr, wrong);
    // A wrong password fails with a message that never repeats the password.
    EXPECT_FALSE(library->loadFromITunes({}));
    EXPECT_TRUE(library->loadError().contains(QStringLiteral("refused the password")))
        << qPrintable(library->loadError());
    EXPECT_FALSE(library->loadError().contains(QStringLiteral("wrong"))); // never the secret
    EXPECT_TRUE(library->tracks().isEmpty());

    auto none = mpd.settings();
    none.password.clear();
    library = std::make_shared<LCiTunesPlaylist>(nullptr, none);
    // With no password, MPD refuses the reads for lack of permission.
    EXPECT_FALSE(library->loadFromITunes({}));
    EXPECT_TRUE(library->loadError().contains(QStringLiteral("permission")))
        << qPrintable(library->loadError());

    // The right password loads every planned file.
    library = std::make_shared<LCiTunesPlaylist>(nullptr, mpd.settings());
    EXPECT_TRUE(library->loadFromITunes({})) << qPrintable(library->loadError());
    EXPECT_EQ(library->tracks().size(), plannedFileCount());
}

TEST(MpdFailures, ConnectionClosedMidLoadLeavesNothingBehind)
{
    // MPD drops a client whose reply outgrows its output buffer. With a small buffer the
    // page holding the 64 KB title is too big: MPD closes the connection part-way through.
    MpdFixture mpd({ MpdFixture::sharedFixtureLibrary(), {}, {}, {}, false, 32 });
    QString error;
    ASSERT_TRUE(mpd.start(&error)) << qPrintable(error);

    cadra::mpd::Connection connection(mpd.settings());
    ASSERT_TRUE(connection.open());
    // Pages of 10 make one page large enough to hit the 32 set in the options, and MPD closes the
    // connection part-way through.
    cadra::mpd::LibraryReader reader(connection, { 10 });
    ASSERT_TRUE(reader.prepare());
    EXPECT_FALSE(reader.readItems());
    // The failure is Closed, and the connection knows it is no longer open.
    EXPECT_EQ(connection.errorKind(), cadra::mpd::ErrorKind::Closed);
    EXPECT_FALSE(connection.isOpen());

    auto library = std::make_shared<LCiTunesPlaylist>(nullptr, mpd.settings());
    // A full load fails the same way, with the cause in loadError() and no partial library,
    // tracks, artists or ID map left.
    EXPECT_FALSE(library->loadFromITunes({}));
    EXPECT_TRUE(library->loadError().contains(QStringLiteral("closed the connection")))
        << qPrintable(library->loadError());
    EXPECT_FALSE(library->library());
    EXPECT_TRUE(library->tracks().isEmpty());
    EXPECT_TRUE(library->artists().isEmpty());
    EXPECT_TRUE(library->ourTracksForPersistentIDs().isEmpty());
}

} // namespace
