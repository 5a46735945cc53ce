/*
 * Plays one library track at a time inside the process, through a QMediaPlayer made anew for each
 * track. sharedPlayer makes the single instance on first use, owned by the application object.
 * playTrack checks that the track's file lies inside the album's music folder and can be opened
 * before replacing the current player, and that player's end-of-media signal reaches the
 * delegate's action through playerItemDidReachEnd.
 */
#include "LCTrackPlayer.h"

#include "cadra/LCiTunesTrack.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMediaPlayer>
#include <QUrl>
#include <QtDebug>

// Step-by-step lines for following a run; off unless QT_LOGGING_RULES turns
// "quiven.player.debug" on (warnings always show).
namespace {
Q_LOGGING_CATEGORY(lcAudio, "quiven.player", QtInfoMsg)
} // namespace

namespace {

QPointer<LCTrackPlayer> s_shared;

} // namespace

LCTrackPlayer *LCTrackPlayer::sharedPlayer()
{
    // The constructor stores itself in s_shared, so the object made here is what gets returned;
    // the QPointer clears if the application object deletes it.
    if (!s_shared)
        new LCTrackPlayer(QCoreApplication::instance());
    return s_shared;
}

LCTrackPlayer::LCTrackPlayer(QObject *parent)
    : QObject(parent)
{
    s_shared = this;
}

LCTrackPlayer::~LCTrackPlayer() = default;

bool LCTrackPlayer::playTrack(const LCiTunesTrack &track)
{
    // The old player is disconnected and paused at once, so its end-of-media cannot fire while the
    // new track is checked; if a check fails, it stays paused.
    if (isPlaying()) {
        disconnect(m_player, nullptr, this, nullptr);
        m_player->pause();
    }

    const auto &item = track.itTrack();
    const QUrl url = item ? item->location() : QUrl();
    if (!url.isLocalFile()) {
        qWarning("play: %s has no file on this machine", qUtf8Printable(track.title()));
        return false;
    }
    // Only files of the library are opened: the location is built from MPD's answers.
    const QString path = QDir::cleanPath(url.toLocalFile());
    const auto &musicDirectory = item->album()->musicDirectory();
    const QString root = musicDirectory ? QDir::cleanPath(*musicDirectory) : QString();
    if (root.isEmpty() || !path.startsWith(root + u'/')) {
        qWarning("play: %s is outside the music folder; not played", qUtf8Printable(path));
        return false;
    }
    const QFileInfo file(path);
    // Opened and closed only to prove the file can be read before the current player is replaced.
    QFile probe(path);
    if (!file.isFile() || !probe.open(QIODevice::ReadOnly)) {
        qWarning("play: cannot read %s", qUtf8Printable(path));
        return false;
    }
    probe.close();

    if (m_player) {
        // Possibly inside one of its own signals (the end of the item started the next
        // track), so it goes once control is back in the event loop.
        disconnect(m_player, nullptr, this, nullptr);
        m_player->stop();
        m_player->deleteLater();
    }
    m_player = new QMediaPlayer(this);
    m_audioOutput = new QAudioOutput(m_player);
    m_player->setAudioOutput(m_audioOutput);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this,
            [this, player = m_player](QMediaPlayer::MediaStatus status) {
                if (status == QMediaPlayer::EndOfMedia && player == m_player)
                    playerItemDidReachEnd();
            });
    connect(m_player, &QMediaPlayer::errorOccurred, this,
            [url](QMediaPlayer::Error, const QString &message) {
                qWarning("play: %s: %s", qUtf8Printable(url.toString()), qUtf8Printable(message));
            });
    m_player->setSource(url);
    m_player->play();
    qCDebug(lcAudio, "play: %s", qUtf8Printable(url.toString()));
    return true;
}

void LCTrackPlayer::playerItemDidReachEnd()
{
    if (m_delegate && m_trackEndedAction)
        m_trackEndedAction();
}

bool LCTrackPlayer::isPlaying() const
{
    return m_player && m_player->playbackState() == QMediaPlayer::PlayingState
        && m_player->playbackRate() >= 1.0;
}

void LCTrackPlayer::playPause()
{
    if (!m_player)
        return;
    if (isPlaying())
        m_player->pause();
    else
        m_player->play();
}
