#pragma once

#include "cadra/MediaLibrary.h"

#include <functional>
#include <memory>

class LCiTunesAlbum;

// One track of an album: a library item and the album it stands in (not owned: the album
// owns its tracks).
class LCiTunesTrack final {
public:
    explicit LCiTunesTrack(std::shared_ptr<const ITLibMediaItem> itTrack,
                           const std::shared_ptr<LCiTunesAlbum> &album = {});
    LCiTunesTrack(const LCiTunesTrack &) = delete;
    LCiTunesTrack &operator=(const LCiTunesTrack &) = delete;

    [[nodiscard]] const std::shared_ptr<const ITLibMediaItem> &itTrack() const { return m_itTrack; }
    [[nodiscard]] std::shared_ptr<LCiTunesAlbum> album() const;
    void setAlbum(const std::shared_ptr<LCiTunesAlbum> &album);

    [[nodiscard]] QString title() const;
    [[nodiscard]] unsigned trackNumber() const;

    // Playing (LCiTunesTrack+Player.cpp).
    // Plays through the player application: iTunesPlay().
    bool play();
    // What came of a play request, told on the main thread: whether the player took it, and
    // when it took it but does not play, the player's reason.
    using PlayAnswer = std::function<void(bool taken, const QString &noSoundReason)>;
    // Plays the track through the player application: the player's own track is found by
    // identifier, the library marks the program's own track change, and on the player's
    // thread the queue is emptied, the track is played once and MPD is watched for a moment
    // to see it play. False when the player has no such track (then nothing is sent to it);
    // true once the request is on its way, with the outcome told to `answer`.
    bool iTunesPlay(PlayAnswer answer = {});
    // Skips through the player's queue until it reports no current track (at most a bounded
    // number of skips: a repeating queue never runs out). Blocks: the player thread's work.
    void clear_upNext() const;
    // Plays the track's file in process (LCTrackPlayer); true.
    bool localPlayback();

    // Two track records are equal when they stand for the same library item.
    [[nodiscard]] bool isEqual(const LCiTunesTrack &other) const;
    friend bool operator==(const LCiTunesTrack &a, const LCiTunesTrack &b) { return a.isEqual(b); }

private:
    // Set once, when the record is made; only the album changes later.
    const std::shared_ptr<const ITLibMediaItem> m_itTrack;
    std::weak_ptr<LCiTunesAlbum> m_album;
};

using LCiTunesTrackList = QList<std::shared_ptr<LCiTunesTrack>>;

// Position of the track record equal to `track` (same library item), or -1.
[[nodiscard]] qsizetype indexOfObject(const LCiTunesTrackList &list, const LCiTunesTrack &track);
[[nodiscard]] bool containsObject(const LCiTunesTrackList &list, const LCiTunesTrack &track);
