#include "TestItems.h"

#include "cadra/ArtistOrder.h"
#include "cadra/LCiTunesPlaylist.h"

#include <gtest/gtest.h>

#include <random>

using testitems::Factory;
using testitems::TestItem;

namespace {

std::shared_ptr<LCiTunesPlaylist> libraryWith(const ITLibMediaItemList &items)
{
    auto library = std::make_shared<LCiTunesPlaylist>(nullptr, cadra::mpd::ConnectionSettings {});
    library->setTracks(items);
    return library;
}

QStringList artistNamesOfTracks(const ITLibMediaItemList &items)
{
    QStringList names;
    for (const auto &item : items) {
        if (names.isEmpty() || names.last() != item->artistName())
            names << item->artistName();
    }
    return names;
}

QStringList names(const LCiTunesArtistList &artists)
{
    QStringList out;
    for (const auto &artist : artists)
        out << artist->name();
    return out;
}

TEST(ArtistOrder, LettersFirstThenDigitsPunctuationAndSymbols)
{
    Factory f;
    ITLibMediaItemList items;
    for (const char *name : { "10 Years", "(Parenthesis)", "Zebra", "The Lanterns", "$ign",
                              "\xc3\x89lan", "a band apart", "Band", "\xe5\xa4\x9c", "Abba" })
        items << f.make({ QString::fromUtf8(name), "X", 1, 1 });
    auto library = libraryWith(items);
    library->sortTracksByArtist();
    // Letters (and anything outside the symbol sets, such as CJK) first, article-free and
    // accent-free; then the rest among themselves the same way.
    EXPECT_EQ(artistNamesOfTracks(library->tracks()),
              QStringList({ "Abba", "Band", "a band apart", "\xc3\x89lan", "The Lanterns", "Zebra",
                            "\xe5\xa4\x9c", "$ign", "(Parenthesis)", "10 Years" }));
}

TEST(ArtistOrder, EqualNamesKeepPlaylistOrder)
{
    Factory f;
    ITLibMediaItemList items;
    items << f.make({ "Lanterns", "one", 1, 1 }) << f.make({ "Zed", "z", 1, 1 })
          << f.make({ "The Lanterns", "two", 1, 1 }) << f.make({ "lanterns", "three", 1, 1 })
          << f.make({ "LANTERNS", "four", 1, 1 });
    auto library = libraryWith(items);
    library->sortTracksByArtist();
    QStringList albums;
    for (const auto &item : library->tracks())
        albums << item->albumTitle();
    // Names equal in lower case keep playlist order among themselves; 'The Lanterns', which
    // folds alike but groups apart, follows them instead of splitting them.
    EXPECT_EQ(albums, QStringList({ "one", "three", "four", "two", "z" }));
}

TEST(ArtistOrder, KeysCompareAsDescribed)
{
    using cadra::ArtistSortKey;
    auto cmp = [](const char *a, const char *b) {
        return ArtistSortKey::compare(ArtistSortKey::forName(QString::fromUtf8(a)),
                                      ArtistSortKey::forName(QString::fromUtf8(b)));
    };
    // Equal when folded, yet grouped apart: ordered by the lower-case name, still next to
    // each other.
    EXPECT_LT(cmp("Elan", "\xc3\x89lan"), 0);
    EXPECT_LT(cmp("\xc3\x89lan", "Elbow"), 0);
    EXPECT_LT(cmp("lanterns", "The Lanterns"), 0);
    EXPECT_LT(cmp("The Lanterns", "Lantz"), 0);
    EXPECT_EQ(cmp("LANTERNS", "lanterns"), 0);
    EXPECT_LT(cmp("", "A"), 0); // no name: not in the symbol sets, and empty sorts first
    EXPECT_GT(cmp("1", "Zz"), 0);
    EXPECT_LT(cmp("Zz", "_x"), 0);
    // Only the first UTF-16 code unit decides: a surrogate pair (here a musical symbol) is
    // in none of the sets, so it stands among the letters.
    EXPECT_LT(cmp("\xf0\x9d\x84\x9e Clef", "1"), 0);
}

TEST(Grouping, SixItemMinimumAndRunsOfEqualNames)
{
    Factory f;
    ITLibMediaItemList items;
    items << f.album("Five", "Only", 5); // dropped with its album
    items << f.album("Six Untitled", "", 6); // kept, no albums
    // 'Élan' and 'Elan' fold alike but are two artists: each stays one run, so 'Élan' is
    // judged on all six of its items, four and two in the playlist.
    items << f.album("\xc3\x89lan", "A", 4) << f.album("Elan", "B", 6)
          << f.album("\xc3\x89lan", "C", 2);
    // 'lanterns' and 'Lanterns' standing together are one artist; 'The Lanterns' is not.
    items << f.album("Lanterns", "High", 3) << f.album("lanterns", "Low", 3)
          << f.album("The Lanterns", "Harbour", 6);
    auto library = libraryWith(items);
    library->sortTracksByArtist();
    library->sortTracksIntoArtistsAndAlbums();

    EXPECT_EQ(names(library->artists()),
              QStringList({ "Elan", "\xc3\x89lan", "Lanterns", "The Lanterns", "Six Untitled" }));
    EXPECT_EQ(library->tracks().size(), items.size());
    const auto artists = library->artists();
    EXPECT_EQ(artists[1]->tracks().size(), 6);
    EXPECT_EQ(artists[1]->albums().size(), 2);
    EXPECT_EQ(artists[2]->tracks().size(), 6);
    EXPECT_EQ(artists[2]->albums().size(), 2);
    // Six items without an album title: one record of its tracks, titled with its name.
    ASSERT_EQ(artists[4]->albums().size(), 1);
    EXPECT_TRUE(artists[4]->albums()[0]->looseTracks());

    // The library's albums: artist by artist, each in album order; nothing of the dropped.
    QStringList albumTitles;
    for (const auto &album : library->albums())
        albumTitles << album->title();
    EXPECT_EQ(albumTitles,
              QStringList({ "B", "A", "C", "Low", "High", "Harbour", "Six Untitled" }));
    qsizetype albumTracks = 0;
    for (const auto &album : library->albums())
        albumTracks += album->tracks().size();
    EXPECT_EQ(library->ourTracksForPersistentIDs().size(), albumTracks);
    for (const auto &item : items) {
        if (item->artistName() == u"Five") {
            EXPECT_FALSE(library->ourTracksForPersistentIDs().contains(item->persistentID()));
        }
    }
}

// One artist in two spellings that group together (equal in lower case), three tracks each,
// with a name that folds alike but groups apart between them in the playlist: one artist of
// six, kept, and the other artist after it rather than inside it.
TEST(Grouping, TwoSpellingsOfOneArtistSplitThreeAndThreeStayOneArtist)
{
    struct Case {
        const char *first, *second, *between;
    };
    const Case cases[] = {
        { "Lanterns", "LANTERNS", "The Lanterns" },
        { "\xc3\x89lan", "\xc3\xa9lan", "Elan" },
        { "The Lanterns", "the lanterns", "Lanterns" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.first);
        Factory f;
        ITLibMediaItemList items;
        items << f.album(QString::fromUtf8(c.first), "One", 3)
              << f.album(QString::fromUtf8(c.between), "Other", 6)
              << f.album(QString::fromUtf8(c.second), "Two", 3);
        auto library = libraryWith(items);
        library->sortTracksByArtist();
        library->sortTracksIntoArtistsAndAlbums();
        ASSERT_EQ(library->artists().size(), 2);
        QStringList sizes;
        for (const auto &artist : library->artists())
            sizes << QStringLiteral("%1:%2").arg(artist->name()).arg(artist->tracks().size());
        EXPECT_TRUE(sizes.contains(QStringLiteral("%1:6").arg(QString::fromUtf8(c.first))))
            << sizes.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(sizes.contains(QStringLiteral("%1:6").arg(QString::fromUtf8(c.between))))
            << sizes.join(QLatin1Char(' ')).toStdString();
    }
}

TEST(Grouping, ManyArtistsAlbumsInArtistOrder)
{
    // Artists given in reverse: the library's albums follow the artist order, each artist's
    // own in album order, and every track is in the map.
    Factory f;
    ITLibMediaItemList items;
    for (int a = 150; a >= 1; --a) {
        const QString artist = QStringLiteral("Artist %1").arg(a, 3, 10, QChar(u'0'));
        items << f.album(artist, QStringLiteral("First of %1").arg(a), 4, unsigned(a))
              << f.album(artist, QStringLiteral("Second of %1").arg(a), 3);
    }
    auto library = libraryWith(items);
    library->sortTracksByArtist();
    library->sortTracksIntoArtistsAndAlbums();
    const auto artists = library->artists();
    ASSERT_EQ(artists.size(), 150);
    const auto albums = library->albums();
    ASSERT_EQ(albums.size(), 300);
    for (int a = 0; a < 150; ++a) {
        EXPECT_EQ(artists[a]->name(), QStringLiteral("Artist %1").arg(a + 1, 3, 10, QChar(u'0')));
        // Played albums first within each artist.
        EXPECT_EQ(albums[2 * a]->title(), QStringLiteral("First of %1").arg(a + 1));
        EXPECT_EQ(albums[2 * a + 1]->title(), QStringLiteral("Second of %1").arg(a + 1));
        EXPECT_EQ(albums[2 * a]->artist(), artists[a]);
    }
    EXPECT_EQ(library->ourTracksForPersistentIDs().size(), items.size());
}

TEST(Grouping, ItemsWithoutArtistDoNotSplitAnArtist)
{
    Factory f;
    ITLibMediaItemList items = f.album("Band", "One", 3);
    items << f.make({ "", "Orphans", 1, 1 }) << f.make({ "", "Orphans", 1, 2 });
    items << f.album("Band", "Two", 3);
    auto library = libraryWith(items);
    // Grouping alone, on the list as it stands: the nameless items sit inside the run.
    library->sortTracksIntoArtistsAndAlbums();
    ASSERT_EQ(library->artists().size(), 1);
    EXPECT_EQ(library->artists()[0]->tracks().size(), 6);
    EXPECT_EQ(library->tracks().size(), 8);
    ITLibMediaItemList named = items.mid(0, 3) + items.mid(5, 3);
    EXPECT_EQ(library->artists()[0]->tracks(), named);
    EXPECT_EQ(library->artists()[0]->trackCount(), 6);
}

TEST(Grouping, EveryArtistHasExactlyItsItemsInLibraryOrder)
{
    // Artists share the library's sorted list: each must answer its own part of it, the
    // first and the last artist included, and keep it after the library's list goes.
    Factory f;
    ITLibMediaItemList items = f.album("Alpha", "One", 6);
    items << f.album("Beta", "One", 4) << f.album("Beta", "Two", 3);
    items << f.album("Few", "One", 2); // too few items: on no artist
    items << f.album("Gamma", "One", 7);
    auto library = libraryWith(items);
    library->sortTracksIntoArtistsAndAlbums();
    const auto artists = library->artists();
    ASSERT_EQ(names(artists), (QStringList { "Alpha", "Beta", "Gamma" }));
    const std::vector<ITLibMediaItemList> expected { items.mid(0, 6), items.mid(6, 7),
                                                     items.mid(15, 7) };
    library->setTracks({});
    items.clear();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(artists[qsizetype(i)]->tracks(), expected[i]) << i;
        EXPECT_EQ(artists[qsizetype(i)]->trackCount(), expected[i].size()) << i;
    }

