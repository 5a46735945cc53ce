// Items made in the arena and track records made in one block per artist: what they hold
// reads back as given, and they live exactly as long as someone holds one of them.

#include "cadra/ItemArena.h"
#include "cadra/HugeMemory.h"
#include "cadra/LCiTunesPlaylist.h"

#include "TestItems.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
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

TEST(TrackStore, ALargeLibraryMakesItsRecordsAndAlbumsInOneStoreThatLivesAsLongAsThey)
{
    // Large enough for the grouping to make its records and albums in a store of their own.
    testitems::Factory f;
    ITLibMediaItemList items;
    for (int a = 0; a < 60; ++a) {
        for (int b = 0; b < 50; ++b)
            items << f.album(QStringLiteral("Artist %1").arg(a), QStringLiteral("Album %1").arg(b),
                             3);
    }
    const std::size_t mappedBefore = cadra::hugeMemoryBytes();
    std::shared_ptr<LCiTunesAlbum> heldAlbum;
    std::shared_ptr<LCiTunesTrack> heldTrack;
    {
        auto library
            = std::make_shared<LCiTunesPlaylist>(nullptr, cadra::mpd::ConnectionSettings());
        library->setTracks(items);
        library->sortTracksIntoArtistsAndAlbums();
        EXPECT_GT(cadra::hugeMemoryBytes(), mappedBefore); // the store was used
        EXPECT_FALSE(library->trackStore()); // and is not handed out after the load
        ASSERT_EQ(library->artists().size(), 60);
        ASSERT_EQ(library->albums().size(), 60 * 50);
        const auto map = library->ourTracksForPersistentIDs();
        EXPECT_EQ(map.size(), items.size());
        for (const auto &album : library->albums()) {
            ASSERT_EQ(album->tracks().size(), 3);
            for (const auto &track : album->tracks()) {
                ASSERT_EQ(track->album(), album);
                ASSERT_EQ(map.value(track->itTrack()->persistentID()), track);
            }
        }
        heldAlbum = library->albums()[17];
        heldTrack = library->albums()[2900]->tracks()[1];
    }
    items.clear();
    // What is held stays whole after the library, its lists and its map are gone.
    EXPECT_EQ(heldAlbum->tracks().size(), 3);
    EXPECT_FALSE(heldAlbum->title().isEmpty());
    EXPECT_EQ(heldAlbum->tracks()[0]->album(), heldAlbum);
    EXPECT_FALSE(heldTrack->title().isEmpty());
    EXPECT_GT(cadra::hugeMemoryBytes(), mappedBefore);
    // Letting the last of them go gives the store's memory back.
    heldAlbum.reset();
    heldTrack.reset();
    EXPECT_EQ(cadra::hugeMemoryBytes(), mappedBefore);
}

TEST(TrackStore, AFullStoreLeavesTheRestToTheHeap)
{
    auto store = std::make_shared<LCTrackStore>(8192);
    void *first = store->take(4000, 8);
    void *second = store->take(4000, 64);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(second) % 64, 0u);
    EXPECT_TRUE(store->contains(first) && store->contains(second));
    EXPECT_EQ(store->take(4000, 8), nullptr); // no room for a third
    // Albums are made in the store while it has room, then on the heap; both kinds end alike.
    std::vector<std::shared_ptr<LCiTunesAlbum>> albums;
    for (int i = 0; i < 4; ++i) {
        albums.push_back(
            std::allocate_shared<LCiTunesAlbum>(LCStoreAllocator<LCiTunesAlbum>(store)));
        albums.back()->setTitle(QStringLiteral("Album %1").arg(i));
    }
    EXPECT_FALSE(store->contains(albums.back().get()));
    store->shrinkToFit();
    EXPECT_EQ(store->take(1, 1), nullptr);
    store.reset();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(albums[std::size_t(i)]->title(), QStringLiteral("Album %1").arg(i));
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

