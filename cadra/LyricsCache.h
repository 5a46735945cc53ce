#pragma once

// Words found on the web, kept on disk under the XDG cache folder so that a track played
// again needs no lookup, and "not found" answers, kept for a day so that a track without
// words is not looked up on every play. Keyed by artist, album and title. Reads and writes
// files: off the main thread.

#include <QDateTime>
#include <QString>

namespace cadra::lyrics {

struct CachedLyrics {
    enum class Kind { Miss, Words, NotFound };
    Kind kind = Kind::Miss;
    // For words: "lrclib" or "page". For "not found": the web sources that were asked.
    QString source;
    QString words;
};

class LyricsCache final {
public:
    // A "not found" answer counts for this long.
    static constexpr qint64 kNotFoundSeconds = 24 * 60 * 60;

    // Empty: no cache (every lookup misses, nothing is written).
    explicit LyricsCache(QString directory);

    // quiven/lyrics under the XDG cache folder, shared by the program and its tools.
    [[nodiscard]] static QString defaultDirectory();
    [[nodiscard]] static QString keyFor(const QString &artist, const QString &album,
                                        const QString &title);

    [[nodiscard]] CachedLyrics lookup(const QString &artist, const QString &album,
                                      const QString &title,
                                      const QDateTime &now = QDateTime::currentDateTimeUtc()) const;
    bool storeWords(const QString &artist, const QString &album, const QString &title,
                    const QString &source, const QString &words,
                    const QDateTime &now = QDateTime::currentDateTimeUtc()) const;
    bool storeNotFound(const QString &artist, const QString &album, const QString &title,
                       const QString &sourcesAsked,
                       const QDateTime &now = QDateTime::currentDateTimeUtc()) const;

    [[nodiscard]] const QString &directory() const { return m_directory; }

private:
    [[nodiscard]] QString pathFor(const QString &artist, const QString &album,
                                  const QString &title) const;
    bool write(const QString &artist, const QString &album, const QString &title, bool found,
               const QString &source, const QString &words, const QDateTime &now) const;

    QString m_directory;
};

} // namespace cadra::lyrics
