#include "AppTestSupport.h"
#include "FixtureTracks.h"

#include "art/LCAlbumArtView.h"
#include "art/LCBlankAlbumLayer.h"
#include "artists/LCArtistAlbumsCollectionView.h"
#include "artists/LCArtistAlbumsViewController.h"
#include "record/LCRecordAlbumViewController.h"
#include "record/LCTrackListItemView.h"

#include "cadra/LCiTunesAlbum.h"
#include "cadra/LCiTunesArtist.h"
#include "cadra/LCiTunesPlaylist.h"
#include "cadra/MpdPlayer.h"
#include "testsupport/MusicMpd.h"
#include "tools/FixtureLibrary.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// One artist: "Slow Record", three tracks of 13 seconds (the album goes on by itself at each
// track's end), and three short tracks on another album so that the artist has the six items
// it needs to be listed.
bool writeLibrary(const QString &root)
{
    const QString artist = QStringLiteral("Rhea Tester");
    const QString word = QStringLiteral("song");
    return writeFixtureAlbum(root, artist, QStringLiteral("Slow Record"), word, 3, 13.0)
        && writeFixtureAlbum(root, artist, QStringLiteral("Short"), word, 3, 0.5);
}

} // namespace

// The whole path with real timing: a click on track 1 in the opened record makes MPD play
// it; when it ends, Quiven asks MPD for track 2, and the record marks track 2.
TEST(RecordPaneMpdTest, ClickedTrackPlaysAndTheRecordFollowsTheAlbumOn)
{
    testsupport::MusicMpd mpd;
    ASSERT_TRUE(mpd.start(writeLibrary));

    ScopedSettings settings;
    LCAppDelegate::Options size;
    size.windowSize = QSize(1000, 800);
    TestDelegate app(size);
    const auto library = launchOnMpd(app, mpd->settings());
    ASSERT_TRUE(library);
    const auto player = cadra::mpd::Player::shared();

    std::shared_ptr<LCiTunesAlbum> slow;
    for (const auto &artist : library->artists())
        for (const auto &album : artist->albums())
            if (album->title() == u"Slow Record")
                slow = album;
    ASSERT_TRUE(slow);
    const LCiTunesTrackList tracks = slow->tracks();
    ASSERT_EQ(tracks.size(), 3);

    app->selectRecordAlbum(slow, nullptr);
    auto *record = qobject_cast<LCRecordAlbumViewController *>(app->recordAlbumViewController());
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(record->shown());
    ASSERT_EQ(record->recordAlbum(), slow);
    LCTrackTableView *list = record->recordTrackList();
    ASSERT_EQ(list->numberOfRows(), 3);
    // The pane covers the window less its top 53 points; the cover takes 0.62 of it.
    EXPECT_EQ(record->contentView()->width(), 1000);
    EXPECT_EQ(record->recordImageView()->width(), 620);

    const auto mpdPlays = [&](const std::shared_ptr<LCiTunesTrack> &track) {
        return player->playerState() == cadra::mpd::kPlayerStatePlaying
            && QString::fromUtf8(player->currentTrack().uri()) == track->itTrack()->uri();
    };
    const auto marked = [&](int row) {
        const auto *cell = qobject_cast<LCTrackListItemView *>(list->viewAtRow(row));
        return cell && cell->nowPlaying();
    };

    list->clickRow(0);
    ASSERT_TRUE(waitUntil([&] { return mpdPlays(tracks.at(0)); }, 5000));
    EXPECT_EQ(app->nowPlayingTrack(), tracks.at(0));
    ASSERT_TRUE(waitUntil([&] { return marked(0); }, 5000));
    EXPECT_FALSE(marked(1));

    // Track 1 plays once and MPD stops; Quiven starts track 2, and the record follows.
    ASSERT_TRUE(waitUntil([&] { return mpdPlays(tracks.at(1)); }, 20000));
    ASSERT_TRUE(waitUntil([&] { return marked(1); }, 5000));
    EXPECT_FALSE(marked(0));
    EXPECT_EQ(app->nowPlayingTrack(), tracks.at(1));

    player->stop();
}

// An artist whose tracks carry an artist and a title only: its albums pane shows one record
// titled with its name and "Tracks" under it, and a track of that record plays.
TEST(RecordPaneMpdTest, AnArtistsAlbumlessTracksOpenAsOneRecordAndPlay)
{
    const QString artistName = QStringLiteral("Loose Ends");
    testsupport::MusicMpd mpd;
    ASSERT_TRUE(mpd.start([&artistName](const QString &root) {
        const QString folder = root + u'/' + artistName;
        if (!QDir().mkpath(folder))
            return false;
        for (int number = 1; number <= 6; ++number) {
            fixtures::FixtureTrack track;
            track.fileName = QStringLiteral("%1.flac").arg(number);
            track.title = QStringLiteral("Stray %1").arg(number).toUtf8();
            track.artist = artistName.toUtf8();
            track.seconds = 6.0;
            QString error;
            if (!fixtures::writeFlacFile(folder + u'/' + track.fileName, track, {}, {}, 0,
                                         quint32(number), &error)) {
                ADD_FAILURE() << error.toStdString();
                return false;
            }
        }
        return true;
    }));

    ScopedSettings settings;
    LCAppDelegate::Options size;
    size.windowSize = QSize(1000, 800);
    TestDelegate app(size);
    const auto library = launchOnMpd(app, mpd->settings());
    ASSERT_TRUE(library);
    const auto player = cadra::mpd::Player::shared();

    ASSERT_EQ(library->artists().size(), 1);
    const auto artist = library->artists().first();
    ASSERT_EQ(artist->name(), artistName);
    const LCiTunesAlbumList albums = artist->albums();
    ASSERT_EQ(albums.size(), 1);
    const auto record = albums.first();
    EXPECT_EQ(record->title(), artistName);
    EXPECT_EQ(record->subtitle(), QStringLiteral("Tracks"));
    const LCiTunesTrackList tracks = record->tracks();
    ASSERT_EQ(tracks.size(), 6);
    EXPECT_EQ(tracks.at(2)->itTrack()->title(), QStringLiteral("Stray 3"));
    // The Albums grid has it too.
    EXPECT_TRUE(library->albums().contains(record));

    // The artist's pane shows the record under the artist's name.
    app->selectedArtist(artist, QRectF(), nullptr);
    auto *pane = qobject_cast<LCArtistAlbumsViewController *>(app->artistAlbumsViewController());
    ASSERT_NE(pane, nullptr);
    LCArtistAlbumsCollectionView *grid = pane->albumsCollectionView();
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->numberOfItems(), 1);
    EXPECT_EQ(grid->itemAtIndex(0)->textField()->text(), artistName);
    // Chosen, it opens as a record; a click on its third track plays that track.
    app->selectRecordAlbum(record, pane);
    auto *recordPane
        = qobject_cast<LCRecordAlbumViewController *>(app->recordAlbumViewController());
    ASSERT_NE(recordPane, nullptr);
    LCTrackTableView *list = recordPane->recordTrackList();
    ASSERT_EQ(list->numberOfRows(), 6);
    list->clickRow(2);
    ASSERT_TRUE(waitUntil(
        [&] {
            return player->playerState() == cadra::mpd::kPlayerStatePlaying
                && QString::fromUtf8(player->currentTrack().uri())
                == tracks.at(2)->itTrack()->uri();
        },
        5000));
    EXPECT_EQ(app->nowPlayingTrack(), tracks.at(2));

    player->stop();
}
