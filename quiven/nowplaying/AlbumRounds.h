#pragma once

#include "cadra/LCiTunesAlbum.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quiven {

// An album's identity across launches: the persistent identifier of its first track (worked
// out from the file's place in the music folder, as the collections keep albums). 0 for an
// album without tracks.
[[nodiscard]] quint64 albumKey(const LCiTunesAlbum &album);

// Album shuffle: every album of the library once, in random order, before any plays again.
// The round's history (the albums played in it) is kept in a small text file so a round goes
// on across launches: a header line, then one album key a line in 16 hexadecimal digits.
class AlbumRounds final {
public:
    // `bounded(n)`: a random number in [0, n); the default is the system's random source.
    explicit AlbumRounds(std::function<quint32(quint32)> bounded = {});

    // Notes that the album played in this round.
    void markPlayed(const LCiTunesAlbum &album);
    // A random album of `albums` not yet played in this round, marked as played; when every
    // one has been, the round starts afresh (the album just heard, `after`, is not picked
    // again at once unless it is the only one). None for an empty list.
    [[nodiscard]] std::shared_ptr<LCiTunesAlbum> next(const LCiTunesAlbumList &albums,
                                                      const LCiTunesAlbum *after = nullptr);
    [[nodiscard]] const QSet<quint64> &played() const { return m_played; }
    void setPlayed(QSet<quint64> played) { m_played = std::move(played); }

    // The history file's text, and reading it back (none when it is not such a file).
    [[nodiscard]] QByteArray serialized() const;
    [[nodiscard]] static std::optional<QSet<quint64>> parse(const QByteArray &text);
    // $XDG_STATE_HOME/quiven/album-rounds (~/.local/state when XDG_STATE_HOME is unset).
    [[nodiscard]] static QString defaultPath();
    // Reads / writes the file (atomically); for a worker thread, never the window's.
    [[nodiscard]] static std::optional<QSet<quint64>> readFile(const QString &path);
    static bool writeFile(const QString &path, const QByteArray &text);

private:
    std::function<quint32(quint32)> m_bounded;
    QSet<quint64> m_played;
};

// Next Album without shuffle: the artist's next album by year, else the album after this one
// in the grid's order (from the start again after the last). None when there is no other album.
[[nodiscard]] std::shared_ptr<LCiTunesAlbum>
nextAlbumInOrder(const std::shared_ptr<LCiTunesAlbum> &current, const LCiTunesAlbumList &gridOrder);

} // namespace quiven
