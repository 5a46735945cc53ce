#include "AppTestSupport.h"
#include "FixtureTracks.h"

#include "app/LCMainWindow.h"
#include "controls/HVSegmentedControl.h"
#include "controls/LCMonochromeSlider.h"
#include "records/LCRecordsViewController.h"

#include "cadra/LCiTunesAlbum.h"
#include "cadra/LCiTunesArtist.h"
#include "cadra/LCiTunesPlaylist.h"
#include "cadra/MpdPlayer.h"
#include "testsupport/MpdFixture.h"
#include "testsupport/MusicMpd.h"

#include <hollin/HVApplication.h>

#include <QAction>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using testsupport::MpdFixture;

// Menu keys typed into the running window, on a real MPD with a silent output.
class MenubarMpdTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MpdFixture::Options options;
        options.mixerType = QStringLiteral("software");
        ASSERT_TRUE(m_mpd.start(
            [](const QString &folder) {
                const QString artist = QStringLiteral("Ann Example");
                // Two albums of three tracks: the six items an artist needs to be listed. The
                // tracks are long enough to be seen playing on a loaded machine.
                return writeFixtureAlbum(folder, artist, QStringLiteral("Trio"),
                                         QStringLiteral("track"), 3, 20.0)
                    && writeFixtureAlbum(folder, artist, QStringLiteral("Other"),
                                         QStringLiteral("track"), 3, 0.5);
            },
            options));
    }

    testsupport::MusicMpd m_mpd;
};

} // namespace

TEST_F(MenubarMpdTest, CtrlKeysInTheWindowSwitchViewsAndDriveThePlayer)
{
    ASSERT_TRUE(qobject_cast<HVApplication *>(qApp)) << "needs the HVApplication main";
    ScopedSettings settings;
    LCAppDelegate::Options size;
    size.windowSize = QSize(849, 582);
    TestDelegate app(size);
    const auto library = launchOnMpd(app, m_mpd->settings());
    ASSERT_TRUE(library);
    const auto player = cadra::mpd::Player::shared();

    LCMainWindow *window = app->mainWindow();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    const auto focus = [&]() -> QWidget * {
        QWidget *widget = QApplication::focusWidget();
        return widget ? widget : window;
    };

    // Ctrl+1 and Ctrl+2: Albums, then Artists, as their tabs would.
    QTest::keyClick(focus(), Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(app->recordsViewController()->recordsViewMode(), LCRecordsViewController::Albums);
    QTest::keyClick(focus(), Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(app->recordsViewController()->recordsViewMode(), LCRecordsViewController::Artists);
    EXPECT_EQ(app->viewModeTabs()->selectedSegment(), 1);
    app->validateMenuItems();
    EXPECT_TRUE(app->menuItem(QStringLiteral("Artists"))->isChecked());

    std::shared_ptr<LCiTunesAlbum> trio;
    for (const auto &artist : library->artists())
        for (const auto &album : artist->albums())
            if (album->title() == u"Trio")
                trio = album;
    ASSERT_TRUE(trio);
    const LCiTunesTrackList tracks = trio->tracks();
    ASSERT_EQ(tracks.size(), 3);
    const auto mpdPlays = [&](const std::shared_ptr<LCiTunesTrack> &track) {
        return player->playerState() == cadra::mpd::kPlayerStatePlaying
            && QString::fromUtf8(player->currentTrack().uri()) == track->itTrack()->uri()
            && app->nowPlayingTrack() == track;
    };

    // Nothing plays: the track keys are not the menubar's.
    app->validateMenuItems();
    EXPECT_FALSE(app->menuItem(QStringLiteral("Next Track"))->isEnabled());

    app->playTrack(tracks.at(0));
    ASSERT_TRUE(waitUntil([&] { return mpdPlays(tracks.at(0)); }, 10000));
    // Ctrl+Right: the album's next track plays on MPD; Ctrl+Left: back to the first.
    QTest::keyClick(focus(), Qt::Key_Right, Qt::ControlModifier);
    EXPECT_TRUE(waitUntil([&] { return mpdPlays(tracks.at(1)); }, 10000));
    QTest::keyClick(focus(), Qt::Key_Left, Qt::ControlModifier);
    EXPECT_TRUE(waitUntil([&] { return mpdPlays(tracks.at(0)); }, 10000));
    // Ctrl+Shift+Right: Next Album, the other album from its first track (marked at once).
    QTest::keyClick(focus(), Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(app->nowPlayingAlbum());
    EXPECT_EQ(app->nowPlayingAlbum()->title(), QStringLiteral("Other"));
    EXPECT_EQ(app->nowPlayingTrack(), app->nowPlayingAlbum()->firstTrack());
    app->playTrack(tracks.at(0));
    ASSERT_TRUE(waitUntil([&] { return mpdPlays(tracks.at(0)); }, 10000));

    // Ctrl+Down: the volume a step lower, on the slider and on MPD.
    app->volumeSlider()->setValue(50);
    ASSERT_TRUE(waitUntil([&] { return player->soundVolume() == 50; }, 5000));
    QTest::keyClick(focus(), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(app->volumeSlider()->value(), 40);
    EXPECT_TRUE(waitUntil([&] { return player->soundVolume() == 40; }, 5000));
    player->stop();
}
