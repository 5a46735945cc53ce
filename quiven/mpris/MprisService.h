#pragma once

// Quiven as the desktop's media controls, `playerctl`, lock screens and media keys see it: the
// MPRIS 2 interfaces on the session bus. The service asks the program (MprisControl) for what
// plays and hands the desktop's requests back to it; it keeps no player state of its own
// beyond what it last announced, so that it can tell the bus what changed.

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace quiven {

inline const QString kMprisObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
inline const QString kMprisServiceName = QStringLiteral("org.mpris.MediaPlayer2.quiven");
inline const QString kMprisNoTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");

// What the desktop is shown, at one moment.
struct MprisState {
    QString playbackStatus = QStringLiteral("Stopped"); // "Playing", "Paused" or "Stopped"
    // The playing track; empty when nothing plays.
    struct Track {
        quint64 persistentID = 0;
        QString title, artist, albumArtist, album;
        int trackNumber = 0;
        qint64 lengthUs = 0; // 0: unknown
        QString artUrl; // a file URL, or empty
    };
    std::optional<Track> track;
    double volume = 0; // 0 to 1
    bool canGoNext = false;
    bool canGoPrevious = false;
    bool canPlay = false;
    bool canPause = false;
    bool canSeek = false;

    friend bool operator==(const MprisState &, const MprisState &) = default;
};
bool operator==(const MprisState::Track &a, const MprisState::Track &b);

// The program, as the service needs it. Called on the main thread only; none of these may
// wait for the player.
class MprisControl {
public:
    virtual ~MprisControl() = default;
    [[nodiscard]] virtual MprisState mprisState() const = 0;
    // Where the playing track is, in microseconds (0 when nothing plays).
    [[nodiscard]] virtual qint64 mprisPositionUs() const = 0;
    virtual void mprisRaise() = 0;
    virtual void mprisQuit() = 0;
    virtual void mprisPlayPause() = 0;
    virtual void mprisPlay() = 0;
    virtual void mprisPause() = 0;
    virtual void mprisStop() = 0;
    virtual void mprisNext() = 0;
    virtual void mprisPrevious() = 0;
    // Moves the playing track to this position (clamped to the track by the caller).
    virtual void mprisSeekTo(qint64 positionUs) = 0;
    virtual void mprisSetVolume(double volume) = 0;
};

// The metadata map of one track, as MPRIS types it: the track id an object path, the length a
// 64-bit integer, the artists string lists. With no track, only the "no track" id.
[[nodiscard]] QVariantMap mprisMetadata(const std::optional<MprisState::Track> &track);
// The track id object path for a persistent identifier.
[[nodiscard]] QDBusObjectPath mprisTrackId(quint64 persistentID);

class MprisService final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MprisService)

public:
    // `desktopEntry`: the desktop file's name without ".desktop".
    MprisService(MprisControl &control, QString desktopEntry, QObject *parent = nullptr);
    ~MprisService() override;

    // Registers the object, then claims the well-known name (with ".instance<pid>" when another
    // program has it). False, with one log line, when there is no session bus or the bus
    // refuses; the program runs on without it.
    bool start(QDBusConnection bus = QDBusConnection::sessionBus());
    [[nodiscard]] bool isRunning() const { return m_running; }
    [[nodiscard]] const QString &serviceName() const { return m_serviceName; }

    // The program's state may have changed: announces every property that did (Position
    // excepted, as MPRIS has it).
    void refresh();
    // The position jumped (a seek, a new track started elsewhere than at 0): Seeked.
    void positionJumped(qint64 positionUs);

    [[nodiscard]] MprisControl &control() const { return m_control; }
    [[nodiscard]] const QString &desktopEntry() const { return m_desktopEntry; }
    [[nodiscard]] const MprisState &announced() const { return m_announced; }

private:
    MprisControl &m_control;
    QString m_desktopEntry;
    QString m_serviceName;
    bool m_running = false;
    QDBusConnection m_bus { QString() };
    MprisState m_announced;
    class PlayerAdaptor *m_player = nullptr;
};

} // namespace quiven
