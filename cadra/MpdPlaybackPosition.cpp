#include "MpdPlaybackPosition.h"

#include "MpdPlayer.h"

#include "platform/MainThread.h"

#include <QPointer>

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
    // The answer comes back through a hand-over of our own: the worker keeps no reference to
    // it once posted, so this object is only ever looked at on its own thread.
    struct Handoff {
        std::mutex mutex;
        std::optional<PlaybackPosition> position;
        QPointer<PlaybackPositionReader> owner; // this object's thread only
    };
    auto handoff = std::make_shared<Handoff>();
    handoff->owner = this;
    platform::runInBackground([shared = m_shared, handoff = std::move(handoff)]() mutable {
        std::optional<PlaybackPosition> position;
        {
            const std::lock_guard lock(shared->mutex);
            if (shared->connection.isOpen() || shared->connection.open()) {
                std::optional<Pairs> status = shared->connection.command({ "status" });
                if (!status) {
                    // A connection MPD closed (its idle timeout) is opened again once.
                    shared->connection.close();
                    if (shared->connection.open())
                        status = shared->connection.command({ "status" });
                }
                if (status)
                    position = playbackPositionFrom(*status);
            }
        }
        {
            const std::lock_guard lock(handoff->mutex);
            handoff->position = position;
        }
        shared.reset();
        platform::runOnMainThread([handoff = std::move(handoff)] {
            std::optional<PlaybackPosition> read;
            {
                const std::lock_guard lock(handoff->mutex);
                read = handoff->position;
            }
            PlaybackPositionReader *owner = handoff->owner;
            if (!owner)
                return;
            owner->m_inFlight = false;
            if (read)
                Q_EMIT owner->positionRead(*read);
        });
    });
}

} // namespace cadra::mpd
