// A track record plays itself: through the player application, or in process.

#include "LCiTunesTrack.h"

#include "cadra/LCTrackPlayer.h"
#include "cadra/LCiTunesAlbum.h"
#include "cadra/LCiTunesArtist.h"
#include "cadra/LCiTunesPlaylist.h"

#include "platform/MainThread.h"

#include <QLoggingCategory>
#include <QtDebug>

// Step-by-step lines for following a run; off unless QT_LOGGING_RULES turns
// "quiven.player.debug" on (warnings always show).
namespace {
Q_LOGGING_CATEGORY(lcTrackPlayer, "quiven.player", QtInfoMsg)
} // namespace

namespace {

// A player repeating its queue always has a current track; skipping stops here. Far more
// than an album's worth, and each skip is one short request.
constexpr int kMaxUpNextSkips = 100;

std::shared_ptr<LCiTunesPlaylist> libraryOf(const LCiTunesTrack &track)
{
    if (const auto album = track.album()) {
        if (const auto artist = album->artist()) {
            if (auto library = artist->library())
                return library;
        }
    }
    return LCiTunesPlaylist::sharediTunes();
}

void clearUpNext(cadra::mpd::Player &player)
{
    player.nextTrack();
    for (int skips = 1; !player.currentTrack().name().value_or(QString()).isEmpty(); ++skips) {
        if (skips >= kMaxUpNextSkips) {
            qWarning("clear_upNext: still a current track after %d skips; the player repeats",
                     skips);
            return;
        }
        player.nextTrack();
    }
}

} // namespace

bool LCiTunesTrack::play()
{
    return iTunesPlay();
}

bool LCiTunesTrack::iTunesPlay(PlayAnswer answer)
{
    const auto library = libraryOf(*this);
    library->setPlaybackInitiated_webPlayStreaming___start_time(library->now());
    qCDebug(lcTrackPlayer, "playTrack: %s", qUtf8Printable(title()));

    std::optional<cadra::mpd::PlayerTrack> track;
    if (m_itTrack)
        track = library->scriptingBridgeTrackForITLibMediaItem(*m_itTrack, true);
    qCDebug(lcTrackPlayer, "iTunesTrack: %s", track ? track->uri().constData() : "(null)");
    if (!track || !track->player())
        return false;

    library->setStoppedToPlayNewTrack(true);
    std::weak_ptr<LCiTunesPlaylist> weakLibrary = library;
    track->player()->post([uri = track->uri(), title = title(), weakLibrary,
                           answer = std::move(answer)](cadra::mpd::Player &player) {
        bool taken = false;
        QString reason;
        {
            // The skips and the play read as one request: only the play's answer, then
            // "Playing".
            const cadra::mpd::Player::NotificationHold hold(player.shared_from_this());
            clearUpNext(player);
            taken = player.playOnce(uri, true, &reason);
        }
        if (taken) {
            // MPD may take the play and fail its output a moment later.
            reason = player.confirmPlaying().error;
        } else if (!reason.isEmpty()) {
            taken = true; // queued, but refused at once for want of sound
        }
        // MPD sits paused on a song it cannot sound; stopped, it says what is true: nothing
        // plays.
        if (taken && !reason.isEmpty())
            player.stop();
        platform::runOnMainThread([taken, reason, title, weakLibrary, answer] {
            if (!taken) {
                // No answer is coming, so nothing may be taken for one.
                if (const auto library = weakLibrary.lock())
                    library->setStoppedToPlayNewTrack(false);
                qWarning("playTrack: the player did not take %s", qUtf8Printable(title));
            }
            if (answer)
                answer(taken, reason);
        });
    });
    return true;
}

void LCiTunesTrack::clear_upNext() const
{
    clearUpNext(*LCiTunesPlaylist::_iTunes());
}

bool LCiTunesTrack::localPlayback()
{
    LCTrackPlayer::sharedPlayer()->playTrack(*this);
    return true;
}