TEST(TrackMap, ALoadSizedBatchKeepsTheLastEntryOfEachIdentifier)
{
    // A batch as large as a library's is sorted another way than a small one; the rules stay:
    // every identifier once, the later entry of a batch wins, and the map's earlier entries
    // are replaced by the batch's.
    testitems::Factory f;
    ITLibMediaItemList items;
    for (int a = 0; a < 40; ++a)
        items << f.album(QStringLiteral("Artist %1").arg(a), QStringLiteral("Album"), 60);
    LCiTunesTrackList first, second;
    for (const auto &item : std::as_const(items))
        first.append(std::make_shared<LCiTunesTrack>(item));
    // Every third item again, later in the batch: those records must win.
    for (qsizetype i = 0; i < items.size(); i += 3)
        second.append(std::make_shared<LCiTunesTrack>(items[i]));
    LCiTunesTrackList batch = first;
    batch.append(second);
    ASSERT_GE(batch.size(), 2000);

    const LCTrackMap map = LCTrackMap().merged(batch);
    ASSERT_EQ(map.size(), items.size());
    const auto keys = map.keys();
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    for (qsizetype i = 0; i < items.size(); ++i) {
        const auto expected = i % 3 == 0 ? second[i / 3] : first[i];
        ASSERT_EQ(map.value(items[i]->persistentID()), expected) << i;
    }

    // A second large batch over the map replaces the entries it names and keeps the others.
    LCiTunesTrackList replacements;
    for (qsizetype i = 1; i < items.size(); i += 2)
        replacements.append(std::make_shared<LCiTunesTrack>(items[i]));
    const LCTrackMap replaced = map.merged(replacements);
    ASSERT_EQ(replaced.size(), items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        const auto expected
            = i % 2 == 1 ? replacements[i / 2] : map.value(items[i]->persistentID());
        ASSERT_EQ(replaced.value(items[i]->persistentID()), expected) << i;
    }

    // A track handed out keeps itself alive after every list and map is gone.
    const auto held = replaced.value(items[7]->persistentID());
    const QString title = held->title();
    first.clear();
    second.clear();
    batch.clear();
    replacements.clear();
    EXPECT_EQ(held->title(), title);
}

TEST(TrackMap, IdentifiersBunchedTogetherStillSortAndTheLastEntryWins)
{
    // Identifiers are hashes as a rule, but the map must not rely on it: here every one
    // falls in the same few buckets of a load-sized batch.
    testitems::Factory f;
    const ITLibMediaItemList items = f.album(QStringLiteral("Band"), QStringLiteral("One"), 3);
    const auto t0 = std::make_shared<LCiTunesTrack>(items[0]);
    const auto t1 = std::make_shared<LCiTunesTrack>(items[1]);
    const auto t2 = std::make_shared<LCiTunesTrack>(items[2]);
    constexpr std::uint64_t kHigh = std::uint64_t(1) << 63;
    std::vector<LCTrackMap::Batch> batches(3);
    batches[0].owner = t0;
    batches[1].owner = t1;
    batches[2].owner = t2;
    for (std::uint64_t id = 3000; id-- > 0;) // descending: the sort has work to do
        batches[0].entries.push_back({ id, t0.get() });
    for (std::uint64_t id = 0; id < 3000; id += 2)
        batches[1].entries.push_back({ id, t1.get() });
    batches[2].entries.push_back({ 5, t2.get() });
    batches[2].entries.push_back({ kHigh + 7, t2.get() });

    const LCTrackMap map = LCTrackMap().merged(batches);
    ASSERT_EQ(map.size(), 3001);
    const auto keys = map.keys();
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    for (std::uint64_t id = 0; id < 3000; ++id) {
        const auto expected = id == 5 ? t2 : id % 2 == 0 ? t1 : t0;
        ASSERT_EQ(map.value(id), expected) << id;
    }
    EXPECT_EQ(map.value(kHigh + 7), t2);
    EXPECT_FALSE(map.contains(3000));

    // A later batch over the map replaces only what it names; the map it came from stays.
    std::vector<LCTrackMap::Batch> later(1);
    later[0].owner = t2;
    later[0].entries.push_back({ 1, t2.get() });
    later[0].entries.push_back({ kHigh, t2.get() });
    const LCTrackMap replaced = map.merged(later);
    EXPECT_EQ(replaced.size(), 3002);
    EXPECT_EQ(replaced.value(1), t2);
    EXPECT_EQ(replaced.value(kHigh), t2);
    EXPECT_EQ(replaced.value(2), t1);
    EXPECT_EQ(map.value(1), t0);
    EXPECT_FALSE(map.contains(kHigh));
}

