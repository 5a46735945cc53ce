/*
 * Publishes the player on the session bus as an MPRIS 2 media player, with two adaptors attached
 * to one MprisService object. Each property read asks MprisControl for fresh state, and each
 * method call is handed straight back to it. start must succeed before anything is sent: it
 * registers the object, claims a name and stores the bus. After that, refresh compares the current
 * state with the last announced snapshot and emits one PropertiesChanged carrying only the
 * differences, while positionJumped emits Seeked.
 */
#include "mpris/MprisService.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QLoggingCategory>

#include <algorithm>

// With QtWarningMsg as the default threshold, debug and info lines of this category stay hidden
// unless logging rules enable them.
Q_LOGGING_CATEGORY(lcMpris, "quiven.mpris", QtWarningMsg)

namespace quiven {

// Every field takes part, so refresh re-announces Metadata when any tag, the length or the art
// changes, not only when the track itself is different.
bool operator==(const MprisState::Track &a, const MprisState::Track &b)
{
    return a.persistentID == b.persistentID && a.title == b.title && a.artist == b.artist
        && a.albumArtist == b.albumArtist && a.album == b.album && a.trackNumber == b.trackNumber
        && a.lengthUs == b.lengthUs && a.artUrl == b.artUrl;
}

// The number is zero-padded to 16 uppercase hex digits, so a persistentID of 255 gives the path
// ending in Track/00000000000000FF. Because the format is fixed, SetPosition can compare ids by
// rebuilding the path.
QDBusObjectPath mprisTrackId(quint64 persistentID)
{
    // Object path elements are [A-Za-z0-9_]: the identifier in hexadecimal, as the library
    // tool prints it.
    return QDBusObjectPath(QStringLiteral("/org/quiven/Quiven/Track/")
                           + QStringLiteral("%1").arg(persistentID, 16, 16, QChar(u'0')).toUpper());
}

// Keys with no known value are left out rather than sent empty: length only when above 0, artist,
// album artist, album and art only when non-empty, and track number only when above 0. The title
// is always present, even when it is empty.
QVariantMap mprisMetadata(const std::optional<MprisState::Track> &track)
{
    QVariantMap map;
    if (!track) {
        map.insert(QStringLiteral("mpris:trackid"),
                   QVariant::fromValue(QDBusObjectPath(kMprisNoTrack)));
        return map;
    }
    map.insert(QStringLiteral("mpris:trackid"),
               QVariant::fromValue(mprisTrackId(track->persistentID)));
    if (track->lengthUs > 0)
        map.insert(QStringLiteral("mpris:length"), QVariant::fromValue(qint64(track->lengthUs)));
    map.insert(QStringLiteral("xesam:title"), track->title);
    if (!track->artist.isEmpty())
        map.insert(QStringLiteral("xesam:artist"), QStringList { track->artist });
    if (!track->albumArtist.isEmpty())
        map.insert(QStringLiteral("xesam:albumArtist"), QStringList { track->albumArtist });
    if (!track->album.isEmpty())
        map.insert(QStringLiteral("xesam:album"), track->album);
    if (track->trackNumber > 0)
        map.insert(QStringLiteral("xesam:trackNumber"), track->trackNumber);
    if (!track->artUrl.isEmpty())
        map.insert(QStringLiteral("mpris:artUrl"), track->artUrl);
    return map;
}

// org.mpris.MediaPlayer2: the application as a whole.
class RootAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)

public:
    // The adaptor is a child of the service, so it is destroyed with it. It is exported because
    // start registers the object with ExportAdaptors.
    explicit RootAdaptor(MprisService *service)
        : QDBusAbstractAdaptor(service)
        , m_service(service)
    {
    }

    [[nodiscard]] bool canQuit() const { return true; }
    [[nodiscard]] bool canRaise() const { return true; }
    [[nodiscard]] bool hasTrackList() const { return false; }
    [[nodiscard]] QString identity() const { return QStringLiteral("Quiven"); }
    [[nodiscard]] QString desktopEntry() const { return m_service->desktopEntry(); }
    [[nodiscard]] QStringList supportedUriSchemes() const { return {}; }
    [[nodiscard]] QStringList supportedMimeTypes() const { return {}; }

public Q_SLOTS:
    // Raise and Quit only forward the request; CanQuit and CanRaise are hard-wired true, so the
    // control must handle both.
    void Raise() { m_service->control().mprisRaise(); }
    void Quit() { m_service->control().mprisQuit(); }

