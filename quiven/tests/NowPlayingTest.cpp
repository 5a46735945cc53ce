#include "nowplaying/LCNowPlaying.h"

#include "cadra/LCiTunesAlbum.h"
#include "cadra/LCiTunesArtist.h"
#include "cadra/LCiTunesPlaylist.h"
#include "cadra/MpdLibraryReader.h"
#include "cadra/tests/TestItems.h"

#include <platform/UserDefaults.h>

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

using quiven::LCNowPlaying;

namespace {

using testitems::TestItem;

// The rules' surroundings: a library in memory with a clock the test turns, a player that
// notes what it is asked (and, as the library's own play does, notes the play request's time
// and marks the program's own stop), and the panes as far as now playing sees them.
class Rig : public quiven::NowPlayingPlayer, public quiven::NowPlayingPanes {
public:
    // `settingsFile`: the settings this run keeps (a relaunch passes the same one again).
    explicit Rig(const QString &settingsFile = {})
    {
        platform::UserDefaults::setStandardUserDefaults(std::make_unique<platform::UserDefaults>(
            settingsFile.isEmpty() ? settingsDir.filePath(QStringLiteral("defaults.conf"))
                                   : settingsFile));
        nowPlaying.setElapsedProvider([this] { return elapsed; });
        testitems::Factory items;
        ITLibMediaItemList tracks;
        // Ann: "First" (3 tracks) and "Second" (3 tracks); Bob: one album of 6.
        for (const char *title : { "Hey Jude", "It's 100% \\ done", "Closing" })
            tracks.append(items.make({ QStringLiteral("Ann"), QStringLiteral("First"), 1,
                                       unsigned(tracks.size() + 1), QString::fromUtf8(title) }));
        for (int i = 1; i <= 3; ++i)
            tracks.append(items.make({ QStringLiteral("Ann"), QStringLiteral("Second"), 1,
                                       unsigned(i), QStringLiteral("Second %1").arg(i) }));
        tracks.append(items.album(QStringLiteral("Bob"), QStringLiteral("Solo"), 6));
        library = std::make_shared<LCiTunesPlaylist>(nullptr, cadra::mpd::ConnectionSettings {});
        library->setTracks(tracks);
        library->sortTracksByArtist();
        library->sortTracksIntoArtistsAndAlbums();
        library->setClock([this] { return clock; });
        for (const auto &artist : library->artists())
            for (const auto &album : artist->albums())
                albums[album->title()] = album;
        nowPlaying.setLibrary(library);
    }

    ~Rig() override { platform::UserDefaults::setStandardUserDefaults(nullptr); }
    Rig(const Rig &) = delete;
    Rig &operator=(const Rig &) = delete;

    std::shared_ptr<LCiTunesTrack> track(const QString &album, int index) const
    {
        return albums.value(album)->tracks().value(index);
    }

    // What the player was asked, in order.
    QStringList calls;
    std::uint32_t state = 0;
    bool playerHasTrack = true;
    bool playTrack(LCiTunesTrack &track) override
    {
        library->setPlaybackInitiated_webPlayStreaming___start_time(library->now());
        calls << u"play " + track.title();
        if (!playerHasTrack)
            return false;
        library->setStoppedToPlayNewTrack(true);
        return true;
    }
    void stop() override { calls << QStringLiteral("stop"); }
    void playpause() override { calls << QStringLiteral("playpause"); }
    std::uint32_t playerState() override { return state; }
    void setSoundVolume(int volume) override { calls << u"volume " + QString::number(volume); }
    std::optional<cadra::mpd::PlayerTrack> currentTrack() override { return std::nullopt; }
    // Held: a state question is answered later, with the state the player had when asked
    // (as the player's thread answers it), once releaseStateAnswers() is called.
    bool holdStateAnswers = false;
    std::vector<std::function<void()>> heldStateAnswers;
    void requestPlayerState(std::function<void(std::uint32_t)> answer) override
    {
        if (!holdStateAnswers) {
            answer(state);
            return;
        }
        heldStateAnswers.push_back([answer, asked = state] { answer(asked); });
    }
    void releaseStateAnswers()
    {
        for (const auto &answer : std::exchange(heldStateAnswers, {}))
            answer();
    }

