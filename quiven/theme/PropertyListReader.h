#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace quiven {

// Reads the XML property-list format: <plist> holding one of <dict>, <array>, <string>,
// <integer>, <real>, <true/>, <false/>, <date> and <data>. Values come back as QVariantMap,
// QVariantList, QString, qint64, double, bool, QDateTime (UTC) and QByteArray.
//
// The themes are the first users, but the reader is written for files that may come from
// elsewhere: it refuses documents larger than kMaxBytes or nested deeper than kMaxDepth, and
// any entity it would have to expand, instead of trusting the input to be sensible.
class PropertyListReader final {
public:
    static constexpr qint64 kMaxBytes = 8 * 1024 * 1024;
    static constexpr int kMaxDepth = 64;

    // The document's root value, or an invalid QVariant with a reason in *error.
    [[nodiscard]] static QVariant read(const QByteArray &xml, QString *error = nullptr);
    // The same for a file (a Qt resource path works too).
    [[nodiscard]] static QVariant readFile(const QString &path, QString *error = nullptr);
};

} // namespace quiven
