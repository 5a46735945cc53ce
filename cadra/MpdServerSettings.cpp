/*
 * Reads and writes the MPD server the user chose, kept in the user defaults under a host, a port
 * and a password key. Reading gives nullopt when no host is stored. Writing with an empty host
 * removes all three keys instead, and every write ends with synchronize().
 */
#include "MpdServerSettings.h"

#include "platform/UserDefaults.h"

namespace cadra::mpd {

std::optional<ConnectionSettings> storedServerSettings(const platform::UserDefaults &defaults)
{
    // Trimmed first, so a host of only spaces counts as none stored.
    const QString host = defaults.stringForKey(kServerHostKey).trimmed();
    if (host.isEmpty())
        return std::nullopt;
    ConnectionSettings s;
    s.host = host;
    // For a TCP host a stored 70000, 0 or -1 gives 6600; a unix socket host gets 0 whatever is
    // stored.
    const qint64 port = defaults.integerForKey(kServerPortKey);
    // A unix socket has no port; a port out of range is taken as MPD's usual one.
    s.port = s.isUnixSocket() ? 0 : (port > 0 && port <= 65535 ? unsigned(port) : 6600);
    s.password = defaults.stringForKey(kServerPasswordKey);
    return s;
}

void storeServerSettings(platform::UserDefaults &defaults, const QString &host, unsigned port,
                         const std::optional<QString> &password)
{
    const QString trimmed = host.trimmed();
    if (trimmed.isEmpty()) {
        defaults.removeObjectForKey(kServerHostKey);
        defaults.removeObjectForKey(kServerPortKey);
        defaults.removeObjectForKey(kServerPasswordKey);
    } else {
        defaults.setObject(trimmed, kServerHostKey);
        defaults.setInteger(port, kServerPortKey);
        // nullopt leaves the stored password untouched, while an empty string removes it.
        if (password) {
            if (password->isEmpty())
                defaults.removeObjectForKey(kServerPasswordKey);
            else
                defaults.setObject(*password, kServerPasswordKey);
        }
    }
    // Reached on both branches, so clearing is flushed as well as storing.
    defaults.synchronize();
}

} // namespace cadra::mpd
