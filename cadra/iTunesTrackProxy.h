#pragma once

#include "cadra/MpdPlayer.h"

#include <QCache>
#include <QString>
#include <QVariant>

// Stands for a player track and answers its property reads from a cache: each property is
// read from the player once (a round trip each) and then kept, under its name, until the
// cache discards it. Values are never invalidated otherwise.
class iTunesTrackProxy final {
public:
    explicit iTunesTrackProxy(cadra::mpd::PlayerTrack track);

    [[nodiscard]] const cadra::mpd::PlayerTrack &track() const { return m_track; }
    // What the track answers.
    [[nodiscard]] static bool respondsToSelector(const QString &name);

    // The property's value, from the cache or else from the track (then kept). A text the
    // track does not give reads as "None"; a number it does not give as 0 of its kind.
    // Invalid for a name the track does not know (nothing is asked or kept).
    [[nodiscard]] QVariant valueForKey(const QString &name);

    [[nodiscard]] QString name() { return valueForKey(QStringLiteral("name")).toString(); }
    [[nodiscard]] QString artist() { return valueForKey(QStringLiteral("artist")).toString(); }
    [[nodiscard]] QString album() { return valueForKey(QStringLiteral("album")).toString(); }
    [[nodiscard]] QString persistentID()
    {
        return valueForKey(QStringLiteral("persistentID")).toString();
    }
    [[nodiscard]] double duration() { return valueForKey(QStringLiteral("duration")).toDouble(); }
    [[nodiscard]] int trackNumber() { return valueForKey(QStringLiteral("trackNumber")).toInt(); }

    // Entries the cache holds before it discards the oldest.
    static constexpr int kCacheEntries = 32;

private:
    const cadra::mpd::PlayerTrack m_track;
    QCache<QString, QVariant> m_cache { kCacheEntries };
};
