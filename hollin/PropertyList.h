#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace hollin {

// Larger documents are refused before they are parsed: no settings or theme file comes near.
inline constexpr qint64 kMaxPropertyListBytes = 16 * 1024 * 1024;
// Deeper nesting than any settings or theme file needs; it keeps a hostile file from
// exhausting the stack.
inline constexpr int kMaxPropertyListDepth = 64;

// A reader for XML property lists: <plist> holding exactly one of dict -> QVariantMap,
// array -> QVariantList, string -> QString, integer -> qint64, real -> double, true/false ->
// bool, date -> QDateTime (UTC), data -> QByteArray. The input is treated as untrusted:
// size and nesting are bounded, entity declarations and references other than XML's own are
// refused, and anything malformed gives an invalid QVariant and a reason in *error.
[[nodiscard]] QVariant readPropertyList(const QByteArray &xml, QString *error = nullptr);
// The same for a file (a path or a Qt resource); files over maxBytes are refused.
[[nodiscard]] QVariant readPropertyListFile(const QString &path, QString *error = nullptr,
                                            qint64 maxBytes = kMaxPropertyListBytes);

} // namespace hollin
