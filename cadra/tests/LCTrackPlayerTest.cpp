// The in-process player on Qt Multimedia, with real FLAC files.

#include "PlayerTestSupport.h"

#include "cadra/LCTrackPlayer.h"
#include "cadra/LCiTunesTrack.h"
#include "cadra/MpdLibraryReader.h"

#include <QMediaPlayer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using playertest::waitUntil;

namespace {

class LCTrackPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // If the temporary folder cannot be made, the assertion ends SetUp and gtest skips the
        // test body.
        ASSERT_TRUE(m_root.isValid());
        ASSERT_TRUE(playertest::writeSongs(
            m_root.path(),
            {
                { QStringLiteral("Artist/Album/01 Short.flac"), "Short", "Artist", "Album", 1.0 },
                { QStringLiteral("Artist/Album/02 Long.flac"), "Long", "Artist", "Album", 20.0 },
            }));
    }

    // A track record for a file of the music folder (or for `musicDirectory` when given).
    std::shared_ptr<LCiTunesTrack> track(const QByteArray &uri, const QString &musicDirectory = {})
    {
        // The album's root is shared: the fixture's temporary folder unless the caller names
        // another.
        const auto root = std::make_shared<const QString>(musicDirectory.isNull() ? m_root.path()
                                                                                  : musicDirectory);
        ITLibMediaItem::Fields fields;
        fields.title = uri;
        fields.uri = uri;
        // The ID comes from the URI through the MPD reader's own function, so two records for one
        // URI carry the same ID.
        fields.persistentID = cadra::mpd::persistentIDForUri(uri);
        // A music directory of "-" gives the album no root, which the cases below use for a track
        // with no file on this machine.
        fields.album = std::make_shared<const ITLibAlbum>(QStringLiteral("Album"), 0, QByteArray(),
                                                          musicDirectory == u"-" ? nullptr : root);
        return std::make_shared<LCiTunesTrack>(std::make_shared<const ITLibMediaItem>(fields));
    }

    QTemporaryDir m_root;
};

TEST_F(LCTrackPlayerTest, PlaysAShortFileToItsEndAndTellsTheDelegate)
{
    LCTrackPlayer player;
    // Making a player registers it as the shared one; the test checks this right after
    // construction.
    EXPECT_EQ(LCTrackPlayer::sharedPlayer(), &player); // registered when made
    QObject delegate;
    int ended = 0;
    player.setDelegate(&delegate);
    player.setTrackEndedAction([&ended] { ++ended; });

    ASSERT_TRUE(player.playTrack(*track("Artist/Album/01 Short.flac")));
    EXPECT_TRUE(waitUntil([&] { return player.isPlaying(); }, 5000));
    // The generous timeout leaves room for the backend to start and finish a one-second file; on
    // failure the media status is printed to show where it stopped.
    ASSERT_TRUE(waitUntil([&] { return ended > 0; }, 15000))
        << "media status " << int(player.player()->mediaStatus());
    // The end action must fire exactly once for one finished track.
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(player.isPlaying());
}

TEST_F(LCTrackPlayerTest, SlowedPlaybackDoesNotCountAsPlaying)
{
    LCTrackPlayer player;
    ASSERT_TRUE(player.playTrack(*track("Artist/Album/02 Long.flac")));
    ASSERT_TRUE(waitUntil([&] { return player.isPlaying(); }, 5000));
    // Only the rate changes here: Qt still reports PlayingState, yet isPlaying must say no until
    // the rate is back at 1.0.
    player.player()->setPlaybackRate(0.5);
    EXPECT_EQ(player.player()->playbackState(), QMediaPlayer::PlayingState);
    EXPECT_FALSE(player.isPlaying());
    player.player()->setPlaybackRate(1.0);
    EXPECT_TRUE(player.isPlaying());
    // playPause toggles, so two calls return to playing.
    player.playPause();
    EXPECT_FALSE(player.isPlaying());
    player.playPause();
    EXPECT_TRUE(player.isPlaying());
}

TEST_F(LCTrackPlayerTest, TracksWithoutAReadableFileOfTheLibraryPlayNothing)
{
    LCTrackPlayer player;
    ASSERT_TRUE(player.playTrack(*track("Artist/Album/02 Long.flac")));
    ASSERT_TRUE(waitUntil([&] { return player.isPlaying(); }, 5000));
    QMediaPlayer *playing = player.player();

    QFile unreadable(m_root.filePath(QStringLiteral("Artist/Album/01 Short.flac")));
    // Owner-write only removes read permission, so opening the file for reading should fail.
    ASSERT_TRUE(unreadable.setPermissions(QFileDevice::WriteOwner));
    const bool canStillRead
        = unreadable.open(QIODevice::ReadOnly); // as root, permissions do not bind
    unreadable.close();

    const struct {
        const char *what;
        QByteArray uri;
        QString musicDirectory;
    } cases[] = {
        { "missing file", "Artist/Album/09 Gone.flac", {} },
        { "no file on this machine", "Artist/Album/02 Long.flac", QStringLiteral("-") },
        { "climbs out of the music folder", "../outside.flac", {} },
        { "unreadable file", "Artist/Album/01 Short.flac", {} },
    };
    for (const auto &c : cases) {
        // Where the permissions did not bind, that file is still readable and the case cannot
        // fail, so it is skipped.
        if (QByteArrayView(c.what) == "unreadable file" && canStillRead)
            continue;
        EXPECT_FALSE(player.playTrack(*track(c.uri, c.musicDirectory))) << c.what;
        // What played was paused and kept; no new player was made.
        EXPECT_EQ(player.player(), playing) << c.what;
        EXPECT_FALSE(player.isPlaying()) << c.what;
        // Playing is resumed on the kept player so each case starts from the same playing state.
        playing->play();
        ASSERT_TRUE(waitUntil([&] { return player.isPlaying(); }, 5000));
    }
}

TEST_F(LCTrackPlayerTest, TheEndIsNotToldToADelegateThatIsGone)
{
    LCTrackPlayer player;
    int ended = 0;
    {
        QObject delegate;
        player.setDelegate(&delegate);
        player.setTrackEndedAction([&ended] { ++ended; });
    }
    // The delegate was destroyed when its block closed, so the end is not passed to the action,
    // though the action is still set.
    player.playerItemDidReachEnd();
    EXPECT_EQ(ended, 0);
    QObject delegate;
    player.setDelegate(&delegate);
    // A new live delegate is enough: the earlier action fires without being set again.
    player.playerItemDidReachEnd();
    EXPECT_EQ(ended, 1);
}

} // namespace
