#pragma once

#include "cadra/LCiTunesAlbum.h"
#include "cadra/LCiTunesTrack.h"
#include "cadra/MpdPlayer.h"

#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class LCiTunesPlaylist;

namespace quiven {

// The player as now playing drives it. The program's one is MPD (MpdNowPlayingPlayer);
// tests of the rules give their own.
class NowPlayingPlayer {
public:
    virtual ~NowPlayingPlayer() = default;
    // Plays the track once through the player: the library notes the request's time and,
    // when the player takes it, marks the stop that the request itself causes. False when
    // the player has no such track.
    virtual bool playTrack(LCiTunesTrack &track) = 0;
    virtual void stop() = 0;
    virtual void playpause() = 0;
    // kPlayerStatePlaying, kPlayerStatePaused or anything else for stopped.
    [[nodiscard]] virtual std::uint32_t playerState() = 0;
    virtual void setSoundVolume(int volume) = 0;
    // What plays now; none when the player did not answer.
    [[nodiscard]] virtual std::optional<cadra::mpd::PlayerTrack> currentTrack() = 0;

    // The same questions for a caller that must not wait: the answer comes later, on the
    // main thread. A player that answers at once (the tests' own) keeps these.
    virtual void requestPlayerState(std::function<void(std::uint32_t)> answer)
    {
        answer(playerState());
    }
    virtual void
    requestCurrentTrack(std::function<void(std::optional<cadra::mpd::PlayerTrack>)> answer)
    {
        answer(currentTrack());
    }

    // What came of each play request that playTrack sent, in the order they were sent:
    // whether the player took it and, when it took it but does not play, its reason.
    using PlayOutcome = std::function<void(bool taken, const QString &noSoundReason)>;
    void setPlayOutcome(PlayOutcome outcome) { m_playOutcome = std::move(outcome); }

protected:
    void tellPlayOutcome(bool taken, const QString &noSoundReason) const
    {
        if (m_playOutcome)
            m_playOutcome(taken, noSoundReason);
    }

    NowPlayingPlayer() = default;
    NowPlayingPlayer(const NowPlayingPlayer &) = default;
    NowPlayingPlayer &operator=(const NowPlayingPlayer &) = default;

private:
    PlayOutcome m_playOutcome;
};

// What the window side does for now playing: the record panes and the play/pause button.
// The application controller is the one.
class NowPlayingPanes {
public:
    virtual ~NowPlayingPanes() = default;
    // Opens the album's record pane.
    virtual void selectRecordAlbum(const std::shared_ptr<LCiTunesAlbum> &album) = 0;
    // The album the user opened last; none when none.
    [[nodiscard]] virtual std::shared_ptr<LCiTunesAlbum> selectedAlbum() const = 0;
    // The records view shows the Tracks list.
    [[nodiscard]] virtual bool tracksModeShown() const = 0;
    [[nodiscard]] virtual bool selectedShown() const = 0;
    virtual void closeSelected() = 0;
    // Marks the now-playing track in the open record pane, scrolling to it when asked.
    virtual void _updateForCurrentTrackInTrackList(bool scroll) = 0;
    virtual void _updatePlayPauseButton() = 0;
    // The player took a play request but plays nothing: its reason, shown until a play
    // succeeds; empty text takes the message away.
    virtual void showNoSoundMessage(const QString &text) { Q_UNUSED(text) }
    // What Play starts with nothing playing, in this order: the record open in its pane, the
    // record selected in the grid. None when there is none.
    [[nodiscard]] virtual std::shared_ptr<LCiTunesAlbum> openRecordAlbum() const { return {}; }
    [[nodiscard]] virtual std::shared_ptr<LCiTunesAlbum> selectedGridAlbum() const { return {}; }

protected:
    NowPlayingPanes() = default;
    NowPlayingPanes(const NowPlayingPanes &) = default;
    NowPlayingPanes &operator=(const NowPlayingPanes &) = default;
};

// The program's idea of what plays, and whole albums played one track at a time: the player
// is asked to play one track once; when it reports "Stopped" and says that the track ran to
// its end (a stop that is not the program's own), the album's next track is started, and
// after the album's last track the album picked to follow it, if any.
class LCNowPlaying final {
public:
    // 0 stopped or unknown, 1 playing, 2 paused.
    enum PlayingState : std::int32_t { Stopped = 0, Playing = 1, Paused = 2 };

