// The player application against a real MPD (null output): requests, the notification
// sequence, the playback engine's lookups and requests, reconnecting and termination.

#include "PlayerTestSupport.h"

#include "cadra/LCiTunesPlaylist.h"
#include "cadra/MpdLibraryReader.h"
#include "cadra/MpdPlayer.h"
#include "cadra/iTunesTrackProxy.h"
#include "testsupport/MpdFixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace cadra::mpd;
using playertest::NotificationRecorder;
using playertest::spinFor;
using playertest::waitUntil;
using testsupport::MpdFixture;

namespace {

// Library-relative URIs of songs written into the music directory. The songs list below is built
// from these same constants, so admin commands and PlayerTrack values that use them always name
// files MPD has.
const QByteArray kTwoSecondsUri = "Test Artist/Test Album/01 Two Seconds.flac";
const QByteArray kLongUri = "Test Artist/Test Album/02 Long Song.flac";
const QList<QByteArray> kQueueUris { "Queue/01 Alpha.flac", "Queue/02 Beta.flac",
                                     "Queue/03 Gamma.flac" };

// One MPD and one music directory serve the whole suite: SetUpTestSuite creates them and
// TearDownTestSuite frees them. Each test gets a fresh player, installed as the shared one.
class PlayerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_music = new QTemporaryDir;
        // Asks for a file name whose identifier satisfies the predicate: top byte zero here, top
        // bit set below. The identifier test re-checks both predicates on the loaded items.
        const QString zeroLead = playertest::fileNameWithIdentifier(
            QStringLiteral("Hex"), [](std::uint64_t id) { return (id >> 56) == 0; });
        const QString topBit = playertest::fileNameWithIdentifier(
            QStringLiteral("Hex"), [](std::uint64_t id) { return (id >> 63) == 1; });
        const QByteArray artist = "Test Artist", album = "Test Album";
        const QList<playertest::Song> songs {
            { QString::fromUtf8(kTwoSecondsUri), "Two Seconds", artist, album, 2.0 },
            { QString::fromUtf8(kLongUri), "Long Song", artist, album, 30.0 },
            { QString::fromUtf8(kQueueUris[0]), "Alpha", "Queue Artist", "Queue", 30.0 },
            { QString::fromUtf8(kQueueUris[1]), "Beta", "Queue Artist", "Queue", 30.0 },
            { QString::fromUtf8(kQueueUris[2]), "Gamma", "Queue Artist", "Queue", 30.0 },
            { QStringLiteral("Hex/") + zeroLead, "Zero Lead", "Hex Artist", "Hex", 1.0 },
            { QStringLiteral("Hex/") + topBit, "Top Bit", "Hex Artist", "Hex", 1.0 },
        };
        // An ASSERT in a static setup returns only from this function. If it fails, s_mpd stays
        // null, and SetUp's check then fails every test.
        ASSERT_TRUE(playertest::writeSongs(s_music->path(), songs));
        MpdFixture::Options options;
        options.musicDirectory = s_music->path();
        // A software mixer gives the output a volume for the volume test. PlayerNoMixerTest starts
        // its own MPD with default options to get the opposite case.
        options.mixerType = QStringLiteral("software");
        s_mpd = new MpdFixture(options);
        QString error;
        ASSERT_TRUE(s_mpd->start(&error)) << qPrintable(error);
    }

    static void TearDownTestSuite()
    {
        // The MPD fixture is deleted before the music directory it was given.
        delete s_mpd;
        s_mpd = nullptr;
        delete s_music;
        s_music = nullptr;
    }

    void SetUp() override
    {
        // Fails each test at once if suite setup failed or MPD is not running, for instance after
        // a failed restart in the reconnect test.
        ASSERT_TRUE(s_mpd && s_mpd->isRunning());
        // Each test starts from a quiet MPD: nothing queued, no play modes.
        for (const QList<QByteArray> &command : QList<QList<QByteArray>> { { "stop" },
                                                                           { "clear" },
                                                                           { "repeat", "0" },
                                                                           { "single", "0" },
                                                                           { "random", "0" },
                                                                           { "consume", "0" },
                                                                           { "setvol", "100" } })
            ASSERT_TRUE(admin(command)) << command.first().constData();
        // Short reconnect waits, in milliseconds. The restart test swaps in a longer series.
        m_player = makePlayer({ 50, 100, 200 });
        // Code that reaches the player without being handed one uses this shared slot, e.g.
        // LCiTunesTrack::iTunesPlay and clear_upNext.
        Player::setShared(m_player);
        ASSERT_TRUE(LCiTunesPlaylist::iTunesRunning());
    }

    void TearDown() override
    {
        // The shared slot is emptied before shutdown, so nothing reached through it sees a player
        // that is shutting down.
        Player::setShared(nullptr);
        // m_player is null if SetUp stopped before makePlayer.
        if (m_player)
            m_player->shutdown();
        m_player.reset();
    }

    static std::shared_ptr<Player> makePlayer(QList<int> reconnectDelaysMs)
    {
        PlayerOptions options;
        options.settings = s_mpd->settings();
        options.reconnectDelaysMs = std::move(reconnectDelaysMs);
        return Player::create(options);
    }

    // A command on a connection of the test's own, as another client of MPD would send it.
    static std::optional<Pairs> admin(const QList<QByteArray> &command)
    {
        // A fresh connection per call, so the command comes from a client other than the player.
        // If the connection cannot be opened, the result is nullopt, and callers assert on it the
        // same way as on a failed command.
        Connection connection(s_mpd->settings());
        if (!connection.open())
            return std::nullopt;
        return connection.command(command);
    }

    // Adds the URIs in order, then plays position 0, so the first URI is current. An ASSERT
    // failure here returns only from this helper; the calling test goes on.
    static void queueAndPlay(const QList<QByteArray> &uris)
    {
        for (const QByteArray &uri : uris)
            ASSERT_TRUE(admin({ "add", uri }));
        ASSERT_TRUE(admin({ "play", "0" }));
    }

    // The library over the test MPD with the player's lookup lists filled.
    static std::shared_ptr<LCiTunesPlaylist> loadLibrary()
    {
        // Builds the library over the Music playlist with the test MPD's settings. loadFromITunes
        // and prepareScriptingLookup fill the lists that identifier lookups read. They are
        // EXPECTs, so a failure is reported but the library is still returned.
        auto library = LCiTunesPlaylist::initWithITunesPlaylist(
            LCiTunesPlaylist::applescriptITunesPlaylist(), s_mpd->settings());
        EXPECT_TRUE(library->loadFromITunes({}));
        EXPECT_TRUE(library->prepareScriptingLookup());
        return library;
    }

    // Linear search by title. It returns null when no item matches, and every caller asserts on
    // that.
    static std::shared_ptr<const ITLibMediaItem> itemTitled(const LCiTunesPlaylist &library,
                                                            const QString &title)
    {
        for (const auto &item : library.tracks()) {
            if (item->title() == title)
                return item;
        }
        return nullptr;
    }

    // inline statics need no definition outside the class.
    static inline QTemporaryDir *s_music = nullptr;
    static inline MpdFixture *s_mpd = nullptr;
    std::shared_ptr<Player> m_player;
};

