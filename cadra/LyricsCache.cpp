/*
 * Stores each song's lyrics lookup result as one small JSON file, named by a SHA-256 digest of the
 * case-folded artist, album and title, and reads it back. storeWords and storeNotFound both go
 * through write, which saves the whole object with QSaveFile. lookup opens the same path, checks
 * the stored tags against the asked ones, and returns Words, NotFound or Miss. Not-found entries
 * expire kNotFoundSeconds after their stored time, while words do not. An empty directory makes
 * every lookup a miss and every store fail.
 */
#include "LyricsCache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

namespace cadra::lyrics {

namespace {

// An entry is a few kilobytes of words; anything much bigger is not ours.
constexpr qsizetype kMaxEntryBytes = qsizetype(4) << 20;

} // namespace

LyricsCache::LyricsCache(QString directory)
    : m_directory(std::move(directory))
{
}

QString LyricsCache::defaultDirectory()
{
    // writableLocation gives an empty string when no cache folder can be found; the empty result
    // then turns the cache off.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return base.isEmpty() ? QString() : base + QStringLiteral("/quiven/lyrics");
}

// Case folding makes "ABBA" and "abba" one key; the newline keeps ("a b", "c") apart from ("a", "b
// c").
QString LyricsCache::keyFor(const QString &artist, const QString &album, const QString &title)
{
    // Case does not make another song; the separator cannot occur in a tag read from MPD.
    const QString joined
        = artist.toCaseFolded() + u'\n' + album.toCaseFolded() + u'\n' + title.toCaseFolded();
    // The 32-byte digest becomes 64 characters of 0-9 and a-f, so the file name holds nothing
    // taken from the tags.
    return QString::fromLatin1(
        QCryptographicHash::hash(joined.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString LyricsCache::pathFor(const QString &artist, const QString &album,
                             const QString &title) const
{
    return m_directory + u'/' + keyFor(artist, album, title) + QStringLiteral(".json");
}

CachedLyrics LyricsCache::lookup(const QString &artist, const QString &album, const QString &title,
                                 const QDateTime &now) const
{
    if (m_directory.isEmpty())
        return {};
    QFile file(pathFor(artist, album, title));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // An entry over 4 MiB is left unread and counts as a miss.
    if (file.size() > kMaxEntryBytes)
        return {};
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        qWarning("lyrics: ignoring the unreadable cache entry %s", qUtf8Printable(file.fileName()));
        return {};
    }
    const QJsonObject o = doc.object();
    // The key is a digest; the entry says whose words it holds.
    if (o.value(QStringLiteral("artist")).toString().toCaseFolded() != artist.toCaseFolded()
        || o.value(QStringLiteral("album")).toString().toCaseFolded() != album.toCaseFolded()
        || o.value(QStringLiteral("title")).toString().toCaseFolded() != title.toCaseFolded())
        return {};
    // The time was written as a double of whole seconds and is truncated back to seconds here.
    const QDateTime stored = QDateTime::fromSecsSinceEpoch(
        qint64(o.value(QStringLiteral("time")).toDouble()), Qt::UTC);
    if (!o.value(QStringLiteral("found")).toBool()) {
        const qint64 age = stored.secsTo(now);
        // With kNotFoundSeconds = 86400, an entry stored at t = 1000 and read at t = 87399 has age
        // 86399 and still answers NotFound. At t = 87400 it is a miss. A stored time later than
        // now (a clock set back) is also a miss.
        if (age < 0 || age >= kNotFoundSeconds)
            return {};
        return { CachedLyrics::Kind::NotFound, o.value(QStringLiteral("source")).toString(), {} };
    }
    const QString words = o.value(QStringLiteral("words")).toString();
    const QString source = o.value(QStringLiteral("source")).toString();
    // A found entry with empty words or source is treated as absent, so the song is looked up
    // again.
    if (words.isEmpty() || source.isEmpty())
        return {};
    return { CachedLyrics::Kind::Words, source, words };
}

bool LyricsCache::storeWords(const QString &artist, const QString &album, const QString &title,
                             const QString &source, const QString &words,
                             const QDateTime &now) const
{
    return write(artist, album, title, true, source, words, now);
}

bool LyricsCache::storeNotFound(const QString &artist, const QString &album, const QString &title,
                                const QString &sourcesAsked, const QDateTime &now) const
{
    return write(artist, album, title, false, sourcesAsked, {}, now);
}

bool LyricsCache::write(const QString &artist, const QString &album, const QString &title,
                        bool found, const QString &source, const QString &words,
                        const QDateTime &now) const
{
    // mkpath also succeeds when the folder already exists.
    if (m_directory.isEmpty() || !QDir().mkpath(m_directory))
        return false;
    QJsonObject o {
        { QStringLiteral("artist"), artist },
        { QStringLiteral("album"), album },
        { QStringLiteral("title"), title },
        { QStringLiteral("found"), found },
        { QStringLiteral("time"), double(now.toSecsSinceEpoch()) },
    };
    // The source is kept for both kinds: for a not-found entry it records which web sources were
    // asked.
    o.insert(QStringLiteral("source"), source);
    if (found)
        o.insert(QStringLiteral("words"), words);
    // Written whole or not at all: a reader never sees half an entry.
    QSaveFile file(pathFor(artist, album, title));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(o).toJson(QJsonDocument::Compact));
    // commit renames the temporary file over the old entry; after a failed write it returns false
    // and the old entry stays.
    return file.commit();
}

} // namespace cadra::lyrics
