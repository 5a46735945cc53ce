#pragma once

// The MPD the user named in the preferences: a host (or a unix socket path), a port and a
// password, kept in the settings file. MPD_HOST and MPD_PORT, when set, win over them, as
// for every MPD client.

#include "cadra/MpdConnection.h"

#include <QString>

#include <optional>

namespace platform {
class UserDefaults;
}

namespace cadra::mpd {

inline const QString kServerHostKey = QStringLiteral("MPDHost");
inline const QString kServerPortKey = QStringLiteral("MPDPort");
// Kept in the settings file, which is readable by its owner only; never logged or shown.
inline const QString kServerPasswordKey = QStringLiteral("MPDPassword");

// The stored MPD; nullopt when none is stored (our own MPD is used then).
[[nodiscard]] std::optional<ConnectionSettings>
storedServerSettings(const platform::UserDefaults &defaults);

// Stores the MPD to use; an empty host forgets it (and its password). A password that is
// nullopt keeps the stored one.
void storeServerSettings(platform::UserDefaults &defaults, const QString &host, unsigned port,
                         const std::optional<QString> &password);

} // namespace cadra::mpd