    // A part asked beyond the list's end is cut to what the list has; a whole list set
    // afterwards replaces the part.
    LCiTunesArtist artist;
    artist.setTracks(expected[1], 5, 10);
    EXPECT_EQ(artist.tracks(), expected[1].mid(5));
    EXPECT_EQ(artist.trackCount(), 2);
    artist.setTracks(expected[0]);
    EXPECT_EQ(artist.tracks(), expected[0]);
    EXPECT_EQ(artist.trackCount(), 6);
}

TEST(Grouping, ArtistFactoryMakesTheRecords)
{
    struct CustomArtist : LCiTunesArtist { };
    Factory f;
    auto library = libraryWith(f.album("Band", "One", 6));
    library->setArtistClass([] { return std::make_shared<CustomArtist>(); });
    library->sortTracksIntoArtistsAndAlbums();
    ASSERT_EQ(library->artists().size(), 1);
    EXPECT_TRUE(std::dynamic_pointer_cast<CustomArtist>(library->artists()[0]));
    EXPECT_EQ(library->artists()[0]->library(), library);
}

TEST(LibraryLookups, AlbumByPlatformTitleAndDuplicates)
{
    Factory f;
    ITLibMediaItemList items = f.album("Alpha", "Greatest Hits", 6);
    items << f.album("Beta", "Greatest Hits", 6) << f.album("Beta", "Other", 2);
    auto library = libraryWith(items);
    library->sortTracksByArtist();
    library->sortTracksIntoArtistsAndAlbums();

    // Only the title counts: Beta's album resolves to Alpha's, which stands first.
    const auto found = library->find_album_withITLibAlbum(*items.last()->album());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->title(), QStringLiteral("Other"));
    const auto hits = library->find_album_withITLibAlbum(*items[7]->album());
    ASSERT_TRUE(hits);
    EXPECT_EQ(hits->artist()->name(), QStringLiteral("Alpha"));
    EXPECT_FALSE(library->find_album_withITLibAlbum(ITLibAlbum(QStringLiteral("Nope"), 1)));

    // Identical artwork on two albums of one artist is still not judged a duplicate.
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    for (const auto &album : library->artists()[1]->albums())
        album->dataImage()->setImage(image);
    EXPECT_FALSE(library->checkForDuplicates(library->artists()[1]->albums()[0]));
}