    // The panes.
    QList<std::shared_ptr<LCiTunesAlbum>> opened;
    std::shared_ptr<LCiTunesAlbum> selected;
    bool paneShown = false;
    bool tracksMode = false;
    int closed = 0;
    QList<bool> trackListUpdates;
    int buttonUpdates = 0;
    void selectRecordAlbum(const std::shared_ptr<LCiTunesAlbum> &album) override
    {
        opened << album;
        selected = album;
        paneShown = true;
    }
    std::shared_ptr<LCiTunesAlbum> selectedAlbum() const override { return selected; }
    bool tracksModeShown() const override { return tracksMode; }
    bool selectedShown() const override { return paneShown; }
    void closeSelected() override
    {
        ++closed;
        paneShown = false;
    }
    void _updateForCurrentTrackInTrackList(bool scroll) override { trackListUpdates << scroll; }
    void _updatePlayPauseButton() override { ++buttonUpdates; }
    QString message; // the no-sound message shown; empty when none
    void showNoSoundMessage(const QString &text) override { message = text; }
    std::shared_ptr<LCiTunesAlbum> openAlbum, gridAlbum;
    std::shared_ptr<LCiTunesAlbum> openRecordAlbum() const override { return openAlbum; }
    std::shared_ptr<LCiTunesAlbum> selectedGridAlbum() const override { return gridAlbum; }
    // What the player thread would answer about the last play request.
    void answer(bool taken, const QString &reason = {}) { tellPlayOutcome(taken, reason); }

    static QVariantMap info(const QString &state, const std::shared_ptr<LCiTunesTrack> &track = {})
    {
        QVariantMap map { { quiven::kPlayerStateKey, state } };
        if (track) {
            map[quiven::kPersistentIDKey] = quint64(track->itTrack()->persistentID());
            map[quiven::kNameKey] = track->title();
            map[quiven::kArtistKey] = track->itTrack()->artistName();
            map[quiven::kAlbumKey] = track->itTrack()->albumTitle();
        }
        return map;
    }

    // A "Stopped" in which MPD reports that the track ran to its end.
    static QVariantMap ended(const std::shared_ptr<LCiTunesTrack> &track)
    {
        QVariantMap map { { quiven::kPlayerStateKey, quiven::kStateStopped } };
        map[cadra::mpd::kTrackEndedKey] = quint64(track->itTrack()->persistentID());
        return map;
    }

    double clock = 1000;
    double elapsed = 0; // seconds into the playing track
    QTemporaryDir settingsDir;
    std::shared_ptr<LCiTunesPlaylist> library;
    QHash<QString, std::shared_ptr<LCiTunesAlbum>> albums;
    LCNowPlaying nowPlaying { *this, *this };
};

} // namespace

