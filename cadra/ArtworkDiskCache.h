#pragma once

#include <QImage>
#include <QString>

#include <cstdint>
#include <optional>

namespace cadra {

// Which cover an entry holds: the reference song by its persistent identifier, the song
// file's modification time (a changed file may carry a new picture) and the display size
// the cover was scaled to.
struct ArtworkCacheKey {
    std::uint64_t persistentID = 0;
    std::int64_t lastModified = 0;
    int longEdge = 0;
    // The pictures in the song's folder as MPD lists them (names, times, sizes), folded into
    // one number: a replaced cover.jpg changes it. 0 when MPD could not be asked; an entry
    // is then taken as it is.
    std::uint64_t folderStamp = 0;
};

struct ArtworkCacheEntry {
    QImage image; // the scaled cover
    QRgb averagePixel = 0; // the cover drawn into one pixel
    qint64 dataFormat = 0; // format code of the artwork as MPD delivered it
    qint64 dataLength = 0; // its length in bytes
    // MPD had no usable cover for the song: remembered, so that the next launch does not
    // ask again until the song or its folder changes. `image` is then null.
    bool noCover = false;
};

// Scaled covers on disk, one file per reference song, so a second launch shows covers
// without asking MPD for them again. Files are written atomically (a crash leaves the old
// entry or none, never half of one) and checked when read: an entry that is damaged, of
// another key or of another version is deleted and reported as missing, so the cover is
// loaded again and the entry rewritten. Safe to use from several threads at once.
class ArtworkDiskCache final {
public:
    // `directory` is created on first write. An empty directory disables the cache.
    explicit ArtworkDiskCache(QString directory);

    [[nodiscard]] bool isEnabled() const { return !m_directory.isEmpty(); }
    [[nodiscard]] const QString &directory() const { return m_directory; }
    [[nodiscard]] QString filePath(const ArtworkCacheKey &key) const;

    // `allocationLimitMB` bounds the decode of the stored picture like any other.
    [[nodiscard]] std::optional<ArtworkCacheEntry> read(const ArtworkCacheKey &key,
                                                        int allocationLimitMB) const;
    bool write(const ArtworkCacheKey &key, const ArtworkCacheEntry &entry) const;

private:
    QString m_directory;
};

} // namespace cadra
