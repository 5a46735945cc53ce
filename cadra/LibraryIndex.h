#pragma once

// The library as it was last read from an MPD, kept in a compact binary file under the
// cache folder so that the next launch can show it before MPD has answered. The file is a
// cache: anything wrong with it (another version, a cut or changed byte, another MPD) makes
// it count as absent, and the library is read from MPD as on a first launch.

#include "cadra/MediaLibrary.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace cadra {

// What a stored library belongs to: one MPD (its address), its music folder and the time of
// its last database update. A library is only taken from the file when all three match.
struct LibraryIndexKey {
    QString host;
    QString musicDirectory;
    qint64 databaseUpdate = 0;

    bool operator==(const LibraryIndexKey &) const = default;
};

struct LibraryIndexContents {
    LibraryIndexKey key;
    ITLibMediaItemList items; // in the stored order, artists and albums shared as read
};

namespace LibraryIndex {

// Bumped whenever the layout changes; a file of another version is ignored.
inline constexpr quint32 kVersion = 1;
// A file larger than this is not read: no real library comes near it.
inline constexpr qint64 kMaxFileBytes = qint64(1) << 30;

// The folder under the XDG cache folder where the indexes live.
[[nodiscard]] QString defaultDirectory();
// The file for one MPD: its name comes from a digest of the address, so two MPDs never
// share a file and no address character reaches the file system.
[[nodiscard]] QString filePath(const QString &directory, const QString &host);

[[nodiscard]] QByteArray encode(const LibraryIndexKey &key, const ITLibMediaItemList &items);
// nullopt with `error` set when the bytes are not a whole index of this version.
[[nodiscard]] std::optional<LibraryIndexContents> decode(QByteArrayView bytes,
                                                         QString *error = nullptr);

// Written to a temporary file and renamed over the old one, so a reader never sees half a
// file, even when the program is killed while writing.
bool write(const QString &path, const LibraryIndexKey &key, const ITLibMediaItemList &items,
           QString *error = nullptr);
// nullopt when the file is missing (error empty) or unusable (error says why). A file
// stored for another address is unusable.
[[nodiscard]] std::optional<LibraryIndexContents>
read(const QString &path, const QString &expectedHost, QString *error = nullptr);

} // namespace LibraryIndex

} // namespace cadra
