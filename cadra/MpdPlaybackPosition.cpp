#include "MpdPlaybackPosition.h"

#include "MpdPlayer.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <mutex>

namespace cadra::mpd {

std::optional<PlaybackPosition> playbackPositionFrom(const Pairs &status)
{
    PlaybackPosition position;
    bool hasState = false;
    for (const Pair &p : status) {
        if (p.name == "state") {
            hasState = true;
            position.state = p.value == "play" ? kPlayerStatePlaying
                : p.value == "pause"           ? kPlayerStatePaused
                                               : kPlayerStateStopped;
        } else if (p.name == "elapsed") {
            position.elapsed = p.value.toDouble();
        } else if (p.name == "duration") {
            position.duration = p.value.toDouble();
        } else if (p.name == "songid") {
            position.songId = p.value;
        }
    }
    if (!hasState)
        return std::nullopt;
    return position;
}

// The connection outlives this object while a request is still on its way.
struct PlaybackPositionReader::Shared {
    explicit Shared(ConnectionSettings settings)
        : connection(std::move(settings))
    {
    }
    std::mutex mutex;
    Connection connection;
};

PlaybackPositionReader::PlaybackPositionReader(ConnectionSettings settings, QObject *parent)
    : QObject(parent)
{
    // The position is asked for often; a slow MPD makes a late answer worthless.
    settings.timeoutMs = std::min(settings.timeoutMs, 2000);
    m_shared = std::make_shared<Shared>(std::move(settings));
}

PlaybackPositionReader::~PlaybackPositionReader() = default;

void PlaybackPositionReader::request()
{
    if (m_inFlight)
        return;
    m_inFlight = true;
    auto *watcher = new QFutureWatcher<std::optional<PlaybackPosition>>(this);
    connect(watcher, &QFutureWatcher<std::optional<PlaybackPosition>>::finished, this,
            [this, watcher] {
                m_inFlight = false;
                const std::optional<PlaybackPosition> position = watcher->result();
                watcher->deleteLater();
                if (position)
                    Q_EMIT positionRead(*position);
            });
    watcher->setFuture(QtConcurrent::run([shared = m_shared]() -> std::optional<PlaybackPosition> {
        const std::lock_guard lock(shared->mutex);
        if (!shared->connection.isOpen() && !shared->connection.open())
            return std::nullopt;
        std::optional<Pairs> status = shared->connection.command({ "status" });
        if (!status) {
            // A connection MPD closed (its idle timeout) is opened again once.
            shared->connection.close();
            if (!shared->connection.open())
                return std::nullopt;
            status = shared->connection.command({ "status" });
        }
        return status ? playbackPositionFrom(*status) : std::nullopt;
    }));
}

} // namespace cadra::mpd