private:
    MprisService *m_service;
};

// org.mpris.MediaPlayer2.Player: the transport.
class PlayerAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(double MinimumRate READ rate)
    Q_PROPERTY(double MaximumRate READ rate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanPlay READ canPlay)
    Q_PROPERTY(bool CanPause READ canPause)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ canControl)

public:
    explicit PlayerAdaptor(MprisService *service)
        : QDBusAbstractAdaptor(service)
        , m_service(service)
    {
    }

    // Each getter fetches a whole new snapshot from the control, so a bus query sees the live
    // state, not m_announced.
    [[nodiscard]] MprisState state() const { return m_service->control().mprisState(); }
    [[nodiscard]] QString playbackStatus() const { return state().playbackStatus; }
    // Rate, MinimumRate and MaximumRate all read this, so clients see a fixed speed range of
    // exactly 1.0.
    [[nodiscard]] double rate() const { return 1.0; }
    void setRate(double) { } // one speed only; MPRIS asks that other rates be ignored
    [[nodiscard]] QVariantMap metadata() const { return mprisMetadata(state().track); }
    [[nodiscard]] double volume() const { return state().volume; }
    void setVolume(double volume)
    {
        // Out-of-range requests are pinned, not refused: 1.3 becomes 1.0, and -0.2 becomes 0.
        m_service->control().mprisSetVolume(std::clamp(volume, 0.0, 1.0));
    }
    // Position comes from its own control call rather than from MprisState, because it changes
    // continuously and refresh never announces it.
    [[nodiscard]] qlonglong position() const { return m_service->control().mprisPositionUs(); }
    [[nodiscard]] bool canGoNext() const { return state().canGoNext; }
    [[nodiscard]] bool canGoPrevious() const { return state().canGoPrevious; }
    [[nodiscard]] bool canPlay() const { return state().canPlay; }
    [[nodiscard]] bool canPause() const { return state().canPause; }
    [[nodiscard]] bool canSeek() const { return state().canSeek; }
    [[nodiscard]] bool canControl() const { return true; }

public Q_SLOTS:
    void Next() { m_service->control().mprisNext(); }
    void Previous() { m_service->control().mprisPrevious(); }
    void Pause() { m_service->control().mprisPause(); }
    void PlayPause() { m_service->control().mprisPlayPause(); }
    void Stop() { m_service->control().mprisStop(); }
    void Play() { m_service->control().mprisPlay(); }
    // The offset is relative and in microseconds. Example: at 10 s, an offset of -15 s gives
    // -5,000,000, which clamps to 0, then seeks and emits Seeked(0). With a 200 s track at 190 s,
    // +20 s reaches 210,000,000 ≥ length and skips to the next track instead. With an unknown
    // length (0), no end check applies.
    void Seek(qlonglong offset)
    {
        const MprisState now = state();
        if (!now.canSeek || !now.track)
            return;
        const qint64 target = m_service->control().mprisPositionUs() + offset;
        // Past the end counts as the next track, before the start as its start.
        if (now.track->lengthUs > 0 && target >= now.track->lengthUs) {
            m_service->control().mprisNext();
            return;
        }
        const qint64 clamped = std::max<qint64>(0, target);
        m_service->control().mprisSeekTo(clamped);
        // Seeked is sent here because position changes never travel in PropertiesChanged; clients
        // rely on it to resynchronise their progress display.
        m_service->positionJumped(clamped);
    }
    // An absolute position is accepted only for the track id currently playing. A position exactly
    // equal to the length passes, since the check is "greater than", and with an unknown length
    // any non-negative value is taken.
    void SetPosition(const QDBusObjectPath &trackId, qlonglong position)
    {
        const MprisState now = state();
        // A request meant for another track, or outside this one, is ignored.
        if (!now.canSeek || !now.track || trackId != mprisTrackId(now.track->persistentID)
            || position < 0 || (now.track->lengthUs > 0 && position > now.track->lengthUs))
            return;
        m_service->control().mprisSeekTo(position);
        m_service->positionJumped(position);
    }
    // The call is accepted and does nothing, matching the empty URI scheme and MIME type lists.
    void OpenUri(const QString &) { } // no URI schemes are offered

Q_SIGNALS:
    // Sent by the service itself (positionJumped); declared so introspection lists it.
    void Seeked(qlonglong Position);

private:
    MprisService *m_service;
};

