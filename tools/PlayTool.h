#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <optional>

namespace tools {

// A player-information notification as one line of JSON. The persistent identifier is
// written as its 16 hexadecimal digits (as `list` writes it): a 64-bit number does not
// survive the double that JSON readers make of it.
[[nodiscard]] QByteArray playerInfoJsonLine(const QVariantMap &userInfo);

// 1 to 16 hexadecimal digits; nullopt for anything else.
[[nodiscard]] std::optional<std::uint64_t> parsePersistentID(const QString &text);

// `play HEX16`: loads the library from the shared player, plays the item through the player
// application and prints each player-information notification until "Playing" arrives.
// The exit code: 0 once playing, 1 when the item or its player track is not found, the
// library cannot be read, or "Playing" does not come within timeoutMs.
int runPlay(const QString &hexID, int timeoutMs = 30000);

} // namespace tools
