#pragma once

// Where in the playing song MPD is, for timed lyrics. Read on a connection of its own, off
// the main thread, so it neither waits on nor disturbs the player's requests.

#include "cadra/MpdConnection.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <optional>

namespace cadra::mpd {

struct PlaybackPosition {
    std::uint32_t state = 0; // kPlayerStatePlaying, ...Paused or ...Stopped
    double elapsed = 0; // seconds into the song
    double duration = 0; // seconds; 0 when MPD does not know
    QByteArray songId; // MPD's id of the song in its queue; empty when none
};

// From the pairs of MPD's "status"; nullopt when they are not a status.
[[nodiscard]] std::optional<PlaybackPosition> playbackPositionFrom(const Pairs &status);

class PlaybackPositionReader final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlaybackPositionReader)

public:
    explicit PlaybackPositionReader(ConnectionSettings settings, QObject *parent = nullptr);
    ~PlaybackPositionReader() override;

    // Asks MPD once; positionRead follows on this object's thread. A request made while one
    // is under way is dropped: the next one will be fresher anyway.
    void request();

Q_SIGNALS:
    void positionRead(const cadra::mpd::PlaybackPosition &position);

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    bool m_inFlight = false;
};

} // namespace cadra::mpd

Q_DECLARE_METATYPE(cadra::mpd::PlaybackPosition)