// Both adaptors must exist before start calls registerObject with ExportAdaptors, or the
// interfaces would not be exported. m_player keeps the Player adaptor's pointer.
MprisService::MprisService(MprisControl &control, QString desktopEntry, QObject *parent)
    : QObject(parent)
    , m_control(control)
    , m_desktopEntry(std::move(desktopEntry))
{
    new RootAdaptor(this);
    m_player = new PlayerAdaptor(this);
}

// Only a started service holds anything on the bus. The name is released before the object,
// reversing the order start used.
MprisService::~MprisService()
{
    if (m_running) {
        m_bus.unregisterService(m_serviceName);
        m_bus.unregisterObject(kMprisObjectPath);
    }
}

// A second call returns true without registering again. On any failure nothing stays registered
// and m_running stays false, so refresh and positionJumped send nothing.
bool MprisService::start(QDBusConnection bus)
{
    if (m_running)
        return true;
    if (!bus.isConnected()) {
        qCWarning(lcMpris, "No session bus: the desktop's media controls will not see Quiven");
        return false;
    }
    if (!bus.registerObject(kMprisObjectPath, this, QDBusConnection::ExportAdaptors)) {
        qCWarning(lcMpris, "Cannot register the media-player object on the session bus: %s",
                  qPrintable(bus.lastError().message()));
        return false;
    }
    // The object is there before the name is claimed, so a client that sees the name appear
    // finds the interfaces at once.
    QString name = kMprisServiceName;
    // If another process owns the well-known name, a per-process name is tried next, e.g. pid 4242
    // gives the base name followed by .instance4242.
    if (!bus.registerService(name)) {
        name = kMprisServiceName
            + QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid());
        if (!bus.registerService(name)) {
            qCWarning(lcMpris, "Cannot claim a media-player name on the session bus: %s",
                      qPrintable(bus.lastError().message()));
            // The object registered above is withdrawn, so a failed start leaves no
            // half-registered service.
            bus.unregisterObject(kMprisObjectPath);
            return false;
        }
    }
    m_bus = bus;
    m_serviceName = name;
    m_running = true;
    // This snapshot is the baseline: the first refresh reports only what changed since start, not
    // every property.
    m_announced = m_control.mprisState();
    return true;
}

void MprisService::refresh()
{
    if (!m_running)
        return;
    const MprisState now = m_control.mprisState();
    QVariantMap changed;
    if (now.playbackStatus != m_announced.playbackStatus)
        changed.insert(QStringLiteral("PlaybackStatus"), now.playbackStatus);
    // std::optional equality uses the Track operator above, so going from no track to a track, or
    // the reverse, also counts as a change.
    if (!(now.track == m_announced.track))
        changed.insert(QStringLiteral("Metadata"), mprisMetadata(now.track));
    if (now.volume != m_announced.volume)
        changed.insert(QStringLiteral("Volume"), now.volume);
    // Member pointers let the five boolean capabilities be compared and reported with one loop,
    // each under its D-Bus property name.
    const std::pair<const char *, bool MprisState::*> flags[] = {
        { "CanGoNext", &MprisState::canGoNext }, { "CanGoPrevious", &MprisState::canGoPrevious },
        { "CanPlay", &MprisState::canPlay },     { "CanPause", &MprisState::canPause },
        { "CanSeek", &MprisState::canSeek },
    };
    for (const auto &[name, field] : flags) {
        if (now.*field != m_announced.*field)
            changed.insert(QLatin1StringView(name), now.*field);
    }
    // The snapshot is updated even when nothing differs, so each change is announced once.
    m_announced = now;
    if (changed.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(
        kMprisObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("PropertiesChanged"));
    // The arguments are the interface, the changed values sent inline, and an empty list of
    // invalidated names.
    signal << QStringLiteral("org.mpris.MediaPlayer2.Player") << changed << QStringList();
    m_bus.send(signal);
}

// Does nothing before start. The value is sent as a 64-bit microsecond position, matching the
// Seeked signal declared on the Player adaptor.
void MprisService::positionJumped(qint64 positionUs)
{
    if (!m_running)
        return;
    QDBusMessage signal = QDBusMessage::createSignal(
        kMprisObjectPath, QStringLiteral("org.mpris.MediaPlayer2.Player"),
        QStringLiteral("Seeked"));
    signal << qlonglong(positionUs);
    m_bus.send(signal);
}

} // namespace quiven

#include "MprisService.moc"
