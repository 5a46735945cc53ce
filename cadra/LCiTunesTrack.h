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