TEST(TrackMap, LoadSizedBatchesAgreeWithEnteringOneAtATime)
{
    // Identifiers laid out to reach every part of the large batches' sort: spread over all
    // 64 bits; sharing their top byte, or their top 20 bits, so that one bucket or one
    // second-level bucket takes them all; and few values, each entered many times. The map
    // must equal entering the entries one by one, batch after batch, the later one winning.
    struct Case {
        const char *name;
        std::uint64_t (*id)(std::uint64_t random);
    };
    const Case cases[] = {
        { "spread", [](std::uint64_t r) { return r; } },
        { "one top byte", [](std::uint64_t r) { return (std::uint64_t(0xAB) << 56) | (r >> 8); } },
        { "top 20 bits shared",
          [](std::uint64_t r) { return (std::uint64_t(0xABCDE) << 44) | (r >> 20); } },
        { "few values", [](std::uint64_t r) { return (r % 3000) << 50; } },
    };
    testitems::Factory f;
    const ITLibMediaItemList items = f.album(QStringLiteral("Band"), QStringLiteral("One"), 4);
    std::vector<std::shared_ptr<LCiTunesTrack>> tracks;
    for (const auto &item : items)
        tracks.push_back(std::make_shared<LCiTunesTrack>(item));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::uint64_t state = 0x9E3779B97F4A7C15u;
        const auto random = [&state] {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            return state;
        };
        std::vector<LCTrackMap::Batch> batches(tracks.size());
        std::map<std::uint64_t, LCiTunesTrack *> expected;
        for (std::size_t b = 0; b < batches.size(); ++b) {
            batches[b].owner = tracks[b];
            for (int i = 0; i < 6000; ++i) {
                const std::uint64_t id = c.id(random());
                batches[b].entries.push_back({ id, tracks[b].get() });
                expected[id] = tracks[b].get();
            }
        }
        const LCTrackMap map = LCTrackMap().merged(batches);
        ASSERT_EQ(map.size(), qsizetype(expected.size()));
        const auto keys = map.keys();
        ASSERT_TRUE(std::is_sorted(keys.begin(), keys.end()));
        for (const auto &[id, track] : expected)
            ASSERT_EQ(map.value(id).get(), track) << id;
    }
}

TEST(ItemArena, ShrinkingGivesBackTheEndOfTheLastBlockAndItemsStayWhole)
{
    const std::size_t mappedBefore = ItemArena::mappedBytes();
    auto artist = std::make_shared<const ITLibArtist>(QStringLiteral("Artist"));
    auto album = std::make_shared<const ITLibAlbum>(QStringLiteral("Album"), 1);
    auto arena = ItemArena::create();
    ITLibMediaItemList items;
    auto uriOf
        = [](int i) { return QByteArray("Artist/Album/" + QByteArray::number(i) + ".flac"); };
    auto add = [&](int i) {
        items.append(arena->make(uriOf(i), QByteArray("Title " + QByteArray::number(i)), artist,
                                 album, std::uint64_t(i), 1, 0, 2000, 0));
    };
    // Enough items for the full-size (mapped) blocks, the last one only begun.
    int made = 0;
    while (ItemArena::mappedBytes() < mappedBefore + (std::size_t(4) << 20))
        add(made++);
    for (int i = 0; i < 10; ++i)
        add(made++);
    const std::size_t reserved = arena->reservedBytes();
    const std::size_t mapped = ItemArena::mappedBytes();
    arena->shrinkToFit();
    EXPECT_LT(arena->reservedBytes(), reserved);
    EXPECT_EQ(mapped - ItemArena::mappedBytes(), reserved - arena->reservedBytes());
    // Items made after the shrink go to a new block; every item reads back.
    for (int i = 0; i < 5000; ++i)
        add(made++);
    ASSERT_EQ(items.size(), made);
    for (int i = 0; i < made; ++i) {
        ASSERT_EQ(items[i]->uriUtf8(), uriOf(i)) << i;
        ASSERT_EQ(items[i]->title(), QStringLiteral("Title %1").arg(i)) << i;
        ASSERT_EQ(items[i]->persistentID(), std::uint64_t(i));
    }
    arena.reset();
    items.clear();
    EXPECT_EQ(ItemArena::mappedBytes(), mappedBefore);
}

