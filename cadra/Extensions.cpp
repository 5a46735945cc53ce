/*
 * Helpers on strings and images: article stripping over space-and-tab trimming, a LIKE match on
 * case-folded code points with one backtracking point, and equality of bytes or PNG-encoded images
 * through their upper-case MD5 hex digests.
 */
#include "Extensions.h"

#include <QBuffer>
#include <QCryptographicHash>

namespace {

// The platform's notion of white space here is spaces and tabs, not line breaks.
bool isWhiteSpace(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimmedWhiteSpace(const QString &s)
{
    qsizetype begin = 0, end = s.size();
    while (begin < end && isWhiteSpace(s.at(begin)))
        ++begin;
    while (end > begin && isWhiteSpace(s.at(end - 1)))
        --end;
    return s.mid(begin, end - begin);
}

} // namespace

QString stringWithoutArticlePrefixes(const QString &string, bool lowercase)
{
    const QString t = trimmedWhiteSpace(string.toLower());
    // The length test uses the untrimmed input, before any article is looked for.
    if (string.size() < 5)
        return lowercase ? t : string;
    // Only "a " and "the ": "an" is deliberately not an article here.
    for (const QLatin1StringView article : { QLatin1StringView("a "), QLatin1StringView("the ") }) {
        if (t.startsWith(article)) {
            if (lowercase)
                return t.mid(article.size());
            // Trims the original rather than the lowercased copy, so the article's length is cut
            // from text that keeps its case.
            return trimmedWhiteSpace(string).mid(article.size());
        }
    }
    return lowercase ? t : string;
}

QString stringWithoutArticlePrefixes(const QString &string)
{
    return stringWithoutArticlePrefixes(string, false);
}

QString lowercaseStringWithoutArticlePrefixes(const QString &string)
{
    return stringWithoutArticlePrefixes(string, true);
}

bool likeMatch(const QString &text, const QString &pattern)
{
    // Compared by code point, so `?` takes a whole character outside the BMP.
    return likeMatchFolded(text.toCaseFolded().toUcs4(), pattern.toCaseFolded().toUcs4());
}

bool likeMatchFolded(const QList<uint> &t, const QList<uint> &p)
{
    qsizetype ti = 0, pi = 0;
    // starP is the last star seen, -1 for none; starT is where in the text its run ends so far.
    qsizetype starP = -1, starT = 0;
    // Greedy match with one back-tracking point: linear in practice, never exponential.
    while (ti < t.size()) {
        if (pi < p.size() && (p[pi] == u'?' || (p[pi] != u'*' && p[pi] == t[ti]))) {
            ++ti;
            ++pi;
        } else if (pi < p.size() && p[pi] == u'*') {
            starP = pi++;
            starT = ti;
        } else if (starP >= 0) {
            // On a mismatch after a star, the star takes one more character and the rest of the
            // pattern is retried: text abc with *c tries c against a, then b, then matches at c.
            pi = starP + 1;
            ti = ++starT;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty run.
    while (pi < p.size() && p[pi] == u'*')
        ++pi;
    return pi == p.size();
}

QString hashStr(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex())
        .toUpper();
}

bool hashEqualToData(const QByteArray &data, const QByteArray &other)
{
    return hashStr(data) == hashStr(other);
}

QByteArray data(const QImage &image)
{
    QByteArray bytes;
    // A null image gives empty bytes, so two null images compare equal.
    if (image.isNull())
        return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

bool hashEqualToImageData(const QImage &image, const QByteArray &bytes)
{
    return hashEqualToData(data(image), bytes);
}

bool hashEqualToImage(const QImage &image, const QImage &other)
{
    return hashEqualToData(data(image), data(other));
}