// Everything grouping decides, items named by their place in `items`: the order, the
// artists and their tracks, each artist's albums, the library's albums, and the map.
QStringList outline(const LCiTunesPlaylist &library, const ITLibMediaItemList &items)
{
    QHash<const ITLibMediaItem *, qsizetype> place;
    for (qsizetype i = 0; i < items.size(); ++i)
        place.insert(items[i].get(), i);
    auto where = [&](const ITLibMediaItem *item) { return QString::number(place.value(item, -1)); };
    QStringList out;
    QStringList order;
    for (const auto &item : library.tracks())
        order << where(item.get());
    out << QStringLiteral("tracks ") + order.join(u' ');
    qsizetype albumTracks = 0;
    for (const auto &artist : library.artists()) {
        QStringList tracks;
        for (const auto &item : artist->tracks())
            tracks << where(item.get());
        out << QStringLiteral("artist %1: %2").arg(artist->name(), tracks.join(u' '));
        for (const auto &album : artist->albums()) {
            QStringList albumItems;
            for (const auto &track : album->tracks())
                albumItems << where(track->itTrack().get());
            albumTracks += album->tracks().size();
            out << QStringLiteral("  album %1%2: %3")
                       .arg(album->title(), album->looseTracks() ? u" (loose)" : u"",
                            albumItems.join(u' '));
        }
    }
    QStringList all;
    for (const auto &album : library.albums())
        all << album->title() + u'/' + album->artist()->name();
    out << QStringLiteral("albums ") + all.join(QStringLiteral(", "));
    const auto map = library.ourTracksForPersistentIDs();
    out << QStringLiteral("map %1 of %2").arg(map.size()).arg(albumTracks);
    for (const auto &album : library.albums()) {
        for (const auto &track : album->tracks()) {
            if (map.value(track->itTrack()->persistentID()).get() != track.get())
                out << QStringLiteral("map misses ") + where(track->itTrack().get());
        }
    }
    return out;
}