TEST(ItemArena, ArtistsAndAlbumsComeBackAsSharedPointersHoweverTheyWereHeld)
{
    // An artist owned by a pointer of its own comes back as that object; one held through
    // another object (an aliasing pointer) cannot hand out pointers to itself, so the item
    // keeps a copy: the name and title still read back, and nothing dangles.
    struct Holder {
        ITLibArtist artist { QStringLiteral("Aliased") };
        ITLibAlbum album { QStringLiteral("Aliased Album"), 3 };
    };
    auto holder = std::make_shared<Holder>();
    const std::shared_ptr<const ITLibArtist> aliasedArtist(holder, &holder->artist);
    const std::shared_ptr<const ITLibAlbum> aliasedAlbum(holder, &holder->album);
    const auto ownArtist = std::make_shared<const ITLibArtist>(QStringLiteral("Own"));
    const auto ownAlbum = std::make_shared<const ITLibAlbum>(QStringLiteral("Own Album"), 1);

    auto arena = ItemArena::create();
    const struct {
        std::shared_ptr<const ITLibArtist> artist;
        std::shared_ptr<const ITLibAlbum> album;
        QString name, title;
        bool sameArtist;
    } cases[] = {
        { ownArtist, ownAlbum, QStringLiteral("Own"), QStringLiteral("Own Album"), true },
        { aliasedArtist, aliasedAlbum, QStringLiteral("Aliased"), QStringLiteral("Aliased Album"),
          false },
        { nullptr, nullptr, QString(), QString(), false },
    };
    for (const auto &c : cases) {
        for (bool standAlone : { false, true }) {
            const auto item = standAlone
                ? std::make_shared<const ITLibMediaItem>("a/b.flac", "B", c.artist, c.album, 9, 1,
                                                         0, 0)
                : arena->make("a/b.flac", "B", c.artist, c.album, 9, 1, 0, 0, 0);
            ASSERT_TRUE(item->artist());
            ASSERT_TRUE(item->album());
            EXPECT_EQ(item->artistName(), c.name);
            EXPECT_EQ(item->albumTitle(), c.title);
            EXPECT_EQ(item->artist().get(), &item->artistRef());
            EXPECT_EQ(item->artist() == c.artist, c.sameArtist) << qPrintable(c.name);
            // A copy is stand-alone and shares the artist and album.
            const ITLibMediaItem copy(*item);
            EXPECT_EQ(copy.artist(), item->artist());
            EXPECT_EQ(copy.album(), item->album());
            EXPECT_EQ(copy.uriUtf8(), "a/b.flac");
            EXPECT_EQ(copy.titleUtf8(), "B");
        }
    }
    // Items made from aliased pointers do not keep the other object alive, and read back
    // after it is gone.
    std::shared_ptr<const ITLibMediaItem> inArena, standAlone;
    std::weak_ptr<Holder> watch;
    {
        const auto other = std::make_shared<Holder>();
        watch = other;
        const std::shared_ptr<const ITLibArtist> artist(other, &other->artist);
        const std::shared_ptr<const ITLibAlbum> album(other, &other->album);
        inArena = arena->make("c.flac", "C", artist, album, 1, 1, 0, 0, 0);
        standAlone
            = std::make_shared<const ITLibMediaItem>("c.flac", "C", artist, album, 1, 1, 0, 0);
    }
    EXPECT_TRUE(watch.expired());
    for (const auto &item : { inArena, standAlone }) {
        EXPECT_EQ(item->artistName(), QStringLiteral("Aliased"));
        EXPECT_EQ(item->discNumber(), 3u);
    }
}

TEST(BulkArray, RoomInHugePagesKeepsItsElementsWhenShrunkAndGivesBackTheRest)
{
    constexpr std::size_t kHugePage = std::size_t(2) << 20;
    const std::size_t mappedBefore = cadra::hugeMemoryBytes();
    struct Case {
        std::size_t size;
        std::size_t kept;
    };
    // Less than a huge page, just over one, and kept whole; kept down to nothing.
    for (const Case c : { Case { 1000, 10 }, Case { kHugePage / 16 + 3, kHugePage / 16 + 1 },
                          Case { 5000, 5000 }, Case { 100, 0 } }) {
        SCOPED_TRACE(c.size);
        {
            auto room = cadra::BulkArray<std::uint64_t>::inHugePages(c.size);
            ASSERT_EQ(room.size(), c.size);
            // Whole huge pages, however few elements.
            const std::size_t mapped = cadra::hugeMemoryBytes() - mappedBefore;
            EXPECT_EQ(mapped % kHugePage, 0u);
            EXPECT_GE(mapped, c.size * sizeof(std::uint64_t));
            for (std::size_t i = 0; i < room.size(); ++i)
                room[i] = i * 7 + 1;
            room.truncate(c.kept);
            room.shrinkToFit();
            EXPECT_EQ(cadra::hugeMemoryBytes() - mappedBefore,
                      cadra::wholePages(c.kept * sizeof(std::uint64_t)));
            ASSERT_EQ(room.size(), c.kept);
            for (std::size_t i = 0; i < room.size(); ++i)
                ASSERT_EQ(room[i], i * 7 + 1);
            // Moved, it takes its memory along.
            cadra::BulkArray<std::uint64_t> moved = std::move(room);
            EXPECT_EQ(moved.size(), c.kept);
        }
        EXPECT_EQ(cadra::hugeMemoryBytes(), mappedBefore);
    }
}