TEST_F(PlayerTest, TheLibrarySourceLeadsToTheMusicPlaylistWithEverySong)
{
    const auto playlist = LCiTunesPlaylist::applescriptITunesPlaylist();
    ASSERT_TRUE(playlist);
    // The playlist found is the Music one, and a second call returns the same pointer.
    EXPECT_EQ(playlist->specialKind(), kPlaylistSpecialKindMusic);
    // Found once and kept.
    EXPECT_EQ(LCiTunesPlaylist::applescriptITunesPlaylist(), playlist);

    const auto library = loadLibrary();
    const auto tracks = library->slowTracks();
    ASSERT_TRUE(tracks);
    // One player track per library track, and one sbID per player track.
    EXPECT_EQ(tracks->size(), library->tracks().size());
    EXPECT_EQ(library->sbIDs().size(), tracks->size());
    // The library holds every URI already: the list keeps no second copy.
    EXPECT_EQ(tracks->heldCount(), tracks->size());
    // Both sides agree on every identifier: each library item has its player track.
    for (const auto &item : library->tracks()) {
        // Matches on the persistent identifier. The URI check shows the match lands on the same
        // song, not just any track.
        const auto track = library->scriptingBridgeTrackForITLibMediaItem(*item);
        ASSERT_TRUE(track) << qPrintable(item->title());
        EXPECT_EQ(track->uri(), item->uriUtf8());
    }
}

