#pragma once

// The text side of lyrics: page addresses, cutting the words out of a lyrics page, decoding
// a response in its own character set, timed (LRC) lines and LRCLIB's answers. Pure
// functions, so every rule can be checked on its own.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace cadra::lyrics {

// The string reduced to its runs of letters, marks and digits, lower-cased.
[[nodiscard]] QString string_convertToLetters(const QString &text);

// The lyrics page's path for an artist and a title: "/lyrics/ARTIST/TITLE.html", the artist
// without a leading "the", letters outside ASCII percent-encoded as UTF-8.
[[nodiscard]] QByteArray lyricsPagePath(const QString &artist, const QString &track);

// The licensing comment that the words follow on a page of the site at `domain`.
[[nodiscard]] QString licensingComment(const QString &domain);

enum class PageScan {
    Empty, // nothing to scan: the target is not told
    NoLyrics, // no comment or no closing "</div>": no words, the target is still told
    Found,
};
struct PageLyrics {
    PageScan scan = PageScan::Empty;
    QString lyrics;
};
// The words between the licensing comment and the next "</div>" (found regardless of case),
// with "<br>", "<i>", "</i>", "<b>" and "</b>" removed and "&quot;" made a double quote.
[[nodiscard]] PageLyrics extractPageLyrics(const QString &page, const QString &domain);

// The character set named in a Content-Type header ("text/html; charset=ISO-8859-1"), empty
// when none is named.
[[nodiscard]] QByteArray charsetOfContentType(const QByteArray &contentType);
// The bytes decoded in that character set; UTF-8 when it is empty or unknown.
[[nodiscard]] QString decodeText(const QByteArray &bytes, const QByteArray &charset);

// Words as they are shown: one entry per line. Timed words ([mm:ss.xx] before a line) lose
// their stamps and keep their times, in order of time; metadata lines ([ar:...]) go.
struct LyricsLines {
    QStringList lines;
    QList<qint64> timesMs; // one per line when synced, else empty
    [[nodiscard]] bool synced() const { return !timesMs.isEmpty(); }
};
[[nodiscard]] LyricsLines parseLyricsLines(const QString &text);
// The line that is sung at `elapsedMs`: the last whose time has come; -1 before the first.
[[nodiscard]] int currentLineAt(const QList<qint64> &timesMs, qint64 elapsedMs);

// LRCLIB's answer for one track (/api/get) or a list of them (/api/search).
struct LrclibAnswer {
    enum class Kind { Words, Instrumental, Nothing, Malformed };
    Kind kind = Kind::Nothing;
    QString words; // timed words when LRCLIB has them, else the plain ones
};
[[nodiscard]] LrclibAnswer parseLrclibRecord(const QByteArray &json);
[[nodiscard]] LrclibAnswer parseLrclibSearch(const QByteArray &json);

// A web source's base address as the user or a test gives it. Host names (and full https
// addresses) are used over https; plain http is accepted only for the loopback address, where
// the tests run their own server. Invalid with `error` set otherwise.
[[nodiscard]] QUrl webSourceBase(const QString &text, QString *error = nullptr);

} // namespace cadra::lyrics