// A load groups its items while the pages arrive, artist by artist as soon as a page is
// past; whatever the pages, the library must come out as the two steps make it from the
// whole list, and an artist made ahead and then reached again must leave nothing behind.
TEST(Grouping, GroupedWhilePagesArriveAsTheWholeList)
{
    struct Case {
        const char *name;
        std::function<ITLibMediaItemList(Factory &)> items;
        std::vector<qsizetype> pageEnds;
    };
    auto blocks = [](std::initializer_list<std::pair<const char *, int>> runs) {
        return [runs = std::vector<std::pair<const char *, int>>(runs)](Factory &f) {
            ITLibMediaItemList items;
            int album = 0;
            for (const auto &[artist, n] : runs) {
                ++album;
                items << f.album(QString::fromUtf8(artist), QStringLiteral("Album %1").arg(album),
                                 n, unsigned(album % 3));
            }
            return items;
        };
    };
    std::vector<Case> cases = {
        { "pages cutting through artists", blocks({ { "Ash", 8 }, { "Birch", 7 }, { "Cedar", 6 }, { "Dogwood", 9 } }),
          { 5, 15, 21, 30 } },
        { "an artist coming back pages later",
          blocks({ { "Ash", 6 }, { "Birch", 6 }, { "Ash", 3 }, { "Cedar", 6 }, { "Ash", 1 } }),
          { 6, 12, 15, 21, 22 } },
        { "spellings of one artist pages apart",
          blocks({ { "Lanterns", 3 }, { "The Lanterns", 6 }, { "Birch", 6 }, { "LANTERNS", 3 } }),
          { 3, 9, 15, 18 } },
        { "names that fold alike but group apart",
          blocks({ { "\xc3\x89lan", 4 }, { "Elan", 6 }, { "Birch", 6 }, { "\xc3\x89lan", 2 } }),
          { 4, 10, 16, 18 } },
        { "no name, too few items, no album",
          [](Factory &f) {
              ITLibMediaItemList items;
              items << f.make({ "", "Orphans", 1, 1 }) << f.album("Five", "Only", 5)
                    << f.album("Band", "One", 3) << f.make({ "", "Orphans", 1, 2 })
                    << f.album("Six Untitled", "", 6) << f.album("Band", "Two", 3)
                    << f.album("Five", "Again", 1);
              return items;
          },
          { 1, 6, 9, 10, 16, 19, 20 } },
        { "one page", blocks({ { "Ash", 8 }, { "Birch", 2 }, { "Ash", 4 } }), { 14 } },
        { "a page per item", blocks({ { "Ash", 6 }, { "Birch", 6 }, { "Ash", 2 } }),
          { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14 } },
        { "empty pages", blocks({ { "Ash", 6 }, { "Birch", 6 } }), { 0, 6, 6, 12, 12 } },
        // Pages that end short of the list: it is sorted and grouped whole, the usual way.
        { "pages stopping short", blocks({ { "Ash", 6 }, { "Birch", 6 }, { "Cedar", 6 } }),
          { 7, 12 } },
    };
    // Many artists, their albums scattered through the list, cut into pages at random.
    {
        std::mt19937 random(7);
        Case scattered { "albums scattered through random pages", nullptr, {} };
        std::vector<std::pair<QString, QString>> albums;
        for (int a = 0; a < 40; ++a)
            for (int b = 0; b < 1 + a % 3; ++b)
                albums.emplace_back(QStringLiteral("Artist %1").arg(a % 2 ? a : 39 - a),
                                    QStringLiteral("Album %1").arg(b));
        std::shuffle(albums.begin(), albums.end(), random);
        scattered.items = [albums](Factory &f) {
            ITLibMediaItemList items;
            for (const auto &[artist, album] : albums)
                items << f.album(artist, album, 3 + int(album.size() % 4));
            return items;
        };
        Factory counting;
        const qsizetype total = scattered.items(counting).size();
        for (qsizetype end = 0; end < total;)
            scattered.pageEnds.push_back(end = std::min(total, end + 1 + qsizetype(random() % 40)));
        // The same in a list made for a library of many thousands, as a load's is: the
        // sorted list is then prepared while the pages come.
        Case large = scattered;
        large.name = "scattered, in a list made for a large library";
        large.items = [items = scattered.items](Factory &f) {
            ITLibMediaItemList list;
            list.reserve(20000);
            list.append(items(f));
            return list;
        };
        cases.push_back(std::move(scattered));
        cases.push_back(std::move(large));
    }

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Factory f;
        const ITLibMediaItemList items = c.items(f);
        auto whole = libraryWith(items);
        whole->sortTracksByArtist();
        whole->sortTracksIntoArtistsAndAlbums();

        // An artist that ends notes its track records: those of an artist let go must end
        // too, nothing of the library (its map least of all) holding them.
        struct NotingArtist : LCiTunesArtist {
            std::vector<std::weak_ptr<LCiTunesTrack>> *ended = nullptr;
            ~NotingArtist() override
            {
                if (albumsLoaded()) {
                    for (const auto &album : albums()) {
                        const auto tracks = album->tracks();
                        ended->insert(ended->end(), tracks.begin(), tracks.end());
                    }
                }
            }
        };
        std::vector<std::weak_ptr<LCiTunesTrack>> ended;
        auto paged = std::make_shared<LCiTunesPlaylist>(nullptr, cadra::mpd::ConnectionSettings {});
        paged->setArtistClass([&ended] {
            auto artist = std::make_shared<NotingArtist>();
            artist->ended = &ended;
            return artist;
        });
        paged->groupInPages(items, c.pageEnds);
        EXPECT_EQ(outline(*paged, items), outline(*whole, items));
        for (const auto &track : ended) {
            EXPECT_TRUE(track.expired()) << "a track of an artist let go is still held: "
                                         << track.lock()->title().toStdString();
        }
        // Before `ended` goes: the library's artists note their albums as they end.
        paged.reset();
    }
}

} // namespace
