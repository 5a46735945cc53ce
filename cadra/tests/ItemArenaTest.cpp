// Items made in the arena and track records made in one block per artist: what they hold
// reads back as given, and they live exactly as long as someone holds one of them.

#include "cadra/ItemArena.h"
#include "cadra/LCiTunesPlaylist.h"

#include "TestItems.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using cadra::ItemArena;

namespace {

struct Strings {
    QByteArray uri;
    QByteArray title;
};

} // namespace

TEST(ItemArena, ItemsReadBackAcrossBlocksAndOutliveTheArenaHandle)
{
    // Awkward strings, then enough items that they fill many blocks, the last ones of
    // full (huge-page) size, and one item larger than a block on its own.
    std::vector<Strings> table {
        { "a.flac", "" }, // no title: the file name stands in
        { "Ärger/Ünïcödé 🎵.flac", "Ünïcödé 🎵 — Tïtle" },
        { "x", QByteArray(1, 't') },
        { "folder/odd.flac", QByteArray(7, '\n') },
    };
    for (int i = 0; i < 30000; ++i)
        table.push_back(
            { "Artist " + QByteArray::number(i % 97) + "/Album/" + QByteArray::number(i) + ".flac",
              QByteArray(i % 61, char('a' + i % 26)) });
    table.push_back({ "huge.flac", QByteArray(3 << 20, 'h') });
    table.push_back({ "after-huge.flac", "After" });

    auto artist = std::make_shared<const ITLibArtist>(QStringLiteral("Artist"));
    auto album = std::make_shared<const ITLibAlbum>(QStringLiteral("Album"), 2);
    const std::weak_ptr<const ITLibAlbum> albumWatch = album;
    const std::size_t mappedBefore = ItemArena::mappedBytes();
    ITLibMediaItemList items;
    {
        auto arena = ItemArena::create();
        for (std::size_t i = 0; i < table.size(); ++i)
            items.append(arena->make(table[i].uri, table[i].title, artist, album, i + 1,
                                     std::uint32_t(i), std::uint32_t(2 * i),
                                     std::int32_t(1900 + i % 120), std::int64_t(i) * 1000));
        EXPECT_GT(ItemArena::mappedBytes(), mappedBefore);
    } // only the items hold the arena now
    album.reset();
    ASSERT_EQ(items.size(), qsizetype(table.size()));
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto &item = *items[qsizetype(i)];
        ASSERT_EQ(item.uriUtf8(), table[i].uri) << i;
        ASSERT_EQ(item.titleUtf8(), table[i].title) << i;
        ASSERT_EQ(item.persistentID(), i + 1);
        ASSERT_EQ(item.trackNumber(), unsigned(i));
        ASSERT_EQ(item.playCount(), unsigned(2 * i));
        ASSERT_EQ(item.year(), int(1900 + i % 120));
        ASSERT_EQ(item.lastModified(), std::int64_t(i) * 1000);
        ASSERT_EQ(item.discNumber(), 2u);
    }
    EXPECT_EQ(items[0]->title(), QStringLiteral("a"));
    EXPECT_EQ(items[1]->title(), QStringLiteral("Ünïcödé 🎵 — Tïtle"));

    // One item kept keeps them all; the last one let go frees the blocks and releases what
    // the items shared (their album), so every item's destructor ran.
    auto kept = items[qsizetype(table.size() / 2)];
    items.clear();
    EXPECT_FALSE(albumWatch.expired());
    EXPECT_EQ(kept->uriUtf8(), table[table.size() / 2].uri);
    kept.reset();
    EXPECT_TRUE(albumWatch.expired());
    EXPECT_EQ(ItemArena::mappedBytes(), mappedBefore);
}

TEST(ItemArena, ATrackRecordOutlivesItsLibraryArtistAndAlbumList)
{
    // Track records are made in one block per artist: one record held (as the now-playing
    // pane holds one) keeps itself and its item readable after the library is gone.
    testitems::Factory f;
    ITLibMediaItemList items = f.album(QStringLiteral("Band"), QStringLiteral("One"), 4);
    items << f.album(QStringLiteral("Band"), QStringLiteral("Two"), 3);
    std::shared_ptr<LCiTunesTrack> held;
    std::weak_ptr<LCiTunesAlbum> albumWatch;
    {
        auto library
            = std::make_shared<LCiTunesPlaylist>(nullptr, cadra::mpd::ConnectionSettings());
        library->setTracks(items);
        library->sortTracksIntoArtistsAndAlbums();
        ASSERT_EQ(library->albums().size(), 2);
        const auto album = library->albums()[0];
        ASSERT_EQ(album->tracks().size(), 4);
        held = album->tracks()[2];
        albumWatch = album;
        EXPECT_EQ(held->album(), album);
        EXPECT_EQ(library->ourTracksForPersistentIDs().value(held->itTrack()->persistentID()),
                  held);
    }
    items.clear();
    ASSERT_TRUE(held->itTrack());
    EXPECT_EQ(held->title(), QStringLiteral("One 3"));
    EXPECT_EQ(held->trackNumber(), 3u);
    // The album went with its library: the record answers no album rather than a dangling one.
    EXPECT_TRUE(albumWatch.expired());
    EXPECT_FALSE(held->album());
}

TEST(TrackMap, BatchesMergeInOrderAndCopiesStayAsTheyWere)
{
    testitems::Factory f;
    const ITLibMediaItemList items = f.album(QStringLiteral("Band"), QStringLiteral("One"), 5);
    auto track = [&](int i) { return std::make_shared<LCiTunesTrack>(items[i]); };
    const auto a0 = track(0), a1 = track(1), a2 = track(2), b1 = track(1), c1 = track(1),
               b3 = track(3), b0 = track(0);

    LCTrackMap map = LCTrackMap().merged({ a2, a0, a1 });
    const LCTrackMap before = map;
    // Within a batch the later entry wins (b1 then c1), and a batch replaces what the map
    // held (b0 over a0); the untouched entry stays.
    map = map.merged({ b1, b3, c1, b0 });
    struct Case {
        int item;
        std::shared_ptr<LCiTunesTrack> now, before;
    };
    for (const Case &c : { Case { 0, b0, a0 }, Case { 1, c1, a1 }, Case { 2, a2, a2 },
                           Case { 3, b3, nullptr }, Case { 4, nullptr, nullptr } }) {
        const auto id = items[c.item]->persistentID();
        EXPECT_EQ(map.value(id), c.now) << c.item;
        EXPECT_EQ(map.contains(id), c.now != nullptr) << c.item;
        EXPECT_EQ(before.value(id), c.before) << c.item; // a copy is not changed by a merge
    }
    EXPECT_EQ(map.size(), 4);
    EXPECT_EQ(before.size(), 3);
    const auto keys = map.keys();
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));

    map.insert(items[4]->persistentID(), a0);
    map.insert(items[0]->persistentID(), a2);
    EXPECT_EQ(map.value(items[4]->persistentID()), a0);
    EXPECT_EQ(map.value(items[0]->persistentID()), a2);
    EXPECT_EQ(map.size(), 5);
    EXPECT_TRUE(LCTrackMap().isEmpty());
    EXPECT_FALSE(LCTrackMap().value(items[0]->persistentID()));
}