TEST_F(PlayerTest, PlayingATwoSecondTrackIsAnsweredThenPlaysThenStopsAtItsEnd)
{
    const auto library = loadLibrary();
    const auto item = itemTitled(*library, QStringLiteral("Two Seconds"));
    ASSERT_TRUE(item);
    NotificationRecorder info(kPlayerInfoNotification, m_player.get());

    // iTunesPlay returns at once. Its callback reports later whether playback was taken and a
    // reason, hence the wait on outcome.
    LCiTunesTrack track(item);
    std::optional<std::pair<bool, QString>> outcome;
    ASSERT_TRUE(track.iTunesPlay(
        [&](bool taken, const QString &reason) { outcome.emplace(taken, reason); }));
    // Set by the request itself, before any answer arrives.
    EXPECT_TRUE(library->stoppedToPlayNewTrack());
    // The null output plays: taken, and nothing to say about the sound.
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }, 10000));
    EXPECT_TRUE(outcome->first);
    EXPECT_EQ(outcome->second, QString());

    // A 15 s limit leaves room for the 2-second song to play out.
    ASSERT_TRUE(waitUntil([&] { return info.states().contains(QStringLiteral("Stopped")); }, 15000))
        << qPrintable(info.states().join(u','));
    // Further notifications arriving in this window would raise the count checked below.
    spinFor(500); // nothing else follows
    // Exactly three: a first one carrying "Player State", then Playing, then Stopped.
    ASSERT_EQ(info.count(), 3) << qPrintable(info.states().join(u','));
    EXPECT_TRUE(info.received()[0].contains(QStringLiteral("Player State")));
    EXPECT_EQ(info.states().mid(1),
              QStringList({ QStringLiteral("Playing"), QStringLiteral("Stopped") }));

    const QVariantMap &playing = info.received()[1];
    EXPECT_EQ(playing.value(QStringLiteral("PersistentID")).toULongLong(), item->persistentID());
    EXPECT_EQ(playing.value(QStringLiteral("Name")).toString(), QStringLiteral("Two Seconds"));
    EXPECT_EQ(playing.value(QStringLiteral("Artist")).toString(), QStringLiteral("Test Artist"));
    EXPECT_EQ(playing.value(QStringLiteral("Album")).toString(), QStringLiteral("Test Album"));
    // The track ran to its end rather than stopping at once, and the stop says so, naming it.
    EXPECT_GE(info.elapsedAt(2) - info.elapsedAt(1), 1500);
    EXPECT_EQ(info.received()[2].value(kTrackEndedKey).toULongLong(), item->persistentID());
    EXPECT_FALSE(info.received()[1].contains(kTrackEndedKey));

    // MPD stopped by itself: one song queued and played once.
    const auto status = admin({ "status" });
    ASSERT_TRUE(status);
    EXPECT_EQ(valueOf(*status, "state"), "stop");
    EXPECT_EQ(valueOf(*status, "playlistlength"), "1");
    EXPECT_EQ(valueOf(*status, "single"), "1");
    EXPECT_EQ(valueOf(*status, "repeat"), "0");
}

