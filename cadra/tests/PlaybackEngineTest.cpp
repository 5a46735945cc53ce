// The playback engine's own rules, without a player: the play-request grace period and the
// order in which a library item's identifier is looked up among the player's.

#include "cadra/LCiTunesPlaylist.h"
#include "cadra/MpdLibraryReader.h"
#include "cadra/MpdPlayer.h"

#include <QDateTime>

#include <gtest/gtest.h>

using cadra::mpd::PlayerTrackList;

namespace {

std::shared_ptr<LCiTunesPlaylist> bareLibrary()
{
    return std::make_shared<LCiTunesPlaylist>(nullptr, cadra::mpd::ConnectionSettings {});
}

TEST(PlaybackGracePeriodTest, PlaybackCountsAsStartedOnlyAfterTwelveSeconds)
{
    const struct {
        double start; // 0: no play request yet
        double now;
        bool elapsed;
    } cases[] = {
        { 0, 5, true }, // nothing was asked to play
        { 1000, 1000, false }, // just asked
        { 1000, 1011.9, false },  { 1000, 1012, false }, // exactly 12 s: still within
        { 1000, 1012.001, true }, { 1000, 2000, true },
    };
    const auto library = bareLibrary();
    double now = 0;
    library->setClock([&now] { return now; });
    for (const auto &c : cases) {
        library->setPlaybackInitiated_webPlayStreaming___start_time(c.start);
        now = c.now;
        EXPECT_EQ(library->hasElapsedTime_forStream__allowPlayback(), c.elapsed)
            << "start " << c.start << " now " << c.now;
    }
}

TEST(PlaybackGracePeriodTest, TheSystemClockCountsFromTheReferenceDate)
{
    // Without a clock of its own the library uses seconds since 2001-01-01 UTC.
    const auto library = bareLibrary();
    const double expected = double(QDateTime::currentSecsSinceEpoch()) - 978307200.0;
    EXPECT_NEAR(library->now(), expected, 5.0);
}

TEST(PlayerTrackLookupTest, TheShortFormIsTriedFirstThenThePaddedOne)
{
    const auto library = bareLibrary();
    const QList<QByteArray> uris { "a.flac", "b.flac", "c.flac" };
    const struct {
        const char *what;
        std::uint64_t id;
        QStringList ids;
        qsizetype found; // -1: none
    } cases[] = {
        { "two leading zero digits, padded to be found",
          0x00A1B2C3D4E5F607ull,
          { QStringLiteral("FFFFFFFFFFFFFFFF"), QStringLiteral("00A1B2C3D4E5F607"),
            QStringLiteral("1") },
          1 },
        { "the unpadded form wins when both are there",
          0x00A1B2C3D4E5F607ull,
          { QStringLiteral("00A1B2C3D4E5F607"), QStringLiteral("A1B2C3D4E5F607"),
            QStringLiteral("1") },
          1 },
        { "top bit set: sixteen digits as it is",
          0x8000000000000001ull,
          { QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("8000000000000001") },
          2 },
        { "upper case only",
          0xABCDEF0123456789ull,
          { QStringLiteral("abcdef0123456789"), QStringLiteral("2"), QStringLiteral("3") },
          -1 },
        { "not there",
          0x0123456789ABCDEFull,
          { QStringLiteral("123456789ABCDEF0"), QStringLiteral("2"), QStringLiteral("3") },
          -1 },
    };
    for (const auto &c : cases) {
        library->setSlowTracks(std::make_shared<const PlayerTrackList>(nullptr, uris, c.ids));
        ITLibMediaItem::Fields fields;
        fields.persistentID = c.id;
        const ITLibMediaItem item(fields);
        const auto track = library->scriptingBridgeTrackForITLibMediaItem(item);
        if (c.found < 0) {
            EXPECT_FALSE(track) << c.what;
        } else {
            ASSERT_TRUE(track) << c.what;
            EXPECT_EQ(track->uri(), uris[c.found]) << c.what;
        }
    }
}

TEST(PlayerTrackLookupTest, UrisHeldElsewhereAreReferredToAndTheRestCopiedWhole)
{
    // What a library holds, by position: the list may refer to these while it lives.
    auto library = std::make_shared<QList<QByteArray>>(
        QList<QByteArray> { "held/one.flac", "held/two.flac", QByteArray(70000, 'L') + ".flac" });
    const std::weak_ptr<QList<QByteArray>> libraryAlive = library;
    const QByteArray longOwn = QByteArray(20000, 'x') + "/own.flac";
    const struct {
        QByteArray uri;
        std::optional<std::uint32_t> heldAt;
        bool referred;
    } cases[] = {
        { "held/one.flac", 0, true },
        { "not/held.flac", std::nullopt, false },
        { "held/one.flac", 1, false }, // other bytes there: never taken for the URI
        { "held/two.flac", 7, false }, // no such position
        { (*library)[2], 2, true }, // longer than a block of the list's own
        { longOwn, std::nullopt, false }, // a block to itself
        { "after/long.flac", std::nullopt, false },
        { "held/two.flac", 1, true },
        { "", std::nullopt, false },
    };
    PlayerTrackList list(nullptr, [library](std::uint32_t at) {
        return qsizetype(at) < library->size() ? QByteArrayView((*library)[at]) : QByteArrayView();
    });
    library.reset(); // the list keeps what it refers to alive
    // Enough copied URIs to fill several of the list's blocks, between the cases.
    QList<QByteArray> fillers;
    for (const auto &c : cases) {
        list.append(c.uri, c.heldAt);
        for (int i = 0; i < 1500; ++i) {
            fillers.append(QByteArray::number(fillers.size()).rightJustified(40, '0') + ".ogg");
            list.append(fillers.last());
        }
    }
    list.squeeze();

    EXPECT_FALSE(libraryAlive.expired());
    ASSERT_EQ(list.size(), qsizetype(std::size(cases)) * 1501);
    EXPECT_EQ(list.heldCount(), 3);
    qsizetype i = 0;
    qsizetype filler = 0;
    for (const auto &c : cases) {
        EXPECT_EQ(list.uriAt(i), c.uri) << i;
        if (c.referred) {
            EXPECT_EQ(list.uriAt(i).data(), (*libraryAlive.lock())[*c.heldAt].constData()) << i;
        }
        EXPECT_EQ(list.indexOfPersistentID(cadra::mpd::persistentIDForUri(c.uri)),
                  list.uris().indexOf(c.uri))
            << i;
        ++i;
        for (int k = 0; k < 1500; ++k, ++i, ++filler)
            ASSERT_EQ(list.uriAt(i), fillers[filler]) << i;
    }
    EXPECT_EQ(list.persistentIDs().size(), list.size());
    EXPECT_EQ(list.at(0).uri(), QByteArray("held/one.flac"));
}

TEST(PlayerTrackLookupTest, NothingIsFoundBeforeTheListsAreFilled)
{
    const auto library = bareLibrary();
    ITLibMediaItem::Fields fields;
    fields.persistentID = 0x8000000000000001ull;
    EXPECT_FALSE(library->scriptingBridgeTrackForITLibMediaItem(ITLibMediaItem(fields)));
    // Without a player playlist there is nothing to sweep.
    EXPECT_FALSE(library->prepareScriptingLookup());
    EXPECT_TRUE(library->sbIDs().isEmpty());
}

} // namespace
