#pragma once

#include <QString>
#include <QUrl>
#include <QVariantMap>

// An address from typed text: none for text with a space; text that starts with "http://"
// or "https://" (in any case) is taken as it is; anything else gets "http://" in front.
[[nodiscard]] QUrl URLValue(const QString &text);

// The last two dot-separated parts of the host ("example.org" of "www.example.org"), or
// the host itself when it has fewer.
[[nodiscard]] QString domain(const QUrl &url);

// The query as name -> value; pairs without exactly one "=" are skipped, values lose their
// percent escapes.
[[nodiscard]] QVariantMap parameterDictionary(const QUrl &url);

// UTF-8 percent encoding that leaves only letters, digits and "-._~" as they are (so the
// reserved characters "!*'();:@&=+$,/?%#[]" are escaped too) / its decoding.
[[nodiscard]] QString stringByAddingPercentEscapes(const QString &text);
[[nodiscard]] QString stringByReplacingPercentEscapes(const QString &text);
