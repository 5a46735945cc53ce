/*
 * Tests AlbumRounds and nextAlbumInOrder on a small built library of six albums by two artists.
 * AlbumRounds hands out every album once per round, keeps the round's history across a relaunch
 * through a file, and parses damaged files leniently. nextAlbumInOrder follows the current
 * artist's albums by year and then falls back to the grid's order. Picks are made repeatable by a
 * seeded random source.
 */
#include "nowplaying/AlbumRounds.h"

#include "cadra/LCiTunesArtist.h"
#include "cadra/LCiTunesPlaylist.h"
#include "cadra/tests/TestItems.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using quiven::AlbumRounds;

namespace {

// Ann: albums of 1999, 1971, an album without a year and 1985 (3 tracks each); Bob: two
// albums of 3 tracks, 2001 and 2000.
struct Library {
    Library()
    {
        testitems::Factory items;
        ITLibMediaItemList tracks;
        // Each album gets three tracks titled after the album and their number, such as "Late 1".
        const auto add = [&](const QString &artist, const QString &album, int year) {
            for (unsigned i = 1; i <= 3; ++i)
                tracks.append(items.make(
                    { artist, album, 1, i, QStringLiteral("%1 %2").arg(album).arg(i), 0, year }));
        };
        add(QStringLiteral("Ann"), QStringLiteral("Late"), 1999);
        add(QStringLiteral("Ann"), QStringLiteral("Early"), 1971);
        add(QStringLiteral("Ann"), QStringLiteral("Undated"), 0);
        add(QStringLiteral("Ann"), QStringLiteral("Middle"), 1985);
        add(QStringLiteral("Bob"), QStringLiteral("Second"), 2001);
        add(QStringLiteral("Bob"), QStringLiteral("First"), 2000);
        library = std::make_shared<LCiTunesPlaylist>(nullptr, cadra::mpd::ConnectionSettings {});
        library->setTracks(tracks);
        library->sortTracksByArtist();
        library->sortTracksIntoArtistsAndAlbums();
        // All titles are unique, so the map reaches each album by its title.
        for (const auto &album : library->albums())
            byTitle[album->title()] = album;
    }
    std::shared_ptr<LCiTunesPlaylist> library;
    QHash<QString, std::shared_ptr<LCiTunesAlbum>> byTitle;
};

// A repeatable random source for the tests.
std::function<quint32(quint32)> seeded(quint32 seed)
{
    // The state sits on the heap and is shared, so copies of the returned function draw from one
    // sequence.
    auto state = std::make_shared<quint32>(seed);
    return [state](quint32 bound) {
        *state = *state * 1664525u + 1013904223u;
        return (*state >> 8) % bound;
    };
}

} // namespace

TEST(AlbumRounds, EveryAlbumPlaysOnceBeforeAnyPlaysAgain)
{
    Library lib;
    const LCiTunesAlbumList albums = lib.library->albums();
    ASSERT_EQ(albums.size(), 6);
    // Three seeds with four full rounds each, so round boundaries are crossed three times per
    // seed.
    for (quint32 seed : { 1u, 7u, 12345u }) {
        SCOPED_TRACE(seed);
        AlbumRounds rounds(seeded(seed));
        std::shared_ptr<LCiTunesAlbum> previous;
        for (int round = 0; round < 4; ++round) {
            QSet<LCiTunesAlbum *> seen;
            for (int i = 0; i < albums.size(); ++i) {
                // previous is handed in so that a new round does not open with the album that
                // closed the last one.
                const auto picked = rounds.next(albums, previous.get());
                ASSERT_TRUE(picked);
                EXPECT_FALSE(seen.contains(picked.get())) << "round " << round << " pick " << i;
                // A new round does not open with the album that closed the last one.
                EXPECT_NE(picked, previous);
                seen.insert(picked.get());
                previous = picked;
            }
            EXPECT_EQ(seen.size(), albums.size());
        }
    }
    AlbumRounds one;
    const LCiTunesAlbumList single { albums.first() };
    EXPECT_EQ(one.next(single, nullptr), albums.first());
    // With a single album there is no other choice, so it repeats even right after itself.
    EXPECT_EQ(one.next(single, albums.first().get()), albums.first());
    EXPECT_EQ(one.next({}, nullptr), nullptr);
}

