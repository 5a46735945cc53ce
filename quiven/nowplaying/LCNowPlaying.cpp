#include "LCNowPlaying.h"

#include "cadra/Extensions.h"
#include "cadra/LCiTunesArtist.h"
#include "cadra/LCiTunesPlaylist.h"

#include "platform/MainThread.h"
#include "platform/UserDefaults.h"

#include <QtDebug>

#include <QLoggingCategory>
#include <cmath>
#include <utility>

// Step-by-step lines for following a run; off unless QT_LOGGING_RULES turns
// "quiven.nowplaying.debug" on (warnings always show).
namespace {
Q_LOGGING_CATEGORY(lcNowPlaying, "quiven.nowplaying", QtInfoMsg)
} // namespace

namespace quiven {

namespace {

QString albumTitleOf(const std::shared_ptr<LCiTunesAlbum> &album)
{
    return album ? album->title() : QStringLiteral("(null)");
}

} // namespace

LCNowPlaying::LCNowPlaying(NowPlayingPlayer &player, NowPlayingPanes &panes)
    : m_player(player)
    , m_panes(panes)
{
    m_player.setPlayOutcome(
        [weak = std::weak_ptr<LCNowPlaying *>(m_self)](bool taken, const QString &reason) {
            if (const auto self = weak.lock())
                (*self)->playOutcome(taken, reason);
        });
}

namespace {

// The player's report that the track ran to its end, for the track that was playing.
bool trackEndedIn(const QVariantMap &userInfo, const std::shared_ptr<LCiTunesTrack> &playing)
{
    const QVariant ended = userInfo.value(cadra::mpd::kTrackEndedKey);
    if (!ended.isValid())
        return false;
    return !playing || ended.toULongLong() == playing->itTrack()->persistentID();
}

} // namespace

void LCNowPlaying::iTunesPlayerSync(const QVariantMap &userInfo)
{
    ++m_stateNews;
    // The player's answer to the program's own request (a play or a stop) changes nothing.
    if (m_library && m_library->stoppedToPlayNewTrack()) {
        qCDebug(lcNowPlaying, "detetcted the fake stop from .stoppedToPlayNewTrack");
        m_library->setStoppedToPlayNewTrack(false);
        return;
    }
    const QString state = userInfo.value(kPlayerStateKey).toString();
    bool updateButton = false;
    bool trackEnded = false;
    if (state == kStatePlaying) {
        m_playingState = Playing;
        updateButton = true;
    } else if (state == kStatePaused) {
        m_playingState = Paused;
        updateButton = true;
    } else if (state == kStateStopped) {
        // The program's own stops were taken above; this one is the track's end when MPD says
        // the playing song ran out, else a stop asked for elsewhere. Either way nothing plays
        // now: the button shows play, and if the album goes on, playTrack makes it playing.
        // (A clock counted from the play request cannot tell: tracks shorter than it ended
        // the album after their first.)
        trackEnded = trackEndedIn(userInfo, m_nowPlayingTrack);
        m_playingState = Stopped;
        updateButton = true;
        if (trackEnded && m_nowPlayingTrack)
            rememberPlayed(*m_nowPlayingTrack, true);
    }
    qCDebug(lcNowPlaying) << "playerInfo" << userInfo;
    // A real stop at the end of a track: the album goes on with its next track. After an
    // outage MPD's state is news of the outage: a song it cut off did not end.
    const bool afterReconnect = userInfo.value(cadra::mpd::kAfterReconnectKey).toBool();
    const bool startedAnother
        = !afterReconnect && detectITunesStop_nextAlbumTrackWith(state, trackEnded);
    qCDebug(lcNowPlaying, "nowPlayingAlbum %s  %s", qUtf8Printable(albumTitleOf(m_nowPlayingAlbum)),
            qUtf8Printable(state));
    // Otherwise the track the player reports becomes the now-playing track.
    if (!startedAnother)
        _updateNowPlayingTrack(nullptr, &userInfo, nullptr);
    // The play/pause button shows the new state.
    if (updateButton)
        m_panes._updatePlayPauseButton();
}

bool LCNowPlaying::detectITunesStop_nextAlbumTrackWith(const QString &state, bool trackEnded)
{
    if (!m_nowPlayingAlbum || state != kStateStopped)
        return false;
    if (!trackEnded)
        return false;
    qCDebug(lcNowPlaying, "same album playing");
    const LCiTunesTrackList tracks = m_nowPlayingAlbum->tracks();
    const std::shared_ptr<LCiTunesTrack> last = tracks.isEmpty() ? nullptr : tracks.last();
    const std::shared_ptr<LCiTunesTrack> current = m_nowPlayingTrack;
    const bool currentIsLast = current && last && current->isEqual(*last);
    if (tracks.size() >= 2 && current && containsObject(tracks, *current) && !currentIsLast) {
        _nextTrack();
        return true;
    }
    if (currentIsLast && m_albumAfterEnd) {
        // Album by album: the next one starts where this one ended.
        if (const auto next = m_albumAfterEnd(m_nowPlayingAlbum); next && next->firstTrack()) {
            playAlbum(next);
            return true;
        }
    }
    if (currentIsLast && m_popoverNowPlaying) {
        // The album opened to show what plays has ended: its pane goes.
        if (m_panes.selectedShown()) {
            qCDebug(lcNowPlaying, "closeSelected");
            m_panes.closeSelected();
            m_popoverNowPlaying = false;
        }
    }
    return false;
}

void LCNowPlaying::playAlbum(const std::shared_ptr<LCiTunesAlbum> &album)
{
    const auto first = album ? album->firstTrack() : nullptr;
    if (!first)
        return;
    playTrack(first);
}

void LCNowPlaying::_nextTrack()
{
    qCDebug(lcNowPlaying, "nextTrack stop");
    if (m_library)
        m_library->setStoppedToPlayNewTrack(true);
    m_player.stop();
    if (!m_nowPlayingAlbum || !m_nowPlayingTrack)
        return;
    const LCiTunesTrackList tracks = m_nowPlayingAlbum->tracks();
    const qsizetype index = indexOfObject(tracks, *m_nowPlayingTrack);
    if (index >= 0 && index + 1 < tracks.size())
        playTrack(tracks.at(index + 1));
}

void LCNowPlaying::_prevTrack()
{
    if (!m_nowPlayingAlbum || !m_nowPlayingTrack)
        return;
    // Well into a track, Previous means "from the start".
    if (m_playingState != Stopped && m_elapsed && m_elapsed() > kRestartSeconds) {
        playTrack(m_nowPlayingTrack);
        return;
    }
    const LCiTunesTrackList tracks = m_nowPlayingAlbum->tracks();
    const qsizetype index = indexOfObject(tracks, *m_nowPlayingTrack);
    if (index > 0)
        playTrack(tracks.at(index - 1));
}

void LCNowPlaying::_updateNowPlayingTrack(const std::shared_ptr<LCiTunesTrack> &track,
                                          const QVariantMap *userInfo,
                                          const cadra::mpd::PlayerTrack *iTunesTrack)
{
    const std::shared_ptr<LCiTunesTrack> found
        = track ? track : _nowPlayingTrackFromItunes(userInfo, iTunesTrack);
    if (found == m_nowPlayingTrack)
        return;
    m_nowPlayingTrack = found;
    const std::shared_ptr<LCiTunesAlbum> album = found ? found->album() : nullptr;
    if (album != m_nowPlayingAlbum) {
        m_nowPlayingAlbum = album;
        // A pane opened to show what plays follows the music into the next album.
        if (album && album != m_panes.selectedAlbum() && m_popoverNowPlaying
            && !m_panes.tracksModeShown())
            m_panes.selectRecordAlbum(album);
    }
    qCDebug(lcNowPlaying, "_nowPlayingTrack    %s - %s", qUtf8Printable(albumTitleOf(album)),
            found ? qUtf8Printable(found->title()) : "(null)");
    m_panes._updateForCurrentTrackInTrackList(true);
}

std::shared_ptr<LCiTunesTrack>
LCNowPlaying::_nowPlayingTrackFromItunes(const QVariantMap *userInfo,
                                         const cadra::mpd::PlayerTrack *iTunesTrack) const
{
    if (!m_library)
        return nullptr;
    QString name, artist, album;
    if (userInfo) {
        const QVariant id = userInfo->value(kPersistentIDKey);
        if (id.isValid()) {
            bool ok = false;
            const quint64 number = id.toULongLong(&ok);
            if (ok) {
                if (auto hit = m_library->ourTracksForPersistentIDs().value(number))
                    return hit;
            }
        }
        name = userInfo->value(kNameKey).toString();
        artist = userInfo->value(kArtistKey).toString();
        album = userInfo->value(kAlbumKey).toString();
    } else if (iTunesTrack && !iTunesTrack->isNull()) {
        const QString hex = iTunesTrack->persistentID();
        if (!hex.isEmpty()) {
            bool ok = false;
            const quint64 number = hex.toULongLong(&ok, 16);
            if (ok) {
                if (auto hit = m_library->ourTracksForPersistentIDs().value(number))
                    return hit;
            }
        }
        name = iTunesTrack->name().value_or(QString());
        artist = iTunesTrack->artist().value_or(QString());
        album = iTunesTrack->album().value_or(QString());
    } else {
        return nullptr;
    }
    if (name.isEmpty() || artist.isEmpty() || album.isEmpty())
        return nullptr;
    // The texts come from the player's tags and are matched as patterns in memory: `*` and
    // `?` are wildcards, every other character stands for itself, and nothing is ever
    // assembled into a query.
    for (const auto candidateList = m_library->artists(); const auto &candidate : candidateList) {
        const auto itArtist = candidate->itArtist();
        const QString artistName = itArtist ? itArtist->name() : candidate->name();
        if (!likeMatch(artistName, artist))
            continue;
        if (const auto foundAlbum = candidate->albumWithTitle(album)) {
            if (auto foundTrack = foundAlbum->trackWithTitle(name))
                return foundTrack;
        }
    }
    return nullptr;
}

void LCNowPlaying::_updatePlayingStateFromiTunes()
{
    m_player.requestPlayerState(
        [weak = std::weak_ptr<LCNowPlaying *>(m_self), asked = m_stateNews](std::uint32_t state) {
            const auto self = weak.lock();
            if (!self)
                return;
            LCNowPlaying &me = **self;
            // The answer is the state from before a play, pause or notification that came
            // since: taken now, it would put back what is no longer true.
            if (me.m_stateNews != asked)
                return;
            me.m_playingState = state == cadra::mpd::kPlayerStatePlaying ? Playing
                : state == cadra::mpd::kPlayerStatePaused                ? Paused
                                                                         : Stopped;
            me.m_panes._updatePlayPauseButton();
        });
}

void LCNowPlaying::readPlayerAfresh()
{
    // A play request cut off by the outage brings no answer of its own.
    if (m_library)
        m_library->setStoppedToPlayNewTrack(false);
    m_player.requestPlayerState([weak
                                 = std::weak_ptr<LCNowPlaying *>(m_self)](std::uint32_t state) {
        const auto self = weak.lock();
        if (!self)
            return;
        LCNowPlaying &me = **self;
        me.m_player.requestCurrentTrack([weak,
                                         state](std::optional<cadra::mpd::PlayerTrack> current) {
            const auto self = weak.lock();
            if (!self)
                return;
            QVariantMap info { { kPlayerStateKey,
                                 state == cadra::mpd::kPlayerStatePlaying      ? kStatePlaying
                                     : state == cadra::mpd::kPlayerStatePaused ? kStatePaused
                                                                               : kStateStopped },
                               { cadra::mpd::kAfterReconnectKey, true } };
            if (current && !current->isNull() && state != cadra::mpd::kPlayerStateStopped) {
                bool ok = false;
                const quint64 id = current->persistentID().toULongLong(&ok, 16);
                if (ok)
                    info.insert(kPersistentIDKey, QVariant::fromValue<quint64>(id));
            }
            (*self)->iTunesPlayerSync(info);
        });
    });
}

void LCNowPlaying::connectionLost()
{
    ++m_stateNews;
    // A play request still on its way that fails goes back to this, not to an older mark.
    m_markBefore = MarkBefore {};
    m_playingState = Stopped;
    _updateNowPlayingTrack(nullptr);
    m_panes._updatePlayPauseButton();
}

void LCNowPlaying::playTrack(const std::shared_ptr<LCiTunesTrack> &track)
{
    if (!track)
        return;
    ++m_stateNews;
    const MarkBefore before { m_nowPlayingTrack, m_nowPlayingAlbum, m_playingState };
    if (!m_player.playTrack(*track)) {
        // The player has no such track (its list not read yet, or the file gone from MPD):
        // nothing plays, so nothing is marked as playing. What played goes on.
        qWarning("playTrack: nothing played for %s", qUtf8Printable(track->title()));
        return;
    }
    // The mark before the first of several quick requests is the one to go back to.
    if (m_playRequestsOut++ == 0)
        m_markBefore = before;
    rememberPlayed(*track, false);
    _updateNowPlayingTrack(track);
    m_playingState = Playing;
    m_panes._updatePlayPauseButton();
}

void LCNowPlaying::playOutcome(bool taken, const QString &noSoundReason)
{
    if (m_playRequestsOut > 0)
        --m_playRequestsOut;
    // A later request overtook this one; its own answer decides.
    if (m_playRequestsOut > 0)
        return;
    const MarkBefore before = std::exchange(m_markBefore, MarkBefore {});
    if (taken && noSoundReason.isEmpty()) {
        if (!m_noSoundLogged.isEmpty()) {
            m_noSoundLogged.clear();
            m_panes.showNoSoundMessage({});
        }
        return;
    }
    if (!taken) {
        // The request never reached MPD's queue: what was marked before is still true.
        qWarning("playTrack: the player did not take the track");
        m_nowPlayingTrack = before.track;
        m_nowPlayingAlbum = before.album;
        m_playingState = before.state;
        m_panes._updateForCurrentTrackInTrackList(false);
        m_panes._updatePlayPauseButton();
        return;
    }
    // MPD holds the track but plays nothing (an output it cannot open): nothing is marked as
    // playing, and no "Stopped" may carry the album on into more silent tracks.
    const QString text
        = QStringLiteral("No sound: MPD could not open the audio device (%1)").arg(noSoundReason);
    if (text != m_noSoundLogged) {
        qWarning("%s", qUtf8Printable(text));
        m_noSoundLogged = text;
    }
    m_nowPlayingAlbum = nullptr;
    _updateNowPlayingTrack(nullptr);
    m_playingState = Stopped;
    m_panes._updatePlayPauseButton();
    m_panes.showNoSoundMessage(text);
}

void LCNowPlaying::playPause()
{
    if (m_playingState == Stopped) {
        // Play always plays something: the record in front of the user, else the one picked
        // in the grid, else where listening last stopped.
        std::shared_ptr<LCiTunesTrack> track;
        if (const auto open = m_panes.openRecordAlbum())
            track = open->firstTrack();
        else if (const auto selected = m_panes.selectedGridAlbum())
            track = selected->firstTrack();
        else
            track = resumeTrack();
        if (track)
            playTrack(track);
        return;
    }
    ++m_stateNews;
    m_playingState = m_playingState == Paused ? Playing : Paused;
    m_player.playpause();
    m_panes._updatePlayPauseButton();
}

void LCNowPlaying::stopPlaying()
{
    if (m_playingState == Stopped && !m_nowPlayingTrack)
        return;
    ++m_stateNews;
    // With no album to go on with, nothing starts after the stop; and it is a stop now,
    // whatever the grace period after the last play request would make of the player's answer.
    m_nowPlayingAlbum.reset();
    m_player.stop();
    m_playingState = Stopped;
    _updateNowPlayingTrack(nullptr, nullptr, nullptr);
    m_panes._updatePlayPauseButton();
}

void LCNowPlaying::rememberPlayed(const LCiTunesTrack &track, bool heard) const
{
    auto &defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setObject(QString::number(track.itTrack()->persistentID(), 16).toUpper(),
                       kLastPlayedTrackKey);
    defaults.setBool(heard, kLastPlayedTrackHeardKey);
}

std::shared_ptr<LCiTunesTrack> LCNowPlaying::resumeTrack() const
{
    if (!m_library)
        return nullptr;
    const auto &defaults = platform::UserDefaults::standardUserDefaults();
    bool ok = false;
    const quint64 id = defaults.stringForKey(kLastPlayedTrackKey).toULongLong(&ok, 16);
    if (!ok)
        return nullptr;
    const auto last = m_library->ourTracksForPersistentIDs().value(id);
    const auto album = last ? last->album() : nullptr;
    if (!album)
        return nullptr;
    if (!defaults.boolForKey(kLastPlayedTrackHeardKey))
        return last;
    const LCiTunesTrackList tracks = album->tracks();
    const qsizetype index = indexOfObject(tracks, *last);
    // Heard to the album's end: the album again from its start.
    return index >= 0 && index + 1 < tracks.size() ? tracks.at(index + 1) : album->firstTrack();
}

void LCNowPlaying::updateVolume(double value)
{
    m_player.setSoundVolume(int(std::trunc(value)));
}

// ---------------------------------------------------------------------------------------------

std::shared_ptr<cadra::mpd::Player> MpdNowPlayingPlayer::player()
{
    // Made when needed, never waited for: launching and reconnecting happen on its thread.
    return LCiTunesPlaylist::sharedPlayer();
}

bool MpdNowPlayingPlayer::playTrack(LCiTunesTrack &track)
{
    return track.iTunesPlay(
        [weak = std::weak_ptr<MpdNowPlayingPlayer *>(m_self)](bool taken, const QString &reason) {
            if (const auto self = weak.lock())
                (*self)->tellPlayOutcome(taken, reason);
        });
}

void MpdNowPlayingPlayer::stop()
{
    player()->post([](cadra::mpd::Player &p) { p.stop(); });
}

void MpdNowPlayingPlayer::playpause()
{
    player()->post([](cadra::mpd::Player &p) { p.playpause(); });
}

std::uint32_t MpdNowPlayingPlayer::playerState()
{
    return player()->playerState();
}

void MpdNowPlayingPlayer::setSoundVolume(int volume)
{
    ++*m_volumeRequestsOut;
    player()->post([volume, weak = std::weak_ptr<int>(m_volumeRequestsOut)](cadra::mpd::Player &p) {
        p.setSoundVolume(volume);
        platform::runOnMainThread([weak] {
            if (const auto out = weak.lock())
                --*out;
        });
    });
}

std::optional<cadra::mpd::PlayerTrack> MpdNowPlayingPlayer::currentTrack()
{
    auto track = player()->currentTrack();
    if (track.isNull())
        return std::nullopt;
    return track;
}

void MpdNowPlayingPlayer::requestPlayerState(std::function<void(std::uint32_t)> answer)
{
    player()->post([answer = std::move(answer)](cadra::mpd::Player &p) {
        const std::uint32_t state = p.playerState();
        platform::runOnMainThread([answer, state] { answer(state); });
    });
}

void MpdNowPlayingPlayer::requestCurrentTrack(
    std::function<void(std::optional<cadra::mpd::PlayerTrack>)> answer)
{
    player()->post([answer = std::move(answer)](cadra::mpd::Player &p) {
        auto track = p.currentTrack();
        // The track's own properties arrived with it; a later read of another would block,
        // so only what came is used on the main thread.
        std::optional<cadra::mpd::PlayerTrack> found;
        if (!track.isNull())
            found = std::move(track);
        platform::runOnMainThread([answer, found] { answer(found); });
    });
}

} // namespace quiven
