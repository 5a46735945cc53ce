#include "TestItems.h"

#include "cadra/LCiTunesAlbum.h"
#include "cadra/LCiTunesArtist.h"
#include "cadra/LCiTunesPlaylist.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using testitems::Factory;
using testitems::TestItem;

namespace {

struct ArtistWithLibrary {
    std::shared_ptr<LCiTunesPlaylist> library
        = std::make_shared<LCiTunesPlaylist>(nullptr, cadra::mpd::ConnectionSettings {});
    std::shared_ptr<LCiTunesArtist> artist = std::make_shared<LCiTunesArtist>();

    explicit ArtistWithLibrary(const ITLibMediaItemList &items)
    {
        artist->setName(QStringLiteral("Someone"));
        artist->setTracks(items);
        artist->setLibrary(library);
    }
};

QStringList titles(const LCiTunesAlbumList &albums)
{
    QStringList out;
    for (const auto &album : albums)
        out << album->title();
    return out;
}

TEST(AlbumBuilding, ExactTitlesDiscsAndUntitledItems)
{
    Factory f;
    ITLibMediaItemList items;
    // Stored out of order on purpose: disc 2 first, tracks descending.
    for (unsigned disc : { 2u, 1u })
        for (unsigned track : { 3u, 2u, 1u })
            items << f.make(
                { "A", "Double", disc, track, QStringLiteral("d%1t%2").arg(disc).arg(track) });
    items << f.make({ "A", "Live", 1, 1 }) << f.make({ "A", "live", 1, 1 });
    items << f.make({ "A", "", 0, 1 }) << f.make({ "A", "", 0, 2 });
    ArtistWithLibrary a(items);

    const auto albums = a.artist->albums();
    EXPECT_TRUE(a.artist->albumsLoaded());
    // 'Live' and 'live' are two albums; untitled items are on none but stay the artist's.
    ASSERT_EQ(albums.size(), 3);
    EXPECT_EQ(a.artist->tracks().size(), 10);
    const auto doubleAlbum = a.artist->albumWithTitle(QStringLiteral("double"));
    ASSERT_TRUE(doubleAlbum);
    QStringList order;
    for (const auto &t : doubleAlbum->tracks())
        order << t->title();
    EXPECT_EQ(order, (QStringList { "d1t1", "d1t2", "d1t3", "d2t1", "d2t2", "d2t3" }));
    EXPECT_EQ(doubleAlbum->itAlbum()->discNumber(), 1u);
    EXPECT_EQ(doubleAlbum->artist(), a.artist);
    for (const auto &t : doubleAlbum->tracks())
        EXPECT_EQ(t->album(), doubleAlbum);
    // The same list comes back later.
    EXPECT_EQ(a.artist->albums(), albums);
}

TEST(AlbumBuilding, OneTitleOnTwoPlatformAlbumsIsOneAlbum)
{
    Factory f;
    ITLibMediaItemList items;
    for (unsigned t = 1; t <= 3; ++t)
        items << f.make({ "A", "Greatest Hits", 2, t, "x", 0, 0, "A/Hits A" });
    for (unsigned t = 1; t <= 3; ++t)
        items << f.make({ "A", "Greatest Hits", 1, t, "y", 0, 0, "A/Hits B" });
    ArtistWithLibrary a(items);
    const auto albums = a.artist->albums();
    ASSERT_EQ(albums.size(), 1);
    EXPECT_EQ(albums[0]->tracks().size(), 6);
    // The platform album of the first track in disc and track order.
    EXPECT_EQ(albums[0]->itAlbum()->directory(), QByteArray("A/Hits B"));
}

// An artist whose items have no album title: its tracks become one record titled with its
// name, marked as loose tracks ("Tracks" under the title), registered for playing. An artist
// with albums keeps its untitled items out of them, as before.
TEST(AlbumBuilding, ArtistWithOnlyUntitledItemsHasOneRecordOfItsTracks)
{
    Factory f;
    ArtistWithLibrary a(f.album(QStringLiteral("A"), QString(), 6));
    const auto albums = a.artist->albums();
    ASSERT_EQ(albums.size(), 1);
    EXPECT_EQ(albums[0]->title(), a.artist->name());
    EXPECT_TRUE(albums[0]->looseTracks());
    EXPECT_EQ(albums[0]->subtitle(), QStringLiteral("Tracks"));
    EXPECT_EQ(albums[0]->artist(), a.artist);
    EXPECT_EQ(albums[0]->tracks().size(), 6);
    EXPECT_TRUE(a.artist->albumsLoaded());
    EXPECT_EQ(a.library->ourTracksForPersistentIDs().size(), 6);
    for (const auto &track : albums[0]->tracks())
        EXPECT_EQ(a.library->ourTracksForPersistentIDs().value(track->itTrack()->persistentID()),
                  track);

    ITLibMediaItemList mixed = f.album(QStringLiteral("B"), QString(), 3);
    mixed.append(f.album(QStringLiteral("B"), QStringLiteral("Titled"), 3));
    ArtistWithLibrary b(mixed);
    const auto titled = b.artist->albums();
    ASSERT_EQ(titled.size(), 1);
    EXPECT_EQ(titled[0]->title(), QStringLiteral("Titled"));
    EXPECT_FALSE(titled[0]->looseTracks());
    EXPECT_EQ(titled[0]->subtitle(), b.artist->name());
}

TEST(AlbumOrder, ScoreThenArtworkThenTrackCount)
{
    Factory f;
    ITLibMediaItemList items;
    // "Pair": 3 + 5 plays over 2 tracks scores 8 * 8 / 2 = 32.
    items << f.make({ "A", "Pair", 1, 1, "p1", 3 }) << f.make({ "A", "Pair", 1, 2, "p2", 5 });
    // "Four": 2 plays each over 4 tracks also sums to 8 and scores 16.
    for (unsigned t = 1; t <= 4; ++t)
        items << f.make({ "A", "Four", 1, t, "f", 2 });
    // Unplayed albums: two of 3 tracks, one of 1; the artwork decides between equals.
    for (unsigned t = 1; t <= 3; ++t)
        items << f.make({ "A", "Zero Three", 1, t });
    for (unsigned t = 1; t <= 3; ++t)
        items << f.make({ "A", "Zero Art", 1, t });
    items << f.make({ "A", "Zero One", 1, 1 });
    ArtistWithLibrary a(items);
    auto albums = a.artist->albums();
    ASSERT_EQ(albums.size(), 5);

    EXPECT_EQ(a.artist->albumWithTitle(QStringLiteral("Pair"))->averagePlayCount(), 32.0);
    EXPECT_EQ(a.artist->albumWithTitle(QStringLiteral("Four"))->averagePlayCount(), 16.0);
    EXPECT_EQ(a.artist->albumWithTitle(QStringLiteral("Four"))->playCount(), 8u);
    // Built in descending title order; equal keys keep that order (the sort is stable).
    EXPECT_EQ(titles(albums),
              (QStringList { "Pair", "Four", "Zero Three", "Zero Art", "Zero One" }));

    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::green);
    a.artist->albumWithTitle(QStringLiteral("Zero Art"))->dataImage()->setImage(image);
    a.artist->_sortAlbums();
    EXPECT_EQ(titles(a.artist->albums()),
              (QStringList { "Pair", "Four", "Zero Art", "Zero Three", "Zero One" }));
}