TEST(AlbumRounds, TheRoundsHistorySurvivesARelaunchAndADamagedFileStartsANewRound)
{
    Library lib;
    const LCiTunesAlbumList albums = lib.library->albums();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("state/quiven/album-rounds"));

    AlbumRounds before(seeded(3));
    QSet<LCiTunesAlbum *> played;
    for (int i = 0; i < 4; ++i)
        played.insert(before.next(albums).get());
    ASSERT_TRUE(AlbumRounds::writeFile(path, before.serialized()));

    // The next launch reads the file and finishes the round with the two albums left.
    const auto read = AlbumRounds::readFile(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, before.played());
    // A different seed shows that the read history, not the sequence, decides which albums are
    // left.
    AlbumRounds after(seeded(99));
    after.setPlayed(*read);
    QSet<LCiTunesAlbum *> rest;
    for (int i = 0; i < 2; ++i)
        rest.insert(after.next(albums).get());
    EXPECT_EQ(rest.size(), 2);
    EXPECT_FALSE(rest.intersects(played));

    // Each line is an album's key in 16 hexadecimal digits under a header.
    const QList<QByteArray> lines = after.serialized().trimmed().split('\n');
    // After the sixth pick the history lists all six albums, one line each.
    ASSERT_EQ(lines.size(), 1 + albums.size());
    EXPECT_TRUE(lines.first().startsWith('#'));
    EXPECT_EQ(lines.at(1).size(), 16);

    struct Case {
        const char *name;
        QByteArray text;
        std::optional<int> count;
    };
    // The header is taken from an empty history's serialization.
    const QByteArray header = AlbumRounds().serialized();
    // A file without the header, or an empty one, is rejected. Under the header, bad lines are
    // skipped and the two valid keys are kept.
    const Case cases[] = {
        { "someone else's file", "hello\n00000000000000AB\n", std::nullopt },
        { "empty", "", std::nullopt },
        { "a damaged line", header + "00000000000000AB\nnot a key\n12\n00000000000000CD\n", 2 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = AlbumRounds::parse(c.text);
        ASSERT_EQ(parsed.has_value(), c.count.has_value());
        if (parsed) {
            EXPECT_EQ(parsed->size(), *c.count);
        }
    }
    // A missing file reads as no history at all.
    EXPECT_FALSE(AlbumRounds::readFile(dir.filePath(QStringLiteral("missing"))));
}

TEST(AlbumRounds, NextAlbumGoesByTheArtistsYearsThenTheGridsOrder)
{
    Library lib;
    const auto &a = lib.byTitle;
    // The grid's shuffled order.
    const LCiTunesAlbumList grid { a["Second"], a["Middle"], a["Late"],
                                   a["First"],  a["Early"],  a["Undated"] };
    struct Case {
        const char *current;
        const char *next;
    };
    const Case cases[] = {
        // Ann by year: 1971, 1985, 1999, then the one without a year.
        { "Early", "Middle" },
        { "Middle", "Late" },
        { "Late", "Undated" },
        // Ann's last: the album after it in the grid, from the start again after the end.
        { "Undated", "Second" },
        { "First", "Second" },
        { "Second", "Middle" },
    };
    for (const Case &c : cases) {
        const auto next = quiven::nextAlbumInOrder(a[QString::fromUtf8(c.current)], grid);
        ASSERT_TRUE(next) << c.current;
        EXPECT_EQ(next->title(), QString::fromUtf8(c.next)) << c.current;
    }
    // With no grid, Early still leads to Middle through Ann's years.
    EXPECT_EQ(quiven::nextAlbumInOrder(a["Early"], {}), a["Middle"]);
    // Second is Bob's latest album, and the grid holds only Second itself, so nothing follows.
    EXPECT_EQ(quiven::nextAlbumInOrder(a["Second"], { a["Second"] }), nullptr);
}
