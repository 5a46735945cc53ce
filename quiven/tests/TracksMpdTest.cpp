#include "AppTestSupport.h"
#include "FixtureTracks.h"

#include "controls/HVSegmentedControl.h"
#include "records/LCRecordsViewController.h"
#include "tracks/LCTracksViewController.h"
#include "views/HVInterfaceTableView.h"

#include "cadra/LCiTunesAlbum.h"
#include "cadra/LCiTunesArtist.h"
#include "cadra/LCiTunesPlaylist.h"
#include "cadra/MpdPlayer.h"
#include "testsupport/MusicMpd.h"

#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

// One artist: "Slow Record", three tracks of 13 seconds (longer than the 12-second grace
// period, so the album goes on by itself), and three short tracks on another album so that
// the artist has the six items it needs to be listed.
bool writeLibrary(const QString &root)
{
    const QString artist = QStringLiteral("Tova Lister");
    const QString word = QStringLiteral("tune");
    return writeFixtureAlbum(root, artist, QStringLiteral("Slow Record"), word, 3, 13.0)
        && writeFixtureAlbum(root, artist, QStringLiteral("Short"), word, 3, 0.5);
}

void doubleClickRow(QTableView *table, int row)
{
    table->scrollTo(table->model()->index(row, 0));
    QWidget *viewport = table->viewport();
    const QPointF at = QPointF(table->visualRect(table->model()->index(row, 0)).center());
    const QPointF global = viewport->mapToGlobal(at);
    for (const auto type : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                             QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease }) {
        QMouseEvent event(type, at, global, Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &event);
    }
}

} // namespace

// The whole path with real timing: a double-click on track 1 of "Slow Record" in the Tracks
// list makes MPD play it; when it ends, Quiven asks MPD for track 2 of the same album.
TEST(TracksMpdTest, DoubleClickedTrackPlaysAndItsAlbumGoesOn)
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

    // The Tracks tab, as a click on it chooses it.
    HVSegmentedControl *tabs = app->viewModeTabs();
    tabs->setSelectedSegment(LCRecordsViewController::Tracks);
    Q_EMIT tabs->segmentClicked(LCRecordsViewController::Tracks);
    LCTracksViewController *tvc = app->recordsViewController()->tracksViewController();
    ASSERT_NE(tvc, nullptr);
    ASSERT_TRUE(waitUntil([&] { return tvc->view()->isVisible(); }, 5000));
    ASSERT_EQ(tvc->numberOfRows(), 6);
    EXPECT_FALSE(app->tracksView_ViewType_SegmentedControl()->isHidden());

    std::shared_ptr<LCiTunesAlbum> slow;
    for (const auto &album : library->albums())
        if (album->title() == u"Slow Record")
            slow = album;
    ASSERT_TRUE(slow);
    const LCiTunesTrackList tracks = slow->tracks();
    ASSERT_EQ(tracks.size(), 3);
    int row = -1;
    for (int r = 0; r < tvc->numberOfRows(); ++r)
        if (tvc->trackAtRow(r)->isEqual(*tracks.at(0)->itTrack()))
            row = r;
    ASSERT_GE(row, 0);

    const auto mpdPlays = [&](const std::shared_ptr<LCiTunesTrack> &track) {
        return player->playerState() == cadra::mpd::kPlayerStatePlaying
            && QString::fromUtf8(player->currentTrack().uri()) == track->itTrack()->uri();
    };
    doubleClickRow(tvc->tracksTableView(), row);
    ASSERT_TRUE(waitUntil([&] { return mpdPlays(tracks.at(0)); }, 5000));
    EXPECT_TRUE(app->nowPlayingTrack()->itTrack()->isEqual(*tracks.at(0)->itTrack()));
    EXPECT_EQ(app->nowPlayingAlbum(), slow);

    // Track 1 plays once and MPD stops; Quiven starts track 2 of the same album.
    ASSERT_TRUE(waitUntil([&] { return mpdPlays(tracks.at(1)); }, 20000));
    EXPECT_TRUE(app->nowPlayingTrack()->itTrack()->isEqual(*tracks.at(1)->itTrack()));

    player->stop();
}