TEST(AlbumCaches, PlayCountAndYearAreKeptButZeroYearIsAskedAgain)
{
    Factory f;
    auto album = std::make_shared<LCiTunesAlbum>();
    EXPECT_EQ(album->releaseYear(), 0); // no tracks yet
    EXPECT_FALSE(album->firstTrack());
    EXPECT_EQ(album->averagePlayCount(), 0.0); // not 0/0

    auto other = std::make_shared<LCiTunesAlbum>();
    EXPECT_NE(album->UUID(), other->UUID());
    EXPECT_EQ(other->playCount(), 0u);

    auto fresh = std::make_shared<LCiTunesAlbum>();
    fresh->setTracks({ std::make_shared<LCiTunesTrack>(f.make({ "A", "B", 1, 1, "t", 4, 0 })) });
    EXPECT_EQ(fresh->releaseYear(), 0);
    // The year was 0, so it is read again and found now.
    fresh->setTracks({ std::make_shared<LCiTunesTrack>(f.make({ "A", "B", 1, 1, "t", 4, 1987 })) });
    EXPECT_EQ(fresh->releaseYear(), 1987);
    fresh->setReleaseYear(2001);
    EXPECT_EQ(fresh->releaseYear(), 2001);
    // The play count is computed once: later changes are not seen.
    EXPECT_EQ(fresh->playCount(), 4u);
    fresh->setTracks({});
    EXPECT_EQ(fresh->playCount(), 4u);
}

