#pragma once

#include "cadra/MediaLibrary.h"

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
    // Plays the track through the player application: the player's own track is found by
    // identifier, the library marks the program's own track change, the player's queue is
    // emptied and the track is played once. False when the player has no such track (then
    // nothing is sent to it) or the play request failed.
    bool iTunesPlay();
    // Skips through the player's queue until it reports no current track (at most a bounded
    // number of skips: a repeating queue never runs out).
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