TEST_F(PlayerTest, ATrackThePlayerLacksIsNotPlayedAndMpdIsLeftAsItWas)
{
    const auto library = loadLibrary();
    // A fixed clock of 5000 makes the recorded request time exact.
    library->setClock([] { return 5000.0; });
    queueAndPlay({ kQueueUris[0], kQueueUris[1] });
    // MPD is left paused on the second song, so any change the request made would show in status.
    ASSERT_TRUE(admin({ "next" }));
    ASSERT_TRUE(admin({ "pause", "1" }));
    const auto before = admin({ "status" });
    const auto queueBefore = admin({ "playlistinfo" });
    ASSERT_TRUE(before && queueBefore);
    // Notifications for the admin commands arrive during this wait, before the recorder starts
    // counting.
    spinFor(300); // the changes above are told before we listen

    NotificationRecorder info(kPlayerInfoNotification, m_player.get());
    ITLibMediaItem::Fields fields;
    fields.title = "Ghost";
    fields.uri = "Nowhere/Ghost.flac";
    // Its identifier comes from a URI the same way as the player's tracks, but no such song
    // exists, so no lookup matches.
    fields.persistentID = persistentIDForUri(fields.uri);
    LCiTunesTrack ghost(std::make_shared<const ITLibMediaItem>(fields));

    // Refused synchronously: no callback and no change to MPD.
    EXPECT_FALSE(ghost.iTunesPlay());
    EXPECT_FALSE(library->stoppedToPlayNewTrack());
    // The request time is kept all the same.
    EXPECT_EQ(library->playbackInitiated_webPlayStreaming___start_time(), 5000.0);

    const auto after = admin({ "status" });
    ASSERT_TRUE(after);
    // Only keys describing the queue and what is current are compared.
    for (const char *key :
         { "state", "song", "songid", "playlist", "playlistlength", "repeat", "single" })
        EXPECT_EQ(valueOf(*after, key), valueOf(*before, key)) << key;
    const auto queueAfter = admin({ "playlistinfo" });
    ASSERT_TRUE(queueAfter);
    EXPECT_EQ(queueAfter->size(), queueBefore->size());
    spinFor(300);
    EXPECT_EQ(info.count(), 0) << qPrintable(info.states().join(u','));
}

TEST_F(PlayerTest, PlayPauseTogglesAndStopIsAnsweredOnce)
{
    NotificationRecorder info(kPlayerInfoNotification, m_player.get());
    // playOnce starts the single track. The two notifications are the first one and Playing, as in
    // the two-second test.
    ASSERT_TRUE(PlayerTrack(m_player, kLongUri).playOnce());
    ASSERT_TRUE(waitUntil([&] { return info.count() >= 2; }, 5000));
    EXPECT_EQ(m_player->playerState(), kPlayerStatePlaying);
    EXPECT_EQ(m_player->currentTrack().name(), QStringLiteral("Long Song"));

    // Each step pairs an action with the state expected right after it returns and the single
    // notification expected for it.
    struct Step {
        const char *what;
        std::function<bool()> act;
        std::uint32_t state;
        QString notified;
    };
    const Step steps[] = {
        { "pause", [&] { return m_player->playpause(); }, kPlayerStatePaused,
          QStringLiteral("Paused") },
        { "resume", [&] { return m_player->playpause(); }, kPlayerStatePlaying,
          QStringLiteral("Playing") },
        { "stop", [&] { return m_player->stop(); }, kPlayerStateStopped,
          QStringLiteral("Stopped") },
        // MPD says nothing when it is stopped again; the request is answered all the same.
        { "stop again", [&] { return m_player->stop(); }, kPlayerStateStopped,
          QStringLiteral("Stopped") },
        { "play from stopped", [&] { return m_player->playpause(); }, kPlayerStatePlaying,
          QStringLiteral("Playing") },
    };
    for (const Step &step : steps) {
        info.clear();
        EXPECT_TRUE(step.act()) << step.what;
        // Checked before waiting for any notification, so the call itself must leave the state
        // updated.
        EXPECT_EQ(fourCharString(m_player->playerState()), fourCharString(step.state)) << step.what;
        // The result is not asserted: a missing notification shows in the states check below.
        waitUntil([&] { return info.count() >= 1; }, 3000);
        // A duplicate notification arriving in this window makes the states list longer than one
        // entry.
        spinFor(200);
        EXPECT_EQ(info.states(), QStringList { step.notified }) << step.what;
        // Stopped part-way through: not the song's end.
        for (const QVariantMap &received : info.received())
            EXPECT_FALSE(received.contains(kTrackEndedKey)) << step.what;
    }
    EXPECT_TRUE(m_player->stop());
    // name() holds an empty string, not nullopt, when nothing is current. The proxy test shows
    // nullopt is what comes back when the player does not answer.
    EXPECT_EQ(m_player->currentTrack().name(), QString()); // stopped: nothing current
}