    LCNowPlaying(NowPlayingPlayer &player, NowPlayingPanes &panes);
    LCNowPlaying(const LCNowPlaying &) = delete;
    LCNowPlaying &operator=(const LCNowPlaying &) = delete;

    // The library whose tracks and markers are used; none until the load starts.
    void setLibrary(std::shared_ptr<LCiTunesPlaylist> library) { m_library = std::move(library); }
    [[nodiscard]] const std::shared_ptr<LCiTunesPlaylist> &library() const { return m_library; }

    [[nodiscard]] std::int32_t playingState() const { return m_playingState; }
    [[nodiscard]] const std::shared_ptr<LCiTunesTrack> &nowPlayingTrack() const
    {
        return m_nowPlayingTrack;
    }
    [[nodiscard]] const std::shared_ptr<LCiTunesAlbum> &nowPlayingAlbum() const
    {
        return m_nowPlayingAlbum;
    }
    void setNowPlayingAlbum(const std::shared_ptr<LCiTunesAlbum> &album)
    {
        m_nowPlayingAlbum = album;
    }
    [[nodiscard]] bool popoverNowPlaying() const { return m_popoverNowPlaying; }
    void setPopoverNowPlaying(bool on) { m_popoverNowPlaying = on; }

    // One player-information notification (its information dictionary).
    void iTunesPlayerSync(const QVariantMap &userInfo);
    // Starts the album's next track when the player stopped at the end of one; answers
    // whether it did. `trackEnded`: MPD reported that the playing track ran to its end (a
    // stop part-way through, by another client say, ends the album there).
    bool detectITunesStop_nextAlbumTrackWith(const QString &state, bool trackEnded = true);
    void _nextTrack();
    // More than kRestartSeconds into the track it starts again; earlier, the album's track
    // before it plays.
    void _prevTrack();
    static constexpr double kRestartSeconds = 3.0;
    // Seconds into the playing track, as far as the program knows (MPD's elapsed time carried
    // forward); the previous-track rule asks it.
    void setElapsedProvider(std::function<double()> elapsed) { m_elapsed = std::move(elapsed); }
    // When an album has played to its end: the album to go on with (its first track plays),
    // or none to stop there.
    using AlbumAfter
        = std::function<std::shared_ptr<LCiTunesAlbum>(const std::shared_ptr<LCiTunesAlbum> &)>;
    void setAlbumAfterEnd(AlbumAfter next) { m_albumAfterEnd = std::move(next); }
    // Plays the album from its first track at once (Next Album).
    void playAlbum(const std::shared_ptr<LCiTunesAlbum> &album);
    // The track to go on with when Play finds nothing playing and no record to start: the
    // last album played, from the track after the last one heard to its end (the same track
    // when it was cut off). Remembered in the settings across launches.
    [[nodiscard]] std::shared_ptr<LCiTunesTrack> resumeTrack() const;
    // Makes a track the now-playing one: the given one, else the one found from the
    // information dictionary or the player's track.
    void _updateNowPlayingTrack(const std::shared_ptr<LCiTunesTrack> &track,
                                const QVariantMap *userInfo = nullptr,
                                const cadra::mpd::PlayerTrack *iTunesTrack = nullptr);
    // The library's track for what the player plays: by persistent identifier first, then
    // by artist, album and title under the LIKE match; none when nothing matches.
    [[nodiscard]] std::shared_ptr<LCiTunesTrack>
    _nowPlayingTrackFromItunes(const QVariantMap *userInfo,
                               const cadra::mpd::PlayerTrack *iTunesTrack) const;
    void _updatePlayingStateFromiTunes();
    // Plays the track and makes it the now-playing one at once; when the player turns out
    // not to take it, what was marked before comes back, and when it takes it but plays
    // nothing (no sound), nothing stays marked and the reason is shown.
    void playTrack(const std::shared_ptr<LCiTunesTrack> &track);
    // The answer to the latest of the play requests (earlier ones are overtaken).
    void playOutcome(bool taken, const QString &noSoundReason);
    // The connection to the player was made again (or its MPD started again): its state is
    // read afresh, and a track the outage cut off is not taken for one that ended.
    void readPlayerAfresh();
    // The connection to the player is lost: nothing is known to play until readPlayerAfresh()
    // has read its state again, so nothing is marked and the button shows the play image.
    void connectionLost();
    // Flips between playing and paused and tells the player; with nothing playing it plays
    // the open record, else the selected record, else resumes the last album (resumeTrack).
    void playPause();
    // Stops the player for good: the album ends here instead of going on with its next
    // track (a stop asked for from outside the window, such as the desktop's media controls).
    void stopPlaying();
    // The volume slider's value (0 to 100), truncated toward zero.
    void updateVolume(double value);

private:
    // Notes the playing track in the settings for the next launch; `heard`: it ran to its end.
    void rememberPlayed(const LCiTunesTrack &track, bool heard) const;

