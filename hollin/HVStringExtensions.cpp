/*
 * Helpers that turn typed text into addresses, cut hosts down to their last two labels and split
 * queries into parameter maps, plus UTF-8 percent encoding and decoding built on QUrl.
 */
#include "HVStringExtensions.h"

#include <QByteArray>

QUrl URLValue(const QString &text)
{
    // Any space rejects the text, so "foo bar.org" gives an empty, invalid QUrl.
    if (text.contains(QLatin1Char(' ')))
        return {};
    if (text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return QUrl(text);
    return QUrl(QStringLiteral("http://") + text);
}

QString domain(const QUrl &url)
{
    const QString host = url.host();
    const QStringList parts = host.split(QLatin1Char('.'));
    // "localhost" comes back unchanged. An empty host splits into one empty part and returns
    // empty.
    if (parts.size() < 2)
        return host;
    return parts.at(parts.size() - 2) + QLatin1Char('.') + parts.last();
}

QVariantMap parameterDictionary(const QUrl &url)
{
    QVariantMap parameters;
    // Kept fully encoded, so an escaped '&' or '=' inside a value does not split it. Decoding
    // happens afterwards, per value.
    const QString query = url.query(QUrl::FullyEncoded);
    for (const QString &pair : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const QStringList nameAndValue = pair.split(QLatin1Char('='));
        if (nameAndValue.size() != 2)
            continue;
        // Names stay encoded. For a repeated name the later value replaces the earlier one, and
        // "a=1=2" is skipped.
        parameters.insert(nameAndValue.at(0), stringByReplacingPercentEscapes(nameAndValue.at(1)));
    }
    return parameters;
}

QString stringByAddingPercentEscapes(const QString &text)
{
    // toPercentEncoding escapes everything but the unreserved characters, which takes in
    // every reserved one.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString stringByReplacingPercentEscapes(const QString &text)
{
    return QUrl::fromPercentEncoding(text.toUtf8());
}