TEST_F(PlayerTest, NextTrackWalksTheQueueUntilNothingIsCurrent)
{
    queueAndPlay(kQueueUris);
    // Read right after another client's play command, with no wait.
    EXPECT_EQ(m_player->currentTrack().name(), QStringLiteral("Alpha"));
    // Repeat is off from SetUp, so skipping past Gamma leaves nothing current: an empty name and a
    // null track.
    for (const QString &next : { QStringLiteral("Beta"), QStringLiteral("Gamma"), QString() }) {
        EXPECT_TRUE(m_player->nextTrack());
        const PlayerTrack current = m_player->currentTrack();
        EXPECT_EQ(current.name(), next);
        EXPECT_EQ(current.isNull(), next.isEmpty());
    }
    EXPECT_EQ(m_player->playerState(), kPlayerStateStopped);
    // Fails when MPD is stopped with nothing current.
    EXPECT_FALSE(m_player->nextTrack()); // nothing to skip
}

TEST_F(PlayerTest, ClearUpNextEmptiesTheQueueAndGivesUpOnARepeatingOne)
{
    // The null item plays no part: clear_upNext acts through the shared player.
    const LCiTunesTrack anyTrack(nullptr);
    for (const bool repeat : { false, true }) {
        ASSERT_TRUE(admin({ "clear" }));
        ASSERT_TRUE(admin({ "repeat", repeat ? "1" : "0" }));
        queueAndPlay(kQueueUris);
        // Runs once without repeat and once with it, on a freshly cleared queue each time.
        anyTrack.clear_upNext();
        // A repeating queue never runs dry: the bound on the skips ends the loop, and
        // a track is still current.
        EXPECT_EQ(m_player->currentTrack().name().value_or(QString()).isEmpty(), !repeat)
            << "repeat " << repeat;
    }
}

TEST_F(PlayerTest, PlayerTracksAreFoundForIdentifiersWithLeadingZerosOrTheTopBitSet)
{
    const auto library = loadLibrary();
    struct Case {
        QString title;
        std::function<bool(std::uint64_t)> identifierIs;
    };
    const Case cases[] = {
        { QStringLiteral("Zero Lead"), [](std::uint64_t id) { return (id >> 56) == 0; } },
        { QStringLiteral("Top Bit"), [](std::uint64_t id) { return (id >> 63) == 1; } },
    };
    for (const Case &c : cases) {
        const auto item = itemTitled(*library, c.title);
        ASSERT_TRUE(item) << qPrintable(c.title);
        ASSERT_TRUE(c.identifierIs(item->persistentID())) << qPrintable(c.title);
        // Looks up the player track for an item whose identifier has its top byte zero or its top
        // bit set.
        const auto track = library->scriptingBridgeTrackForITLibMediaItem(*item, true);
        ASSERT_TRUE(track) << qPrintable(c.title);
        // The player's identifier is the item's number in persistentIDString form.
        EXPECT_EQ(track->persistentID(), persistentIDString(item->persistentID()));
        EXPECT_EQ(track->name(), c.title);
    }
}

TEST_F(PlayerTest, SoundVolumeReadsBackWhatWasSetWithinItsRange)
{
    const struct {
        int set;
        int read;
    } cases[] = { { 40, 40 }, { 0, 0 }, { 73, 73 }, { 150, 100 }, { -5, 0 } };
    NotificationRecorder info(kPlayerInfoNotification, m_player.get());
    for (const auto &c : cases) {
        m_player->setSoundVolume(c.set);
        EXPECT_EQ(m_player->soundVolume(), c.read) << "set " << c.set;
    }
    // A volume change is no news about what plays: a "Stopped" sent for it would read as
    // the end of a track and start the album's next one.
    spinFor(300);
    EXPECT_EQ(info.count(), 0) << qPrintable(info.states().join(u','));
}

