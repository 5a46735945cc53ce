#include "AppTestSupport.h"
#include "FixtureTracks.h"

#include "controls/LCButton.h"
#include "controls/LCMonochromeSlider.h"

#include "cadra/LCiTunesAlbum.h"
#include "cadra/LCiTunesArtist.h"
#include "cadra/LCiTunesPlaylist.h"
#include "cadra/MpdPlayer.h"
#include "testsupport/MpdFixture.h"
#include "testsupport/MusicMpd.h"
#include "tools/FixtureLibrary.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

using testsupport::MpdFixture;

// An artist with an album of three 6-second tracks ("Trio"), another of three short ones (so
// the artist has the six items it needs to be listed) and one of a single long track.
bool writeLibrary(const QString &root)
{
    const QString artist = QStringLiteral("Ann Example");
    const QString word = QStringLiteral("track");
    return writeFixtureAlbum(root, artist, QStringLiteral("Trio"), word, 3, 6.0)
        && writeFixtureAlbum(root, artist, QStringLiteral("Other"), word, 3, 0.5)
        // One long track, for what already plays when the program starts.
        && writeFixtureAlbum(root, artist, QStringLiteral("Long"), word, 1, 60.0);
}

class NowPlayingMpdTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MpdFixture::Options options;
        // A mixer on the null output, so the volume can be set.
        options.mixerType = QStringLiteral("software");
        ASSERT_TRUE(m_mpd.start(writeLibrary, options));
    }

    testsupport::MusicMpd m_mpd;
};

} // namespace

TEST_F(NowPlayingMpdTest, PlayTrackPlaysItAndTheAlbumGoesOnTrackAfterTrack)
{
    ScopedSettings settings;
    LCAppDelegate::Options size;
    size.windowSize = QSize(849, 582);
    TestDelegate app(size);
    // The tracks are 6 seconds long: long enough for the test to see each play on a loaded
    // machine; each one's end, as MPD reports it, starts the next.
    const auto library = launchOnMpd(app, m_mpd->settings());
    ASSERT_TRUE(library);
    const auto player = cadra::mpd::Player::shared();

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
            && QString::fromUtf8(player->currentTrack().uri()) == track->itTrack()->uri();
    };

    // Marked at once; MPD is asked on the player's thread.
    app->playTrack(tracks.at(0));
    EXPECT_EQ(app->playingState(), 1);
    EXPECT_EQ(app->nowPlayingTrack(), tracks.at(0));
    EXPECT_EQ(app->nowPlayingAlbum(), trio);
    EXPECT_TRUE(waitUntil([&] { return mpdPlays(tracks.at(0)); }, 10000));

    // Each track: MPD plays it because the program asked, and the program marks it.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(waitUntil(
            [&] { return mpdPlays(tracks.at(i)) && app->nowPlayingTrack() == tracks.at(i); },
            15000));
        EXPECT_EQ(app->playingState(), 1);
    }
    // After the last track MPD stops and nothing more is started.
    ASSERT_TRUE(waitUntil([&] { return !app->nowPlayingTrack(); }, 15000));
    EXPECT_NE(player->playerState(), cadra::mpd::kPlayerStatePlaying);
    EXPECT_EQ(app->playingState(), 0);
    spin(300);
    EXPECT_NE(player->playerState(), cadra::mpd::kPlayerStatePlaying);
}

TEST_F(NowPlayingMpdTest, TransportAndVolumeReachMpd)
{
    ScopedSettings settings;
    TestDelegate app;
    const auto library = launchOnMpd(app, m_mpd->settings());
    ASSERT_TRUE(library);
    const auto player = cadra::mpd::Player::shared();

    // Nothing has played: play/pause sends nothing, MPD stays stopped.
    app->playPause();
    spin(200);
    EXPECT_EQ(player->playerState(), cadra::mpd::kPlayerStateStopped);

    app->volumeSlider()->setValue(37);
    EXPECT_TRUE(waitUntil([&] { return player->soundVolume() == 37; }, 10000));

    std::shared_ptr<LCiTunesTrack> track;
    for (const auto &artist : library->artists())
        for (const auto &album : artist->albums())
            if (album->title() == u"Trio")
                track = album->tracks().value(1);
    ASSERT_TRUE(track);
    app->playTrack(track);
    ASSERT_TRUE(
        waitUntil([&] { return player->playerState() == cadra::mpd::kPlayerStatePlaying; }, 5000));
    app->playPause();
    EXPECT_EQ(app->playingState(), 2);
    EXPECT_TRUE(
        waitUntil([&] { return player->playerState() == cadra::mpd::kPlayerStatePaused; }, 5000));
    // The previous track of the album, through the button.
    app->prevTrackButton()->click();
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto first = track->album()->tracks().value(0);
            return QString::fromUtf8(player->currentTrack().uri()) == first->itTrack()->uri()
                && app->nowPlayingTrack() == first;
        },
        5000));
    app->playPause();
}

TEST_F(NowPlayingMpdTest, WhatAlreadyPlaysAtLaunchIsPickedUpOnceTheLibraryIsLoaded)
{
    ScopedSettings settings;
    cadra::mpd::PlayerOptions playerOptions;
    playerOptions.settings = m_mpd->settings();
    const auto player = cadra::mpd::Player::create(playerOptions);
    cadra::mpd::Player::setShared(player);
    // Someone else started the long track before the program was launched.
    const QByteArray uri = QByteArrayLiteral("Ann Example/Long/1.flac");
    ASSERT_TRUE(cadra::mpd::PlayerTrack(player, uri).playOnce(false));
    ASSERT_TRUE(
        waitUntil([&] { return player->playerState() == cadra::mpd::kPlayerStatePlaying; }, 5000));

    TestDelegate app;
    bool shown = false;
    QObject::connect(app.delegate.get(), &LCAppDelegate::libraryShown, app.delegate.get(),
                     [&] { shown = true; });
    LCiTunesPlaylist::initWithITunesPlaylist(LCiTunesPlaylist::applescriptITunesPlaylist(),
                                             m_mpd->settings());
    app->awakeFromNib();
    app->applicationDidFinishLaunching();
    // The state is asked for as soon as MPD is reached; the track once the library is there to
    // find it in. (On a loaded machine the load may end before the state's answer comes.)
    EXPECT_TRUE(waitUntil([&] { return app->playingState() == 1; }, 10000));
    if (!shown) {
        EXPECT_EQ(app->nowPlayingTrack(), nullptr);
    }
    ASSERT_TRUE(waitUntil([&] { return shown; }, 30000));
    ASSERT_TRUE(waitUntil([&] { return app->nowPlayingTrack() != nullptr; }, 10000));
    EXPECT_EQ(app->nowPlayingTrack()->itTrack()->uri(), QString::fromUtf8(uri));
    EXPECT_EQ(app->nowPlayingAlbum()->title(), QStringLiteral("Long"));
    EXPECT_EQ(app->playingState(), 1);
    // Found, not opened: the user did not ask to see it.
    EXPECT_FALSE(app->popoverNowPlaying());
    player->stop();
}
