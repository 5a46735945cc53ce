/*
 * Turns lyrics as fetched or stored into what is shown. It builds a page path from artist and
 * title, cuts the words out of a page after its licensing comment, decodes text by a Content-Type
 * character set, and splits LRC text into lines with their times. LRCLIB JSON records become one
 * answer: instrumental first, then timed words, then plain words. parseLyricsLines and
 * currentLineAt work as a pair, since the binary search in the second needs the ascending times
 * the first gives. A web source base address given by the user is checked and normalized.
 */
#include "LyricsText.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>

namespace cadra::lyrics {

// Each code point is kept when it is a letter, digit or combining mark and the result is
// lower-cased; spaces and punctuation go, so "AC/DC" becomes "acdc" and "Beyoncé" keeps its é.
QString string_convertToLetters(const QString &text)
{
    QString letters;
    letters.reserve(text.size());
    // Walk code points, not UTF-16 units: letters beyond the basic plane are letters too.
    for (const char32_t c : QStringView(text).toUcs4()) {
        if (QChar::isLetterOrNumber(c) || QChar::isMark(c))
            letters.append(QString::fromUcs4(&c, 1));
    }
    return letters.toLower();
}

QByteArray lyricsPagePath(const QString &artist, const QString &track)
{
    QString a = string_convertToLetters(artist);
    // Meant for the article; an artist that merely begins with the letters loses them too.
    if (a.startsWith(QStringLiteral("the")))
        a.remove(0, 3);
    const QString t = string_convertToLetters(track);
    // For "The Beatles" and "Let It Be" this gives "/lyrics/beatles/letitbe.html"; an é in either
    // part is written as %C3%A9, the percent-encoded UTF-8.
    return "/lyrics/" + QUrl::toPercentEncoding(a) + '/' + QUrl::toPercentEncoding(t) + ".html";
}

QString licensingComment(const QString &domain)
{
    return QStringLiteral("<!-- Usage of ") + domain
        + QStringLiteral(" content by any third-party lyrics provider is prohibited by our "
                         "licensing agreement. Sorry about that. -->");
}

PageLyrics extractPageLyrics(const QString &page, const QString &domain)
{
    // An empty page is Empty; a page without the words is NoLyrics, and the two are told apart by
    // the caller.
    if (page.isEmpty())
        return {};
    const QString comment = licensingComment(domain);
    const qsizetype at = page.indexOf(comment, 0, Qt::CaseInsensitive);
    if (at < 0)
        return { PageScan::NoLyrics, {} };
    // The words start right after the comment and end at the first "</div>" found after it.
    const qsizetype start = at + comment.size();
    const qsizetype end = page.indexOf(QStringLiteral("</div>"), start, Qt::CaseInsensitive);
    if (end < 0)
        return { PageScan::NoLyrics, {} };
    QString words = page.mid(start, end - start);
    // These tags are removed only in this exact lower-case spelling, while the searches above
    // ignore case.
    for (const char *tag : { "<br>", "<i>", "</i>", "<b>", "</b>" })
        words.remove(QLatin1StringView(tag), Qt::CaseSensitive);
    words.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    return { PageScan::Found, words };
}

QByteArray charsetOfContentType(const QByteArray &contentType)
{
    for (const QByteArray &part : contentType.split(';')) {
        const QByteArray p = part.trimmed();
        // The length test needs at least one character after "charset="; the key is compared
        // lower-cased, so "Charset=" also counts.
        if (p.size() > 8 && p.first(8).toLower() == "charset=") {
            QByteArray name = p.mid(8).trimmed();
            // "charset=\"UTF-8\"" gives UTF-8 without the quotes; a lone quote is left as it is.
            if (name.size() >= 2 && name.startsWith('"') && name.endsWith('"'))
                name = name.mid(1, name.size() - 2);
            return name;
        }
    }
    return {};
}

QString decodeText(const QByteArray &bytes, const QByteArray &charset)
{
    if (!charset.isEmpty()) {
        // A name Qt does not know makes the decoder invalid and falls to UTF-8; a known decoder
        // replaces bad bytes rather than failing.
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid())
            return decoder.decode(bytes);
    }
    return QString::fromUtf8(bytes);
}

namespace {

// "[mm:ss]", "[mm:ss.x]", "[mm:ss.xx]" or "[mm:ss.xxx]" (a colon is seen in place of the dot).
const QRegularExpression &stampPattern()
{
    // Anchored at the start, so it is matched again and again at the front of what is left of a
    // line; minutes run to three digits and seconds to two.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\[(\d{1,3}):(\d{1,2})(?:[.:](\d{1,3}))?\])"));
    return pattern;
}

} // namespace