TEST(AlbumLookups, TrackWithTitleAndPersistentIdRegistration)
{
    Factory f;
    ITLibMediaItemList items;
    items << f.make({ "A", "B", 1, 1, "What? Where*" })
          << f.make({ "A", "B", 1, 2, "Harbour Lights" });
    ArtistWithLibrary a(items);
    const auto album = a.artist->albums().value(0);
    ASSERT_TRUE(album);
    EXPECT_EQ(album->trackWithTitle(QStringLiteral("harbour*"))->trackNumber(), 2u);
    EXPECT_EQ(album->trackWithTitle(QStringLiteral("What? Where*"))->trackNumber(), 1u);
    EXPECT_FALSE(album->trackWithTitle(QStringLiteral("Harbour")));

    const auto map = a.library->ourTracksForPersistentIDs();
    ASSERT_EQ(map.size(), 2);
    for (const auto &track : album->tracks())
        EXPECT_EQ(map.value(track->itTrack()->persistentID()), track);

    // A later entry for the same identifier replaces the earlier one.
    auto again = std::make_shared<LCiTunesTrack>(items[0], album);
    a.library->registerTracks(LCiTunesTrackList { again });
    EXPECT_EQ(a.library->ourTracksForPersistentIDs().value(items[0]->persistentID()), again);
    EXPECT_EQ(a.library->ourTracksForPersistentIDs().size(), 2);
}

TEST(AlbumTracks, ALoadedAlbumsRecordsReadLikeAListAndAGivenListReplacesThem)
{
    // The load keeps an album's records as a run in the artist's block, not as a list:
    // each album must still answer exactly its own tracks, in order, and register them.
    Factory f;
    ITLibMediaItemList items;
    items << f.make({ "A", "Second", 1, 2, "s2" }) << f.make({ "A", "First", 1, 1, "f1" })
          << f.make({ "A", "Second", 1, 1, "s1" }) << f.make({ "A", "First", 2, 1, "f3" })
          << f.make({ "A", "First", 1, 2, "f2" });
    ArtistWithLibrary a(items);
    const auto albums = a.artist->albums();
    // Made in title order (Second's records first in the block), listed by track count.
    ASSERT_EQ(titles(albums), (QStringList { "First", "Second" }));
    const std::vector<QStringList> expected { { "f1", "f2", "f3" }, { "s1", "s2" } };
    auto other = std::make_shared<LCiTunesPlaylist>(nullptr, cadra::mpd::ConnectionSettings {});
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto &album = albums[qsizetype(i)];
        const LCiTunesTrackList tracks = album->tracks();
        QStringList got;
        for (const auto &track : tracks) {
            got << track->title();
            EXPECT_EQ(track->album(), album);
        }
        EXPECT_EQ(got, expected[i]);
        EXPECT_EQ(album->trackCount(), expected[i].size());
        EXPECT_EQ(album->firstTrack(), tracks.first());
        EXPECT_EQ(album->trackWithTitle(expected[i].last()), tracks.last());
        album->registerTrackPersistentIDs(*other);
    }
    const auto map = other->ourTracksForPersistentIDs();
    EXPECT_EQ(map.size(), items.size());
    for (const auto &album : albums) {
        for (const auto &track : album->tracks())
            EXPECT_EQ(map.value(track->itTrack()->persistentID()), track);
    }

    // A list set afterwards is what the album answers from then on.
    const auto given = std::make_shared<LCiTunesTrack>(f.make({ "A", "Given", 1, 1, "g" }));
    albums[1]->setTracks(LCiTunesTrackList { given });
    EXPECT_EQ(albums[1]->trackCount(), 1);
    EXPECT_EQ(albums[1]->tracks(), LCiTunesTrackList { given });
    EXPECT_EQ(albums[1]->firstTrack(), given);
    EXPECT_EQ(albums[0]->trackCount(), 3); // its neighbour in the block is untouched
    EXPECT_EQ(albums[0]->firstTrack()->title(), QStringLiteral("f1"));
}

