/*
 * Implements album shuffle in rounds: albums are identified by albumKey, and next draws among
 * those whose key is not yet in the played set, using an injectable random function. The played
 * set can be turned into text and read back. parse checks the header, and readFile/writeFile move
 * the text to disk with a size cap and an atomic replace. nextAlbumInOrder is a separate,
 * non-random successor rule.
 */
#include "AlbumRounds.h"

#include "artists/ArtistGridLayout.h"

#include "cadra/LCiTunesArtist.h"
#include "cadra/LCiTunesTrack.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

namespace quiven {

namespace {

// parse compares the trimmed first line of the file with this exact text; any other first line
// makes the whole file rejected.
const QByteArray kHeader = QByteArrayLiteral("# Quiven album shuffle: albums played this round");
// A history larger than any library could need is not ours.
constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;

} // namespace

// Key 0 marks "no identity" and is skipped everywhere: such albums are never marked and never
// picked.
quint64 albumKey(const LCiTunesAlbum &album)
{
    const auto first = album.firstTrack();
    return first && first->itTrack() ? first->itTrack()->persistentID() : 0;
}

// An empty function is replaced by the system generator, so m_bounded is always callable.
AlbumRounds::AlbumRounds(std::function<quint32(quint32)> bounded)
    : m_bounded(std::move(bounded))
{
    if (!m_bounded)
        m_bounded = [](quint32 n) { return QRandomGenerator::system()->bounded(n); };
}

void AlbumRounds::markPlayed(const LCiTunesAlbum &album)
{
    if (const quint64 key = albumKey(album))
        m_played.insert(key);
}

std::shared_ptr<LCiTunesAlbum> AlbumRounds::next(const LCiTunesAlbumList &albums,
                                                 const LCiTunesAlbum *after)
{
    LCiTunesAlbumList left;
    for (const auto &album : albums) {
        if (album && albumKey(*album) && !m_played.contains(albumKey(*album)))
            left.append(album);
    }
    if (left.isEmpty()) {
        // A new round; the album that ended the last one does not open it.
        m_played.clear();
        for (const auto &album : albums) {
            // After a round ends the played set is emptied, and `after` is excluded only when the
            // list has at least two entries. With albums A and B and after = B, the new round
            // opens with A; with only A, A plays again.
            if (album && albumKey(*album) && (albums.size() < 2 || album.get() != after))
                left.append(album);
        }
    }
    if (left.isEmpty())
        return nullptr;
    // The random function must return a value below its argument: with 3 albums left, the index is
    // 0, 1 or 2.
    auto picked = left.at(qsizetype(m_bounded(quint32(left.size()))));
    markPlayed(*picked);
    return picked;
}

QByteArray AlbumRounds::serialized() const
{
    // Keys are sorted so the same set always gives the same file text.
    QList<quint64> keys(m_played.cbegin(), m_played.cend());
    std::sort(keys.begin(), keys.end());
    QByteArray text = kHeader + '\n';
    for (const quint64 key : keys)
        text += QByteArray::number(key, 16).toUpper().rightJustified(16, '0') + '\n';
    return text;
}

std::optional<QSet<quint64>> AlbumRounds::parse(const QByteArray &text)
{
    const QList<QByteArray> lines = text.split('\n');
    if (lines.isEmpty() || lines.first().trimmed() != kHeader)
        return std::nullopt;
    QSet<quint64> played;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        if (line.isEmpty())
            continue;
        bool ok = false;
        const quint64 key = line.toULongLong(&ok, 16);
        // A damaged line costs that album its place in the round, not the round itself.
        if (ok && line.size() == 16)
            played.insert(key);
    }
    return played;
}

QString AlbumRounds::defaultPath()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME is ignored in favour of the home fallback.
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/quiven/album-rounds");
}

std::optional<QSet<quint64>> AlbumRounds::readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The size is checked before reading, so an oversized file is never loaded into memory.
    if (file.size() > kMaxFileBytes) {
        qWarning("album shuffle: %s is too large to be ours; a new round starts",
                 qUtf8Printable(path));
        return std::nullopt;
    }
    const auto played = parse(file.readAll());
    if (!played)
        qWarning("album shuffle: %s is not a round's history; a new round starts",
                 qUtf8Printable(path));
    return played;
}

bool AlbumRounds::writeFile(const QString &path, const QByteArray &text)
{
    // Missing parent folders are created first; if that fails, the write is abandoned without a
    // log line.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    // QSaveFile replaces the target only on a successful commit, so a short write or a failed
    // commit leaves the previous history intact.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        qWarning("album shuffle: the round's history cannot be written to %s",
                 qUtf8Printable(path));
        return false;
    }
    return true;
}

// With no current album, the first album in the grid is returned.
std::shared_ptr<LCiTunesAlbum> nextAlbumInOrder(const std::shared_ptr<LCiTunesAlbum> &current,
                                                const LCiTunesAlbumList &gridOrder)
{
    if (!current)
        return gridOrder.isEmpty() ? nullptr : gridOrder.first();
    if (const auto artist = current->artist()) {
        const LCiTunesAlbumList byYear = artists::albumsSortedByReleaseYear(artist->albums());
        const qsizetype at = byYear.indexOf(current);
        // The artist's next album by release year takes priority; the artist's newest album falls
        // through to grid order.
        if (at >= 0 && at + 1 < byYear.size())
            return byYear.at(at + 1);
    }
    if (gridOrder.isEmpty())
        return nullptr;
    const qsizetype at = gridOrder.indexOf(current);
    // An album missing from the grid leads to the grid's first album, and the last album wraps
    // around: in [A, B, C], after C comes A.
    const auto next = gridOrder.at(at < 0 ? 0 : (at + 1) % gridOrder.size());
    // A grid whose only album is the current one yields none rather than the same album.
    return next == current ? nullptr : next;
}

} // namespace quiven