LyricsLines parseLyricsLines(const QString &text)
{
    QString normalized = text;
    // "\r\n" is handled before a lone "\r" so that a Windows line end gives one break, not an
    // empty line.
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalized.replace(u'\r', u'\n');
    const QStringList raw = normalized.split(u'\n');

    struct Timed {
        qint64 ms;
        qsizetype order;
        QString text;
    };
    QList<Timed> timed;
    QStringList plain;
    for (const QString &line : raw) {
        QStringView rest(line);
        QList<qint64> stamps;
        for (;;) {
            const QRegularExpressionMatch m = stampPattern().match(rest);
            if (!m.hasMatch())
                break;
            // "[01:02.5]" gives 60000 + 2000, and the fraction "5" is scaled to 500, for 62500 ms;
            // "05" would add 50 and "005" would add 5.
            qint64 ms
                = m.capturedView(1).toLongLong() * 60000 + m.capturedView(2).toLongLong() * 1000;
            const QStringView fraction = m.capturedView(3);
            if (!fraction.isEmpty()) {
                qint64 f = fraction.toLongLong();
                for (qsizetype digits = fraction.size(); digits < 3; ++digits)
                    f *= 10;
                ms += f;
            }
            stamps.append(ms);
            // The matched stamp is cut off, so "[00:10][00:40]Chorus" yields 10000 and 40000 with
            // the text "Chorus".
            rest = rest.mid(m.capturedLength());
        }
        // One line may carry several stamps: a chorus sung again. Lines without a stamp
        // ([ar:...] and the like) are not sung.
        for (const qint64 ms : stamps)
            timed.append({ ms, timed.size(), rest.trimmed().toString() });
        // A line counts as plain only when it has no stamp at the start; "[ar:Name]" has no
        // digits, so it is plain.
        if (stamps.isEmpty())
            plain.append(line);
    }

    LyricsLines result;
    // With no timed line anywhere, every line is kept as written, bracketed ones included; only
    // blank lines at the ends go.
    if (timed.isEmpty()) {
        // Blank lines at either end are layout left by the source, not verses.
        while (!plain.isEmpty() && plain.first().trimmed().isEmpty())
            plain.removeFirst();
        while (!plain.isEmpty() && plain.last().trimmed().isEmpty())
            plain.removeLast();
        result.lines = plain;
        return result;
    }
    // The stable sort keeps file order among lines with the same time; plain lines are dropped
    // once any line is timed.
    std::stable_sort(timed.begin(), timed.end(),
                     [](const Timed &a, const Timed &b) { return a.ms < b.ms; });
    for (const Timed &t : timed) {
        result.lines.append(t.text);
        result.timesMs.append(t.ms);
    }
    return result;
}

int currentLineAt(const QList<qint64> &timesMs, qint64 elapsedMs)
{
    const auto it = std::upper_bound(timesMs.cbegin(), timesMs.cend(), elapsedMs);
    return int(it - timesMs.cbegin()) - 1;
}

namespace {

LrclibAnswer answerOfRecord(const QJsonObject &record)
{
    // Instrumental wins even when the record also has words; timed words come before plain ones.
    if (record.value(QStringLiteral("instrumental")).toBool())
        return { LrclibAnswer::Kind::Instrumental, {} };
    const QString synced = record.value(QStringLiteral("syncedLyrics")).toString();
    if (!synced.trimmed().isEmpty())
        return { LrclibAnswer::Kind::Words, synced };
    const QString plain = record.value(QStringLiteral("plainLyrics")).toString();
    if (!plain.trimmed().isEmpty())
        return { LrclibAnswer::Kind::Words, plain };
    return { LrclibAnswer::Kind::Nothing, {} };
}

} // namespace

LrclibAnswer parseLrclibRecord(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return { LrclibAnswer::Kind::Malformed, {} };
    return answerOfRecord(doc.object());
}

LrclibAnswer parseLrclibSearch(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return { LrclibAnswer::Kind::Malformed, {} };
    // The best match comes first; an entry without words is passed over for one with them.
    for (const QJsonValue &value : doc.array()) {
        if (!value.isObject())
            continue;
        const LrclibAnswer answer = answerOfRecord(value.toObject());
        // An instrumental entry ends the search as well as one with words; an empty array gives
        // Nothing.
        if (answer.kind != LrclibAnswer::Kind::Nothing)
            return answer;
    }
    return { LrclibAnswer::Kind::Nothing, {} };
}

QUrl webSourceBase(const QString &text, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return QUrl();
    };
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return fail(QStringLiteral("no address"));
    QUrl url = trimmed.contains(QStringLiteral("://"))
        ? QUrl(trimmed, QUrl::StrictMode)
        : QUrl(QStringLiteral("https://") + trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return fail(QStringLiteral("not an address: %1").arg(trimmed));
    if (!url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return fail(QStringLiteral("an address without user, query or fragment is needed: %1")
                        .arg(trimmed));
    const QString scheme = url.scheme().toLower();
    if (scheme == u"http") {
        // Words read in the clear could be changed on the way; only our own machine's test
        // server is spoken to without encryption.
        const QHostAddress address(url.host());
        if (address.isNull() || !address.isLoopback())
            return fail(
                QStringLiteral("plain http is only for the loopback address: %1").arg(trimmed));
    } else if (scheme != u"https") {
        return fail(QStringLiteral("not an https address: %1").arg(trimmed));
    }
    // The base carries no path of its own ending: the sources append theirs.
    QString path = url.path();
    while (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path);
    return url;
}

} // namespace cadra::lyrics