TEST(AlbumCovers, LookingForACoverMakesNoHolderButAskingForOneDoes)
{
    auto album = std::make_shared<LCiTunesAlbum>();
    EXPECT_FALSE(album->existingDataImage());
    EXPECT_FALSE(album->hasArt());
    EXPECT_FALSE(album->existingDataImage());
    const auto made = album->dataImage();
    ASSERT_TRUE(made);
    EXPECT_EQ(album->existingDataImage(), made);
    EXPECT_EQ(album->dataImage(), made);
}

TEST(TrackRecords, EqualWhenTheyStandForTheSameItem)
{
    Factory f;
    const auto item = f.make({ "A", "B", 1, 1, "t" });
    const auto otherItem = f.make({ "A", "B", 1, 2, "u" });
    LCiTunesTrack a(item), b(item), c(otherItem);
    EXPECT_TRUE(a.isEqual(b));
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a.isEqual(c));
    const LCiTunesTrackList list { std::make_shared<LCiTunesTrack>(otherItem),
                                   std::make_shared<LCiTunesTrack>(item) };
    EXPECT_EQ(indexOfObject(list, a), 1);
    EXPECT_TRUE(containsObject(list, b));
    EXPECT_FALSE(containsObject(list, LCiTunesTrack(f.make({ "A", "B", 1, 3, "v" }))));
}

TEST(RecordFields, WritersOnOtherThreadsAndReadersSeeWholeValues)
{
    // Artwork workers fill images while the main thread reads; under ThreadSanitizer this
    // shows any field read or written without its lock.
    auto artist = std::make_shared<LCiTunesArtist>();
    auto album = std::make_shared<LCiTunesAlbum>();
    std::atomic<int> finished { 0 };
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w) {
        writers.emplace_back([&, w] {
            QImage image(2, 2, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(w * 60, 255, 255));
            for (int i = 0; i < 200; ++i) {
                artist->appendImage(image);
                album->dataImage()->setImage(image);
                album->dataImage()->setData(QByteArray(16 + w, char('a' + w)));
                album->setTextArtImage(image);
            }
            ++finished;
        });
    }
    qsizetype seen = 0;
    while (finished.load() < 4) {
        const qsizetype now = artist->images().size();
        EXPECT_GE(now, seen); // appends are never lost or undone
        seen = now;
        const QByteArray data = album->dataImage()->data();
        if (!data.isEmpty()) { // whole values only: one writer's bytes, never a mix
            EXPECT_EQ(data.count(data.front()), data.size());
        }
        (void)album->hasArt();
    }
    for (auto &t : writers)
        t.join();
    EXPECT_EQ(artist->images().size(), 800);
}

} // namespace