// Each case: a track of "First" plays (started by the program), then one notification
// arrives; a "Stopped" tells, or not, that MPD played the track to its end.
TEST(LCNowPlaying, PlayerNotificationsAsATable)
{
    struct Case {
        const char *name;
        int playingIndex; // in "First"
        bool fakeStopPending;
        int endedIndex; // the track a "Stopped" says ran out; -1: none said so
        bool popover;
        QString state;
        // Expected
        QStringList calls;
        int playingState;
        int nowPlayingIndex; // in "First"; -1: none
        bool paneClosed;
    };
    const QString P = quiven::kStatePlaying, S = quiven::kStateStopped, Z = quiven::kStatePaused;
    const Case cases[] = {
        // The program's own stop is ignored once, whatever the state says.
        { "fake Stopped", 0, true, 0, false, S, {}, 1, 0, false },
        { "fake Playing", 0, true, -1, false, P, {}, 1, 0, false },
        { "fake Paused", 0, true, -1, false, Z, {}, 1, 0, false },
        { "fake without state", 0, true, -1, false, QString(), {}, 1, 0, false },
        // A stop MPD does not report as the track's end (another client's stop): the album
        // ends there and the button shows play.
        { "Stopped part-way", 0, false, -1, false, S, {}, 0, -1, false },
        { "Stopped, another song ran out", 0, false, 2, false, S, {}, 0, -1, false },
        // The end of the track, however soon after the play request: the album goes on.
        { "Stopped at the end",
          0,
          false,
          0,
          false,
          S,
          { "stop", "play It's 100% \\ done" },
          1,
          1,
          false },
        { "Stopped on track 2", 1, false, 1, true, S, { "stop", "play Closing" }, 1, 2, false },
        // The album's end: nothing more plays; a pane opened to show what plays closes.
        { "Stopped on the last, shown for playing", 2, false, 2, true, S, {}, 0, -1, true },
        { "Stopped on the last, opened by the user", 2, false, 2, false, S, {}, 0, -1, false },
        { "Paused", 1, false, -1, false, Z, {}, 2, 1, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        const auto album = rig.albums.value(QStringLiteral("First"));
        rig.nowPlaying.playTrack(album->tracks().at(c.playingIndex));
        rig.nowPlaying.setPopoverNowPlaying(c.popover);
        rig.paneShown = true;
        rig.library->setStoppedToPlayNewTrack(c.fakeStopPending);
        rig.calls.clear();

        auto info = Rig::info(c.state, album->tracks().at(c.playingIndex));
        if (c.state == S) {
            // A stopped player names no song, only the one that ran out.
            info = c.endedIndex >= 0 ? Rig::ended(album->tracks().at(c.endedIndex)) : Rig::info(S);
        }
        if (c.state.isNull())
            info.clear();
        rig.nowPlaying.iTunesPlayerSync(info);

        EXPECT_EQ(rig.calls, c.calls);
        EXPECT_EQ(rig.nowPlaying.playingState(), c.playingState);
        const auto expected = c.nowPlayingIndex >= 0 ? album->tracks().at(c.nowPlayingIndex)
                                                     : std::shared_ptr<LCiTunesTrack>();
        EXPECT_EQ(rig.nowPlaying.nowPlayingTrack(), expected);
        EXPECT_EQ(rig.closed > 0, c.paneClosed);
        if (c.paneClosed) {
            EXPECT_FALSE(rig.nowPlaying.popoverNowPlaying());
        }
        if (c.fakeStopPending) {
            EXPECT_FALSE(rig.library->stoppedToPlayNewTrack());
        }
    }
}

// Tracks far shorter than any grace period (4 s): each one's end, as MPD reports it, starts the
// next, and after the last the button shows play.
TEST(LCNowPlaying, AnAlbumOfShortTracksPlaysThroughAndEndsStopped)
{
    Rig album;
    const auto tracks = album.albums.value(QStringLiteral("First"))->tracks();
    album.nowPlaying.playTrack(tracks.at(0));
    for (int i = 0; i < 3; ++i) {
        // The answer to the program's request, then the playing report, then the end.
        album.nowPlaying.iTunesPlayerSync(Rig::info(quiven::kStateStopped));
        album.nowPlaying.iTunesPlayerSync(Rig::info(quiven::kStatePlaying, tracks.at(i)));
        EXPECT_EQ(album.nowPlaying.nowPlayingTrack(), tracks.at(i));
        EXPECT_EQ(album.nowPlaying.playingState(), 1);
        album.clock += 4;
        album.nowPlaying.iTunesPlayerSync(Rig::ended(tracks.at(i)));
    }
    EXPECT_EQ(album.calls,
              (QStringList { QStringLiteral("play Hey Jude"), QStringLiteral("stop"),
                             QStringLiteral("play It's 100% \\ done"), QStringLiteral("stop"),
                             QStringLiteral("play Closing") }));
    EXPECT_EQ(album.nowPlaying.playingState(), 0);
    EXPECT_EQ(album.nowPlaying.nowPlayingTrack(), nullptr);
    EXPECT_GT(album.buttonUpdates, 0);
}

TEST(LCNowPlaying, FindingTheLibraryTrackForWhatPlays)
{
    Rig rig;
    const auto jude = rig.track(QStringLiteral("First"), 0);
    const auto odd = rig.track(QStringLiteral("First"), 1);
    const auto second2 = rig.track(QStringLiteral("Second"), 1);
    const auto find = [&](const QVariantMap &info) {
        return rig.nowPlaying._nowPlayingTrackFromItunes(&info, nullptr);
    };
    const auto named = [](const QString &name, const QString &artist, const QString &album) {
        return QVariantMap { { quiven::kNameKey, name },
                             { quiven::kArtistKey, artist },
                             { quiven::kAlbumKey, album } };
    };

    // The identifier decides, whatever the names say.
    QVariantMap byID = named(QStringLiteral("nothing like it"), QStringLiteral("Nobody"),
                             QStringLiteral("Nowhere"));
    byID[quiven::kPersistentIDKey] = quint64(second2->itTrack()->persistentID());
    EXPECT_EQ(find(byID), second2);

    struct Case {
        QString name, artist, album;
        std::shared_ptr<LCiTunesTrack> expected;
    };
    const Case cases[] = {
        // Case-insensitive, whole text, `*` and `?` as wildcards.
        { QStringLiteral("hey*"), QStringLiteral("ANN"), QStringLiteral("fir?t"), jude },
        { QStringLiteral("Hey Jude"), QStringLiteral("Ann"), QStringLiteral("First"), jude },
        { QStringLiteral("Hey"), QStringLiteral("Ann"), QStringLiteral("First"), nullptr },
        // Every other character stands for itself: quotes, percent signs, backslashes.
        { QStringLiteral("it's 100% \\ done"), QStringLiteral("Ann"), QStringLiteral("First"),
          odd },
        { QStringLiteral("it's 100_ \\ done"), QStringLiteral("Ann"), QStringLiteral("First"),
          nullptr },
        { QStringLiteral("Hey Jude' OR '1'='1"), QStringLiteral("Ann"), QStringLiteral("First"),
          nullptr },
        // A track of that title on another album of the artist is not this one.
        { QStringLiteral("Hey Jude"), QStringLiteral("Ann"), QStringLiteral("Second"), nullptr },
        { QStringLiteral("Hey Jude"), QStringLiteral("Bob"), QStringLiteral("First"), nullptr },
        // Anything missing: none.
        { QStringLiteral("Hey Jude"), QString(), QStringLiteral("First"), nullptr },
        { QString(), QStringLiteral("Ann"), QStringLiteral("First"), nullptr },
    };
    for (const Case &c : cases)
        EXPECT_EQ(find(named(c.name, c.artist, c.album)), c.expected)
            << c.name.toStdString() << " / " << c.artist.toStdString() << " / "
            << c.album.toStdString();

    // The player's own track: by its identifier (16 hexadecimal digits of its URI), else by
    // its tags.
    const cadra::mpd::PlayerTrack byUri(nullptr, odd->itTrack()->uri().toUtf8());
    EXPECT_EQ(rig.nowPlaying._nowPlayingTrackFromItunes(nullptr, &byUri), odd);
    const cadra::mpd::PlayerTrack byTags(nullptr, QByteArrayLiteral("elsewhere/x.flac"),
                                         cadra::mpd::SongTags { QStringLiteral("Second 3"),
                                                                QStringLiteral("Ann"),
                                                                QStringLiteral("Second"), 100, 3 });
    EXPECT_EQ(rig.nowPlaying._nowPlayingTrackFromItunes(nullptr, &byTags),
              rig.track(QStringLiteral("Second"), 2));
    EXPECT_EQ(rig.nowPlaying._nowPlayingTrackFromItunes(nullptr, nullptr), nullptr);
}

TEST(LCNowPlaying, ThePaneShownForPlayingFollowsTheMusicIntoTheNextAlbum)
{
    struct Case {
        const char *name;
        bool popover;
        bool tracksMode;
        bool selectedIsNext;
        bool opens;
    };
    const Case cases[] = {
        { "shown for playing", true, false, false, true },
        { "opened by the user", false, false, false, false },
        { "in Tracks mode", true, true, false, false },
        { "already the selected album", true, false, true, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.nowPlaying.playTrack(rig.track(QStringLiteral("First"), 2));
        rig.library->setStoppedToPlayNewTrack(false);
        rig.selected = rig.albums.value(QStringLiteral("First"));
        rig.nowPlaying.setPopoverNowPlaying(c.popover);
        rig.tracksMode = c.tracksMode;
        const auto next = rig.track(QStringLiteral("Second"), 0);
        if (c.selectedIsNext)
            rig.selected = next->album();
        rig.opened.clear();
        rig.trackListUpdates.clear();
        rig.nowPlaying.iTunesPlayerSync(Rig::info(quiven::kStatePlaying, next));
        EXPECT_EQ(rig.nowPlaying.nowPlayingAlbum(), next->album());
        EXPECT_EQ(rig.opened.size(), c.opens ? 1 : 0);
        if (c.opens) {
            EXPECT_EQ(rig.opened.first(), next->album());
        }
        // The list of an open record marks the new track and scrolls to it.
        EXPECT_EQ(rig.trackListUpdates, QList<bool> { true });
    }
}

TEST(LCNowPlaying, TransportActions)
{
    Rig rig;
    // Before anything played nothing is sent.
    rig.nowPlaying.playPause();
    EXPECT_TRUE(rig.calls.isEmpty());
    EXPECT_EQ(rig.nowPlaying.playingState(), 0);

    // A track the player has no track for (or does not take) plays nothing, so nothing is
    // marked as playing.
    rig.playerHasTrack = false;
    const auto first = rig.albums.value(QStringLiteral("First"))->tracks();
    rig.nowPlaying.playTrack(first.at(1));
    EXPECT_EQ(rig.nowPlaying.playingState(), 0);
    EXPECT_EQ(rig.nowPlaying.nowPlayingTrack(), nullptr);
    EXPECT_EQ(rig.nowPlaying.nowPlayingAlbum(), nullptr);
    rig.playerHasTrack = true;
    rig.nowPlaying.playTrack(first.at(1));
    EXPECT_EQ(rig.nowPlaying.playingState(), 1);
    EXPECT_EQ(rig.nowPlaying.nowPlayingTrack(), first.at(1));
    EXPECT_EQ(rig.nowPlaying.nowPlayingAlbum(), first.at(1)->album());
    // While that plays, a track the player cannot play leaves it marked.
    rig.playerHasTrack = false;
    rig.nowPlaying.playTrack(first.at(0));
    EXPECT_EQ(rig.nowPlaying.playingState(), 1);
    EXPECT_EQ(rig.nowPlaying.nowPlayingTrack(), first.at(1));
    rig.playerHasTrack = true;

    rig.calls.clear();
    rig.nowPlaying.playPause();
    EXPECT_EQ(rig.nowPlaying.playingState(), 2);
    rig.nowPlaying.playPause();
    EXPECT_EQ(rig.nowPlaying.playingState(), 1);
    EXPECT_EQ(rig.calls,
              (QStringList { QStringLiteral("playpause"), QStringLiteral("playpause") }));

    // Previous: the track before; nothing before the first.
    rig.calls.clear();
    rig.nowPlaying._prevTrack();
    EXPECT_EQ(rig.nowPlaying.nowPlayingTrack(), first.at(0));
    rig.nowPlaying._prevTrack();
    EXPECT_EQ(rig.calls, QStringList { QStringLiteral("play Hey Jude") });

    // Next: the player is stopped first (marked as the program's own stop); after the last
    // track nothing more plays.
    rig.calls.clear();
    rig.nowPlaying._nextTrack();
    rig.nowPlaying._nextTrack();
    rig.library->setStoppedToPlayNewTrack(false);
    rig.nowPlaying._nextTrack();
    EXPECT_TRUE(rig.library->stoppedToPlayNewTrack());
    EXPECT_EQ(rig.calls,
              (QStringList { QStringLiteral("stop"), QStringLiteral("play It's 100% \\ done"),
                             QStringLiteral("stop"), QStringLiteral("play Closing"),
                             QStringLiteral("stop") }));
    EXPECT_EQ(rig.nowPlaying.nowPlayingTrack(), first.at(2));

    rig.calls.clear();
    rig.nowPlaying.updateVolume(42.9);
    EXPECT_EQ(rig.calls, QStringList { QStringLiteral("volume 42") });

    struct StateCase {
        std::uint32_t player;
        int expected;
    };
    for (const StateCase c :
         { StateCase { cadra::mpd::kPlayerStatePlaying, 1 },
           StateCase { cadra::mpd::kPlayerStatePaused, 2 },
           StateCase { cadra::mpd::kPlayerStateStopped, 0 }, StateCase { 0, 0 } }) {
        rig.state = c.player;
        rig.nowPlaying._updatePlayingStateFromiTunes();
        EXPECT_EQ(rig.nowPlaying.playingState(), c.expected) << c.player;
    }
}

// What a play request came to, told after the track was marked: taken and sounding, not taken
// (the old mark comes back), or taken without sound (nothing stays marked, the reason shows).
TEST(LCNowPlaying, AnsweredPlayRequests)
{
    Rig rig;
    const auto first = rig.track(QStringLiteral("First"), 0);
    const auto second = rig.track(QStringLiteral("First"), 1);
    const auto solo = rig.track(QStringLiteral("Solo"), 0);

    rig.nowPlaying.playTrack(first);
    rig.answer(true);
    EXPECT_EQ(rig.nowPlaying.nowPlayingTrack(), first);
    EXPECT_EQ(rig.nowPlaying.playingState(), LCNowPlaying::Playing);

    // Not taken: the first track's mark and state come back.
    rig.nowPlaying.playTrack(solo);
    EXPECT_EQ(rig.nowPlaying.nowPlayingTrack(), solo);
    rig.answer(false);
    EXPECT_EQ(rig.nowPlaying.nowPlayingTrack(), first);
    EXPECT_EQ(rig.nowPlaying.nowPlayingAlbum(), first->album());
    EXPECT_EQ(rig.nowPlaying.playingState(), LCNowPlaying::Playing);
    EXPECT_TRUE(rig.message.isEmpty());

    // Two quick requests: the first one's trouble is overtaken by the second.
    rig.nowPlaying.playTrack(solo);
    rig.nowPlaying.playTrack(second);
    rig.answer(false);
    EXPECT_EQ(rig.nowPlaying.nowPlayingTrack(), second);
    rig.answer(true);
    EXPECT_EQ(rig.nowPlaying.nowPlayingTrack(), second);

    // Taken without sound: nothing marked, stopped, the reason shown; the stop that follows
    // starts no further silent track.
    rig.nowPlaying.playTrack(first);
    rig.answer(true, QStringLiteral("Failed to open \"nowhere\" (alsa)"));
    EXPECT_EQ(rig.nowPlaying.nowPlayingTrack(), nullptr);
    EXPECT_EQ(rig.nowPlaying.nowPlayingAlbum(), nullptr);
    EXPECT_EQ(rig.nowPlaying.playingState(), LCNowPlaying::Stopped);
    EXPECT_EQ(rig.message,
              QStringLiteral("No sound: MPD could not open the audio device "
                             "(Failed to open \"nowhere\" (alsa))"));
    rig.clock += 20;
    rig.library->setStoppedToPlayNewTrack(false);
    rig.calls.clear();
    rig.nowPlaying.iTunesPlayerSync(Rig::info(quiven::kStateStopped));
    EXPECT_TRUE(rig.calls.isEmpty()) << qPrintable(rig.calls.join(u','));

    // The next play that sounds takes the message away.
    rig.nowPlaying.playTrack(second);
    rig.answer(true);
    EXPECT_TRUE(rig.message.isEmpty());
    EXPECT_EQ(rig.nowPlaying.nowPlayingTrack(), second);
}

// After the connection to MPD was made again, a "Stopped" is the outage's doing: the album
// does not go on to its next track, though the same report without the mark would.
TEST(LCNowPlaying, AStopReportedAfterAReconnectDoesNotSkipTheCutOffTrack)
{
    for (const bool afterReconnect : { true, false }) {
        SCOPED_TRACE(afterReconnect);
        Rig rig;
        const auto first = rig.track(QStringLiteral("First"), 0);
        rig.nowPlaying.playTrack(first);
        rig.answer(true);
        rig.library->setStoppedToPlayNewTrack(false);
        rig.clock += 20;
        rig.calls.clear();
        QVariantMap stopped = Rig::ended(first);
        if (afterReconnect)
            stopped.insert(cadra::mpd::kAfterReconnectKey, true);
        rig.nowPlaying.iTunesPlayerSync(stopped);
        const bool startedNext
            = rig.calls.contains(u"play " + rig.track(QStringLiteral("First"), 1)->title());
        EXPECT_EQ(startedNext, !afterReconnect) << qPrintable(rig.calls.join(u','));
        EXPECT_EQ(rig.nowPlaying.playingState(),
                  afterReconnect ? LCNowPlaying::Stopped : LCNowPlaying::Playing);
    }
}

// Previous: within the first 3 seconds the track before; later the same track from its start.
TEST(LCNowPlaying, PreviousRestartsATrackWellUnderWayElseGoesBack)
{
    struct Case {
        double elapsed;
        int playing; // index in "First"
        const char *played; // what Previous plays; none: nothing
    };
    const Case cases[] = {
        { 1.0, 1, "play Hey Jude" },          { 3.0, 1, "play Hey Jude" },
        { 5.0, 1, "play It's 100% \\ done" }, { 1.0, 0, nullptr },
        { 5.0, 0, "play Hey Jude" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.elapsed << " s into track " << c.playing);
        Rig rig;
        rig.nowPlaying.playTrack(rig.track(QStringLiteral("First"), c.playing));
        rig.calls.clear();
        rig.elapsed = c.elapsed;
        rig.nowPlaying._prevTrack();
        EXPECT_EQ(rig.calls,
                  c.played ? QStringList { QString::fromUtf8(c.played) } : QStringList());
    }
}

// Play with nothing playing: the open record from its first track, else the grid's selected
// record, else the last album from the track after the last one heard.
TEST(LCNowPlaying, PlayWithNothingPlayingAlwaysPlaysSomething)
{
    Rig rig;
    rig.openAlbum = rig.albums.value(QStringLiteral("Second"));
    rig.gridAlbum = rig.albums.value(QStringLiteral("Solo"));
    rig.nowPlaying.playPause();
    EXPECT_EQ(rig.calls, QStringList { QStringLiteral("play Second 1") });
    EXPECT_EQ(rig.nowPlaying.playingState(), LCNowPlaying::Playing);

    Rig grid;
    grid.gridAlbum = grid.albums.value(QStringLiteral("Solo"));
    grid.nowPlaying.playPause();
    EXPECT_EQ(grid.calls,
              QStringList { u"play " + grid.track(QStringLiteral("Solo"), 0)->title() });

    // Nothing open or selected, nothing played before: nothing to play.
    Rig fresh;
    fresh.nowPlaying.playPause();
    EXPECT_TRUE(fresh.calls.isEmpty());

    // What was heard last, remembered across a relaunch (the same settings file).
    struct Case {
        const char *name;
        int played; // index in "Second"
        bool ranToItsEnd;
        int resumed; // index in "Second"
    };
    const Case cases[] = {
        { "heard to its end", 0, true, 1 },
        { "cut off", 1, false, 1 },
        { "the album's last, heard", 2, true, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString settings = dir.filePath(QStringLiteral("defaults.conf"));
        {
            Rig before(settings);
            const auto track = before.track(QStringLiteral("Second"), c.played);
            before.nowPlaying.playTrack(track);
            before.library->setStoppedToPlayNewTrack(false);
            before.nowPlaying.iTunesPlayerSync(c.ranToItsEnd ? Rig::ended(track)
                                                             : Rig::info(quiven::kStateStopped));
            platform::UserDefaults::standardUserDefaults().synchronize();
        }
        Rig after(settings);
        after.nowPlaying.playPause();
        EXPECT_EQ(
            after.calls,
            QStringList { u"play " + after.track(QStringLiteral("Second"), c.resumed)->title() });
    }
}

// When an album has played to its end, the album the program picks goes on from its first track.
TEST(LCNowPlaying, AnAlbumThatEndsIsFollowedByTheAlbumPickedForAfterIt)
{
    for (const bool picks : { true, false }) {
        SCOPED_TRACE(picks);
        Rig rig;
        const auto solo = rig.albums.value(QStringLiteral("Solo"));
        std::shared_ptr<LCiTunesAlbum> endedAlbum;
        rig.nowPlaying.setAlbumAfterEnd([&](const std::shared_ptr<LCiTunesAlbum> &ended) {
            endedAlbum = ended;
            return picks ? solo : nullptr;
        });
        const auto last = rig.track(QStringLiteral("First"), 2);
        rig.nowPlaying.playTrack(last);
        rig.library->setStoppedToPlayNewTrack(false);
        rig.calls.clear();
        rig.nowPlaying.iTunesPlayerSync(Rig::ended(last));
        EXPECT_EQ(endedAlbum, last->album());
        EXPECT_EQ(rig.calls,
                  picks ? QStringList { u"play " + solo->firstTrack()->title() } : QStringList());
        EXPECT_EQ(rig.nowPlaying.nowPlayingAlbum(), picks ? solo : nullptr);
        EXPECT_EQ(rig.nowPlaying.playingState(),
                  picks ? LCNowPlaying::Playing : LCNowPlaying::Stopped);
    }
}

TEST(LCNowPlaying, AStateAnswerOvertakenByAPlayRequestDoesNotUndoIt)
{
    Rig rig;
    rig.holdStateAnswers = true;
    // Asked while the player stood still (at launch, say); the click comes before the answer.
    rig.nowPlaying._updatePlayingStateFromiTunes();
    rig.nowPlaying.playTrack(rig.track(QStringLiteral("First"), 0));
    rig.releaseStateAnswers();
    EXPECT_EQ(rig.nowPlaying.playingState(), LCNowPlaying::Playing);

    // With nothing in between, the answer is what the player says.
    rig.state = cadra::mpd::kPlayerStatePaused;
    rig.nowPlaying._updatePlayingStateFromiTunes();
    rig.releaseStateAnswers();
    EXPECT_EQ(rig.nowPlaying.playingState(), LCNowPlaying::Paused);
}
