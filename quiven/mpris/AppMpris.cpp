/*
 * Bridges the application controller and the MPRIS service: the service reads mprisState and
 * mprisPositionUs, and desktop commands arrive at the mpris* methods, which go through the
 * controller or post MPD requests. readPosition asks MPD for the elapsed time, length and song on
 * the player's thread and caches them with a timer, so the position runs on between reads without
 * asking MPD. Player-info and volume notifications, slider moves and a one-second timer each
 * trigger a refresh; updateArt writes the cover on a pool thread and publishes its file URL back
 * on the main thread.
 */
#include "mpris/AppMpris.h"

#include "app/LCAppDelegate.h"
#include "app/LCMainWindow.h"
#include "controls/LCMonochromeSlider.h"
#include "nowplaying/LCNowPlaying.h"

#include "cadra/LCiTunesAlbum.h"
#include "cadra/LCiTunesArtist.h"
#include "cadra/LCiTunesPlaylist.h"
#include "cadra/LCiTunesTrack.h"
#include "cadra/MpdPlayer.h"
#include "cadra/PFDataImage.h"
#include "platform/NotificationCenter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QSaveFile>
#include <QThreadPool>
#include <QUrl>

#include <cmath>

namespace quiven {

namespace {

// The album's cover copy is named after its first track, as its disk cache entry is.
quint64 albumArtId(const LCiTunesTrack &track)
{
    const std::shared_ptr<LCiTunesAlbum> album = track.album();
    const std::shared_ptr<LCiTunesTrack> first = album ? album->firstTrack() : nullptr;
    // Gives 0 with no album or no first track; updateArt and mprisState then offer no cover.
    return first ? first->itTrack()->persistentID() : 0;
}

// Carries MPD's answer from the player's thread to the main thread; answered stays false when the
// status request fails, and the reply is then dropped.
struct PlayerPosition {
    bool answered = false;
    double elapsed = 0;
    double duration = 0;
    bool playing = false;
    QByteArray uri;
};

} // namespace

AppMpris::AppMpris(LCAppDelegate &app, QString artDirectory, QObject *parent)
    : QObject(parent)
    , m_app(app)
    , m_artDirectory(std::move(artDirectory))
{
    // Created here but only registered on the bus by start().
    m_service = new MprisService(*this, QGuiApplication::desktopFileName(), this);
    auto &centre = platform::NotificationCenter::defaultCenter();
    // Observed after the application controller (which observes first, at its launch), so
    // what plays has been taken in when this looks.
    m_playerInfoObserver
        = centre.addObserver(cadra::mpd::kPlayerInfoNotification, nullptr, this,
                             [this](const platform::Notification &) { playerChanged(); });
    m_volumeObserver
        = centre.addObserver(cadra::mpd::kPlayerVolumeNotification, nullptr, this,
                             [this](const platform::Notification &) { m_service->refresh(); });
    // Without a volume slider, volume changes reach the bus only through the volume notification.
    if (LCMonochromeSlider *slider = m_app.volumeSlider()) {
        connect(slider, &QAbstractSlider::valueChanged, this, [this] { m_service->refresh(); });
    }
    // The play/pause state also changes without a notification (a play MPD could not sound
    // is taken back): a look once a second catches it. No MPD request is made for it.
    m_refresh.setInterval(1000);
    connect(&m_refresh, &QTimer::timeout, this, [this] { m_service->refresh(); });
}

AppMpris::~AppMpris()
{
    auto &centre = platform::NotificationCenter::defaultCenter();
    centre.removeObserver(m_playerInfoObserver);
    centre.removeObserver(m_volumeObserver);
}

bool AppMpris::start(QDBusConnection bus)
{
    // When the service cannot register, neither the timer nor the first position read starts.
    if (!m_service->start(bus))
        return false;
    m_refresh.start();
    readPosition();
    return true;
}

MprisState AppMpris::mprisState() const
{
    MprisState state;
    const int playing = m_app.playingState();
    const std::shared_ptr<LCiTunesTrack> &track = m_app.nowPlayingTrack();
    // State 1 is Playing; 2 is Paused only while a track is set; anything else is Stopped.
    state.playbackStatus = playing == 1 ? QStringLiteral("Playing")
        : playing == 2 && track         ? QStringLiteral("Paused")
                                        : QStringLiteral("Stopped");
    // A stopped player exposes no track, so below only canPlay can be true, and only when a
    // library exists.
    if (track && state.playbackStatus != QStringLiteral("Stopped")) {
        MprisState::Track t;
        const auto &item = track->itTrack();
        t.persistentID = item->persistentID();
        t.title = track->title();
        t.artist = item->artistName();
        t.album = item->albumTitle();
        if (const auto album = track->album()) {
            if (const auto artist = album->artist())
                t.albumArtist = artist->name();
        }
        if (t.albumArtist.isEmpty())
            t.albumArtist = t.artist;
        t.trackNumber = int(track->trackNumber());
        // The length comes from MPD's duration, not the library: 245.5 s becomes 245500000
        // microseconds.
        t.lengthUs = qint64(std::llround(m_duration * 1e6));
        // The URL is offered only when the written copy belongs to this track's album, so the
        // previous album's cover is not shown while a new one is written.
        if (m_artFor != 0 && m_artFor == albumArtId(*track))
            t.artUrl = m_artUrl;
        state.track = t;
    }
    if (const LCMonochromeSlider *slider = m_app.volumeSlider())
        state.volume = slider->isEnabled() ? slider->value() / 100.0 : 0.0;
    const bool hasTrack = state.track.has_value();
    state.canGoNext = hasTrack;
    state.canGoPrevious = hasTrack;
    state.canPause = hasTrack;
    state.canPlay = hasTrack || m_app.musicLibrary() != nullptr;
    state.canSeek = hasTrack && m_duration > 0;
    return state;
}

qint64 AppMpris::mprisPositionUs() const
{
    if (!m_app.nowPlayingTrack())
        return 0;
    // Runs on from the last MPD reading: 10 s read plus 2.5 s passed while playing gives 12.5 s,
    // capped at a known duration.
    double seconds = m_elapsed;
    if (m_elapsedRuns && m_elapsedAt.isValid())
        seconds += m_elapsedAt.elapsed() / 1000.0;
    if (m_duration > 0)
        seconds = std::min(seconds, m_duration);
    return qint64(std::llround(seconds * 1e6));
}

void AppMpris::mprisRaise()
{
    if (LCMainWindow *window = m_app.mainWindow()) {
        if (window->isMinimized())
            window->showNormal();
        window->show();
        window->raise();
        window->activateWindow();
    }
}

void AppMpris::mprisQuit()
{
    // Queued, so the D-Bus call is answered before the program goes.
    QMetaObject::invokeMethod(
        this, [this] { m_app.terminate(); }, Qt::QueuedConnection);
}

void AppMpris::mprisPlayPause()
{
    m_app.playPause();
}

void AppMpris::mprisPlay()
{
    // Toggles only when not already playing, so a repeated Play changes nothing.
    if (m_app.playingState() != 1)
        m_app.playPause();
}

void AppMpris::mprisPause()
{
    // Toggles only while playing, so Pause on a paused or stopped player changes nothing.
    if (m_app.playingState() == 1)
        m_app.playPause();
}

void AppMpris::mprisStop()
{
    m_app.nowPlaying().stopPlaying();
}

void AppMpris::mprisNext()
{
    m_app._nextTrack();
}

void AppMpris::mprisPrevious()
{
    m_app._prevTrack();
}

void AppMpris::mprisSeekTo(qint64 positionUs)
{
    const std::shared_ptr<cadra::mpd::Player> player = m_app.iTunes();
    if (!player)
        return;
    const double seconds = positionUs / 1e6;
    // Shown at once; MPD's own answer follows.
    m_elapsed = seconds;
    m_elapsedAt.restart();
    // The seek's result is ignored; the position read that follows reports where MPD actually is.
    player->post([seconds](cadra::mpd::Player &p) {
        (void)p.request({ "seekcur", QByteArray::number(seconds, 'f', 3) });
    });
    readPosition();
}

void AppMpris::mprisSetVolume(double volume)
{
    if (LCMonochromeSlider *slider = m_app.volumeSlider(); slider && slider->isEnabled())
        slider->setValue(int(std::lround(std::clamp(volume, 0.0, 1.0) * 100)));
}

void AppMpris::playerChanged()
{
    // After every other observer of the notification, the application controller among
    // them, has taken the new state in.
    QTimer::singleShot(0, this, [this] {
        // readPosition answers later and refreshes again; the immediate refresh publishes the new
        // track at once.
        readPosition();
        updateArt();
        m_service->refresh();
    });
}

void AppMpris::readPosition()
{
    const std::shared_ptr<cadra::mpd::Player> player = m_app.iTunes();
    if (!player)
        return;
    player->ask<PlayerPosition>(
        this,
        [](cadra::mpd::Player &p) {
            PlayerPosition position;
            const auto status = p.request({ "status" });
            if (!status)
                return position;
            position.answered = true;
            position.elapsed = cadra::mpd::valueOf(*status, "elapsed").toDouble();
            position.duration = cadra::mpd::valueOf(*status, "duration").toDouble();
            position.playing = cadra::mpd::valueOf(*status, "state") == "play";
            // A failed currentsong leaves the URI empty, so the next reading counts as a different
            // song and reports no jump.
            if (const auto song = p.request({ "currentsong" }))
                position.uri = cadra::mpd::valueOf(*song, "file");
            return position;
        },
        [this](PlayerPosition position) {
            if (!position.answered)
                return;
            // Compared with the position extrapolated before the fields below change: a jump needs
            // the same song, playing, and a gap over 1.5 s, e.g. 30 s expected and 80 s read.
            const bool jumped = position.uri == m_songUri && m_elapsedRuns
                && std::abs(position.elapsed - mprisPositionUs() / 1e6) > 1.5;
            m_songUri = position.uri;
            m_elapsed = position.elapsed;
            m_duration = position.duration;
            m_elapsedRuns = position.playing;
            m_elapsedAt.restart();
            m_service->refresh();
            // Another client moved the song: the desktop's position bar follows.
            if (jumped)
                m_service->positionJumped(mprisPositionUs());
        });
}

void AppMpris::updateArt()
{
    const std::shared_ptr<LCiTunesTrack> track = m_app.nowPlayingTrack();
    const std::shared_ptr<LCiTunesAlbum> album = track ? track->album() : nullptr;
    if (!album || m_artDirectory.isEmpty())
        return;
    const quint64 id = albumArtId(*track);
    // A cover already written for this album is not written again.
    if (id == 0 || id == m_artFor)
        return;
    const std::shared_ptr<PFDataImage> data = album->dataImage();
    const QImage image = data ? data->image() : QImage();
    if (image.isNull())
        return; // not loaded (yet): asked again with the next notification
    // The file name is the id as 16 upper-case hex digits.
    const QString path
        = m_artDirectory + u'/' + QStringLiteral("%1.jpg").arg(id, 16, 16, QChar(u'0')).toUpper();
    // The pool task may outlive this object; the guarded pointer is checked before the result is
    // used.
    QPointer<AppMpris> self(this);
    QThreadPool::globalInstance()->start([self, image, path, id] {
        // An existing file is reused; otherwise QSaveFile writes to a temporary file and commit
        // moves it into place, so a half-written JPEG is not left at the path.
        bool written = QFileInfo::exists(path);
        if (!written && QDir().mkpath(QFileInfo(path).absolutePath())) {
            QSaveFile file(path);
            written
                = file.open(QIODevice::WriteOnly) && image.save(&file, "JPEG", 90) && file.commit();
        }
        if (!written)
            return;
        // Queued to the application object's thread, so the members are only changed on the main
        // thread.
        QMetaObject::invokeMethod(
            qApp,
            [self, path, id] {
                if (!self)
                    return;
                self->m_artFor = id;
                self->m_artUrl = QUrl::fromLocalFile(path).toString();
                self->m_service->refresh();
            },
            Qt::QueuedConnection);
    });
}

} // namespace quiven
