#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace hollin {

// A reader for XML property lists: dict -> QVariantMap, array -> QVariantList, string ->
// QString, integer -> qint64, real -> double, true/false -> bool, date -> QDateTime (UTC),
// data -> QByteArray. The input is treated as untrusted: nesting is bounded, and anything
// malformed gives an invalid QVariant and a reason in *error.
[[nodiscard]] QVariant readPropertyList(const QByteArray &xml, QString *error = nullptr);
// The same for a file (a path or a Qt resource); files over maxBytes are refused.
[[nodiscard]] QVariant readPropertyListFile(const QString &path, QString *error = nullptr,
                                            qint64 maxBytes = 16 * 1024 * 1024);

} // namespace hollin
