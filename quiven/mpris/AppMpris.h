#pragma once

// The program behind the desktop's media controls: what the application controller plays,
// MPD's elapsed time and length for the playing song, the volume slider, and the transport
// through the now-playing rules (so Next continues the album as the window's button does).

#include "mpris/MprisService.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstdint>

class LCAppDelegate;

namespace quiven {

class AppMpris final : public QObject, public MprisControl {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppMpris)

public:
    // `artDirectory`: where plain copies of covers are written for clients to show (empty: no
    // art). The media controls appear once start() succeeds.
    AppMpris(LCAppDelegate &app, QString artDirectory, QObject *parent = nullptr);
    ~AppMpris() override;

    bool start(QDBusConnection bus = QDBusConnection::sessionBus());
    [[nodiscard]] MprisService &service() { return *m_service; }

    // MprisControl
    [[nodiscard]] MprisState mprisState() const override;
    [[nodiscard]] qint64 mprisPositionUs() const override;
    void mprisRaise() override;
    void mprisQuit() override;
    void mprisPlayPause() override;
    void mprisPlay() override;
    void mprisPause() override;
    void mprisStop() override;
    void mprisNext() override;
    void mprisPrevious() override;
    void mprisSeekTo(qint64 positionUs) override;
    void mprisSetVolume(double volume) override;

private:
    // What plays may have changed: MPD's elapsed time and length are read again (on the
    // player's thread) and the bus told what changed.
    void playerChanged();
    void readPosition();
    // A plain copy of the playing album's cover, written off the main thread.
    void updateArt();

    LCAppDelegate &m_app;
    QString m_artDirectory;
    MprisService *m_service = nullptr;
    QTimer m_refresh;
    std::uint64_t m_playerInfoObserver = 0;
    std::uint64_t m_volumeObserver = 0;
    // MPD's elapsed time for the playing song when last read, and when that was.
    double m_elapsed = 0;
    double m_duration = 0;
    bool m_elapsedRuns = false;
    QElapsedTimer m_elapsedAt;
    QString m_songUri;
    // The cover copy for the playing album.
    quint64 m_artFor = 0;
    QString m_artUrl;
};

} // namespace quiven