TEST_F(PlayerTest, TrackProxyAnswersRepeatedReadsFromItsCache)
{
    const PlayerTrack track(m_player, kTwoSecondsUri);
    // The proxy keeps each property once it has been read.
    iTunesTrackProxy proxy(track);
    EXPECT_EQ(proxy.name(), QStringLiteral("Two Seconds"));
    EXPECT_EQ(proxy.artist(), QStringLiteral("Test Artist"));
    EXPECT_NEAR(proxy.duration(), 2.0, 0.05);
    EXPECT_EQ(proxy.persistentID(), persistentIDString(persistentIDForUri(kTwoSecondsUri)));

    // After shutdown, the PlayerTrack itself gets no answer, yet the proxy still returns the
    // values it read before.
    m_player->shutdown(); // from here on the player answers nothing
    EXPECT_FALSE(track.name().has_value());
    EXPECT_EQ(proxy.name(), QStringLiteral("Two Seconds"));
    EXPECT_NEAR(proxy.duration(), 2.0, 0.05);
    // Read for the first time now: no answer, so "None" (and 0 for a number).
    EXPECT_EQ(proxy.album(), QStringLiteral("None"));
    EXPECT_EQ(proxy.trackNumber(), 0);
    // bitRate is not a selector the proxy answers, so valueForKey gives an invalid QVariant.
    EXPECT_FALSE(iTunesTrackProxy::respondsToSelector(QStringLiteral("bitRate")));
    EXPECT_FALSE(proxy.valueForKey(QStringLiteral("bitRate")).isValid());
}

TEST_F(PlayerTest, ARestartedMpdIsReachedAgainAndFollowedAgain)
{
    // Slow enough reconnects to outlast MPD's restart.
    Player::setShared(nullptr);
    m_player->shutdown();
    // Five waits, totalling 6200 ms.
    m_player = makePlayer({ 200, 400, 800, 1600, 3200 });
    Player::setShared(m_player);
    // Proves the player is connected before MPD goes away.
    ASSERT_TRUE(m_player->request({ "ping" }));
    NotificationRecorder info(kPlayerInfoNotification, m_player.get());
    NotificationRecorder terminated(kPlayerTerminatedNotification, m_player.get());

    // The same fixture is restarted, so the new MPD has the same settings the player holds.
    s_mpd->stop();
    QString error;
    ASSERT_TRUE(s_mpd->start(&error)) << qPrintable(error);

    EXPECT_TRUE(m_player->request({ "ping" })); // a new connection, made by the request
    ASSERT_TRUE(PlayerTrack(m_player, kLongUri).playOnce());
    EXPECT_TRUE(waitUntil([&] { return info.states().contains(QStringLiteral("Playing")); }, 10000))
        << qPrintable(info.states().join(u','));
    // Losing MPD did not end the player: no termination was sent.
    EXPECT_EQ(terminated.count(), 0);
}

// Starts its own MPD with default options, so no mixer type is set, unlike the suite's software
// mixer.
TEST(PlayerNoMixerTest, AnOutputWithoutMixerHasNoVolumeAndIgnoresWrites)
{
    MpdFixture mpd(MpdFixture::Options {});
    QString error;
    ASSERT_TRUE(mpd.start(&error)) << qPrintable(error);
    PlayerOptions options;
    options.settings = mpd.settings();
    const auto player = Player::create(options);
    ASSERT_TRUE(player->isRunning());

    EXPECT_EQ(player->soundVolume(), 0);
    // soundVolume reports 0, while mixerVolume's −1 tells "no mixer" apart from a volume of 0.
    EXPECT_EQ(player->mixerVolume(), -1); // no volume at all, which is not silence
    player->setSoundVolume(60);
    EXPECT_EQ(player->soundVolume(), 0);
    EXPECT_TRUE(player->request({ "ping" })); // the refused write left the connection usable
    player->shutdown();
}

} // namespace