    struct MarkBefore {
        std::shared_ptr<LCiTunesTrack> track;
        std::shared_ptr<LCiTunesAlbum> album;
        std::int32_t state = Stopped;
    };

    NowPlayingPlayer &m_player;
    NowPlayingPanes &m_panes;
    int m_playRequestsOut = 0;
    MarkBefore m_markBefore;
    QString m_noSoundLogged;
    // Answers that arrive after this object is gone are dropped.
    std::shared_ptr<LCNowPlaying *> m_self = std::make_shared<LCNowPlaying *>(this);
    std::shared_ptr<LCiTunesPlaylist> m_library;
    std::function<double()> m_elapsed;
    AlbumAfter m_albumAfterEnd;
    std::int32_t m_playingState = Stopped;
    // Counts what changed the playing state here (requests, notifications); an answer to a
    // question asked before a change is out of date.
    std::uint64_t m_stateNews = 0;
    std::shared_ptr<LCiTunesTrack> m_nowPlayingTrack;
    std::shared_ptr<LCiTunesAlbum> m_nowPlayingAlbum;
    bool m_popoverNowPlaying = false;
};

// The player-information keys and states.
inline const QString kPlayerStateKey = QStringLiteral("Player State");
inline const QString kPersistentIDKey = QStringLiteral("PersistentID");
inline const QString kNameKey = QStringLiteral("Name");
inline const QString kArtistKey = QStringLiteral("Artist");
inline const QString kAlbumKey = QStringLiteral("Album");
inline const QString kStatePlaying = QStringLiteral("Playing");
inline const QString kStatePaused = QStringLiteral("Paused");
inline const QString kStateStopped = QStringLiteral("Stopped");

// Posted by the application controller whenever what plays changes (the track, its album, or
// playing / paused / stopped): "AlbumKey" (quint64, the playing album's albumKey; 0 for none),
// "Paused" (bool).
inline const QString kNowPlayingChangedNotification
    = QStringLiteral("QVNowPlayingChanged_NotificationName");

// Settings keys: the last track played (its persistent identifier) and whether it was heard to
// its end.
inline const QString kLastPlayedTrackKey = QStringLiteral("QVLastPlayedTrack_K");
inline const QString kLastPlayedTrackHeardKey = QStringLiteral("QVLastPlayedTrackHeard_K");

// MPD as now playing drives it: the track plays itself (LCiTunesTrack::play), the rest goes
// to the shared player, launched when needed.
// Every request goes to the player's thread; nothing here waits for MPD. The synchronous
// questions (playerState, currentTrack) block and are for other threads and tools only.
class MpdNowPlayingPlayer final : public NowPlayingPlayer {
public:
    bool playTrack(LCiTunesTrack &track) override;
    void stop() override;
    void playpause() override;
    [[nodiscard]] std::uint32_t playerState() override;
    void setSoundVolume(int volume) override;
    [[nodiscard]] std::optional<cadra::mpd::PlayerTrack> currentTrack() override;
    void requestPlayerState(std::function<void(std::uint32_t)> answer) override;
    void requestCurrentTrack(
        std::function<void(std::optional<cadra::mpd::PlayerTrack>)> answer) override;
    // Volume requests sent and not yet done: a volume MPD reports meanwhile is already old.
    [[nodiscard]] int volumeRequestsOut() const { return *m_volumeRequestsOut; }

private:
    [[nodiscard]] static std::shared_ptr<cadra::mpd::Player> player();

    std::shared_ptr<int> m_volumeRequestsOut = std::make_shared<int>(0);
    std::shared_ptr<MpdNowPlayingPlayer *> m_self = std::make_shared<MpdNowPlayingPlayer *>(this);
};

} // namespace quiven
